#pragma once

#include <cstdint>
#include <optional>

namespace LandweaveLib::MapData::detail
{

/// What the first image of a TIFF file tells of the blocks (strips or tiles) that hold its cells,
/// from the file's own tables of block offsets and byte counts. A block whose byte count is 0 is
/// left out of the file: the raster library reads its cells as no-data cells, as it reads those of
/// blocks beyond the end of a table shorter than the blocks claimed.
struct HxTiffBlocks
{
    /// The blocks that the header claims, over every plane of samples.
    uint64_t m_Claimed = 0;
    /// The table ("offsets" or "byte counts") of which the entries of the claimed blocks do not all
    /// lie in the file, and the bytes those entries take; null when both tables lie in the file.
    const char* m_TableBeyondEnd = nullptr;
    uint64_t m_TableBytes = 0;
    /// Whether the data of a block lies, wholly or in part, past the end of the file.
    bool m_BlockBeyondEnd = false;
    /// The bytes that the blocks with data (those past the end of the file too) take as the file
    /// stores them; none when it compresses them or subsamples their cells, so that their size does
    /// not follow from their cells.
    std::optional<double> m_StoredBytes;
};

/// The blocks of the first image of the TIFF file at `path`, a name that GDAL's file functions
/// open, of `fileBytes` bytes, when that image holds `nRows` × `nCols` cells. Reading stops at a
/// table that lies past the end of the file. Its time is bounded by the file's size, never by the
/// count of blocks its header claims: no entry of a table is read that the file cannot hold, and
/// the blocks beyond the end of a table are not visited. None when the file is no
/// TIFF of which this tells: a header, a first image or a field that the TIFF library would not read
/// as this does, or an image of another size.
std::optional<HxTiffBlocks> ReadTiffBlocks(const char* path, uint64_t fileBytes, uint32_t nRows,
                                           uint32_t nCols);

} // namespace LandweaveLib::MapData::detail
