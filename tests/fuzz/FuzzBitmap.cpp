// The animated-GIF server's bitmap reader: any input either is refused or reads as a frame whose
// data decodes to exactly its width × height pixels, and the frame writes as a file that reads again.
#include "Anim/GifCodec.h"
#include "Anim/ServerAnimation.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace AnimGif;
    if (size == 0)
        return 0;
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!file)
        return 0;
    auto frame = std::make_unique<Server::GifFrame>();
    const bool read = frame->ReadBitmap(file);
    std::fclose(file);
    if (!read)
        return 0;
    std::vector<uint8_t> stream{static_cast<uint8_t>(frame->MinimumCodeSize())};
    stream.insert(stream.end(), frame->subBlocks.begin(), frame->subBlocks.end());
    stream.push_back(0);
    std::vector<uint8_t> pixels;
    size_t consumed = 0;
    const size_t count = size_t{frame->image.width} * frame->image.height;
    if (!LzwDecompress(stream.data(), stream.size(), count, pixels, consumed) || consumed != stream.size())
        std::abort();

    Server::GifAnimation animation;
    animation.AddFrame(std::move(frame));
    char* buffer = nullptr;
    size_t written = 0;
    std::FILE* out = open_memstream(&buffer, &written);
    if (!out || !animation.WriteAnimation(out))
        std::abort();
    std::fclose(out);
    GifAnimation again;
    const bool readAgain = ReadGif(reinterpret_cast<const uint8_t*>(buffer), written, again);
    std::free(buffer);
    if (!readAgain || again.frames.size() != 1)
        std::abort();
    return 0;
}
