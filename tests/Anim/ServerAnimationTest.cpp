/*
 * Takes 8-bit bitmaps through the whole path to an animated GIF and checks what comes out. Bitmap
 * files are built in memory from a layout, read into frames through `ReadBitmap`, which also
 * compresses the pixels, then added to an animation and written to a stream. The results are held
 * against fixed bytes, the codec's own reader and strict LZW decoder, and giflib as an independent
 * reader. Unqualified `GifAnimation` and `GifFrame` are the server's writing types here; the
 * codec's reading type is spelled `AnimGif::GifAnimation`. Damaged and unsupported bitmaps must be
 * refused with the frame left as it was.
 */
#include "Anim/ServerAnimation.h"

#include "Anim/GifCodec.h"
#include "BitmapFixtures.h"
#include "CodecTestSupport.h"
#include "GiflibReader.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstdio>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace ServerAnimationTests
{

using namespace AnimGif::Server;
using namespace AnimTest;

using AnimTest::Hex;
namespace
{
using Bytes = std::vector<uint8_t>;

/// A real, seekable stream holding `bytes`.
struct TempStream
{
    // The stream is owned from here to the destructor, and the temporary file goes away when it is
    // closed.
    explicit TempStream(const Bytes& bytes) : file(std::tmpfile())
    {
        // An empty vector may give a null data pointer, so nothing is written for it and the
        // stream is simply at its end.
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), file);
        // Going from writing to reading on one stream needs a repositioning call; this one also
        // puts the reader at the first byte.
        std::rewind(file);
    }
    ~TempStream() { std::fclose(file); }
    std::FILE* file;
};

bool ReadFrame(const Bytes& bytes, GifFrame& frame)
{
    // The stream is closed when this function returns, so callers look only at what the frame
    // itself holds.
    TempStream stream(bytes);
    return frame.ReadBitmap(stream.file);
}

/// The text `ReadBitmapFile` fails with, or "" when it reads the file.
std::string ReadFailure(const Bytes& bytes)
{
    TempStream stream(bytes);
    BitmapFileHeader fileHeader;
    BitmapInfoHeader info;
    Bytes table;
    Bytes pixels;
    // `ReadBitmapFile` reports a failure by throwing, `ReadBitmap` by returning false. Catching
    // the text here lets a test check the reason as well as the refusal.
    try
    {
        ReadBitmapFile(stream.file, fileHeader, info, table, pixels);
    }
    catch (const std::runtime_error& error)
    {
        return error.what();
    }
    return "";
}

/// The frame's pixels, top row first, decoded by the strict decoder.
Bytes Pixels(const GifFrame& frame)
{
    // A frame keeps its sub-blocks without the code size byte before them and the zero terminator
    // after them. Both are put back, because the decoder takes the complete image data: 04 00 0B
    // 04 04 becomes 08 04 00 0B 04 04 00.
    Bytes data{static_cast<uint8_t>(frame.MinimumCodeSize())};
    data.insert(data.end(), frame.subBlocks.begin(), frame.subBlocks.end());
    data.push_back(0);
    Bytes pixels;
    size_t consumed = 0;
    // The product is formed in `size_t`, as two sides near 65535 would overflow an `int`. A failed
    // decode is recorded without ending the test, and the caller's comparison then follows.
    EXPECT_TRUE(AnimGif::LzwDecompress(data.data(), data.size(),
                                       size_t{frame.image.width} * frame.image.height, pixels, consumed));
    return pixels;
}

// Writes the animation into memory and returns the bytes. `succeeded`, when given, receives the
// writer's own answer, so a test can check it apart from the content.
Bytes Written(const GifAnimation& animation, bool* succeeded = nullptr)
{
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    const bool written = animation.WriteAnimation(file);
    // `open_memstream` sets the buffer and size at a flush or close, so both are read after this
    // call.
    std::fclose(file);
    Bytes bytes(buffer, buffer + size);
    // The buffer was allocated by the C library and belongs to the caller; the vector has its copy
    // by now.
    std::free(buffer);
    if (succeeded)
        *succeeded = written;
    return bytes;
}

// Builds a frame from a layout through the real reader. The frame comes back even if the read
// failed, with the failure recorded under its size.
std::unique_ptr<GifFrame> Frame(const BitmapLayout& layout)
{
    auto frame = std::make_unique<GifFrame>();
    EXPECT_TRUE(ReadFrame(MakeBitmap(layout), *frame)) << layout.width << " x " << layout.height;
    return frame;
}

