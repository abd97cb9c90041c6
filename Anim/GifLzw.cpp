#include "Anim/GifCodec.h"

#include <array>
#include <cstring>
#include <memory>

namespace AnimGif
{
namespace
{
constexpr int kMaxCodes = 4096;
constexpr int kMaxWidth = 12;

/// Packs codes least significant bit first straight into data sub-blocks of the output: a count
/// byte is reserved when a block starts and filled in when it is full or the stream ends.
class CodeWriter
{
public:
    explicit CodeWriter(std::vector<uint8_t>& out) : m_Out(out) {}

    void Put(unsigned code, int width)
    {
        m_Bits |= static_cast<uint64_t>(code) << m_BitCount;
        m_BitCount += width;
        while (m_BitCount >= 8)
        {
            PutByte(static_cast<uint8_t>(m_Bits));
            m_Bits >>= 8;
            m_BitCount -= 8;
        }
    }

    /// Sends the last partial byte, closes the open sub-block and writes the terminator.
    void Finish()
    {
        if (m_BitCount > 0)
            PutByte(static_cast<uint8_t>(m_Bits));
        m_Bits = 0;
        m_BitCount = 0;
        if (m_BlockStart != kNoBlock)
            m_Out[m_BlockStart] = static_cast<uint8_t>(m_Out.size() - m_BlockStart - 1);
        m_Out.push_back(0);
    }

private:
    static constexpr size_t kNoBlock = static_cast<size_t>(-1);

    void PutByte(uint8_t byte)
    {
        if (m_BlockStart == kNoBlock || m_Out.size() - m_BlockStart - 1 == 255)
        {
            if (m_BlockStart != kNoBlock)
                m_Out[m_BlockStart] = 255;
            m_BlockStart = m_Out.size();
            m_Out.push_back(0);
        }
        m_Out.push_back(byte);
    }

    std::vector<uint8_t>& m_Out;
    uint64_t m_Bits = 0;
    int m_BitCount = 0;
    size_t m_BlockStart = kNoBlock;
};

/// The encoder's string table: (prefix code, pixel) → code, open addressing over twice the codes a
/// table can hold, so a probe sequence stays short and always ends at a free slot.
class StringTable
{
public:
    StringTable() { Clear(); }

    void Clear() { m_Keys.fill(kFree); }

