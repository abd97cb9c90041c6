/*
 * Adds a frame to the animated GIF of each chosen map whenever a simulation step is done.
 * `OnStepDone` lets steps of the connected controller through to `AnimateMaps`, which copies the
 * settings, decides between restarting, replacing and appending, and has the controller traverse
 * its maps into the `Visit` overloads. These build a layer and palette for `AddFrame`, which draws
 * the image, and `AppendFrame`, which writes it in place or rewrites the file. `m_PassMutex`
 * covers a whole pass and `m_Mutex` only short exchanges of state, so settings changed during a
 * pass count from the next one.
 */
#include "HxAnimateMapVisitor.h"

#include "LandweaveLib/HxAtomicFile.h"
#include "LandweaveLib/HxCoordConv.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCanvas.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCreateGridLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCreateNetworkLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxDrawingSurface.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxNetworkLayer.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxNetworkMapElement.h"
#include "LandweaveSDK/HxOutputPortBase.h"
#include "LandweaveSDK/HxRasterMapElement.h"
#include "LandweaveSDK/HxSimulationProgress.h"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using AnimGif::GifAnimation;
using AnimGif::GifColour;
using AnimGif::GifFrame;

namespace HxAnimationFrames
{
// Width and height both -1 ask for one pixel per cell; both positive ask for the largest frame of
// the extent's proportions that fits into that box. Other combinations leave `w` and `h` at 0 and
// give false, as does an extent without area. On false both results are 0.
bool ComputeFrameSize(const HxWorldRect& extent, double cellSize, double referenceCellSize, int width,
                      int height, int& frameWidth, int& frameHeight)
{
    const double worldWidth = extent.right - extent.left;
    const double worldHeight = extent.top - extent.bottom;
    frameWidth = frameHeight = 0;
    // Written as negated comparisons so that a NaN extent is refused too.
    if (!(worldWidth > 0.0) || !(worldHeight > 0.0))
        return false;
    double w = 0.0;
    double h = 0.0;
    if (width == -1 && height == -1)
    {
        const double c = cellSize != 0.0 ? cellSize : referenceCellSize;
        if (c > 0.0)
        {
            // Rounds a partial cell up unless it is about a hundredth of a cell or less: with
            // cells of 100, a width of 1005 gives trunc(10.05 + 0.99) = 11 pixels, while 1000.5
            // gives trunc(10.005 + 0.99) = 10.
            w = std::trunc(worldWidth / c + 0.99);
            h = std::trunc(worldHeight / c + 0.99);
        }
    }
    else if (width > 0 && height > 0)
    {
        // The flatter of extent and box decides which side is filled. In a box of 400 by 300, an
        // extent with r = 0.5 gives 400 by 200, and one with r = 2 gives 150 by 300.
        const double r = worldHeight / worldWidth;
        if (r < static_cast<double>(height) / width)
        {
            w = width;
            h = std::floor(width * r + 0.5);
        }
        else
        {
            w = std::floor(height / r + 0.5);
            h = height;
        }
    }
    // A GIF's sides are 16-bit.
    if (!(w >= 1.0) || !(h >= 1.0) || w > 65535.0 || h > 65535.0)
        return false;
    frameWidth = static_cast<int>(w);
    frameHeight = static_cast<int>(h);
    return true;
}

// White and black take entries 0 and 1 whatever the legend holds, and white is what `AddFrame`
// fills the surface with. Legend colours follow in their order, each once.
std::vector<GifColour> BuildPalette(const std::vector<uint32_t>& legendColours)
{
    std::vector<GifColour> palette{{255, 255, 255}, {0, 0, 0}};
    for (uint32_t colour : legendColours)
    {
        // The low byte comes first: 0x00112233 becomes {0x33, 0x22, 0x11}.
        const GifColour entry{static_cast<uint8_t>(colour & 0xFF), static_cast<uint8_t>((colour >> 8) & 0xFF),
                              static_cast<uint8_t>((colour >> 16) & 0xFF)};
        if (std::find(palette.begin(), palette.end(), entry) == palette.end())
            palette.push_back(entry);
    }
    return palette;
}

namespace
{
/// Whether a frame with `colours` may go without a table of its own under `global`, the padded
/// global colour table.
bool SharesGlobalTable(const std::vector<GifColour>& colours, const std::vector<GifColour>& global)
{
    // Five colours pad to 8, so the global table must have exactly 8 entries and begin with those
    // five. The size test also has to come first because `std::equal` reads as many global entries
    // as there are colours.
    size_t padded = 2;
    while (padded < colours.size())
        padded *= 2;
    return global.size() == padded && std::equal(colours.begin(), colours.end(), global.begin());
}

std::string ErrorText(int error)
{
    return std::system_category().message(error);
}

/// Writes all `size` bytes at `offset`; false with `errno` set.
bool WriteAt(int fd, const uint8_t* data, size_t size, uint64_t offset)
{
    // `pwrite` may write less than asked, so the loop goes on behind what was written. It takes
    // its own offset and does not move the file position.
    while (size > 0)
    {
        const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // A result of 0 sets no `errno`, yet the callers read their reason from it.
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

int64_t ModifiedOf(const struct stat& status)
{
    // One number in nanoseconds, so that two times compare in one step: 2 s and 5 ns give
    // 2000000005.
    return static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

/// Whether `status` is of the file that `entry` describes, as the animation left it.
bool IsAsLeft(const FileCache::Entry& entry, const struct stat& status)
{
    // Device and inode tell a file that was swapped for another of the same name; size and
    // modification time tell one that was written to by something else.
    return S_ISREG(status.st_mode) && entry.device == static_cast<uint64_t>(status.st_dev) &&
           entry.inode == static_cast<uint64_t>(status.st_ino) &&
           entry.size == static_cast<uint64_t>(status.st_size) && entry.modified == ModifiedOf(status);
}

// Takes over only what `IsAsLeft` compares. `status` must date from after the last write, or the
// next pass would not recognise the file.
void Remember(FileCache::Entry& entry, const struct stat& status)
{
    entry.device = static_cast<uint64_t>(status.st_dev);
    entry.inode = static_cast<uint64_t>(status.st_ino);
    entry.size = static_cast<uint64_t>(status.st_size);
    entry.modified = ModifiedOf(status);
}

/// Why `path` is not a file the system may replace.
std::string RefusalReason(const std::string& path)
{
    // Called after no replacement target was found. A path that can be examined and is no
    // directory is reported as access denied.
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return ErrorText(errno);
    if (S_ISDIR(status.st_mode))
        return ErrorText(EISDIR);
    return ErrorText(EACCES);
}

/// Replaces `path` by `bytes` through a synced temporary file beside the file it names, as every
/// file the system rewrites is replaced; false with the reason.
bool ReplaceWhole(const std::string& path, const std::vector<uint8_t>& bytes, std::string& reason)
{
    const std::optional<std::string> target = LandweaveLib::IO::ReplacementTarget(path);
    if (!target)
    {
        reason = RefusalReason(path);
        return false;
    }
    // Beside the target, so that both lie in one directory and `rename` need not cross file
    // systems, which it cannot do.
    const std::string temporary = LandweaveLib::IO::TemporarySiblingName(*target);
    // `O_EXCL` makes the call fail when the name already exists, instead of writing into a file
    // that belongs to something else.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        reason = ErrorText(errno);
        return false;
    }
    // Keeps the first error, because the later `close` and `unlink` may change `errno`.
    int error = 0;
    // The bytes are synced before the rename, so that `path` does not come to name a file whose
    // contents have not reached the disk.
    if (!WriteAt(fd, bytes.data(), bytes.size(), 0) || ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && !LandweaveLib::IO::KeepPermissions(temporary, *target))
        error = errno != 0 ? errno : EPERM;
    // The target is touched only here, after all earlier steps succeeded; until then a failure
    // costs just the temporary file.
    if (error == 0 && ::rename(temporary.c_str(), target->c_str()) != 0)
        error = errno;
    if (error == 0)
        return true;
    ::unlink(temporary.c_str());
    reason = ErrorText(error);
    return false;
}

/// `frame` as the newest frame of an animation file.
void MakeNewest(GifFrame& frame)
{
    // Also applied to the older frames when a file is rewritten; `AppendFrame` then gives those
    // `FrameDelay` instead.
    frame.hasControl = true;
    frame.disposal = 2;
    frame.delay = LastFrameDelay;
    frame.transparent = -1;
}

/// Adds `frame` to the file that `entry` describes in place: its bytes and the trailer go where the
/// trailer (or, with `replaceLast`, the newest frame) was, and the frame before it gets the delay of
/// an older frame. A failed write puts the file back as it was. False with the reason; the entry
/// then describes nothing.
bool AddInPlace(int fd, FileCache::Entry& entry, const GifFrame& frame, bool replaceLast,
                std::vector<uint8_t>& bytes, std::string& reason)
{
    bytes.clear();
    AnimGif::AppendGifFrame(frame, bytes);
    const size_t frameSize = bytes.size();
    bytes.push_back(AnimGif::kGifTrailer);
    const uint64_t oldSize = entry.size;
    // The trailer is the last byte. In a file of 1000 bytes a new frame of 200 starts at 999, its
    // trailer lies at 1199 and the new size is 1200. Replacing a newest frame that starts at 700
    // puts the trailer at 900 and leaves 901 bytes, so the file has to be cut.
    const uint64_t start = replaceLast ? entry.newestStart : oldSize - 1;
    const uint64_t newSize = start + bytes.size();
    // GIF stores 16-bit numbers with the low byte first.
    const uint8_t olderDelay[2] = {static_cast<uint8_t>(FrameDelay & 0xFF), static_cast<uint8_t>(FrameDelay >> 8)};
    int error = 0;
    // The first failure stops the chain, so the delay is touched only after the frame is in place.
    // `entry.newestStart` still points to the previous frame here. With `replaceLast` the frame
    // before already has the older delay and needs no change.
    if (!WriteAt(fd, bytes.data(), bytes.size(), start) ||
        (newSize < oldSize && ::ftruncate(fd, static_cast<off_t>(newSize)) != 0) ||
        (!replaceLast && !WriteAt(fd, olderDelay, 2, entry.newestStart + AnimGif::kFrameDelayOffset)))
        error = errno;
    if (error != 0)
    {
        // The bytes that were there before: the newest frame being replaced, or the trailer.
        std::vector<uint8_t> before = replaceLast ? entry.newest : std::vector<uint8_t>();
        // The old bytes from `start` on end exactly at `oldSize`, so cutting the file there
        // afterwards removes whatever the failed write added beyond it.
        before.push_back(AnimGif::kGifTrailer);
        // The delay of the frame before is written last, so it is still the newest's. A file that
        // cannot even be put back is read again by the next pass, as any file it does not know.
        if (WriteAt(fd, before.data(), before.size(), start))
            static_cast<void>(::ftruncate(fd, static_cast<off_t>(oldSize)));
        reason = ErrorText(error);
        entry = FileCache::Entry();
        return false;
    }
    // Only the layout is brought up to date here; the caller renews the file's identity and time
    // through `Remember` once the writing is over.
    entry.size = newSize;
    if (!replaceLast)
        ++entry.frames;
    entry.newestStart = start;
    // The frame without the trailer, kept so that a failed replacement can put it back without
    // reading the file.
    entry.newest.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(frameSize));
    return true;
}
} // namespace

// Adds `image` as the newest frame of `path`, or puts it in place of the newest with
// `replaceLast`. The short way writes into a file the cache recognises; otherwise the file is
// read, changed in memory and replaced whole. Without a cache it takes the long way. `reason` may
// be null and is set only on failure.
bool AppendFrame(const std::string& path, const AnimGif::RgbImage& image,
                 const std::vector<GifColour>& palette, bool replaceLast, FileCache* cache, std::string* reason)
{
    std::string why;
    auto fail = [&](std::string text)
    {
        if (reason != nullptr)
            *reason = std::move(text);
        return false;
    };
    if (image.width < 1 || image.height < 1 || image.width > 65535 || image.height > 65535)
        return fail(ErrorText(EINVAL));

    std::vector<GifColour> colours;
    std::vector<uint8_t> indices;
    // A palette of 1 to 255 colours is used as it is, which keeps legend colours exact. An empty
    // or larger one is replaced by up to 256 colours derived from the image, with the error
    // diffused between pixels.
    if (!palette.empty() && palette.size() <= 255)
    {
        colours = palette;
        indices = AnimGif::MapToPalette(image, colours);
    }
    else
    {
        colours = AnimGif::MedianCutPalette(image, 256);
        indices = AnimGif::DiffuseToPalette(image, colours);
    }
    GifFrame frame = AnimGif::EncodeFrame(indices, image.width, image.height, colours.size());
    MakeNewest(frame);
    std::vector<uint8_t> local;
    // With a cache its buffer is used again for each frame, which saves allocating it anew.
    std::vector<uint8_t>& bytes = cache != nullptr ? cache->buffer : local;

    // The file as this animation left it: the frame goes in place.
    if (cache != nullptr)
    {
        const auto known = cache->entries.find(path);
        if (known != cache->entries.end())
        {
            // In place needs an unchanged file, the same frame size and a frame to build on. When
            // the only frame is to be replaced, the file is written anew instead, so that its
            // global table comes from the new frame.
            FileCache::Entry& entry = known->second;
            const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            struct stat status;
            if (fd < 0)
            {
                // Saved before the erase, which may change `errno`.
                const int error = errno;
                cache->entries.erase(known);
                // A file that is gone starts anew; one that may no longer be written is refused.
                if (error != ENOENT)
                    return fail(ErrorText(error));
            }
            else if (::fstat(fd, &status) == 0 && IsAsLeft(entry, status) && entry.width == image.width &&
                     entry.height == image.height && entry.frames > 0 && (!replaceLast || entry.frames > 1))
            {
                // A frame carries its own table only when the global one does not serve, which
                // keeps the file smaller.
                if (!SharesGlobalTable(colours, entry.globalColours))
                    frame.localColours = colours;
                bool added = AddInPlace(fd, entry, frame, replaceLast, bytes, why);
                // Read again because the writes changed the size and the modification time that
                // `Remember` has to store.
                if (added && ::fstat(fd, &status) != 0)
                {
                    added = false;
                    why = ErrorText(errno);
                }
                // `close` stands first so that it runs whatever happened before; its own error
                // counts only when no earlier one is known.
                if (::close(fd) != 0 && added)
                {
                    added = false;
                    why = ErrorText(errno);
                }
                if (!added)
                {
                    // After a failure the file's state is uncertain, so the next call has to read
                    // it instead of relying on the entry.
                    cache->entries.erase(path);
                    return fail(why);
                }
                Remember(entry, status);
                return true;
            }
            else
            {
                ::close(fd);
                cache->entries.erase(known);
            }
        }
    }

    // Any other file is read, and written anew with the new frame.
    GifAnimation animation;
    // Frames stay compressed: only the structure of the old file is checked, never decoded again.
    if (!AnimGif::ReadGifFile(path, animation, AnimGif::GifCheck::Structure))
        animation = GifAnimation();
    // Frames of another size are not kept: the animation begins again, just as with a file that is
    // missing or cannot be read.
    if (animation.width != image.width || animation.height != image.height)
        animation = GifAnimation();
    if (replaceLast && !animation.frames.empty())
        animation.frames.pop_back();
    // Also reached when `replaceLast` took away the only frame.
    if (animation.frames.empty())
    {
        animation = GifAnimation();
        animation.width = static_cast<uint16_t>(image.width);
        animation.height = static_cast<uint16_t>(image.height);
        animation.globalColours = colours;
        size_t padded = 2;
        while (padded < colours.size())
            padded *= 2;
        // A GIF colour table has a power of two of entries, at least 2: five colours are padded to
        // 8. This is the padding `SharesGlobalTable` expects, so the first frame goes without a
        // local table.
        animation.globalColours.resize(padded);
    }
    if (!SharesGlobalTable(colours, animation.globalColours))
        frame.localColours = colours;
    animation.comment = Comment;
    animation.loopCount = 0;
    // The frame that was newest until now carries the long-standing settings of a last frame, so
    // all frames read from the file are set to those of older ones before the new one joins.
    for (GifFrame& each : animation.frames)
    {
        MakeNewest(each);
        each.delay = FrameDelay;
    }
    animation.frames.push_back(std::move(frame));
    std::vector<size_t> starts;
    // `starts` receives the offset of each frame in `bytes`; the last one tells the cache where
    // the next replacement has to begin.
    AnimGif::WriteGif(animation, bytes, &starts);
    if (!ReplaceWhole(path, bytes, why))
        return fail(why);
    struct stat status;
    // If the status cannot be read no entry is made, and the next call reads the file again. The
    // frame itself is already written, so this is no failure.
    if (cache != nullptr && ::stat(path.c_str(), &status) == 0)
    {
        FileCache::Entry& entry = cache->entries[path];
        Remember(entry, status);
        entry.width = animation.width;
        entry.height = animation.height;
        entry.globalColours = animation.globalColours;
        entry.frames = animation.frames.size();
        entry.newestStart = starts.back();
        // The last byte is the trailer, which `AddInPlace` adds by itself.
        entry.newest.assign(bytes.begin() + static_cast<std::ptrdiff_t>(starts.back()), bytes.end() - 1);
    }
    return true;
}
} // namespace HxAnimationFrames

HxAnimateMapVisitor::HxAnimateMapVisitor() = default;

HxAnimateMapVisitor::~HxAnimateMapVisitor()
{
    // The connections stay with their signals; the relay turns them into no-ops, after any pass
    // that runs now has ended.
    m_Relay.Cut();
}

HxAnimateMapVisitor::Settings HxAnimateMapVisitor::GetSettings() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Settings;
}

