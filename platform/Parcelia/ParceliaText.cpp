/*
 * Turns input files into text, text into checked values, and numbers back into text. The bytes
 * come from disk through InputFileReader; a KeyFile cuts its text into keyed lines of words once,
 * in its constructor, and its getters parse those words only when asked, so a malformed number
 * surfaces at the getter that reads it and not at construction. ParseInt and ParseDouble report
 * failure by returning false, while the reader and KeyFile throw ParceliaError, with MissingInput
 * for a file that cannot be had and BadInput for wrong content.
 */
#include "ParceliaText.h"

#include "LandweaveLib/HxControlCharacters.h"
#include "ParceliaBuffer.h"
#include "ParceliaError.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ParceliaProgram
{

namespace
{

// CR and LF are not blanks here because KeyFile splits on them before it looks at words. Unlike
// std::isspace, the comparison ignores the locale and takes a char of negative value.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// The result is a view into the caller's characters; a text of blanks alone gives an empty view.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::string ReadInputFile(const std::filesystem::path& path, const std::string& displayName)
{
    InputFileReader reader;
    // The view points into the buffer of the local reader, so it has to be copied before the
    // reader goes.
    return std::string(reader.Read(path, displayName));
}

std::string_view InputFileReader::Read(const std::filesystem::path& path, const std::string& displayName)
{
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        throw ParceliaError(MissingInput, "Input file '" + displayName + "' is missing.");
    // Opening a folder for reading succeeds on Linux and only the read fails, so a folder is told
    // apart beforehand.
    if (std::filesystem::is_directory(path, ec))
        throw ParceliaError(MissingInput, "Input file '" + displayName + "' is a folder.");
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        throw ParceliaError(MissingInput,
                            "Cannot read input file '" + displayName + "': " + std::strerror(errno) + ".");
    // The size the file has now sizes the buffer; a file that grows meanwhile is read to its end all
    // the same.
    struct stat status;
    // Stays 0 when the size is unknown or reported as 0, as for a pipe; the loop then starts with
    // the least capacity and grows.
    std::size_t expected = 0;
    if (::fstat(file, &status) == 0 && status.st_size > 0)
        expected = static_cast<std::size_t>(status.st_size);
    std::size_t length = 0;
    bool failed = false;
    for (;;)
    {
        // One byte more than expected, so that the end of the file shows as a read of nothing.
        if (length == m_Buffer.size() || m_Buffer.size() < expected + 1)
        {
            // A file of 100000 bytes gets a new buffer of 100001; if it has grown by the time that
            // is full, the next size is 200002. Doubling keeps the number of reallocations low,
            // and 65536 is the least capacity.
            const std::size_t capacity = std::max({expected + 1, 2 * m_Buffer.size(), std::size_t{1} << 16});
            // What the buffer holds from an earlier file is not kept.
            if (length == 0)
                m_Buffer.clear();
            m_Buffer.resize(capacity);
        }
        const ssize_t got = ::read(file, m_Buffer.data() + length, m_Buffer.size() - length);
        // A signal interrupted the call before any byte arrived, so the same read is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file, a negative count an error. Both leave the loop, so that the
        // file is closed before the throw below.
        if (got <= 0)
        {
            failed = got < 0;
            break;
        }
        length += static_cast<std::size_t>(got);
    }
    ::close(file);
    if (failed)
        throw ParceliaError(MissingInput, "Cannot read input file '" + displayName + "'.");
    return std::string_view(m_Buffer.data(), length);
}

// The number must reach the end of the text: "12.0" stops at the point and is refused, as are
// "+12", surrounding blanks and values beyond the range of int.
bool ParseInt(std::string_view text, int& value)
{
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

bool ParseDouble(std::string_view text, double& value)
{
    if (text.empty())
        return false;
    // from_chars takes no leading '+', which some writers put before numbers.
    if (text.front() == '+')
    {
        // A second sign is refused here, since from_chars would otherwise read "+-5" as -5.
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-' || text.front() == '+')
            return false;
    }
    const char* end = text.data() + text.size();
    double parsed = 0.0;
    // Parsing into a local leaves `value` untouched on every failing path. An overflowing number
    // such as "1e999" is an error, not an infinity.
    auto [ptr, ec] = std::from_chars(text.data(), end, parsed);
    if (ec != std::errc() || ptr != end)
        return false;
    // The non-finite values are the words that FormatNumber writes, in any letter case; the longer
    // forms the C library also takes ("infinity", "nan(123)") are no numbers of these files.
    if (!std::isfinite(parsed))
    {
        // "-NaN" loses its sign and becomes "nan". The letters are lowered by hand, so that the
        // locale has no say.
        std::string word(text.substr(text.front() == '-' ? 1 : 0));
        for (char& c : word)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (word != "inf" && word != "nan")
            return false;
    }
    value = parsed;
    return true;
}

std::string FormatNumber(double value)
{
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308.
    char buffer[64];
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc())
        return "?";
    return std::string(buffer, ptr);
}

std::string Shown(std::string_view text)
{
    return LandweaveLib::EscapeControlCharacters(std::string(text));
}

std::string Quoted(std::string_view text)
{
    return "'" + Shown(text) + "'";
}

// Keys and values are copied into the entries, so `text` need not outlive the constructor.
KeyFile::KeyFile(const std::string& text, std::string fileName) : m_FileName(std::move(fileName))
{
    std::size_t pos = 0;
    int number = 0;
    while (pos < text.size())
    {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        // Skipped lines count too, so the numbers in messages match those of a text editor.
        ++number;
        std::string_view line = Trim(std::string_view(text).substr(pos, end - pos));
        pos = end;
        if (pos < text.size())
        {
            // CR LF is consumed as one line end; otherwise each such line would count twice.
            const bool carriageReturn = text[pos] == '\r';
            ++pos;
            if (carriageReturn && pos < text.size() && text[pos] == '\n')
                ++pos;
        }
        // '#' only matters at the start: "KEY 1 # x" has the three values "1", "#" and "x".
        if (line.empty() || line.front() == '#')
            continue;
        KeyLine entry;
        entry.number = number;
        std::size_t wordStart = 0;
        bool first = true;
        while (wordStart < line.size())
        {
            while (wordStart < line.size() && IsBlank(line[wordStart]))
                ++wordStart;
            if (wordStart >= line.size())
                break;
            std::size_t wordEnd = wordStart;
            while (wordEnd < line.size() && !IsBlank(line[wordEnd]))
                ++wordEnd;
            std::string word(line.substr(wordStart, wordEnd - wordStart));
            if (first)
            {
                entry.key = std::move(word);
                // Inner blanks stay as written: "MAP my  map.asc" gives the values "my" and
                // "map.asc", but the rest "my  map.asc".
                entry.rest = std::string(Trim(line.substr(wordEnd)));
                first = false;
            }
            else
                entry.values.push_back(std::move(word));
            wordStart = wordEnd;
        }
        m_Lines.push_back(std::move(entry));
    }
}

void KeyFile::Fail(const std::string& what) const
{
    throw ParceliaError(BadInput, m_FileName + ": " + what);
}

void KeyFile::Fail(const KeyLine& line, const std::string& what) const
{
    throw ParceliaError(BadInput, m_FileName + " line " + std::to_string(line.number) + ": " + what);
}

int KeyFile::Int(const KeyLine& line) const
{
    int value = 0;
    // The count is tested first, because values[0] does not exist on a line that holds only its
    // key.
    if (line.values.size() != 1 || !ParseInt(line.values[0], value))
        Fail(line, line.key + " needs one whole number, found " +
                       (line.rest.empty() ? std::string("nothing") : Quoted(line.rest)) + ".");
    return value;
}

double KeyFile::Double(const KeyLine& line) const
{
    double value = 0;
    // ParseDouble accepts "inf" and "nan", hence the separate test for a finite value.
    if (line.values.size() != 1 || !ParseDouble(line.values[0], value) || !std::isfinite(value))
        Fail(line, line.key + " needs one finite number, found " +
                       (line.rest.empty() ? std::string("nothing") : Quoted(line.rest)) + ".");
    return value;
}

void KeyFile::CheckCount(const KeyLine& line, std::size_t expected, const std::string& countName) const
{
    if (expected != npos && line.values.size() != expected)
        Fail(line, line.key + " has " + std::to_string(line.values.size()) + " values, but " + countName +
                       " is " + std::to_string(expected) + ".");
}

std::vector<int> KeyFile::Ints(const KeyLine& line, std::size_t expected, const std::string& countName) const
{
    // The count is checked before any word is parsed, so a line of the wrong length is reported as
    // such even if it also holds a bad word. Without an expected count, a key alone gives an empty
    // vector.
    CheckCount(line, expected, countName);
    std::vector<int> values;
    values.reserve(line.values.size());
    for (const std::string& word : line.values)
    {
        int value = 0;
        if (!ParseInt(word, value))
            Fail(line, line.key + " holds " + Quoted(word) + ", which is not a whole number.");
        values.push_back(value);
    }
    return values;
}

std::vector<double> KeyFile::Doubles(const KeyLine& line, std::size_t expected,
                                     const std::string& countName) const
{
    CheckCount(line, expected, countName);
    std::vector<double> values;
    values.reserve(line.values.size());
    for (const std::string& word : line.values)
    {
        double value = 0;
        if (!ParseDouble(word, value) || !std::isfinite(value))
            Fail(line, line.key + " holds " + Quoted(word) + ", which is not a finite number.");
        values.push_back(value);
    }
    return values;
}

} // namespace ParceliaProgram
