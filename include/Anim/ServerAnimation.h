#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

/// The animated-GIF server's animation: 8-bit bitmap files become frames, encoded as they are
/// added, and the whole is written as one GIF89a file of a fixed layout: a 16-entry global table
/// the frames never use, a 256-entry local table and a minimum code size of 8 in every frame, one
/// delay and one loop flag for the file. Plain code; one animation is used by one thread at a time,
/// different animations on different threads at once.
namespace AnimGif::Server
{
/// One colour table entry as the file holds it.
struct RgbTriple
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

/// 7 bytes in the file.
struct LogicalScreenDescriptor
{
    uint16_t width = 0;
    uint16_t height = 0;
    /// Global table present, colour resolution 4, not sorted, 16 entries.
    uint8_t packedFields = 0xC3;
    uint8_t backgroundColourIndex = 0;
    uint8_t pixelAspectRatio = 0;
};

/// 8 bytes in the file; one for the whole animation, written before every frame.
struct GraphicControlExtension
{
    uint8_t introducer = 0x21;
    uint8_t label = 0xF9;
    uint8_t blockSize = 4;
    /// Disposal 1 (leave the frame in place), no user input, no transparent colour.
    uint8_t packedFields = 0x04;
    /// Hundredths of a second.
    uint16_t delayTime = 25;
    /// Written, but not in force: the transparency flag is 0.
    uint8_t transparentColourIndex = 0xFF;
    uint8_t terminator = 0;
};

/// 10 bytes in the file.
struct ImageDescriptor
{
    uint8_t separator = 0x2C;
    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    /// Local table present, not interlaced, not sorted, 256 entries.
    uint8_t packedFields = 0x87;
};

/// The two headers of a Windows bitmap file as `ReadBitmapFile` takes them, little-endian fields.
struct BitmapFileHeader
{
    uint16_t type = 0;
    uint32_t fileSize = 0;
    uint32_t pixelOffset = 0;
};
struct BitmapInfoHeader
{
    /// The info header's own size: 40, or more for the later headers whose first 40 bytes are these.
    uint32_t size = 0;
    int32_t width = 0;
    /// Negative for rows stored top-down.
    int32_t height = 0;
    uint16_t planes = 0;
    uint16_t bitsPerPixel = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    uint32_t coloursUsed = 0;
};

/// The entries of the bitmap's colour table: 256 for 8 bits per pixel unless the colours-used
/// field says 1…256, 2 and 16 for 1 and 4 bits, none for 0, else the colours-used field.
uint32_t BitmapColourCount(const BitmapInfoHeader& info);

/// Reads the bitmap file from `file`: its headers, its colour table (4 bytes an entry: blue,
/// green, red, reserved), which starts after the info header's own size, and its stored rows,
/// stride × |height| bytes from the file header's pixel offset, the stride being the row of
/// `bitsPerPixel` filled up to 4 bytes. Sizes are checked against the bytes the file has before
/// anything is allocated. Throws std::runtime_error "Cannot read bitmap file header", "Cannot read
/// bitmap info header", "Cannot read bitmap color map" or "Cannot read bitmap pixels".
void ReadBitmapFile(std::FILE* file, BitmapFileHeader& fileHeader, BitmapInfoHeader& info,
                    std::vector<uint8_t>& colourTable, std::vector<uint8_t>& pixels);

/// One image of the animation, encoded when it is read.
class GifFrame
{
public:
    ImageDescriptor image;
    /// All 0 until a bitmap's palette is copied in.
    std::array<RgbTriple, 256> localColourTable{};
    /// The data sub-blocks, one after the other, each a count byte n (1…255) and n bytes of codes.
    std::vector<uint8_t> subBlocks;

    /// The LZW minimum code size that the image descriptor implies (8).
    int MinimumCodeSize() const { return (image.packedFields & 7) + 1; }

    /// Reads the 8-bit bitmap file `fileName` and encodes it. True when the frame holds the complete
    /// picture; false for a file that cannot be opened or read, a depth other than 8, compression,
    /// a width or height of 0 or above 65535, or no memory, with the frame as it was.
    [[nodiscard]] bool ReadBitmap(const std::string& fileName);
    /// The same from an open stream.
    [[nodiscard]] bool ReadBitmap(std::FILE* file);

private:
    void CopyPalette(const std::vector<uint8_t>& colourTable, const BitmapInfoHeader& info);
    bool EncodeFrame(const uint8_t* pixels, uint32_t stride, bool topDown);

    static int16_t NextPixel(void* context);
    static int16_t CollectByte(void* context, int byte);

    /// What the encoder's callbacks need while a frame is encoded.
    struct EncodeState
    {
        GifFrame* frame = nullptr;
        const uint8_t* pixels = nullptr;
        /// Where the stored row being read starts, and the step to the next one in picture order.
        ptrdiff_t rowOffset = 0;
        ptrdiff_t rowStep = 0;
        uint32_t column = 0;
        uint32_t rowsLeft = 0;
        int sinkState = 0;
        uint32_t blockLeft = 0;
    };
};

/// The whole animation: header, screen, the graphic control shared by every frame, the frames in
/// the order they were added and the loop flag.
class GifAnimation
{
public:
    std::array<char, 6> header{{'G', 'I', 'F', '8', '9', 'a'}};
    LogicalScreenDescriptor screen;
    GraphicControlExtension graphicControl;
    std::vector<std::unique_ptr<GifFrame>> frames;
    uint8_t loop = 1;

    /// Appends a frame and widens the logical screen to its width and height.
    void AddFrame(std::unique_ptr<GifFrame> frame);
    /// Destroys every frame and sets the screen to 0 × 0; the delay and the loop flag stay.
    void Clear();

    /// Writes the whole animation to `file`, open for writing bytes; the caller closes it. True when
    /// every byte was written and flushed. Changes nothing: the animation can be written again.
    [[nodiscard]] bool WriteAnimation(std::FILE* file) const;
    /// The application extension that makes viewers repeat the animation without end.
    [[nodiscard]] static bool WriteLoopExtension(std::FILE* file);
    /// Image descriptor, local table, minimum code size, sub-blocks, terminator.
    [[nodiscard]] static bool WriteFrame(const GifFrame& frame, std::FILE* file);
};

/// Low byte, then high byte.
[[nodiscard]] bool WriteWord(uint16_t value, std::FILE* file);
[[nodiscard]] bool WriteBytes(const void* bytes, size_t count, std::FILE* file);
/// One byte holding `count`, then the `count` bytes.
[[nodiscard]] bool WriteCountedBytes(uint8_t count, const void* bytes, std::FILE* file);
} // namespace AnimGif::Server
