#pragma once

#include "LandweaveLib/HxFileName.h"

#include <boost/array.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/optional.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace LandweaveLib::IO
{

class HxCsvFile;

/// The identifier, status and extent types of the HDF5 library (1.10: `hid_t`, `herr_t`, `hsize_t`),
/// named here so that the library's headers stay out of this one; the library's source checks that
/// they are the same types.
using HdfId = std::int64_t;
using HdfStatus = int;
using HdfSize = unsigned long long;

/// A rectangular array of doubles held in memory as nested vectors and kept in an HDF5 file: the
/// file name, a dataset name for callers, and optional named dimensions. The array classes with four
/// and five dimensions derive from it.
///
/// The file holds the array as the dataset "data" at its root, of rank 4 or 5 with the array's extents
/// in index order, stored as little-endian 64-bit floating point, the last index varying fastest.
/// Beside it may stand "dimension_names", a {1, N} dataset of variable-length strings. Load, store
/// and the metadata operations answer false on failure and never throw; a failed load keeps the old
/// array and a failed store keeps the former file (the file is written beside it and renamed over
/// it). An object belongs to one thread.
///
/// Loads and the static `GetNDimensions` read the file in a process of their own, the program
/// landweave-hdf-read, since the HDF5 library can crash on a damaged file. The program is looked for
/// beside the file that holds this library's code, then beside the running executable, so that any
/// program linking the library finds the reader installed with it. A reader that cannot be started,
/// ends by a signal or with another exit code than 0, writes nothing for two minutes or answers
/// malformed makes the read fail as a damaged file does, and a line of debugger output
/// (LandweaveLib/HxDebugOutput.h) names the file and the reason; a reader that cannot be found or
/// started is also shown to the user (LandweaveLib/HxMessageBox.h): "Cannot read the HDF5 file
/// '<file>': its reader landweave-hdf-read is not in '<folder>' or '<folder>'." or "… its reader
/// <path> cannot be started: <the system's reason>.". Stores, and the metadata operations on
/// identifiers the caller opened, use the library in this process.
class HxHdfFileBase
{
public:
    /// A dimension's name and the names of its elements.
    struct HxDimensionInfo
    {
        std::string name;
        std::vector<std::string> elements;
    };

    /// The file, dataset and dataspace of one open dataset; releasing the last owner closes each of
    /// them that is not zero.
    struct Hdf5Ids
    {
        HdfId file = 0;
        HdfId dataset = 0;
        HdfId dataspace = 0;
        ~Hdf5Ids();
    };

    HxHdfFileBase();
    explicit HxHdfFileBase(const File::HxFileName& fileName);
    HxHdfFileBase(const HxHdfFileBase& other);
    HxHdfFileBase& operator=(const HxHdfFileBase& other);
    virtual ~HxHdfFileBase();

    virtual int GetNDimensions() const = 0;
    /// Replaces the array by the dataset `datasetName` of the own file; see the derived classes.
    [[nodiscard]] virtual bool Load(std::string datasetName) = 0;
    /// Writes the array as the dataset "data" of a new own file; see the derived classes.
    [[nodiscard]] virtual bool Store() const = 0;
    /// The extent of dimension `dimension` as the first element at each level gives it; 0 for a
    /// dimension the array does not have and below an empty level.
    virtual unsigned GetDimensionSize(int dimension) const = 0;

    void SetFileName(const File::HxFileName& fileName) { m_FileName = fileName; }
    const File::HxFileName& GetFileName() const { return m_FileName; }
    /// Kept for callers; `Load` and `Store` do not consult it.
    void SetDatasetName(std::string datasetName) { m_DatasetName = std::move(datasetName); }
    std::string GetDatasetName() const { return m_DatasetName; }

    /// Stores the dimensions and marks them known.
    void SetDimensions(const std::vector<HxDimensionInfo>& dimensions);
    /// Empty until the dimensions are known (`SetDimensions` or a successful `LoadMetadata`).
    boost::optional<const std::vector<HxDimensionInfo>&> GetDimensions() const;
    /// Sets the element names of one dimension; an index past the end changes nothing.
    void SetDimensionElements(unsigned dimension, const std::vector<std::string>& elements);

    /// The rank of the dataset "data" in `file`; negative when the file or the dataset cannot be
    /// opened (-1 also when anything else fails on the way).
    static int GetNDimensions(const boost::filesystem::path& file);

protected:
    /// Opens the own file read-only, the dataset `datasetName` and its dataspace, in this process since
    /// the identifiers are the caller's; empty (with what was opened closed again) when any of them
    /// cannot be opened.
    std::shared_ptr<Hdf5Ids> LoadHdf5Dataset(std::string datasetName) const;
    /// Reads "dimension_names" below `location` into the dimension names (element names stay empty)
    /// and marks the dimensions known; false, changing nothing, when it cannot be read.
    [[nodiscard]] bool LoadMetadata(HdfId location);
    /// Writes the dimension names as "dimension_names" below `location`; whether the write succeeded.
    [[nodiscard]] bool StoreMetadata(HdfId location) const;

    /// Reads, through the reader program, the rank-`rank` dataset `datasetName` of the own file into
    /// `values` (row-major) and its extents into `extents`; false when the rank differs, the extents' product reaches 2^29, the
    /// dataset is stored without filters in less room than its values take (damaged extents, found
    /// before the values are allocated) or anything cannot be read.
    [[nodiscard]] bool ReadDataset(const std::string& datasetName, int rank, std::vector<HdfSize>& extents,
                     std::vector<double>& values) const;
    /// Writes `values` (row-major, their count the product of `extents`) as the dataset "data" of a new
    /// file that replaces the own file once it is complete.
    [[nodiscard]] bool WriteDataset(const std::vector<HdfSize>& extents, const std::vector<double>& values) const;
    /// `Load` and `Store` of the nested arrays of rank `rank`: a failed load keeps `array`, and a
    /// non-rectangular array stores nothing.
    template <class A> bool LoadArray(A& array, const std::string& datasetName, int rank) const;
    template <class A> bool StoreArray(const A& array, int rank) const;

    // The HDF5 functions of the same names, passed through.
    static HdfId H5Fcreate(const char* name, unsigned flags, HdfId createList, HdfId accessList);
    static HdfId H5Fopen(const char* name, unsigned flags, HdfId accessList);
    static HdfStatus H5Fclose(HdfId file);
    static HdfId H5Dopen_(HdfId location, const char* name, HdfId accessList);
    static HdfId H5Dcreate2(HdfId location, const char* name, HdfId type, HdfId space, HdfId linkList,
                            HdfId createList, HdfId accessList);
    static HdfStatus H5Dread(HdfId dataset, HdfId memType, HdfId memSpace, HdfId fileSpace,
                             HdfId transferList, void* buffer);
    static HdfStatus H5Dwrite(HdfId dataset, HdfId memType, HdfId memSpace, HdfId fileSpace,
                              HdfId transferList, const void* buffer);
    static HdfStatus H5Dclose(HdfId dataset);
    static HdfId H5Dget_space(HdfId dataset);
    static int H5Sget_simple_extent_ndims(HdfId space);
    static int H5Sget_simple_extent_dims(HdfId space, HdfSize* dims, HdfSize* maxDims);
    static HdfId H5Screate_simple(int rank, const HdfSize* dims, const HdfSize* maxDims);
    static HdfStatus H5Sclose(HdfId space);
    static HdfId H5Tcopy(HdfId type);
    static HdfStatus H5Tset_size(HdfId type, std::size_t size);
    static HdfId H5Topen2(HdfId location, const char* name, HdfId accessList);
    static HdfStatus H5Tclose(HdfId type);

    // The HDF5 library's constants; the type identifiers are taken after the library is open.
    static unsigned GetH5F_ACC_RDONLY();
    static unsigned GetH5F_ACC_TRUNC();
    static HdfId GetH5P_DEFAULT();
    static HdfId GetH5S_ALL();
    static std::size_t GetH5T_VARIABLE();
    static HdfId GetH5T_NATIVE_INT();
    static HdfId GetH5T_NATIVE_DOUBLE();
    static HdfId GetH5T_IEEE_F64LE();
    static HdfId GetH5T_C_S1();

private:
    File::HxFileName m_FileName;
    std::string m_DatasetName;
    bool m_DimensionsKnown = false;
    std::vector<HxDimensionInfo> m_Dimensions;
};

/// A four-dimensional array of doubles, indexed [i0][i1][i2][i3].
class HxHdfFile4D : public HxHdfFileBase
{
public:
    using Element = std::vector<std::vector<std::vector<double>>>;
    using Array = std::vector<Element>;

    HxHdfFile4D();
    explicit HxHdfFile4D(const File::HxFileName& fileName);
    explicit HxHdfFile4D(const Array& array);
    HxHdfFile4D(unsigned count, const Element& element);
    HxHdfFile4D(const HxHdfFile4D& other);
    HxHdfFile4D& operator=(const HxHdfFile4D& other);
    ~HxHdfFile4D() override;

    using HxHdfFileBase::GetNDimensions;
    int GetNDimensions() const override { return 4; }
    /// Replaces the array by the rank-4 dataset `datasetName` of the own file; false, keeping the old
    /// array, when the file or dataset cannot be read, the rank is not 4 or it holds 2^29 values or
    /// more.
    [[nodiscard]] bool Load(std::string datasetName) override;
    /// Writes the array as "data" to a new file that replaces the own one once it is complete; false,
    /// leaving a former file as it was, when the array is not rectangular or the write fails.
    [[nodiscard]] bool Store() const override;
    unsigned GetDimensionSize(int dimension) const override;

    Element& operator[](unsigned index) { return m_Array[index]; }
    const Element& operator[](unsigned index) const { return m_Array[index]; }
    Array& Get() { return m_Array; }
    const Array& Get() const { return m_Array; }
    operator Array&() { return m_Array; }
    operator const Array&() const { return m_Array; }

    Array::iterator begin() { return m_Array.begin(); }
    Array::iterator end() { return m_Array.end(); }
    Array::const_iterator begin() const { return m_Array.begin(); }
    Array::const_iterator end() const { return m_Array.end(); }
    std::size_t size() const { return m_Array.size(); }
    bool empty() const { return m_Array.empty(); }
    void clear() { m_Array.clear(); }
    void push_back(const Element& element) { m_Array.push_back(element); }

private:
    Array m_Array;
};

/// A five-dimensional array of doubles, indexed [i0][i1][i2][i3][i4].
class HxHdfFile5D : public HxHdfFileBase
{
public:
    using Element = std::vector<std::vector<std::vector<std::vector<double>>>>;
    using Array = std::vector<Element>;

    HxHdfFile5D();
    explicit HxHdfFile5D(const File::HxFileName& fileName);
    explicit HxHdfFile5D(const Array& array);
    HxHdfFile5D(unsigned count, const Element& element);
    HxHdfFile5D(const HxHdfFile5D& other);
    HxHdfFile5D& operator=(const HxHdfFile5D& other);
    ~HxHdfFile5D() override;

    using HxHdfFileBase::GetNDimensions;
    int GetNDimensions() const override { return 5; }
    /// As `HxHdfFile4D::Load`, for rank 5.
    [[nodiscard]] bool Load(std::string datasetName) override;
    /// As `HxHdfFile4D::Store`, for rank 5.
    [[nodiscard]] bool Store() const override;
    unsigned GetDimensionSize(int dimension) const override;

    Element& operator[](unsigned index) { return m_Array[index]; }
    const Element& operator[](unsigned index) const { return m_Array[index]; }
    Array& Get() { return m_Array; }
    const Array& Get() const { return m_Array; }
    operator Array&() { return m_Array; }
    operator const Array&() const { return m_Array; }

    Array::iterator begin() { return m_Array.begin(); }
    Array::iterator end() { return m_Array.end(); }
    Array::const_iterator begin() const { return m_Array.begin(); }
    Array::const_iterator end() const { return m_Array.end(); }
    std::size_t size() const { return m_Array.size(); }
    bool empty() const { return m_Array.empty(); }
    void clear() { m_Array.clear(); }
    void push_back(const Element& element) { m_Array.push_back(element); }

private:
    Array m_Array;
};

/// Fills a two-dimensional slice of an array from a CSV table. No state.
class HxCsvToHdf
{
public:
    HxCsvToHdf() = default;
    HxCsvToHdf(const HxCsvToHdf&) = default;
    HxCsvToHdf& operator=(const HxCsvToHdf&) = default;
    ~HxCsvToHdf() = default;

    /// Reads the whole table, then walks the array's index tuples in row-major order with every fixed
    /// dimension at its fixed index and the free ones over their extents: the first free dimension
    /// picks the record, the second the field, converted with boost's lexical cast (a field that is
    /// no number throws `boost::bad_lexical_cast`, leaving the elements written before). The array
    /// keeps its extents. False, writing nothing, unless exactly two dimensions are free, and when the
    /// table has fewer records or a used record fewer fields than the free extents need.
    [[nodiscard]] bool ImportCsv(HxHdfFile4D& array, HxCsvFile& csv, boost::array<boost::optional<unsigned>, 4> fixed);
    /// Maps nothing: answers true and leaves the array unchanged.
    [[nodiscard]] bool ImportCsv(HxHdfFile5D& array, HxCsvFile& csv, unsigned a, unsigned b, unsigned c);
    /// Filters are not defined; both do nothing.
    void SetRowFilter() {}
    void SetColumnFilter() {}
};

} // namespace LandweaveLib::IO
