#pragma once

#include <functional>
#include <string>

namespace LandweaveLib::IO
{

/// One writer's hold on a folder in which files are replaced through a temporary file and a rename
/// (`WriteFileAtomically`): every such writer of a file holds the folder, shared with the others,
/// while its temporary file exists, and what writers that were killed left behind
/// (`RemoveStaleTemporaries`) is removed only with the folder held by one writer alone, so that no
/// temporary file still being written is taken for a stale one. The kernel's advisory lock on the
/// open folder, which conflicts between any two holders, also two of one process, and goes with its
/// process however it ends. It neither creates nor changes a file.
///
/// Not copyable; one thread at a time.
class HxFolderWriterLock
{
public:
    /// How long a writer waits while another writer holds the folder alone (it removes stale
    /// temporary files, which takes a moment) before it goes on without holding it.
    static constexpr int WaitMilliseconds = 10000;

    /// Takes `folder` (the current folder when empty) for a writer. When no other writer holds it,
    /// `whileAlone` runs first, with the folder held by this object alone; afterwards the folder is
    /// shared. A folder that cannot be opened or locked (a file system without locks) is not held,
    /// and `whileAlone` does not run. What `whileAlone` raises passes on, with nothing held.
    HxFolderWriterLock(const std::string& folder, const std::function<void()>& whileAlone);
    /// Lets go of the folder.
    ~HxFolderWriterLock();
    HxFolderWriterLock(const HxFolderWriterLock&) = delete;
    HxFolderWriterLock& operator=(const HxFolderWriterLock&) = delete;

    bool IsHeld() const { return m_Folder >= 0; }

private:
    int m_Folder = -1;
};

} // namespace LandweaveLib::IO
