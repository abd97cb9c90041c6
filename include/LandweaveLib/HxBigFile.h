#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace LandweaveLib::IO
{

/// Blocks of a file of any size (64-bit positions), read and written past the system's file cache.
///
/// Unbuffered transfers must start on a sector boundary and cover whole sectors of an aligned
/// buffer, so every request is rounded out to whole sectors and moved through such a buffer; a
/// write first reads back the partly covered sectors at both ends, so that callers may read and
/// write any byte range. Where the file system refuses unbuffered transfers, the file is used with
/// plain buffered transfers of the same whole sectors.
///
/// No operation throws. A failure answers false (0 for `GetFileSize`) and keeps the system's error
/// code (errno) of the failing call in `GetLastError`; the object stays usable. Reads and writes
/// on a closed object answer false without touching the last error.
class HxBigFile
{
public:
    /// The sector size of every file: the alignment that unbuffered transfers need on Linux.
    static constexpr std::uint32_t kSectorSize = 4096;

    /// One transfer to or from the file, as handed to a transfer observer.
    struct HxTransfer
    {
        bool m_Write = false;
        std::int64_t m_Position = 0;
        std::int64_t m_Length = 0;
    };
    using HxTransferObserver = std::function<void(const HxTransfer&)>;

    HxBigFile() = default;
    ~HxBigFile();
    HxBigFile(const HxBigFile&) = delete;
    HxBigFile& operator=(const HxBigFile&) = delete;

    /// Makes the new file `fileName` (UTF-8) and opens it for the access asked; fails when the file
    /// exists. A `temporary` file has no name from the start and is gone when it is closed.
    [[nodiscard]] bool Create(const std::string& fileName, bool read, bool write, bool temporary);
    /// Opens the existing file `fileName` (UTF-8) for the access asked; fails when it does not exist.
    /// No other opener of this kind may have the file open meanwhile.
    [[nodiscard]] bool Open(const std::string& fileName, bool read, bool write);
    /// Closes an open file (a failing close keeps its error code) and leaves the object closed.
    void Close();

    /// The file's size; 0 when the file is closed or its size cannot be read.
    std::int64_t GetFileSize() const;
    /// Sets the file's size to `size` rounded up to whole sectors.
    [[nodiscard]] bool ResizeFile(std::int64_t size);
    /// Copies `length` bytes from `position` on into `destination`. False for a negative length or
    /// position and when the file ends before `position + length`.
    [[nodiscard]] bool ReadData(void* destination, std::int64_t position, int length) const;
    /// Writes `length` bytes of `source` at `position`; every other byte of the file keeps its value.
    /// Bytes of a partly covered sector beyond the end of the file are written as zeros.
    [[nodiscard]] bool WriteData(const void* source, std::int64_t position, int length);

    bool IsOpen() const { return m_File >= 0; }
    /// Whether the open file bypasses the system's file cache.
    bool IsUnbuffered() const { return m_Unbuffered; }
    /// The system's error code of the last failing call; 0 after a successful open.
    std::uint32_t GetLastError() const { return m_LastError; }

    /// With false, files opened from now on use buffered transfers as on a file system that refuses
    /// unbuffered ones (for diagnostics and tests); true by default.
    void SetUnbufferedAllowed(bool allowed) { m_UnbufferedAllowed = allowed; }
    /// Has `observer` called for every transfer to or from the file; an empty one stops that.
    void SetTransferObserver(HxTransferObserver observer) { m_Observer = std::move(observer); }

protected:
    /// Determines the sector size for the file `fileName`; stores it and answers whether it is known.
    bool GetSectorSize(const std::string& fileName);

private:
    [[nodiscard]] bool OpenFile(const std::string& fileName, bool read, bool write, bool create, bool temporary);
    /// Reads `length` bytes (whole sectors) at `position`; answers the bytes read, fewer at the end
    /// of the file, or -1 on failure with its code stored.
    std::int64_t ReadSectors(void* buffer, std::int64_t position, std::int64_t length) const;
    /// Writes `length` bytes (whole sectors) at `position`.
    [[nodiscard]] bool WriteSectors(const void* buffer, std::int64_t position, std::int64_t length);

    int m_File = -1;
    std::uint32_t m_SectorSize = 0;
    mutable std::uint32_t m_LastError = 0;
    bool m_Unbuffered = false;
    bool m_UnbufferedAllowed = true;
    HxTransferObserver m_Observer;
};

} // namespace LandweaveLib::IO
