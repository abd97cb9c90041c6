#include "Anim/GifCodec.h"

#include "CodecTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

namespace GifCodecTests
{

using namespace AnimGif;

using AnimTest::ReadCodes;

using AnimTest::Hex;
namespace
{
using Bytes = std::vector<uint8_t>;

Bytes Decode(const Bytes& data, size_t count)
{
    Bytes pixels;
    size_t consumed = 0;
    EXPECT_TRUE(LzwDecompress(data.data(), data.size(), count, pixels, consumed));
    EXPECT_EQ(consumed, data.size());
    return pixels;
}
} // namespace

TEST(GifLzw, CompressesTheHandCheckedStreams)
{
    struct Case
    {
        Bytes pixels;
        int codeSize;
        std::string expected;
    } cases[] = {
        // Clear 256 and end 257 at 9 bits.
        {{}, 8, "08 03 00 03 02 00"},
        // Codes 256, 0, 258, 0, 257.
        {{0, 0, 0, 0}, 8, "08 06 00 01 08 04 10 10 00"},
        // Size 1 is taken as 2: clear 4 and end 5 at 3 bits.
        {{}, 1, "02 01 2C 00"},
        // Clear 4, then 0 1 1 at 3 bits; the step that assigns 8 widens: 0 and end 5 at 4 bits.
        {{0, 1, 1, 0}, 2, "02 03 44 02 05 00"},
        {{0}, 0, ""},
        {{0}, 10, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(LzwCompress(c.pixels.data(), c.pixels.size(), c.codeSize)), c.expected)
            << "code size " << c.codeSize << ", " << c.pixels.size() << " pixels";
}

TEST(GifLzw, WidensAfterTheStepThatAssignsThePowerOfTwoAndClearsAfterCode4095)
{
    // Distinct pairs keep every step new: each code output assigns one table entry.
    Bytes pixels;
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i)
        pixels.push_back(static_cast<uint8_t>(random()));
    const Bytes data = LzwCompress(pixels.data(), pixels.size(), 8);
    const auto codes = ReadCodes(data);

    // Random pixels make almost every step new, so the k-th code after a clear is written in the
    // step that assigns code 258 + k; the last prefix code and the end code assign nothing.
    ASSERT_GT(codes.size(), 4000u);
    EXPECT_EQ(codes[0], std::make_pair(256u, 9));
    int clears = 0;
    unsigned assigned = 258;
    for (size_t i = 1; i + 2 < codes.size(); ++i)
    {
        if (codes[i].first == 256)
        {
            // Right after the step that assigned 4095, at 12 bits; the next code has 9 bits again.
            EXPECT_EQ(assigned, 4096u);
            EXPECT_EQ(codes[i].second, 12);
            EXPECT_EQ(codes[i + 1].second, 9);
            assigned = 258;
            ++clears;
            continue;
        }
        const int expectedWidth = assigned <= 512 ? 9 : assigned <= 1024 ? 10 : assigned <= 2048 ? 11 : 12;
        ASSERT_EQ(codes[i].second, expectedWidth) << "code " << i << " written when assigning " << assigned;
        ++assigned;
    }
    EXPECT_GE(clears, 3);
    EXPECT_EQ(codes.back().first, 257u);
    EXPECT_EQ(Decode(data, pixels.size()), pixels);

    // Sub-blocks hold 255 bytes but the last, and no count byte is above 255.
    size_t pos = 1;
    while (data[pos] != 0)
    {
        const size_t next = pos + data[pos] + 1;
        if (data[next] != 0)
        {
            EXPECT_EQ(data[pos], 255);
        }
        pos = next;
    }
    EXPECT_EQ(pos, data.size() - 1);
}

TEST(GifLzw, EndCodeFollowsTheDecodersWidthWhenTheLastCodeFillsTheWidth)
{
    // One value repeated: the step that assigns 258 + j consumes j + 1 pixels, so 254 steps assign
    // up to 511 from 32,385 pixels; a last prefix code after them leaves the next free code at 512,
    // where a decoder has already widened to 10 bits. One pixel less leaves it at 511.
    const struct
    {
        size_t count;
        int endWidth;
    } cases[] = {{32386, 10}, {32640, 10}, {32384, 9}};
    for (const auto& c : cases)
    {
        const Bytes pixels(c.count, 3);
        const Bytes data = LzwCompress(pixels.data(), pixels.size(), 8);
        const auto codes = ReadCodes(data);
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.back(), std::make_pair(257u, c.endWidth)) << c.count << " pixels";
        EXPECT_EQ(Decode(data, c.count), pixels);
    }

