#include "Gdal/HxTiffBlocks.h"

#include <cpl_vsi.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace LandweaveLib::MapData::detail
{

namespace
{
// The fields of an image that tell where its blocks lie and what they take.
enum TiffTag : uint16_t
{
    kImageWidth = 256,
    kImageLength = 257,
    kBitsPerSample = 258,
    kCompression = 259,
    kPhotometric = 262,
    kStripOffsets = 273,
    kSamplesPerPixel = 277,
    kRowsPerStrip = 278,
    kStripByteCounts = 279,
    kPlanarConfiguration = 284,
    kTileWidth = 322,
    kTileLength = 323,
    kTileOffsets = 324,
    kTileByteCounts = 325
};

constexpr uint64_t kNoCompression = 1;
constexpr uint64_t kYCbCr = 6;
constexpr uint64_t kSeparatePlanes = 2;

// The bytes of one value of the unsigned integer types that these fields take (SHORT, LONG, IFD,
// LONG8, IFD8); 0 for any other type.
unsigned IntegerBytes(uint16_t type)
{
    switch (type)
    {
    case 3:
        return 2;
    case 4:
    case 13:
        return 4;
    case 16:
    case 18:
        return 8;
    default:
        return 0;
    }
}

// The bytes of one value of the integer types that the TIFF library reads a table of blocks from
// (BYTE, SBYTE, SHORT, SSHORT, LONG, SLONG, LONG8, SLONG8); 0 for the types of which it refuses such
// a table.
unsigned TableValueBytes(uint16_t type)
{
    switch (type)
    {
    case 1:
    case 6:
        return 1;
    case 3:
    case 8:
        return 2;
    case 4:
    case 9:
        return 4;
    case 16:
    case 17:
        return 8;
    default:
        return 0;
    }
}

uint64_t SaturatingProduct(uint64_t a, uint64_t b)
{
    if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a)
        return std::numeric_limits<uint64_t>::max();
    return a * b;
}

// A TIFF file read piece by piece, never past the size it had when it was looked at.
class HxTiffFile
{
public:
    HxTiffFile(const char* path, uint64_t size) : m_File(VSIFOpenL(path, "rb")), m_Size(size) {}
    ~HxTiffFile()
    {
        if (m_File)
            VSIFCloseL(m_File);
    }
    HxTiffFile(const HxTiffFile&) = delete;
    HxTiffFile& operator=(const HxTiffFile&) = delete;

    bool IsOpen() const { return m_File != nullptr; }
    /// Whether `count` items of `width` bytes each from `offset` on lie in the file.
    bool Holds(uint64_t offset, uint64_t count, uint64_t width) const
    {
        return offset <= m_Size && count <= (m_Size - offset) / width;
    }
    /// Reads `count` bytes at `offset`; false when they do not all lie in the file or cannot be read.
    bool Read(uint64_t offset, unsigned char* bytes, std::size_t count)
    {
        return Holds(offset, count, 1) && VSIFSeekL(m_File, offset, SEEK_SET) == 0 &&
               VSIFReadL(bytes, 1, count, m_File) == count;
    }
    /// The unsigned integer of `width` bytes at `bytes`, in the file's byte order.
    uint64_t Value(const unsigned char* bytes, unsigned width) const
    {
        uint64_t value = 0;
        for (unsigned i = 0; i < width; ++i)
            value |= static_cast<uint64_t>(bytes[i]) << (8 * (m_BigEndian ? width - 1 - i : i));
        return value;
    }

    bool m_BigEndian = false;
    /// The bytes of an entry's value field, which holds the values that fit in it and else their
    /// offset: 4 in a classic TIFF, 8 in a BigTIFF.
    unsigned m_FieldBytes = 4;

private:
    VSILFILE* m_File;
    uint64_t m_Size;
};

// One entry of an image's directory, and its place there.
struct HxEntry
{
    uint16_t m_Type = 0;
    uint64_t m_Count = 0;
    std::array<unsigned char, 8> m_Field{};
    std::size_t m_Position = 0;
};

// The values of an entry of an integer type, values of `width` bytes (none: of no such type), the
// first `count` of them (at most its own count) read in order through a buffer of their own: from
// the entry's value field where they all fit in it, else from the offset it gives.
class HxEntryValues
{
public:
    HxEntryValues(HxTiffFile& file, const HxEntry& entry, unsigned width, uint64_t count)
        : m_File(file), m_Width(width), m_Count(std::min(count, entry.m_Count)),
          m_Inline(m_Width != 0 && entry.m_Count <= file.m_FieldBytes / m_Width), m_Entry(entry),
          m_Offset(m_Inline ? 0 : file.Value(entry.m_Field.data(), file.m_FieldBytes))
    {
    }

    /// Whether the values are of an integer type.
    bool IsInteger() const { return m_Width != 0; }
    uint64_t Count() const { return m_Count; }
    /// Whether the values lie in the file.
    bool InFile() const { return m_Inline || m_File.Holds(m_Offset, m_Count, m_Width); }
    /// The bytes the values take.
    uint64_t Bytes() const { return SaturatingProduct(m_Count, m_Width); }
    /// The next value; false when it cannot be read.
    bool Next(uint64_t& value)
    {
        if (m_Inline)
        {
            value = m_File.Value(m_Entry.m_Field.data() + m_Next++ * m_Width, m_Width);
            return true;
        }
        if (m_At == m_Filled)
        {
            const uint64_t left = (m_Count - m_Next) * m_Width;
            const std::size_t bytes = static_cast<std::size_t>(std::min<uint64_t>(left, kBufferBytes));
            m_Buffer.resize(std::max(m_Buffer.size(), bytes));
            if (!InFile() || !m_File.Read(m_Offset + m_Next * m_Width, m_Buffer.data(), bytes))
                return false;
            m_At = 0;
            m_Filled = bytes;
        }
        value = m_File.Value(m_Buffer.data() + m_At, m_Width);
        m_At += m_Width;
        ++m_Next;
        return true;
    }

private:
    HxTiffFile& m_File;
    unsigned m_Width;
    uint64_t m_Count;
    bool m_Inline;
    const HxEntry& m_Entry;
    uint64_t m_Offset;
    uint64_t m_Next = 0;
    // A whole number of values of every width.
    static constexpr std::size_t kBufferBytes = 65536;
    std::vector<unsigned char> m_Buffer;
    std::size_t m_At = 0;
    std::size_t m_Filled = 0;
};

// The entries of the first image's directory that tell of its blocks, by tag, as the TIFF library
// reads them: of a tag that the directory repeats, the first entry, the others ignored. The offsets
// of strips and of tiles go into one field, as do their byte counts: of such a pair, the entry that
// comes later in the directory, kept under the tag of strips.
std::optional<std::map<uint16_t, HxEntry>> FirstImageEntries(HxTiffFile& file)
{
    unsigned char header[16];
    if (!file.Read(0, header, 8))
        return std::nullopt;
    if (header[0] == 'I' && header[1] == 'I')
        file.m_BigEndian = false;
    else if (header[0] == 'M' && header[1] == 'M')
        file.m_BigEndian = true;
    else
        return std::nullopt;
    const uint64_t version = file.Value(header + 2, 2);
    uint64_t directory = 0;
    unsigned countBytes = 2;
    if (version == 42)
    {
        directory = file.Value(header + 4, 4);
    }
    else if (version == 43)
    {
        if (file.Value(header + 4, 2) != 8 || !file.Read(8, header + 8, 8))
            return std::nullopt;
        directory = file.Value(header + 8, 8);
        file.m_FieldBytes = 8;
        countBytes = 8;
    }
    else
    {
        return std::nullopt;
    }
    unsigned char count[8];
    if (!file.Read(directory, count, countBytes))
        return std::nullopt;
    // A classic directory holds at most 65,535 entries; the TIFF library reads no larger BigTIFF one.
    const uint64_t entries = file.Value(count, countBytes);
    const unsigned entryBytes = 4 + 2 * file.m_FieldBytes;
    if (entries > std::numeric_limits<uint16_t>::max())
        return std::nullopt;
    std::vector<unsigned char> directoryBytes(static_cast<std::size_t>(entries) * entryBytes);
    if (!file.Read(directory + countBytes, directoryBytes.data(), directoryBytes.size()))
        return std::nullopt;
    std::map<uint16_t, HxEntry> found;
    for (std::size_t i = 0; i < entries; ++i)
    {
        const unsigned char* bytes = directoryBytes.data() + i * entryBytes;
        const uint16_t tag = static_cast<uint16_t>(file.Value(bytes, 2));
        switch (tag)
        {
        case kImageWidth:
        case kImageLength:
        case kBitsPerSample:
        case kCompression:
        case kPhotometric:
        case kStripOffsets:
        case kSamplesPerPixel:
        case kRowsPerStrip:
        case kStripByteCounts:
        case kPlanarConfiguration:
        case kTileWidth:
        case kTileLength:
        case kTileOffsets:
        case kTileByteCounts:
            break;
        default:
            continue;
        }
        if (found.count(tag) != 0)
            continue;
        HxEntry entry;
        entry.m_Type = static_cast<uint16_t>(file.Value(bytes + 2, 2));
        entry.m_Count = file.Value(bytes + 4, file.m_FieldBytes);
        std::copy(bytes + 4 + file.m_FieldBytes, bytes + entryBytes, entry.m_Field.begin());
        entry.m_Position = i;
        found[tag] = entry;
    }
    for (const auto& [strips, tiles] :
         {std::pair{kStripOffsets, kTileOffsets}, std::pair{kStripByteCounts, kTileByteCounts}})
    {
        const auto tile = found.find(tiles);
        if (tile == found.end())
            continue;
        const auto strip = found.find(strips);
        if (strip == found.end() || strip->second.m_Position < tile->second.m_Position)
            found[strips] = tile->second;
        found.erase(tiles);
    }
    return found;
}

// The first value of the entry of `tag`: `otherwise` when there is none, nothing when it cannot be
// read or is no unsigned integer.
std::optional<uint64_t> FirstValue(HxTiffFile& file, const std::map<uint16_t, HxEntry>& entries, uint16_t tag,
                                   std::optional<uint64_t> otherwise)
{
    const auto entry = entries.find(tag);
    if (entry == entries.end())
        return otherwise;
    HxEntryValues values(file, entry->second, IntegerBytes(entry->second.m_Type), 1);
    uint64_t value = 0;
    if (!values.IsInteger() || values.Count() == 0 || !values.Next(value))
        return std::nullopt;
    return value;
}
} // namespace