// 13 bytes of signature and screen descriptor, then 16 colours of 3 bytes, 61 in all. The low
// three bits of C3 are 3, which means a table of 2 to the power 3 + 1 = 16 entries.
const char* const kHeaderAndTable = "47 49 46 38 39 61 00 00 00 00 C3 00 00 "
                                    "00 00 00 80 00 00 00 80 00 80 80 00 00 00 80 80 00 80 00 80 80 "
                                    "80 80 80 C0 C0 C0 FF 00 00 00 FF 00 FF FF 00 00 00 FF FF 00 FF "
                                    "00 FF FF FF FF FF";
// 19 bytes: a 14-byte application header with its name, then a sub-block of 3 bytes and the
// terminator. The loop count in it is 0, which means repeat without end.
const char* const kLoopExtension = "21 FF 0B 4E 45 54 53 43 41 50 45 32 2E 30 03 01 00 00 00";
} // namespace

// Fixes the output to the byte, first with no frames and then with one. With no frames the size is
// 61 + 19 + 1 = 81, and 62 without the loop extension.
TEST(GifAnimationWriter, WritesTheFixedLayoutByteForByte)
{
    GifAnimation animation;
    const Bytes looping = Written(animation);
    EXPECT_EQ(looping.size(), 81u);
    EXPECT_EQ(Hex(looping), std::string(kHeaderAndTable) + " " + kLoopExtension + " 3B");
    animation.loop = 0;
    const Bytes once = Written(animation);
    EXPECT_EQ(once.size(), 62u);
    EXPECT_EQ(Hex(once), std::string(kHeaderAndTable) + " 3B");

    // One 1 × 1 frame: the graphic control before it, then descriptor, 768 table bytes, code size,
    // the one sub-block and the terminator.
    animation.loop = 1;
    // The frame adds 8 + 10 + 768 + 1 + 5 + 1 = 793 bytes to the 81, giving 874. It starts at 61 +
    // 19 = 80, its colour table at 80 + 18 = 98 and its code size byte at 98 + 768 = 866.
    BitmapLayout one;
    one.rows = {5};
    animation.AddFrame(Frame(one));
    const Bytes file = Written(animation);
    ASSERT_EQ(file.size(), 874u);
    EXPECT_EQ(Hex(&file[6], 4), "01 00 01 00");
    // 04 in the packed byte is disposal 1 with the transparency flag clear, so the index FF after
    // the delay has no effect. 19 00 is a delay of 25, low byte first, which the animation has
    // without being told.
    EXPECT_EQ(Hex(&file[80], 18), "21 F9 04 04 19 00 FF 00 2C 00 00 00 00 01 00 01 00 87");
    EXPECT_EQ(Hex(&file[98], 6), Hex(Bytes{0, 255, 0, 7, 254, 1}));
    EXPECT_EQ(Hex(&file[866], 8), "08 04 00 0B 04 04 00 3B");
}

