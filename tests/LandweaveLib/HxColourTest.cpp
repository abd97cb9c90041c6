/*
 * Pins down the colour helpers: HLS conversion, generated palettes, blending in Lab space,
 * comparing and lightening colours, and Idrisi palette files. A colour is a 32-bit number with red
 * in the low byte, then green and blue, and a top byte of zero. Exact values are expected where
 * the arithmetic is fixed, and a difference of one per channel is allowed where a colour has
 * passed through floating point. The file tests work in a temporary folder and compare raw bytes;
 * those that provoke error boxes script the boxes first.
 */
#include "LandweaveLib/HxColour.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace HxColourTests
{

namespace fs = boost::filesystem;
using LandweaveTest::ScriptedMessageBoxes;
using LandweaveTest::TempDir;

namespace
{
// Rgb(1, 2, 3) is 0x030201. The channels are not masked, so a value above 255 would spill into the
// next one.
uint32_t Rgb(unsigned r, unsigned g, unsigned b)
{
    return r | (g << 8) | (b << 16);
}

// Hue, lightness and saturation on a scale up to 252, with red at hue 0, green at 84 and blue at
// 168.
struct Hls
{
    unsigned short h, l, s;
};

Hls ToHls(uint32_t colour)
{
    Hls v{};
    RGBtoHLS(colour, v.h, v.l, v.s);
    return v;
}

uint32_t FromHls(unsigned short h, unsigned short l, unsigned short s)
{
    // Starts with every byte set, the top one too, so that a conversion which leaves part of the
    // result unwritten shows up.
    uint32_t colour = 0xDEADBEEF;
    HLStoRGB(h, l, s, colour);
    return colour;
}

/// Whether every channel differs by at most one.
bool WithinRounding(uint32_t a, uint32_t b)
{
    // Visits red, green and blue at shifts 0, 8 and 16. The cast to int comes before the
    // subtraction, which would wrap round in unsigned arithmetic.
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 1)
            return false;
    // The top byte gets no tolerance: it must be zero in both colours.
    return (a >> 24) == 0 && (b >> 24) == 0;
}

std::string ReadAll(const std::string& path)
{
    // Binary mode keeps line-end conversion away from bytes such as the 0x0A in the palette
    // header.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the caller reads it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The five anchor colours that CreateBlendedColourPalette is expected to spread over a palette of
// any size.
const uint32_t kT[5] = {Rgb(245, 244, 66), Rgb(76, 135, 135), Rgb(245, 71, 244), Rgb(135, 135, 76),
                        Rgb(77, 244, 244)};
} // namespace

TEST(Hls, KnownColoursBothWays)
{
    struct Case
    {
        uint32_t colour;
        unsigned short h, l, s;
    };
    // White and black have no hue of their own; the conversion reports 168 for them, the same as
    // for blue.
    const Case cases[] = {
        {Rgb(255, 255, 255), 168, 252, 0}, {Rgb(0, 0, 0), 168, 0, 0},       {Rgb(255, 0, 0), 0, 126, 252},
        {Rgb(0, 255, 0), 84, 126, 252},    {Rgb(0, 0, 255), 168, 126, 252},
    };
    for (const Case& c : cases)
    {
        const Hls v = ToHls(c.colour);
        EXPECT_EQ(c.h, v.h) << std::hex << c.colour;
        EXPECT_EQ(c.l, v.l) << std::hex << c.colour;
        EXPECT_EQ(c.s, v.s) << std::hex << c.colour;
        EXPECT_EQ(c.colour, FromHls(c.h, c.l, c.s)) << std::hex << c.colour;
    }
    EXPECT_EQ(Rgb(255, 0, 0), FromHls(0, 126, 252));
    // Without saturation the hue has no effect, and 126 * 255 / 252 = 127.5 is cut to 127.
    for (unsigned short hue : {0, 42, 100, 168, 252})
        EXPECT_EQ(Rgb(127, 127, 127), FromHls(hue, 126, 0)) << hue;
}

// A channel beyond 255 is cut to its low byte, not clamped: 1011 - 3 * 256 = 243, where clamping
// would give 255.
TEST(Hls, OutOfScaleInputKeepsTheLowBitsOfEachChannel)
{
    // Grey: 1000 * 255 / 252 = 1011, whose low byte is 243.
    EXPECT_EQ(Rgb(243, 243, 243), FromHls(0, 1000, 0));
    // m2 = -229 and m1 = 1429: red -231 wraps to 25, green and blue 1446 to 166.
    EXPECT_EQ(Rgb(25, 166, 166), FromHls(0, 600, 600));
    // The extreme values stay defined and never set the top byte.
    EXPECT_EQ(0u, FromHls(65535, 65535, 65535) >> 24);
}

TEST(Palettes, RandomPaletteIsFixedAndWellSeparated)
{
    // The second vector starts with entries to show that they are replaced, not added to.
    std::vector<uint32_t> a, b{1, 2, 3};
    CreateRandomPalette256(a);
    CreateRandomPalette256(b);
    ASSERT_EQ(256u, a.size());
    EXPECT_EQ(a, b);
    EXPECT_EQ(Rgb(234, 70, 70), a[0]);
    // Five of the 256 entries repeat a colour that is already there.
    EXPECT_EQ(251u, std::set<uint32_t>(a.begin(), a.end()).size());
}

TEST(Palettes, EquidistantColoursKeepTheLength)
{
    std::vector<uint32_t> empty;
    CalcEquidistantColors(empty, 200, 150);
    EXPECT_TRUE(empty.empty());
    // The length of the vector says how many colours are wanted; its contents, here 7, are
    // overwritten.
    std::vector<uint32_t> greys(4, 7);
    CalcEquidistantColors(greys, 0, 126);
    EXPECT_EQ(std::vector<uint32_t>(4, Rgb(127, 127, 127)), greys);
    std::vector<uint32_t> three(3);
    // Three colours at full saturation lie 252 / 3 = 84 apart in hue: 0, 84 and 168, which are
    // red, green and blue.
    CalcEquidistantColors(three, 252, 126);
    EXPECT_EQ((std::vector<uint32_t>{Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255)}), three);
}