void HxAnimateMapVisitor::SetSettings(const Settings& settings)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Settings = settings;
}

// Starts recording for `controller`, ending it for an earlier one. Returns whether the relay's
// connection stands.
bool HxAnimateMapVisitor::Connect(HxModelController& controller)
{
    // Must come before the lock: `Disconnect` takes `m_Mutex` too, and a `std::mutex` cannot be
    // locked twice by one thread.
    Disconnect();
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Controller = &controller;
    m_Active = m_Relay.ConnectionOf(controller).connected();
    // `m_ActiveSize` is the size the last pass used. Files with frames of that size cannot take
    // frames of another, so the next pass has to start them anew.
    if (std::make_pair(m_Settings.width, m_Settings.height) != m_ActiveSize)
    {
        m_LastTime = boost::posix_time::ptime();
        m_SizeChanged = true;
    }
    m_Reconnected = true;
    return m_Active;
}

// Leaves `m_Active` and `m_Controller` alone, so `OnStepDone` goes on ignoring the controller's
// steps until `Connect` names it.
void HxAnimateMapVisitor::Attach(HxModelController& controller)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Relay.ConnectionOf(controller);
}

// Does not wait for a running pass, which works on its own copy of the controller pointer and
// finishes. The controller must therefore outlive that pass.
void HxAnimateMapVisitor::Disconnect()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Active = false;
    m_Controller = nullptr;
    m_Relay.ForgetCutConnections();
}

