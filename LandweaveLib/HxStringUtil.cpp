/*
 * Edits, splits, joins, compares and escapes text held in std::string or in zero-terminated char
 * buffers. The in-place trimmers for char buffers can only shorten the text, so they need no
 * buffer size, and they accept null. Of the path operators, ^ copies its left side and leaves the
 * joining to ^=. Shortening cuts at a UTF-8 character boundary before it escapes. The functions
 * share no state.
 */
#include "LandweaveLib/HxStringUtil.h"

#include "LandweaveLib/HxControlCharacters.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsSlashOrBackslash(char c)
{
    return c == '/' || c == '\\';
}
} // namespace

// Cuts a source that does not fit: size 4 turns "abcdef" into "abc". With size 0 nothing is
// written, not even a terminator.
char* strNcpy(char* destination, const char* source, unsigned size)
{
    if (size == 0)
        return destination;
    std::strncpy(destination, source, size);
    destination[size - 1] = '\0';
    return destination;
}

void RemoveSpacesEtc(std::string& text)
{
    // Punctuation goes as well as blanks: "a-b 1" becomes "ab1". The cast matters because isalnum
    // is undefined for negative char values.
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }),
               text.end());
}

void RemoveTrailingWhiteSpace(std::string& text)
{
    std::size_t end = text.size();
    while (end > 0 && IsBlank(text[end - 1]))
        --end;
    text.erase(end);
}

void RemoveTrailingWhiteSpace(char* text)
{
    if (text == nullptr)
        return;
    std::size_t end = std::strlen(text);
    while (end > 0 && IsBlank(text[end - 1]))
        --end;
    text[end] = '\0';
}

void RemoveSurroundingWhiteSpace(char* text)
{
    if (text == nullptr)
        return;
    // Trimming the end first empties an all-blank text, so the loop below stops at the terminator
    // at once.
    RemoveTrailingWhiteSpace(text);
    std::size_t start = 0;
    while (IsBlank(text[start]))
        ++start;
    if (start > 0)
        std::memmove(text, text + start, std::strlen(text + start) + 1);
}

void RemoveSurroundingQuotes(char* text)
{
    if (text == nullptr)
        return;
    const std::size_t length = std::strlen(text);
    // The length test keeps a lone quote from counting as both ends. One pair is removed per call.
    if (length >= 2 && text[0] == '"' && text[length - 1] == '"')
    {
        std::memmove(text, text + 1, length - 2);
        text[length - 2] = '\0';
    }
}

std::string Replace(std::string text, char from, char to)
{
    std::replace(text.begin(), text.end(), from, to);
    return text;
}

// Runs of delimiters count as one and no piece is empty: "a,,b," split at "," gives "a" and "b".
std::vector<std::string> SplitString(const std::string& text, const std::string& delimiters)
{
    std::vector<std::string> pieces;
    std::size_t start = text.find_first_not_of(delimiters);
    while (start != std::string::npos)
    {
        const std::size_t end = text.find_first_of(delimiters, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? end : text.find_first_not_of(delimiters, end);
    }
    return pieces;
}

// Joins two paths with one slash and turns backslashes into slashes: "dir\sub" ^= ".\x" gives
// "dir/sub/x". A left side ending in a colon gets no slash, and an empty right side still leaves
// the closing slash on the left.
std::string& operator^=(std::string& a, const std::string& b)
{
    if (a == "." || a == "./" || a == ".\\")
        a.clear();
    std::replace(a.begin(), a.end(), '\\', '/');
    if (!a.empty() && a.back() != '/' && a.back() != ':')
        a += '/';
    if (b.empty())
        return a;

    std::size_t skip = 0;
    if (b.size() >= 2 && b[0] == '.' && IsSlashOrBackslash(b[1]))
        skip = 2;
    else if (IsSlashOrBackslash(b[0]))
        skip = 1;
    const std::size_t joined = a.size();
    a.append(b, skip, std::string::npos);
    std::replace(a.begin() + static_cast<std::ptrdiff_t>(joined), a.end(), '\\', '/');
    return a;
}

std::string operator^(const std::string& a, const std::string& b)
{
    std::string joined = a;
    joined ^= b;
    return joined;
}

// The limit counts bytes. A cut that would land on a continuation byte moves back to the lead
// byte: 61 C3 A9 with limit 2 gives just 61.
std::string CutAtCharacter(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    std::size_t length = limit;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    return text.substr(0, length);
}

// Escapes and the closing dots come on top of the limit, so the result can be longer than it.
std::string ShortenedAtCharacter(const std::string& text, std::size_t limit)
{
    // Cut before escaping, so that the limit counts the text's own characters and no escape is cut.
    return LandweaveLib::EscapeControlCharacters(text.size() <= limit ? text : CutAtCharacter(text, limit)) +
           (text.size() <= limit ? "" : "...");
}

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// Reads the input once and writes to a separate string, so the ampersands it adds are not escaped
// again.
std::string EscapeXml(const std::string& text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text)
        switch (c)
        {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        default:
            escaped += c;
        }
    return escaped;
}
