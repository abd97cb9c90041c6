// Colour conversions, generated palettes and Idrisi palette files.

#include "LandweaveLib/HxColour.h"
#include "LandweaveLib/HxControlCharacters.h"

#include "LandweaveLib/HxAtomicFile.h"
#include "LandweaveLib/HxErrorMessages.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxStringUtil.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

namespace
{
// Integer HLS arithmetic is done in 64 bits: out-of-scale 16-bit inputs must not overflow.
using Wide = int64_t;

// Gives one channel from the low level m1 and the high level m2 on a hue circle of 252: a rise
// over 42 units, a plateau up to 126, a fall up to 168, then m1.
Wide HueToRGB(Wide m1, Wide m2, Wide hueIn)
{
    // A negative hue wraps to a large number and ends in the last branch. That is right for -84 to
    // -1, which stand for 168 to 251, where the channel is m1 anyway.
    Wide h = static_cast<uint16_t>(hueIn);
    if (h > 252)
        h -= 252;
    if (h < 42)
        return m1 + ((m2 - m1) * h + 21) / 42;
    if (h < 126)
        return m2;
    if (h < 168)
        return m1 + ((m2 - m1) * (168 - h) + 21) / 42;
    return m1;
}

// Keeps the low byte only, so a level beyond 255 wraps round instead of being limited.
uint32_t Channel(Wide value)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(value) & 0xFFu);
}

// Red sits in the lowest byte and the top byte stays zero.
uint32_t Rgb(unsigned r, unsigned g, unsigned b)
{
    return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}

const HxLabColor& Converter()
{
    static const HxLabColor converter(true);
    return converter;
}

// The file holds these eight characters without the terminating zero, hence the explicit length 8
// wherever the tag is compared or written.
const char kIdrisiTag[] = "[IDRISI]";
} // namespace

// All three results use a scale of 0 to 252. Pure red, for example, gives hue 0, lightness 126 and
// saturation 252.
void RGBtoHLS(uint32_t colour, unsigned short& hue, unsigned short& lightness, unsigned short& saturation)
{
    const int r = colour & 0xFF;
    const int g = (colour >> 8) & 0xFF;
    const int b = (colour >> 16) & 0xFF;
    const int max = std::max({r, g, b});
    const int min = std::min({r, g, b});
    const int l = ((max + min) * 252 + 255) / 510;
    lightness = static_cast<unsigned short>(l);
    if (max == min)
    {
        // Greys must leave here, since d would be zero as a divisor below. The hue is a mere
        // placeholder: HLStoRGB ignores it when the saturation is 0.
        saturation = 0;
        hue = 168;
        return;
    }
    const int d = max - min;
    if (l <= 126)
        saturation = static_cast<unsigned short>((d * 252 + (max + min) / 2) / (max + min));
    else
        saturation = static_cast<unsigned short>((d * 252 - (max + min) / 2 + 255) / (510 - max - min));
    // Each channel's distance from the largest one, scaled to 0 to 42 with rounding. The largest
    // channel then fixes the base hue: 0 for red, 84 for green, 168 for blue.
    const int rd = ((max - r) * 42 + d / 2) / d;
    const int gd = ((max - g) * 42 + d / 2) / d;
    const int bd = ((max - b) * 42 + d / 2) / d;
    int h;
    if (r == max)
        h = bd - gd;
    else if (g == max)
        h = 84 + rd - bd;
    else
        h = 168 + gd - rd;
    // Reds that lean towards blue come out negative: magenta (255, 0, 255) gives -42, which
    // becomes 210.
    if (h < 0)
        h += 252;
    if (h > 252)
        h -= 252;
    hue = static_cast<unsigned short>(h);
}

void HLStoRGB(unsigned short hue, unsigned short lightness, unsigned short saturation, uint32_t& colour)
{
    const Wide l = lightness;
    const Wide s = saturation;
    if (s == 0)
    {
        const uint32_t grey = Channel(l * 255 / 252);
        colour = Rgb(grey, grey, grey);
        return;
    }
    // m2 is the highest channel level and m1 the lowest, placed so that their mean is the
    // lightness.
    const Wide m2 = l <= 126 ? (l * (252 + s) + 126) / 252 : l + s - (l * s + 126) / 252;
    const Wide m1 = 2 * l - m2;
    const Wide h = hue;
    // The same curve serves all channels, shifted by a third of the circle: red reads it 84 ahead
    // of the hue, blue 84 behind.
    colour = Rgb(Channel((HueToRGB(m1, m2, h + 84) * 255 + 126) / 252),
                 Channel((HueToRGB(m1, m2, h) * 255 + 126) / 252),
                 Channel((HueToRGB(m1, m2, h - 84) * 255 + 126) / 252));
}

