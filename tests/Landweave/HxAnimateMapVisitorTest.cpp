/*
 * Checks the map animation by driving it as a model run would: a test emits the controller's step
 * signal, then reads the GIF from disk and decodes its pixels. The frame functions (size, palette,
 * appending) are first tested on their own with made-up images, where a file cache decides between
 * adding in place and rewriting the whole file. The fixture's tests then connect a visitor to a
 * controller holding a raster block and follow the frame count through updates, steps, resets and
 * failed writes. A last test does the same with a road network, which reaches the visitor through
 * a custom network type registered for its output port. Signals run on the calling thread here, so
 * a file can be read as soon as an emit returns.
 */
#include "HxAnimateMapVisitor.h"
#include "AnimationTestSupport.h"

#include "LandweaveTestSupport.h"

#include "LandweaveLib/HxExtentInfo.h"
#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxNetwork2.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCreateNetworkLayer.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxNetworkMapElement.h"
#include "LandweaveSDK/HxOutputPort.h"
#include "LandweaveSDK/HxRasterMapElement.h"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <sys/resource.h>

namespace HxAnimateMapVisitorTests
{

namespace fs = boost::filesystem;
using AnimationTest::ColourOf;
using AnimationTest::kColours;
using AnimationTest::MapBlock;
using AnimGif::GifAnimation;
using AnimGif::GifColour;
using boost::posix_time::ptime;
using LandweaveLib::MapData::HxExtentInfo;
using LandweaveLib::MapData::HxRasterMap;
using MapID = HxMapElement::MapID;

namespace
{
// Midnight on 1 January of the year; the tests care about the order of these times, not the
// distance between them.
ptime Year(int year)
{
    return ptime(boost::gregorian::date(static_cast<unsigned short>(year), 1, 1));
}

// GoogleTest builds a new fixture for each test, so the folder, controller and visitor start
// fresh. Members are destroyed in reverse order: the visitor goes before the controller it is
// connected to, and the temporary folder goes last.
class AnimateMapVisitorTest : public ::testing::Test
{
protected:
    AnimateMapVisitorTest()
    {
        // Paired with Destroy in the destructor, so the drivers are set up and torn down once per
        // test.
        LandweaveLib::MapData::HxSupportedDrivers::Init();
        HxMapLegend legend;
        legend.CreateLegend({"grass", "forest", "water"}, kColours);
        // EXPECT rather than ASSERT, because a fatal assertion returns from the function, which
        // GoogleTest does not allow in a constructor.
        EXPECT_TRUE(legend.Write(dir.File("landuse.txt").c_str()));
        // The fixture never deletes the block; it hands it to the controller and keeps the pointer
        // to change the map between steps.
        block = new MapBlock(dir.File("landuse.txt"));
        controller.AddModelBlock(*block);
        HxAnimateMapVisitor::Settings settings;
        // The key is the block's name and becomes the subfolder, while the map is chosen by its
        // ID. The file is named after the map's title, hence "Land_use/Land use.gif" in File().
        settings.maps["Land_use"] = {MapID("LandUse")};
        // The folder is not made here; the visitor has to create it with its first frame.
        settings.folder = dir.File("movies");
        visitor.SetSettings(settings);
    }
    ~AnimateMapVisitorTest() override { LandweaveLib::MapData::HxSupportedDrivers::Destroy(); }

    std::string File() const { return dir.File("movies/Land_use/Land use.gif"); }
    // Parses the file again on each call, so a result held from before a step does not change with
    // the file. A failed read is recorded, but the test goes on with whatever was parsed.
    GifAnimation Read() const
    {
        GifAnimation animation;
        EXPECT_TRUE(AnimGif::ReadGifFile(File(), animation));
        return animation;
    }
    /// The colour of the frame's pixel (x, y).
    static GifColour Pixel(const GifAnimation& animation, size_t frame, int x, int y)
    {
        std::vector<uint8_t> indices;
        EXPECT_TRUE(AnimGif::DecodeFrame(animation.frames[frame], indices));
        // A frame's own colour table, when it has one, takes the place of the global one.
        const auto& table = animation.frames[frame].localColours.empty()
                                ? animation.globalColours
                                : animation.frames[frame].localColours;
        // Indices run row by row from the top: in a frame 800 wide, pixel (60, 100) is index 100 *
        // 800 + 60 = 80060. Both at() calls throw on a bad index, which fails the test instead of
        // reading past the end.
        return table.at(indices.at(size_t(y) * animation.frames[frame].width + x));
    }
    // Fill changes the map that gets drawn, and m_Shift is kept equal to it so that ClassAt
    // answers for the same map. Setting m_Shift alone changes the expected classes without
    // touching the map.
    void Shift(int shift)
    {
        block->Fill(shift);
        block->m_Shift = shift;
    }
    // Stands in for one pass of the model. EStep is the default phase, so a call with just a time
    // is a normal step.
    void Step(ptime time, HxModelController::ComputationPhase phase = HxModelController::EStep)
    {
        controller.m_StepDone.emit(time, phase);
    }