void HxAnimateMapVisitor::Clear()
{
    // Called before the lock is taken, as it locks `m_Mutex` itself. Only the choice of maps is
    // cleared; folder and frame size stay.
    Disconnect();
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Settings.maps.clear();
}

bool HxAnimateMapVisitor::IsConnected() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Active;
}

void HxAnimateMapVisitor::OnStepDone(HxModelController* controller, boost::posix_time::ptime time,
                                     HxModelController::ComputationPhase phase)
{
    {
        // The lock ends with this block, because `AnimateMaps` takes `m_Mutex` again.
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Active || m_Controller != controller)
            return;
    }
    AnimateMaps(time, phase);
}

void HxAnimateMapVisitor::AnimateMaps(boost::posix_time::ptime time,
                                      HxModelController::ComputationPhase phase)
{
    // Taken before `m_Mutex`; code that holds `m_Mutex` must not wait for this one, or two threads
    // could block each other.
    std::lock_guard<std::mutex> pass(m_PassMutex);
    boost::posix_time::ptime lastTime;
    bool sizeChanged = false;
    bool reconnected = false;
    {
        // Takes the pass's own copies and resets the one-time flags in one step, so a `Connect`
        // during the pass sets them for the next pass.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_ActiveSettings = m_Settings;
        m_ActiveSize = {m_Settings.width, m_Settings.height};
        m_PassController = m_Controller;
        lastTime = m_LastTime;
        m_LastTime = time;
        sizeChanged = m_SizeChanged;
        m_SizeChanged = false;
        reconnected = m_Reconnected;
        m_Reconnected = false;
    }
    // Recording may have been disconnected after `OnStepDone` checked it.
    if (m_PassController == nullptr)
        return;
    LandweaveSDK::HxSimulationProgress progress = m_PassController->m_Progress;

    // Used by `ComputeFrameSize` for a layer with a cell size of 0 when one pixel per cell is
    // asked for. The first "RegionBlock" with a "RegionMap" port gives the value; 100 stays when
    // none does or its layer cannot be made.
    m_ReferenceCellSize = 100.0;
    if (m_ActiveSettings.width == -1 && m_ActiveSettings.height == -1)
    {
        for (HxElementaryModelBlock* block : m_PassController->GetElementaryModelBlocks())
        {
            if (std::string(block->GetTypeName()) != "RegionBlock")
                continue;
            HxOutputPortBase* port = block->GetOutputPort("RegionMap");
            if (port == nullptr)
                continue;
            HxCreateGridLayer factory(port, -1);
            if (auto layer = factory.CreateLayer(nullptr))
                m_ReferenceCellSize = layer->GetCellSize();
            break;
        }
    }

    // A changed frame size starts anew as well: its not-a-date-time last time compares false, so
    // by comparison alone new frames would join files of the old size.
    m_Restart = phase == HxModelController::EReset || sizeChanged || time < lastTime;
    // A step reported twice for one time gives one frame: passes at days 10, 11 and 11 leave two
    // frames, the second drawn anew. A pass at day 10 after that goes back in time and restarts
    // the files.
    m_ReplaceLast = phase != HxModelController::EReset && time == lastTime;
    m_PassTime = time;
    // A failure is told once a run: a run starts with recording switched on or with a file started
    // anew.
    if (reconnected || m_Restart)
        m_Reported.clear();
    m_Failures.clear();

    size_t count = 0;
    for (const auto& entry : m_ActiveSettings.maps)
        count += entry.second.size();
    progress.Reset("Animating maps", static_cast<int32_t>(count), std::string());
    // Points to a local object, so it has to be null again on every way out, also when the
    // traversal throws.
    m_Progress = &progress;
    try
    {
        m_PassController->TraverseMaps(*this);
    }
    catch (...)
    {
        m_Progress = nullptr;
        throw;
    }
    progress.Completed();
    m_Progress = nullptr;
    // The failures of a pass are gathered and told in one message, after the traversal, so that no
    // box interrupts it.
    if (!m_Failures.empty())
    {
        std::string text = "These maps could not be added to their animations:";
        for (const std::string& failure : m_Failures)
            text += "\n" + failure;
        text += "\nThe run goes on without them; the frames written before stay in their files.";
        m_Failures.clear();
        LandweaveLib::UI::ShowMessageBox(text, std::string(),
                                         LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONEXCLAMATION);
    }
}

