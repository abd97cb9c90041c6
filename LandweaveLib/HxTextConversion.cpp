/*
 * Converts text between UTF-8 and UTF-16 and replaces malformed input with U+FFFD instead of
 * failing. Two classes keep a converted copy in a heap buffer of their own: HxLocalString goes
 * from XMLCh to bytes, and HxXMLString from bytes to XMLCh. Where the encoding changes, conversion
 * ends at the first zero unit, even if a std::string holds more after it.
 */
#include "LandweaveLib/HxByteStandIns.h"
#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxStringUtil.h"
#include "LandweaveLib/HxXMLString.h"

#include <algorithm>
#include <cstring>

namespace
{
using LandweaveLib::AppendUtf8;

constexpr char32_t kReplacement = 0xFFFD;

// Expects a code point of at most 0x10FFFF, as a larger one would leave the surrogate ranges.
// U+1F600 less 0x10000 is 0xF600, which splits into 0xD83D and 0xDE00.
void AppendUtf16(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000)
    {
        out += static_cast<char16_t>(cp);
    }
    else
    {
        cp -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (cp >> 10));
        out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    }
}

/// With `standIns`, the characters that stand for bytes give those bytes. A surrogate without its
/// other half is U+FFFD.
std::string Utf16ToUtf8(const char16_t* text, std::size_t length, bool standIns = false)
{
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length && text[i] != 0; ++i)
    {
        char32_t code = text[i];
        // The bound on i + 1 sends a high half in last place to the replacement branch. In a pair,
        // ++i consumes the low half so that the loop does not meet it again.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (code >= 0xD800 && code <= 0xDFFF)
            code = kReplacement;
        if (standIns)
            LandweaveLib::AppendBytesOfCharacter(out, code);
        else
            AppendUtf8(out, code);
    }
    return out;
}

std::size_t Utf16Length(const char16_t* text)
{
    std::size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}
} // namespace

std::string ConvertUtf16ToUtf8(const std::u16string& text)
{
    return Utf16ToUtf8(text.data(), text.size());
}

std::string ConvertUtf16ToUtf8(const char16_t* text)
{
    return text == nullptr ? std::string() : Utf16ToUtf8(text, Utf16Length(text));
}

// Decodes by lead byte, which gives the number of continuation bytes and the smallest code point
// that needs that length.
std::u16string ConvertUtf8ToUtf16(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.c_str());
    const std::size_t n = std::strlen(text.c_str());
    std::size_t i = 0;
    while (i < n)
    {
        const unsigned char lead = s[i];
        if (lead < 0x80)
        {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        int extra = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        // C0 and C1 are left out because they could only begin overlong forms, and leads above F4
        // would pass 0x10FFFF.
        if (lead >= 0xC2 && lead <= 0xDF)
        {
            extra = 1;
            cp = lead & 0x1F;
            minimum = 0x80;
        }
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            extra = 2;
            cp = lead & 0x0F;
            minimum = 0x800;
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            extra = 3;
            cp = lead & 0x07;
            minimum = 0x10000;
        }
        else
        {
            AppendUtf16(out, kReplacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool valid = true;
        for (int k = 0; k < extra; ++k, ++j)
        {
            // Stops at the offending byte without consuming it, so it is decoded afresh: E2 82 41
            // gives one U+FFFD and then "A".
            if (j >= n || (s[j] & 0xC0) != 0x80)
            {
                valid = false;
                break;
            }
            cp = (cp << 6) | (s[j] & 0x3F);
        }
        // Catches sequences that are well formed but not allowed: E0 80 80 decodes to 0, below the
        // minimum 0x800, and F4 90 80 80 to 0x110000. Such a sequence is skipped whole, for a
        // single replacement.
        if (!valid || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        {
            // One replacement for the maximal bad prefix, then go on after it.
            AppendUtf16(out, kReplacement);
            i = valid ? j : std::max(j, i + 1);
            continue;
        }
        AppendUtf16(out, cp);
        i = j;
    }
    return out;
}

// The bytes pass through unchanged and unchecked here and in the reverse function, so the current
// string type is taken to be UTF-8 already.
std::string ConvertUtf8ToCurrentStringType(const std::string& text)
{
    return text;
}

std::string ConvertCurrentStringTypeToUtf8(const std::string& text)
{
    return text;
}

// A null text leaves m_Local null, which GetLocalFormAsStlString turns into an empty string.
HxLocalString::HxLocalString(const XMLCh* text) : m_Local(nullptr)
{
    if (text == nullptr)
        return;
    const std::string local = Utf16ToUtf8(text, Utf16Length(text), true);
    m_Local = new char[local.size() + 1];
    std::memcpy(m_Local, local.c_str(), local.size() + 1);
}

HxLocalString::~HxLocalString()
{
    delete[] m_Local;
    m_Local = nullptr;
}

std::string HxLocalString::GetLocalFormAsStlString() const
{
    return m_Local != nullptr ? std::string(m_Local) : std::string();
}

namespace LandweaveLib::XML
{

HxXMLString::HxXMLString(const char* text) : m_Unicode(nullptr)
{
    if (text == nullptr)
        return;
    const std::string narrow(text);
    std::u16string wide;
    // One code may become two UTF-16 units, so the buffer is sized from wide and not from the byte
    // count.
    for (const char32_t code : HxCharactersOfBytes(narrow))
        AppendUtf16(wide, code);
    m_Unicode = new XMLCh[wide.size() + 1];
    // memcpy counts bytes, hence the factor; the extra unit carries the terminator.
    std::memcpy(m_Unicode, wide.c_str(), (wide.size() + 1) * sizeof(XMLCh));
}

HxXMLString::HxXMLString(const std::string& text) : HxXMLString(text.c_str()) {}

HxXMLString::~HxXMLString()
{
    delete[] m_Unicode;
}

} // namespace LandweaveLib::XML
