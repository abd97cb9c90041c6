/*
 * Loads and stores four- and five-dimensional arrays of doubles as HDF5 datasets, and fills a
 * plane of a four-dimensional array from CSV records. Array reads and rank queries run in a
 * separate reader program that answers through a pipe, while writes, dimension names and
 * LoadHdf5Dataset call the HDF5 library in this process. A load goes through LoadArray and
 * ReadDataset to a flat row-major buffer, which ReplaceArray turns into nested vectors; a store
 * goes the other way through StoreArray, Flatten and WriteDataset. The reader's settings are
 * shared by all threads behind a mutex. A failed load leaves the array in memory as it was.
 */
#include "LandweaveLib/HxHdfFile.h"
#include "LandweaveLib/HxControlCharacters.h"

#include "HxHdfIdGuard.h"
#include "HxHdfReadStream.h"
#include "HxHdfReader.h"
#include "LandweaveLib/HxAtomicFile.h"
#include "LandweaveLib/HxCsvFile.h"
#include "LandweaveLib/HxDebugOutput.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxMessageBox.h"
#include "port/HxChildStream.h"
#include "port/HxFileAccess.h"
#include "port/HxProcessPaths.h"
#include "port/HxSystemError.h"

#include <boost/filesystem/operations.hpp>
#include <boost/lexical_cast.hpp>

#include <hdf5.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <type_traits>

namespace fs = boost::filesystem;

// Arrays of HdfSize are handed to the library by pointer, as in H5Sget_simple_extent_dims, so
// these types must be identical and not merely convertible.
static_assert(std::is_same_v<hid_t, LandweaveLib::IO::HdfId>, "HdfId must be the library's hid_t");
static_assert(std::is_same_v<herr_t, LandweaveLib::IO::HdfStatus>, "HdfStatus must be the library's herr_t");
static_assert(std::is_same_v<hsize_t, LandweaveLib::IO::HdfSize>, "HdfSize must be the library's hsize_t");

namespace LandweaveLib::IO
{

namespace
{
// The library prints a trace of every failed call to the standard error unless told not to; the
// callers here answer false instead.
void SilenceLibraryErrors()
{
    // A static local runs its initializer once, even when several threads arrive together, so
    // callers may ask for silence before every use of the library.
    static const bool silenced = []
    {
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        return true;
    }();
    (void)silenced;
}

using LandweaveHdf::HxIdGuard;

namespace Stream = HdfReadStream;

// Guards g_ReaderSettings, which holds a string and so cannot be read while Configure assigns it.
std::mutex g_ReaderMutex;
HdfReader::HxSettings g_ReaderSettings;

// Answers a copy made under the lock, so a run keeps the settings it began with when Configure
// changes them midway.
HdfReader::HxSettings ReaderSettings()
{
    std::lock_guard<std::mutex> lock(g_ReaderMutex);
    return g_ReaderSettings;
}

/// The reader program of an installation: beside the library's own file, which a program that
/// links the library from anywhere finds, then beside the running executable. Empty, with the
/// places looked at in `places`, when neither holds it.
std::string FindReaderProgram(std::string& places)
{
    std::vector<fs::path> folders;
    // The order decides which program wins when both folders hold one. An empty path means the
    // place is unknown and is passed over.
    for (const std::string& file : {Port::LibraryPath(), Port::ExecutablePath()})
        if (!file.empty())
        {
            const fs::path folder = fs::path(file).parent_path();
            // Library and executable often share a folder; it is kept once, so that it is neither
            // searched nor named twice.
            if (std::find(folders.begin(), folders.end(), folder) == folders.end())
                folders.push_back(folder);
        }
    places.clear();
    for (const fs::path& folder : folders)
    {
        const fs::path program = folder / Stream::ProgramName;
        if (Port::IsExecutableFile(program.string()))
            return program.string();
        // Two folders without the program give the text '/a' or '/b', which Run puts into its
        // message.
        places += (places.empty() ? "'" : " or '") + EscapeControlCharacters(folder.string()) + "'";
    }
    return std::string();
}

// The reader program's answer for `file`, read by `read` from its output. A reader that cannot be
// started, fails or gives a malformed answer makes a failed read, reported with the file's name;
// the HDF5 library can crash on a damaged file, which then only ends the reader.
class HxReaderRun
{
public:
    explicit HxReaderRun(std::string file)
        : m_File(std::move(file)), m_Settings(ReaderSettings()), m_Child(m_Settings.silenceLimit)
    {
    }

