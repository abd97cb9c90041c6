#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace LandweaveMFCUISDK
{

/// A byte stream that objects store themselves to and load themselves from, in one direction per
/// archive: little-endian integers and counted byte blocks. Loading past the end throws
/// `HxArchiveException`, so that a cut-off or foreign stream never yields a half-read object
/// silently.
class HxArchive
{
public:
    /// An archive for storing, starting empty.
    HxArchive();
    /// An archive for loading `bytes`.
    explicit HxArchive(std::vector<std::uint8_t> bytes);

    bool IsStoring() const { return m_Storing; }
    bool IsLoading() const { return !m_Storing; }
    /// The bytes stored so far (or being loaded).
    const std::vector<std::uint8_t>& GetBytes() const { return m_Bytes; }
    /// True when a loading archive has no bytes left.
    bool AtEnd() const { return m_Position >= m_Bytes.size(); }

    void WriteBytes(const void* data, std::size_t size);
    void ReadBytes(void* data, std::size_t size);

    void Write(std::uint8_t value) { WriteBytes(&value, 1); }
    void Write(std::uint16_t value);
    void Write(std::uint32_t value);
    void Write(std::int16_t value) { Write(static_cast<std::uint16_t>(value)); }
    void Write(std::int32_t value) { Write(static_cast<std::uint32_t>(value)); }

    std::uint16_t ReadUInt16();
    std::uint32_t ReadUInt32();
    std::int16_t ReadInt16() { return static_cast<std::int16_t>(ReadUInt16()); }
    std::int32_t ReadInt32() { return static_cast<std::int32_t>(ReadUInt32()); }

    /// A 32-bit byte length followed by the bytes.
    void WriteBlock(const std::vector<std::uint8_t>& block);
    /// Reads what `WriteBlock` wrote; a length beyond the archive's end throws.
    std::vector<std::uint8_t> ReadBlock();

private:
    bool m_Storing;
    std::vector<std::uint8_t> m_Bytes;
    std::size_t m_Position = 0;
};

/// A loading archive ran out of bytes or held something that cannot be what was stored.
class HxArchiveException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace LandweaveMFCUISDK
