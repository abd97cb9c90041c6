#pragma once

// The answer of the HDF5 reader program (landweave-hdf-read) on its standard output, shared by the
// program and the library that starts it. Both are built together for one machine, so numbers travel
// in the machine's own byte order and sizes.
//
//   landweave-hdf-read rank FILE
//       Magic, then int32: the rank of the dataset "data" of FILE, negative when the file or the
//       dataset cannot be opened.
//   landweave-hdf-read values FILE DATASET RANK
//       Magic, then int32 status. Status Read: uint32 rank (= RANK), rank uint64 extents, then the
//       product of the extents doubles, the last index varying fastest, and nothing after them.
//       Status Refused (the file or the dataset cannot be read, another rank, too many values, less
//       storage than the values take): nothing more.
//
// The program answers with exit code 0 whenever it wrote a whole answer; anything else (another exit
// code, a signal, a short or long answer) is a failure of the reader, not an answer about the file.

#include <cstdint>

namespace LandweaveLib::IO::HdfReadStream
{

constexpr char ProgramName[] = "landweave-hdf-read";
constexpr char RankCommand[] = "rank";
constexpr char ValuesCommand[] = "values";

constexpr char Magic[4] = {'L', 'W', 'H', '5'};

constexpr std::int32_t Read = 0;
constexpr std::int32_t Refused = 1;

/// The values of one array are fewer than this: a buffer of this many doubles would exceed 4 GiB.
constexpr std::uint64_t MaxValues = std::uint64_t(1) << 29;

/// The number of values of `extents`, or MaxValues when they reach it (without overflowing on the way).
template <class Extent> std::uint64_t ValueCount(const Extent* extents, int rank)
{
    std::uint64_t count = 1;
    for (int i = 0; i < rank; ++i)
    {
        const std::uint64_t extent = extents[i];
        if (extent != 0 && count >= (MaxValues + extent - 1) / extent)
            return MaxValues;
        count *= extent;
    }
    return count;
}

} // namespace LandweaveLib::IO::HdfReadStream