// Up to five entries are all anchors, with nothing blended. A single entry takes the middle
// anchor, four leave the middle one out, and a size of zero or less gives an empty palette.
TEST(Palettes, BlendedPaletteSmallSizes)
{
    EXPECT_TRUE(CreateBlendedColourPalette(0).empty());
    EXPECT_TRUE(CreateBlendedColourPalette(-5).empty());
    EXPECT_EQ(std::vector<uint32_t>{kT[2]}, CreateBlendedColourPalette(1));
    EXPECT_EQ((std::vector<uint32_t>{kT[0], kT[4]}), CreateBlendedColourPalette(2));
    EXPECT_EQ((std::vector<uint32_t>{kT[0], kT[2], kT[4]}), CreateBlendedColourPalette(3));
    EXPECT_EQ((std::vector<uint32_t>{kT[0], kT[1], kT[3], kT[4]}), CreateBlendedColourPalette(4));
    EXPECT_EQ((std::vector<uint32_t>(kT, kT + 5)), CreateBlendedColourPalette(5));
}

// At both sizes anchor i sits at (size - 1) * i / 4, rounded to the nearest index with halves
// going down. For 6 entries 1.25, 2.5 and 3.75 give 1, 2 and 4; for 11 entries 2.5, 5 and 7.5 give
// 2, 5 and 7.
TEST(Palettes, BlendedPaletteAnchors)
{
    const std::vector<uint32_t> six = CreateBlendedColourPalette(6);
    ASSERT_EQ(6u, six.size());
    EXPECT_EQ(kT[0], six[0]);
    EXPECT_EQ(kT[1], six[1]);
    EXPECT_EQ(kT[2], six[2]);
    EXPECT_TRUE(WithinRounding(Blend(kT[2], kT[3], 0.5), six[3])) << std::hex << six[3];
    // Catches a gap that was filled with the first anchor instead of a blend.
    EXPECT_NE(kT[0], six[3]);
    EXPECT_EQ(kT[3], six[4]);
    EXPECT_EQ(kT[4], six[5]);

    const std::vector<uint32_t> eleven = CreateBlendedColourPalette(11);
    ASSERT_EQ(11u, eleven.size());
    EXPECT_EQ(kT[0], eleven[0]);
    EXPECT_EQ(kT[1], eleven[2]);
    EXPECT_EQ(kT[2], eleven[5]);
    EXPECT_EQ(kT[3], eleven[7]);
    EXPECT_EQ(kT[4], eleven[10]);
    for (int between : {1, 3, 4, 6, 8, 9})
        EXPECT_NE(kT[0], eleven[between]) << between << " is blended";
}

