#include "LandweaveLib/HxFolderWriterLock.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace LandweaveLib::IO
{
namespace
{
/// How often a writer asks again for a folder that another writer holds alone.
constexpr std::chrono::milliseconds kPoll(10);
} // namespace

HxFolderWriterLock::HxFolderWriterLock(const std::string& folder, const std::function<void()>& whileAlone)
{
    m_Folder = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_Folder < 0)
        return;
    int taken = ::flock(m_Folder, LOCK_EX | LOCK_NB);
    if (taken == 0)
    {
        try
        {
            whileAlone();
        }
        catch (...)
        {
            ::close(m_Folder);
            m_Folder = -1;
            throw;
        }
        // Not at once shared: another writer may take it alone in between, which is harmless
        // before this writer has made its temporary file.
        taken = ::flock(m_Folder, LOCK_SH | LOCK_NB);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMilliseconds);
    while (taken != 0 && (errno == EWOULDBLOCK || errno == EINTR) && std::chrono::steady_clock::now() < until)
    {
        std::this_thread::sleep_for(kPoll);
        taken = ::flock(m_Folder, LOCK_SH | LOCK_NB);
    }
    if (taken != 0)
    {
        // The write goes on without a hold rather than failing: a writer holds the folder alone only
        // for the moment it takes to list and remove what killed writers left.
        ::close(m_Folder);
        m_Folder = -1;
    }
}

HxFolderWriterLock::~HxFolderWriterLock()
{
    if (m_Folder >= 0)
        ::close(m_Folder);
}

} // namespace LandweaveLib::IO