// The screen takes the largest width and the largest height separately: 30 comes from one frame
// and 20 from the other, so no single frame covers it.
TEST(GifAnimationWriter, SizesScreenAndControlFollowTheFrames)
{
    GifAnimation animation;
    animation.graphicControl.delayTime = 25;
    BitmapLayout tall;
    tall.width = 10;
    tall.height = 20;
    BitmapLayout wide;
    wide.width = 30;
    wide.height = 5;
    animation.AddFrame(Frame(tall));
    animation.AddFrame(Frame(wide));
    EXPECT_EQ(animation.screen.width, 30);
    EXPECT_EQ(animation.screen.height, 20);

    for (uint8_t loop : {uint8_t{1}, uint8_t{0}})
    {
        animation.loop = loop;
        const Bytes file = Written(animation);
        // Header and table, the optional loop extension and the trailer byte; the loop below adds
        // control, descriptor, colour table, code size, sub-blocks and terminator for each frame.
        size_t expected = 61 + (loop ? 19 : 0) + 1;
        for (const auto& frame : animation.frames)
            expected += 8 + 10 + 768 + 1 + frame->subBlocks.size() + 1;
        EXPECT_EQ(file.size(), expected);
        // Writing must not change the animation, so a second run gives the same bytes.
        EXPECT_EQ(Written(animation), file) << "written twice";

        // Our reader finds both frames at (0, 0) with their own sizes and the control before each.
        AnimGif::GifAnimation read;
        ASSERT_TRUE(AnimGif::ReadGif(file.data(), file.size(), read));
        EXPECT_EQ(read.width, 30);
        EXPECT_EQ(read.height, 20);
        // The reader gives 0 for an extension that asks for endless repeats and -1 when there is
        // no extension.
        EXPECT_EQ(read.loopCount, loop ? 0 : -1);
        ASSERT_EQ(read.frames.size(), 2u);
        for (size_t i = 0; i < 2; ++i)
        {
            const auto& frame = read.frames[i];
            EXPECT_EQ(frame.left, 0);
            EXPECT_EQ(frame.top, 0);
            EXPECT_EQ(frame.width, i == 0 ? 10 : 30);
            EXPECT_EQ(frame.height, i == 0 ? 20 : 5);
            EXPECT_TRUE(frame.hasControl);
            EXPECT_EQ(frame.delay, 25);
            EXPECT_EQ(frame.disposal, 1);
            EXPECT_EQ(frame.transparent, -1);
        }
        // 21 F9 04 04 19 00 FF 00 right before each image descriptor.
        size_t controls = 0;
        // The 2C at the end is the start of an image descriptor, so a control block counts only
        // where a descriptor follows it directly.
        const Bytes control{0x21, 0xF9, 0x04, 0x04, 0x19, 0x00, 0xFF, 0x00, 0x2C};
        for (auto at = file.begin();
             (at = std::search(at, file.end(), control.begin(), control.end())) != file.end(); ++at)
            ++controls;
        EXPECT_EQ(controls, 2u);
    }
}

TEST(GifAnimationWriter, ReportsAStreamThatFails)
{
    GifAnimation animation;
    animation.AddFrame(Frame(BitmapLayout{}));
    // The device that is always full takes the bytes into the stream's buffer and refuses the flush.
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    // The result must already be false here: the status of `fclose` below is not looked at, so an
    // error that shows up only at closing would go unnoticed.
    EXPECT_FALSE(animation.WriteAnimation(full));
    std::fclose(full);

    LandweaveTest::TempDir folder;
    const std::string name = folder.File("read-only.gif");
    // Opening with "rb" does not create a file, so it has to exist first. Writes to such a stream
    // then fail.
    LandweaveTest::WriteTextFile(name, "x");
    std::FILE* readOnly = std::fopen(name.c_str(), "rb");
    EXPECT_FALSE(animation.WriteAnimation(readOnly));
    std::fclose(readOnly);

    // The same animation writes well to a good stream, so the two refusals above came from the
    // streams and not from its content.
    bool written = false;
    Written(animation, &written);
    EXPECT_TRUE(written);
}

TEST(BitmapFrame, EncodesOneByOneAndCopiesThePaletteToRgb)
{
    BitmapLayout one;
    one.rows = {5};
    GifFrame frame;
    ASSERT_TRUE(ReadFrame(MakeBitmap(one), frame));
    EXPECT_EQ(frame.image.width, 1);
    EXPECT_EQ(frame.image.height, 1);
    // 80 marks a local colour table and the low bits, 7, give it 2 to the power 7 + 1 = 256
    // entries.
    EXPECT_EQ(frame.image.packedFields, 0x87);
    EXPECT_EQ(frame.MinimumCodeSize(), 8);
    // Clear code, 5, end code at 9 bits.
    EXPECT_EQ(Hex(frame.subBlocks), "04 00 0B 04 04");
    for (size_t i = 0; i < 256; ++i)
    {
        // A bitmap stores blue first and a GIF red first, so the channels are compared by name;
        // swapped ones would show.
        const RgbTriple expected = FixtureColour(i);
        ASSERT_EQ(Hex({frame.localColourTable[i].red, frame.localColourTable[i].green,
                       frame.localColourTable[i].blue}),
                  Hex({expected.red, expected.green, expected.blue}))
            << "entry " << i;
    }
}

