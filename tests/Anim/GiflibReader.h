#pragma once

// giflib as an independent decoder of the files the codec writes.

#include <gif_lib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace AnimTest
{
/// A GIF file decoded by giflib's `DGifSlurp`; `file` is null when giflib refused it.
struct GiflibFile
{
    struct Closer
    {
        void operator()(GifFileType* file) const
        {
            int error = 0;
            DGifCloseFile(file, &error);
        }
    };
    std::unique_ptr<GifFileType, Closer> file;
    int error = 0;
};

inline GiflibFile SlurpWithGiflib(const std::vector<uint8_t>& bytes)
{
    struct Input
    {
        const std::vector<uint8_t>* bytes;
        size_t pos;
    } input{&bytes, 0};
    auto read = [](GifFileType* gif, GifByteType* out, int count) -> int
    {
        auto* in = static_cast<Input*>(gif->UserData);
        const size_t n = std::min<size_t>(static_cast<size_t>(count), in->bytes->size() - in->pos);
        std::memcpy(out, in->bytes->data() + in->pos, n);
        in->pos += n;
        return static_cast<int>(n);
    };
    GiflibFile result;
    GifFileType* gif = DGifOpen(&input, read, &result.error);
    if (!gif)
        return result;
    result.file.reset(gif);
    if (DGifSlurp(gif) != GIF_OK)
    {
        result.error = gif->Error;
        result.file.reset();
    }
    else
        gif->UserData = nullptr;
    return result;
}
} // namespace AnimTest