// Gives null for an element without a block, one that is not among the chosen maps, or a port that
// is not found; the `Visit` overloads then skip the map. `blockId` is set as soon as the block is
// known.
HxOutputPortBase* HxAnimateMapVisitor::ChosenOutputPort(HxMapElement& element, std::string& blockId) const
{
    HxElementaryModelBlock* block = element.GetModelBlock();
    if (block == nullptr || m_PassController == nullptr)
        return nullptr;
    blockId = block->GetXmlID();
    const auto chosen = m_ActiveSettings.maps.find(blockId);
    if (chosen == m_ActiveSettings.maps.end() || chosen->second.count(element.GetID()) == 0)
        return nullptr;
    return m_PassController->FindOutputPort(element.GetID().name, blockId);
}

void HxAnimateMapVisitor::Visit(HxNetworkMapElement& element)
{
    std::string blockId;
    HxOutputPortBase* port = ChosenOutputPort(element, blockId);
    if (port == nullptr)
        return;

    HxCreateNetworkLayerFromOutputPort factory(element.GetDisplayName(), port, element.GetID().index);
    factory.ApplyElementSettings(element);
    boost::intrusive_ptr<HxLayer> layer;
    try
    {
        layer = factory.CreateLayer(nullptr);
    }
    catch (const std::exception&)
    {
        // Skipped without a message, as a map without a port.
    }
    // The cast of a null layer is null too, so this also covers a layer that could not be made.
    auto* network = dynamic_cast<HxNetworkLayer*>(layer.get());
    if (network == nullptr)
        return;
    // The node colours first when nodes are shown, then the link colours when links are shown.
    std::vector<uint32_t> legendColours;
    for (const auto& [shown, type] : {std::pair<bool, int>{element.ShowNodes(), 2}, {element.ShowLinks(), 0}})
        if (shown)
        {
            const std::vector<uint32_t>& colours = network->GetLegend(type).GetColorItems();
            legendColours.insert(legendColours.end(), colours.begin(), colours.end());
        }
    // The layer reads the network under the network's lock while it draws.
    AddFrame(element, blockId, *layer, HxAnimationFrames::BuildPalette(legendColours));
}

