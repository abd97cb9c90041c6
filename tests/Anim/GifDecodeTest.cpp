#include "Anim/GifCodec.h"
#include "HxAddressSpaceLimit.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace GifDecodeTests
{

using namespace AnimGif;

namespace
{
using Bytes = std::vector<uint8_t>;

struct Image
{
    int width;
    int height;
    Bytes pixels;
};

/// Images of the kinds that give the decoder long and short strings: noise, runs, one value, ramps.
Image MakeImage(std::mt19937& random, int kind, int width, int height, unsigned values)
{
    Image image{width, height, Bytes(size_t(width) * height)};
    Bytes& pixels = image.pixels;
    switch (kind % 4)
    {
    case 0:
        for (uint8_t& pixel : pixels)
            pixel = static_cast<uint8_t>(random() % values);
        break;
    case 1:
        for (size_t i = 0; i < pixels.size();)
        {
            const uint8_t value = static_cast<uint8_t>(random() % values);
            for (unsigned run = 1 + random() % 50; run > 0 && i < pixels.size(); --run)
                pixels[i++] = value;
        }
        break;
    case 2:
        std::fill(pixels.begin(), pixels.end(), static_cast<uint8_t>(random() % values));
        break;
    default:
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[size_t(y) * width + x] = static_cast<uint8_t>((x + y * 3) % values);
    }
    return image;
}

/// A file of one frame that giflib's encoder writes, interlaced when asked (giflib takes the rows
/// in the order they are stored then).
Bytes EncodeWithGiflib(const Image& image, bool interlaced)
{
    Bytes file;
    auto write = [](GifFileType* gif, const GifByteType* bytes, int count) -> int
    {
        auto* out = static_cast<Bytes*>(gif->UserData);
        out->insert(out->end(), bytes, bytes + count);
        return count;
    };
    int error = 0;
    GifFileType* gif = EGifOpen(&file, write, &error);
    if (gif == nullptr)
        return {};
    std::vector<GifColorType> colours(256);
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    bool ok = EGifPutScreenDesc(gif, image.width, image.height, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(gif, 0, 0, image.width, image.height, interlaced, nullptr) == GIF_OK;
    std::vector<int> rows;
    if (interlaced)
    {
        const int starts[] = {0, 4, 2, 1};
        const int steps[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass)
            for (int row = starts[pass]; row < image.height; row += steps[pass])
                rows.push_back(row);
    }
    else
        for (int row = 0; row < image.height; ++row)
            rows.push_back(row);
    for (size_t i = 0; ok && i < rows.size(); ++i)
        ok = EGifPutLine(gif, const_cast<GifPixelType*>(&image.pixels[size_t(rows[i]) * image.width]),
                         image.width) == GIF_OK;
    GifFreeMapObject(map);
    ok = EGifCloseFile(gif, &error) == GIF_OK && ok;
    return ok ? file : Bytes();
}

/// Image data of 8-bit pixels as root codes only, at the widths a decoder reads them, with no clear
/// code after the table is full: a decoder keeps 12-bit codes and adds no more strings. The codes
/// `more` follow the pixels.
Bytes RootCodesThen(const Bytes& pixels, const std::vector<unsigned>& more)
{
    Bytes stream;
    uint32_t bits = 0;
    int count = 0;
    int width = 9;
    unsigned next = 258;
    const auto put = [&](unsigned code)
    {
        bits |= code << count;
        count += width;
        while (count >= 8)
        {
            stream.push_back(static_cast<uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
    };
    put(256);
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        put(pixels[i]);
        // The decoder adds a string for every code after the first.
        if (i > 0 && next < 4096)
        {
            ++next;
            if (next == (1u << width) && width < 12)
                ++width;
        }
    }
    for (unsigned code : more)
        put(code);
    put(257);
    if (count > 0)
        stream.push_back(static_cast<uint8_t>(bits));
    Bytes data{8};
    for (size_t pos = 0; pos < stream.size(); pos += 255)
    {
        const size_t n = std::min<size_t>(255, stream.size() - pos);
        data.push_back(static_cast<uint8_t>(n));
        data.insert(data.end(), stream.begin() + pos, stream.begin() + pos + n);
    }
    data.push_back(0);
    return data;
}
} // namespace

TEST(GifDecode, DecodesIntoAReusedBufferAsIntoAFreshOne)
{
    // Frames of changing sizes into one vector: it holds a larger frame, a smaller one, bytes of
    // another image, or nothing when each is decoded.
    std::mt19937 random(82);
    Bytes reused;
    Bytes reusedFrames;
    for (int n = 0; n < 400; ++n)
    {
        const int width = 1 + static_cast<int>(random() % 200);
        const int height = 1 + static_cast<int>(random() % 200);
        const unsigned values = 2 + random() % 255;
        const Image image = MakeImage(random, n, width, height, values);
        const std::string what = std::to_string(n) + ": " + std::to_string(width) + " x " +
                                 std::to_string(height) + ", kind " + std::to_string(n % 4);
        if (n % 7 == 0)
            reused.assign(random() % 50000, 0xAB);

        const Bytes data = LzwCompress(image.pixels.data(), image.pixels.size(), 8);
        size_t consumed = 0;
        ASSERT_TRUE(LzwDecompress(data.data(), data.size(), image.pixels.size(), reused, consumed)) << what;
        EXPECT_EQ(consumed, data.size()) << what;
        ASSERT_EQ(reused, image.pixels) << what;

        // A frame written by giflib, every other one interlaced, through the file reader.
        const bool interlaced = n % 2 == 1;
        const Bytes file = EncodeWithGiflib(image, interlaced);
        ASSERT_FALSE(file.empty()) << what;
        GifAnimation animation;
        ASSERT_TRUE(ReadGif(file.data(), file.size(), animation)) << what;
        ASSERT_EQ(animation.frames.size(), 1u) << what;
        EXPECT_EQ(animation.frames[0].interlaced, interlaced) << what;
        ASSERT_TRUE(DecodeFrame(animation.frames[0], reusedFrames)) << what;
        ASSERT_EQ(reusedFrames, image.pixels) << what << (interlaced ? ", interlaced" : "");
    }
}

TEST(GifDecode, KeepsTwelveBitCodesWhenTheTableFillsWithoutAClear)
{
    std::mt19937 random(4096);
    Bytes pixels(20000);
    for (uint8_t& pixel : pixels)
        pixel = static_cast<uint8_t>(random());
    // After the full table, codes of its strings: code 258 + i is pixels i and i + 1.
    const std::vector<unsigned> strings{258, 4095, 1000, 4095};
    Bytes expected = pixels;
    for (unsigned code : strings)
    {
        expected.push_back(pixels[code - 258]);
        expected.push_back(pixels[code - 257]);
    }
    const Bytes data = RootCodesThen(pixels, strings);
    Bytes decoded(pixels.size() / 2, 0xCD);
    size_t consumed = 0;
    ASSERT_TRUE(LzwDecompress(data.data(), data.size(), expected.size(), decoded, consumed));
    EXPECT_EQ(consumed, data.size());
    EXPECT_EQ(decoded, expected);
    EXPECT_FALSE(LzwDecompress(data.data(), data.size(), expected.size() - 1, decoded, consumed))
        << "more pixels than the frame";
}

TEST(GifDecode, RefusesAPixelCountNoImageHasWithoutTakingMemoryForIt)
{
    const Bytes pixels{0, 1, 1, 0};
    const Bytes data = LzwCompress(pixels.data(), pixels.size(), 2);
    Bytes decoded;
    size_t consumed = 0;
    EXPECT_FALSE(LzwDecompress(data.data(), data.size(), size_t{1} << 40, decoded, consumed));
    EXPECT_EQ(decoded.capacity(), 0u);
}

TEST(GifDecode, TakesNoMoreMemoryThanTheDataCanFillWhateverTheFrameClaims)
{
    // A file of 1,449 bytes whose first frame claims 48,573 × 48,573 pixels over 4 bytes of codes.
    std::ifstream in(std::string(LANDWEAVE_TEST_DATA_DIR) + "/anim/frame-claims-48573-squared.gif",
                     std::ios::binary);
    const Bytes file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_EQ(file.size(), 1449u);
    {
#ifdef LANDWEAVE_ADDRESS_SPACE_LIMITS
        LandweaveTest::AddressSpaceLimit limit(256u << 20);
        ASSERT_TRUE(limit.Active());
#endif
        GifAnimation animation;
        EXPECT_FALSE(ReadGif(file.data(), file.size(), animation));
    }

    std::mt19937 random(1449);
    Bytes noise(1000);
    for (uint8_t& pixel : noise)
        pixel = static_cast<uint8_t>(random());
    const Bytes uniform(1000000, 3);
    // The frame's image data follow the screen's table of 4 entries, its descriptor and its local
    // table of 64 entries.
    const size_t frameData = 13 + 4 * 3 + 10 + 64 * 3;
    struct Case
    {
        const char* what;
        Bytes data;
        size_t count;
        bool decodes;
    } cases[] = {
        {"the file's first frame", Bytes(file.begin() + frameData, file.begin() + frameData + 7),
         48573u * 48573u, false},
        {"a count the codes could give, data that end after 1,000 pixels",
         LzwCompress(noise.data(), noise.size(), 8), 2000000, false},
        {"one colour, the most pixels a byte of codes gives", LzwCompress(uniform.data(), uniform.size(), 2),
         uniform.size(), true},
    };
    for (const Case& c : cases)
    {
        Bytes decoded;
        size_t consumed = 0;
        EXPECT_EQ(LzwDecompress(c.data.data(), c.data.size(), c.count, decoded, consumed), c.decodes)
            << c.what;
        if (c.decodes)
            EXPECT_EQ(decoded, uniform) << c.what;
        else
            EXPECT_LT(decoded.capacity(), size_t{64} << 10) << c.what;
    }
}

} // namespace GifDecodeTests
