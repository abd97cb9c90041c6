#include "Anim/GifCodec.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>

namespace AnimGif
{
namespace
{
constexpr int kMaxCodes = 4096;
constexpr int kMaxWidth = 12;

/// The encoder's string table: (prefix code, pixel) → code, open addressing over twice the codes a
/// table can hold, so a probe sequence stays short and always ends at a free slot inside the table.
/// Codes do not depend on where strings sit, so the slots are free to differ from other encoders'.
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

/// One run of the encoder. Codes are packed least significant bit first into a block buffer that
/// holds one data sub-block of 255 bytes and the bits running past its end; a full sub-block goes
/// to `Blocks` when the next code is about to be written, the rest when the end code is out.
/// `Blocks`(bytes, count) takes one sub-block (count 0: the block terminator) and answers 0 to go
/// on, anything else to stop the run with that status.
template <class Blocks> class LzwRun
{
public:
    LzwRun(int minCodeSize, StringTable& table, Blocks& blocks)
        : m_MinCodeSize(minCodeSize), m_ClearCode(1u << minCodeSize), m_EndCode(m_ClearCode + 1),
          m_Table(table), m_Blocks(blocks)
    {
    }

    /// `Source`() answers the next pixel (≥ 0), -1 after the last one, or another negative value
    /// that stops the run. The status is 0 when the terminator went out, else the stop value.
    template <class Source> int Compress(Source& source)
    {
        ResetCodeTable();
        EmitCode(m_ClearCode);
        int pixel = source();
        if (pixel < -1)
            return pixel;
        if (pixel >= 0)
        {
            unsigned prefix = static_cast<unsigned>(pixel);
            while ((pixel = source()) >= 0)
            {
                const unsigned c = static_cast<unsigned>(pixel);
                const uint32_t key = (static_cast<uint32_t>(prefix) << 16) | c;
                const unsigned slot = m_Table.Find(key);
                if (!m_Table.IsFree(slot))
                {
                    prefix = m_Table.Code(slot);
                    continue;
                }
                if (const int status = EmitCode(prefix))
                    return status;
                const unsigned assigned = m_NextCode;
                m_Table.Insert(slot, key, static_cast<uint16_t>(assigned));
                ++m_NextCode;
                if (m_NextCode == m_WidthLimit && m_Width == kMaxWidth)
                {
                    if (const int status = EmitCode(m_ClearCode))
                        return status;
                    ResetCodeTable();
                }
                else if (assigned == m_WidthLimit)
                {
                    ++m_Width;
                    m_WidthLimit <<= 1;
                }
                prefix = c;
            }
            if (pixel != -1)
                return pixel;
            if (const int status = EmitCode(prefix))
                return status;
            // A decoder adds the table entry of the last code only after reading it and widens its
            // codes when that entry reaches its width limit; the end code must follow suit.
            if (m_NextCode == m_WidthLimit && m_Width < kMaxWidth)
                ++m_Width;
        }
        if (const int status = EmitCode(m_EndCode))
            return status;
        if (m_BitCount > 0)
            m_Block[m_Filled++] = static_cast<uint8_t>(m_Bits);
        if (m_Filled > 255)
        {
            if (const int status = EmitBlock(255))
                return status;
            MoveOverflowToFront();
        }
        if (m_Filled > 0)
        {
            if (const int status = EmitBlock(m_Filled))
                return status;
        }
        return EmitBlock(0);
    }

private:
    void ResetCodeTable()
    {
        m_Table.Clear();
        m_NextCode = m_ClearCode + 2;
        m_Width = m_MinCodeSize + 1;
        m_WidthLimit = 1u << m_Width;
    }

    int EmitCode(unsigned code)
    {
        if (m_Filled >= 255)
        {
            if (const int status = EmitBlock(255))
                return status;
            MoveOverflowToFront();
        }
        m_Bits |= static_cast<uint64_t>(code) << m_BitCount;
        m_BitCount += m_Width;
        while (m_BitCount >= 8)
        {
            m_Block[m_Filled++] = static_cast<uint8_t>(m_Bits);
            m_Bits >>= 8;
            m_BitCount -= 8;
        }
        return 0;
    }

    int EmitBlock(unsigned count) { return m_Blocks(m_Block.data(), count); }

    void MoveOverflowToFront()
    {
        m_Filled -= 255;
        std::memmove(m_Block.data(), m_Block.data() + 255, m_Filled);
    }

    const int m_MinCodeSize;
    const unsigned m_ClearCode;
    const unsigned m_EndCode;
    StringTable& m_Table;
    Blocks& m_Blocks;
    unsigned m_NextCode = 0;
    int m_Width = 0;
    unsigned m_WidthLimit = 0;
    /// 255 bytes of a sub-block and the (at most two) bytes of the codes running past its end.
    std::array<uint8_t, 257> m_Block{};
    unsigned m_Filled = 0;
    uint64_t m_Bits = 0;
    int m_BitCount = 0;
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
    auto table = std::make_unique<StringTable>();
    out.reserve(count / 2 + 16);
    out.push_back(static_cast<uint8_t>(minCodeSize));
    auto blocks = [&out](const uint8_t* bytes, unsigned n)
    {
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), bytes, bytes + n);
        return 0;
    };
    size_t next = 0;
    auto source = [&]() -> int
    {
        return next < count ? pixels[next++] : -1;
    };
    LzwRun<decltype(blocks)> run(minCodeSize, *table, blocks);
    run.Compress(source);
    return out;
}