    // Starts the reader, lets `read` take the answer from its output and then asks for the end of
    // that output and a clean ending. `read` answers false for a malformed answer; true from Run
    // says that the exchange was whole, not that the file held the wanted data.
    template <class F> bool Run(const std::vector<std::string>& arguments, F read)
    {
        std::string program = m_Settings.program;
        if (program.empty())
        {
            std::string places;
            program = FindReaderProgram(places);
            if (program.empty())
                return FailToStart("its reader " + std::string(Stream::ProgramName) + " is not in " +
                                   (places.empty() ? std::string("the program's folder") : places));
        }
        if (!m_Child.Start(program, arguments))
        {
            // Taken straight after the failed start, before another call can change errno.
            const std::string reason = Port::SystemErrorText(errno);
            return FailToStart("its reader " + program + " cannot be started" +
                               (reason.empty() ? std::string() : ": " + reason));
        }
        // A well-formed answer is followed by the end of the output and a clean exit.
        const bool answered = read(m_Child) && m_Child.AtEnd();
        // The child is finished before it is asked how it ended. An empty text counts as a clean
        // ending.
        const std::string ending = m_Child.Finish();
        // A reader still writing after a malformed start ends on the pipe closed here: the answer
        // is what failed then.
        const bool cutOffHere = !answered && m_Child.EndedByBrokenPipe();
        // A crash or an error exit explains a short answer better than the short answer itself, so
        // it is reported first.
        if (!ending.empty() && !cutOffHere)
            return Fail("its reader " + ending);
        if (!answered)
            return Fail("its reader gave an incomplete or malformed answer");
        return true;
    }

private:
    // Writes to the debug output without disturbing the user and answers false, so that callers
    // can return it directly.
    bool Fail(const std::string& reason)
    {
        OutputDebugText("Cannot read the HDF5 file " + m_File + ": " + reason);
        return false;
    }

    /// A reader that is missing or cannot run fails every load alike: an installation to repair,
    /// which the user is told of.
    bool FailToStart(const std::string& reason)
    {
        Fail(reason);
        UI::ShowMessageBox("Cannot read the HDF5 file '" + EscapeControlCharacters(m_File) + "': " + reason +
                               ".",
                           std::string(), UI::MB_OK | UI::MB_ICONERROR);
        return false;
    }

