#pragma once

// Folders where writing fails for a reason of the file system: one on a full file system and one
// that no new file can be made in. As root, permissions stop nothing, so both are file systems of
// their own (a small tmpfs, full or mounted read-only) wherever the process may mount; otherwise a
// limit on the size of files written stands in for a full file system, and a folder without write
// permission for a read-only one. Each says which reason (errno) writes there fail with.

#include <boost/filesystem/operations.hpp>


#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace LandweaveTest
{

/// A folder (inside `parent`) on which writing more bytes fails.
class FullFolder
{
public:
    explicit FullFolder(const boost::filesystem::path& parent) : m_Path(parent / "full")
    {
        boost::filesystem::create_directories(m_Path);
        if (::mount("tmpfs", m_Path.c_str(), "tmpfs", 0, "size=16k,mode=0777") == 0)
        {
            m_Mounted = true;
            Fill();
            m_Error = ENOSPC;
            return;
        }
        // Without the right to mount: files written by this process may grow to a few bytes only,
        // and a write beyond fails instead of raising the signal.
        ::getrlimit(RLIMIT_FSIZE, &m_FormerLimit);
        rlimit limit = m_FormerLimit;
        limit.rlim_cur = 4;
        m_FormerHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (::setrlimit(RLIMIT_FSIZE, &limit) == 0)
        {
            m_Limited = true;
            m_Error = EFBIG;
        }
    }

    ~FullFolder()
    {
        if (m_Mounted)
            ::umount2(m_Path.c_str(), MNT_DETACH);
        if (m_Limited)
            ::setrlimit(RLIMIT_FSIZE, &m_FormerLimit);
        if (m_FormerHandler != SIG_ERR)
            std::signal(SIGXFSZ, m_FormerHandler);
    }

    FullFolder(const FullFolder&) = delete;
    FullFolder& operator=(const FullFolder&) = delete;

    const boost::filesystem::path& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return (m_Path / name).string(); }
    /// Whether writes there fail at all.
    bool Usable() const { return m_Error != 0; }
    /// The reason writes fail with: ENOSPC on the full file system, EFBIG under the size limit.
    int Error() const { return m_Error; }
    std::string Reason() const { return std::strerror(m_Error); }

private:
    // Takes every block of the file system, leaving room for new names but not for their bytes.
    void Fill()
    {
        std::FILE* file = std::fopen((m_Path / "filler").c_str(), "wb");
        if (file == nullptr)
            return;
        const std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), file) == block.size() && std::fflush(file) == 0)
        {
        }
        std::fclose(file);
    }

    boost::filesystem::path m_Path;
    bool m_Mounted = false;
    bool m_Limited = false;
    rlimit m_FormerLimit{};
    void (*m_FormerHandler)(int) = SIG_ERR;
    int m_Error = 0;
};

/// A folder (inside `parent`) in which no new file can be made, holding the files given to
/// `Seal` as they were.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const boost::filesystem::path& parent) : m_Path(parent / "read-only")
    {
        boost::filesystem::create_directories(m_Path);
        m_Mounted = ::mount("tmpfs", m_Path.c_str(), "tmpfs", 0, "size=64k,mode=0777") == 0;
    }

    ~ReadOnlyFolder()
    {
        if (m_Mounted)
            ::umount2(m_Path.c_str(), MNT_DETACH);
        else
            boost::filesystem::permissions(m_Path, boost::filesystem::owner_all);
    }

    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    const boost::filesystem::path& Path() const { return m_Path; }
    std::string File(const std::string& name) const { return (m_Path / name).string(); }

    /// Makes the folder read-only, with what was written into it so far. Answers the reason that
    /// making a file there then fails with (EROFS for the read-only file system, EACCES for a
    /// folder without write permission), or 0 when nothing stops this process from writing there
    /// (root without the right to mount).
    int Seal()
    {
        if (m_Mounted)
            return ::mount("tmpfs", m_Path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") == 0 ? EROFS : 0;
        if (::geteuid() == 0)
            return 0;
        boost::filesystem::permissions(m_Path, boost::filesystem::owner_read | boost::filesystem::owner_exe);
        return EACCES;
    }

private:
    boost::filesystem::path m_Path;
    bool m_Mounted = false;
};

} // namespace LandweaveTest