int16_t LzwCompress(int16_t minCodeSize, PixelSource source, ByteSink sink, void* context)
{
    int size = minCodeSize == 1 ? 2 : minCodeSize;
    if (size < 2 || size > 9)
        return kLzwBadCodeSize;
    std::unique_ptr<StringTable> table(new (std::nothrow) StringTable);
    if (!table)
        return kLzwNoMemory;
    sink(context, size);
    auto blocks = [sink, context](const uint8_t* bytes, unsigned n) -> int
    {
        if (const int16_t status = sink(context, static_cast<int>(n)))
            return status;
        for (unsigned i = 0; i < n; ++i)
            if (const int16_t status = sink(context, bytes[i]))
                return status;
        return 0;
    };
    auto pixels = [source, context]() -> int
    {
        return source(context);
    };
    LzwRun<decltype(blocks)> run(size, *table, blocks);
    return static_cast<int16_t>(run.Compress(pixels));
}

namespace
{
/// The pixels beyond a string's end that the decoder may overwrite when it copies a short string.
constexpr size_t kCopySlack = 16;
/// The most pixels a decoded image may have: more than any GIF image holds (65535 × 65535), few
/// enough that a place in the image fits 32 bits.
constexpr size_t kMaxPixels = 0xFFFFFFFFu;
/// The most pixels one code stands for: a string of the table is at most one pixel longer than the
/// string of the code before it, so none is as long as the table has codes.
constexpr size_t kMaxStringPixels = kMaxCodes;

/// The bytes of codes in the sub-blocks of `data[1…size)` up to the terminator; false when a
/// sub-block runs past the end or no terminator comes.
bool CodeBytes(const uint8_t* data, size_t size, size_t& bytes)
{
    bytes = 0;
    for (size_t pos = 1; pos < size;)
    {
        const size_t count = data[pos++];
        if (count == 0)
            return true;
        if (size - pos < count)
            return false;
        bytes += count;
        pos += count;
    }
    return false;
}
} // namespace

