#pragma once

#include <cstdint>
#include <vector>

// Colours are 32-bit values laid out as 0x00BBGGRR: red in the lowest byte, then green, then blue,
// and a zero top byte. A palette is a vector of them.

/// The hue, lightness and saturation (each on the scale 0..252) of `colour`. A grey has saturation 0
/// and the hue 168, which stands for an undefined hue.
void RGBtoHLS(uint32_t colour, unsigned short& hue, unsigned short& lightness, unsigned short& saturation);
/// The colour of a hue, lightness and saturation on the scale 0..252. Values beyond the scale are not
/// rejected: each channel keeps the low 8 bits of its result.
void HLStoRGB(unsigned short hue, unsigned short lightness, unsigned short saturation, uint32_t& colour);
/// Overwrites every entry with a colour of equidistant hue at the given saturation and lightness;
/// the length is kept.
void CalcEquidistantColors(std::vector<uint32_t>& colours, int saturation, int lightness);
/// Makes `palette` 256 well-separated colours, the same on every call.
void CreateRandomPalette256(std::vector<uint32_t>& palette);
/// `n` colours running through five fixed base colours, blended in L*a*b* between them; empty
/// for n <= 0.
std::vector<uint32_t> CreateBlendedColourPalette(int n);
/// Fills the entries strictly between `first` and `last` with an L*a*b* blend of the two; does
/// nothing when the range has no inner entries or lies outside the vector.
void Blend(std::vector<uint32_t>& colours, int first, int last);
/// The L*a*b* blend `weight` · colour1 + (1 - weight) · colour2.
uint32_t Blend(uint32_t colour1, uint32_t colour2, double weight);
/// Whether the red, green and blue bytes each differ by less than 16.
bool ColoursResemble(uint32_t a, uint32_t b);
/// Scales the lightness of `colour` by `factor` + 0.4 (at most full lightness); a factor of exactly
/// 0.6 leaves the colour alone.
void SunShine(uint32_t& colour, double factor);

/// Reads an Idrisi palette file: the entries between the first and the last index of its header.
/// A file that cannot be opened (after the retry dialog) answers false with `palette` untouched; a
/// file that is not a palette file is reported in a message box and answers false.
[[nodiscard]] bool ReadIdrisiPalette(const char* file, std::vector<uint32_t>& palette);
/// Writes `palette` (1 to 256 colours) as an Idrisi palette file, replacing an existing file only
/// after a complete write. An empty palette or one of more than 256 colours answers false and
/// writes nothing; a failed write is reported in a message box and answers false.
[[nodiscard]] bool WriteIdrisiPalette(const char* file, std::vector<uint32_t>& palette);

/// One RGB colour value.
class HxColourRef
{
public:
    HxColourRef() = default;
    HxColourRef(unsigned char r, unsigned char g, unsigned char b) : m_Value(r + g * 256u + b * 65536u) {}
    HxColourRef(uint32_t value) : m_Value(value) {}
    HxColourRef& operator=(uint32_t value)
    {
        m_Value = value;
        return *this;
    }

    unsigned char R() const { return static_cast<unsigned char>(m_Value & 0xFF); }
    unsigned char G() const { return static_cast<unsigned char>((m_Value >> 8) & 0xFF); }
    unsigned char B() const { return static_cast<unsigned char>((m_Value >> 16) & 0xFF); }
    void R(unsigned char r) { m_Value = (m_Value & 0xFFFF00u) | r; }
    void G(unsigned char g) { m_Value = (m_Value & 0xFF00FFu) | (uint32_t(g) << 8); }
    void B(unsigned char b) { m_Value = (m_Value & 0x00FFFFu) | (uint32_t(b) << 16); }

    uint32_t Value() const { return m_Value; }
    operator uint32_t() const { return m_Value; }

private:
    uint32_t m_Value = 0;
};

struct HxColorSrgbValue
{
    double r, g, b;
};
struct HxColorXyzValue
{
    double x, y, z;
};
struct HxColorNxyzValue
{
    double x, y, z;
};
struct HxColorLabValue
{
    double l, a, b;
};

/// Converts between RGB colours and CIE L*a*b* and blends colours there. The plain form uses the
/// CIE 1976 constants with an sRGB-type transfer curve of gamma 2.4; the variant a steeper curve
/// (gamma 3.4) and L constants of its own. L runs from 0 (black) to 100 (white) in both.
class HxLabColor
{
public:
    explicit HxLabColor(bool variant = false);
    HxLabColor(double gamma, bool variant);

    HxColorLabValue RgbToLab(const uint32_t& colour) const;
    uint32_t LabToRgb(const HxColorLabValue& lab) const;
    /// The colour of `weight` · Lab(c1) + (1 - weight) · Lab(c2).
    uint32_t BlendLab(const uint32_t& c1, const uint32_t& c2, double weight) const;
    /// Fills the entries strictly between `first` and `last` with equal steps from the one to the
    /// other in Lab; false, with no change, when first < 0, first >= last - 1 or last is outside.
    bool BlendLab(std::vector<uint32_t>& colours, int first, int last) const;

    double Gamma() const { return m_Gamma; }
    double LinearSlope() const { return m_LinearSlope; }
    double LinearThreshold() const { return m_LinearThreshold; }
    double LScale() const { return m_LScale; }
    double CubeRootConstant() const { return m_CubeRoot; }
    double LOffset() const { return m_LOffset; }
    double LThreshold() const { return m_LThreshold; }
    double Kappa() const { return m_Kappa; }
    double Delta() const { return m_Delta; }
    double Epsilon() const { return m_Epsilon; }
    double EncodedThreshold() const { return m_EncodedThreshold; }

private:
    HxColorSrgbValue RgbToSrgb(uint32_t colour) const;
    HxColorXyzValue SrgbToXyz(const HxColorSrgbValue& v) const;
    HxColorNxyzValue XyzToNxyz(const HxColorXyzValue& v) const;
    HxColorLabValue NxyzToLab(const HxColorNxyzValue& v) const;
    HxColorNxyzValue LabToNxyz(const HxColorLabValue& v) const;
    HxColorXyzValue NxyzToXyz(const HxColorNxyzValue& v) const;
    HxColorSrgbValue XyzToSrgb(const HxColorXyzValue& v) const;
    uint32_t SrgbToRgb(const HxColorSrgbValue& v) const;
    static double CheckBorders(double x);
    static unsigned RoundOffRGB(double x);

    double m_Gamma;
    double m_LinearSlope;
    double m_LinearThreshold;
    double m_LScale;
    double m_CubeRoot;
    double m_LOffset;
    double m_LThreshold;
    double m_Kappa;
    double m_LThreshold2;
    double m_Delta;
    double m_Epsilon;
    double m_EncodedThreshold;
};
