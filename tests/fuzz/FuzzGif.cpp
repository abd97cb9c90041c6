// The GIF codec's reader: any input either fails to read or reads as frames that decode, write
// back to a file that reads again with the same frames, and re-encode to the same pixels.
#include "Anim/GifCodec.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace AnimGif;
    GifAnimation animation;
    if (!ReadGif(data, size, animation))
        return 0;
    const std::vector<uint8_t> written = WriteGif(animation);
    GifAnimation again;
    if (!ReadGif(written.data(), written.size(), again) || again.frames.size() != animation.frames.size())
        std::abort();
    for (size_t i = 0; i < animation.frames.size(); ++i)
    {
        const GifFrame& frame = animation.frames[i];
        std::vector<uint8_t> indices;
        std::vector<uint8_t> reencoded;
        if (!DecodeFrame(frame, indices) || again.frames[i].data != frame.data)
            std::abort();
        const GifFrame copy = EncodeFrame(indices, frame.width, frame.height, 256);
        if (!DecodeFrame(copy, reencoded) || reencoded != indices)
            std::abort();
    }
    return 0;
}
