#pragma once

#include <cstdint>
#include <optional>

namespace LandweaveLib::MapData::detail
{

/// What the first image of a TIFF file tells of the blocks (strips or tiles) that hold its cells,
/// from the file's own tables of block offsets and byte counts. A block whose byte count is 0 is
/// left out of the file: the raster library reads its cells as no-data cells, as it reads those of
/// blocks beyond the end of a table shorter than the blocks claimed, where it accepts such a table.
struct HxTiffBlocks
{
    /// Why the raster library refuses a table of blocks.
    enum class TableFault
    {
        None,
        /// The table's values are of a type that the library reads no such table of.
        Type,
        /// The table of offsets holds no entry at all.
        NoEntries,
        /// The table holds fewer entries than the blocks claimed, which are more than the library
        /// fills a short table up to (`kMostBlocksOfShortTable`).
        Short,
        /// The entries of the claimed blocks do not all lie in the file.
        BeyondEnd
    };
    /// The most blocks for which the raster library reads a table shorter than the blocks, taking
    /// the blocks beyond its end as left out; it refuses a short table of more blocks.
    static constexpr uint64_t kMostBlocksOfShortTable = 1000000;

    /// The size of the image as its header gives it.
    uint64_t m_Rows = 0;
    uint64_t m_Cols = 0;
    /// The blocks that the header claims, over every plane of samples.
    uint64_t m_Claimed = 0;
    /// The table ("offsets" or "byte counts") that the library refuses, and why; null when it
    /// accepts both. `m_TableType` is the type of its values, `m_TableEntries` the entries it
    /// holds, `m_TableBytes` the bytes that the entries of the claimed blocks take.
    const char* m_Table = nullptr;
    TableFault m_TableFault = TableFault::None;
    uint16_t m_TableType = 0;
    uint64_t m_TableEntries = 0;
    uint64_t m_TableBytes = 0;
    /// Whether the blocks were visited; the two answers below are known only then.
    bool m_Visited = false;
    /// Whether the data of a block lies, wholly or in part, past the end of the file, as the
    /// block is read: the bytes of its cells where GDAL reads them itself (uncompressed strips, and
    /// uncompressed tiles but those of a last row below others that the image cuts short), else
    /// the bytes its byte count gives.
    bool m_BlockBeyondEnd = false;
    /// The bytes that the blocks with data (those past the end of the file too) take as the file
    /// stores them; none when it compresses them or subsamples their cells, so that their size does
    /// not follow from their cells.
    std::optional<double> m_StoredBytes;
};

/// The blocks of the first image of the TIFF file at `path`, a name that GDAL's file functions
/// open, of `fileBytes` bytes, with its entries read as the TIFF library reads them: of a field
/// that the directory repeats, the first entry; of the offsets, or the byte counts, of strips and
/// of tiles, which the library keeps in one field, the one that comes later. The tables are
/// judged as the library judges them; the blocks are visited, in the tables' order, only where
/// `visitBlocks` asks and the tables are accepted. Its time is bounded by the file's size, never by
/// the count of blocks its header claims: no entry of a table is read that the file cannot hold,
/// and the blocks beyond the end of a table are not visited. None when the file is no TIFF of which
/// this tells: a header, a first image or a field that the TIFF library would not read as this does.
std::optional<HxTiffBlocks> ReadTiffBlocks(const char* path, uint64_t fileBytes, bool visitBlocks);

} // namespace LandweaveLib::MapData::detail
