#pragma once

#include <string>
#include <vector>

// Text functions shared by all libraries. Texts are narrow UTF-8 strings; "wide" texts are UTF-16,
// the XML library's character form.

/// The UTF-8 form of `text` up to its first zero character. Lone surrogates become U+FFFD.
std::string ConvertUtf16ToUtf8(const std::u16string& text);
std::string ConvertUtf16ToUtf8(const char16_t* text);

/// The UTF-16 form of the UTF-8 `text` up to its first zero character. Every byte sequence that is
/// not valid UTF-8 (stray continuation bytes, overlong forms, surrogates, values above U+10FFFF,
/// cut-off sequences) becomes one U+FFFD.
std::u16string ConvertUtf8ToUtf16(const std::string& text);

/// Texts to and from the platform: the local code page is UTF-8, so both return their argument.
std::string ConvertUtf8ToCurrentStringType(const std::string& text);
std::string ConvertCurrentStringTypeToUtf8(const std::string& text);

// Text cleaning. White space here means the space and the tab character only.

/// Copies at most `size` characters of `source` like `strncpy`, then terminates `destination` at
/// index `size` - 1, so that the result is always terminated. `size` is the destination's capacity
/// (at least 1; with 0 nothing is written). Returns `destination`.
char* strNcpy(char* destination, const char* source, unsigned size);

/// Keeps only the letters and digits (as the C library classifies bytes), in order.
void RemoveSpacesEtc(std::string& text);

/// Removes spaces and tabs at the end.
void RemoveTrailingWhiteSpace(std::string& text);
void RemoveTrailingWhiteSpace(char* text);

/// Removes spaces and tabs at the end, then at the start (the rest moves to the front).
void RemoveSurroundingWhiteSpace(char* text);

/// Removes a double quote at each end when the text has at least two characters and begins and ends
/// with one; a single double quote stays.
void RemoveSurroundingQuotes(char* text);

/// A copy of `text` in which every `from` is replaced by `to`; texts of any length.
std::string Replace(std::string text, char from, char to);

/// The maximal runs of characters that contain none of `delimiters`, in order; runs of delimiters
/// and delimiters at the ends produce no empty pieces.
std::vector<std::string> SplitString(const std::string& text, const std::string& delimiters);

// Joining path texts. `a ^= b` puts one '/' between a folder and a name: a folder "." or "./" (or
// ".\") counts as empty, a folder that ends in a separator or a drive colon ("C:") gets none, a name's
// leading "./" or separator is dropped, and an empty name leaves the folder with its separator
// ("maps" ^ "" is "maps/"). Names written on Windows may use '\'; the joined text uses '/'
// throughout, so that it names the file on this system.
std::string& operator^=(std::string& a, const std::string& b);
std::string operator^(const std::string& a, const std::string& b);

/// `text` as XML character data or an attribute value of either quote: '&', '<', '>', '"' and '\''
/// become entity references, every other byte stays.
std::string EscapeXml(const std::string& text);

/// `text` cut to at most `limit` bytes, never inside a UTF-8 character.
std::string CutAtCharacter(const std::string& text, std::size_t limit);
/// `text` as it stands when it has at most `limit` bytes, else cut as `CutAtCharacter` cuts it and
/// followed by "...", for a message that quotes what it was given; control characters are shown
/// escaped (`LandweaveLib::EscapeControlCharacters`), the limit counting them as one byte each.
std::string ShortenedAtCharacter(const std::string& text, std::size_t limit);

/// Whether `a` and `b` are equal when ASCII letters are compared without regard to case (extensions,
/// keywords, drive letters); other bytes compare exactly.
bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b);
