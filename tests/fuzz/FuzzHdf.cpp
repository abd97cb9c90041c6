// The HDF5 arrays: a file written from the input and loaded as a 4-D or a 5-D array, and the CSV
// import into a 4-D array. The first byte chooses the case (mod 3: 4-D load, 5-D load, CSV import).
// A loaded array is stored and loaded again and must come back equal. For the import the next bytes
// give the array's four extents (1 to 4 each), the fixed dimensions (a bit each) and their indices,
// and the separators; the rest is the table. The files are read by the reader program in processes
// of its own, so a damaged file that crashes the HDF5 library is a failed load here.
#include "FuzzSupport.h"

#include "LandweaveLib/HxCsvFile.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxHdfFile.h"

#include <boost/lexical_cast.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

using LandweaveLib::File::HxFileName;
using LandweaveLib::IO::HxCsvFile;
using LandweaveLib::IO::HxCsvToHdf;
using LandweaveLib::IO::HxHdfFile4D;
using LandweaveLib::IO::HxHdfFile5D;

namespace
{
bool SameValues(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))))
            return false;
    return true;
}

template <class V> bool SameArray(const V& a, const V& b)
{
    if constexpr (std::is_same_v<V, std::vector<double>>)
        return SameValues(a, b);
    else
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!SameArray(a[i], b[i]))
                return false;
        return true;
    }
}

template <class File> void LoadAndRoundTrip(const std::string& content, int rank)
{
    const std::string path = LandweaveFuzz::WriteInputFile("input.h5", content);
    File file{HxFileName(path)};
    if (!file.Load("data"))
        return;
    // Asked only of a file that loaded: each read starts the reader program, the most of the time
    // an input takes.
    const int found = File::GetNDimensions(boost::filesystem::path(path));
    if (found != rank)
    {
        std::fprintf(stderr, "fuzz_hdf: a rank-%d array loaded from a file of rank %d\n", rank, found);
        std::abort();
    }
    File copy(file.Get());
    copy.SetFileName(HxFileName(LandweaveFuzz::ProcessFolder() + "/copy.h5"));
    if (!copy.Store())
        return;
    File back{copy.GetFileName()};
    if (!back.Load("data") || !SameArray(file.Get(), back.Get()))
    {
        std::fprintf(stderr, "fuzz_hdf: a rank-%d array does not read back as it was stored\n", rank);
        std::abort();
    }
}

void ImportCsv(const std::uint8_t* data, std::size_t size)
{
    if (size < 6)
        return;
    unsigned extents[4];
    for (int d = 0; d < 4; ++d)
        extents[d] = 1 + data[d] % 4;
    boost::array<boost::optional<unsigned>, 4> fixed;
    for (int d = 0; d < 4; ++d)
        if ((data[4] >> d) & 1)
            fixed[d] = (data[4] >> (4 + d % 4)) & 1 ? extents[d] - 1 : 0;
    static const char* const separators[] = {",", ";", "\t", ", "};
    const std::string path =
        LandweaveFuzz::WriteInputFile("table.csv", LandweaveFuzz::Text(data + 6, size - 6));

    HxCsvFile csv((data[5] & 4) != 0, separators[data[5] % 4]);
    csv.SetFileName(HxFileName(path));
    if (!csv.Load())
        return;
    HxHdfFile4D array(
        extents[0], HxHdfFile4D::Element(extents[1], std::vector<std::vector<double>>(
                                                         extents[2], std::vector<double>(extents[3], -1.0))));
    const HxHdfFile4D before = array;
    try
    {
        const bool imported = HxCsvToHdf().ImportCsv(array, csv, fixed);
        // The array keeps its extents whatever the table holds; a refused table writes nothing.
        for (unsigned d = 0; d < 4; ++d)
            if (array.GetDimensionSize(static_cast<int>(d)) != extents[d])
            {
                std::fprintf(stderr, "fuzz_hdf: the import changed extent %u\n", d);
                std::abort();
            }
        if (!imported && !SameArray(array.Get(), before.Get()))
        {
            std::fprintf(stderr, "fuzz_hdf: a refused import changed the array\n");
            std::abort();
        }
    }
    catch (const boost::bad_lexical_cast&)
    {
        // A field that is no number: documented.
    }
    csv.Close();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string rest = LandweaveFuzz::Text(data + 1, size - 1);
    switch (data[0] % 3)
    {
    case 0:
        LoadAndRoundTrip<HxHdfFile4D>(rest, 4);
        break;
    case 1:
        LoadAndRoundTrip<HxHdfFile5D>(rest, 5);
        break;
    default:
        ImportCsv(data + 1, size - 1);
        break;
    }
    return 0;
}