    const std::string m_File;
    // Must stay declared before m_Child: members are built in the order of declaration, and the
    // child takes its silence limit from here.
    const HdfReader::HxSettings m_Settings;
    Port::HxChildStream m_Child;
};

// Takes the marker that opens an answer, so it has to be the first read of a run. The marker has
// no terminating zero, hence the comparison by size.
bool ReadMagic(Port::HxChildStream& child)
{
    char magic[sizeof(Stream::Magic)];
    return child.Read(magic, sizeof(magic)) && std::memcmp(magic, Stream::Magic, sizeof(magic)) == 0;
}

// The extents of a nested array as its first elements give them, and whether every element at every
// level has the extent of the first one at that level.
template <class V> void CollectExtents(const V& level, std::size_t depth, std::vector<HdfSize>& extents)
{
    // The descent follows a single path, so each depth adds one extent, in order from the
    // outermost.
    if (extents.size() <= depth)
        extents.push_back(level.size());
    if constexpr (!std::is_same_v<V, std::vector<double>>)
    {
        // An empty level has no first element to follow and ends the descent, which leaves
        // `extents` shorter than the rank.
        if (!level.empty())
            CollectExtents(level.front(), depth + 1, extents);
    }
}

// Needs an extent for every level it can reach, so `extents` must be filled up to the rank before
// the call. With extents {2, 3}, a second row of two values answers false.
template <class V> bool IsRectangular(const V& level, std::size_t depth, const std::vector<HdfSize>& extents)
{
    if (level.size() != extents[depth])
        return false;
    if constexpr (!std::is_same_v<V, std::vector<double>>)
    {
        for (const auto& item : level)
        {
            if (!IsRectangular(item, depth + 1, extents))
                return false;
        }
    }
    return true;
}

// Appends the values depth first, so the last index varies fastest. In an array of 2 x 3 x 4 x 5,
// element [1][0][2][3] lands at 1*60 + 0*20 + 2*5 + 3 = 73.
template <class V> void Flatten(const V& level, std::vector<double>& values)
{
    if constexpr (std::is_same_v<V, std::vector<double>>)
        values.insert(values.end(), level.begin(), level.end());
    else
    {
        for (const auto& item : level)
            Flatten(item, values);
    }
}

// The inverse of Flatten. `next` is a reference, so each innermost row goes on where the one
// before it ended. Nothing here checks the end of the buffer: it must hold the product of the
// extents. Extents {2, 0, 3, 4} make two empty elements and take no value.
template <class V> void Unflatten(V& level, const HdfSize* extents, const double*& next)
{
    level.resize(static_cast<std::size_t>(extents[0]));
    if constexpr (std::is_same_v<V, std::vector<double>>)
    {
        std::copy(next, next + level.size(), level.begin());
        next += level.size();
    }
    else
    {
        for (auto& item : level)
            Unflatten(item, extents + 1, next);
    }
}

// The extents of a rectangular array, or nothing; an array with an empty level has the extents 0
// below it.
template <class A> bool RectangularExtents(const A& array, std::size_t rank, std::vector<HdfSize>& extents)
{
    // CollectExtents only appends, so leftovers from an earlier use would be taken for extents of
    // this array.
    extents.clear();
    CollectExtents(array, 0, extents);
    // Fills the levels below an empty one: two empty elements at rank 4 turn {2, 0} into {2, 0, 0,
    // 0}. It precedes the check, which indexes `extents` by depth.
    extents.resize(rank, 0);
    return IsRectangular(array, 0, extents);
}

// Builds a new array of the given extents from row-major values and puts it in place of `array`.
template <class A>
void ReplaceArray(A& array, const std::vector<HdfSize>& extents, const std::vector<double>& values)
{
    // Built apart from `array`, so that running out of memory halfway leaves the former contents
    // whole; the swap at the end allocates nothing.
    A loaded;
    const double* next = values.data();
    Unflatten(loaded, extents.data(), next);
    array.swap(loaded);
}

// Follows the first elements only and does not check that the others agree. A dimension outside 0
// to rank - 1 gives 0, and so does one below an empty level.
template <class A> unsigned DimensionSize(const A& array, int dimension, int rank)
{
    if (dimension < 0 || dimension >= rank)
        return 0;
    std::vector<HdfSize> extents;
    CollectExtents(array, 0, extents);
    return static_cast<std::size_t>(dimension) < extents.size() ? static_cast<unsigned>(extents[dimension])
                                                                : 0;
}
} // namespace

// Reads the former settings and puts the new ones in place under one lock, so no change by another
// thread is lost between the two. The answer can be passed back in later to restore them.
HdfReader::HxSettings HdfReader::Configure(const HxSettings& settings)
{
    std::lock_guard<std::mutex> lock(g_ReaderMutex);
    HxSettings former = g_ReaderSettings;
    g_ReaderSettings = settings;
    return former;
}

// Here 0 stands for nothing open, which is why LoadHdf5Dataset turns a failed, negative identifier
// into 0. The file is closed after the objects opened from it.
HxHdfFileBase::Hdf5Ids::~Hdf5Ids()
{
    if (dataset != 0)
        ::H5Dclose(dataset);
    if (dataspace != 0)
        ::H5Sclose(dataspace);
    if (file != 0)
        ::H5Fclose(file);
}

HxHdfFileBase::HxHdfFileBase() = default;

// Only keeps the name; the file is not opened until a load or store needs it.
HxHdfFileBase::HxHdfFileBase(const File::HxFileName& fileName) : m_FileName(fileName) {}

HxHdfFileBase::HxHdfFileBase(const HxHdfFileBase& other) = default;

HxHdfFileBase& HxHdfFileBase::operator=(const HxHdfFileBase& other) = default;

HxHdfFileBase::~HxHdfFileBase() = default;

// Marks the dimensions as known even when the list is empty, so that GetDimensions can tell an
// empty list from one never set.
void HxHdfFileBase::SetDimensions(const std::vector<HxDimensionInfo>& dimensions)
{
    m_Dimensions = dimensions;
    m_DimensionsKnown = true;
}

// The reference points into this object: it must not outlive it, and it shows later changes by
// SetDimensions, SetDimensionElements or LoadMetadata.
boost::optional<const std::vector<HxHdfFileBase::HxDimensionInfo>&> HxHdfFileBase::GetDimensions() const
{
    if (!m_DimensionsKnown)
        return boost::none;
    return boost::optional<const std::vector<HxDimensionInfo>&>(m_Dimensions);
}

// Works on dimensions already set or loaded; an index beyond them is ignored without a sign to the
// caller.
void HxHdfFileBase::SetDimensionElements(unsigned dimension, const std::vector<std::string>& elements)
{
    if (dimension < m_Dimensions.size())
        m_Dimensions[dimension].elements = elements;
}

// Answers the rank that the reader program reports, or -1 when the run fails, the file is special
// or an exception is thrown. A negative rank from the reader itself is passed on, so callers
// should test for less than 0.
int HxHdfFileBase::GetNDimensions(const fs::path& file)
{
    try
    {
        if (port::IsSpecialFile(file.string()))
            return -1;
        std::int32_t rank = -1;
        const bool read = HxReaderRun(file.string())
                              .Run({Stream::RankCommand, file.string()}, [&rank](Port::HxChildStream& child)
                                   { return ReadMagic(child) && child.Read(&rank, sizeof(rank)); });
        // The rank may have arrived before the reader failed, so it counts only when the whole run
        // succeeded.
        return read ? rank : -1;
    }
    catch (...)
    {
        return -1;
    }
}

std::shared_ptr<HxHdfFileBase::Hdf5Ids> HxHdfFileBase::LoadHdf5Dataset(std::string datasetName) const
{
    // The no-file value names no file, not one called "no_file" in the current folder.
    // A FIFO or a device would hold the library in its open for ever.
    if (m_FileName.IsNoFile() || port::IsSpecialFile(m_FileName.GetString()))
        return nullptr;
    // Opens the file in this process, unlike ReadDataset, and hands the open identifiers to the
    // caller. They stay valid as long as a copy of the shared pointer lives.
    SilenceLibraryErrors();
    auto ids = std::make_shared<Hdf5Ids>();
    ids->file = H5Fopen(m_FileName.GetString().c_str(), GetH5F_ACC_RDONLY(), GetH5P_DEFAULT());
    if (ids->file < 0)
    {
        // Each early return drops the last pointer to `ids`, whose destructor closes what was
        // opened so far; the failed identifier is cleared so that it is not closed too.
        ids->file = 0;
        return nullptr;
    }
    ids->dataset = H5Dopen_(ids->file, datasetName.c_str(), GetH5P_DEFAULT());
    if (ids->dataset < 0)
    {
        ids->dataset = 0;
        return nullptr;
    }
    ids->dataspace = H5Dget_space(ids->dataset);
    if (ids->dataspace < 0)
    {
        ids->dataspace = 0;
        return nullptr;
    }
    return ids;
}

// Expects the layout StoreMetadata writes: one row of variable-length strings, 1 x N, in the
// dataset "dimension_names" at `location`. Another shape answers false, and the dimensions change
// only after the whole read succeeded.
bool HxHdfFileBase::LoadMetadata(HdfId location)
{
    SilenceLibraryErrors();
    HxIdGuard dataset(H5Dopen_(location, "dimension_names", GetH5P_DEFAULT()), ::H5Dclose);
    if (!dataset.Valid())
        return false;
    HxIdGuard space(H5Dget_space(dataset.Get()), ::H5Sclose);
    if (!space.Valid() || H5Sget_simple_extent_ndims(space.Get()) != 2)
        return false;
    HdfSize extents[2] = {0, 0};
    if (H5Sget_simple_extent_dims(space.Get(), extents, nullptr) < 0 || extents[0] != 1)
        return false;
    // The library's string type is predefined and cannot be altered, so the variable size is set
    // on a copy, which the guard closes.
    HxIdGuard type(H5Tcopy(GetH5T_C_S1()), ::H5Tclose);
    if (!type.Valid() || H5Tset_size(type.Get(), GetH5T_VARIABLE()) < 0)
        return false;
    // For variable-length strings the library fills in one pointer per name and allocates the text
    // itself.
    std::vector<char*> names(static_cast<std::size_t>(extents[1]), nullptr);
    if (H5Dread(dataset.Get(), type.Get(), GetH5S_ALL(), GetH5S_ALL(), GetH5P_DEFAULT(), names.data()) < 0)
        return false;
    // Starts from the present dimensions, so that elements already set stay with their index.
    // Three dimensions read over two keep the elements of the first two and add an empty third.
    std::vector<HxDimensionInfo> dimensions(m_Dimensions);
    dimensions.resize(names.size());
    // A name can come back as a null pointer and then becomes an empty string. The texts are
    // copied here, before their memory is given back.
    for (std::size_t i = 0; i < names.size(); ++i)
        dimensions[i].name = names[i] != nullptr ? names[i] : "";
    // The library allocated every string of the read; they go back to it.
    ::H5Dvlen_reclaim(type.Get(), space.Get(), H5P_DEFAULT, names.data());
    m_Dimensions.swap(dimensions);
    m_DimensionsKnown = true;
    return true;
}

// Writes the names alone, not the elements. `location` must be open for writing and must not yet
// hold a "dimension_names", since creating a dataset under a taken name fails.
bool HxHdfFileBase::StoreMetadata(HdfId location) const
{
    SilenceLibraryErrors();
    // Three dimensions make a dataset of 1 x 3, the shape LoadMetadata insists on.
    const HdfSize extents[2] = {1, m_Dimensions.size()};
    HxIdGuard space(H5Screate_simple(2, extents, nullptr), ::H5Sclose);
    if (!space.Valid())
        return false;
    HxIdGuard type(H5Tcopy(GetH5T_C_S1()), ::H5Tclose);
    if (!type.Valid() || H5Tset_size(type.Get(), GetH5T_VARIABLE()) < 0)
        return false;
    HxIdGuard dataset(H5Dcreate2(location, "dimension_names", type.Get(), space.Get(), GetH5P_DEFAULT(),
                                 GetH5P_DEFAULT(), GetH5P_DEFAULT()),
                      ::H5Dclose);
    if (!dataset.Valid())
        return false;
    // The pointers borrow the text of m_Dimensions, which has to stay unchanged until the write is
    // done.
    std::vector<const char*> names;
    names.reserve(m_Dimensions.size());
    for (const HxDimensionInfo& dimension : m_Dimensions)
        names.push_back(dimension.name.c_str());
    return H5Dwrite(dataset.Get(), type.Get(), GetH5S_ALL(), GetH5S_ALL(), GetH5P_DEFAULT(), names.data()) >=
           0;
}

// Runs the reader for one dataset and takes its answer apart: marker, status, rank, extents,
// values. `extents` and `values` may already be filled when the read fails at the end, so they are
// usable only after true.
bool HxHdfFileBase::ReadDataset(const std::string& datasetName, int rank, std::vector<HdfSize>& extents,
                                std::vector<double>& values) const
{
    try
    {
        // The no-file value names no file, not one called "no_file" in the current folder.
        // A FIFO or a device would hold the library in its open for ever.
        if (m_FileName.IsNoFile() || port::IsSpecialFile(m_FileName.GetString()))
            return false;
        const std::string file = m_FileName.GetString();
        std::int32_t status = Stream::Refused;
        const bool answered = HxReaderRun(file).Run(
            {Stream::ValuesCommand, file, datasetName, std::to_string(rank)},
            [&](Port::HxChildStream& child)
            {
                if (!ReadMagic(child) || !child.Read(&status, sizeof(status)))
                    return false;
                // A refusal is a whole answer, so the run counts as successful and no reader
                // failure is logged; the status makes ReadDataset answer false all the same.
                if (status == Stream::Refused)
                    return true;
                std::uint32_t answeredRank = 0;
                // The extents that follow are as many as the rank says, so a rank other than the
                // one asked for would shift every later read.
                if (status != Stream::Read || !child.Read(&answeredRank, sizeof(answeredRank)) ||
                    answeredRank != static_cast<std::uint32_t>(rank))
                    return false;
                std::vector<std::uint64_t> answered(static_cast<std::size_t>(rank), 0);
                if (!child.Read(answered.data(), answered.size() * sizeof(std::uint64_t)))
                    return false;
                // Checked before anything is allocated for the values.
                const std::uint64_t count = Stream::ValueCount(answered.data(), rank);
                // ValueCount stops at MaxValues, 2^29, instead of overflowing. Extents of 1024 x
                // 1024 x 512 x 1 reach it exactly and are turned away; 1024 x 1024 x 511 x 1 pass.
                if (count >= Stream::MaxValues)
                    return false;
                extents.assign(answered.begin(), answered.end());
                values.assign(static_cast<std::size_t>(count), 0.0);
                // The sizes match the product of the extents, which Unflatten relies on later.
                return child.Read(values.data(), values.size() * sizeof(double));
            });
        // Both are needed: the status may say Read although the values broke off, and a run may be
        // whole although the file was refused.
        return answered && status == Stream::Read;
    }
    catch (...)
    {
        return false;
    }
}

// Writes a complete new file under a temporary name and then renames it over the target, so a
// failure on the way leaves the former file as it was.
bool HxHdfFileBase::WriteDataset(const std::vector<HdfSize>& extents, const std::vector<double>& values) const
{
    if (m_FileName.IsNoFile())
        return false;
    const std::optional<std::string> target = ReplacementTarget(m_FileName.GetString());
    if (!target)
        return false;
    // A rename cannot cross from one file system to another, so the temporary name has to lie on
    // the target's own.
    const std::string temporary = TemporarySiblingName(*target);
    bool written = false;
    {
        // The block ends the life of the guards, which close in reverse order: dataset, space,
        // file.
        SilenceLibraryErrors();
        // Each step passes -1 on when the one before it failed. A guard does not close -1, so a
        // single check of the dataset at the end covers the chain.
        HxIdGuard file(H5Fcreate(temporary.c_str(), GetH5F_ACC_TRUNC(), GetH5P_DEFAULT(), GetH5P_DEFAULT()),
                       ::H5Fclose);
        HxIdGuard space(
            file.Valid() ? H5Screate_simple(static_cast<int>(extents.size()), extents.data(), nullptr) : -1,
            ::H5Sclose);
        // The values are stored as little-endian doubles on every machine; the library converts
        // from the native form during the write. The name "data" is the one the reader's rank
        // command looks for.
        HxIdGuard dataset(space.Valid() ? H5Dcreate2(file.Get(), "data", GetH5T_IEEE_F64LE(), space.Get(),
                                                     GetH5P_DEFAULT(), GetH5P_DEFAULT(), GetH5P_DEFAULT())
                                        : -1,
                          ::H5Dclose);
        // An array without values has nothing to write; its dataset keeps the extents.
        written = dataset.Valid() &&
                  (values.empty() || H5Dwrite(dataset.Get(), GetH5T_NATIVE_DOUBLE(), GetH5S_ALL(),
                                              GetH5S_ALL(), GetH5P_DEFAULT(), values.data()) >= 0);
    }
    // The file is closed (and flushed) before it replaces the former one.
    boost::system::error_code ec;
    // Permissions are carried over before the rename, so the target does not appear with those of
    // the temporary file.
    if (written && KeepPermissions(temporary, *target))
    {
        fs::rename(temporary, *target, ec);
        if (!ec)
            return true;
    }
    // Reached when the write, the permissions or the rename failed. An error of the removal itself
    // is ignored.
    fs::remove(temporary, ec);
    return false;
}

// In these wrappers the leading :: matters: without it the call would find the member of the same
// name and recurse.
HdfId HxHdfFileBase::H5Fcreate(const char* name, unsigned flags, HdfId createList, HdfId accessList)
{
    return ::H5Fcreate(name, flags, createList, accessList);
}
HdfId HxHdfFileBase::H5Fopen(const char* name, unsigned flags, HdfId accessList)
{
    return ::H5Fopen(name, flags, accessList);
}
HdfStatus HxHdfFileBase::H5Fclose(HdfId file)
{
    return ::H5Fclose(file);
}
// The underscore keeps the name clear of H5Dopen, which hdf5.h defines as a macro.
HdfId HxHdfFileBase::H5Dopen_(HdfId location, const char* name, HdfId accessList)
{
    return ::H5Dopen2(location, name, accessList);
}
HdfId HxHdfFileBase::H5Dcreate2(HdfId location, const char* name, HdfId type, HdfId space, HdfId linkList,
                                HdfId createList, HdfId accessList)
{
    return ::H5Dcreate2(location, name, type, space, linkList, createList, accessList);
}
HdfStatus HxHdfFileBase::H5Dread(HdfId dataset, HdfId memType, HdfId memSpace, HdfId fileSpace,
                                 HdfId transferList, void* buffer)
{
    return ::H5Dread(dataset, memType, memSpace, fileSpace, transferList, buffer);
}
HdfStatus HxHdfFileBase::H5Dwrite(HdfId dataset, HdfId memType, HdfId memSpace, HdfId fileSpace,
                                  HdfId transferList, const void* buffer)
{
    return ::H5Dwrite(dataset, memType, memSpace, fileSpace, transferList, buffer);
}
HdfStatus HxHdfFileBase::H5Dclose(HdfId dataset)
{
    return ::H5Dclose(dataset);
}
HdfId HxHdfFileBase::H5Dget_space(HdfId dataset)
{
    return ::H5Dget_space(dataset);
}
int HxHdfFileBase::H5Sget_simple_extent_ndims(HdfId space)
{
    return ::H5Sget_simple_extent_ndims(space);
}
int HxHdfFileBase::H5Sget_simple_extent_dims(HdfId space, HdfSize* dims, HdfSize* maxDims)
{
    return ::H5Sget_simple_extent_dims(space, dims, maxDims);
}
HdfId HxHdfFileBase::H5Screate_simple(int rank, const HdfSize* dims, const HdfSize* maxDims)
{
    return ::H5Screate_simple(rank, dims, maxDims);
}
HdfStatus HxHdfFileBase::H5Sclose(HdfId space)
{
    return ::H5Sclose(space);
}
HdfId HxHdfFileBase::H5Tcopy(HdfId type)
{
    return ::H5Tcopy(type);
}
HdfStatus HxHdfFileBase::H5Tset_size(HdfId type, std::size_t size)
{
    return ::H5Tset_size(type, size);
}
HdfId HxHdfFileBase::H5Topen2(HdfId location, const char* name, HdfId accessList)
{
    return ::H5Topen2(location, name, accessList);
}
HdfStatus HxHdfFileBase::H5Tclose(HdfId type)
{
    return ::H5Tclose(type);
}

// These getters turn macros of hdf5.h into functions, so their values can be had without including
// that header.
unsigned HxHdfFileBase::GetH5F_ACC_RDONLY()
{
    return H5F_ACC_RDONLY;
}
unsigned HxHdfFileBase::GetH5F_ACC_TRUNC()
{
    return H5F_ACC_TRUNC;
}
HdfId HxHdfFileBase::GetH5P_DEFAULT()
{
    return H5P_DEFAULT;
}
HdfId HxHdfFileBase::GetH5S_ALL()
{
    return H5S_ALL;
}
// A marker for variable length, not a number of bytes; it makes sense only as the size given to
// H5Tset_size.
std::size_t HxHdfFileBase::GetH5T_VARIABLE()
{
    return H5T_VARIABLE;
}
// The type names are macros that initialize the library if needed and then give an identifier it
// owns. It must not be closed, and to change such a type one copies it first.
HdfId HxHdfFileBase::GetH5T_NATIVE_INT()
{
    return H5T_NATIVE_INT;
}
HdfId HxHdfFileBase::GetH5T_NATIVE_DOUBLE()
{
    return H5T_NATIVE_DOUBLE;
}
HdfId HxHdfFileBase::GetH5T_IEEE_F64LE()
{
    return H5T_IEEE_F64LE;
}
HdfId HxHdfFileBase::GetH5T_C_S1()
{
    return H5T_C_S1;
}

// Holds the values twice for a moment, flat and nested, so memory can run out after a good read;
// that too answers false and leaves `array` alone.
template <class A> bool HxHdfFileBase::LoadArray(A& array, const std::string& datasetName, int rank) const
{
    std::vector<HdfSize> extents;
    std::vector<double> values;
    if (!ReadDataset(datasetName, rank, extents, values))
        return false;
    try
    {
        ReplaceArray(array, extents, values);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

// Checks the shape before any file is touched, since a dataset has one extent per dimension: an
// array whose second element is shorter than its first is not stored.
template <class A> bool HxHdfFileBase::StoreArray(const A& array, int rank) const
{
    try
    {
        std::vector<HdfSize> extents;
        if (!RectangularExtents(array, static_cast<std::size_t>(rank), extents))
            return false;
        std::vector<double> values;
        Flatten(array, values);
        return WriteDataset(extents, values);
    }
    catch (...)
    {
        return false;
    }
}

// Four and five dimensions.

HxHdfFile4D::HxHdfFile4D() = default;
HxHdfFile4D::HxHdfFile4D(const File::HxFileName& fileName) : HxHdfFileBase(fileName) {}
HxHdfFile4D::HxHdfFile4D(const Array& array) : m_Array(array) {}
// `count` is the extent of the first dimension; every entry starts as a copy of `element`.
HxHdfFile4D::HxHdfFile4D(unsigned count, const Element& element) : m_Array(count, element) {}
HxHdfFile4D::HxHdfFile4D(const HxHdfFile4D& other) = default;
HxHdfFile4D& HxHdfFile4D::operator=(const HxHdfFile4D& other) = default;
HxHdfFile4D::~HxHdfFile4D() = default;

// The rank goes to the reader with the name, so a dataset of another rank is refused rather than
// reshaped.
bool HxHdfFile4D::Load(std::string datasetName)
{
    return LoadArray(m_Array, datasetName, 4);
}

bool HxHdfFile4D::Store() const
{
    return StoreArray(m_Array, 4);
}

unsigned HxHdfFile4D::GetDimensionSize(int dimension) const
{
    return DimensionSize(m_Array, dimension, 4);
}

HxHdfFile5D::HxHdfFile5D() = default;
HxHdfFile5D::HxHdfFile5D(const File::HxFileName& fileName) : HxHdfFileBase(fileName) {}
HxHdfFile5D::HxHdfFile5D(const Array& array) : m_Array(array) {}
HxHdfFile5D::HxHdfFile5D(unsigned count, const Element& element) : m_Array(count, element) {}
HxHdfFile5D::HxHdfFile5D(const HxHdfFile5D& other) = default;
HxHdfFile5D& HxHdfFile5D::operator=(const HxHdfFile5D& other) = default;
HxHdfFile5D::~HxHdfFile5D() = default;

bool HxHdfFile5D::Load(std::string datasetName)
{
    return LoadArray(m_Array, datasetName, 5);
}

// Writes to the file name given earlier, always as the dataset "data", whatever name Load was
// given.
bool HxHdfFile5D::Store() const
{
    return StoreArray(m_Array, 5);
}

unsigned HxHdfFile5D::GetDimensionSize(int dimension) const
{
    return DimensionSize(m_Array, dimension, 5);
}

// CSV import.

bool HxCsvToHdf::ImportCsv(HxHdfFile4D& array, HxCsvFile& csv,
                           boost::array<boost::optional<unsigned>, 4> fixed)
{
    // Two dimensions are fixed; the lower free one runs over the records and the higher one over
    // the fields. With `fixed` as {none, 3, none, 0}, field c of record r goes to [r][3][c][0].
    // The table is read whole first, so its size is checked before an element changes.
    std::vector<std::vector<std::string>> table;
    table.reserve(csv.GetRecordCount());
    if (!csv.Reset())
        return false;
    for (;;)
    {
        const HxCsvFile::Record& record = csv.ReadRecord();
        if (!record)
            break;
        table.push_back(*record);
    }

    std::vector<HdfSize> extents;
    // A ragged array is refused, because the extents of its first elements would not hold as index
    // limits for the others.
    if (!RectangularExtents(array.Get(), 4, extents))
        return false;
    std::vector<std::size_t> free;
    for (std::size_t d = 0; d < 4; ++d)
    {
        if (!fixed[d])
            free.push_back(d);
        else if (*fixed[d] >= extents[d])
            return false;
    }
    // Exactly two free dimensions: one over the records, one over the fields.
    if (free.size() != 2)
        return false;
    const std::size_t records = static_cast<std::size_t>(extents[free[0]]);
    const std::size_t fields = static_cast<std::size_t>(extents[free[1]]);
    // The table must cover the plane but may be larger: for a plane of 2 x 3, records after the
    // second and fields after the third are ignored.
    if (table.size() < records)
        return false;
    for (std::size_t r = 0; r < records; ++r)
    {
        if (table[r].size() < fields)
            return false;
    }

    // The fixed positions are set once; the two free ones start at 0 and are overwritten for each
    // field.
    std::array<std::size_t, 4> index{};
    for (std::size_t d = 0; d < 4; ++d)
        index[d] = fixed[d] ? *fixed[d] : 0;
    for (std::size_t r = 0; r < records; ++r)
    {
        for (std::size_t c = 0; c < fields; ++c)
        {
            index[free[0]] = r;
            index[free[1]] = c;
            // The cast throws on a field that is not entirely a number, an empty one included; the
            // exception goes to the caller with the earlier elements already replaced.
            array[static_cast<unsigned>(index[0])][index[1]][index[2]][index[3]] =
                boost::lexical_cast<double>(table[r][c]);
        }
    }
    return true;
}

bool HxCsvToHdf::ImportCsv(HxHdfFile5D& /*array*/, HxCsvFile& /*csv*/, unsigned /*a*/, unsigned /*b*/,
                           unsigned /*c*/)
{
    return true;
}

} // namespace LandweaveLib::IO
