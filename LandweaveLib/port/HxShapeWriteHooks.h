#pragma once

#include <shapefil.h>

namespace LandweaveLib::port
{

/// File hooks for writing shape and table files with the shape library, and the record of their
/// failures. The library seeks before every record it writes; through the standard streams each of
/// those seeks flushes the stream and reads its block back, several system calls a record. These
/// hooks keep the bytes written in a contiguous run of memory and write it out at positions in
/// large pieces, so a seek costs nothing while the writes follow one another; reads and writes
/// elsewhere see the same bytes the library wrote.
///
/// The library does not pass on a failed write that happens at a close, so each file opened through
/// `Hooks()` reports its failures to the session that was current on its thread when it was opened:
/// create a session, write and close every handle, then ask `Error()`. A session belongs to one
/// thread; sessions may nest (the inner one is current until it ends).
class ShapeWriteSession
{
public:
    ShapeWriteSession();
    ~ShapeWriteSession();
    ShapeWriteSession(const ShapeWriteSession&) = delete;
    ShapeWriteSession& operator=(const ShapeWriteSession&) = delete;

    /// The hooks to hand to `SHPCreateLL`, `DBFCreateLL` and the library's other opens.
    SAHooks* Hooks();
    /// The errno of the first write, read, seek or close that failed on a file opened through the
    /// hooks while this session was current; 0 when none failed. A failed open is not counted: the
    /// library answers it with a null handle and tries other names on its own.
    int Error() const { return m_Error; }
    /// Records the failure `code` unless one was recorded before.
    void Fail(int code);

private:
    ShapeWriteSession* m_Previous;
    int m_Error = 0;
};

} // namespace LandweaveLib::port