TEST(BitmapFrame, ReadsRowsInPictureOrderAndSkipsTheFiller)
{
    struct Case
    {
        const char* what;
        // The values stand in this order: width, height, bits per pixel, info header size, table
        // entries, colours-used field, compression, image size, gap before the pixels, rows,
        // filler byte.
        BitmapLayout layout;
    } cases[] = {
        // Stride 4: stored row 1 (the top) first, the fourth byte of each row skipped.
        {"3 x 2", {3, 2, 8, 40, 256, 0, 0, 0, 0, {1, 2, 3, 4, 5, 6}, 0xEE}},
        {"3 x 2 top-down", {3, -2, 8, 40, 256, 0, 0, 0, 0, {1, 2, 3, 4, 5, 6}, 0xEE}},
        // An image-size field of 0 is allowed for uncompressed bitmaps, and a wrong one is not used.
        {"image size 0", {5, 3, 8, 40, 256, 0, 0, 0, 0, {}, 0xEE}},
        {"image size too small", {5, 3, 8, 40, 256, 0, 0, 4, 0, {}, 0xEE}},
        // A short table as the colours-used field says, the file ending right after the pixels.
        {"16 colours", {6, 4, 8, 40, 16, 16, 0, 0, 0, {}, 0xEE}},
        // The header ImageMagick writes: the table after its 124 bytes, the pixels where the
        // file header puts them.
        {"124-byte header", {7, 3, 8, 124, 256, 0, 0, 0, 36, {}, 0xEE}},
        {"108-byte header, 2 colours", {4, 4, 8, 108, 2, 2, 0, 0, 2, {}, 0xEE}},
    };
    for (const Case& c : cases)
    {
        const Bytes file = MakeBitmap(c.layout);
        GifFrame frame;
        ASSERT_TRUE(ReadFrame(file, frame)) << c.what;
        const int height = std::abs(c.layout.height);
        EXPECT_EQ(frame.image.width, c.layout.width) << c.what;
        EXPECT_EQ(frame.image.height, height) << c.what;
        Bytes expected = c.layout.rows;
        // A layout without rows gets the fixture's own picture, x + y at each pixel. In the
        // 2-colour case that reaches 3 + 3 = 6, beyond its table, and the indices must still come
        // back unchanged.
        if (expected.empty())
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < c.layout.width; ++x)
                    expected.push_back(static_cast<uint8_t>(x + y));
        EXPECT_EQ(Pixels(frame), expected) << c.what;
        for (size_t i = 0; i < 256; ++i)
        {
            // The frame's table has 256 entries whatever the file holds, and those past the file's
            // own table must be black.
            const RgbTriple colour = i < c.layout.tableEntries ? FixtureColour(i) : RgbTriple{};
            ASSERT_EQ(frame.localColourTable[i].red, colour.red) << c.what << ", entry " << i;
            ASSERT_EQ(frame.localColourTable[i].green, colour.green) << c.what << ", entry " << i;
            ASSERT_EQ(frame.localColourTable[i].blue, colour.blue) << c.what << ", entry " << i;
        }
    }

    // A stream that cannot seek reads the same.
    int ends[2];
    // The file is 14 + 40 + 1024 + 8 = 1086 bytes, which the pipe can hold before anyone reads, so
    // writing first in the same thread does not block. Closing the write end gives the reader its
    // end of file.
    ASSERT_EQ(pipe(ends), 0);
    const Bytes file = MakeBitmap(cases[0].layout);
    ASSERT_EQ(write(ends[1], file.data(), file.size()), static_cast<ssize_t>(file.size()));
    close(ends[1]);
    // The stream takes over the read end of the pipe, and `fclose` closes it.
    std::FILE* pipeStream = fdopen(ends[0], "rb");
    GifFrame piped;
    EXPECT_TRUE(piped.ReadBitmap(pipeStream));
    std::fclose(pipeStream);
    EXPECT_EQ(Pixels(piped), cases[0].layout.rows);
}

