#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/// The GIF89a codec of the system: LZW compression of 8-bit images into table-based image data and
/// back, reading and writing multi-frame files, and reducing colour images to a palette. Plain code
/// without dependencies, shared by the desktop's map animation and the animated-GIF server.
///
/// Everything here works on values the caller owns; any number of threads may use it at once.
namespace AnimGif
{
/// One colour table entry.
struct GifColour
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool operator==(const GifColour& other) const
    {
        return red == other.red && green == other.green && blue == other.blue;
    }
    bool operator!=(const GifColour& other) const { return !(*this == other); }
};

/// The table-based image data of `count` pixels: the minimum code size byte, the LZW codes in data
/// sub-blocks of 255 bytes (the last one shorter) and the block terminator.
///
/// `minCodeSize` 1 is taken as 2 (GIF's smallest); outside 1…9 the answer is empty. Pixels must be
/// below 2^minCodeSize. The code width grows right after the step that assigns code 2^width, a
/// 12-bit clear code follows right after code 4095 is assigned, and the end code goes out in the
/// width a decoder expects at that point.
std::vector<uint8_t> LzwCompress(const uint8_t* pixels, size_t count, int minCodeSize);

/// The pixel source of the streaming `LzwCompress`: the next pixel (0…2^minCodeSize - 1), -1 when
/// the image has no more pixels, any other negative value to stop the run with that status.
using PixelSource = int16_t (*)(void* context);
/// The byte sink of the streaming `LzwCompress`: takes one output byte and answers 0 to go on,
/// anything else to stop the run with that status. Its answer to the first byte is not looked at.
using ByteSink = int16_t (*)(void* context, int byte);

/// Statuses of the streaming `LzwCompress` besides 0 and the callbacks' own stop values.
constexpr int16_t kLzwNoMemory = -2;
constexpr int16_t kLzwBadCodeSize = -3;

/// The same compression as a stream: pulls the pixels from `source` and pushes every byte of the
/// table-based image data to `sink`, the sub-blocks cut as above. 0 when the terminator went out;
/// `kLzwBadCodeSize` or `kLzwNoMemory` before anything was sent; else the stop value of a
/// callback, with no byte sent after it (no terminator). Each call is a run of its own: runs on
/// different threads do not meet.
int16_t LzwCompress(int16_t minCodeSize, PixelSource source, ByteSink sink, void* context);

/// Decodes table-based image data (minimum code size byte, sub-blocks, terminator) from
/// `data[0…size)` into exactly `pixelCount` pixels (at most 2^32 - 1). Strict: a code beyond the
/// table, a stream that ends before the end code or the terminator, or one that gives another number
/// of pixels fails. On success `pixels` holds the pixels and `consumed` is the number of bytes read,
/// the terminator included; on failure `pixels` holds no defined values. The storage of `pixels` is
/// reused: decoding frames one after another into one vector allocates nothing after the first. It
/// grows with the pixels the data give, never by `pixelCount` alone: a count beyond what the codes
/// that the data's bytes hold can give (at most 4,096 pixels a code) fails before anything is decoded.
bool LzwDecompress(const uint8_t* data, size_t size, size_t pixelCount, std::vector<uint8_t>& pixels,
                   size_t& consumed);

/// One image of a GIF file, kept compressed: a frame read from a file is written again unchanged.
struct GifFrame
{
    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    bool interlaced = false;
    /// Empty when the frame uses the global colour table.
    std::vector<GifColour> localColours;
    /// From the graphic control extension before the image; delay in hundredths of a second.
    bool hasControl = false;
    int disposal = 0;
    uint16_t delay = 0;
    /// The transparent colour index, or -1.
    int transparent = -1;
    /// The table-based image data: minimum code size byte, sub-blocks, terminator.
    std::vector<uint8_t> data;
};

/// A whole GIF file.
struct GifAnimation
{
    uint16_t width = 0;
    uint16_t height = 0;
    /// Empty when the file has no global colour table.
    std::vector<GifColour> globalColours;
    uint8_t background = 0;
    /// The first comment extension's text; empty for none (and none is written).
    std::string comment;
    /// The application extension's loop count: -1 for none, 0 for forever.
    int loopCount = -1;
    std::vector<GifFrame> frames;
};

/// How far `ReadGif` checks the frames' image data.
enum class GifCheck
{
    /// Sub-block structure and code size only: the data can be copied into another file.
    Structure,
    /// Every frame is decoded as `LzwDecompress` does.
    Decode
};

/// Reads a GIF87a or GIF89a file. False (and `animation` left unspecified) for a file cut short,
/// broken sub-blocks, a frame outside the logical screen, a frame without a colour table, an
/// unknown block, or (with `GifCheck::Decode`) image data that does not decode.
bool ReadGif(const uint8_t* data, size_t size, GifAnimation& animation, GifCheck check = GifCheck::Decode);
/// Reads the file at `path`; false when it cannot be read or fails as above.
bool ReadGifFile(const std::string& path, GifAnimation& animation, GifCheck check = GifCheck::Decode);

/// The bytes of a GIF89a file: header, logical screen with the global colour table (padded with
/// black to a power of two), the loop extension when `loopCount` ≥ 0, the comment, then each frame
/// with its graphic control extension (when `hasControl`), its descriptor, local table and data,
/// and the trailer byte.
std::vector<uint8_t> WriteGif(const GifAnimation& animation);
/// The same into `out`, replacing its content; its storage is reused. With `frameStarts`, it gets
/// the position in `out` of each frame's first byte.
void WriteGif(const GifAnimation& animation, std::vector<uint8_t>& out,
              std::vector<size_t>* frameStarts = nullptr);
/// Appends the bytes `WriteGif` writes for `frame` to `out`. A file written so grows by a frame
/// when the frame's bytes and a new trailer take the place of its trailer.
void AppendGifFrame(const GifFrame& frame, std::vector<uint8_t>& out);
/// The trailer byte that ends every GIF file.
constexpr uint8_t kGifTrailer = 0x3B;
/// Where the little-endian delay lies in the bytes of a frame with a graphic control extension.
constexpr size_t kFrameDelayOffset = 4;

/// Compresses `indices` (width × height, rows from the top) into a frame at (0, 0) whose code size
/// suits a table of `colourCount` entries.
GifFrame EncodeFrame(const std::vector<uint8_t>& indices, int width, int height, size_t colourCount);
/// The colour indices of `frame` (rows from the top; an interlaced frame is put in row order); false
/// when its data does not decode (`indices` then holds no defined values). The storage of `indices`
/// is reused, as `LzwDecompress` does.
bool DecodeFrame(const GifFrame& frame, std::vector<uint8_t>& indices);

/// The minimum code size for a table of `colourCount` entries (2 for up to 4 colours, at most 8).
int CodeSizeFor(size_t colourCount);

/// An image as 0x00RRGGBB words, rows from the top.
struct RgbImage
{
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

/// Maps every pixel to its entry of `palette` (at most 256 entries, not empty): the first entry of
/// equal colour, else the nearest by squared distance. No error diffusion.
std::vector<uint8_t> MapToPalette(const RgbImage& image, const std::vector<GifColour>& palette);
/// A palette of at most `maxColours` (1…256) colours for `image` by median cut.
std::vector<GifColour> MedianCutPalette(const RgbImage& image, int maxColours);
/// Maps `image` to `palette` with Floyd–Steinberg error diffusion.
std::vector<uint8_t> DiffuseToPalette(const RgbImage& image, const std::vector<GifColour>& palette);
} // namespace AnimGif
