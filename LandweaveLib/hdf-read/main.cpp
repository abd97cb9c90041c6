// Reads an HDF5 file for the library's array classes in a process of its own: the HDF5 library can
// crash on a damaged file, and then only this process ends. See HxHdfReadStream.h for the commands
// and the answer.
#include "HxHdfIdGuard.h"
#include "HxHdfReadStream.h"

#include <hdf5.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace Stream = LandweaveLib::IO::HdfReadStream;

// Under the sanitizers (the asan and fuzz builds): the HDF5 library loses memory on damaged files,
// which no caller can free; it asks for absurd amounts of memory for the metadata blocks of damaged
// size fields, and checks for a null answer; and where it crashes on a damaged file, the crash is the
// answer that the caller reports, not a fault of this program to be reported here as well.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libhdf5\n";
}

extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:handle_segv=0:handle_sigbus=0:print_suppressions=0";
}

namespace
{

constexpr int UsageError = 2;
constexpr int OutputError = 3;

using LandweaveHdf::HxIdGuard;

// Each piece goes out at once, as the caller counts the time since the last output it saw.
void WriteAll(const void* data, std::size_t size)
{
    // An empty array has no storage to point to, which the C library may not be handed.
    if (size == 0)
        return;
    if (std::fwrite(data, 1, size, stdout) != size || std::fflush(stdout) != 0)
        std::_Exit(OutputError);
}

void WriteHeader(std::int32_t value)
{
    WriteAll(Stream::Magic, sizeof(Stream::Magic));
    WriteAll(&value, sizeof(value));
}

// Whether the dataset's storage in the file can hold `count` values, as far as that can be told
// before they are read: without filters every value takes its type's size there, and that storage
// lies inside the file, so extents that claim more than the file gives the dataset are damage, found
// before the values are allocated. Filtered (compressed) data can hold any number of values in any
// size.
bool StorageCanHoldValues(hid_t file, hid_t dataset, hsize_t count)
{
    HxIdGuard creation(H5Dget_create_plist(dataset), H5Pclose);
    if (!creation.Valid())
        return false;
    const int filters = H5Pget_nfilters(creation.Get());
    if (filters < 0)
        return false;
    if (filters > 0)
        return true;
    HxIdGuard type(H5Dget_type(dataset), H5Tclose);
    if (!type.Valid())
        return false;
    const std::size_t size = H5Tget_size(type.Get());
    const hsize_t storage = H5Dget_storage_size(dataset);
    if (size == 0 || storage / size < count)
        return false;
    hsize_t fileSize = 0;
    return H5Fget_filesize(file, &fileSize) >= 0 && storage <= fileSize;
}

int Rank(const char* fileName)
{
    int rank = -1;
    {
        HxIdGuard file(H5Fopen(fileName, H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
        if (!file.Valid())
            rank = static_cast<int>(file.Get());
        else
        {
            HxIdGuard dataset(H5Dopen2(file.Get(), "data", H5P_DEFAULT), H5Dclose);
            if (!dataset.Valid())
                rank = static_cast<int>(dataset.Get());
            else
            {
                HxIdGuard space(H5Dget_space(dataset.Get()), H5Sclose);
                rank =
                    space.Valid() ? H5Sget_simple_extent_ndims(space.Get()) : static_cast<int>(space.Get());
            }
        }
    }
    WriteHeader(rank);
    return 0;
}

// The extents and values of the rank-`rank` dataset `name`, or false when they cannot be read or
// are refused.
bool ReadValues(const char* fileName, const char* name, int rank, std::vector<hsize_t>& extents,
                std::vector<double>& values)
{
    HxIdGuard file(H5Fopen(fileName, H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    if (!file.Valid())
        return false;
    HxIdGuard dataset(H5Dopen2(file.Get(), name, H5P_DEFAULT), H5Dclose);
    if (!dataset.Valid())
        return false;
    HxIdGuard space(H5Dget_space(dataset.Get()), H5Sclose);
    if (!space.Valid() || H5Sget_simple_extent_ndims(space.Get()) != rank)
        return false;
    extents.assign(static_cast<std::size_t>(rank), 0);
    if (H5Sget_simple_extent_dims(space.Get(), extents.data(), nullptr) != rank)
        return false;
    const std::uint64_t count = Stream::ValueCount(extents.data(), rank);
    if (count >= Stream::MaxValues || (count != 0 && !StorageCanHoldValues(file.Get(), dataset.Get(), count)))
        return false;
    values.assign(static_cast<std::size_t>(count), 0.0);
    return count == 0 ||
           H5Dread(dataset.Get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) >= 0;
}

int Values(const char* fileName, const char* name, const char* rankText)
{
    char* end = nullptr;
    const long rank = std::strtol(rankText, &end, 10);
    if (end == rankText || *end != '\0' || rank < 1 || rank > H5S_MAX_RANK)
        return UsageError;
    std::vector<hsize_t> extents;
    std::vector<double> values;
    bool read = false;
    try
    {
        read = ReadValues(fileName, name, static_cast<int>(rank), extents, values);
    }
    catch (const std::bad_alloc&)
    {
        read = false;
    }
    if (!read)
    {
        WriteHeader(Stream::Refused);
        return 0;
    }
    WriteHeader(Stream::Read);
    const std::uint32_t written = static_cast<std::uint32_t>(rank);
    WriteAll(&written, sizeof(written));
    for (hsize_t extent : extents)
    {
        const std::uint64_t value = extent;
        WriteAll(&value, sizeof(value));
    }
    WriteAll(values.data(), values.size() * sizeof(double));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The library prints a trace of every failed call to the standard error unless told not to; a
    // file that cannot be read is an answer here, not an error.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    if (argc == 3 && std::strcmp(argv[1], Stream::RankCommand) == 0)
        return Rank(argv[2]);
    if (argc == 5 && std::strcmp(argv[1], Stream::ValuesCommand) == 0)
        return Values(argv[2], argv[3], argv[4]);
    static const char usage[] = "usage: landweave-hdf-read rank FILE | values FILE DATASET RANK\n";
    std::fputs(usage, stderr);
    return UsageError;
}
