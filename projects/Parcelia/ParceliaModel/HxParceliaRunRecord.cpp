#include "ParceliaModel/HxParceliaRunRecord.h"

#include "LandweaveLib/HxException.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include <xxhash.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace Parcelia
{

namespace
{
// The name under which the record's errors report where they were raised.
const char* const SourceFile = "ParceliaRunRecord";
// The code of the wrapper's errors around running the program.
const int RunErrorCode = 1000;

const char* const FirstLine = "Parcelia run record 2";
const char* const MissingWord = "missing";

// Files are read in pieces of this size into one buffer per digest.
const std::size_t ReadPiece = 1 << 20;

class HxDescriptor
{
public:
    explicit HxDescriptor(int fd) : m_Fd(fd) {}
    ~HxDescriptor()
    {
        if (m_Fd >= 0)
            ::close(m_Fd);
    }
    HxDescriptor(const HxDescriptor&) = delete;
    HxDescriptor& operator=(const HxDescriptor&) = delete;
    int Get() const { return m_Fd; }

private:
    int m_Fd;
};

// Opens `path` for reading as a regular file; -1 otherwise, with errno ENOENT for a name that does
// not exist. Never blocks on a pipe or device of that name.
int OpenRegular(const fs::path& path, bool followLinks)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return -1;
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
    {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

ssize_t ReadSome(int fd, void* buffer, std::size_t size)
{
    for (;;)
    {
        const ssize_t count = ::read(fd, buffer, size);
        if (count >= 0 || errno != EINTR)
            return count;
    }
}

std::string Hex(std::uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(value));
    return text;
}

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
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    return true;
}

bool ParseSize(const std::string& text, std::uint64_t& value)
{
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
    const std::size_t first = rest.find(' ');
    if (first == std::string::npos)
        return false;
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

bool OneLine(const std::string& text)
{
    return text.find_first_of("\r\n") == std::string::npos;
}

bool SameFiles(const std::vector<HxParceliaRunRecord::File>& a,
               const std::vector<HxParceliaRunRecord::File>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || !a[i].digest.SameAs(b[i].digest))
            return false;
    return true;
}
} // namespace

void HxContentDigest::StateDeleter::operator()(XXH64_state_s* state) const
{
    XXH64_freeState(state);
}

HxContentDigest::HxContentDigest() : m_State(XXH64_createState())
{
    if (!m_State)
        throw std::bad_alloc();
    XXH64_reset(m_State.get(), 0);
}

HxContentDigest::HxContentDigest(const HxContentDigest& other) : m_State(XXH64_createState())
{
    if (!m_State)
        throw std::bad_alloc();
    XXH64_copyState(m_State.get(), other.m_State.get());
}

HxContentDigest& HxContentDigest::operator=(const HxContentDigest& other)
{
    if (this != &other)
        XXH64_copyState(m_State.get(), other.m_State.get());
    return *this;
}

HxContentDigest::~HxContentDigest() = default;

void HxContentDigest::Update(const void* data, std::size_t size)
{
    XXH64_update(m_State.get(), data, size);
}

std::uint64_t HxContentDigest::Value() const
{
    return XXH64_digest(m_State.get());
}

std::uint64_t HxContentDigest::Of(const void* data, std::size_t size)
{
    HxContentDigest digest;
    digest.Update(data, size);
    return digest.Value();
}

HxFileDigest HxFileDigest::Of(const fs::path& path, bool followLinks)
{
    HxFileDigest result;
    const HxDescriptor file(OpenRegular(path, followLinks));
    if (file.Get() < 0)
    {
        // A link where none may be followed reads as ELOOP, not as a missing file.
        if (errno == ENOENT)
            result.state = Missing;
        return result;
    }
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[ReadPiece]);
    HxContentDigest digest;
    for (;;)
    {
        const ssize_t count = ReadSome(file.Get(), buffer.get(), ReadPiece);
        if (count < 0)
            return result;
        if (count == 0)
            break;
        digest.Update(buffer.get(), static_cast<std::size_t>(count));
        result.size += static_cast<std::uint64_t>(count);
    }
    result.state = Regular;
    result.digest = digest.Value();
    return result;
}

bool HxFileDigest::SameAs(const HxFileDigest& other) const
{
    if (state != other.state)
        return false;
    if (state == Missing)
        return true;
    return state == Regular && size == other.size && digest == other.digest;
}

HxParceliaRunRecord HxParceliaRunRecord::Describe(const fs::path& folder, const fs::path& program,
                                                  const std::vector<std::string>& arguments,
                                                  const std::vector<std::string>& inputs)
{
    HxParceliaRunRecord record;
    record.m_Program = program.string();
    record.m_ProgramDigest = HxFileDigest::Of(program, true);
    record.m_Arguments = arguments;
    for (const std::string& name : inputs)
        record.m_Inputs.push_back(File{name, HxFileDigest::Of(folder / name, true)});
    return record;
}

bool HxParceliaRunRecord::Readable() const
{
    if (m_ProgramDigest.state != HxFileDigest::Regular)
        return false;
    for (const File& input : m_Inputs)
        if (input.digest.state == HxFileDigest::Unreadable)
            return false;
    return true;
}

bool HxParceliaRunRecord::SameRunAs(const HxParceliaRunRecord& other) const
{
    return Readable() && other.Readable() && m_Program == other.m_Program &&
           m_ProgramDigest.SameAs(other.m_ProgramDigest) && m_Arguments == other.m_Arguments &&
           SameFiles(m_Inputs, other.m_Inputs);
}

