/*
 * Stores, loads, damages and fills nested 4-D and 5-D arrays kept in HDF5 files, with each test
 * that needs files working in its own temporary directory. Most tests build an array whose values
 * encode their indices, give it a file name, store it and compare what a second array or a raw
 * read finds there. A subclass of the common base reaches below the array classes to create files
 * and to add or read dimension names. Throughout, a refused load must leave the array in memory as
 * it was, and a refused store the file on disk.
 */
#include "LandweaveLib/HxHdfFile.h"
#include "LandweaveLib/HxCsvFile.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>
#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace HxHdfFileTests
{

namespace fs = boost::filesystem;
using LandweaveLib::File::HxFileName;
using LandweaveLib::IO::HdfId;
using LandweaveLib::IO::HdfSize;
using LandweaveLib::IO::HxCsvFile;
using LandweaveLib::IO::HxCsvToHdf;
using LandweaveLib::IO::HxHdfFile4D;
using LandweaveLib::IO::HxHdfFile5D;
using LandweaveLib::IO::HxHdfFileBase;
using LandweaveTest::TempDir;
using LandweaveTest::WriteTextFile;

namespace
{

// Writes and reads HDF5 files below the array classes, through the base's pass-throughs: datasets of
// any name and rank, the raw values of "data", and the dimension names.
class RawHdf : public HxHdfFileBase
{
public:
    using HxHdfFileBase::HxHdfFileBase;
    // These overrides only answer the base's virtual interface with neutral values; the helpers
    // below call none of them directly.
    int GetNDimensions() const override { return 0; }
    bool Load(std::string) override { return false; }
    bool Store() const override { return false; }
    unsigned GetDimensionSize(int) const override { return 0; }

    /// A new file holding the dataset `name` of the given extents, with `values` written unless empty.
    static void Write(const std::string& file, const std::string& name, const std::vector<HdfSize>& extents,
                      const std::vector<double>& values)
    {
        // Truncating lets a test call this repeatedly for one path. HDF5 refuses to truncate a
        // file that is still open in the process, so this call also reveals a handle leaked by an
        // earlier load. A failed assertion leaves only this function, and the calling test goes
        // on.
        const HdfId id = H5Fcreate(file.c_str(), GetH5F_ACC_TRUNC(), GetH5P_DEFAULT(), GetH5P_DEFAULT());
        ASSERT_GE(id, 0);
        const HdfId space = H5Screate_simple(static_cast<int>(extents.size()), extents.data(), nullptr);
        // The file type is fixed to little-endian 64-bit floats whatever the machine; the native
        // memory type given when writing makes the library convert.
        const HdfId dataset = H5Dcreate2(id, name.c_str(), GetH5T_IEEE_F64LE(), space, GetH5P_DEFAULT(),
                                         GetH5P_DEFAULT(), GetH5P_DEFAULT());
        ASSERT_GE(dataset, 0);
        // Without a write, HDF5's default contiguous layout allocates no space for the values, so
        // a dataset may claim enormous extents while its file stays small.
        if (!values.empty())
        {
            EXPECT_GE(H5Dwrite(dataset, GetH5T_NATIVE_DOUBLE(), GetH5S_ALL(), GetH5S_ALL(), GetH5P_DEFAULT(),
                               values.data()),
                      0);
        }
        // The dataset and dataspace are closed as well as the file, because by default an open
        // object keeps its file open inside the library.
        H5Dclose(dataset);
        H5Sclose(space);
        H5Fclose(id);
    }

    /// The values of "data" in file order, and its extents.
    std::vector<double> ReadData(std::vector<HdfSize>& extents) const
    {
        std::vector<double> values;
        // If the dataset cannot be opened, the result is empty and `extents` keeps whatever the
        // caller passed in.
        const auto ids = LoadHdf5Dataset("data");
        if (!ids)
            return values;
        // The vector must have one entry per dimension before the next call, which writes that
        // many values through the bare pointer.
        extents.assign(static_cast<std::size_t>(H5Sget_simple_extent_ndims(ids->dataspace)), 0);
        H5Sget_simple_extent_dims(ids->dataspace, extents.data(), nullptr);
        HdfSize count = 1;
        for (HdfSize extent : extents)
            count *= extent;
        // The read below fills the buffer without knowing its length, so it has to hold the
        // product of all extents first.
        values.resize(static_cast<std::size_t>(count));
        H5Dread(ids->dataset, GetH5T_NATIVE_DOUBLE(), GetH5S_ALL(), GetH5S_ALL(), GetH5P_DEFAULT(),
                values.data());
        return values;
    }

    /// Adds the dimension names to the own file ("data" stays).
    bool AddNames() const
    {
        const HdfId id =
            H5Fopen(GetFileName().GetString().c_str(), 1u /* read and write */, GetH5P_DEFAULT());
        if (id < 0)
            return false;
        // The result is kept until the file is closed, so the handle is released when storing
        // fails too.
        const bool stored = StoreMetadata(id);
        H5Fclose(id);
        return stored;
    }

    // The names end up in this object, where `GetDimensions` shows them; the values of "data" are
    // not touched.
    bool ReadNames()
    {
        const HdfId id = H5Fopen(GetFileName().GetString().c_str(), GetH5F_ACC_RDONLY(), GetH5P_DEFAULT());
        if (id < 0)
            return false;
        const bool loaded = LoadMetadata(id);
        H5Fclose(id);
        return loaded;
    }
};

// A 4-D array whose value at [a][b][c][d] is 1000a + 100b + 10c + d (+ 0.5, so that no value is 0).
HxHdfFile4D Numbered4D(unsigned s0, unsigned s1, unsigned s2, unsigned s3)
{
    // Element [1][2][3][4] holds 1234.5. The values are distinct only while the last three extents
    // stay at 10 or below, so that each index keeps its own digit.
    HxHdfFile4D array;
    for (unsigned a = 0; a < s0; ++a)
    {
        HxHdfFile4D::Element element(s1, std::vector<std::vector<double>>(s2, std::vector<double>(s3)));
        for (unsigned b = 0; b < s1; ++b)
            for (unsigned c = 0; c < s2; ++c)
                for (unsigned d = 0; d < s3; ++d)
                    element[b][c][d] = 1000.0 * a + 100.0 * b + 10.0 * c + d + 0.5;
        array.push_back(element);
    }
    return array;
}

// Here the value at [1][0][2][1][3] is 10213. No half is added, unlike in the 4-D array, so the
// very first value is 0.
HxHdfFile5D Numbered5D(unsigned s0, unsigned s1, unsigned s2, unsigned s3, unsigned s4)
{
    HxHdfFile5D array;
    for (unsigned a = 0; a < s0; ++a)
    {
        HxHdfFile5D::Element element(s1,
                                     std::vector<std::vector<std::vector<double>>>(
                                         s2, std::vector<std::vector<double>>(s3, std::vector<double>(s4))));
        for (unsigned b = 0; b < s1; ++b)
            for (unsigned c = 0; c < s2; ++c)
                for (unsigned d = 0; d < s3; ++d)
                    for (unsigned e = 0; e < s4; ++e)
                        element[b][c][d][e] = 10000.0 * a + 1000.0 * b + 100.0 * c + 10.0 * d + e;
        array.push_back(element);
    }
    return array;
}

// Makes the second extent of the dataspace (the first run of the extents that the stored arrays of
// the damage table have, little-endian 64-bit) so large that the values would take about a
// gigabyte, leaving the stored values as they are.
void ClaimAGigabyte(std::string& bytes)
{
    // These have to match the extents of the two arrays stored by the damage test. The 5-D list
    // ends in the whole 4-D list, so the first pattern is found in both files.
    const std::vector<std::uint64_t> four{2, 1, 2, 3};
    const std::vector<std::uint64_t> five{1, 2, 1, 2, 3};
    for (const auto& extents : {four, five})
    {
        // The numbers are copied in the machine's own byte order, which equals the order in the
        // file only on a little-endian machine.
        std::string pattern(extents.size() * 8, '\0');
        std::memcpy(&pattern[0], extents.data(), pattern.size());
        const std::size_t at = bytes.find(pattern);
        if (at == std::string::npos)
            continue;
        std::uint64_t others = 1;
        for (std::size_t i = 0; i < extents.size(); ++i)
            others *= i == 1 ? 1 : extents[i];
        // 2^27 values of 8 bytes make one gigabyte. With the other extents multiplying to 2 · 2 ·
        // 3 = 12 the claim is 11184810; the division rounds down, so the total never exceeds 2^27
        // values.
        const std::uint64_t claimed = (std::uint64_t(1) << 27) / others;
        // Overwriting in place keeps the length of the file and every other offset valid, so the
        // extents are the only damage.
        std::memcpy(&bytes[at + 8], &claimed, 8);
        return;
    }
    // Without this, a changed file layout would leave the bytes intact and the test would go on
    // with an undamaged file.
    ADD_FAILURE() << "no extents found to damage";
}

// As `ClaimAGigabyte`, and the contiguous storage's size (behind its address in the layout) claims
// room for all those values too, far past the end of the file.
void ClaimAGigabyteOfStorage(std::string& bytes)
{
    const std::uint64_t stored = 12 * 8; // both stored arrays of the damage table hold 12 values
    ClaimAGigabyte(bytes);
    // The scan moves byte by byte, since the field need not be aligned, and starts at 8 because
    // the address is read from the 8 bytes before it.
    for (std::size_t at = 8; at + 8 <= bytes.size(); ++at)
    {
        std::uint64_t size = 0;
        std::uint64_t address = 0;
        std::memcpy(&size, &bytes[at], 8);
        std::memcpy(&address, &bytes[at - 8], 8);
        // The number 96 may also turn up elsewhere. It is taken for the storage size only if a
        // non-zero address stands before it and 96 bytes from that address still fit into the
        // file.
        if (size == stored && address != 0 && address + stored <= bytes.size())
        {
            // 2^30 bytes cover the at most 2^27 values of 8 bytes claimed by the extents, so the
            // two claims agree and comparing them does not expose the damage.
            const std::uint64_t claimed = std::uint64_t(1) << 30;
            std::memcpy(&bytes[at], &claimed, 8);
            return;
        }
    }
    ADD_FAILURE() << "no storage size found to damage";
}

} // namespace

TEST(HxHdfFile, StoreThenLoadGivesAnEqualArrayInRowMajorFileOrder)
{
    TempDir dir;
    const std::string file = dir.File("a4.h5");
    // Four different extents make any mix-up of dimensions visible.
    HxHdfFile4D stored = Numbered4D(2, 3, 4, 5);
    // Infinity equals itself, so the whole arrays can still be compared; a NaN here would make
    // them differ even after a perfect load.
    stored[1][2][3][4] = std::numeric_limits<double>::infinity();
    stored.SetFileName(HxFileName(file));
    ASSERT_TRUE(stored.Store());

    // The braces matter: with parentheses around `file` this line would declare a function instead
    // of an array.
    HxHdfFile4D loaded(HxFileName{file});
    ASSERT_TRUE(loaded.Load("data"));
    EXPECT_EQ(stored.Get(), loaded.Get());

    // The file holds "data" with the extents in index order and the last index varying fastest.
    std::vector<HdfSize> extents;
    const std::vector<double> values = RawHdf(HxFileName(file)).ReadData(extents);
    ASSERT_EQ((std::vector<HdfSize>{2, 3, 4, 5}), extents);
    ASSERT_EQ(120u, values.size());
    // The position works out as ((3 + 0) · 4 + 2) · 5 + 3 = 73, where 1023.5 is expected; the next
    // check looks at position 49 for 214.5.
    EXPECT_EQ(stored[1][0][2][3], values[((1 * 3 + 0) * 4 + 2) * 5 + 3]);
    EXPECT_EQ(stored[0][2][1][4], values[((0 * 3 + 2) * 4 + 1) * 5 + 4]);
    EXPECT_EQ(4, HxHdfFileBase::GetNDimensions(fs::path(file)));

    const std::string file5 = dir.File("a5.h5");
    HxHdfFile5D stored5 = Numbered5D(2, 1, 3, 2, 4);
    stored5.SetFileName(HxFileName(file5));
    ASSERT_TRUE(stored5.Store());
    HxHdfFile5D loaded5(HxFileName{file5});
    ASSERT_TRUE(loaded5.Load("data"));
    EXPECT_EQ(stored5.Get(), loaded5.Get());
    EXPECT_EQ(5, HxHdfFile5D::GetNDimensions(fs::path(file5)));

    // Arrays without values keep their outer extents.
    for (const HxHdfFile4D& empty : {HxHdfFile4D(), HxHdfFile4D(2, HxHdfFile4D::Element())})
    {
        // The copy is needed because the loop variable is const and the file name has to be set on
        // the array. It hides the outer array of the same name.
        HxHdfFile4D stored(empty);
        stored.SetFileName(HxFileName(dir.File("empty.h5")));
        ASSERT_TRUE(stored.Store());
        // The target starts with a value in it, so a load that succeeds without clearing old
        // contents fails the comparison.
        HxHdfFile4D loaded = Numbered4D(1, 1, 1, 1);
        loaded.SetFileName(stored.GetFileName());
        ASSERT_TRUE(loaded.Load("data"));
        EXPECT_EQ(empty.Get(), loaded.Get());
    }
}

TEST(HxHdfFile, LoadRefusesAnotherRankAMissingFileAndHugeExtentsKeepingTheArray)
{
    TempDir dir;
    const std::string five = dir.File("five.h5");
    HxHdfFile5D rank5 = Numbered5D(1, 2, 1, 2, 1);
    rank5.SetFileName(HxFileName(five));
    ASSERT_TRUE(rank5.Store());

    const HxHdfFile4D before = Numbered4D(1, 1, 2, 2);
    // The copy has contents of its own, so a failed load that clears or partly fills it differs
    // from `before`.
    HxHdfFile4D array(before);
    array.SetFileName(HxFileName(five));
    EXPECT_FALSE(array.Load("data"));
    EXPECT_EQ(before.Get(), array.Get());
    EXPECT_EQ(5, HxHdfFileBase::GetNDimensions(fs::path(five)));

    const std::string missing = dir.File("missing.h5");
    array.SetFileName(HxFileName(missing));
    EXPECT_FALSE(array.Load("data"));
    EXPECT_EQ(before.Get(), array.Get());
    EXPECT_LT(HxHdfFileBase::GetNDimensions(fs::path(missing)), 0);
    array.SetFileName(HxFileName(five));
    // The file itself opens this time; only the dataset is absent.
    EXPECT_FALSE(array.Load("no such dataset"));
    // No file at all: nothing named "no_file" is opened.
    array.SetFileName(HxFileName());
    EXPECT_FALSE(array.Load("data"));
    EXPECT_EQ(before.Get(), array.Get());

    // 2^29 values (4 GiB) are refused before anything is allocated or read; the file holds no data.
    const std::string huge = dir.File("huge.h5");
    RawHdf::Write(huge, "data", {1024, 1024, 512, 1}, {});
    array.SetFileName(HxFileName(huge));
    EXPECT_FALSE(array.Load("data"));
    EXPECT_EQ(before.Get(), array.Get());
    // Extents whose product overflows 64 bits are refused alike.
    RawHdf::Write(huge, "data", {HdfSize(1) << 33, HdfSize(1) << 33, HdfSize(1) << 33, 1}, {});
    // The product is 2^99, which wraps to exactly 0 in 64 bits. A size check made after a plain
    // multiplication would therefore take this dataset for an empty one.
    EXPECT_FALSE(array.Load("data"));
    EXPECT_EQ(before.Get(), array.Get());
}

TEST(HxHdfFile, DamagedFilesAreRefusedKeepingTheArrayAndReleasingTheFile)
{
    TempDir dir;
    const std::string good4 = dir.File("good4.h5");
    const std::string good5 = dir.File("good5.h5");
    // Both arrays hold 12 values, and their extents are the byte patterns that the damage
    // functions search for; changing either array means changing those functions as well.
    HxHdfFile4D four = Numbered4D(2, 1, 2, 3);
    four.SetFileName(HxFileName(good4));
    ASSERT_TRUE(four.Store());
    HxHdfFile5D five = Numbered5D(1, 2, 1, 2, 3);
    five.SetFileName(HxFileName(good5));
    ASSERT_TRUE(five.Store());

    // Each damage of a whole file as the library writes it (superblock version 0).
    const struct
    {
        const char* name;
        // Plain function pointers accept the captureless lambdas and can be compared, which the
        // rank check below uses to recognise the two damages to the extents.
        void (*damage)(std::string& bytes);
    } damages[] = {
        {"cut in half",
         [](std::string& bytes)
         {
             bytes.resize(bytes.size() / 2);
         }},
        {"root group header past the end",
         [](std::string& bytes)
         {
             bytes[105] = '\xff';
         }},
        {"root group header elsewhere",
         [](std::string& bytes)
         {
             bytes[104] = '\x01';
         }},
        {"everything after the superblock zero",
         [](std::string& bytes)
         {
             std::fill(bytes.begin() + 96, bytes.end(), '\0');
         }},
        {"everything after the root group 0xff",
         [](std::string& bytes)
         {
             // The range is valid only if the stored files are longer than 800 bytes.
             std::fill(bytes.begin() + 800, bytes.end(), '\xff');
         }},
        {"extents of a gigabyte over the stored values", ClaimAGigabyte},
        {"extents and storage of a gigabyte past the end", ClaimAGigabyteOfStorage},
    };
    for (const auto& d : damages)
    {
        for (int rank : {4, 5})
        {
            SCOPED_TRACE(std::string(d.name) + ", rank " + std::to_string(rank));
            // Every round starts from the intact bytes, so damages do not add up.
            std::string bytes = LandweaveTest::ReadTextFile(rank == 4 ? good4 : good5);
            d.damage(bytes);
            const std::string path = dir.File("damaged.h5");
            LandweaveTest::WriteTextFile(path, bytes);

            // Both ranks are prepared in each round, but only the one matching the file is loaded;
            // the other simply has to stay as it is.
            HxHdfFile4D array4 = Numbered4D(1, 1, 1, 2);
            HxHdfFile5D array5 = Numbered5D(1, 1, 1, 1, 2);
            const HxHdfFile4D before4 = array4;
            const HxHdfFile5D before5 = array5;
            array4.SetFileName(HxFileName(path));
            array5.SetFileName(HxFileName(path));
            const long before = LandweaveTest::PeakResidentKiB();
            EXPECT_FALSE(rank == 4 ? array4.Load("data") : array5.Load("data"));
            // The peak never falls, so the difference is what the load added to it. The limit of
            // 256 MiB leaves the library room for its own work but lies far below the gigabyte
            // that the damaged extents claim.
            EXPECT_LT(LandweaveTest::PeakResidentKiB() - before, 256 * 1024)
                << "refused only after claiming the memory";
            EXPECT_EQ(before4.Get(), array4.Get());
            EXPECT_EQ(before5.Get(), array5.Get());
            // Only damage to the extents leaves the rank to be read.
            const bool extentsOnly = d.damage == ClaimAGigabyte || d.damage == ClaimAGigabyteOfStorage;
            // Any negative answer is mapped to −1, so the test does not depend on which negative
            // value reports the failure.
            EXPECT_EQ(extentsOnly ? rank : -1, std::max(-1, HxHdfFileBase::GetNDimensions(fs::path(path))));

            // Nothing of the damaged file is still open in the library: it can be written afresh.
            RawHdf::Write(path, "data", {1, 1, 1, 2}, {7, 8});
            // The same object loads successfully after its refusal, so a failed load must not
            // leave it unusable.
            ASSERT_TRUE(array4.Load("data"));
            EXPECT_EQ((HxHdfFile4D::Array{{{{7, 8}}}}), array4.Get());
        }
    }
}

TEST(HxHdfFile, LoadReadsAnotherDatasetAndStoreWritesData)
{
    TempDir dir;
    const std::string file = dir.File("other.h5");
    RawHdf::Write(file, "other", {1, 2, 1, 3}, {1, 2, 3, 4, 5, 6});
    HxHdfFile4D array(HxFileName{file});
    ASSERT_TRUE(array.Load("other"));
    // The last index runs fastest: the first three values fill [0][0][0] and the next three
    // [0][1][0].
    EXPECT_EQ((HxHdfFile4D::Array{{{{1, 2, 3}}, {{4, 5, 6}}}}), array.Get());
    EXPECT_LT(HxHdfFileBase::GetNDimensions(fs::path(file)), 0); // no "data" in that file

    array.SetDatasetName("other"); // kept for callers only
    // Despite the name set above, storing writes "data": the file had no readable rank before and
    // reports 4 afterwards.
    ASSERT_TRUE(array.Store());
    EXPECT_EQ(4, HxHdfFileBase::GetNDimensions(fs::path(file)));
    EXPECT_EQ("other", array.GetDatasetName());
}

TEST(HxHdfFile, DimensionSizes)
{
    const HxHdfFile4D array = Numbered4D(2, 3, 4, 5);
    const HxHdfFile4D empty;
    // Only [0][0] is emptied, while its neighbours keep their 4 entries. Sizes are read along the
    // first element of each level, so dimensions 2 and 3 both become 0.
    HxHdfFile4D emptyBelow = Numbered4D(2, 3, 4, 5);
    emptyBelow[0][0].clear(); // the first element decides; a level above an empty one gives 0 below it
    const HxHdfFile5D five = Numbered5D(2, 3, 4, 5, 6);
    const struct
    {
        // The base pointer sends both ranks through the same virtual call. Dimensions below 0 or
        // past the last one give 0 and are no error.
        const HxHdfFileBase* array;
        int dimension;
        unsigned expected;
    } cases[] = {
        {&array, 0, 2},      {&array, 1, 3}, {&array, 2, 4}, {&array, 3, 5}, {&array, 4, 0},
        {&array, -1, 0},     {&empty, 0, 0}, {&empty, 1, 0}, {&empty, 3, 0}, {&emptyBelow, 2, 0},
        {&emptyBelow, 3, 0}, {&five, 4, 6},  {&five, 5, 0},  {&five, -1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.array->GetDimensionSize(c.dimension)) << c.dimension;
    EXPECT_EQ(4, array.GetNDimensions());
    EXPECT_EQ(5, five.GetNDimensions());
}

TEST(HxHdfFile, DimensionNamesRoundTripThroughTheMetadataDataset)
{
    TempDir dir;
    HxHdfFile4D array = Numbered4D(1, 1, 1, 2);
    EXPECT_FALSE(array.GetDimensions());
    array.SetDimensionElements(0, {"x"}); // nothing to set yet
    // An empty name and one with blanks show whether the stored form keeps the names apart without
    // relying on separators or on visible text.
    array.SetDimensions({{"zone", {"a", "b"}}, {"year", {}}, {"", {}}, {"scenario with blanks", {}}});
    ASSERT_TRUE(array.GetDimensions());
    // Valid indices are 0 to 3, so this call has no effect and must not lengthen the list.
    array.SetDimensionElements(4, {"ignored"});
    array.SetDimensionElements(1, {"2010", "2020"});
    EXPECT_EQ((std::vector<std::string>{"2010", "2020"}), (*array.GetDimensions())[1].elements);
    ASSERT_EQ(4u, array.GetDimensions()->size());

    const std::string file = dir.File("names.h5");
    array.SetFileName(HxFileName(file));
    ASSERT_TRUE(array.Store());
    // Storing the array does not write its dimension names, so a raw writer adds them to the
    // finished file in a second step.
    RawHdf writer(HxFileName{file});
    writer.SetDimensions(*array.GetDimensions());
    ASSERT_TRUE(writer.AddNames());

    RawHdf reader(HxFileName{file});
    EXPECT_FALSE(reader.GetDimensions());
    ASSERT_TRUE(reader.ReadNames());
    ASSERT_TRUE(reader.GetDimensions());
    const auto& names = *reader.GetDimensions();
    ASSERT_EQ(4u, names.size());
    EXPECT_EQ("zone", names[0].name);
    EXPECT_EQ("year", names[1].name);
    EXPECT_EQ("", names[2].name);
    EXPECT_EQ("scenario with blanks", names[3].name);
    EXPECT_TRUE(names[0].elements.empty()); // element names are not stored

    // Loading the array neither needs nor reads the names; a file without them gives false.
    HxHdfFile4D loaded(HxFileName{file});
    ASSERT_TRUE(loaded.Load("data"));
    EXPECT_FALSE(loaded.GetDimensions());
    RawHdf plain(HxFileName{file});
    // Storing again replaces the file, and the names added to it are gone, even though the array
    // still has its names in memory.
    ASSERT_TRUE(array.Store());
    EXPECT_FALSE(plain.ReadNames());
    EXPECT_FALSE(plain.GetDimensions());
}

TEST(HxHdfFile, FailedStoreKeepsTheFormerFile)
{
    TempDir dir;
    const std::string file = dir.File("kept.h5");
    HxHdfFile4D good = Numbered4D(1, 2, 2, 2);
    good.SetFileName(HxFileName(file));
    ASSERT_TRUE(good.Store());

    // Not rectangular: an element shorter than the first at its level. Nothing is written.
    HxHdfFile4D ragged = Numbered4D(2, 2, 2, 2);
    // Only the last row of the second element is short. The sizes taken from the first elements
    // still look regular, so the store has to check every element.
    ragged[1][1][0].pop_back();
    ragged.SetFileName(HxFileName(file));
    EXPECT_FALSE(ragged.Store());
    HxHdfFile4D longer = Numbered4D(2, 2, 2, 2);
    // An element that is too long counts as irregular too: the second one now has 3 entries where
    // the first has 2.
    longer[1].push_back(longer[1][0]);
    longer.SetFileName(HxFileName(file));
    EXPECT_FALSE(longer.Store());

    // A file that may not be written stays as it is.
    fs::permissions(file, fs::owner_read | fs::group_read | fs::others_read);
    HxHdfFile4D other = Numbered4D(1, 1, 1, 1);
    other.SetFileName(HxFileName(file));
    EXPECT_FALSE(other.Store());
    fs::permissions(file, fs::owner_read | fs::owner_write);

    // No file name: nothing named "no_file" is made.
    HxHdfFile4D unnamed = Numbered4D(1, 1, 1, 1);
    EXPECT_FALSE(unnamed.Store());

    // Reads the file through a new array, so the comparison shows what is on disk after the
    // refused stores and not what is left in memory.
    HxHdfFile4D check(HxFileName{file});
    ASSERT_TRUE(check.Load("data"));
    EXPECT_EQ(good.Get(), check.Get());
    // No temporary file is left behind.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()));
}

TEST(HxCsvToHdf, ImportFillsExactlyTheSliceOfTheFixedIndices)
{
    TempDir dir;
    const std::string csvFile = dir.File("table.csv");
    // Five records of six fields: more than the 4 x 5 slice uses.
    std::string content;
    for (int r = 0; r < 5; ++r)
    {
        // Record 3, field 4 reads 34.25. Quarters are exact in binary, so the imported values can
        // be compared without tolerance.
        for (int c = 0; c < 6; ++c)
            content += (c ? "," : "") + std::to_string(r * 10 + c) + ".25";
        content += "\n";
    }
    WriteTextFile(csvFile, content);
    HxCsvFile csv;
    csv.SetFileName(HxFileName(csvFile));

    // The value −1 does not occur in the table, so every element outside the slice that gets
    // written is noticed.
    const HxHdfFile4D::Element minusOne(4, std::vector<std::vector<double>>(5, std::vector<double>(1, -1.0)));
    HxHdfFile4D array(3, minusOne);
    HxCsvToHdf importer;
    using Fixed = boost::array<boost::optional<unsigned>, 4>;
    // The first index is fixed at 2 and the last at 0. The two free ones take the record and the
    // field in that order, so record 3, field 4 goes to [2][3][4][0].
    ASSERT_TRUE(importer.ImportCsv(array, csv, Fixed{2u, boost::none, boost::none, 0u}));
    for (unsigned a = 0; a < 3; ++a)
        for (unsigned r = 0; r < 4; ++r)
            for (unsigned c = 0; c < 5; ++c)
                EXPECT_EQ(a == 2 ? r * 10 + c + 0.25 : -1.0, array[a][r][c][0]) << a << r << c;

    const HxHdfFile4D before(array);
    // Exactly two indices must be fixed, since a table can supply only two free ones. The last
    // case has the right count, but 3 lies just past the first extent of 3.
    const struct
    {
        const char* name;
        Fixed fixed;
    } refused[] = {
        {"one fixed index", Fixed{2u, boost::none, boost::none, boost::none}},
        {"no fixed index", Fixed{}},
        {"three fixed indices", Fixed{0u, 1u, boost::none, 0u}},
        {"four fixed indices", Fixed{0u, 1u, 2u, 0u}},
        {"a fixed index past its extent", Fixed{3u, boost::none, boost::none, 0u}},
    };
    for (const auto& c : refused)
    {
        EXPECT_FALSE(importer.ImportCsv(array, csv, c.fixed)) << c.name;
        EXPECT_EQ(before.Get(), array.Get()) << c.name;
    }

    HxHdfFile5D five = Numbered5D(1, 1, 1, 1, 2);
    const HxHdfFile5D fiveBefore(five);
    EXPECT_TRUE(importer.ImportCsv(five, csv, 0, 1, 2));
    EXPECT_EQ(fiveBefore.Get(), five.Get());
}

TEST(HxCsvToHdf, ShortTablesAreRefusedAndAFieldThatIsNoNumberThrows)
{
    TempDir dir;
    using Fixed = boost::array<boost::optional<unsigned>, 4>;
    const Fixed slice{0u, boost::none, boost::none, 0u};
    // With the slice above, the free extents are 3 and 2, so a table needs at least three records
    // of two fields.
    const HxHdfFile4D::Element zeros(3, std::vector<std::vector<double>>(2, std::vector<double>(1, 0.0)));
    HxCsvToHdf importer;
    const struct
    {
        const char* name;
        std::string content;
    } shortTables[] = {
        {"fewer records than the first free extent", "1,2\n3,4\n"},
        {"a record with fewer fields than the second free extent", "1,2\n3\n5,6\n"},
        {"an empty file", ""},
    };
    for (const auto& c : shortTables)
    {
        const std::string file = dir.File("short.csv");
        WriteTextFile(file, c.content);
        HxCsvFile csv;
        csv.SetFileName(HxFileName(file));
        HxHdfFile4D array(1, zeros);
        EXPECT_FALSE(importer.ImportCsv(array, csv, slice)) << c.name;
        // In the second table the first record is complete and the next one is short. The array
        // still stays at zero, so the table's shape is checked before the first value is written.
        EXPECT_EQ(HxHdfFile4D(1, zeros).Get(), array.Get()) << c.name;
    }

    // A non-rectangular array is refused before anything is written.
    {
        const std::string file = dir.File("fits.csv");
        WriteTextFile(file, "1,2\n3,4\n5,6\n");
        HxCsvFile csv;
        csv.SetFileName(HxFileName(file));
        HxHdfFile4D ragged(2, zeros);
        // The short row lies in element 0, while the import below would fill element 1. The whole
        // array has to be rectangular, not just the slice.
        ragged[0][2].pop_back();
        const HxHdfFile4D before(ragged);
        EXPECT_FALSE(importer.ImportCsv(ragged, csv, Fixed{1u, boost::none, boost::none, 0u}));
        EXPECT_EQ(before.Get(), ragged.Get());
    }

    const std::string file = dir.File("words.csv");
    WriteTextFile(file, "1,2\n3,four\n5,6\n");
    HxCsvFile csv;
    csv.SetFileName(HxFileName(file));
    HxHdfFile4D array(1, zeros);
    // The shape of this table fits, so the import starts and stops at "four" after writing 1, 2
    // and 3. Unlike a false result, the exception does not promise an unchanged array; a caller
    // that needs the old values must keep a copy.
    EXPECT_THROW(static_cast<void>(importer.ImportCsv(array, csv, slice)), boost::bad_lexical_cast);
    // The elements before the field stay written.
    EXPECT_EQ(1.0, array[0][0][0][0]);
    EXPECT_EQ(3.0, array[0][1][0][0]);
}

} // namespace HxHdfFileTests
