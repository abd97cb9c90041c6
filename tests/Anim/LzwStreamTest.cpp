#include "Anim/GifCodec.h"

#include "CodecTestSupport.h"
#include "GiflibReader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace LzwStreamTests
{

using namespace AnimGif;

using AnimTest::ReadCodes;

using AnimTest::Hex;
namespace
{
using Bytes = std::vector<uint8_t>;

/// Feeds `pixels` to the encoder and keeps what the sink receives, with the order of the calls:
/// the source can be told to stop at a pixel, the sink at a byte.
struct StreamRun
{
    Bytes pixels;
    size_t next = 0;
    size_t stopAtPixel = SIZE_MAX;
    int16_t sourceStop = -5;
    size_t stopAtByte = SIZE_MAX;
    int16_t sinkStop = 0;
    Bytes received;
    /// How many bytes the sink had received when the source answered -1.
    size_t receivedAtEnd = SIZE_MAX;
    size_t sourceCallsAfterStop = 0;
    bool stopped = false;

    static int16_t Source(void* context)
    {
        auto& run = *static_cast<StreamRun*>(context);
        if (run.stopped)
            ++run.sourceCallsAfterStop;
        if (run.next == run.stopAtPixel)
        {
            run.stopped = true;
            return run.sourceStop;
        }
        if (run.next == run.pixels.size())
        {
            run.receivedAtEnd = run.received.size();
            return -1;
        }
        return run.pixels[run.next++];
    }
    static int16_t Sink(void* context, int byte)
    {
        auto& run = *static_cast<StreamRun*>(context);
        EXPECT_GE(byte, 0);
        EXPECT_LE(byte, 255);
        run.received.push_back(static_cast<uint8_t>(byte));
        if (run.received.size() == run.stopAtByte)
        {
            run.stopped = true;
            return run.sinkStop;
        }
        return 0;
    }
    int16_t Compress(int16_t codeSize) { return LzwCompress(codeSize, &Source, &Sink, this); }
};

Bytes Noise(size_t count, unsigned seed, unsigned values = 256)
{
    std::mt19937 random(seed);
    Bytes pixels(count);
    for (uint8_t& pixel : pixels)
        pixel = static_cast<uint8_t>(random() % values);
    return pixels;
}

/// The table-based image data decoded by our strict decoder and, inside a one-frame file, by giflib.
void ExpectBothDecodersGiveBack(const Bytes& data, const Bytes& pixels, int width, int height,
                                const std::string& what)
{
    Bytes decoded;
    size_t consumed = 0;
    ASSERT_TRUE(LzwDecompress(data.data(), data.size(), pixels.size(), decoded, consumed)) << what;
    EXPECT_EQ(consumed, data.size()) << what;
    ASSERT_EQ(decoded, pixels) << what;

    GifAnimation animation;
    animation.width = static_cast<uint16_t>(width);
    animation.height = static_cast<uint16_t>(height);
    animation.globalColours.resize(256);
    GifFrame frame;
    frame.width = animation.width;
    frame.height = animation.height;
    frame.data = data;
    animation.frames.push_back(frame);
    const auto gif = AnimTest::SlurpWithGiflib(WriteGif(animation));
    ASSERT_TRUE(gif.file) << what << ": giflib error " << gif.error;
    ASSERT_EQ(gif.file->ImageCount, 1) << what;
    const SavedImage& image = gif.file->SavedImages[0];
    ASSERT_TRUE(Bytes(image.RasterBits, image.RasterBits + pixels.size()) == pixels) << what;
}
} // namespace

TEST(LzwStream, SendsTheHandCheckedBytes)
{
    Bytes ramp;
    for (int value = 0; value < 255; ++value)
        ramp.push_back(static_cast<uint8_t>(value));
    struct Case
    {
        Bytes pixels;
        int16_t codeSize;
        int16_t status;
        std::string expected;
    } cases[] = {
        {{}, 8, 0, "08 03 00 03 02 00"},
        {{0, 0, 0, 0}, 8, 0, "08 06 00 01 08 04 10 10 00"},
        // Taken as 2: clear 4 and end 5 at 3 bits.
        {{}, 1, 0, "02 01 2C 00"},
        {{0, 1, 1, 0}, 1, 0, "02 03 44 02 05 00"},
        {{0}, 0, kLzwBadCodeSize, ""},
        {{0}, 10, kLzwBadCodeSize, ""},
        {{0}, -1, kLzwBadCodeSize, ""},
    };
    for (const Case& c : cases)
    {
        StreamRun run;
        run.pixels = c.pixels;
        EXPECT_EQ(run.Compress(c.codeSize), c.status) << "code size " << c.codeSize;
        EXPECT_EQ(Hex(run.received), c.expected) << "code size " << c.codeSize;
        if (c.status == 0)
        {
            EXPECT_EQ(run.received, LzwCompress(c.pixels.data(), c.pixels.size(), c.codeSize));
        }
    }

    // Every step of the ramp 0…254 is new: its last prefix code leaves the next free code at 512,
    // where a decoder reads 10 bits.
    StreamRun run;
    run.pixels = ramp;
    ASSERT_EQ(run.Compress(8), 0);
    const auto codes = ReadCodes(run.received);
    EXPECT_EQ(codes.back(), std::make_pair(257u, 10));
    EXPECT_EQ(codes[codes.size() - 2], std::make_pair(254u, 9));
    ExpectBothDecodersGiveBack(run.received, ramp, 255, 1, "ramp");
}

TEST(LzwStream, SendsTheSameBytesAsTheWholeImageEncoderAcrossWidthsAndClears)
{
    // Noise widens at 512, 1024 and 2048 and clears after 4095 several times (the widths are
    // checked code by code on the whole-image encoder); both forms are one encoder.
    for (int16_t codeSize : {2, 5, 8})
    {
        StreamRun run;
        run.pixels = Noise(30000, 11, 1u << codeSize);
        ASSERT_EQ(run.Compress(codeSize), 0);
        EXPECT_EQ(run.received, LzwCompress(run.pixels.data(), run.pixels.size(), codeSize));
        ExpectBothDecodersGiveBack(run.received, run.pixels, 300, 100, "noise");
    }
}

TEST(LzwStream, CutsTheLastBytesIntoSubBlocksOfAtMost255)
{
    // The end code can leave 256 or 257 bytes in the block buffer; they must go out as 255 + 1 and
    // 255 + 2, never under one count byte. Noise of some length ends each way.
    bool seen[3] = {false, false, false};
    for (size_t count = 200; count < 1200 && !(seen[0] && seen[1] && seen[2]); ++count)
    {
        StreamRun run;
        run.pixels = Noise(count, 3);
        ASSERT_EQ(run.Compress(8), 0);
        const Bytes& out = run.received;
        std::vector<size_t> counts;
        for (size_t pos = 1; pos < out.size(); pos += out[pos] + 1)
            counts.push_back(out[pos]);
        ASSERT_EQ(counts.back(), 0u);
        for (size_t i = 0; i + 2 < counts.size(); ++i)
            ASSERT_EQ(counts[i], 255u) << count << " pixels";
        // Bytes still in the buffer when the source ran dry: the whole tail sent after that.
        const size_t tail = out.size() - run.receivedAtEnd - 1;
        const size_t last = counts[counts.size() - 2];
        if (counts.size() >= 3 && tail > 256 && last <= 2)
        {
            EXPECT_EQ(tail, 256 + last + 1) << count << " pixels";
            seen[last] = true;
        }
        ExpectBothDecodersGiveBack(out, run.pixels, static_cast<int>(count), 1, std::to_string(count));
    }
    EXPECT_TRUE(seen[1]) << "no run ended with 256 bytes in the buffer";
    EXPECT_TRUE(seen[2]) << "no run ended with 257 bytes in the buffer";
}

TEST(LzwStream, AStopOfEitherCallbackEndsTheRunWithItsStatus)
{
    const Bytes pixels = Noise(3000, 5);
    const Bytes whole = LzwCompress(pixels.data(), pixels.size(), 8);

    // The source stops mid-image: the sink keeps the whole sub-blocks it already had, gets no
    // terminator and no further byte.
    StreamRun source;
    source.pixels = pixels;
    source.stopAtPixel = 1500;
    EXPECT_EQ(source.Compress(8), -5);
    ASSERT_GT(source.received.size(), 1u);
    EXPECT_EQ((source.received.size() - 1) % 256, 0u) << "whole sub-blocks only";
    EXPECT_TRUE(Bytes(whole.begin(), whole.begin() + source.received.size()) == source.received);
    EXPECT_EQ(source.sourceCallsAfterStop, 0u);

    // A source stopping before the first pixel: the code size byte only.
    StreamRun first;
    first.pixels = pixels;
    first.stopAtPixel = 0;
    first.sourceStop = -300;
    EXPECT_EQ(first.Compress(8), -300);
    EXPECT_EQ(Hex(first.received), "08");

    // The sink stops at a count byte, inside a sub-block and at the terminator, with any value; its
    // answer to the code size byte is not looked at.
    for (size_t at : {size_t{2}, size_t{300}, size_t{258}, whole.size()})
        for (int16_t value : {int16_t{7}, int16_t{-1}, int16_t{-9}})
        {
            StreamRun sink;
            sink.pixels = pixels;
            sink.stopAtByte = at;
            sink.sinkStop = value;
            EXPECT_EQ(sink.Compress(8), value) << "stop at byte " << at;
            EXPECT_EQ(sink.received.size(), at) << "stop at byte " << at;
            EXPECT_EQ(sink.sourceCallsAfterStop, 0u);
        }
    StreamRun ignored;
    ignored.pixels = pixels;
    ignored.stopAtByte = 1;
    ignored.sinkStop = 9;
    EXPECT_EQ(ignored.Compress(8), 0);
    EXPECT_EQ(ignored.received, whole);
}

TEST(LzwStream, RoundTripsSeededImagesThroughTheStrictDecoderAndGiflib)
{
    std::mt19937 random(63);
    for (int n = 0; n < 1000; ++n)
    {
        const int width = 1 + static_cast<int>(random() % 160);
        const int height = 1 + static_cast<int>(random() % 160);
        const int kind = n % 4;
        const unsigned values = 2 + random() % 255;
        Bytes pixels(size_t(width) * height);
        switch (kind)
        {
        case 0: // noise
            for (uint8_t& pixel : pixels)
                pixel = static_cast<uint8_t>(random() % values);
            break;
        case 1: // runs of one value, as categorical maps have
        {
            const unsigned maxRun = 1 + random() % 60;
            for (size_t i = 0; i < pixels.size();)
            {
                const uint8_t value = static_cast<uint8_t>(random() % values);
                for (unsigned run = 1 + random() % maxRun; run > 0 && i < pixels.size(); --run)
                    pixels[i++] = value;
            }
            break;
        }
        case 2: // constant
            std::fill(pixels.begin(), pixels.end(), static_cast<uint8_t>(random() % 256));
            break;
        default: // ramps along the rows
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    pixels[size_t(y) * width + x] = static_cast<uint8_t>((x + y * 3) % values);
        }
        StreamRun run;
        run.pixels = pixels;
        ASSERT_EQ(run.Compress(8), 0);
        ExpectBothDecodersGiveBack(run.received, pixels, width, height,
                                   "image " + std::to_string(n) + ", kind " + std::to_string(kind));
        if (HasFatalFailure())
            return;
    }
}

TEST(LzwStream, EndCodeIsReadableWhereTheStreamWouldEndOnAByteBoundary)
{
    // One full table cycle, then 254 new strings and the last prefix code: an end code one bit
    // short would end the data exactly on a byte boundary and leave a strict decoder without the
    // bit it reads. This noise of 4,192 pixels is such an image.
    StreamRun run;
    run.pixels = Noise(4192, 16);
    ASSERT_EQ(run.Compress(8), 0);
    const auto codes = ReadCodes(run.received);
    size_t clears = 0;
    size_t afterClear = 0;
    int bits = 0;
    for (const auto& code : codes)
    {
        bits += code.second;
        ++afterClear;
        if (code.first == 256)
            ++clears, afterClear = 0;
    }
    ASSERT_EQ(clears, 2u);
    ASSERT_EQ(afterClear, 256u) << "254 new strings, the last prefix code and the end code";
    EXPECT_EQ(codes.back(), std::make_pair(257u, 10));
    EXPECT_EQ((bits - 1) % 8, 0) << "a 9-bit end code would end on a byte boundary";
    ExpectBothDecodersGiveBack(run.received, run.pixels, 4192, 1, "4192 pixels");
}

} // namespace LzwStreamTests
