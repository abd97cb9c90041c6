/*
 * Stores numbers and byte blocks in a memory buffer and reads them back. An archive works in one
 * direction, fixed by its constructor: the default one starts empty for storing, the one given
 * bytes is for loading. Everything passes through WriteBytes and ReadBytes, which throw when the
 * direction is wrong. The buffer holds no type marks, so a reader must ask for the same types in
 * the same order as they were written.
 */
#include "LandweaveMFCUISDK/HxArchive.h"

#include <cstring>

namespace LandweaveMFCUISDK
{

HxArchive::HxArchive() : m_Storing(true) {}

HxArchive::HxArchive(std::vector<std::uint8_t> bytes) : m_Storing(false), m_Bytes(std::move(bytes)) {}

void HxArchive::WriteBytes(const void* data, std::size_t size)
{
    if (!m_Storing)
        throw HxArchiveException("The archive is open for loading.");
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
}

void HxArchive::ReadBytes(void* data, std::size_t size)
{
    if (m_Storing)
        throw HxArchiveException("The archive is open for storing.");
    // m_Position moves only past bytes that passed this check, so the subtraction does not wrap. A
    // refused read leaves the position where it was.
    if (size > m_Bytes.size() - m_Position)
        throw HxArchiveException("The archive ends before the stored object does.");
    if (size > 0)
        std::memcpy(data, m_Bytes.data() + m_Position, size);
    m_Position += size;
}

void HxArchive::Write(std::uint16_t value)
{
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    WriteBytes(bytes, 2);
}

void HxArchive::Write(std::uint32_t value)
{
    // Low byte first, whatever the machine's own order: 0x12345678 is stored as 78 56 34 12.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 24)};
    WriteBytes(bytes, 4);
}

std::uint16_t HxArchive::ReadUInt16()
{
    std::uint8_t bytes[2];
    ReadBytes(bytes, 2);
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

std::uint32_t HxArchive::ReadUInt32()
{
    std::uint8_t bytes[4];
    ReadBytes(bytes, 4);
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

void HxArchive::WriteBlock(const std::vector<std::uint8_t>& block)
{
    // The length goes first as four bytes: the block AA BB CC is stored as 03 00 00 00 AA BB CC.
    Write(static_cast<std::uint32_t>(block.size()));
    if (!block.empty())
        WriteBytes(block.data(), block.size());
}

std::vector<std::uint8_t> HxArchive::ReadBlock()
{
    const std::uint32_t size = ReadUInt32();
    // Checked before the vector is allocated, so a damaged length cannot ask for up to 4 GB.
    if (size > m_Bytes.size() - m_Position)
        throw HxArchiveException("The archive ends before the stored object does.");
    std::vector<std::uint8_t> block(size);
    ReadBytes(block.data(), size);
    return block;
}

} // namespace LandweaveMFCUISDK
