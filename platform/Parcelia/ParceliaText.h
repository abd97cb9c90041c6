#pragma once

#include "ParceliaBuffer.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace ParceliaProgram
{

/// The whole content of an input file. A missing file or one that cannot be read ends the run
/// with `MissingInput`; `displayName` is the name the message shows.
std::string ReadInputFile(const std::filesystem::path& path, const std::string& displayName);

/// Reads input files one after the other into one buffer that grows to the largest of them and is
/// kept, so that a run reading several maps of the same size asks for fresh memory once. Failures as
/// `ReadInputFile`.
class InputFileReader
{
public:
    /// The whole content of the file, valid until the next `Read`.
    std::string_view Read(const std::filesystem::path& path, const std::string& displayName);

private:
    Buffer<char> m_Buffer;
};

/// Whole numbers and numbers in the C form, whatever the process locale says. The whole text must
/// be the number; "nan" and "inf" (any letter case, optional sign) parse as doubles, so callers that
/// need finite values check. A failed parse leaves `value` as it was.
bool ParseInt(std::string_view text, int& value);
bool ParseDouble(std::string_view text, double& value);

/// The shortest text that reads back as `value` (C form), for messages and written grids.
std::string FormatNumber(double value);

/// `text` as a message shows what it was given: whole, with its control characters, NUL among them,
/// written as escapes (`LandweaveLib::EscapeControlCharacters`), so that a file that is no text
/// (a GeoTIFF given as a grid) neither cuts the message at its first NUL nor moves the terminal.
std::string Shown(std::string_view text);
/// `Shown(text)` in single quotes.
std::string Quoted(std::string_view text);

/// One line of a key file: the key is the first word, the values the words after it.
struct KeyLine
{
    int number = 0; ///< from 1
    std::string key;
    std::vector<std::string> values;
    std::string rest; ///< the text after the key, with surrounding blanks removed
};

/// An input file in the "KEY value ..." layout of the program's templates. Lines end with LF, CR or
/// CR LF; blank lines and lines whose first non-blank character is '#' are skipped. Every reading
/// error names the file and, where it has one, the line.
class KeyFile
{
public:
    KeyFile(const std::string& text, std::string fileName);

    const std::vector<KeyLine>& Lines() const { return m_Lines; }
    const std::string& FileName() const { return m_FileName; }

    [[noreturn]] void Fail(const std::string& what) const;
    [[noreturn]] void Fail(const KeyLine& line, const std::string& what) const;

    /// The single value of the line, which must be a whole number (or a finite number).
    int Int(const KeyLine& line) const;
    double Double(const KeyLine& line) const;
    /// All values of the line as whole numbers (finite numbers). When `expected` is not `npos`
    /// the line must hold that many; `countName` names where the count comes from.
    std::vector<int> Ints(const KeyLine& line, std::size_t expected = npos,
                          const std::string& countName = std::string()) const;
    std::vector<double> Doubles(const KeyLine& line, std::size_t expected = npos,
                                const std::string& countName = std::string()) const;

    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

private:
    void CheckCount(const KeyLine& line, std::size_t expected, const std::string& countName) const;

    std::string m_FileName;
    std::vector<KeyLine> m_Lines;
};

} // namespace ParceliaProgram