TEST(LabColor, ConstantsOfBothSets)
{
    struct Expected
    {
        bool variant;
        double gamma, slope, threshold, lScale, cubeRoot, lOffset, k, kappa, delta, epsilon, t0;
    };
    // The constants of a set depend on each other, so one cannot change alone: epsilon is delta
    // cubed, kappa is k / epsilon, cubeRoot is lScale / 3, k is lScale * delta - lOffset, and
    // threshold is slope * t0. In the second set 132 * 4 / 11 - 32 = 16.
    const Expected sets[] = {
        {false, 2.4, 0.07738015446708736, 0.0030399346397784323, 116, 116.0 / 3, 16, 8, 903.2962962962961,
         6.0 / 29, 0.008856451679035633, 0.03928571428571429},
        {true, 3.4, 0.006199168339686966, 0.00014206427445115965, 132, 44, 32, 16, 332.75, 4.0 / 11,
         0.04808414725770098, 0.02291666666666667},
    };
    for (const Expected& e : sets)
    {
        SCOPED_TRACE(e.variant);
        // Passing a set's own gamma explicitly must give the same constants as leaving it out.
        for (const HxLabColor& lab : {HxLabColor(e.variant), HxLabColor(e.gamma, e.variant)})
        {
            EXPECT_DOUBLE_EQ(e.gamma, lab.Gamma());
            EXPECT_NEAR(e.slope, lab.LinearSlope(), 1e-15);
            EXPECT_NEAR(e.threshold, lab.LinearThreshold(), 1e-17);
            EXPECT_DOUBLE_EQ(e.lScale, lab.LScale());
            EXPECT_DOUBLE_EQ(e.cubeRoot, lab.CubeRootConstant());
            EXPECT_DOUBLE_EQ(e.lOffset, lab.LOffset());
            EXPECT_DOUBLE_EQ(e.k, lab.LThreshold());
            EXPECT_NEAR(e.kappa, lab.Kappa(), 1e-10);
            EXPECT_DOUBLE_EQ(e.delta, lab.Delta());
            EXPECT_NEAR(e.epsilon, lab.Epsilon(), 1e-16);
            EXPECT_NEAR(e.t0, lab.EncodedThreshold(), 1e-16);
        }
        // L runs from 0 for black to 100 for white.
        const HxLabColor lab(e.variant);
        EXPECT_NEAR(0.0, lab.RgbToLab(0).l, 1e-9);
        EXPECT_NEAR(100.0, lab.RgbToLab(Rgb(255, 255, 255)).l, 0.01);
    }
}

