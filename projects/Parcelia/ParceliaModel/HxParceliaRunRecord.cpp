/*
 * Keeps a line-based text record of one run of the allocation program: the digests of the program,
 * its inputs and its result maps, its arguments, the maps its inputs were converted from and the
 * lines it wrote. Describe digests the program and inputs of a run, and SameRunAs compares two
 * such records. TakeOutputs, TakeConversions and SetMessages then fill in the rest, each fitting
 * the messages into the bytes the other lines leave. Write stores the record in the run's folder,
 * Read looks at the file before handing its text to Parse, and Remove takes it away.
 */
#include "ParceliaModel/HxParceliaRunRecord.h"

#include "LandweaveLib/HxAtomicFile.h"
#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxFileIdentity.h"
#include "LandweaveSDK/HxKeptLines.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace fs = boost::filesystem;

namespace Parcelia
{

namespace
{
// The name under which the record's errors report where they were raised.
const char* const RunRecordSourceFile = "ParceliaRunRecord";
// The code of the wrapper's errors around running the program.
const int RunErrorCode = 1000;

// Parse compares this line whole, so a change to what Text writes or Parse accepts needs a new
// number here; records with the old number are then refused rather than misread. It must keep
// beginning with LayoutName.
const char* const FirstLine = "Parcelia run record 2";
// What the first line of a record of any layout begins with.
const char* const LayoutName = "Parcelia run record ";
// Stands where a size would; it cannot be mistaken for one, since ParseSize accepts digits alone.
const char* const MissingWord = "missing";

// Pads to 16 lower-case digits, the one form ParseHex accepts: 255 becomes "00000000000000ff".
std::string Hex(std::uint64_t value)
{
    // Sixteen digits and the terminating zero.
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Takes exactly what Hex writes; a shorter text or upper-case letters are refused. On failure the
// value may already hold some of the digits, so callers must drop it.
bool ParseHex(const std::string& text, std::uint64_t& value)
{
    if (text.size() != 16)
        return false;
    value = 0;
    for (char c : text)
    {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        // Each digit moves the earlier ones up by four bits: "1f" at the end of zeros gives 1,
        // then 1 * 16 + 15 = 31. Sixteen digits fill the 64 bits exactly.
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    return true;
}

bool ParseSize(const std::string& text, std::uint64_t& value)
{
    // Nineteen digits are at most 9999999999999999999, which 64 unsigned bits still hold, so the
    // sum below cannot overflow. Leading zeros are refused so that each size has a single
    // spelling: "0" passes, "007" does not.
    if (text.empty() || text.size() > 19 || (text.size() > 1 && text[0] == '0'))
        return false;
    value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

// "<size> <digest> " for a regular file, "missing " for a missing one.
std::string DigestText(const HxFileDigest& digest)
{
    if (digest.state == HxFileDigest::Missing)
        return std::string(MissingWord) + " ";
    return std::to_string(digest.size) + " " + Hex(digest.digest) + " ";
}

// Takes the digest and the name from `rest`, "<size> <digest> <name>" or, when `missingAllowed`,
// "missing <name>".
bool ParseDigest(const std::string& rest, bool missingAllowed, HxFileDigest& digest, std::string& name)
{
    // The name comes last and runs to the end of the line, so it may contain blanks itself: "12
    // 00000000000000ff my map.asc" gives size 12, digest 255 and the name "my map.asc".
    const std::size_t first = rest.find(' ');
    if (first == std::string::npos)
        return false;
    // Where a missing file is not allowed, the word falls through to ParseSize, which refuses it
    // as no number.
    if (missingAllowed && rest.compare(0, first, MissingWord) == 0)
    {
        digest.state = HxFileDigest::Missing;
        name = rest.substr(first + 1);
        return true;
    }
    const std::size_t second = rest.find(' ', first + 1);
    if (second == std::string::npos || !ParseSize(rest.substr(0, first), digest.size) ||
        !ParseHex(rest.substr(first + 1, second - first - 1), digest.digest))
        return false;
    digest.state = HxFileDigest::Regular;
    name = rest.substr(second + 1);
    return true;
}

std::string TooLongRefusal()
{
    return "it is longer than the " + std::to_string(HxParceliaRunRecord::MaxRecordBytes) +
           " bytes a record may hold";
}

// Names, arguments and messages go into the record unescaped, one to a line, so a line break
// inside one would be read back as a further line. Write refuses such a record.
bool OneLine(const std::string& text)
{
    return text.find_first_of("\r\n") == std::string::npos;
}

// The same state, size and digest: two unreadable digests are equal, though never the same file
// (`SameAs`).
bool EqualDigests(const HxFileDigest& a, const HxFileDigest& b)
{
    return a.state == b.state && a.size == b.size && a.digest == b.digest;
}

// Gives the member SameAs the form of a plain function, which SameFiles takes as its measure of
// likeness.
bool SameDigests(const HxFileDigest& a, const HxFileDigest& b)
{
    return a.SameAs(b);
}

// The same maps converted into the files, file by file.
bool SameConversions(const std::vector<HxParceliaRunRecord::File>& a,
                     const std::vector<HxParceliaRunRecord::File>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const HxParceliaRunRecord::File& x, const HxParceliaRunRecord::File& y)
                      { return x.convertedFrom == y.convertedFrom; });
}

// The same names in the same order, with digests alike by `alike`.
bool SameFiles(const std::vector<HxParceliaRunRecord::File>& a,
               const std::vector<HxParceliaRunRecord::File>& b,
               bool (*alike)(const HxFileDigest&, const HxFileDigest&))
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [alike](const HxParceliaRunRecord::File& x, const HxParceliaRunRecord::File& y)
                      { return x.name == y.name && alike(x.digest, y.digest); });
}
} // namespace