bool HxParceliaRunRecord::TakeOutputs(const fs::path& folder, const std::vector<std::string>& outputs)
{
    m_Outputs.clear();
    bool allRegular = true;
    for (const std::string& name : outputs)
    {
        m_Outputs.push_back(File{name, HxFileDigest::Of(folder / name, false)});
        allRegular = allRegular && m_Outputs.back().digest.state == HxFileDigest::Regular;
    }
    return allRegular;
}

std::vector<std::string> HxParceliaRunRecord::OutputNames() const
{
    std::vector<std::string> names;
    for (const File& output : m_Outputs)
        names.push_back(output.name);
    return names;
}

bool HxParceliaRunRecord::OutputsAsRecordedIn(const fs::path& folder) const
{
    for (const File& output : m_Outputs)
    {
        if (output.digest.state != HxFileDigest::Regular ||
            !HxFileDigest::Of(folder / output.name, false).SameAs(output.digest))
            return false;
    }
    return true;
}

void HxParceliaRunRecord::SetMessages(std::vector<std::string> lines)
{
    m_Messages = std::move(lines);
}

std::optional<HxParceliaRunRecord> HxParceliaRunRecord::Read(const fs::path& folder)
{
    const HxDescriptor file(OpenRegular(folder / FileName, false));
    if (file.Get() < 0)
        return std::nullopt;
    std::string text;
    char buffer[64 * 1024];
    for (;;)
    {
        const ssize_t count = ReadSome(file.Get(), buffer, sizeof(buffer));
        if (count < 0 || text.size() + static_cast<std::size_t>(count) > MaxRecordBytes)
            return std::nullopt;
        if (count == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return Parse(text);
}

std::string HxParceliaRunRecord::Text() const
{
    std::string text = std::string(FirstLine) + "\n";
    text += "program " + DigestText(m_ProgramDigest) + m_Program + "\n";
    for (const std::string& argument : m_Arguments)
        text += "argument " + argument + "\n";
    for (const File& input : m_Inputs)
        text += "input " + DigestText(input.digest) + input.name + "\n";
    for (const File& output : m_Outputs)
        text += "output " + DigestText(output.digest) + output.name + "\n";
    for (const std::string& message : m_Messages)
        text += "message " + message + "\n";
    return text;
}

std::optional<HxParceliaRunRecord> HxParceliaRunRecord::Parse(const std::string& text)
{
    HxParceliaRunRecord record;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size())
    {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            return std::nullopt;
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() < 2 || lines[0] != FirstLine)
        return std::nullopt;
    // The kinds of lines come in the order Text writes them.
    int section = 0;
    for (std::size_t i = 1; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos)
            return std::nullopt;
        const std::string kind = line.substr(0, blank);
        const std::string rest = line.substr(blank + 1);
        const int order = kind == "program"    ? 0
                          : kind == "argument" ? 1
                          : kind == "input"    ? 2
                          : kind == "output"   ? 3
                          : kind == "message"  ? 4
                                               : -1;
        if (order < 0 || order < section || (order == 0) != (i == 1))
            return std::nullopt;
        section = order;
        File file;
        switch (order)
        {
        case 0:
            if (!ParseDigest(rest, false, record.m_ProgramDigest, record.m_Program))
                return std::nullopt;
            break;
        case 1:
            record.m_Arguments.push_back(rest);
            break;
        case 2:
            if (!ParseDigest(rest, true, file.digest, file.name))
                return std::nullopt;
            record.m_Inputs.push_back(file);
            break;
        case 3:
            if (!ParseDigest(rest, false, file.digest, file.name))
                return std::nullopt;
            record.m_Outputs.push_back(file);
            break;
        default:
            record.m_Messages.push_back(rest);
            break;
        }
    }
    return record;
}

bool HxParceliaRunRecord::Write(const fs::path& folder) const
{
    if (!Readable() || !OneLine(m_Program))
        return false;
    for (const std::string& argument : m_Arguments)
        if (!OneLine(argument))
            return false;
    for (const std::vector<File>* files : {&m_Inputs, &m_Outputs})
        for (const File& file : *files)
            if (!OneLine(file.name) || file.digest.state == HxFileDigest::Unreadable)
                return false;
    for (const std::string& message : m_Messages)
        if (!OneLine(message))
            return false;

    const std::string text = Text();
    const fs::path target = folder / FileName;
    // A new name, created exclusively: a link or file planted under it makes the creation fail
    // instead of being followed or overwritten.
    std::string temporary = target.string() + ".XXXXXX";
    const int fd = ::mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0)
        return false;
    bool written = ::fchmod(fd, 0644) == 0;
    for (std::size_t done = 0; written && done < text.size();)
    {
        const ssize_t count = ::write(fd, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        written = count > 0;
        if (written)
            done += static_cast<std::size_t>(count);
    }
    written = ::close(fd) == 0 && written;
    // The rename replaces a link of the record's name, never the file it names.
    if (written && ::rename(temporary.c_str(), target.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

void HxParceliaRunRecord::Remove(const fs::path& folder)
{
    const fs::path record = folder / FileName;
    if (::unlink(record.c_str()) == 0 || errno == ENOENT || errno == EISDIR)
        return;
    const int error = errno;
    struct stat status
    {
    };
    if (::lstat(record.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return;
    throw HxLandweaveLibException(SourceFile, __LINE__, RunErrorCode,
                                  "Cannot remove the record of the last run '" + record.string() +
                                      "': " + std::strerror(error) + ".");
}

} // namespace Parcelia
