/*
 * Converts between GIF bytes and a `GifAnimation`. `ReadGifFile` loads a file and hands it to
 * `ReadGif`, which walks the blocks through a bounds-checked reader; `WriteGif` writes the header,
 * optional loop and comment blocks, and the frames through `AppendGifFrame`. A frame's `data`
 * stays compressed in both directions: code size byte, sub-blocks and terminator, exactly as in
 * the file. `EncodeFrame` and `DecodeFrame` translate between that form and plain colour indices.
 */
#include "Anim/GifCodec.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AnimGif
{
namespace
{
/// Reads little-endian fields with bounds checks; any read past the end marks the reader failed.
class ByteReader
{
public:
    // Borrows the bytes, which must outlive the reader.
    ByteReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    // Stays true once set, and reads past the end give 0, so a caller can read several fields and
    // test once afterwards.
    bool Failed() const { return m_Failed; }
    size_t Position() const { return m_Pos; }
    // Cannot wrap, because `m_Pos` is not moved beyond `m_Size`.
    size_t Left() const { return m_Size - m_Pos; }
    const uint8_t* Here() const { return m_Data + m_Pos; }

    uint8_t Byte()
    {
        if (m_Pos >= m_Size)
        {
            m_Failed = true;
            return 0;
        }
        return m_Data[m_Pos++];
    }
    uint16_t Word()
    {
        // The low byte is read in its own statement because the operands of `|` have no fixed
        // order of evaluation. The bytes 34 12 (hex) give 0x1234.
        const uint8_t low = Byte();
        return static_cast<uint16_t>(low | (Byte() << 8));
    }
    bool Skip(size_t count)
    {
        // Comparing with what is left avoids a sum that could overflow. On failure the position
        // does not move.
        if (Left() < count)
            return m_Failed = true, false;
        m_Pos += count;
        return true;
    }
    /// Skips data sub-blocks up to and including the terminator.
    bool SkipSubBlocks()
    {
        while (true)
        {
            const uint8_t count = Byte();
            if (m_Failed)
                return false;
            if (count == 0)
                return true;
            if (!Skip(count))
                return false;
        }
    }
    std::vector<GifColour> Colours(size_t count)
    {
        std::vector<GifColour> colours;
        // The whole table is checked at once, so the loop below can index without tests; a table
        // cut short gives an empty list. Callers pass at most 256, so the product stays small.
        if (Left() < count * 3)
        {
            m_Failed = true;
            return colours;
        }
        colours.resize(count);
        for (GifColour& colour : colours)
        {
            colour.red = m_Data[m_Pos++];
            colour.green = m_Data[m_Pos++];
            colour.blue = m_Data[m_Pos++];
        }
        return colours;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Pos = 0;
    bool m_Failed = false;
};

// Writes the low 16 bits, low byte first; anything above them is lost, so callers must pass values
// up to 65535.
void PutWord(std::vector<uint8_t>& out, unsigned value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

/// The size field of a colour table's flags and the padded entry count.
int TableSizeField(size_t count, size_t& padded)
{
    // Finds the smallest power of two from 2 to 256 that holds the colours. For 5 colours it
    // passes 2 and 4 and stops at field 2 with 8 entries; 1 colour gives field 0 with 2 entries.
    int field = 0;
    while (field < 7 && (size_t{2} << field) < count)
        ++field;
    padded = size_t{2} << field;
    return field;
}

// Writes exactly `padded` entries, filling up with the default colour, because a reader derives
// the table's length from its size field. With `padded` 0, as for an absent table, nothing is
// written.
void PutColours(std::vector<uint8_t>& out, const std::vector<GifColour>& colours, size_t padded)
{
    for (size_t i = 0; i < padded; ++i)
    {
        const GifColour colour = i < colours.size() ? colours[i] : GifColour();
        out.push_back(colour.red);
        out.push_back(colour.green);
        out.push_back(colour.blue);
    }
}

// A count byte holds at most 255, so 600 characters become blocks of 255, 255 and 90, followed by
// the zero terminator. Empty text gives the terminator alone.
void PutSubBlocks(std::vector<uint8_t>& out, const std::string& text)
{
    for (size_t pos = 0; pos < text.size(); pos += 255)
    {
        const size_t count = std::min<size_t>(255, text.size() - pos);
        out.push_back(static_cast<uint8_t>(count));
        out.insert(out.end(), text.begin() + pos, text.begin() + pos + count);
    }
    out.push_back(0);
}

/// Reads data sub-blocks as one text, up to and including the terminator.
bool ReadSubBlockText(ByteReader& reader, std::string& text)
{
    text.clear();
    while (true)
    {
        const uint8_t count = reader.Byte();
        if (reader.Failed())
            return false;
        if (count == 0)
            return true;
        // This must come before the append, which reads directly from the buffer without the
        // reader's own bounds check.
        if (reader.Left() < count)
            return false;
        text.append(reinterpret_cast<const char*>(reader.Here()), count);
        reader.Skip(count);
    }
}
} // namespace

// Returns true at the trailer and ignores what follows it; data that ends without a trailer fails.
// After a failure `animation` holds whatever had been parsed by then, so callers must not use it
// as a complete result.
bool ReadGif(const uint8_t* data, size_t size, GifAnimation& animation, GifCheck check)
{
    animation = GifAnimation();
    ByteReader reader(data, size);
    // The size is tested first, so `memcmp` does not read beyond short or empty data.
    if (size < 6 || (std::memcmp(data, "GIF89a", 6) != 0 && std::memcmp(data, "GIF87a", 6) != 0))
        return false;
    reader.Skip(6);
    animation.width = reader.Word();
    animation.height = reader.Word();
    const uint8_t screenFlags = reader.Byte();
    animation.background = reader.Byte();
    // This is the pixel aspect ratio, which is dropped; `WriteGif` writes 0 in its place.
    reader.Byte();
    if (reader.Failed())
        return false;
    if (screenFlags & 0x80)
    {
        // The low three bits give the table's length: 7 means 2 << 7 = 256 colours, and 0 means 2.
        animation.globalColours = reader.Colours(size_t{2} << (screenFlags & 7));
        if (reader.Failed())
            return false;
    }

    // A separate flag is needed because the first comment may be empty, and a later one must not
    // replace it even then.
    bool commentSeen = false;
    // A graphic control block comes before its image, so its values wait here until the next image
    // descriptor takes them.
    GifFrame pending;
    while (true)
    {
        const uint8_t introducer = reader.Byte();
        if (reader.Failed())
            return false;
        if (introducer == 0x3B)
            return true;
        if (introducer == 0x21)
        {
            const uint8_t label = reader.Byte();
            if (reader.Failed())
                return false;
            if (label == 0xF9)
            {
                // Five bytes must remain: flags, two for the delay, the transparent index and the
                // terminator. That is why the reads below need no failure check.
                if (reader.Byte() != 4 || reader.Left() < 5)
                    return false;
                const uint8_t flags = reader.Byte();
                pending.hasControl = true;
                pending.disposal = (flags >> 2) & 7;
                pending.delay = reader.Word();
                const uint8_t transparent = reader.Byte();
                // -1 stands for no transparency, since 0 is a valid index.
                pending.transparent = (flags & 1) ? transparent : -1;
                if (reader.Byte() != 0)
                    return false;
            }
            else if (label == 0xFE)
            {
                std::string text;
                if (!ReadSubBlockText(reader, text))
                    return false;
                if (!commentSeen)
                    animation.comment = text;
                commentSeen = true;
            }
            else if (label == 0xFF)
            {
                std::string identifier;
                const uint8_t length = reader.Byte();
                if (reader.Failed() || reader.Left() < length)
                    return false;
                identifier.assign(reinterpret_cast<const char*>(reader.Here()), length);
                reader.Skip(length);
                std::string payload;
                if (!ReadSubBlockText(reader, payload))
                    return false;
                // The payload is the byte 1 and a little-endian count: 1, 10, 0 gives 10. The
                // casts matter where char is signed, as a byte above 127 would otherwise turn
                // negative.
                if ((identifier == "NETSCAPE2.0" || identifier == "ANIMEXTS1.0") && payload.size() >= 3 &&
                    payload[0] == 1)
                    animation.loopCount =
                        static_cast<uint8_t>(payload[1]) | (static_cast<uint8_t>(payload[2]) << 8);
            }
            else if (!reader.SkipSubBlocks())
                return false;
            continue;
        }
        if (introducer != 0x2C)
            return false;

        // Taking the control values and clearing `pending` keeps one frame's delay and
        // transparency from leaking into the next.
        GifFrame frame = pending;
        pending = GifFrame();
        frame.left = reader.Word();
        frame.top = reader.Word();
        frame.width = reader.Word();
        frame.height = reader.Word();
        const uint8_t flags = reader.Byte();
        if (reader.Failed())
            return false;
        // A frame must not be empty and must lie fully within the screen. The sums are computed as
        // int, so two 16-bit values cannot wrap.
        if (frame.width == 0 || frame.height == 0 || frame.left + frame.width > animation.width ||
            frame.top + frame.height > animation.height)
            return false;
        frame.interlaced = (flags & 0x40) != 0;
        if (flags & 0x80)
        {
            frame.localColours = reader.Colours(size_t{2} << (flags & 7));
            if (reader.Failed())
                return false;
        }
        else if (animation.globalColours.empty())
            return false;
        // A local table takes the place of the global one, so indices are measured against the
        // table this frame uses.
        const size_t tableSize =
            frame.localColours.empty() ? animation.globalColours.size() : frame.localColours.size();
        // An index beyond the table names no colour, so it is treated as no transparency rather
        // than as an error.
        if (frame.transparent >= static_cast<int>(tableSize))
            frame.transparent = -1;

        // Marks the code size byte, because the stored data has to begin with it.
        const size_t start = reader.Position();
        const uint8_t codeSize = reader.Byte();
        if (reader.Failed() || codeSize < 2 || codeSize > 8)
            return false;
        // Decoding proves that the pixels unpack and that their indices exist in the table. The
        // other branch just follows the block lengths, so damaged pixel data shows up later, in
        // `DecodeFrame`.
        if (check == GifCheck::Decode)
        {
            std::vector<uint8_t> pixels;
            size_t consumed = 0;
            if (!LzwDecompress(data + start, size - start, size_t{frame.width} * frame.height, pixels,
                               consumed))
                return false;
            for (uint8_t pixel : pixels)
                if (pixel >= tableSize)
                    return false;
            // `consumed` counts from the code size byte, which the reader has already passed: if
            // it is 20, 19 bytes remain to be skipped.
            reader.Skip(consumed - 1);
        }
        else if (!reader.SkipSubBlocks())
            return false;
        frame.data.assign(data + start, data + reader.Position());
        animation.frames.push_back(std::move(frame));
    }
}

bool ReadGifFile(const std::string& path, GifAnimation& animation, GifCheck check)
{
    animation = GifAnimation();
    // Only a regular file: a folder opens as a stream whose size reads as the largest offset.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The status comes from the open descriptor, so the check and the reading concern the same
    // file even if the path is changed in between.
    struct stat status;
    std::vector<uint8_t> bytes;
    bool read = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    if (read)
    {
        bytes.resize(static_cast<size_t>(status.st_size));
        size_t done = 0;
        while (read && done < bytes.size())
        {
            // A read may return fewer bytes than asked, so the loop goes on from `done`. An
            // interrupted call is repeated; reaching the end early means the file has shrunk and
            // counts as a failure.
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                read = false;
            else
                done += static_cast<size_t>(n);
        }
    }
    ::close(fd);
    return read && ReadGif(bytes.data(), bytes.size(), animation, check);
}

std::vector<uint8_t> WriteGif(const GifAnimation& animation)
{
    std::vector<uint8_t> out;
    WriteGif(animation, out);
    return out;
}

// Replaces the content of `out` but can reuse its memory. `frameStarts`, if given, receives each
// frame's offset in `out`, which is that of its control block where it has one.
void WriteGif(const GifAnimation& animation, std::vector<uint8_t>& out, std::vector<size_t>* frameStarts)
{
    out.clear();
    if (frameStarts != nullptr)
        frameStarts->clear();
    // An estimate that saves regrowth; a wrong one costs time, not correctness. The 32 bytes per
    // frame cover 8 for the control block and 10 for the descriptor, with some left for palette
    // padding.
    size_t bytes = 1024;
    for (const GifFrame& frame : animation.frames)
        bytes += frame.data.size() + frame.localColours.size() * 3 + 32;
    out.reserve(bytes);

    const char header[] = "GIF89a";
    out.insert(out.end(), header, header + 6);
    PutWord(out, animation.width);
    PutWord(out, animation.height);
    size_t globalPadded = 0;
    // The 0x70 bits declare eight bits per primary colour. With 5 global colours the byte becomes
    // 0x70 | 0x80 | 2 = 0xF2.
    uint8_t screenFlags = 0x70;
    if (!animation.globalColours.empty())
        screenFlags |= 0x80 | TableSizeField(animation.globalColours.size(), globalPadded);
    out.push_back(screenFlags);
    out.push_back(animation.background);
    out.push_back(0);
    PutColours(out, animation.globalColours, globalPadded);

    // A negative count means that no loop block is written, which differs from writing a count of
    // 0.
    if (animation.loopCount >= 0)
    {
        const char identifier[] = "NETSCAPE2.0";
        out.push_back(0x21);
        out.push_back(0xFF);
        out.push_back(11);
        out.insert(out.end(), identifier, identifier + 11);
        out.push_back(3);
        out.push_back(1);
        PutWord(out, static_cast<unsigned>(animation.loopCount));
        out.push_back(0);
    }
    if (!animation.comment.empty())
    {
        out.push_back(0x21);
        out.push_back(0xFE);
        PutSubBlocks(out, animation.comment);
    }

    for (const GifFrame& frame : animation.frames)
    {
        if (frameStarts != nullptr)
            frameStarts->push_back(out.size());
        AppendGifFrame(frame, out);
    }
    out.push_back(kGifTrailer);
}

// Appends one frame without header or trailer, so it can extend a stream under construction. The
// control block must come first, as `ReadGif` applies it to the image that follows.
void AppendGifFrame(const GifFrame& frame, std::vector<uint8_t>& out)
{
    if (frame.hasControl)
    {
        out.push_back(0x21);
        out.push_back(0xF9);
        out.push_back(4);
        // The disposal method sits in bits 2 to 4 and the transparency flag in bit 0: disposal 2
        // with a transparent colour gives 2 << 2 | 1 = 9.
        out.push_back(static_cast<uint8_t>(((frame.disposal & 7) << 2) | (frame.transparent >= 0 ? 1 : 0)));
        PutWord(out, frame.delay);
        out.push_back(static_cast<uint8_t>(frame.transparent >= 0 ? frame.transparent : 0));
        out.push_back(0);
    }
    out.push_back(0x2C);
    PutWord(out, frame.left);
    PutWord(out, frame.top);
    PutWord(out, frame.width);
    PutWord(out, frame.height);
    size_t localPadded = 0;
    uint8_t flags = frame.interlaced ? 0x40 : 0;
    if (!frame.localColours.empty())
        flags |= 0x80 | TableSizeField(frame.localColours.size(), localPadded);
    out.push_back(flags);
    PutColours(out, frame.localColours, localPadded);
    // The data already carries its code size byte and terminator, so nothing may be added around
    // it.
    out.insert(out.end(), frame.data.begin(), frame.data.end());
}

// Expects one index per pixel, `width * height` in total, because `DecodeFrame` works out the
// count from the stored size. Both sides must fit 16 bits; the palette is left to the caller.
GifFrame EncodeFrame(const std::vector<uint8_t>& indices, int width, int height, size_t colourCount)
{
    GifFrame frame;
    frame.width = static_cast<uint16_t>(width);
    frame.height = static_cast<uint16_t>(height);
    frame.data = LzwCompress(indices.data(), indices.size(), CodeSizeFor(colourCount));
    return frame;
}

bool DecodeFrame(const GifFrame& frame, std::vector<uint8_t>& indices)
{
    size_t consumed = 0;
    // Decoding into a local buffer leaves `indices` untouched when the data is bad.
    std::vector<uint8_t> pixels;
    const size_t count = size_t{frame.width} * frame.height;
    if (!LzwDecompress(frame.data.data(), frame.data.size(), count, pixels, consumed))
        return false;
    if (!frame.interlaced)
    {
        indices = std::move(pixels);
        return true;
    }
    indices.assign(count, 0);
    // Interlaced rows arrive in four passes and are put back in place here. For a height of 10 the
    // order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    static const int starts[] = {0, 4, 2, 1};
    static const int steps[] = {8, 8, 4, 2};
    size_t source = 0;
    for (int pass = 0; pass < 4; ++pass)
        for (int row = starts[pass]; row < frame.height; row += steps[pass])
        {
            std::memcpy(&indices[size_t(row) * frame.width], &pixels[source], frame.width);
            source += frame.width;
        }
    return true;
}
} // namespace AnimGif