namespace
{
// With a memory of digests the question goes to it; with null the file is digested directly. The
// choice whether links are followed is passed on in both cases.
HxFileDigest DigestOf(const fs::path& path, bool followLinks, LandweaveLib::IO::HxFileDigests* digests)
{
    return digests != nullptr ? digests->Of(path.string(), followLinks)
                              : HxFileDigest::Of(path.string(), followLinks);
}
} // namespace

// Leaves outputs, conversions and messages empty, as they are known later or elsewhere. Links are
// followed for the program and its inputs, so what counts is the content the program would get
// through them. The order of arguments and inputs is kept, and SameRunAs depends on it.
HxParceliaRunRecord HxParceliaRunRecord::Describe(const fs::path& folder, const fs::path& program,
                                                  const std::vector<std::string>& arguments,
                                                  const std::vector<std::string>& inputs,
                                                  LandweaveLib::IO::HxFileDigests* digests)
{
    HxParceliaRunRecord record;
    record.m_Program = program.string();
    record.m_ProgramDigest = DigestOf(program, true, digests);
    record.m_Arguments = arguments;
    for (const std::string& name : inputs)
        record.m_Inputs.push_back(File{name, DigestOf(folder / name, true, digests), std::nullopt});
    return record;
}

// A run can be compared or recorded when the program is a regular file and no input is unreadable.
// A missing input is allowed, because the list of inputs includes a name that must have no file:
// the first area-restriction map beyond the last.
bool HxParceliaRunRecord::Readable() const
{
    if (m_ProgramDigest.state != HxFileDigest::Regular)
        return false;
    for (const File& input : m_Inputs)
        if (input.digest.state == HxFileDigest::Unreadable)
            return false;
    return true;
}

// Compares what determines a run and leaves out outputs, conversions and messages, which a step
// that has yet to run does not have. The program's path counts as well as its content, so the same
// program in another folder makes another run.
bool HxParceliaRunRecord::SameRunAs(const HxParceliaRunRecord& other) const
{
    return Readable() && other.Readable() && m_Program == other.m_Program &&
           m_ProgramDigest.SameAs(other.m_ProgramDigest) && m_Arguments == other.m_Arguments &&
           SameFiles(m_Inputs, other.m_Inputs, SameDigests);
}

