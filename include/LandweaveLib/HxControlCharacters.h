#pragma once

// Control characters shown as escapes where a message quotes a text it was given. A text read from
// a file may hold them (a value in an XML 1.1 document, a file name): printed raw, an escape
// sequence would clear a terminal, move its cursor or set its title, and a line break would break
// the message.
//
// Header-only over the standard library: the project validation library, which does not link the
// core library, quotes with it too.

#include <cstdio>
#include <string>

namespace LandweaveLib
{

/// The length of the well-formed UTF-8 sequence that begins at `text[i]` (1 to 4 bytes), or 0 when
/// the byte there begins none: a continuation byte, a lead byte without all of its continuations, an
/// overlong form, a surrogate or a code point past U+10FFFF. Such bytes come from files and names
/// written in another encoding (Latin-1 "caf\xe9"), which Linux file names and text files may hold.
inline std::size_t Utf8SequenceLength(const std::string& text, std::size_t i)
{
    const auto at = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = at(i);
    if (c < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the byte after the lead byte
    if (c >= 0xC2 && c <= 0xDF)
        length = 2;
    else if (c >= 0xE0 && c <= 0xEF)
    {
        length = 3;
        low = c == 0xE0 ? 0xA0 : 0x80;
        high = c == 0xED ? 0x9F : 0xBF;
    }
    else if (c >= 0xF0 && c <= 0xF4)
    {
        length = 4;
        low = c == 0xF0 ? 0x90 : 0x80;
        high = c == 0xF4 ? 0x8F : 0xBF;
    }
    else
        return 0;
    if (i + length > text.size() || at(i + 1) < low || at(i + 1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if ((at(i + k) & 0xC0) != 0x80)
            return 0;
    return length;
}

/// Whether `text` is well-formed UTF-8 throughout (`Utf8SequenceLength`).
inline bool IsWellFormedUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();)
    {
        const std::size_t length = Utf8SequenceLength(text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

/// `text` with every byte that belongs to no well-formed UTF-8 sequence (`Utf8SequenceLength`)
/// written as "\xe9" (two lower-case hex digits); everything else stays as it is, line breaks
/// included. For texts shown where line breaks belong (a message box, a list): a conversion to the
/// toolkit's strings would turn such a text into an empty one.
inline std::string EscapeNonUtf8(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
    {
        const std::size_t length = Utf8SequenceLength(text, i);
        if (length == 0)
        {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(text[i]));
            shown += escape;
            ++i;
            continue;
        }
        shown.append(text, i, length);
        i += length;
    }
    return shown;
}

/// The code point of the bidirectional control whose UTF-8 sequence of `length` bytes begins at
/// `text[i]`, or 0 when it is none: the embeddings and overrides U+202A to U+202E, the isolates U+2066
/// to U+2069, and the marks U+061C, U+200E and U+200F. The joiners U+200C and U+200D are none: the
/// scripts that need them are written with them.
inline unsigned BidiControl(const std::string& text, std::size_t i, std::size_t length)
{
    const auto at = [&text, i](std::size_t k)
    {
        return static_cast<unsigned char>(text[i + k]);
    };
    if (length == 2 && at(0) == 0xD8 && at(1) == 0x9C)
        return 0x061C;
    if (length != 3 || at(0) != 0xE2)
        return 0;
    const unsigned codePoint = 0x2000u | ((at(1) & 0x3Fu) << 6) | (at(2) & 0x3Fu);
    const bool control = codePoint == 0x200E || codePoint == 0x200F ||
                         (codePoint >= 0x202A && codePoint <= 0x202E) ||
                         (codePoint >= 0x2066 && codePoint <= 0x2069);
    return control ? codePoint : 0;
}

/// `text` with every control character written as an escape: tab, line feed and carriage return as
/// "\t", "\n" and "\r", the other C0 controls and DEL as "\x1b" (two lower-case hex digits), and the
/// C1 controls U+0080 to U+009F, which a terminal may take as escape sequences too, as "\u009b".
/// The bidirectional controls (`BidiControl`) are written as "\u202e" too: an override or an isolate
/// makes a line display as another one, a file name as one with another extension.
/// A byte that belongs to no well-formed UTF-8 sequence is written as "\xe9" too: a lone byte of
/// 0x80 to 0x9F is a C1 control to a terminal that reads eight-bit codes, and a text in another
/// encoding stays readable instead of turning into replacement characters or an empty text.
/// Every other byte stays as it is, backslashes included, so that a quoted path reads as typed.
inline std::string EscapeControlCharacters(const std::string& text)
{
    // A program may write millions of lines: a text of nothing but printable ASCII, the most of
    // them, is answered as it is.
    std::size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x20 &&
           static_cast<unsigned char>(text[i]) < 0x7F)
        ++i;
    if (i == text.size())
        return text;
    std::string shown;
    shown.reserve(text.size() + 8);
    shown.assign(text, 0, i);
    for (; i < text.size(); ++i)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        char escape[16];
        if (c == '\t')
            shown += "\\t";
        else if (c == '\n')
            shown += "\\n";
        else if (c == '\r')
            shown += "\\r";
        else if (c < 0x20 || c == 0x7F)
        {
            std::snprintf(escape, sizeof escape, "\\x%02x", c);
            shown += escape;
        }
        else if (c >= 0x80)
        {
            const std::size_t length = Utf8SequenceLength(text, i);
            if (length == 0)
            {
                std::snprintf(escape, sizeof escape, "\\x%02x", c);
                shown += escape;
            }
            else if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            {
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(text[i + 1]));
                shown += escape;
                ++i;
            }
            else if (const unsigned bidi = BidiControl(text, i, length))
            {
                std::snprintf(escape, sizeof escape, "\\u%04x", bidi);
                shown += escape;
                i += length - 1;
            }
            else
            {
                shown.append(text, i, length);
                i += length - 1;
            }
        }
        else
            shown += static_cast<char>(c);
    }
    return shown;
}

} // namespace LandweaveLib