void CalcEquidistantColors(std::vector<uint32_t>& colours, int saturation, int lightness)
{
    if (colours.empty())
        return;
    // Dividing by the count, not the count less one, keeps the last hue from meeting the first
    // again: four colours get 0, 63, 126 and 189.
    const float step = 252.0f / static_cast<float>(colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i)
    {
        const float hue = std::min(252.0f, static_cast<float>(i) * step);
        HLStoRGB(static_cast<unsigned short>(hue), static_cast<unsigned short>(lightness),
                 static_cast<unsigned short>(saturation), colours[i]);
    }
}

void CreateRandomPalette256(std::vector<uint32_t>& palette)
{
    // 257 is prime, so the multiplier below sends every index to a different partner. The surplus
    // entry is cut off at the end. Nothing here is random: each call yields the same palette.
    palette.assign(257, 0);
    CalcEquidistantColors(palette, 200, 150);
    for (std::size_t i = 0; i < 257; ++i)
        std::swap(palette[i], palette[(7919 * i) % 257]);
    palette.resize(256);
}

std::vector<uint32_t> CreateBlendedColourPalette(int n)
{
    const uint32_t t[5] = {Rgb(245, 244, 66), Rgb(76, 135, 135), Rgb(245, 71, 244), Rgb(135, 135, 76),
                           Rgb(77, 244, 244)};
    std::vector<uint32_t> palette;
    if (n <= 0)
        return palette;
    // A single colour must be handled here, because the step below divides by n - 1.
    if (n == 1)
        return {t[2]};
    const double a = 4.0 / (n - 1);
    if (n <= 5)
    {
        palette.push_back(t[0]);
        // With fewer colours than anchors, evenly spread anchors are picked, both ends included: n
        // = 3 gives a = 2 and takes t[0], t[2] and t[4].
        for (int i = 1; i < n; ++i)
            palette.push_back(t[static_cast<int>(std::ceil(i * a - 0.5))]);
        return palette;
    }
    palette.assign(static_cast<std::size_t>(n), t[0]);
    int previous = 0;
    for (int i = 1; i <= 4; ++i)
    {
        // Position of anchor i in the palette: n = 9 gives a = 0.5 and places 2, 4, 6 and 8. The
        // anchor must be stored before Blend, which reads both ends of the span. Neighbouring
        // anchors, as with n = 6, leave nothing to fill.
        const int d = static_cast<int>(std::ceil(i / a - 0.5));
        palette[static_cast<std::size_t>(d)] = t[i];
        Blend(palette, previous, d);
        previous = d;
    }
    return palette;
}

void Blend(std::vector<uint32_t>& colours, int first, int last)
{
    Converter().BlendLab(colours, first, last);
}

// The weight is the share of colour1: 1 gives colour1, 0 gives colour2.
uint32_t Blend(uint32_t colour1, uint32_t colour2, double weight)
{
    return Converter().BlendLab(colour1, colour2, weight);
}

// Every channel must differ by less than 16; the top byte is not compared.
bool ColoursResemble(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift <= 16; shift += 8)
    {
        const int ca = (a >> shift) & 0xFF;
        const int cb = (b >> shift) & 0xFF;
        if (std::abs(ca - cb) >= 16)
            return false;
    }
    return true;
}

void SunShine(uint32_t& colour, double factor)
{
    // 0.6 is the neutral factor, as 0.4 is added below. Leaving early spares the colour the
    // rounding of a trip through HLS.
    if (factor == 0.6)
        return;
    unsigned short hue, lightness, saturation;
    RGBtoHLS(colour, hue, lightness, saturation);
    // A factor of 0.1 halves the lightness, so 100 becomes 50.
    double scaled = (factor + 0.4) * lightness;
    // Limited before the conversion, so that NaN and huge factors stay defined.
    if (!(scaled > 0.0))
        scaled = 0.0;
    if (scaled > 252.0)
        scaled = 252.0;
    HLStoRGB(hue, static_cast<unsigned short>(scaled), saturation, colour);
}

bool ReadIdrisiPalette(const char* file, std::vector<uint32_t>& palette)
{
    const std::string name = file ? file : "";
    std::ifstream in;
    if (!FileOpenWithRetry(true, false, in, name, std::ios::binary))
        return false;
    unsigned char header[18];
    in.read(reinterpret_cast<char*>(header), sizeof(header));
    // A file too short for the header is no palette file either.
    if (in.gcount() != static_cast<std::streamsize>(sizeof(header)) ||
        std::memcmp(header, kIdrisiTag, 8) != 0)
    {
        LandweaveLib::UI::ShowMessageBox(
            "File '" + ConvertUtf8ToCurrentStringType(LandweaveLib::EscapeControlCharacters(name)) +
                "' is not an idrisi file",
            std::string(), LandweaveLib::UI::MB_ICONERROR);
        return false;
    }
    // Bytes 14 and 16 hold the first and last index in use, matching what WriteIdrisiPalette puts
    // there.
    const int first = header[14];
    const int last = header[16];
    // Cleared only once the header is accepted; a refused file leaves the caller's palette
    // untouched.
    palette.clear();
    unsigned char entry[3];
    // Entries count from 0 at the end of the header, so those outside the range must still be read
    // to keep the numbering right.
    for (int number = 0; in.read(reinterpret_cast<char*>(entry), 3) && in.gcount() == 3; ++number)
    {
        if (number >= first && number <= last)
            palette.push_back(Rgb(entry[0], entry[1], entry[2]));
    }
    return last - first + 1 >= static_cast<int>(palette.size());
}

