#pragma once

#include <functional>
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
    /// Whether the process `pid` of this machine has ended while the lock is still held: a program
    /// that it started keeps the lock, which its programs inherit.
    bool ended = false;

    /// "process 1234", followed by " on <host>" when the holder runs on another machine than the
    /// calling process, or by ", which has ended while a program it started still runs" when `ended`;
    /// empty when the file names no process.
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
/// last holder of the process removes the file when it lets go.
///
/// The file is opened without following a symbolic link and must be a regular file; what else is at
/// its name (a named pipe, a device) is refused without being opened. It is written only when it is
/// this user's own file with one name: a lock file that another user left behind, one that may not be
/// written, or one that is a hard link to another file, is replaced by a new file while it is locked
/// (never written through), and when its folder does not let it be replaced, it is refused. A file
/// that may not be written is still tested for a holder, through a lock for reading, so that another
/// user's run in a shared folder refuses this one. New files get the permissions that the folder's
/// other new files get (0666 less the umask), so that the users who share the folder can lock them.
///
/// The locks the process holds are inherited by the programs it starts (`HxRedirect`), so that a
/// folder stays locked while any program of a run lives, also after the process that took the lock
/// was killed.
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
        /// The file cannot be created, and the folder may not be written (on a read-only file system,
        /// too): no holder of the file was found, and none can be made. Nothing is held.
        NotWritable
    };

    /// Tries once, without waiting, to lock `file`, creating it (not its folder) when it is missing.
    /// `Locked` also when this process held it already; an object that held another file lets go of
    /// it first. With `HeldElsewhere`, `holder` says who holds it, as far as the holder has written it
    /// (it does so right after taking the lock; the refused side waits up to a fifth of a second for
    /// it). Raises `HxLandweaveLibException` code 3, "Cannot create file '<file>': <reason>.", when
    /// the file cannot be opened or created for another reason (a folder, a symbolic link); "Cannot
    /// lock file '<file>': it is a named pipe (FIFO), not a regular file." (or a device, a socket);
    /// "Cannot lock file '<file>': it <is what>, and it cannot be replaced by a new one: <reason>."
    /// for a file that is not this user's own with one name where the folder does not let it be
    /// replaced; and "Cannot lock file '<file>': <reason>." when it can be neither written nor read,
    /// or when its file system refuses locks.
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
