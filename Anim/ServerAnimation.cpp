/*
 * Writes an animation to a stdio stream as a GIF: header, screen description, fixed global
 * colours, an optional loop extension, the frames and a trailer byte. GifAnimation owns the
 * frames; AddFrame gathers them and WriteAnimation sends them out in that order. The writers
 * report failure as false, and their && chains stop at the first one, so nothing is written after
 * a byte that failed.
 */
#include "Anim/ServerAnimation.h"

#include <algorithm>

namespace AnimGif::Server
{
namespace
{
/// The 16 entries written in every file; the frames never refer to them.
constexpr uint8_t kGlobalColourTable[16][3] = {
    {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},  {0, 0, 128}, {128, 0, 128},
    {0, 128, 128}, {128, 128, 128}, {192, 192, 192}, {255, 0, 0},    {0, 255, 0}, {255, 255, 0},
    {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};

bool WriteByte(uint8_t value, std::FILE* file)
{
    return std::fputc(value, file) != EOF;
}
} // namespace

// GIF stores words low byte first; splitting the value by hand gives that order on any host: 320
// (0x0140) goes out as 0x40, 0x01.
bool WriteWord(uint16_t value, std::FILE* file)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
    return WriteBytes(bytes, 2, file);
}

bool WriteBytes(const void* bytes, size_t count, std::FILE* file)
{
    // A count of 0 succeeds before `bytes` is used, so the data pointer of an empty vector will
    // do.
    return count == 0 || std::fwrite(bytes, 1, count, file) == count;
}

bool WriteCountedBytes(uint8_t count, const void* bytes, std::FILE* file)
{
    return WriteByte(count, file) && WriteBytes(bytes, count, file);
}

// Width and height grow separately: frames of 100 × 40 and 60 × 80 give a screen of 100 × 80.
// `frame` must not be null.
void GifAnimation::AddFrame(std::unique_ptr<GifFrame> frame)
{
    screen.width = std::max(screen.width, frame->image.width);
    screen.height = std::max(screen.height, frame->image.height);
    frames.push_back(std::move(frame));
}

void GifAnimation::Clear()
{
    frames.clear();
    // AddFrame only ever enlarges the screen, so without this reset the next animation would keep
    // the old size.
    screen.width = 0;
    screen.height = 0;
}

bool GifAnimation::WriteLoopExtension(std::FILE* file)
{
    // One sub-block: the id 1, then the loop count as a word, where 0 means repeating without end.
    static const uint8_t loopForever[3] = {1, 0, 0};
    return WriteByte(0x21, file) && WriteByte(0xFF, file) && WriteCountedBytes(11, "NETSCAPE2.0", file) &&
           WriteCountedBytes(3, loopForever, file) && WriteByte(0, file);
}

bool GifAnimation::WriteFrame(const GifFrame& frame, std::FILE* file)
{
    const ImageDescriptor& image = frame.image;
    bool written = WriteByte(image.separator, file) && WriteWord(image.left, file) &&
                   WriteWord(image.top, file) && WriteWord(image.width, file) &&
                   WriteWord(image.height, file) && WriteByte(image.packedFields, file);
    for (const RgbTriple& colour : frame.localColourTable)
        written = written && WriteByte(colour.red, file) && WriteByte(colour.green, file) &&
                  WriteByte(colour.blue, file);
    // The sub-blocks go out as they are, so they must already contain their length bytes but not
    // the terminator, which is added here.
    return written && WriteByte(static_cast<uint8_t>(frame.MinimumCodeSize()), file) &&
           WriteBytes(frame.subBlocks.data(), frame.subBlocks.size(), file) && WriteByte(0, file);
}

bool GifAnimation::WriteAnimation(std::FILE* file) const
{
    // The global table is written in full whatever `screen.packedFields` says, so that field has
    // to announce 16 entries for a reader to find what follows.
    bool written = WriteBytes(header.data(), header.size(), file) && WriteWord(screen.width, file) &&
                   WriteWord(screen.height, file) && WriteByte(screen.packedFields, file) &&
                   WriteByte(screen.backgroundColourIndex, file) &&
                   WriteByte(screen.pixelAspectRatio, file) &&
                   WriteBytes(kGlobalColourTable, sizeof kGlobalColourTable, file);
    if (written && loop)
        written = WriteLoopExtension(file);
    // One control extension is repeated before each frame, so all frames share its delay and
    // transparent index.
    const GraphicControlExtension& control = graphicControl;
    for (size_t i = 0; written && i < frames.size(); ++i)
        written = WriteByte(control.introducer, file) && WriteByte(control.label, file) &&
                  WriteByte(control.blockSize, file) && WriteByte(control.packedFields, file) &&
                  WriteWord(control.delayTime, file) && WriteByte(control.transparentColourIndex, file) &&
                  WriteByte(control.terminator, file) && WriteFrame(*frames[i], file);
    // Buffered bytes that cannot go out show only when they are flushed.
    return written && WriteByte(0x3B, file) && std::fflush(file) == 0 && !std::ferror(file);
}
} // namespace AnimGif::Server