// Two kinds of refusal: files that cannot be read in full, where the failure text names the part,
// and files that read well but do not suit a frame. In both the frame must stay untouched.
TEST(BitmapFrame, RefusesWhatItCannotReadAndSaysWhyInside)
{
    BitmapLayout good;
    good.width = 5;
    good.height = 3;
    const Bytes file = MakeBitmap(good);
    const size_t pixelsAt = 14 + 40 + 1024;

    Bytes shortTable = MakeBitmap(good);
    // The table is now 64 bytes and reads well. The file is cut 8 bytes after it and the pixel
    // offset set to its end, while three rows of stride 8 need 24 bytes.
    PutDoubleWord(shortTable, 46, 16); // says 16 colours, holds 256: its pixels are short then
    shortTable.resize(14 + 40 + 16 * 4 + 8);
    PutDoubleWord(shortTable, 10, static_cast<uint32_t>(shortTable.size()));
    Bytes smallInfo = file;
    // Offset 14 holds the size of the info header, which must be at least 40.
    PutDoubleWord(smallInfo, 14, 12);
    Bytes hugeInfo = file;
    PutDoubleWord(hugeInfo, 14, 0xFFFFFFF0u);
    // At 4 bytes an entry this count asks for about 16 GiB, and the product does not fit 32 bits.
    Bytes hugeColours = MakeBitmap(BitmapLayout{2, 2, 24, 40, 0, 0xFFFFFFFFu, 0, 0, 0, {}, 0});
    Bytes pixelsPastTheEnd = file;
    PutDoubleWord(pixelsPastTheEnd, 10, 0x7FFFFFF0u);
    Bytes hugeRows = file;
    // The height 80000001 is -(2^31 - 1), a top-down picture. With a stride of 2^31 the rows come
    // to about 2^62 bytes, which must be refused rather than allocated.
    PutDoubleWord(hugeRows, 18, 0x7FFFFFFF);
    PutDoubleWord(hugeRows, 22, 0x80000001u);

    struct Case
    {
        const char* what;
        Bytes bytes;
        const char* text;
    } cases[] = {
        {"10 bytes", Bytes(file.begin(), file.begin() + 10), "Cannot read bitmap file header"},
        {"empty", {}, "Cannot read bitmap file header"},
        {"half an info header", Bytes(file.begin(), file.begin() + 34), "Cannot read bitmap info header"},
        {"info header below 40 bytes", smallInfo, "Cannot read bitmap info header"},
        {"info header past the end", hugeInfo, "Cannot read bitmap info header"},
        {"short colour table", Bytes(file.begin(), file.begin() + 14 + 40 + 1000),
         "Cannot read bitmap color map"},
        {"colour count past the end", hugeColours, "Cannot read bitmap color map"},
        {"short pixels", Bytes(file.begin(), file.end() - 1), "Cannot read bitmap pixels"},
        {"colours-used 16 but short pixels", shortTable, "Cannot read bitmap pixels"},
        {"pixel offset past the end", pixelsPastTheEnd, "Cannot read bitmap pixels"},
        {"rows beyond any file", hugeRows, "Cannot read bitmap pixels"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ReadFailure(c.bytes), c.text) << c.what;
        GifFrame frame;
        EXPECT_FALSE(ReadFrame(c.bytes, frame)) << c.what;
        // Nothing may be left behind from the parts that were read before the failure.
        EXPECT_TRUE(frame.subBlocks.empty()) << c.what;
        EXPECT_EQ(frame.image.width, 0) << c.what;
    }
    EXPECT_EQ(ReadFailure(file), "");
    EXPECT_EQ(pixelsAt, 1078u);

    // Files that read but are not frames of this server: left as they were.
    struct Refused
    {
        const char* what;
        BitmapLayout layout;
    } refused[] = {
        {"4 bits", {4, 2, 4, 40, 16, 0, 0, 0, 0, {}, 0}},
        {"24 bits", {4, 2, 24, 40, 0, 0, 0, 0, 0, {}, 0}},
        {"compressed", {4, 2, 8, 40, 256, 0, 1, 0, 0, {}, 0}},
        {"width 0", {0, 2, 8, 40, 256, 0, 0, 0, 0, {}, 0}},
        {"height 0", {4, 0, 8, 40, 256, 0, 0, 0, 0, {}, 0}},
        {"width 65536", {65536, 1, 8, 40, 256, 0, 0, 0, 0, {}, 0}},
        {"height -65536", {1, -65536, 8, 40, 256, 0, 0, 0, 0, {}, 0}},
        {"negative width", {-4, 2, 8, 40, 256, 0, 0, 0, 0, {}, 0}},
    };
    for (const Refused& r : refused)
    {
        const Bytes bytes = MakeBitmap(r.layout);
        // The reader itself accepts these files, so the refusal below comes from the checks on the
        // frame: 8 bits, no compression, and sides from 1 to 65535, as the GIF descriptor has 16
        // bits for each.
        EXPECT_EQ(ReadFailure(bytes), "") << r.what;
        GifFrame frame;
        // Recognisable content, so that a frame cleared or overwritten before the refusal would
        // show.
        frame.subBlocks = {1, 2};
        EXPECT_FALSE(ReadFrame(bytes, frame)) << r.what;
        EXPECT_EQ(frame.subBlocks, (Bytes{1, 2})) << r.what;
        EXPECT_EQ(frame.image.width, 0) << r.what;
        // The fixture's colour 1 has green 254, so a table copied too early would show here.
        EXPECT_EQ(frame.localColourTable[1].green, 0) << r.what;
    }

    // A name that does not exist is not created.
    LandweaveTest::TempDir folder;
    const std::string missing = folder.File("missing.bmp");
    GifFrame frame;
    EXPECT_FALSE(frame.ReadBitmap(missing));
    EXPECT_FALSE(boost::filesystem::exists(missing));
    const std::string present = folder.File("present.bmp");
    LandweaveTest::WriteTextFile(present, std::string(file.begin(), file.end()));
    EXPECT_TRUE(frame.ReadBitmap(present));
}

