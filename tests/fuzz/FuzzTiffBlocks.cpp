// The header check's reader of the block tables of a TIFF's first image, on the input as a file of
// GDAL's memory file system: its header, its directory with repeated entries and the entries of
// strips beside those of tiles, and tables of any count, type and place. The tables are judged
// alike whether the blocks are visited or not; a table that is refused names itself and leaves the
// blocks unvisited.
#include "Gdal/HxTiffBlocks.h"

#include <cpl_vsi.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

using LandweaveLib::MapData::detail::HxTiffBlocks;
using LandweaveLib::MapData::detail::ReadTiffBlocks;

namespace
{
bool SameTables(const HxTiffBlocks& a, const HxTiffBlocks& b)
{
    return a.m_Rows == b.m_Rows && a.m_Cols == b.m_Cols && a.m_Claimed == b.m_Claimed &&
           a.m_TableFault == b.m_TableFault && a.m_TableEntries == b.m_TableEntries &&
           a.m_TableBytes == b.m_TableBytes &&
           (a.m_Table == b.m_Table || (a.m_Table && b.m_Table && std::strcmp(a.m_Table, b.m_Table) == 0));
}

// Whether the answer for the tables holds together: a fault names its table, a short table is one
// that the library does not fill, and only accepted tables have their blocks visited.
bool Consistent(const HxTiffBlocks& blocks, bool visitBlocks)
{
    using Fault = HxTiffBlocks::TableFault;
    if ((blocks.m_TableFault == Fault::None) != (blocks.m_Table == nullptr) || blocks.m_Rows == 0 ||
        blocks.m_Cols == 0 || blocks.m_Claimed == 0)
        return false;
    if (blocks.m_TableFault == Fault::Short &&
        (blocks.m_TableEntries >= blocks.m_Claimed || blocks.m_Claimed <= HxTiffBlocks::kMostBlocksOfShortTable))
        return false;
    if (blocks.m_Visited != (visitBlocks && blocks.m_TableFault == Fault::None))
        return false;
    return blocks.m_Visited || (!blocks.m_BlockBeyondEnd && !blocks.m_StoredBytes);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The file is the input's own bytes, read where they lie.
    static const char* const path = "/vsimem/fuzz_tiff_blocks.tif";
    VSIFCloseL(VSIFileFromMemBuffer(path, const_cast<GByte*>(data), size, FALSE));
    const std::optional<HxTiffBlocks> tables = ReadTiffBlocks(path, size, false);
    const std::optional<HxTiffBlocks> blocks = ReadTiffBlocks(path, size, true);
    VSIUnlink(path);
    if (tables && !Consistent(*tables, false))
        std::abort();
    // Visiting the blocks reads entries that judging the tables does not: a read that fails gives
    // none; else the tables are judged alike.
    if (blocks && (!tables || !Consistent(*blocks, true) || !SameTables(*tables, *blocks)))
        std::abort();
    return 0;
}