    LandweaveTest::TempDir dir;
    HxModelController controller;
    MapBlock* block = nullptr;
    HxAnimateMapVisitor visitor;
};
} // namespace

// Each case gives a world size, a cell size with a reference size to fall back on, and the wanted
// frame. With a positive frame size the world's proportions are kept and the tighter side decides:
// 1000 x 500 in 800 x 600 is held by the width and gives 800 x 400, while 500 x 1000 is held by
// the height and gives 300 x 600. A frame size of -1 asks for one pixel a cell.
TEST(AnimationFrames, FrameSizes)
{
    const struct
    {
        // The reference counts when the cell size is 0: 1000 / 30 + 0.99 = 34.32 gives 34 pixels.
        // A negative cell size does not fall back but fails, as does 0 for both.
        double worldWidth, worldHeight, cellSize, reference;
        int width, height;
        // Whether a size can be made at all. A world of 100000 x 1 fails because its height would
        // be 800 * 0.00001 = 0.008 pixels.
        bool made;
        int frameWidth, frameHeight;
    } cases[] = {
        {1000, 500, 50, 100, 800, 600, true, 800, 400},
        {500, 1000, 50, 100, 800, 600, true, 300, 600},
        {1000, 500, 50, 100, 1024, 768, true, 1024, 512},
        // Rounding the computed side: 800 × 0.3333 = 266.67 → 267; 600 / 2.0005 = 299.93 → 300.
        {1500, 500, 50, 100, 800, 600, true, 800, 267},
        {1000, 2001, 50, 100, 800, 600, true, 300, 600},
        // Actual size: cells + 0.99, truncated.
        {1000, 500, 30, 100, -1, -1, true, 34, 17},
        {1000, 500, 0, 30, -1, -1, true, 34, 17},
        {1000, 500, 0, 100, -1, -1, true, 10, 5},
        {1000, 500, -5, 100, -1, -1, false, 0, 0},
        {1000, 500, 0, 0, -1, -1, false, 0, 0},
        // A side below one pixel.
        {100000, 1, 50, 100, 800, 600, false, 0, 0},
        {0, 500, 50, 100, 800, 600, false, 0, 0},
    };
    for (const auto& c : cases)
    {
        int w = -7, h = -7;
        // Left, top, right, bottom, with the top above the bottom. The offsets 10 and 20 keep the
        // corner off the origin, so a calculation that used coordinates instead of differences
        // would show.
        const HxWorldRect extent(10.0, 20.0 + c.worldHeight, 10.0 + c.worldWidth, 20.0);
        EXPECT_EQ(
            HxAnimationFrames::ComputeFrameSize(extent, c.cellSize, c.reference, c.width, c.height, w, h),
            c.made)
            << c.worldWidth << " x " << c.worldHeight << " in " << c.width << " x " << c.height;
        // After a refusal the outputs are not looked at, so the cases promise nothing about their
        // values.
        if (c.made)
        {
            EXPECT_EQ(w, c.frameWidth) << c.worldWidth << " x " << c.worldHeight;
            EXPECT_EQ(h, c.frameHeight) << c.worldWidth << " x " << c.worldHeight;
        }
    }
}

// White and black hold the first two places whether or not the legend names them; a legend colour
// already present is skipped, and the rest keep their order.
TEST(AnimationFrames, PaletteIsWhiteBlackThenTheLegendsColoursOnce)
{
    // Legend colours are 0x00BBGGRR, so 0x0000FF is red. Of the five given, white and black are
    // already there and the second red is a repeat, which leaves four entries.
    const auto palette =
        HxAnimationFrames::BuildPalette({0x0000FFu, 0xFFFFFFu, 0x00FF00u, 0x0000FFu, 0x000000u});
    const std::vector<GifColour> expected{{255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {0, 255, 0}};
    EXPECT_EQ(palette, expected);
}

TEST(AnimationFrames, FramesOfAFewColoursDecodeToTheDrawnPixels)
{
    LandweaveTest::TempDir dir;
    // Five entries: white, black and the three legend colours, few enough to be stored without
    // loss.
    const auto palette = HxAnimationFrames::BuildPalette({0x0000C8u, 0x00A000u, 0xF00000u});
    AnimGif::RgbImage image;
    image.width = 37;
    image.height = 23;
    for (int i = 0; i < image.width * image.height; ++i)
    {
        // Mixes the palette so that neighbouring pixels differ and rows do not line up: pixel 0
        // takes entry 0, pixel 1 entry 7 % 5 = 2, and pixel 38, one below pixel 1, entry (266 + 1)
        // % 5 = 2 after the row shift of 1.
        const GifColour& c = palette[(i * 7 + i / 37) % palette.size()];
        // Image pixels are 0x00RRGGBB, the opposite byte order of the legend's colours.
        image.pixels.push_back((uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue);
    }
    const std::string file = dir.File("a.gif");
    // The last argument asks to add a frame rather than replace the newest. Without a cache the
    // call works from the file on disk, which does not exist yet.
    ASSERT_TRUE(HxAnimationFrames::AppendFrame(file, image, palette, false));
    GifAnimation animation;
    ASSERT_TRUE(AnimGif::ReadGifFile(file, animation));
    ASSERT_EQ(animation.frames.size(), 1u);
    std::vector<uint8_t> indices;
    ASSERT_TRUE(AnimGif::DecodeFrame(animation.frames[0], indices));
    for (size_t i = 0; i < indices.size(); ++i)
    {
        // The first frame relies on the global table, so no choice between tables is needed here.
        const GifColour& c = animation.globalColours[indices[i]];
        ASSERT_EQ((uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue, image.pixels[i])
            << "pixel " << i;
    }
    EXPECT_EQ(animation.comment, "Landweave animation");
    // In a GIF a loop count of 0 means repeating without end.
    EXPECT_EQ(animation.loopCount, 0);

    // A frame of another palette carries its own table; the first keeps the global one.
    const auto other = HxAnimationFrames::BuildPalette({0x123456u});
    // The image still has the colours of the first palette. That does not matter, as this part
    // looks at the tables and not at the pixels.
    ASSERT_TRUE(HxAnimationFrames::AppendFrame(file, image, other, false));
    ASSERT_TRUE(AnimGif::ReadGifFile(file, animation));
    ASSERT_EQ(animation.frames.size(), 2u);
    EXPECT_TRUE(animation.frames[0].localColours.empty());
    EXPECT_FALSE(animation.frames[1].localColours.empty());
}

// A GIF table holds at most 256 colours, so a longer palette cannot be stored as it is and the
// frame needs a table made from its own pixels.
TEST(AnimationFrames, MoreThan255ColoursTakeAPaletteOfTheImageWithDiffusion)
{
    LandweaveTest::TempDir dir;
    std::vector<uint32_t> legend;
    // Multiplying by an odd number modulo 2^24 gives 300 different colours. The first is black,
    // which the palette already has, so it ends up with 2 + 299 = 301 entries.
    for (uint32_t i = 0; i < 300; ++i)
        legend.push_back((i * 0x010203u) & 0xFFFFFFu);
    const auto palette = HxAnimationFrames::BuildPalette(legend);
    ASSERT_GT(palette.size(), 255u);
    AnimGif::RgbImage image;
    image.width = 300;
    image.height = 10;
    // Column x takes palette entry x, so the image really uses 300 colours. With fewer than 256 in
    // use, the size check below would prove little.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 300; ++x)
            image.pixels.push_back((uint32_t(palette[x].red) << 16) | (uint32_t(palette[x].green) << 8) |
                                   palette[x].blue);
    const std::string file = dir.File("many.gif");
    ASSERT_TRUE(HxAnimationFrames::AppendFrame(file, image, palette, false));
    GifAnimation animation;
    ASSERT_TRUE(AnimGif::ReadGifFile(file, animation));
    ASSERT_EQ(animation.globalColours.size(), 256u);
    // The table is the image's own, not the first 256 entries of the given palette.
    EXPECT_FALSE(std::equal(animation.globalColours.begin(), animation.globalColours.end(), palette.begin()));
}

namespace
{
/// An image of `width` × `height` whose pixels take the colours of `palette` in a pattern set by
/// `seed`; a `seed` above 1000 makes noise that compresses badly.
AnimGif::RgbImage PatternImage(int width, int height, const std::vector<GifColour>& palette, int seed)
{
    AnimGif::RgbImage image;
    image.width = width;
    image.height = height;
    // Unsigned arithmetic wraps by definition, so a seed gives the same image on each run and
    // platform.
    uint32_t state = static_cast<uint32_t>(seed) * 2654435761u + 1u;
    for (int i = 0; i < width * height; ++i)
    {
        state = state * 1664525u + 1013904223u;
        // Noise takes the top 8 bits of the state, because the low bits of such a generator repeat
        // after short cycles. The other pattern is made of blocks 5 pixels wide and 3 high, moved
        // on by the seed: with seed 1 and five colours, pixel (10, 3) takes entry (2 + 1 + 1) % 5
        // = 4.
        const size_t k = seed > 1000 ? (state >> 24) % palette.size()
                                     : static_cast<size_t>((i % width) / 5 + (i / width) / 3 + seed) % palette.size();
        const GifColour& c = palette[k];
        image.pixels.push_back((uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue);
    }
    return image;
}

std::string FileBytes(const std::string& path)
{
    return LandweaveTest::ReadTextFile(path);
}

/// Limits the size of every file this process writes to `bytes` while it lives; a write beyond
/// fails with "File too large" instead of raising the signal.
class FileSizeLimit
{
public:
    // The limit holds for the whole process, including other files it writes, so an instance
    // should live just around the call under test.
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Ignored before the limit is lowered: by default this signal ends the process, and the
        // tests need the write to return EFBIG.
        m_Signal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_Previous);
        rlimit limit = m_Previous;
        // Only the soft limit changes. The hard limit stays, so the destructor can raise the soft
        // one again without special rights.
        limit.rlim_cur = bytes;
        EXPECT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
    }
    ~FileSizeLimit()
    {
        // Undone in reverse order: the limit is lifted while the signal is still ignored, then the
        // earlier handler returns.
        setrlimit(RLIMIT_FSIZE, &m_Previous);
        std::signal(SIGXFSZ, m_Signal);
    }
    // A copy would restore the limit a second time, perhaps while another instance still relies on
    // its own.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_Previous{};
    void (*m_Signal)(int) = SIG_DFL;
};
} // namespace

TEST(AnimationFrames, FramesAddedInPlaceLeaveTheBytesOfAFileWrittenWhole)
{
    // The same passes into a file the animation keeps track of (frames added in place) and into a
    // file read and written whole every time: after each pass both hold the same bytes, and a
    // valid GIF.
    LandweaveTest::TempDir dir;
    const auto palette = HxAnimationFrames::BuildPalette({0x0000C8u, 0x00A000u, 0xF00000u});
    const auto other = HxAnimationFrames::BuildPalette({0x123456u, 0x654321u});
    std::vector<uint32_t> many;
    for (uint32_t i = 0; i < 300; ++i)
        many.push_back((i * 0x010203u) & 0xFFFFFFu);
    const auto manyColours = HxAnimationFrames::BuildPalette(many);
    const struct
    {
        const char* what;
        AnimGif::RgbImage image;
        // A reference, so the palettes must outlive the table; they are locals declared before it.
        const std::vector<GifColour>& palette;
        bool replaceLast;
        // The number of frames expected after the pass. Replacing keeps the count, adding raises
        // it by one, and a new image size drops it to 1.
        size_t frames;
    } passes[] = {
        {"first", PatternImage(61, 37, palette, 0), palette, false, 1},
        {"replace the only frame", PatternImage(61, 37, palette, 1), palette, true, 1},
        {"add", PatternImage(61, 37, palette, 2), palette, false, 2},
        {"add", PatternImage(61, 37, palette, 3), palette, false, 3},
        {"replace the newest", PatternImage(61, 37, palette, 4), palette, true, 3},
        {"replace by a larger frame", PatternImage(61, 37, palette, 2001), palette, true, 3},
        {"replace by a smaller frame", PatternImage(61, 37, palette, 5), palette, true, 3},
        {"another palette, a table of its own", PatternImage(61, 37, other, 6), other, false, 4},
        {"more than 255 colours", PatternImage(61, 37, manyColours, 7), manyColours, false, 5},
        {"replace the newest again", PatternImage(61, 37, palette, 8), palette, true, 5},
        {"another size starts anew", PatternImage(30, 20, palette, 9), palette, false, 1},
        {"add", PatternImage(30, 20, palette, 10), palette, false, 2},
    };
    const std::string inPlace = dir.File("in-place.gif");
    const std::string whole = dir.File("whole.gif");
    // Shared by all passes and given to the in-place file only, so the two files take different
    // paths with the same input.
    HxAnimationFrames::FileCache cache;
    for (const auto& pass : passes)
    {
        SCOPED_TRACE(pass.what);
        std::string reason;
        // The reason is filled for the failure message; in this test each pass is expected to
        // succeed.
        ASSERT_TRUE(HxAnimationFrames::AppendFrame(inPlace, pass.image, pass.palette, pass.replaceLast, &cache,
                                                   &reason))
            << reason;
        ASSERT_TRUE(HxAnimationFrames::AppendFrame(whole, pass.image, pass.palette, pass.replaceLast));
        // Comparing bytes catches what a decoder would overlook, such as remains of a longer frame
        // after a shorter one replaced it.
        ASSERT_EQ(FileBytes(inPlace), FileBytes(whole));
        GifAnimation animation;
        ASSERT_TRUE(AnimGif::ReadGifFile(inPlace, animation));
        ASSERT_EQ(animation.frames.size(), pass.frames);
        std::vector<uint8_t> newest;
        ASSERT_TRUE(AnimGif::DecodeFrame(animation.frames.back(), newest));
        // Delays are in hundredths of a second: the newest frame stays for 2 seconds and the
        // others for half a second. Adding a frame therefore also has to change the delay of the
        // one before it.
        for (size_t i = 0; i < animation.frames.size(); ++i)
            EXPECT_EQ(animation.frames[i].delay, i + 1 == animation.frames.size() ? 200 : 50) << i;
    }
    // The in-place writes never went through the whole-file path again: the cache knows the file.
    EXPECT_EQ(cache.entries.count(inPlace), 1u);
}

TEST(AnimationFrames, AFrameThatCannotBeWrittenLeavesTheFramesBeforeItAndSaysWhy)
{
    LandweaveTest::TempDir dir;
    const auto palette = HxAnimationFrames::BuildPalette({0x0000C8u, 0x00A000u, 0xF00000u});
    // Taken from the system rather than spelled out, so the comparison holds whatever wording the
    // platform uses.
    const std::string tooLarge = std::system_category().message(EFBIG);
    // No room for one more frame, nor for a newest frame larger than the one it replaces; in place
    // and written whole (a file the animation does not know).
    const struct
    {
        const char* what;
        bool replaceLast;
        // Whether the cache still has its entry for the file when the write fails.
        bool known;
    } cases[] = {{"adding in place", false, true},
                 {"replacing in place", true, true},
                 {"adding to a file read again", false, false},
                 {"replacing in a file read again", true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The name comes from the case, which gives four separate files; the count after the loop
        // relies on that.
        const std::string file = dir.File(std::string(c.what) + ".gif");
        HxAnimationFrames::FileCache cache;
        for (int seed : {0, 1, 2})
            ASSERT_TRUE(HxAnimationFrames::AppendFrame(file, PatternImage(61, 37, palette, seed), palette, false,
                                                       &cache));
        // With the entry gone, the next call has to read the file from disk, as it would for a
        // file left by an earlier session.
        if (!c.known)
            cache.entries.clear();
        const std::string before = FileBytes(file);
        std::string reason;
        {
            // The 20 spare bytes let a write get a little way past the old end before it fails, so
            // the test also covers undoing a partly written frame.
            FileSizeLimit limit(before.size() + 20);
            // Noise compresses badly, so this frame is larger than the patterned one it would
            // replace and does not fit in either mode.
            EXPECT_FALSE(HxAnimationFrames::AppendFrame(file, PatternImage(61, 37, palette, 2001), palette,
                                                        c.replaceLast, &cache, &reason));
        }
        EXPECT_EQ(reason, tooLarge);
        // Also true for a replacement: the old newest frame has to survive when the new one cannot
        // be written.
        EXPECT_EQ(FileBytes(file), before);

        // With room again the frame follows the three before it.
        ASSERT_TRUE(HxAnimationFrames::AppendFrame(file, PatternImage(61, 37, palette, 3), palette, false, &cache));
        GifAnimation animation;
        ASSERT_TRUE(AnimGif::ReadGifFile(file, animation));
        // The failed attempt counts for nothing: three frames from before plus this one, for both
        // the adding and the replacing cases.
        EXPECT_EQ(animation.frames.size(), 4u);
    }
    // Nothing but the animations is left in the folder: no temporary file stays behind.
    size_t files = 0;
    for (fs::directory_iterator it(dir.Path()), end; it != end; ++it)
        ++files;
    // One for each of the four cases.
    EXPECT_EQ(files, 4u);

    // A folder in the file's place.
    const std::string folder = dir.File("folder.gif");
    fs::create_directories(folder);
    std::string reason;
    HxAnimationFrames::FileCache cache;
    EXPECT_FALSE(HxAnimationFrames::AppendFrame(folder, PatternImage(61, 37, palette, 0), palette, false,
                                                &cache, &reason));
    // Opening a directory for writing fails with EISDIR, and that error has to reach the caller
    // unchanged.
    EXPECT_EQ(reason, std::system_category().message(EISDIR));
    // A fallback that deleted or renamed over the target would lose the folder.
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(AnimateMapVisitorTest, UpdatesReplaceTheNewestFrameAndStepsAddFrames)
{
    ASSERT_TRUE(visitor.Connect(controller));
    // An update normally replaces the newest frame, but with no frame yet it makes the first one.
    Step(Year(2010), HxModelController::EUpdate);
    Shift(1);
    Step(Year(2011));
    Shift(2);
    Step(Year(2012));
    // The final update draws another map at the second step's time.
    Shift(0);
    // The count goes 1, 2, 3 over the first three passes and stays at 3 here, since this update
    // replaces the frame of 2012.
    Step(Year(2012), HxModelController::EUpdate);

    const GifAnimation animation = Read();
    ASSERT_EQ(animation.frames.size(), 3u);
    EXPECT_EQ(animation.width, 800);
    EXPECT_EQ(animation.height, 400);
    EXPECT_EQ(animation.comment, "Landweave animation");
    EXPECT_EQ(animation.loopCount, 0);
    // Half a second for the earlier frames and two seconds for the last, so the final state can be
    // looked at before the loop restarts.
    const std::vector<uint16_t> delays{50, 50, 200};
    for (size_t i = 0; i < animation.frames.size(); ++i)
    {
        EXPECT_EQ(animation.frames[i].delay, delays[i]);
        // Disposal 2 clears the frame's area to the background before the next one is shown.
        EXPECT_EQ(animation.frames[i].disposal, 2);
        EXPECT_TRUE(animation.frames[i].hasControl);
    }
    // Cell interiors (40 pixels a cell) hold the legend colours of each frame's map.
    const int shifts[] = {0, 1, 0};
    for (size_t frame = 0; frame < 3; ++frame)
    {
        // The last frame expects shift 0, not 2, because the update replaced it. Just m_Shift is
        // set, so the block serves as the reference and its map stays as it was.
        block->m_Shift = shifts[frame];
        // Cell (2, 8) has its middle at pixel (8 * 40 + 20, 2 * 40 + 20) = (340, 100). Sampling
        // the middle avoids the cell borders, and starting at row 2 stays below the label.
        for (uint32_t r : {2u, 9u})
            for (uint32_t c : {1u, 8u, 15u, 19u})
                EXPECT_EQ(Pixel(animation, frame, int(c) * 40 + 20, int(r) * 40 + 20),
                          ColourOf(kColours[block->ClassAt(r, c)]))
                    << "frame " << frame << ", cell " << r << ", " << c;
    }
    // The label's black text at the top left.
    int black = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 100; ++x)
            black += Pixel(animation, 2, x, y) == GifColour{0, 0, 0};
    // A loose threshold out of 1200 pixels, because the exact count depends on how the label's
    // text is drawn.
    EXPECT_GT(black, 20);
}

// Two maps are recorded so that the test can tell a failure of both from a failure of one. The
// report is tied to the run: it appears at the first failing pass and not again until a reset or a
// new Connect.
TEST_F(AnimateMapVisitorTest, FramesThatCannotBeWrittenAreToldOnceARunAndTheRunGoesOn)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    auto* water = new MapBlock(dir.File("landuse.txt"), "Water");
    controller.AddModelBlock(*water);
    // Settings are copied, changed and set back as a whole, which keeps the first map and the
    // folder.
    HxAnimateMapVisitor::Settings settings = visitor.GetSettings();
    settings.maps["Water"] = {MapID("LandUse")};
    visitor.SetSettings(settings);
    const std::string waterFile = dir.File("movies/Water/Land use.gif");
    // Returns 0 for a file that cannot be read, so a missing file shows up as a wrong count.
    auto frames = [](const std::string& file)
    {
        GifAnimation animation;
        return AnimGif::ReadGifFile(file, animation) ? animation.frames.size() : size_t{0};
    };
    ASSERT_TRUE(visitor.Connect(controller));
    Step(Year(2010));
    Step(Year(2011));
    ASSERT_EQ(frames(File()), 2u);
    ASSERT_EQ(frames(waterFile), 2u);
    EXPECT_TRUE(boxes.boxes.empty());

    // No room for a frame more: both maps are named with the reason in one box, once a run.
    {
        // The limit equals the file's present size, so nothing can be added to it.
        FileSizeLimit limit(fs::file_size(File()));
        Step(Year(2012));
        // A second failing pass in the same run, which must not bring up another box.
        Step(Year(2013));
    }
    ASSERT_EQ(boxes.boxes.size(), 1u);
    const std::string tooLarge = std::system_category().message(EFBIG);
    EXPECT_EQ(boxes.boxes[0].text, "These maps could not be added to their animations:\n"
                                   "Land_use - Land use: '" + File() + "': " + tooLarge + "\n"
                                   "Water - Land use: '" + waterFile + "': " + tooLarge + "\n"
                                   "The run goes on without them; the frames written before stay in their files.");
    EXPECT_EQ(boxes.boxes[0].style, LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONEXCLAMATION);
    EXPECT_EQ(frames(File()), 2u);
    EXPECT_EQ(frames(waterFile), 2u);
    // With room again the run's frames follow.
    Step(Year(2014));
    // The third frame is that of 2014; the years 2012 and 2013 are simply absent.
    EXPECT_EQ(frames(File()), 3u);
    EXPECT_EQ(frames(waterFile), 3u);
    EXPECT_EQ(boxes.boxes.size(), 1u);

    // A folder that cannot be made: a file in its place. The other map goes on; a new run (a reset)
    // tells it again, once.
    fs::remove_all(dir.File("movies/Water"));
    // A plain file where the folder should be makes creating the folder fail, whatever the user's
    // rights.
    LandweaveTest::WriteTextFile(dir.File("movies/Water"), "in the way");
    // The reset restarts the other map's file, so this pass and the next bring it to the two
    // frames checked below.
    Step(Year(2010), HxModelController::EReset);
    Step(Year(2011));
    ASSERT_EQ(boxes.boxes.size(), 2u);
    // The text is checked up to the colon, as the reason depends on the system. It names the
    // folder, not the GIF, because that is what failed.
    EXPECT_NE(boxes.boxes[1].text.find("Water - Land use: '" + dir.File("movies/Water") + "': "), std::string::npos)
        << boxes.boxes[1].text;
    EXPECT_EQ(boxes.boxes[1].text.find("Land_use - "), std::string::npos) << boxes.boxes[1].text;
    EXPECT_EQ(frames(File()), 2u);
    // Recording switched on again starts another run.
    ASSERT_TRUE(visitor.Connect(controller));
    Step(Year(2012));
    EXPECT_EQ(boxes.boxes.size(), 3u);
    // Connecting again renews the report but does not restart the animation: the time moves on
    // from 2011 to 2012, so the frame is added.
    EXPECT_EQ(frames(File()), 3u);
}

TEST_F(AnimateMapVisitorTest, ResetsEarlierTimesAndSizeChangesStartAnew)
{
    ASSERT_TRUE(visitor.Connect(controller));
    Step(Year(2010), HxModelController::EUpdate);
    Step(Year(2011));
    Step(Year(2012));
    ASSERT_EQ(Read().frames.size(), 3u);

    // The reset pass itself draws, so the file restarts with one frame instead of being left
    // empty.
    Step(Year(2010), HxModelController::EReset);
    EXPECT_EQ(Read().frames.size(), 1u);
    Step(Year(2011));
    Step(Year(2012));
    ASSERT_EQ(Read().frames.size(), 3u);

    // No reset this time: 2011 lies before the newest frame's 2012, and that alone starts the file
    // again.
    Step(Year(2011));
    EXPECT_EQ(Read().frames.size(), 1u);
    Step(Year(2012));
    ASSERT_EQ(Read().frames.size(), 2u);

    // A new frame size, connected again, starts anew although the time goes on.
    HxAnimateMapVisitor::Settings settings = visitor.GetSettings();
    // Negative sizes ask for one pixel a cell instead of fitting the map into a given frame.
    settings.width = settings.height = -1;
    visitor.SetSettings(settings);
    ASSERT_TRUE(visitor.Connect(controller));
    Step(Year(2013));
    GifAnimation animation = Read();
    // The frames of a GIF share one canvas here, so an image of another size cannot join the old
    // ones.
    ASSERT_EQ(animation.frames.size(), 1u);
    // Actual size: 20 × 10 cells of 50 units.
    EXPECT_EQ(animation.width, 20);
    EXPECT_EQ(animation.height, 10);
    // A single frame is also the newest one, so it gets the long delay.
    EXPECT_EQ(animation.frames[0].delay, 200);
}

TEST_F(AnimateMapVisitorTest, AnUnreadableFileGivesAOneFrameFile)
{
    fs::create_directories(fs::path(File()).parent_path());
    // The text begins with a valid GIF signature, so the rest has to be parsed before the file can
    // be rejected.
    LandweaveTest::WriteTextFile(File(), "GIF89a not really");
    ASSERT_TRUE(visitor.Connect(controller));
    Step(Year(2010));
    Step(Year(2011));
    // One frame from each pass: the first replaces the broken file and the second adds to it.
    EXPECT_EQ(Read().frames.size(), 2u);
}

TEST_F(AnimateMapVisitorTest, ConnectDisconnectAndClear)
{
    // Not connected: the worker's passes draw nothing.
    Step(Year(2010));
    EXPECT_FALSE(fs::exists(File()));

    EXPECT_TRUE(visitor.Connect(controller));
    EXPECT_TRUE(visitor.IsConnected());
    // Connecting again keeps one connection: one pass, one frame.
    EXPECT_TRUE(visitor.Connect(controller));
    Step(Year(2010));
    Step(Year(2011));
    // Were there two connections, each pass would run twice, although the visitor would still
    // report itself as connected.
    EXPECT_EQ(Read().frames.size(), 2u);

    visitor.Disconnect();
    EXPECT_FALSE(visitor.IsConnected());
    Step(Year(2012));
    EXPECT_EQ(Read().frames.size(), 2u);

    EXPECT_TRUE(visitor.Connect(controller));
    Step(Year(2012));
    // Disconnecting does not end the animation: 2012 follows 2011, so the frame is added to the
    // two already in the file.
    EXPECT_EQ(Read().frames.size(), 3u);

    const HxAnimateMapVisitor::Settings before = visitor.GetSettings();
    // Clear drops the connection and the chosen maps but keeps the folder and size, so the next
    // selection starts from the same options.
    visitor.Clear();
    EXPECT_FALSE(visitor.IsConnected());
    const HxAnimateMapVisitor::Settings after = visitor.GetSettings();
    EXPECT_TRUE(after.maps.empty());
    EXPECT_EQ(after.folder, before.folder);
    EXPECT_EQ(after.width, before.width);
    Step(Year(2013));
    EXPECT_EQ(Read().frames.size(), 3u);
}

TEST_F(AnimateMapVisitorTest, AVisitorDestroyedBeforeTheControllerLeavesAHarmlessConnection)
{
    {
        // Uses the fixture's settings but connects by itself. The fixture's own visitor stays
        // unconnected, so a file at this path could come from this one alone.
        HxAnimateMapVisitor shortLived;
        shortLived.SetSettings(visitor.GetSettings());
        ASSERT_TRUE(shortLived.Connect(controller));
    }
    // The emit must not reach the destroyed visitor; a callback still bound to it would use freed
    // memory.
    Step(Year(2010));
    EXPECT_FALSE(fs::exists(File()));
}

// Names come from the model, so a separator inside one must not turn into a folder level or lead
// out of the chosen folder.
TEST(AnimateMapVisitor, FileNamesReplaceInvalidCharacters)
{
    EXPECT_EQ(HxAnimateMapVisitor::GetFileName("/m", "Land_use", "Land use"), "/m/Land_use/Land use.gif");
    const std::string name = HxAnimateMapVisitor::GetFileName("/m", "a/../b", "x: y/z");
    EXPECT_EQ(name.find("/../"), std::string::npos);
    // Going up twice from the file arrives at "/m", so block and map each became exactly one path
    // component.
    EXPECT_EQ(fs::path(name).parent_path().parent_path().string(), "/m");
}

TEST_F(AnimateMapVisitorTest, AFileChangedBetweenPassesIsReadAgain)
{
    ASSERT_TRUE(visitor.Connect(controller));
    Step(Year(2010));
    Step(Year(2011));
    Step(Year(2012));
    ASSERT_EQ(Read().frames.size(), 3u);

    // Someone keeps only the first frame: the next pass adds to that.
    GifAnimation kept = Read();
    // Cut behind the visitor's back, so what it remembers of the file no longer matches the disk.
    kept.frames.resize(1);
    const std::vector<uint8_t> bytes = AnimGif::WriteGif(kept);
    LandweaveTest::WriteTextFile(File(), std::string(bytes.begin(), bytes.end()));
    Step(Year(2013));
    // One kept frame plus the new one. Trusting the remembered state would instead write at a
    // position that no longer fits the file.
    EXPECT_EQ(Read().frames.size(), 2u);

    // A removed file starts anew.
    fs::remove(File());
    Step(Year(2014));
    EXPECT_EQ(Read().frames.size(), 1u);
}

namespace
{

/// The map of a network element: the block's network, held by the block.
class NetworkHolder : public HxMap
{
public:
    // The network lives in the block from the start, so loading has nothing to do and reports
    // success.
    bool Load(bool) override { return true; }
    bool Store() const override { return false; }
    bool IsLoaded() const override { return true; }
    bool IsReadOnly() const override { return true; }
    void Unload() override {}
};

/// Colours (0x00BBGGRR) of the link classes 0-2 and of the node classes 0-2.
const std::vector<uint32_t> kLinkColours{0x000000C8u, 0x0000A000u, 0x00F00000u};
// None of these equals a link colour, black or white, so the palette's order can be read without
// doubt.
const std::vector<uint32_t> kNodeColours{0x0000C8C8u, 0x00C800C8u, 0x00404040u};

/// A block "Roads" whose output "Network" publishes a network of three roads across a 1000 × 500
/// world at y = 100, 250 and 400 (two nodes at its corners); road i has the class (i + shift) % 3
/// in "AccType".
class NetworkBlock : public HxElementaryModelBlock
{
public:
    NetworkBlock(const std::vector<std::string>& legends, bool showNodes)
        : HxElementaryModelBlock("Roads", Yearly)
    {
        // The port carries just the address of token; the network itself is found through the
        // custom network type that the test registers for this port.
        RegisterOutputPort(new HxOutputPort<int>(*this, "Network", Transitory, &token));
        SetMaps({new HxNetworkMapElement(holder, MapID("Network"), "Road network", legends,
                                         {"AccType", "AccType", "AccType", "AccType"}, true, false, showNodes,
                                         true, "")});
        // Declared before any node or link exists, as each of those is then built with one value,
        // for this property at index 0.
        network.AddLinkProperty("AccType", true, HxPropertyInfo::ENumeric, 8, 0);
        network.AddNodeProperty("AccType", true, HxPropertyInfo::ENumeric, 8, 0);
        for (double y : {100.0, 250.0, 400.0})
        {
            // Nodes and links are created with the network as an argument and found there later by
            // GetLink, so no pointer to them is kept.
            auto* a = new HxNetwork2::HxNetworkNode(0.0, y, network, {HxProperty(0.0)});
            auto* b = new HxNetwork2::HxNetworkNode(1000.0, y, network, {HxProperty(0.0)});
            new HxNetwork2::HxNetworkLink(a, b, network, {HxProperty(0.0)});
        }
        // Two corners that span the world.
        new HxNetwork2::HxNetworkNode(0.0, 0.0, network, {HxProperty(1.0)});
        // The corners have node classes 1 and 2 and the road ends class 0, so each class of the
        // node legend occurs.
        new HxNetwork2::HxNetworkNode(1000.0, 500.0, network, {HxProperty(2.0)});
        // Last, because it sets the class of links 0 to 2, which must exist by then.
        Shift(0);
    }
    int GetVersion() const override { return 1; }
    const char* GetTypeName() const override { return "NetworkAnimationTestBlock"; }
    const char* GetLibraryName() const override { return "AnimationTest.so"; }

    /// Changes the classes as a step of the model would, under the network's lock.
    void Shift(int shift)
    {
        HxNetwork2::Lock lock(network);
        for (long i = 0; i < 3; ++i)
            network.GetLink(i)->SetProperty(0, HxProperty(static_cast<double>((i + shift) % 3)));
        m_Shift = shift;
    }
    // The class expected for a road: with shift 1, road 2 has class (2 + 1) % 3 = 0.
    int ClassOf(int road) const { return (road + m_Shift) % 3; }

    int token = 0;
    int m_Shift = 0;
    NetworkHolder holder;
    HxNetwork2 network;
};

// A failed assertion in here leaves this helper only; the calling test goes on.
void WriteClassLegend(const std::string& file, const std::vector<uint32_t>& colours)
{
    HxMapLegend legend;
    legend.CreateLegend({"a", "b", "c"}, colours);
    for (int i = 0; i < 3; ++i)
        legend.SetInterval(i, i - 0.5, i + 0.5);
    ASSERT_TRUE(legend.Write(file.c_str()));
}

} // namespace

TEST(AnimateNetworkMap, FramesHoldTheLinkLegendsColoursAndTheNodeColoursComeFirstInThePalette)
{
    LandweaveTest::TempDir dir;
    WriteClassLegend(dir.File("links.txt"), kLinkColours);
    // The legend's colour field carries plain numbers here, the same width for each class. A road
    // several pixels wide also leaves room for rounding when it is sampled.
    WriteClassLegend(dir.File("widths.txt"), {5, 5, 5});
    WriteClassLegend(dir.File("nodes.txt"), kNodeColours);
    WriteClassLegend(dir.File("radius.txt"), {2, 2, 2});
    const std::vector<std::string> legends{dir.File("links.txt"), dir.File("widths.txt"),
                                           dir.File("nodes.txt"), dir.File("radius.txt")};
    // Both ways use the same legends, so the node colours in the palette depend on showNodes
    // alone.
    for (bool showNodes : {true, false})
    {
        SCOPED_TRACE(showNodes ? "nodes shown" : "nodes hidden");
        HxModelController controller;
        auto* block = new NetworkBlock(legends, showNodes);
        controller.AddModelBlock(*block);
        HxOutputPortBase* port = controller.FindOutputPort("Network", "Roads");
        ASSERT_NE(nullptr, port);
        // The lambda answers for this one port and returns null for others. It holds raw pointers
        // to the port and block, so it is removed again before the controller goes out of scope.
        HxCreateNetworkLayerFromOutputPort::AddCustomNetworkType(
            "AnimationTestNetwork",
            [port, block](HxOutputPortBase* asked, int) -> const HxNetwork2*
            { return asked == port ? &block->network : nullptr; });
        // A folder for each way; sharing one would make the second run meet the file of the first.
        const std::string folder = dir.File(showNodes ? "with-nodes" : "without-nodes");
        {
            HxAnimateMapVisitor visitor;
            HxAnimateMapVisitor::Settings settings;
            settings.maps["Roads"] = {MapID("Network")};
            settings.folder = folder;
            visitor.SetSettings(settings);
            ASSERT_TRUE(visitor.Connect(controller));
            for (int year = 0; year < 3; ++year)
            {
                // The classes change before the emit, so the frame of a year shows that year's
                // shift.
                block->Shift(year);
                controller.m_StepDone.emit(Year(2010 + year), HxModelController::EStep);
            }
            visitor.Disconnect();
        }
        HxCreateNetworkLayerFromOutputPort::RemoveCustomNetworkType("AnimationTestNetwork");

        GifAnimation animation;
        ASSERT_TRUE(AnimGif::ReadGifFile(folder + "/Roads/Road network.gif", animation));
        ASSERT_EQ(3u, animation.frames.size());
        EXPECT_EQ(800, animation.width);
        EXPECT_EQ(400, animation.height);
        // White, black, the node legend's colours when nodes are shown, then the link legend's.
        std::vector<GifColour> expected{{255, 255, 255}, {0, 0, 0}};
        if (showNodes)
            for (uint32_t colour : kNodeColours)
                expected.push_back(ColourOf(colour));
        for (uint32_t colour : kLinkColours)
            expected.push_back(ColourOf(colour));
        // The table may be longer than the list, as GIF tables have a power of two of entries:
        // five colours need a table of eight.
        ASSERT_GE(animation.globalColours.size(), expected.size());
        EXPECT_EQ(expected, std::vector<GifColour>(animation.globalColours.begin(),
                                                   animation.globalColours.begin() + expected.size()));
        // Interior points of each road (0.8 pixels a unit) hold its class's colour of that year.
        const double roads[] = {100.0, 250.0, 400.0};
        for (size_t frame = 0; frame < 3; ++frame)
        {
            std::vector<uint8_t> indices;
            ASSERT_TRUE(AnimGif::DecodeFrame(animation.frames[frame], indices));
            const auto& table = animation.frames[frame].localColours.empty()
                                    ? animation.globalColours
                                    : animation.frames[frame].localColours;
            for (int road = 0; road < 3; ++road)
                for (int x : {200, 400, 600})
                {
                    // World y grows upwards and image rows grow downwards: the road at y = 100
                    // lies on row 400 - 80 = 320.
                    const int y = static_cast<int>(400 - roads[road] * 0.8);
                    const int shift = static_cast<int>(frame);
                    // Frame n was drawn with shift n, so road 2 in frame 1 has class 3 % 3 = 0,
                    // the first link colour.
                    EXPECT_EQ(ColourOf(kLinkColours[static_cast<size_t>((road + shift) % 3)]),
                              table.at(indices.at(size_t(y) * animation.frames[frame].width + size_t(x))))
                        << "frame " << frame << ", road " << road << ", x " << x;
                }
        }
    }
}

} // namespace HxAnimateMapVisitorTests
