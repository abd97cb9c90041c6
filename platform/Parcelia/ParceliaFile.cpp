/*
 * Puts output bytes into a temporary file and moves it over its target in one rename, and clears
 * up temporaries left by earlier runs. An object opens its file on construction, takes any number
 * of `Write` calls, then one `Commit`. `m_File` is the shared state: 0 or above means the
 * temporary is still open and belongs to the object. System call failures while writing reach
 * `Fail`, which reads `errno`, so `errno` must still hold the cause at that point.
 */
#include "ParceliaFile.h"

#include "ParceliaError.h"

#include "LandweaveLib/port/HxTemporaryName.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ParceliaProgram
{

namespace
{

/// "cov_all.<digits>.asc"
bool IsMapName(const std::string& name)
{
    const std::string prefix = "cov_all.";
    const std::string ending = ".asc";
    // Strictly longer than both ends together, so at least one digit must stand between them:
    // "cov_all..asc" has 8 + 4 = 12 characters and is refused.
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
        m_Temp.replace_filename(LandweaveLib::IO::TemporaryName(name));
        // Only a name that holds nothing is taken: what lies at a drawn name (a link planted there,
        // dangling or not) is never opened, and another name is drawn.
        m_File = ::open(m_Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        // Only a taken name is worth another draw; any other error, such as a missing folder, ends
        // the loop at once.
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
        // The system may take only part of the bytes: if 60 of 100 are written, the next pass
        // offers the remaining 40.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void ReplacementFile::Commit()
{
    const int file = m_File;
    // Given up before closing, so that the destructor does not close the descriptor a second time
    // when `Fail` throws.
    m_File = -1;
    // A file system may report a failed write only when the file is closed.
    if (::close(file) != 0 || std::rename(m_Temp.c_str(), m_Path.c_str()) != 0)
    {
        // `unlink` may overwrite `errno`, and the message must give the first failure.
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
    return LandweaveLib::IO::IsTemporaryName(name, target);
}

std::size_t RemoveLeftoverMapTemporaries(const std::filesystem::path& folder)
{
    using LandweaveLib::IO::TemporaryEnding;
    using LandweaveLib::IO::TemporarySuffixLength;
    const std::size_t around = 1 + 1 + TemporarySuffixLength + std::string_view(TemporaryEnding).size();
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr)
        return 0;
    // Names are gathered first, so the folder is not changed while it is being listed.
    std::vector<std::string> leftovers;
    while (const dirent* entry = ::readdir(listing))
    {
        const std::string name = entry->d_name;
        // Also keeps the unsigned subtraction below from wrapping round.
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
