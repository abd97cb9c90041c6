/*
 * Turns a bitmap file into a GIF frame whose pixels are already LZW-compressed.
 * `GifFrame::ReadBitmap` has `ReadBitmapFile` parse headers, colour table and pixel rows, accepts
 * only uncompressed 8-bit images, copies the palette and calls `EncodeFrame`. That method gives
 * `LzwCompress` two callbacks sharing one `EncodeState`: `NextPixel` supplies pixels from the top
 * row down, and `CollectByte` gathers the output in `subBlocks`. Parse errors travel as exceptions
 * up to `ReadBitmap`, which turns them into false.
 */
#include "Anim/GifCodec.h"
#include "Anim/ServerAnimation.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace AnimGif::Server
{
namespace
{
constexpr uint64_t kUnknownLength = UINT64_MAX;
/// Buffers grow by at most this much per read, so a stream whose length is unknown cannot make
/// a header's size allocate memory it does not back with bytes.
constexpr size_t kReadChunk = size_t{1} << 20;

uint16_t Word(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}
uint32_t DoubleWord(const uint8_t* bytes)
{
    // The top byte is made unsigned before its shift, since a value of 0x80 or more moved up 24
    // bits does not fit an int.
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

/// The bytes of `file` from where it stands now to its end, or `kUnknownLength` for a stream that
/// cannot seek.
uint64_t LengthFromHere(std::FILE* file)
{
    // A pipe fails here. For a seekable stream the position is put back afterwards, so the caller
    // can go on reading where it was.
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return kUnknownLength;
    const long end = std::ftell(file);
    if (std::fseek(file, here, SEEK_SET) != 0 || end < here)
        return kUnknownLength;
    return static_cast<uint64_t>(end - here);
}

/// Reads `count` bytes into `out`; false when the stream has fewer.
bool ReadExactly(std::FILE* file, uint64_t count, uint64_t available, std::vector<uint8_t>& out)
{
    out.clear();
    // Rejects an impossible size before allocating anything. With `kUnknownLength` the first test
    // passes practically any count, and the chunked loop below becomes the limit.
    if (count > available || count > SIZE_MAX)
        return false;
    while (out.size() < count)
    {
        const size_t start = out.size();
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(count - start, kReadChunk));
        out.resize(start + chunk);
        if (std::fread(out.data() + start, 1, chunk, file) != chunk)
            return false;
    }
    return true;
}

// Does not return, so callers may use what they have read without a further check.
void Fail(const char* text)
{
    throw std::runtime_error(text);
}
} // namespace

uint32_t BitmapColourCount(const BitmapInfoHeader& info)
{
    switch (info.bitsPerPixel)
    {
    case 0:
        return 0;
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return info.coloursUsed >= 1 && info.coloursUsed <= 256 ? info.coloursUsed : 256;
    default:
        return info.coloursUsed;
    }
}

// Reads from the stream's current position, which need not be the start of the file, and throws on
// any failure. `position` counts the bytes used since then; for an unknown length, `length -
// position` stays large enough not to limit a read.
void ReadBitmapFile(std::FILE* file, BitmapFileHeader& fileHeader, BitmapInfoHeader& info,
                    std::vector<uint8_t>& colourTable, std::vector<uint8_t>& pixels)
{
    const long start = std::ftell(file);
    const uint64_t length = LengthFromHere(file);
    std::vector<uint8_t> bytes;
    if (!ReadExactly(file, 14, length, bytes))
        Fail("Cannot read bitmap file header");
    fileHeader.type = Word(&bytes[0]);
    fileHeader.fileSize = DoubleWord(&bytes[2]);
    fileHeader.pixelOffset = DoubleWord(&bytes[10]);
    uint64_t position = 14;

    if (!ReadExactly(file, 40, length - position, bytes))
        Fail("Cannot read bitmap info header");
    info.size = DoubleWord(&bytes[0]);
    info.width = static_cast<int32_t>(DoubleWord(&bytes[4]));
    info.height = static_cast<int32_t>(DoubleWord(&bytes[8]));
    info.planes = Word(&bytes[12]);
    info.bitsPerPixel = Word(&bytes[14]);
    info.compression = DoubleWord(&bytes[16]);
    info.imageSize = DoubleWord(&bytes[20]);
    info.coloursUsed = DoubleWord(&bytes[32]);
    position += 40;
    // Later headers (108, 124 bytes) begin with these 40; the colour table follows the whole header.
    if (info.size < 40)
        Fail("Cannot read bitmap info header");
    // The rest of a longer header is read and dropped rather than seeked over, which also works on
    // a pipe. A 124-byte header leaves 84 bytes to drop.
    for (uint64_t rest = info.size - 40; rest > 0;)
    {
        const uint64_t chunk = std::min<uint64_t>(rest, kReadChunk);
        if (!ReadExactly(file, chunk, length - position, bytes))
            Fail("Cannot read bitmap info header");
        rest -= chunk;
        position += chunk;
    }

    const uint64_t colours = BitmapColourCount(info);
    if (!ReadExactly(file, colours * 4, length - position, colourTable))
        Fail("Cannot read bitmap color map");
    position += colours * 4;

    // The 64-bit absolute value matters for the lowest 32-bit integer, whose positive counterpart
    // does not fit 32 bits.
    const uint64_t width = static_cast<uint64_t>(std::llabs(info.width));
    const uint64_t height = static_cast<uint64_t>(std::llabs(info.height));
    // Rows are padded to four bytes: 5 pixels of 8 bits give (40 + 31) / 32 * 4 = 8.
    const uint64_t stride = (width * info.bitsPerPixel + 31) / 32 * 4;
    // Pixels that directly follow the colour table need no seek, so a pipe can be read as well.
    // Otherwise the offset counts from where the bitmap began, not from the start of the stream.
    if (fileHeader.pixelOffset != position)
    {
        if (start < 0 || std::fseek(file, start + static_cast<long>(fileHeader.pixelOffset), SEEK_SET) != 0)
            Fail("Cannot read bitmap pixels");
        position = fileHeader.pixelOffset;
    }
    const uint64_t available = length == kUnknownLength ? length : length - std::min(length, position);
    // Dividing avoids the product `stride * height`, which could overflow for extreme header
    // values and then pass as a small size.
    if (height > 0 && stride > available / height)
        Fail("Cannot read bitmap pixels");
    if (!ReadExactly(file, stride * height, available, pixels))
        Fail("Cannot read bitmap pixels");
}

bool GifFrame::ReadBitmap(const std::string& fileName)
{
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file)
        return false;
    // The stream overload turns read errors into false instead of throwing, so the file is closed
    // on failure too.
    const bool read = ReadBitmap(file);
    std::fclose(file);
    return read;
}