// Replaces the outputs taken before. It goes on after a map that is no regular file, so the record
// lists every name, and the answer tells whether all of them were regular files; an empty list
// answers true.
bool HxParceliaRunRecord::TakeOutputs(const fs::path& folder, const std::vector<std::string>& outputs,
                                      LandweaveLib::IO::HxFileDigests* digests)
{
    m_Outputs.clear();
    bool allRegular = true;
    for (const std::string& name : outputs)
    {
        // Unlike inputs, result maps are digested without following links: the map itself has to
        // lie in the folder.
        m_Outputs.push_back(File{name, DigestOf(folder / name, false, digests), std::nullopt});
        allRegular = allRegular && m_Outputs.back().digest.state == HxFileDigest::Regular;
    }
    // The output lines take bytes from the same bound as the messages, so the messages are fitted
    // again.
    FitMessages();
    return allRegular;
}

// The digest counts beside the path, so a map changed under the same name is another source and
// TakeConversions reports a change.
bool HxParceliaRunRecord::Source::operator==(const Source& other) const
{
    return path == other.path && EqualDigests(digest, other.digest);
}

// Asks for the source of each regular input and replaces what was recorded, also by nothing when
// no source is known now. The answer tells the caller whether the record differs from before.
bool HxParceliaRunRecord::TakeConversions(
    const std::function<std::optional<Source>(const File& input)>& sourceOf)
{
    bool changed = false;
    for (File& input : m_Inputs)
    {
        std::optional<Source> source;
        if (input.digest.state == HxFileDigest::Regular)
            source = sourceOf(input);
        // Parse accepts a conversion with a regular digest alone, so another source is dropped
        // here; otherwise the written record would be refused when read back.
        if (source && source->digest.state != HxFileDigest::Regular)
            source.reset();
        changed = changed || source != input.convertedFrom;
        input.convertedFrom = std::move(source);
    }
    if (changed)
        FitMessages();
    return changed;
}

std::vector<std::string> HxParceliaRunRecord::OutputNames() const
{
    std::vector<std::string> names;
    for (const File& output : m_Outputs)
        names.push_back(output.name);
    return names;
}

// Stops at the first map that differs. An output recorded as anything but a regular file fails
// without a look at the folder, and a record without outputs answers true.
bool HxParceliaRunRecord::OutputsAsRecordedIn(const fs::path& folder,
                                              LandweaveLib::IO::HxFileDigests* digests) const
{
    for (const File& output : m_Outputs)
    {
        if (output.digest.state != HxFileDigest::Regular ||
            !DigestOf(folder / output.name, false, digests).SameAs(output.digest))
            return false;
    }
    return true;
}

void HxParceliaRunRecord::SetMessages(std::vector<std::string> lines)
{
    m_Messages = std::move(lines);
    FitMessages();
}

// Gives the messages what the other lines leave of MaxRecordBytes. A message "abc" takes 8 + 3 + 1
// = 12 bytes. Lines cut here are gone from the record, so a later call with more room does not
// bring them back.
void HxParceliaRunRecord::FitMessages()
{
    // Each line of the program takes "message ", the line and its line end.
    const std::size_t lineBytes = std::strlen("message ") + 1;
    // When the other lines fill the bound already, the messages get 0 bytes; a plain subtraction
    // would wrap round to a huge unsigned number.
    const std::size_t rest = FilesText().size();
    m_Messages = LandweaveSDK::HxKeptLines::WithinBytes(m_Messages, lineBytes,
                                                        rest < MaxRecordBytes ? MaxRecordBytes - rest : 0);
}

// Nothing with an empty refusal means that there is no record; nothing with a reason means that
// something stands at its name but cannot be used. Callers can thus stay silent about the first
// and report the second.
std::optional<HxParceliaRunRecord> HxParceliaRunRecord::Read(const fs::path& folder, std::string* refusal)
{
    const std::string path = (folder / FileName).string();
    const auto refuse = [refusal](const std::string& why)
    {
        if (refusal != nullptr)
            *refusal = why;
        return std::nullopt;
    };
    if (refusal != nullptr)
        refusal->clear();
    using LandweaveLib::IO::HxFileIdentity;
    // Looks at the name itself without following a link, so that a link is refused as such instead
    // of its target being read.
    const std::optional<HxFileIdentity> found = HxFileIdentity::Of(path, false);
    if (!found)
        return std::nullopt;
    if (found->kind == HxFileIdentity::Link)
        return refuse("it is a symbolic link");
    if (found->kind != HxFileIdentity::Regular)
        return refuse("it is not a regular file");
    if (found->size > MaxRecordBytes)
        return refuse(TooLongRefusal());
    // The bound is given again because the file may have grown since its size was looked at.
    const std::optional<std::string> text = LandweaveLib::IO::ReadSmallRegularFile(path, MaxRecordBytes);
    if (!text)
    {
        // Gone, grown past the bound or replaced by something else since it was looked at.
        if (!HxFileIdentity::Of(path, false))
            return std::nullopt;
        return refuse("it cannot be read");
    }
    return Parse(*text, refusal);
}