    // Here a 3-bit end code would end on a byte boundary: a strict decoder, which reads it with 4
    // bits, would run into the terminator.
    const Bytes boundary{1, 2, 1, 1, 3, 0, 2, 0, 1, 0, 0};
    EXPECT_EQ(Decode(LzwCompress(boundary.data(), boundary.size(), 2), boundary.size()), boundary);
}

TEST(GifLzw, RoundTripsRandomImagesThroughTheStrictDecoder)
{
    std::mt19937 random(20261215);
    for (int n = 0; n < 1000; ++n)
    {
        const int width = 1 + static_cast<int>(random() % 300);
        const int height = 1 + static_cast<int>(random() % 300);
        const size_t colours = 2 + random() % 255;
        // Runs of repeated pixels give long strings as maps do; a run length of 1 gives noise.
        const unsigned maxRun = 1 + random() % 40;
        std::vector<uint8_t> indices(size_t(width) * height);
        for (size_t i = 0; i < indices.size();)
        {
            const uint8_t value = static_cast<uint8_t>(random() % colours);
            for (unsigned run = 1 + random() % maxRun; run > 0 && i < indices.size(); --run)
                indices[i++] = value;
        }
        GifAnimation animation;
        animation.width = static_cast<uint16_t>(width);
        animation.height = static_cast<uint16_t>(height);
        animation.globalColours.resize(colours);
        animation.frames.push_back(EncodeFrame(indices, width, height, colours));
        const Bytes file = WriteGif(animation);
        GifAnimation read;
        ASSERT_TRUE(ReadGif(file.data(), file.size(), read)) << width << " x " << height << ", " << colours;
        ASSERT_EQ(read.frames.size(), 1u);
        Bytes decoded;
        ASSERT_TRUE(DecodeFrame(read.frames[0], decoded));
        ASSERT_EQ(decoded, indices) << width << " x " << height << ", " << colours;
    }
}

TEST(GifFile, WritesTheHandCheckedFile)
{
    GifAnimation animation;
    animation.width = 2;
    animation.height = 2;
    animation.globalColours = {{255, 255, 255}, {0, 0, 0}};
    animation.comment = "Hi";
    animation.loopCount = 0;
    GifFrame frame = EncodeFrame({0, 1, 1, 0}, 2, 2, 2);
    frame.hasControl = true;
    frame.disposal = 2;
    frame.delay = 50;
    animation.frames.push_back(frame);
    const Bytes file = WriteGif(animation);
    EXPECT_EQ(Hex(file), "47 49 46 38 39 61 02 00 02 00 F0 00 00 "                   // header, screen, flags
                         "FF FF FF 00 00 00 "                                        // global table
                         "21 FF 0B 4E 45 54 53 43 41 50 45 32 2E 30 03 01 00 00 00 " // loop forever
                         "21 FE 02 48 69 00 "                                        // comment
                         "21 F9 04 08 32 00 00 00 "                                  // disposal 2, delay 50
                         "2C 00 00 00 00 02 00 02 00 00 "                            // descriptor
                         "02 03 44 02 05 00 "                                        // image data
                         "3B");

    GifAnimation read;
    ASSERT_TRUE(ReadGif(file.data(), file.size(), read));
    EXPECT_EQ(read.comment, "Hi");
    EXPECT_EQ(read.loopCount, 0);
    ASSERT_EQ(read.frames.size(), 1u);
    EXPECT_EQ(read.frames[0].disposal, 2);
    EXPECT_EQ(read.frames[0].delay, 50);
    EXPECT_EQ(read.frames[0].data, frame.data);
    EXPECT_EQ(WriteGif(read), file);
}

