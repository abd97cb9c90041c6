#pragma once

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace LandweaveLib::MapData
{
/// Folder in which the temporary files of tiled raster maps are created; empty (the process's
/// current folder) when the library is loaded. The host sets it at start-up, before any tiled map
/// exists; it is read anew at every creation, so a change affects only files created afterwards.
/// Not guarded: it is not changed while another thread makes maps.
extern boost::filesystem::path g_RasterMapCacheDirectory;
} // namespace LandweaveLib::MapData

namespace LandweaveLib::IO
{

/// An object that holds views of memory-mapped files and can give unused ones back when address
/// space runs short. A derived class registers itself (`HxMemoryMappedTemporaryFile::Register`) as
/// the last step of each constructor and deregisters itself as the first step of its destructor.
struct HxMemoryMappedFileUser
{
    HxMemoryMappedFileUser() = default;
    HxMemoryMappedFileUser(const HxMemoryMappedFileUser&) = default;
    HxMemoryMappedFileUser& operator=(const HxMemoryMappedFileUser&) = default;
    virtual ~HxMemoryMappedFileUser();

    /// Unmaps every view the user holds that nobody else uses; true when it unmapped any. May be
    /// called on any thread.
    virtual bool ReleaseUnusedData() const = 0;
};

/// A temporary file of fixed size, read and written through views mapped into memory on demand.
/// The file is created with a fresh name "Hx%04x.tmp" in `g_RasterMapCacheDirectory` and removed
/// from the folder at once, so it is known only through its handle and never outlives the process;
/// its blocks take their room on the disk before any view is mapped (reserved at creation, or
/// written first by the caller), so a full disk shows when the file is made or written and never as
/// a fault at a later write through a view. Every size is a whole number of pages and every view
/// starts at a page boundary (`GetPageSize`).
///
/// Copies are deep: a copy is a new file holding the other's bytes, including those written
/// through its views. One object is used by one thread at a time: its owner serialises `GetView`
/// and `ReleaseView`. The static registry of memory users is safe between threads.
class HxMemoryMappedTemporaryFile
{
public:
    /// How the blocks of a new file take their room on the disk.
    enum class Blocks
    {
        /// Reserved at creation.
        Reserved,
        /// Written first: the caller writes every page (`Write`, `Fill`) before it maps a view, and
        /// those writes claim the room, so a full disk fails one of them. The file then costs
        /// neither a reservation of its blocks nor the release of blocks given to it on the disk.
        WrittenFirst
    };

    /// A file of `size` bytes rounded up to whole pages, every byte zero. Throws
    /// `std::runtime_error`: "Cannot create temporary file." when none of 1000 names could be
    /// created, "Cannot resize temporary file." when the size cannot be set or reserved (disk
    /// full), "Cannot create memory mapped file mapping." for a size of 0.
    explicit HxMemoryMappedTemporaryFile(int64_t size, Blocks blocks = Blocks::Reserved);
    /// A new file of the other's size holding its bytes, which it writes first; "Cannot read from
    /// temporary file." or "Cannot write to temporary file." when the copy fails, besides the errors
    /// of creation.
    HxMemoryMappedTemporaryFile(const HxMemoryMappedTemporaryFile& other);
    /// Copy and swap: when the copy fails, this object is unchanged. Views of the former file must
    /// have been released.
    HxMemoryMappedTemporaryFile& operator=(const HxMemoryMappedTemporaryFile& other);
    /// Unmaps views still mapped and closes the file, which the system then deletes.
    ~HxMemoryMappedTemporaryFile();

    void swap(HxMemoryMappedTemporaryFile& other) noexcept;

    int64_t GetSize() const { return m_Size; }

    /// Writes the pattern repeatedly over the whole file, starting again at every page: byte k holds
    /// pattern[(k mod page) mod length]. Throws "Cannot write to temporary file." when a write fails.
    void Fill(const void* pattern, uint32_t length);
    /// Writes `bytes` bytes of `data` at `offset`; throws "Cannot write to temporary file." when
    /// that fails or the range lies outside the file.
    void Write(int64_t offset, const void* data, std::size_t bytes);
    /// Maps a read-write view covering `bytes` bytes from `offset` and answers the address of the
    /// byte at `offset`; `base` receives the start of the view (the start of the page that holds
    /// `offset`). Null, with `base` null, when the view cannot be mapped or the range lies outside
    /// the file; nothing is thrown. Writes through a view go to the file.
    void* GetView(int64_t offset, std::size_t bytes, void*& base);
    /// Unmaps the view that starts at `base`, a value that `GetView` stored.
    void ReleaseView(void* base);

    /// Appends `user` to the registry of memory users.
    static void Register(const HxMemoryMappedFileUser& user);
    /// Removes `user` from the registry. When a `FreeMemory` on another thread is asking it at that
    /// moment, waits until that call has returned, so a user is never called after it deregistered.
    static void Deregister(const HxMemoryMappedFileUser& user);
    /// Asks the registered users in turn, starting after the one asked last, to release unused data,
    /// at most twice each; true at the first that did. Holds no lock while a user runs.
    static bool FreeMemory();

    /// The allocation granularity of views: the system's page size unless a test set another.
    static uint32_t GetPageSize();

    /// Test hooks. `SetPageSizeForTesting` sets a page size that is a multiple of the system's (0
    /// restores the system's); it throws `std::logic_error` while any temporary file exists or for
    /// a size that is no such multiple. `SetViewFailuresForTesting(n)` makes the next n views
    /// fail to map (a negative n: every view until it is called again with 0).
    /// `GetMappedViewCountForTesting` answers how many views the process has mapped so far.
    static void SetPageSizeForTesting(uint32_t pageSize);
    static void SetViewFailuresForTesting(int count);
    static uint64_t GetMappedViewCountForTesting();

protected:
    /// Creates the file of `size` bytes, reserving its blocks as `blocks` says; the constructors
    /// call it.
    void Init(int64_t size, Blocks blocks);

private:
    void Close() noexcept;

    int m_File = -1;
    int64_t m_Size = 0;
    /// Mapped views by their start, with their lengths.
    std::unordered_map<void*, std::size_t> m_Views;
};

inline void swap(HxMemoryMappedTemporaryFile& a, HxMemoryMappedTemporaryFile& b) noexcept
{
    a.swap(b);
}

} // namespace LandweaveLib::IO
