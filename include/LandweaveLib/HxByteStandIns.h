#pragma once

// A Linux file name is a string of bytes that need not be UTF-8 (a Latin-1 name from an old archive,
// "caf\xe9"); a text of characters (an XML document, a wide path handed to a library) cannot hold
// such a byte as it is. It goes in as the private-use character U+100000 + byte, as the user-interface
// toolkit carries file names, and comes back out as the byte, so that a name keeps its bytes. The UTF-8
// of a stand-in character itself goes in byte by byte too, so that it comes back as itself.
//
// Header-only over the standard library: the project validation library, which does not link the
// core library, reads its wide paths with it.

#include "LandweaveLib/HxControlCharacters.h"

#include <cstddef>
#include <iterator>
#include <string>

namespace LandweaveLib
{

constexpr char32_t kByteStandIns = 0x100000;

/// Whether `code` is the character that stands for a byte 0x80 to 0xFF.
inline bool IsByteStandIn(char32_t code)
{
    return code >= kByteStandIns + 0x80 && code <= kByteStandIns + 0xFF;
}

/// Appends the UTF-8 of the code point `code` (at most U+10FFFF) to `out`.
inline void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80)
        out += static_cast<char>(code);
    else if (code < 0x800)
    {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

/// Whether the well-formed UTF-8 sequence of `length` bytes at `text[i]` is that of a stand-in.
inline bool IsByteStandInSequence(const std::string& text, std::size_t i, std::size_t length)
{
    return length == 4 && text.compare(i, 2, "\xF4\x80") == 0 && (text[i + 2] == '\x82' || text[i + 2] == '\x83');
}

/// The characters of a byte string, in order, for every conversion of bytes into a text: each
/// well-formed UTF-8 sequence as its character, every other byte, and every byte of a stand-in's
/// UTF-8, as the character that stands for it. Refers to the string, which must outlive it.
class HxCharactersOfBytes
{
public:
    class Iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = char32_t;
        using difference_type = std::ptrdiff_t;
        using pointer = const char32_t*;
        using reference = char32_t;

        Iterator(const std::string& bytes, std::size_t at) : m_Bytes(&bytes), m_At(at) { Decode(); }

        char32_t operator*() const { return m_Code; }
        Iterator& operator++()
        {
            m_At += m_Length;
            Decode();
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return m_At == other.m_At; }
        bool operator!=(const Iterator& other) const { return m_At != other.m_At; }

    private:
        void Decode()
        {
            if (m_At >= m_Bytes->size())
                return;
            const auto lead = static_cast<unsigned char>((*m_Bytes)[m_At]);
            const std::size_t length = Utf8SequenceLength(*m_Bytes, m_At);
            // The bytes after the first of a stand-in's sequence begin none: each stands for itself.
            if (length == 0 || IsByteStandInSequence(*m_Bytes, m_At, length))
            {
                m_Code = kByteStandIns + lead;
                m_Length = 1;
                return;
            }
            char32_t code = length == 1   ? lead
                            : length == 2 ? (lead & 0x1F)
                            : length == 3 ? (lead & 0x0F)
                                          : (lead & 0x07);
            for (std::size_t k = 1; k < length; ++k)
                code = (code << 6) | (static_cast<unsigned char>((*m_Bytes)[m_At + k]) & 0x3F);
            m_Code = code;
            m_Length = length;
        }

        const std::string* m_Bytes;
        std::size_t m_At;
        // The character at `m_At` and the bytes it takes.
        char32_t m_Code = 0;
        std::size_t m_Length = 0;
    };

    explicit HxCharactersOfBytes(const std::string& bytes) : m_Bytes(bytes) {}
    Iterator begin() const { return Iterator(m_Bytes, 0); }
    Iterator end() const { return Iterator(m_Bytes, m_Bytes.size()); }

private:
    const std::string& m_Bytes;
};

/// Appends to `bytes` what the character `code` stands for: its byte for a stand-in, else its UTF-8;
/// the way back of `HxCharactersOfBytes`.
inline void AppendBytesOfCharacter(std::string& bytes, char32_t code)
{
    if (IsByteStandIn(code))
        bytes += static_cast<char>(code - kByteStandIns);
    else
        AppendUtf8(bytes, code);
}

/// The characters of `bytes` (`HxCharactersOfBytes`; wchar_t holds UTF-32 here).
inline std::wstring WideWithByteStandIns(const std::string& bytes)
{
    std::wstring wide;
    for (const char32_t code : HxCharactersOfBytes(bytes))
        wide.push_back(static_cast<wchar_t>(code));
    return wide;
}

/// The bytes that the characters of `text` stand for: each stand-in as its byte, every other
/// character as its UTF-8. `BytesFromByteStandIns(WideWithByteStandIns(b).c_str())` is `b` for every
/// byte string `b` without a NUL.
inline std::string BytesFromByteStandIns(const wchar_t* text)
{
    std::string bytes;
    for (; text != nullptr && *text != 0; ++text)
        AppendBytesOfCharacter(bytes, static_cast<char32_t>(*text));
    return bytes;
}

} // namespace LandweaveLib
