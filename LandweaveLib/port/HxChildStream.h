#pragma once

#include "LandweaveLib/HxRedirect.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace LandweaveLib::Port
{

/// One run of a program of ours whose standard output the calling thread reads as a byte stream,
/// for answers that may hold any bytes and be large. The program is started as `HxRedirect` starts
/// its children (argument vector, no shell, its own process group, no inherited descriptors); its
/// standard input is empty and its standard error is the caller's.
///
/// A child that writes nothing for the silence limit is killed with its group. Destruction kills and
/// reaps a child that still runs. Not copyable; one thread uses an instance.
class HxChildStream : private HxRedirect
{
public:
    explicit HxChildStream(std::chrono::milliseconds silenceLimit);
    ~HxChildStream() override;

    /// Starts `program` (a path) with `arguments`; false, with errno saying why, when it cannot be
    /// started.
    [[nodiscard]] bool Start(const std::string& program, const std::vector<std::string>& arguments);
    /// Reads exactly `size` bytes; false when the output ends before, the child stays silent for the
    /// limit (it is killed then) or the pipe fails.
    [[nodiscard]] bool Read(void* buffer, std::size_t size);
    /// Whether the output has ended here, the child having written nothing more.
    bool AtEnd();
    /// Stops reading, waits (within the silence limit) for the child to end and answers an empty text
    /// when it ended with exit code 0, else why not, such as "ended with signal 11 (Segmentation
    /// fault)". A child that was still writing ends with a broken pipe.
    std::string Finish();
    /// Whether the child ended because it wrote after `Finish` stopped reading.
    bool EndedByBrokenPipe() const;

private:
    void Kill();
    void Reap(bool wait);
    bool WaitReadable();

    const std::chrono::milliseconds m_SilenceLimit;
    int m_ProcessId = -1;
    int m_Output = -1;
    bool m_Reaped = true;
    bool m_Silent = false;
    int m_Status = 0;
};

} // namespace LandweaveLib::Port