// All lines but the messages, in the order Parse demands. FitMessages measures its length, so a
// new kind of line belongs here if it is to count against the bound.
std::string HxParceliaRunRecord::FilesText() const
{
    std::string text = std::string(FirstLine) + "\n";
    text += "program " + DigestText(m_ProgramDigest) + m_Program + "\n";
    for (const std::string& argument : m_Arguments)
        text += "argument " + argument + "\n";
    for (const File& input : m_Inputs)
    {
        text += "input " + DigestText(input.digest) + input.name + "\n";
        // Must follow its input directly: the line does not name the input, and Parse attaches it
        // to the one just before.
        if (input.convertedFrom)
            text += "converted " + DigestText(input.convertedFrom->digest) + input.convertedFrom->path + "\n";
    }
    for (const File& output : m_Outputs)
        text += "output " + DigestText(output.digest) + output.name + "\n";
    return text;
}

std::string HxParceliaRunRecord::Text() const
{
    std::string text = FilesText();
    for (const std::string& message : m_Messages)
        text += "message " + message + "\n";
    return text;
}

// Equality of the whole record, unlike SameRunAs: unreadable digests can be equal here, and
// outputs, conversions and messages count. The conversions need their own comparison because
// SameFiles looks at names and digests alone.
bool HxParceliaRunRecord::operator==(const HxParceliaRunRecord& other) const
{
    return m_Program == other.m_Program && EqualDigests(m_ProgramDigest, other.m_ProgramDigest) &&
           m_Arguments == other.m_Arguments && SameFiles(m_Inputs, other.m_Inputs, EqualDigests) &&
           SameConversions(m_Inputs, other.m_Inputs) && SameFiles(m_Outputs, other.m_Outputs, EqualDigests) &&
           m_Messages == other.m_Messages;
}

// Accepts the layout strictly and gives up the whole record at the first line that does not fit,
// so a half-filled one is not handed out.
std::optional<HxParceliaRunRecord> HxParceliaRunRecord::Parse(const std::string& text, std::string* refusal)
{
    const auto refuse = [refusal](const std::string& why)
    {
        if (refusal != nullptr)
            *refusal = why;
        return std::nullopt;
    };
    if (refusal != nullptr)
        refusal->clear();
    if (text.empty())
        return refuse("it is empty");
    // Text ends each line with a line end, so a text without one at its end was cut short. The
    // loop below relies on this too: its search finds an end each time.
    if (text.back() != '\n')
        return refuse("its last line has no line end");
    HxParceliaRunRecord record;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size())
    {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines[0] != FirstLine)
    {
        // A record of another layout is told by its first line, which names the layout.
        if (lines[0].compare(0, std::strlen(LayoutName), LayoutName) == 0)
            return refuse("it is a record of another layout ('" + lines[0] + "')");
        return refuse("its first line is not '" + std::string(FirstLine) + "'");
    }
    if (lines.size() < 2)
        return refuse("it names no program");
    const auto badLine = [&refuse](std::size_t i)
    {
        return refuse("its line " + std::to_string(i + 1) + " is no line of a run record");
    };
    // The kinds of lines come in the order Text writes them.
    int section = 0;
    for (std::size_t i = 1; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        const std::size_t blank = line.find(' ');
        // Each line that Text writes has a blank after its kind, even when the rest is empty, as
        // for an empty argument.
        if (blank == std::string::npos)
            return badLine(i);
        const std::string kind = line.substr(0, blank);
        const std::string rest = line.substr(blank + 1);
        const int order = kind == "program"     ? 0
                          : kind == "argument"  ? 1
                          : kind == "input"     ? 2
                          : kind == "converted" ? 2
                          : kind == "output"    ? 3
                          : kind == "message"   ? 4
                                                : -1;
        // The order may stay or rise but not fall: an "argument" (1) after an "input" (2) is
        // refused. The last test ties the program to the second line, so it comes exactly once.
        // "converted" shares the 2 of "input", which lets the two alternate.
        if (order < 0 || order < section || (order == 0) != (i == 1))
            return badLine(i);
        section = order;
        File file;
        if (kind == "converted")
        {
            // The map the input just before was converted from, once for a regular input.
            File* input = record.m_Inputs.empty() ? nullptr : &record.m_Inputs.back();
            Source source;
            if (input == nullptr || input->convertedFrom || input->digest.state != HxFileDigest::Regular ||
                lines[i - 1].compare(0, 6, "input ") != 0 ||
                !ParseDigest(rest, false, source.digest, source.path))
                return badLine(i);
            input->convertedFrom = std::move(source);
            continue;
        }
        switch (order)
        {
        case 0:
            if (!ParseDigest(rest, false, record.m_ProgramDigest, record.m_Program))
                return badLine(i);
            break;
        case 1:
            record.m_Arguments.push_back(rest);
            break;
        case 2:
            if (!ParseDigest(rest, true, file.digest, file.name))
                return badLine(i);
            record.m_Inputs.push_back(file);
            break;
        case 3:
            // A record whose result map is missing is of no use for keeping maps, so "missing" is
            // refused here, though inputs may have it.
            if (!ParseDigest(rest, false, file.digest, file.name))
                return badLine(i);
            record.m_Outputs.push_back(file);
            break;
        default:
            record.m_Messages.push_back(rest);
            break;
        }
    }
    return record;
}