// One folder for each block below `folder`: "out", "B1" and "Depth" give out/B1/Depth.gif. Block
// id and name are cleaned separately, so the separators between the parts stay.
std::string HxAnimateMapVisitor::GetFileName(const std::string& folder, const std::string& blockId,
                                             const std::string& displayName)
{
    return (boost::filesystem::path(folder) /
            LandweaveLib::File::ReplaceInvalidFileSystemCharacters(blockId) /
            (LandweaveLib::File::ReplaceInvalidFileSystemCharacters(displayName) + ".gif"))
        .string();
}

void HxAnimateMapVisitor::Visit(HxRasterMapElement& element)
{
    std::string blockId;
    HxOutputPortBase* port = ChosenOutputPort(element, blockId);
    if (port == nullptr)
        return;

    HxCreateGridLayer factory(port, element.GetID().index);
    boost::intrusive_ptr<HxLayer> layer;
    try
    {
        // Inside the `try` together with the creation, so that an exception over the legend also
        // skips just this map.
        factory.SetLegendFileName(element.GetLegendFile());
        layer = factory.CreateLayer(nullptr);
    }
    catch (const std::exception&)
    {
        // A map whose layer cannot be made is skipped without a message, as one without a port.
    }
    if (!layer)
        return;
    std::vector<uint32_t> legendColours;
    for (const HxMapLegend* legend : layer->GetLegends())
        if (legend != nullptr)
            legendColours.insert(legendColours.end(), legend->GetColorItems().begin(),
                                 legend->GetColorItems().end());
    AddFrame(element, blockId, *layer, HxAnimationFrames::BuildPalette(legendColours));
}