// Cuts each fixture at every shorter length, then edits copies at random from a fixed seed. A cut
// file must be refused; an edited one may be read, but then its codes must decode to the size it
// states.
TEST(BitmapFrame, BrokenAndMutatedFilesStayInsideTheirBuffers)
{
    BitmapLayout small;
    small.width = 7;
    small.height = 5;
    BitmapLayout topDown = small;
    topDown.height = -5;
    BitmapLayout shortTable = small;
    shortTable.tableEntries = shortTable.coloursUsed = 3;
    BitmapLayout large = small;
    large.infoSize = 124;
    large.gap = 5;
    const Bytes fixtures[] = {MakeBitmap(small), MakeBitmap(topDown), MakeBitmap(shortTable),
                              MakeBitmap(large)};

    // Every length a header field, the table or the pixels can be cut at.
    for (const Bytes& fixture : fixtures)
        for (size_t length = 0; length < fixture.size(); ++length)
        {
            GifFrame frame;
            // Even the last byte counts: rows of 7 pixels have a stride of 8, so a file without
            // its final filler byte is refused too.
            EXPECT_FALSE(ReadFrame(Bytes(fixture.begin(), fixture.begin() + length), frame)) << length;
        }

    // Mutated fields and bytes: whatever reads must decode to its own size (asan and ubsan watch the
    // rest).
    std::mt19937 random(104);
    // Offsets of header fields, among them the pixel offset at 10, the info header size at 14,
    // width and height at 18 and 22, and colours used at 46. Four bytes are written at each, so an
    // edit at 26 also replaces the bit count at 28.
    const size_t fieldOffsets[] = {2, 10, 14, 18, 22, 26, 28, 30, 34, 46};
    // Small counts, values on both sides of the 8-bit and 16-bit limits, and the signed extremes.
    // FFFFFFFB is -5, a top-down height. The 10 and 17 in the loop below are the lengths of these
    // two arrays and must change with them.
    const uint32_t values[] = {0,   1,   2,     3,     4,          8,           16,          40,         255,
                               256, 257, 65535, 65536, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFFBu};
    size_t read = 0;
    for (int n = 0; n < 10000; ++n)
    {
        Bytes bytes = fixtures[random() % 4];
        for (int edits = 1 + random() % 3; edits > 0; --edits)
        {
            if (random() % 2)
                PutDoubleWord(bytes, fieldOffsets[random() % 10], values[random() % 17]);
            else
                bytes[random() % bytes.size()] = static_cast<uint8_t>(random());
        }
        // The cut comes after the edits, because they write up to byte 49 and need the fixture at
        // its full length.
        if (random() % 4 == 0)
            bytes.resize(random() % bytes.size());
        GifFrame frame;
        if (!ReadFrame(bytes, frame))
            continue;
        ++read;
        ASSERT_EQ(Pixels(frame).size(), size_t{frame.image.width} * frame.image.height) << "mutation " << n;
    }
    // Refused files skip the decoding check, so a reader that refused nearly everything would pass
    // without this count.
    EXPECT_GT(read, 100u);
}