bool GifFrame::ReadBitmap(std::FILE* file)
{
    try
    {
        BitmapFileHeader fileHeader;
        BitmapInfoHeader info;
        std::vector<uint8_t> colourTable;
        std::vector<uint8_t> pixels;
        ReadBitmapFile(file, fileHeader, info, colourTable, pixels);
        // GIF stores sizes in 16 bits, hence the limit of 65535. A negative height is valid and
        // marks rows stored from the top down.
        if (info.bitsPerPixel != 8 || info.compression != 0 || info.width <= 0 || info.width > 65535 ||
            info.height == 0 || info.height > 65535 || info.height < -65535)
            return false;

        // Work happens on a second frame that replaces this one at the end, so a failure leaves
        // this frame unchanged. Palette entries beyond the bitmap's own keep their earlier values.
        GifFrame read;
        read.image = image;
        read.localColourTable = localColourTable;
        read.CopyPalette(colourTable, info);
        read.image.width = static_cast<uint16_t>(info.width);
        read.image.height = static_cast<uint16_t>(std::abs(info.height));
        // A size field of 7 stands for 2 << 7 = 256 table entries.
        read.image.packedFields = static_cast<uint8_t>((read.image.packedFields & ~7) | 7);
        const uint32_t stride = (static_cast<uint32_t>(info.width) + 3) / 4 * 4;
        if (!read.EncodeFrame(pixels.data(), stride, info.height < 0))
            return false;
        *this = std::move(read);
        return true;
    }
    catch (const std::exception&)
    {
        // The reader's texts and a lack of memory alike make the frame unreadable.
        return false;
    }
}