TEST(GifFile, AFrameInPlaceOfTheTrailerGivesTheFileWrittenWithIt)
{
    GifAnimation animation;
    animation.width = 3;
    animation.height = 2;
    animation.globalColours = {{255, 255, 255}, {0, 0, 0}};
    animation.comment = "Landweave animation";
    animation.loopCount = 0;
    for (int i = 0; i < 2; ++i)
    {
        GifFrame frame = EncodeFrame({0, 1, 1, 0, uint8_t(i), 1}, 3, 2, 2);
        frame.hasControl = true;
        frame.disposal = 2;
        frame.delay = static_cast<uint16_t>(i == 0 ? 50 : 200);
        animation.frames.push_back(frame);
    }
    std::vector<size_t> starts;
    Bytes file;
    WriteGif(animation, file, &starts);
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(file.back(), kGifTrailer);

    // A frame more: its bytes and a trailer take the trailer's place, and the delay of the frame
    // before is found at its offset.
    GifFrame third = EncodeFrame({1, 1, 1, 0, 0, 0}, 3, 2, 2);
    third.hasControl = true;
    third.disposal = 2;
    third.delay = 200;
    third.localColours = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    Bytes grown(file.begin(), file.end() - 1);
    AppendGifFrame(third, grown);
    grown.push_back(kGifTrailer);
    EXPECT_EQ(grown[starts[1] + kFrameDelayOffset], 200);
    EXPECT_EQ(grown[starts[1] + kFrameDelayOffset + 1], 0);
    grown[starts[1] + kFrameDelayOffset] = 50;
    animation.frames[1].delay = 50;
    animation.frames.push_back(third);
    std::vector<size_t> grownStarts;
    Bytes whole;
    WriteGif(animation, whole, &grownStarts);
    EXPECT_EQ(Hex(grown), Hex(whole));
    EXPECT_EQ(grownStarts, (std::vector<size_t>{starts[0], starts[1], file.size() - 1}));
}

TEST(GifFile, OnlyARegularFileReads)
{
    char folder[] = "/tmp/gif-codec-test.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    GifAnimation animation;
    animation.width = 1;
    animation.height = 1;
    animation.globalColours = {{0, 0, 0}, {255, 255, 255}};
    animation.frames.push_back(EncodeFrame({1}, 1, 1, 2));
    const Bytes bytes = WriteGif(animation);
    const std::string file = std::string(folder) + "/a.gif";
    {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
        ASSERT_EQ(std::fclose(out), 0);
    }
    GifAnimation read;
    EXPECT_TRUE(ReadGifFile(file, read));
    EXPECT_EQ(read.frames.size(), 1u);
    // A folder, and a file that is not there, read as nothing (and a folder takes no memory).
    EXPECT_FALSE(ReadGifFile(folder, read));
    EXPECT_FALSE(ReadGifFile(std::string(folder) + "/missing.gif", read));
    std::remove(file.c_str());
    rmdir(folder);
}

TEST(GifFile, PadsColourTablesToAPowerOfTwoAndKeepsLocalTables)
{
    GifAnimation animation;
    animation.width = 3;
    animation.height = 1;
    animation.globalColours = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    animation.frames.push_back(EncodeFrame({0, 1, 2}, 3, 1, 3));
    GifFrame local = EncodeFrame({4, 0, 1}, 3, 1, 5);
    local.localColours = {{10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}, {50, 0, 0}};
    animation.frames.push_back(local);
    const Bytes file = WriteGif(animation);
    GifAnimation read;
    ASSERT_TRUE(ReadGif(file.data(), file.size(), read));
    ASSERT_EQ(read.globalColours.size(), 4u);
    EXPECT_EQ(read.globalColours[3], GifColour());
    ASSERT_EQ(read.frames.size(), 2u);
    EXPECT_TRUE(read.frames[0].localColours.empty());
    ASSERT_EQ(read.frames[1].localColours.size(), 8u);
    EXPECT_EQ(read.frames[1].localColours[4].red, 50);
    Bytes indices;
    ASSERT_TRUE(DecodeFrame(read.frames[1], indices));
    EXPECT_EQ(indices, (Bytes{4, 0, 1}));
}

TEST(GifFile, CorruptFilesReadAsNoFrames)
{
    GifAnimation animation;
    animation.width = 4;
    animation.height = 2;
    animation.globalColours = {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {0, 255, 0}};
    animation.comment = "Landweave animation";
    animation.loopCount = 0;
    GifFrame frame = EncodeFrame({0, 1, 2, 3, 3, 2, 1, 0}, 4, 2, 4);
    frame.hasControl = true;
    animation.frames.push_back(frame);
    const Bytes good = WriteGif(animation);
    const size_t image = good.size() - 1 - frame.data.size();
    GifAnimation read;
    ASSERT_TRUE(ReadGif(good.data(), good.size(), read));

    // Every file cut short fails, whatever it had read so far.
    for (size_t length = 0; length < good.size(); ++length)
    {
        const Bytes cut(good.begin(), good.begin() + length);
        EXPECT_FALSE(ReadGif(cut.data(), cut.size(), read)) << "cut at " << length;
        EXPECT_TRUE(read.frames.empty() || length < good.size());
    }

    struct Case
    {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"not a GIF", 0, {'G', 'I', 'F', '9', '0'}},
        {"sub-block count past the end", image + 1, {200}},
        {"sub-block count short of the terminator", image + 1, {1}},
        {"code size above 8", image, {9}},
        {"code size below 2", image, {1}},
        // The first code after the clear (bits 3-5 of the first byte) names an entry not yet in the table.
        {"code beyond the table", image + 2, {static_cast<uint8_t>(frame.data[2] | 0x38)}},
        {"frame wider than the screen", image - 6, {5, 0}},
        {"frame below the screen", image - 8, {1, 0}},
        {"unknown block", image - 10, {0x2D}},
        {"control extension of wrong size", image - 18, {5}},
        {"no trailer", good.size() - 1, {0x00}},
    };
    for (const Case& c : cases)
    {
        Bytes bad = good;
        std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + c.offset);
        EXPECT_FALSE(ReadGif(bad.data(), bad.size(), read)) << c.what;
    }

    // Without a colour table no frame can be shown.
    GifAnimation bare = animation;
    bare.globalColours.clear();
    const Bytes noTable = WriteGif(bare);
    EXPECT_FALSE(ReadGif(noTable.data(), noTable.size(), read));
}