// The weight is the share of the first colour: 1.0 gives c1 back and 0.0 gives c2. Each pair makes
// the round trip through Lab with both sets of constants, equal colours included.
TEST(LabColor, BlendEndsGiveTheColoursBack)
{
    const uint32_t colours[] = {0,
                                Rgb(255, 255, 255),
                                Rgb(255, 0, 0),
                                Rgb(0, 255, 0),
                                Rgb(0, 0, 255),
                                Rgb(12, 200, 99),
                                Rgb(3, 4, 5),
                                kT[1],
                                kT[2]};
    for (bool variant : {false, true})
    {
        const HxLabColor lab(variant);
        for (uint32_t c1 : colours)
            for (uint32_t c2 : colours)
            {
                EXPECT_TRUE(WithinRounding(c1, lab.BlendLab(c1, c2, 1.0))) << std::hex << c1 << " " << c2;
                EXPECT_TRUE(WithinRounding(c2, lab.BlendLab(c1, c2, 0.0))) << std::hex << c1 << " " << c2;
            }
    }
    EXPECT_TRUE(WithinRounding(kT[3], Blend(kT[3], kT[4], 1.0)));
}

TEST(LabColor, VectorBlendFillsOnlyInnerEntries)
{
    const HxLabColor lab(true);
    const std::vector<uint32_t> start{Rgb(0, 0, 0), 7, 7, 7, Rgb(255, 255, 255)};
    struct Case
    {
        int first, last;
    };
    // Refused are a negative start, neighbours with nothing between them, equal or reversed ends,
    // and an end at or past the size of 5.
    for (const Case c : {Case{-1, 4}, Case{0, 1}, Case{2, 2}, Case{3, 1}, Case{0, 5}, Case{1, 9}})
    {
        std::vector<uint32_t> v = start;
        EXPECT_FALSE(lab.BlendLab(v, c.first, c.last)) << c.first << " " << c.last;
        EXPECT_EQ(start, v);
        // The free function refuses the same ranges and leaves the vector alone as well.
        Blend(v, c.first, c.last);
        EXPECT_EQ(start, v);
    }
    std::vector<uint32_t> v = start;
    EXPECT_TRUE(lab.BlendLab(v, 0, 4));
    EXPECT_EQ(start.front(), v.front());
    EXPECT_EQ(start.back(), v.back());
    // Greys blend to greys that lighten step by step.
    for (int i = 1; i < 4; ++i)
    {
        EXPECT_EQ(v[i] & 0xFF, (v[i] >> 8) & 0xFF);
        EXPECT_LT(v[i - 1] & 0xFF, v[i] & 0xFF);
    }
    // Entry 2 lies halfway between 0 and 4, so it must match a single blend with weight 0.5.
    EXPECT_TRUE(WithinRounding(lab.BlendLab(start.front(), start.back(), 0.5), v[2]));
}

TEST(Colours, ResembleBelowSixteenPerChannel)
{
    // Each channel is judged alone: a difference of 15 in all three still resembles, while 16 in
    // one channel does not. Both orders are tried, as the sign must not matter.
    EXPECT_TRUE(ColoursResemble(Rgb(10, 10, 10), Rgb(25, 25, 25)));
    EXPECT_TRUE(ColoursResemble(Rgb(25, 25, 25), Rgb(10, 10, 10)));
    EXPECT_FALSE(ColoursResemble(Rgb(10, 10, 10), Rgb(26, 10, 10)));
    EXPECT_FALSE(ColoursResemble(Rgb(10, 10, 10), Rgb(10, 26, 10)));
    EXPECT_FALSE(ColoursResemble(Rgb(10, 26, 10), Rgb(10, 10, 10)));
    EXPECT_FALSE(ColoursResemble(Rgb(10, 10, 10), Rgb(10, 10, 26)));
}