std::optional<HxTiffBlocks> ReadTiffBlocks(const char* path, uint64_t fileBytes, bool visitBlocks)
{
    HxTiffFile file(path, fileBytes);
    if (!file.IsOpen())
        return std::nullopt;
    const std::optional<std::map<uint16_t, HxEntry>> entries = FirstImageEntries(file);
    if (!entries)
        return std::nullopt;
    const auto value = [&](uint16_t tag, std::optional<uint64_t> otherwise = std::nullopt)
    {
        return FirstValue(file, *entries, tag, otherwise);
    };
    const std::optional<uint64_t> width = value(kImageWidth);
    const std::optional<uint64_t> length = value(kImageLength);
    const std::optional<uint64_t> bits = value(kBitsPerSample, 1);
    const std::optional<uint64_t> compression = value(kCompression, kNoCompression);
    const std::optional<uint64_t> photometric = value(kPhotometric, 0);
    const std::optional<uint64_t> samples = value(kSamplesPerPixel, 1);
    const std::optional<uint64_t> planar = value(kPlanarConfiguration, 1);
    if (!width || !length || !bits || !compression || !photometric || !samples || !planar || *width == 0 ||
        *length == 0 || *samples == 0)
        return std::nullopt;

    // The cells of each plane lie in blocks of their own: across × down of them, each `blockRows`
    // rows of `rowBytes` bytes as they are stored uncompressed.
    const bool separate = *planar == kSeparatePlanes;
    const uint64_t planes = separate ? *samples : 1;
    const double blockSamples = separate ? 1.0 : static_cast<double>(*samples);
    const bool tiled = entries->count(kTileWidth) != 0;
    uint64_t across = 1;
    uint64_t down = 0;
    uint64_t blockRows = 0;
    double rowBytes = 0.0;
    if (tiled)
    {
        const std::optional<uint64_t> tileWidth = value(kTileWidth);
        const std::optional<uint64_t> tileLength = value(kTileLength);
        if (!tileWidth || !tileLength || *tileWidth == 0 || *tileLength == 0)
            return std::nullopt;
        across = (*width - 1) / *tileWidth + 1;
        down = (*length - 1) / *tileLength + 1;
        blockRows = *tileLength;
        rowBytes =
            std::ceil(static_cast<double>(*tileWidth) * static_cast<double>(*bits) * blockSamples / 8.0);
    }
    else
    {
        const std::optional<uint64_t> rowsPerStrip =
            value(kRowsPerStrip, std::numeric_limits<uint32_t>::max());
        if (!rowsPerStrip || *rowsPerStrip == 0)
            return std::nullopt;
        blockRows = std::min(*rowsPerStrip, *length);
        down = (*length - 1) / blockRows + 1;
        rowBytes = std::ceil(static_cast<double>(*width) * static_cast<double>(*bits) * blockSamples / 8.0);
    }
    const uint64_t perPlane = SaturatingProduct(across, down);

    HxTiffBlocks blocks;
    blocks.m_Rows = *length;
    blocks.m_Cols = *width;
    blocks.m_Claimed = SaturatingProduct(perPlane, planes);
    const auto offsetsEntry = entries->find(kStripOffsets);
    const auto countsEntry = entries->find(kStripByteCounts);
    if (offsetsEntry == entries->end() || countsEntry == entries->end())
        return std::nullopt;
    HxEntryValues offsets(file, offsetsEntry->second, TableValueBytes(offsetsEntry->second.m_Type),
                          blocks.m_Claimed);
    HxEntryValues counts(file, countsEntry->second, TableValueBytes(countsEntry->second.m_Type),
                         blocks.m_Claimed);
    // The library fills a table shorter than the blocks with entries of blocks left out where the
    // blocks are few enough, and refuses it where they are more; a table of offsets without any
    // entry it refuses whatever the blocks. A table of a type that holds no integers, or of an
    // integer type that it keeps for other fields, it refuses where there is more than one block;
    // of a single block it makes what it can, of which this tells nothing.
    if ((!offsets.IsInteger() || !counts.IsInteger()) && blocks.m_Claimed == 1)
        return std::nullopt;
    const auto fault = [&](const HxEntryValues& table, const HxEntry& entry)
    {
        using Fault = HxTiffBlocks::TableFault;
        if (!table.IsInteger())
            return Fault::Type;
        if (&table == &offsets && entry.m_Count == 0)
            return Fault::NoEntries;
        if (entry.m_Count < blocks.m_Claimed && blocks.m_Claimed > HxTiffBlocks::kMostBlocksOfShortTable)
            return Fault::Short;
        return table.InFile() ? Fault::None : Fault::BeyondEnd;
    };
    for (const auto& [table, entry, name] : {std::tuple{&offsets, &offsetsEntry->second, "offsets"},
                                             std::tuple{&counts, &countsEntry->second, "byte counts"}})
    {
        blocks.m_TableFault = fault(*table, *entry);
        if (blocks.m_TableFault != HxTiffBlocks::TableFault::None)
        {
            blocks.m_Table = name;
            blocks.m_TableType = entry->m_Type;
            blocks.m_TableEntries = entry->m_Count;
            blocks.m_TableBytes = table->Bytes();
            return blocks;
        }
    }
    if (!visitBlocks)
        return blocks;

    // Only blocks with a byte count can hold data; the others, up to the claimed count, are left
    // out. The tables lie in the file: the loop is bounded by its size. GDAL reads the cells of
    // uncompressed strips, and of uncompressed tiles but those of a last row below others that the
    // image cuts short, where they lie, whatever the byte count says of their bytes; the TIFF
    // library reads the other blocks, the bytes of their byte count.
    const bool uncompressed = *compression == kNoCompression && *photometric != kYCbCr;
    double stored = 0.0;
    for (uint64_t i = 0; i < counts.Count(); ++i)
    {
        uint64_t bytes = 0;
        uint64_t offset = 0;
        if (!counts.Next(bytes) || (i < offsets.Count() && !offsets.Next(offset)))
            return std::nullopt;
        if (bytes == 0)
            continue;
        // The last block of rows of a plane of strips holds the rows that are left.
        const uint64_t firstRow = (i % perPlane) / across * blockRows;
        const uint64_t rows = tiled ? blockRows : std::min(blockRows, *length - firstRow);
        const double cellBytes = static_cast<double>(rows) * rowBytes;
        stored += cellBytes;
        const bool cutShort = tiled && firstRow > 0 && firstRow + blockRows > *length;
        const bool inFile = uncompressed && !cutShort
                                ? offset <= fileBytes && cellBytes <= static_cast<double>(fileBytes - offset)
                                : file.Holds(offset, bytes, 1);
        blocks.m_BlockBeyondEnd = blocks.m_BlockBeyondEnd || !inFile;
    }
    blocks.m_Visited = true;
    if (uncompressed)
        blocks.m_StoredBytes = stored;
    return blocks;
}

} // namespace LandweaveLib::MapData::detail