TEST(GifLzw, StrictDecoderInsistsOnEndCodeTerminatorAndPixelCount)
{
    const Bytes pixels{0, 1, 1, 0};
    const Bytes good = LzwCompress(pixels.data(), pixels.size(), 2);
    Bytes out;
    size_t consumed = 0;
    EXPECT_TRUE(LzwDecompress(good.data(), good.size(), 4, out, consumed));
    EXPECT_FALSE(LzwDecompress(good.data(), good.size(), 3, out, consumed)) << "more pixels than the frame";
    EXPECT_FALSE(LzwDecompress(good.data(), good.size(), 5, out, consumed)) << "fewer pixels than the frame";
    const Bytes noTerminator(good.begin(), good.end() - 1);
    EXPECT_FALSE(LzwDecompress(noTerminator.data(), noTerminator.size(), 4, out, consumed));
    // Codes 4 0 1 1 0, then an empty stream where the end code was: end code missing.
    const Bytes noEnd{2, 2, 0x44, 0x02, 0};
    EXPECT_FALSE(LzwDecompress(noEnd.data(), noEnd.size(), 4, out, consumed));
}

TEST(GifPalette, MapsExactColoursAndTheNearestForOthers)
{
    const std::vector<GifColour> palette{{255, 255, 255}, {0, 0, 0}, {200, 0, 0}, {0, 0, 0}};
    RgbImage image;
    image.width = 5;
    image.height = 1;
    image.pixels = {0xFFFFFF, 0x000000, 0xC80000, 0xC00505, 0x0A0A0A};
    EXPECT_EQ(MapToPalette(image, palette), (Bytes{0, 1, 2, 2, 1}));
}

TEST(GifPalette, MedianCutKeepsFewColoursExactAndDiffusionKeepsTheMean)
{
    RgbImage few;
    few.width = 3;
    few.height = 2;
    few.pixels = {0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000, 0xFF0000, 0x123456};
    const auto palette = MedianCutPalette(few, 256);
    ASSERT_EQ(palette.size(), 4u);
    const Bytes indices = MapToPalette(few, palette);
    for (size_t i = 0; i < few.pixels.size(); ++i)
        EXPECT_EQ(palette[indices[i]], (GifColour{uint8_t(few.pixels[i] >> 16), uint8_t(few.pixels[i] >> 8),
                                                  uint8_t(few.pixels[i])}));

    // A grey ramp of 256 levels cut to 4 colours: between the outer palette colours diffusion keeps
    // each column's mean close to its level, which a plain nearest mapping misses by up to 32.
    RgbImage ramp;
    ramp.width = 256;
    ramp.height = 64;
    for (int y = 0; y < ramp.height; ++y)
        for (int x = 0; x < ramp.width; ++x)
            ramp.pixels.push_back(uint32_t(x) * 0x010101u);
    const auto four = MedianCutPalette(ramp, 4);
    ASSERT_EQ(four.size(), 4u);
    const Bytes diffused = DiffuseToPalette(ramp, four);
    double worst = 0;
    for (int x = 40; x < 216; x += 16)
    {
        double sum = 0;
        for (int y = 0; y < ramp.height; ++y)
            sum += four[diffused[size_t(y) * ramp.width + x]].red;
        worst = std::max(worst, std::abs(sum / ramp.height - x));
    }
    EXPECT_LT(worst, 12.0);
}

} // namespace GifCodecTests
