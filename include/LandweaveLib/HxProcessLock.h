#pragma once

#include <string>

namespace LandweaveLib::IO
{

/// Who holds a process lock, as the holder wrote it into the lock file.
struct HxLockHolder
{
    /// The holder's process id; 0 when the file names none (yet).
    long pid = 0;
    /// The name of the machine the holder runs on; empty when the file names none.
    std::string host;

    /// "process 1234", followed by " on <host>" when the holder runs on another machine than the
    /// calling process; empty when the file names no process.
    std::string Describe() const;
};

/// A lock that one process at a time holds on a lock file: the kernel's advisory lock on the open
/// file (an open-file-description lock), which the kernel drops when the process ends, however it
/// ends, so that a lock file that a killed process left behind locks nothing.
///
/// Within one process the lock is shared: every object of the process that locks the same file name
/// holds it, and the file is unlocked when the last of them lets go. Names are compared as given:
/// callers pass one normalised name per file. The process that takes the lock writes its process id
/// and its machine's name into the file, so that a process that is refused can say who holds it; the
/// last holder of the process removes the file when it lets go. The file is opened without following
/// a symbolic link and must be a regular file.
///
/// Any thread; an object is used by one thread at a time.
class HxProcessLock
{
public:
    HxProcessLock() = default;
    HxProcessLock(HxProcessLock&& other) noexcept;
    HxProcessLock& operator=(HxProcessLock&& other) noexcept;
    HxProcessLock(const HxProcessLock&) = delete;
    HxProcessLock& operator=(const HxProcessLock&) = delete;
    /// Lets go (`Unlock`).
    ~HxProcessLock();

    enum Outcome
    {
        /// This object holds the lock.
        Locked,
        /// Another process holds the lock.
        HeldElsewhere,
        /// The file cannot be created or opened for writing: its folder or the file itself may not be
        /// written (on a read-only file system, too). Nothing is held.
        NotWritable
    };

    /// Tries once, without waiting, to lock `file`, creating it (not its folder) when it is missing.
    /// `Locked` also when this process held it already; an object that held another file lets go of
    /// it first. With `HeldElsewhere`, `holder` says who holds it, as far as the holder has written it
    /// (it does so right after taking the lock; the refused side waits up to a fifth of a second for
    /// it). Raises `HxLandweaveLibException` code 3, "Cannot create file '<file>': <reason>.", when
    /// the file cannot be opened or created for another reason or is no regular file, and "Cannot
    /// lock file '<file>': <reason>." when its file system refuses locks.
    Outcome TryLock(const std::string& file, HxLockHolder& holder);

    /// Lets go of the lock; the last holder of the process unlocks and removes the file. Does nothing
    /// when nothing is held.
    void Unlock() noexcept;

    bool IsLocked() const { return !m_File.empty(); }
    /// The locked file's name as given to `TryLock`; empty when nothing is held.
    const std::string& GetFile() const { return m_File; }

private:
    std::string m_File;
};

} // namespace LandweaveLib::IO
