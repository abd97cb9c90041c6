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

/// `text` with every control character written as an escape: tab, line feed and carriage return as
/// "\t", "\n" and "\r", the other C0 controls and DEL as "\x1b" (two lower-case hex digits), and the
/// C1 controls U+0080 to U+009F, which a terminal may take as escape sequences too, as "\u009b".
/// Every other byte stays as it is, backslashes included, so that a quoted path reads as typed.
inline std::string EscapeControlCharacters(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        char escape[8];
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
        else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                 static_cast<unsigned char>(text[i + 1]) <= 0x9F)
        {
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(text[i + 1]));
            shown += escape;
            ++i;
        }
        else
            shown += static_cast<char>(c);
    }
    return shown;
}

} // namespace LandweaveLib