TEST(Colours, SunShine)
{
    // A factor of 0.6 is the neutral one and must return the exact colour, without rounding loss.
    for (uint32_t colour : {Rgb(1, 2, 3), Rgb(200, 30, 90), Rgb(255, 255, 255), 0x00ABCDEFu})
    {
        uint32_t same = colour;
        SunShine(same, 0.6);
        EXPECT_EQ(colour, same);
    }
    const uint32_t dark = FromHls(40, 50, 200);
    const unsigned short before = ToHls(dark).l;
    uint32_t lighter = dark;
    SunShine(lighter, 1.6);
    // A factor of 1.6 doubles the lightness, here from about 50 to 100; the tolerance covers the
    // conversion to RGB and back.
    EXPECT_NEAR(2 * before, ToHls(lighter).l, 1);
    EXPECT_EQ(ToHls(dark).h, ToHls(lighter).h);

    // Doubling 200 would give 400, past the top of the scale at 252, so the result is white.
    uint32_t light = FromHls(40, 200, 200);
    SunShine(light, 1.6);
    EXPECT_EQ(Rgb(255, 255, 255), light);

    uint32_t odd = Rgb(10, 100, 200);
    // Converting NaN or a huge double to an integer is undefined in C++, so both need a fixed
    // outcome: black for NaN, white for 1e300.
    SunShine(odd, std::nan(""));
    EXPECT_EQ(0u, odd);
    odd = Rgb(10, 100, 200);
    SunShine(odd, 1e300);
    EXPECT_EQ(Rgb(255, 255, 255), odd);
}

TEST(IdrisiPalette, WriteAndReadBack)
{
    TempDir dir;
    const std::string file = dir.File("three.smp");
    std::vector<uint32_t> colours{Rgb(1, 2, 3), Rgb(250, 128, 0), Rgb(0, 0, 255)};
    ASSERT_TRUE(WriteIdrisiPalette(file.c_str(), colours));
    const std::string bytes = ReadAll(file);
    // An 18-byte header and 256 entries of 3 bytes make 786, however few colours are stored.
    ASSERT_EQ(786u, bytes.size());
    // After the signature and six fixed bytes come the first and last index, 0 and 2, low byte
    // first; the colours follow as red, green, blue. The explicit length 21 is needed because the
    // text contains zero bytes.
    EXPECT_EQ(std::string("[IDRISI]\x01\x0A\x08\x12\xFF\x00\x00\x00\x02\x00\x01\x02\x03", 21),
              bytes.substr(0, 21));
    // Three colours end at 18 + 3 * 3 = 27; the 253 unused entries are zero.
    EXPECT_EQ(std::string(3 * 253, '\0'), bytes.substr(27));

    std::vector<uint32_t> read{42};
    ASSERT_TRUE(ReadIdrisiPalette(file.c_str(), read));
    EXPECT_EQ(colours, read);

    // A full palette of 256 colours has the last index 255.
    std::vector<uint32_t> full(256);
    CreateRandomPalette256(full);
    ASSERT_TRUE(WriteIdrisiPalette(file.c_str(), full));
    // Byte 16 is the low byte of the last index. The cast to char matches the type of the string's
    // elements, where 0xFF may be negative.
    EXPECT_EQ(char(0xFF), ReadAll(file).at(16));
    ASSERT_TRUE(ReadIdrisiPalette(file.c_str(), read));
    EXPECT_EQ(full, read);
    // The old contents were replaced in place, by one file.
    EXPECT_EQ(1, std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()));
}

TEST(IdrisiPalette, ReadKeepsTheEntriesBetweenFirstAndLastIndex)
{
    TempDir dir;
    std::string header("[IDRISI]\x01\x0A\x08\x12\xFF\x00", 14);
    std::string entries;
    for (int i = 0; i < 20; ++i)
        entries += std::string{char(i), char(i + 100), char(i + 200)};
    struct Case
    {
        int first, last;
        bool ok;
        std::vector<uint32_t> expected;
    };
    // Indexes count from the start of the table, so 10 to 12 picks the eleventh to thirteenth
    // entry. A range past the end of the file stops at the last whole entry. A last index one
    // below the first is a valid empty palette; anything lower is refused, and the caller's vector
    // still ends up empty.
    const Case cases[] = {
        {10, 12, true, {Rgb(10, 110, 210), Rgb(11, 111, 211), Rgb(12, 112, 212)}},
        {18, 30, true, {Rgb(18, 118, 218), Rgb(19, 119, 219)}},
        {5, 4, true, {}},
        {5, 3, false, {}},
    };
    for (const Case& c : cases)
    {
        const std::string file = dir.File("p.smp");
        // The extra byte at the end is an incomplete entry and must not become a colour.
        WriteBytes(file, header + std::string{char(c.first), 0, char(c.last), 0} + entries + "\x01");
        std::vector<uint32_t> read{1, 2};
        EXPECT_EQ(c.ok, ReadIdrisiPalette(file.c_str(), read)) << c.first;
        EXPECT_EQ(c.expected, read) << c.first;
    }
}