    /// The slot of `key`: the one holding it, or the free one where it belongs.
    unsigned Find(uint32_t key) const
    {
        unsigned slot = (key * 2654435761u) >> (32 - kBits);
        while (m_Keys[slot] != kFree && m_Keys[slot] != key)
            slot = (slot + 1) & (kSlots - 1);
        return slot;
    }
    bool IsFree(unsigned slot) const { return m_Keys[slot] == kFree; }
    uint16_t Code(unsigned slot) const { return m_Codes[slot]; }
    void Insert(unsigned slot, uint32_t key, uint16_t code)
    {
        m_Keys[slot] = key;
        m_Codes[slot] = code;
    }

private:
    static constexpr int kBits = 13;
    static constexpr unsigned kSlots = 1u << kBits;
    static constexpr uint32_t kFree = 0xFFFFFFFFu;
    std::array<uint32_t, kSlots> m_Keys;
    std::array<uint16_t, kSlots> m_Codes;
};
} // namespace

int CodeSizeFor(size_t colourCount)
{
    int size = 2;
    while (size < 8 && (size_t{1} << size) < colourCount)
        ++size;
    return size;
}

std::vector<uint8_t> LzwCompress(const uint8_t* pixels, size_t count, int minCodeSize)
{
    std::vector<uint8_t> out;
    if (minCodeSize == 1)
        minCodeSize = 2;
    if (minCodeSize < 2 || minCodeSize > 9)
        return out;
    out.reserve(count / 2 + 16);
    out.push_back(static_cast<uint8_t>(minCodeSize));

    const unsigned clearCode = 1u << minCodeSize;
    const unsigned endCode = clearCode + 1;
    auto table = std::make_unique<StringTable>();
    CodeWriter writer(out);
    unsigned nextCode = clearCode + 2;
    int width = minCodeSize + 1;
    unsigned widthLimit = 1u << width;
    auto reset = [&]
    {
        table->Clear();
        nextCode = clearCode + 2;
        width = minCodeSize + 1;
        widthLimit = 1u << width;
    };

    writer.Put(clearCode, width);
    if (count > 0)
    {
        unsigned prefix = pixels[0];
        for (size_t i = 1; i < count; ++i)
        {
            const unsigned c = pixels[i];
            const uint32_t key = (static_cast<uint32_t>(prefix) << 8) | c;
            const unsigned slot = table->Find(key);
            if (!table->IsFree(slot))
            {
                prefix = table->Code(slot);
                continue;
            }
            writer.Put(prefix, width);
            const unsigned assigned = nextCode;
            table->Insert(slot, key, static_cast<uint16_t>(assigned));
            ++nextCode;
            if (nextCode == widthLimit && width == kMaxWidth)
            {
                writer.Put(clearCode, width);
                reset();
            }
            else if (assigned == widthLimit)
            {
                ++width;
                widthLimit <<= 1;
            }
            prefix = c;
        }
        writer.Put(prefix, width);
        // A decoder adds the table entry of the last code only after reading it and widens its
        // codes when that entry reaches its width limit; the end code must follow suit.
        if (nextCode == widthLimit && width < kMaxWidth)
            ++width;
    }
    writer.Put(endCode, width);
    writer.Finish();
    return out;
}

bool LzwDecompress(const uint8_t* data, size_t size, size_t pixelCount, std::vector<uint8_t>& pixels,
                   size_t& consumed)
{
    pixels.clear();
    if (size < 1)
        return false;
    const int minCodeSize = data[0];
    if (minCodeSize < 2 || minCodeSize > 8)
        return false;
    pixels.reserve(pixelCount);

    const unsigned clearCode = 1u << minCodeSize;
    const unsigned endCode = clearCode + 1;
    std::array<uint16_t, kMaxCodes> prefixes;
    std::array<uint8_t, kMaxCodes> suffixes;
    std::array<uint8_t, kMaxCodes> firsts;
    std::array<uint16_t, kMaxCodes> lengths;
    for (unsigned code = 0; code < clearCode; ++code)
    {
        suffixes[code] = firsts[code] = static_cast<uint8_t>(code);
        lengths[code] = 1;
    }
    unsigned nextCode = clearCode + 2;
    int width = minCodeSize + 1;
    int previous = -1;
    bool ended = false;

    size_t pos = 1;
    size_t blockLeft = 0;
    uint32_t bits = 0;
    int bitCount = 0;
    while (true)
    {
        if (blockLeft == 0)
        {
            if (pos >= size)
                return false;
            blockLeft = data[pos++];
            if (blockLeft == 0)
                break;
            if (size - pos < blockLeft)
                return false;
        }
        // Bytes after the end code up to the terminator are padding that encoders may leave.
        if (ended)
        {
            ++pos;
            --blockLeft;
            continue;
        }
        bits |= static_cast<uint32_t>(data[pos++]) << bitCount;
        bitCount += 8;
        --blockLeft;
        while (!ended && bitCount >= width)
        {
            const unsigned code = bits & ((1u << width) - 1);
            bits >>= width;
            bitCount -= width;
            if (code == clearCode)
            {
                nextCode = clearCode + 2;
                width = minCodeSize + 1;
                previous = -1;
                continue;
            }
            if (code == endCode)
            {
                ended = true;
                break;
            }
            if (previous < 0)
            {
                if (code >= clearCode)
                    return false;
                if (pixels.size() >= pixelCount)
                    return false;
                pixels.push_back(static_cast<uint8_t>(code));
                previous = static_cast<int>(code);
                continue;
            }
            if (code > nextCode || (code == nextCode && nextCode >= kMaxCodes))
                return false;
            const bool known = code < nextCode;
            const uint8_t first = known ? firsts[code] : firsts[previous];
            if (nextCode < kMaxCodes)
            {
                prefixes[nextCode] = static_cast<uint16_t>(previous);
                suffixes[nextCode] = first;
                firsts[nextCode] = firsts[previous];
                lengths[nextCode] = static_cast<uint16_t>(lengths[previous] + 1);
                ++nextCode;
                if (nextCode == (1u << width) && width < kMaxWidth)
                    ++width;
            }
            const size_t length = lengths[code];
            if (pixelCount - pixels.size() < length)
                return false;
            const size_t start = pixels.size();
            pixels.resize(start + length);
            unsigned walk = code;
            for (size_t i = length; i-- > 0;)
            {
                pixels[start + i] = suffixes[walk];
                walk = prefixes[walk];
            }
            previous = static_cast<int>(code);
        }
    }
    if (!ended || pixels.size() != pixelCount)
        return false;
    consumed = pos;
    return true;
}
} // namespace AnimGif
