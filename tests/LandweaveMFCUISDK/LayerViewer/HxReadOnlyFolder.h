#pragma once
// A folder that may not be written while the object lives, also for tests run as root.

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace LegendEditorTest
{
/// Makes `folder` read-only (and its parent searchable) and, when the tests run as root, has the
/// calling thread's file accesses checked as an unprivileged user's, so that the permission bits
/// hold. Everything is put back when the object goes.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const std::string& folder) : m_Folder(folder), m_Root(::geteuid() == 0)
    {
        struct stat info;
        m_Parent = folder.substr(0, folder.find_last_of('/'));
        if (::stat(m_Parent.c_str(), &info) == 0)
            m_ParentMode = info.st_mode & 07777;
        ::chmod(m_Parent.c_str(), m_ParentMode | 0755);
        ::chmod(m_Folder.c_str(), 0555);
        if (m_Root)
        {
            ::setfsgid(65534);
            ::setfsuid(65534);
        }
    }
    ~ReadOnlyFolder()
    {
        if (m_Root)
        {
            ::setfsuid(0);
            ::setfsgid(0);
        }
        ::chmod(m_Folder.c_str(), 0755);
        ::chmod(m_Parent.c_str(), m_ParentMode);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    std::string m_Folder;
    std::string m_Parent;
    mode_t m_ParentMode = 0700;
    bool m_Root;
};
} // namespace LegendEditorTest