// Checks everything before touching the folder: a record that could not be read back line by line
// answers false, and what stands at the record's name stays as it was.
bool HxParceliaRunRecord::Write(const fs::path& folder) const
{
    if (!Readable() || !OneLine(m_Program))
        return false;
    for (const std::string& argument : m_Arguments)
        if (!OneLine(argument))
            return false;
    for (const std::vector<File>* files : {&m_Inputs, &m_Outputs})
        for (const File& file : *files)
            if (!OneLine(file.name) || file.digest.state == HxFileDigest::Unreadable ||
                (file.convertedFrom && !OneLine(file.convertedFrom->path)))
                return false;
    for (const std::string& message : m_Messages)
        if (!OneLine(message))
            return false;
    // `Read` takes no longer record; the lines of the program are fitted to it already.
    const std::string text = Text();
    if (text.size() > MaxRecordBytes)
        return false;

    // The folder's files are the system's own: a link planted at the name is replaced.
    const LandweaveLib::IO::HxReplaceLinksScope replaceLinks;
    return LandweaveLib::IO::WriteFileAtomically((folder / FileName).string(), text, nullptr,
                                                 LandweaveLib::IO::Durability::Scratch);
}

// No record is no error. A link at the name is itself removed, not the file it leads to.
void HxParceliaRunRecord::Remove(const fs::path& folder)
{
    const fs::path record = folder / FileName;
    const std::optional<LandweaveLib::IO::HxFileIdentity> found =
        LandweaveLib::IO::HxFileIdentity::Of(record.string(), false);
    if (!found)
        return;
    const std::string shown = LandweaveLib::EscapeControlCharacters(record.string());
    // Refused before the removal, which would delete an empty folder without complaint.
    if (found->kind == LandweaveLib::IO::HxFileIdentity::Folder)
        throw HxLandweaveLibException(RunRecordSourceFile, __LINE__, RunErrorCode,
                                      "Cannot keep the record of the last run '" + shown +
                                          "': a folder stands at its name; remove or rename it.");
    boost::system::error_code error;
    // A file that vanished since the look above counts as removed, whether the library reports
    // that as false without an error or as a missing file. Any other failure is raised, so the
    // caller does not go on with the old record still in place.
    if (fs::remove(record, error) || !error || error == boost::system::errc::no_such_file_or_directory)
        return;
    throw HxLandweaveLibException(RunRecordSourceFile, __LINE__, RunErrorCode,
                                  "Cannot remove the record of the last run '" + shown +
                                      "': " + error.message() + ".");
}

} // namespace Parcelia