// Bitmap entries are blue, green, red and a spare byte, so the order is reversed here: 10, 20, 30,
// 0 becomes red 30, green 20, blue 10.
void GifFrame::CopyPalette(const std::vector<uint8_t>& colourTable, const BitmapInfoHeader& info)
{
    const size_t count = std::min<size_t>({BitmapColourCount(info), colourTable.size() / 4, 256});
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* entry = &colourTable[i * 4];
        localColourTable[i] = RgbTriple{entry[2], entry[1], entry[0]};
    }
}

bool GifFrame::EncodeFrame(const uint8_t* pixels, uint32_t stride, bool topDown)
{
    EncodeState state;
    state.frame = this;
    state.pixels = pixels;
    // Bottom-up rows are walked backwards: with height 3 and stride 8 the offsets are 16, 8 and 0.
    state.rowOffset = topDown ? 0 : static_cast<ptrdiff_t>(image.height - 1) * stride;
    state.rowStep = topDown ? static_cast<ptrdiff_t>(stride) : -static_cast<ptrdiff_t>(stride);
    state.rowsLeft = image.height;
    subBlocks.clear();
    // About what landscapes take; noise grows it once or twice.
    subBlocks.reserve(size_t{image.width} * image.height / 4 + 16);
    const int16_t status =
        LzwCompress(static_cast<int16_t>(MinimumCodeSize()), &NextPixel, &CollectByte, &state);
    if (status != 0)
        subBlocks.clear();
    return status == 0;
}

// Returns -1 at the end, which no pixel value of 0..255 can equal. Counting columns by image width
// skips the padding of each row.
int16_t GifFrame::NextPixel(void* context)
{
    EncodeState& state = *static_cast<EncodeState*>(context);
    if (state.rowsLeft == 0)
        return -1;
    const uint8_t pixel = state.pixels[state.rowOffset + state.column];
    if (++state.column == state.frame->image.width)
    {
        state.column = 0;
        // After the last bottom-up row this offset is negative. It is not used, because `rowsLeft`
        // is 0 by then and is tested first.
        state.rowOffset += state.rowStep;
        --state.rowsLeft;
    }
    return pixel;
}

// Keeps the sub-blocks with their count bytes but without the code size and terminator. From state
// 0, the bytes 8, 2, a, b, 0 store 2, a, b.
int16_t GifFrame::CollectByte(void* context, int byte)
{
    EncodeState& state = *static_cast<EncodeState*>(context);
    const uint8_t value = static_cast<uint8_t>(byte);
    try
    {
        switch (state.sinkState)
        {
        case 0: // the code size byte; the frame's writer puts its own
            state.sinkState = 1;
            break;
        case 1: // a count byte; 0 is the terminator, which the writer puts too
            if (value > 0)
            {
                state.frame->subBlocks.push_back(value);
                state.blockLeft = value;
                state.sinkState = 2;
            }
            break;
        default:
            state.frame->subBlocks.push_back(value);
            if (--state.blockLeft == 0)
                state.sinkState = 1;
        }
    }
    catch (const std::bad_alloc&)
    {
        // Reported as a status, so that no exception unwinds through the compressor that made this
        // call.
        return kLzwNoMemory;
    }
    return 0;
}
} // namespace AnimGif::Server
