#include "ParceliaFile.h"

#include "ParceliaError.h"

#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ParceliaProgram
{

namespace
{

constexpr std::size_t SuffixLength = 8;
const char SuffixCharacters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
const char TemporaryEnding[] = ".tmp";

/// Eight letters or digits that no one can name before they are drawn: each comes from the
/// system's source of unpredictable numbers.
std::string RandomSuffix()
{
    unsigned char bytes[SuffixLength];
    std::size_t filled = 0;
    while (filled < sizeof bytes)
    {
        const ssize_t n = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // Without the system call the library's device still draws from the system's source.
            std::random_device device;
            for (; filled < sizeof bytes; ++filled)
                bytes[filled] = static_cast<unsigned char>(device());
            break;
        }
        filled += static_cast<std::size_t>(n);
    }
    std::string suffix;
    for (const unsigned char byte : bytes)
        suffix += SuffixCharacters[byte % (sizeof SuffixCharacters - 1)];
    return suffix;
}

/// "cov_all.<digits>.asc"
bool IsMapName(const std::string& name)
{
    const std::string prefix = "cov_all.";
    const std::string ending = ".asc";
    if (name.size() <= prefix.size() + ending.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - ending.size(), ending.size(), ending) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < name.size() - ending.size(); ++i)
    {
        if (name[i] < '0' || name[i] > '9')
            return false;
    }
    return true;
}

} // namespace

ReplacementFile::ReplacementFile(const std::filesystem::path& path) : m_Path(path)
{
    const std::string name = path.filename().string();
    for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt)
    {
        m_Temp = path;
        m_Temp.replace_filename("." + name + "." + RandomSuffix() + TemporaryEnding);
        // Only a name that holds nothing is taken: what lies at a drawn name (a link planted there,
        // dangling or not) is never opened, and another name is drawn.
        m_File = ::open(m_Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_File >= 0 || errno != EEXIST)
            break;
    }
    if (m_File < 0)
        Fail();
}

ReplacementFile::~ReplacementFile()
{
    if (m_File >= 0)
    {
        ::close(m_File);
        ::unlink(m_Temp.c_str());
    }
}

void ReplacementFile::Write(std::string_view bytes)
{
    const char* data = bytes.data();
    std::size_t size = bytes.size();
    while (size > 0)
    {
        const ssize_t n = ::write(m_File, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Fail();
        // A write that takes nothing and reports nothing would repeat for ever.
        if (n == 0)
        {
            errno = EIO;
            Fail();
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void ReplacementFile::Commit()
{
    const int file = m_File;
    m_File = -1;
    // A file system may report a failed write only when the file is closed.
    if (::close(file) != 0 || std::rename(m_Temp.c_str(), m_Path.c_str()) != 0)
    {
        const int error = errno;
        ::unlink(m_Temp.c_str());
        errno = error;
        Fail();
    }
}

void ReplacementFile::Fail() const
{
    throw ParceliaError(OutputError,
                        "Cannot write '" + m_Path.filename().string() + "': " + std::strerror(errno) + ".");
}

bool IsTemporaryName(const std::string& name, const std::string& target)
{
    const std::string prefix = "." + target + ".";
    const std::string ending = TemporaryEnding;
    if (target.empty() || name.size() != prefix.size() + SuffixLength + ending.size() ||
        name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(prefix.size() + SuffixLength, ending.size(), ending) != 0)
        return false;
    return name.substr(prefix.size(), SuffixLength).find_first_not_of(SuffixCharacters) == std::string::npos;
}

std::size_t RemoveLeftoverMapTemporaries(const std::filesystem::path& folder)
{
    const std::string ending = TemporaryEnding;
    const std::size_t around = 1 + 1 + SuffixLength + ending.size();
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr)
        return 0;
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(listing))
    {
        const std::string name = entry->d_name;
        if (name.size() <= around || name[0] != '.')
            continue;
        const std::string target = name.substr(1, name.size() - around);
        if (IsMapName(target) && IsTemporaryName(name, target))
            leftovers.push_back(name);
    }
    ::closedir(listing);
    std::size_t removed = 0;
    for (const std::string& name : leftovers)
    {
        const std::filesystem::path file = folder / name;
        struct stat status;
        if (::lstat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::unlink(file.c_str()) == 0)
            ++removed;
    }
    return removed;
}

} // namespace ParceliaProgram