TEST(IdrisiPalette, ReadRefusesOtherFiles)
{
    TempDir dir;
    ScriptedMessageBoxes boxes;
    // A signature in the wrong case, a header that is cut short and an empty file; each gets one
    // error box and leaves the caller's palette as it was.
    for (const std::string& contents :
         {std::string("[idrisi]\x01\x0A\x08\x12\xFF\x00\x00\x00\x00\x00\x01\x02\x03", 21),
          std::string("[IDRISI]\x01\x0A"), std::string()})
    {
        const std::string file = dir.File("bad.smp");
        WriteBytes(file, contents);
        std::vector<uint32_t> read{5};
        EXPECT_FALSE(ReadIdrisiPalette(file.c_str(), read));
        EXPECT_EQ(std::vector<uint32_t>{5}, read);
        // Stops the test here if no box came up, as back() on an empty vector is undefined.
        ASSERT_FALSE(boxes.boxes.empty());
        EXPECT_EQ("File '" + file + "' is not an idrisi file", boxes.boxes.back().text);
        EXPECT_EQ(LandweaveLib::UI::MB_ICONERROR, boxes.boxes.back().style & LandweaveLib::UI::MB_ICONMASK);
    }
    EXPECT_EQ(3u, boxes.boxes.size());

    // A missing file: the retry box of the opener, cancelled; the palette stays.
    boxes.Answer(LandweaveLib::UI::IDCANCEL);
    std::vector<uint32_t> read{5};
    EXPECT_FALSE(ReadIdrisiPalette(dir.File("missing.smp").c_str(), read));
    EXPECT_EQ(std::vector<uint32_t>{5}, read);
    EXPECT_EQ(4u, boxes.boxes.size());
}

TEST(IdrisiPalette, WriteRefusesWhatItCannotStore)
{
    TempDir dir;
    ScriptedMessageBoxes boxes;
    const std::string file = dir.File("p.smp");
    std::vector<uint32_t> empty;
    EXPECT_FALSE(WriteIdrisiPalette(file.c_str(), empty));
    // One more than the 256 entries the table has room for.
    std::vector<uint32_t> tooMany(257, Rgb(1, 1, 1));
    EXPECT_FALSE(WriteIdrisiPalette(file.c_str(), tooMany));
    EXPECT_FALSE(fs::exists(file));
    // Both refusals are silent: false is the only sign, and no file is created.
    EXPECT_TRUE(boxes.boxes.empty());

    // An existing palette survives a refused write.
    std::vector<uint32_t> one{Rgb(9, 8, 7)};
    ASSERT_TRUE(WriteIdrisiPalette(file.c_str(), one));
    const std::string before = ReadAll(file);
    // The size has to be checked before the file is opened for writing, or the old palette would
    // be lost.
    EXPECT_FALSE(WriteIdrisiPalette(file.c_str(), tooMany));
    EXPECT_EQ(before, ReadAll(file));

    // A folder that does not exist: reported, and false.
    const std::string nowhere = dir.File("no/such/folder/p.smp");
    EXPECT_FALSE(WriteIdrisiPalette(nowhere.c_str(), one));
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("Error: Cannot create file", boxes.boxes[0].caption);
    EXPECT_NE(std::string::npos, boxes.boxes[0].text.find(nowhere));
}

} // namespace HxColourTests