bool WriteIdrisiPalette(const char* file, std::vector<uint32_t>& palette)
{
    // The header holds the last index in one byte: a longer palette cannot be written whole.
    if (palette.empty() || palette.size() > 256)
        return false;
    const std::string name = file ? file : "";
    std::string bytes(kIdrisiTag, 8);
    // These ten bytes complete the 18-byte header. The last index is the size less one, so 256
    // colours still fit as 255.
    const unsigned char fixed[] = {
        0x01, 0x0A, 0x08, 0x12, 0xFF, 0x00, 0, 0, static_cast<unsigned char>(palette.size() - 1), 0};
    bytes.append(reinterpret_cast<const char*>(fixed), sizeof(fixed));
    for (uint32_t colour : palette)
    {
        bytes.push_back(static_cast<char>(colour & 0xFF));
        bytes.push_back(static_cast<char>((colour >> 8) & 0xFF));
        bytes.push_back(static_cast<char>((colour >> 16) & 0xFF));
    }
    // Pads the table to 256 entries, making each file 786 bytes long. The reader skips the padding
    // because its numbers lie beyond the last index.
    bytes.append(3 * (256 - palette.size()), '\0');
    if (name.empty() || !LandweaveLib::IO::WriteFileAtomically(name, bytes))
    {
        CannotCreateFile(name);
        return false;
    }
    return true;
}

// --- HxLabColor ----------------------------------------------------------------------------------

HxLabColor::HxLabColor(bool variant) : HxLabColor(variant ? 3.4 : 2.4, variant) {}

HxLabColor::HxLabColor(double gamma, bool variant)
{
    // The encoding curve is a straight line near black and a power curve above. These values
    // follow from gamma so that both parts meet with equal height and slope.
    const double base = gamma * 0.055 / ((gamma - 1.0) * 1.055);
    m_Gamma = gamma;
    m_LinearThreshold = std::pow(base, gamma);
    m_LinearSlope = ((gamma - 1.0) / 0.055) * m_LinearThreshold;
    m_LScale = variant ? 132.0 : 116.0;
    m_CubeRoot = variant ? 44.0 : 116.0 / 3.0;
    m_LOffset = variant ? 32.0 : 16.0;
    m_LThreshold = variant ? 16.0 : 8.0;
    // Kappa and epsilon are derived so that the linear and cube root parts of L meet at
    // m_LThreshold: for the variant, 332.75 times about 0.0481 gives 16.
    m_Kappa = m_CubeRoot * m_CubeRoot * m_CubeRoot / (m_LThreshold * m_LThreshold);
    m_LThreshold2 = m_LThreshold;
    m_Delta = variant ? 4.0 / 11.0 : 6.0 / 29.0;
    m_Epsilon = m_LThreshold * m_LThreshold * m_LThreshold / (m_CubeRoot * m_CubeRoot * m_CubeRoot);
    m_EncodedThreshold = 0.055 / (gamma - 1.0);
}

double HxLabColor::CheckBorders(double x)
{
    // Written as a negated test so that NaN also becomes 0.
    if (!(x > 0.0))
        return 0.0;
    return x > 1.0 ? 1.0 : x;
}

unsigned HxLabColor::RoundOffRGB(double x)
{
    return static_cast<unsigned>(std::floor(CheckBorders(x) * 255.0 + 0.5));
}

HxColorSrgbValue HxLabColor::RgbToSrgb(uint32_t colour) const
{
    auto linear = [this](unsigned byte)
    {
        const double c = CheckBorders(byte / 255.0);
        return c < m_EncodedThreshold ? c * m_LinearSlope : std::pow((c + 0.055) / 1.055, m_Gamma);
    };
    return {linear(colour & 0xFF), linear((colour >> 8) & 0xFF), linear((colour >> 16) & 0xFF)};
}

HxColorXyzValue HxLabColor::SrgbToXyz(const HxColorSrgbValue& v) const
{
    return {0.412453 * v.r + 0.35758 * v.g + 0.180423 * v.b, 0.212671 * v.r + 0.71516 * v.g + 0.072169 * v.b,
            0.019334 * v.r + 0.119193 * v.g + 0.950227 * v.b};
}