bool LzwDecompress(const uint8_t* data, size_t size, size_t pixelCount, std::vector<uint8_t>& pixels,
                   size_t& consumed)
{
    if (size < 1)
        return false;
    const int minCodeSize = data[0];
    if (minCodeSize < 2 || minCodeSize > 8 || pixelCount > kMaxPixels)
        return false;
    // No code gives more than the longest string, and no code is narrower than the first width: a
    // count beyond what the codes the bytes hold can give is refused before anything is decoded.
    size_t codeBytes = 0;
    if (!CodeBytes(data, size, codeBytes))
        return false;
    const size_t mostCodes = codeBytes * 8 / static_cast<size_t>(minCodeSize + 1);
    if ((pixelCount + kMaxStringPixels - 1) / kMaxStringPixels > mostCodes)
        return false;

    // Every string of the table is a run of pixels written before: a code's string is the string of
    // the code before it followed by the first pixel of its own, which is where the output stands
    // then. A string is kept as where that run starts and how long it is, and decoding a code copies
    // the run.
    const unsigned clearCode = 1u << minCodeSize;
    const unsigned endCode = clearCode + 1;
    std::array<uint32_t, kMaxCodes> starts;
    std::array<uint16_t, kMaxCodes> lengths;
    unsigned nextCode = clearCode + 2;
    int width = minCodeSize + 1;
    bool ended = false;
    bool havePrevious = false;
    size_t previousStart = 0;
    size_t previousLength = 0;
    size_t written = 0;
    uint8_t* out = pixels.data();
    // Makes room for `length` pixels and the slack that a short copy may overwrite. The storage of
    // `pixels` is reused: a buffer kept from the frame before holds the frame without growing, and
    // only what is written is written. It grows with what the data gives, never by the count asked
    // for alone, so that a damaged count costs no more than the data behind it.
    const auto room = [&](size_t length)
    {
        if (written + length + kCopySlack > pixels.size())
        {
            const size_t wanted = written + length > 2 * pixels.size() ? written + length : 2 * pixels.size();
            pixels.resize((wanted < pixelCount ? wanted : pixelCount) + kCopySlack);
            out = pixels.data();
        }
    };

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
            pos += blockLeft;
            blockLeft = 0;
            continue;
        }
        bits |= static_cast<uint32_t>(data[pos++]) << bitCount;
        bitCount += 8;
        --blockLeft;
        while (bitCount >= width)
        {
            const unsigned code = bits & ((1u << width) - 1);
            bits >>= width;
            bitCount -= width;
            if (code == clearCode)
            {
                nextCode = clearCode + 2;
                width = minCodeSize + 1;
                havePrevious = false;
                continue;
            }
            if (code == endCode)
            {
                ended = true;
                break;
            }
            if (code < clearCode)
            {
                if (written >= pixelCount)
                    return false;
                room(1);
                out[written] = static_cast<uint8_t>(code);
                if (havePrevious && nextCode < kMaxCodes)
                {
                    starts[nextCode] = static_cast<uint32_t>(previousStart);
                    lengths[nextCode] = static_cast<uint16_t>(previousLength + 1);
                    ++nextCode;
                    if (nextCode == (1u << width) && width < kMaxWidth)
                        ++width;
                }
                previousStart = written;
                previousLength = 1;
                havePrevious = true;
                ++written;
                continue;
            }
            if (!havePrevious || code > nextCode || (code == nextCode && nextCode >= kMaxCodes))
                return false;
            // The code's string, and the new string: the previous one and the first pixel of this
            // one, which lies right after the previous one in the output.
            const bool known = code < nextCode;
            const size_t length = known ? lengths[code] : previousLength + 1;
            const size_t from = known ? starts[code] : previousStart;
            if (pixelCount - written < length)
                return false;
            room(length);
            if (nextCode < kMaxCodes)
            {
                starts[nextCode] = static_cast<uint32_t>(previousStart);
                lengths[nextCode] = static_cast<uint16_t>(previousLength + 1);
                ++nextCode;
                if (nextCode == (1u << width) && width < kMaxWidth)
                    ++width;
            }
            uint8_t* target = out + written;
            const uint8_t* source = out + from;
            if (!known)
            {
                // The string ends with its own first pixel, which the copy has not written yet.
                std::memcpy(target, source, length - 1);
                target[length - 1] = source[0];
            }
            else if (length <= kCopySlack)
            {
                // A short string is copied in one piece of fixed size: what lands beyond its end is
                // written over by the strings after it, and the buffer holds that slack.
                uint8_t piece[kCopySlack];
                std::memcpy(piece, source, kCopySlack);
                std::memcpy(target, piece, kCopySlack);
            }
            else
                std::memcpy(target, source, length);
            previousStart = written;
            previousLength = length;
            written += length;
        }
    }
    if (!ended || written != pixelCount)
        return false;
    pixels.resize(written);
    consumed = pos;
    return true;
}
} // namespace AnimGif
