#pragma once

#include <string>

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