TEST(BitmapFrame, GiflibReadsAWrittenAnimationAsTheBitmapsWere)
{
    LandweaveTest::TempDir folder;
    GifAnimation animation;
    animation.graphicControl.delayTime = 40;
    std::vector<BitmapLayout> layouts(3);
    layouts[0].width = 12;
    layouts[0].height = 9;
    layouts[1].width = 20;
    layouts[1].height = 4;
    // A table shorter than 256, to see the unused entries written as black; the pixels of this
    // frame stay below 40.
    layouts[1].tableEntries = layouts[1].coloursUsed = 40;
    layouts[2].width = 3;
    layouts[2].height = -17;
    std::mt19937 random(3);
    for (BitmapLayout& layout : layouts)
    {
        for (int i = 0; i < layout.width * std::abs(layout.height); ++i)
            layout.rows.push_back(static_cast<uint8_t>(random() % layout.tableEntries));
        // The number of frames so far makes the name, and it grows with `AddFrame` at the end of
        // the pass, so the three files are distinct.
        const std::string name = folder.File("frame" + std::to_string(animation.frames.size()) + ".bmp");
        const Bytes bytes = MakeBitmap(layout);
        // The string is built from iterators, which keeps the zero bytes in the file.
        LandweaveTest::WriteTextFile(name, std::string(bytes.begin(), bytes.end()));
        auto frame = std::make_unique<GifFrame>();
        ASSERT_TRUE(frame->ReadBitmap(name));
        animation.AddFrame(std::move(frame));
    }
    // The written bytes are a temporary. That is enough, because the whole file is decoded before
    // the call returns.
    const auto gif = AnimTest::SlurpWithGiflib(Written(animation));
    ASSERT_TRUE(gif.file) << "giflib error " << gif.error;
    const GifFileType& file = *gif.file;
    // The width is that of the second frame and the height that of the third, whose -17 counts as
    // 17 rows.
    EXPECT_EQ(file.SWidth, 20);
    EXPECT_EQ(file.SHeight, 17);
    ASSERT_NE(file.SColorMap, nullptr);
    EXPECT_EQ(file.SColorMap->ColorCount, 16);
    // Entry 8 is C0 C0 C0 in the fixed screen table.
    EXPECT_EQ(file.SColorMap->Colors[8].Red, 192);
    ASSERT_EQ(file.ImageCount, 3);
    for (int i = 0; i < 3; ++i)
    {
        const SavedImage& image = file.SavedImages[i];
        const BitmapLayout& layout = layouts[i];
        EXPECT_EQ(image.ImageDesc.Left, 0);
        EXPECT_EQ(image.ImageDesc.Top, 0);
        EXPECT_EQ(image.ImageDesc.Width, layout.width);
        EXPECT_EQ(image.ImageDesc.Height, std::abs(layout.height));
        EXPECT_FALSE(image.ImageDesc.Interlace);
        ASSERT_NE(image.ImageDesc.ColorMap, nullptr);
        ASSERT_EQ(image.ImageDesc.ColorMap->ColorCount, 256);
        for (int c = 0; c < 256; ++c)
        {
            const RgbTriple expected =
                c < static_cast<int>(layout.tableEntries) ? FixtureColour(c) : RgbTriple{};
            const GifColorType& colour = image.ImageDesc.ColorMap->Colors[c];
            ASSERT_TRUE(colour.Red == expected.red && colour.Green == expected.green &&
                        colour.Blue == expected.blue)
                << "frame " << i << ", colour " << c;
        }
        // Giflib gives one byte per pixel with the top row first, the same order as the layout's
        // rows, for the top-down frame as well.
        EXPECT_TRUE(Bytes(image.RasterBits, image.RasterBits + layout.rows.size()) == layout.rows)
            << "frame " << i;
        GraphicsControlBlock control;
        ASSERT_EQ(DGifSavedExtensionToGCB(gif.file.get(), i, &control), GIF_OK);
        EXPECT_EQ(control.DelayTime, 40);
        EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
        // The index byte in the file is FF, but its flag is clear, so giflib reports no
        // transparent colour.
        EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
    }
    // The loop extension is kept with the blocks before the first image.
    const SavedImage& first = file.SavedImages[0];
    bool loops = false;
    // Giflib keeps the sub-blocks of one extension as consecutive blocks, so the name is in one
    // and the loop data in the next. The bound leaves room for that pair and also holds when there
    // are no blocks.
    for (int e = 0; e + 1 < first.ExtensionBlockCount; ++e)
    {
        const ExtensionBlock& block = first.ExtensionBlocks[e];
        const ExtensionBlock& data = first.ExtensionBlocks[e + 1];
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0" &&
            data.ByteCount == 3)
            loops = data.Bytes[0] == 1 && data.Bytes[1] == 0 && data.Bytes[2] == 0;
    }
    EXPECT_TRUE(loops);
}

} // namespace ServerAnimationTests