HxColorNxyzValue HxLabColor::XyzToNxyz(const HxColorXyzValue& v) const
{
    // Divides by the white point, so that white comes out near 1 on each axis and its a and b near
    // 0.
    return {v.x / 0.95047, v.y, v.z / 1.08883};
}

HxColorLabValue HxLabColor::NxyzToLab(const HxColorNxyzValue& v) const
{
    auto f = [this](double t)
    {
        return t <= m_Epsilon ? (m_Kappa * t + m_LOffset) / m_LScale : std::cbrt(t);
    };
    const double l = v.y <= m_Epsilon ? m_Kappa * v.y : m_LScale * std::cbrt(v.y) - m_LOffset;
    return {l, 500.0 * (f(v.x) - f(v.y)), 200.0 * (f(v.y) - f(v.z))};
}

HxColorNxyzValue HxLabColor::LabToNxyz(const HxColorLabValue& v) const
{
    double y;
    if (v.l <= m_LThreshold2)
        y = v.l / m_Kappa;
    else
    {
        const double t = (v.l + m_LOffset) / m_LScale;
        y = t * t * t;
    }
    // Must be the same function as f in NxyzToLab, since a and b were formed as differences from
    // its value for y.
    const double fy = y <= m_Epsilon ? (m_Kappa * y + m_LOffset) / m_LScale : std::cbrt(y);
    const double fx = v.a / 500.0 + fy;
    const double fz = fy - v.b / 200.0;
    auto inverse = [this](double ft)
    {
        return ft <= m_Delta ? (m_LScale * ft - m_LOffset) / m_Kappa : ft * ft * ft;
    };
    return {inverse(fx), y, inverse(fz)};
}

HxColorXyzValue HxLabColor::NxyzToXyz(const HxColorNxyzValue& v) const
{
    return {v.x * 0.95047, v.y, v.z * 1.08883};
}

HxColorSrgbValue HxLabColor::XyzToSrgb(const HxColorXyzValue& v) const
{
    return {3.240479 * v.x - 1.53715 * v.y - 0.498535 * v.z,
            -0.969256 * v.x + 1.875992 * v.y + 0.041556 * v.z,
            0.055648 * v.x - 0.204043 * v.y + 1.057311 * v.z};
}

uint32_t HxLabColor::SrgbToRgb(const HxColorSrgbValue& v) const
{
    auto encode = [this](double c)
    {
        // Blended Lab values can lie outside the RGB range. Negative ones take the linear branch,
        // so pow never gets a negative base, and CheckBorders then limits the result.
        c = c < m_LinearThreshold ? c / m_LinearSlope : std::pow(c, 1.0 / m_Gamma) * 1.055 - 0.055;
        return RoundOffRGB(CheckBorders(c));
    };
    return Rgb(encode(v.r), encode(v.g), encode(v.b));
}

HxColorLabValue HxLabColor::RgbToLab(const uint32_t& colour) const
{
    return NxyzToLab(XyzToNxyz(SrgbToXyz(RgbToSrgb(colour))));
}

uint32_t HxLabColor::LabToRgb(const HxColorLabValue& lab) const
{
    return SrgbToRgb(XyzToSrgb(NxyzToXyz(LabToNxyz(lab))));
}

uint32_t HxLabColor::BlendLab(const uint32_t& c1, const uint32_t& c2, double weight) const
{
    const HxColorLabValue a = RgbToLab(c1);
    const HxColorLabValue b = RgbToLab(c2);
    const double rest = 1.0 - weight;
    return LabToRgb({weight * a.l + rest * b.l, weight * a.a + rest * b.a, weight * a.b + rest * b.b});
}

// Fills only the entries strictly between first and last; the ends keep their exact values.
// Returns false, changing nothing, when no entry lies between them or an index is out of range.
bool HxLabColor::BlendLab(std::vector<uint32_t>& colours, int first, int last) const
{
    if (first < 0 || first >= last - 1 || last >= static_cast<int>(colours.size()))
        return false;
    const HxColorLabValue a = RgbToLab(colours[static_cast<std::size_t>(first)]);
    const HxColorLabValue b = RgbToLab(colours[static_cast<std::size_t>(last)]);
    const int m = last - first;
    for (int j = 1; j < m; ++j)
    {
        // Computed from the two ends each time, so rounding to bytes does not add up. With first 0
        // and last 4, entry 1 lies a quarter of the way.
        colours[static_cast<std::size_t>(first + j)] =
            LabToRgb({a.l + j * (b.l - a.l) / m, a.a + j * (b.a - a.a) / m, a.b + j * (b.b - a.b) / m});
    }
    return true;
}