void HxAnimateMapVisitor::AddFrame(const HxMapElement& element, const std::string& blockId, HxLayer& layer,
                                   const std::vector<GifColour>& palette)
{
    const HxWorldRect extent = layer.GetExtent();
    int width = 0;
    int height = 0;
    // An extent or size that gives no frame skips the map without a message and without touching
    // its file.
    if (!HxAnimationFrames::ComputeFrameSize(extent, layer.GetCellSize(), m_ReferenceCellSize,
                                             m_ActiveSettings.width, m_ActiveSettings.height, width, height))
        return;

    const std::string file = GetFileName(m_ActiveSettings.folder, blockId, element.GetDisplayName());
    const std::string label = blockId + " - " + element.GetDisplayName();
    std::string failure;
    boost::system::error_code error;
    const boost::filesystem::path folder = boost::filesystem::path(file).parent_path();
    boost::filesystem::create_directories(folder, error);
    if (error)
        failure = "'" + folder.string() + "': " + error.message();
    else if (m_Restart)
    {
        // The cached entry goes with the file it describes. A file that does not exist is no error
        // for `remove`, so the first pass of a run gets through as well.
        m_Files.entries.erase(file);
        boost::filesystem::remove(file, error);
        if (error)
            failure = "'" + file + "': " + error.message();
    }
    if (failure.empty())
    {
        HxDrawingSurface surface(width, height, extent);
        // White shows wherever the layer draws nothing, and it is the first entry of the palette.
        surface.Fill(0x00FFFFFFu);
        HxPixel2WorldCoorConv conversion;
        conversion.SetPixel2WorldConv(surface.GetPixelRect(), extent);
        layer.Draw(surface, conversion);
        {
            // The canvas has a block of its own so that it is gone before the pixels are read
            // below.
            HxCanvas canvas(surface);
            // Only the date is written, as in "Depth 2020-Jan-31", so steps within one day carry
            // the same text.
            canvas.TextOut(0, 0,
                           element.GetDisplayName() + " " + boost::gregorian::to_simple_string(m_PassTime.date()));
        }
        surface.BeginPixelAccess();
        AnimGif::RgbImage image;
        image.width = width;
        image.height = height;
        // The cast comes first because the product of two sides of up to 65535 does not fit an
        // `int`.
        image.pixels.reserve(size_t(width) * height);
        for (int y = 0; y < height; ++y)
            image.pixels.insert(image.pixels.end(), surface.Row(y), surface.Row(y) + width);
        surface.EndPixelAccess();
        std::string reason;
        // `m_Files` lives across passes, which lets the next frame of this file go in place.
        if (!HxAnimationFrames::AppendFrame(file, image, palette, m_ReplaceLast, &m_Files, &reason))
            failure = "'" + file + "': " + reason;
    }
    // Each file is named once a run; the run goes on without its frames.
    if (!failure.empty() && m_Reported.insert(file).second)
        m_Failures.push_back(label + ": " + failure);

    // Counts a map whose frame failed as well, so that the progress keeps step with the number of
    // maps.
    if (m_Progress != nullptr)
        m_Progress->Next(label);
}
