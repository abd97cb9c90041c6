// GIF decoding: 100 frames of 1000 × 1000 pixels in 16 colours, written by the codec into one file
// in memory, of two kinds:
// - a categorical map (cells of 2 × 2 pixels in patches whose classes change a little per frame, a
//   few scattered cells of other classes): long strings, as in the map animation;
// - a dithered image (a smooth gradient that moves per frame, quantised with a random dither): short
//   strings, every code costing its own table step, as in the animated-GIF server's bitmaps.
// Both sides decode every frame into one buffer that is reused from frame to frame:
// - ours: `ReadGif` of the file's structure, then `DecodeFrame` of every frame;
// - giflib: `DGifOpen` over the same bytes, `DGifGetImageDesc` and one `DGifGetLine` of the whole
//   frame for every image, the extensions skipped.
// The decoded indices of every frame are compared with the images encoded and with giflib's before
// the clock runs. Prints the best of alternating rounds and the ratio (goal <= 1.0) for each kind.
//
//   bench_gif_decode [frames]      default 100

#include "Anim/GifCodec.h"

#include "bench_timing.h"

#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace
{
constexpr int kSide = 1000;
constexpr int kClasses = 16;
constexpr int kRounds = 5;

/// Frames of a map of 500 × 500 cells: patches of classes, 0.5 % of the cells set to a random class
/// each frame, shown at 2 × 2 pixels a cell.
std::vector<std::vector<uint8_t>> MapFrames(int count)
{
    constexpr int cellPixels = 2;
    constexpr int cells = kSide / cellPixels;
    std::mt19937 random(82);
    std::vector<uint8_t> map(static_cast<size_t>(cells) * cells);
    for (int r = 0; r < cells; ++r)
        for (int c = 0; c < cells; ++c)
            map[static_cast<size_t>(r) * cells + c] =
                static_cast<uint8_t>(((c / 23) * 7 + (r / 31) * 3 + ((r + c) / 57)) % kClasses);
    std::vector<std::vector<uint8_t>> frames;
    for (int f = 0; f < count; ++f)
    {
        for (int k = 0; k < cells * cells / 200; ++k)
            map[random() % map.size()] = static_cast<uint8_t>(random() % kClasses);
        std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                pixels[static_cast<size_t>(y) * kSide + x] =
                    map[static_cast<size_t>(y / cellPixels) * cells + x / cellPixels];
        frames.push_back(std::move(pixels));
    }
    return frames;
}

/// Frames of a gradient of 16 levels that moves by 10 pixels a frame, each pixel spread by a random
/// dither over four levels around its own.
std::vector<std::vector<uint8_t>> DitheredFrames(int count)
{
    std::mt19937 random(82);
    std::uniform_real_distribution<float> dither(0.0f, 1.0f);
    std::vector<std::vector<uint8_t>> frames;
    for (int f = 0; f < count; ++f)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                const float level = 7.5f + 7.0f * std::sin((x + 10.0f * f) * 0.004f) * std::cos(y * 0.003f);
                const int dithered = static_cast<int>(std::max(0.0f, level + 4.0f * dither(random) - 1.5f));
                pixels[static_cast<size_t>(y) * kSide + x] =
                    static_cast<uint8_t>(std::min(kClasses - 1, dithered));
            }
        frames.push_back(std::move(pixels));
    }
    return frames;
}

struct MemoryInput
{
    const std::vector<uint8_t>* bytes;
    size_t position;
};

int ReadMemory(GifFileType* gif, GifByteType* target, int count)
{
    auto* input = static_cast<MemoryInput*>(gif->UserData);
    const size_t n = std::min<size_t>(static_cast<size_t>(count), input->bytes->size() - input->position);
    std::memcpy(target, input->bytes->data() + input->position, n);
    input->position += n;
    return static_cast<int>(n);
}

/// giflib decodes every frame of `file` into `buffer` and hands it to `frame`; false on an error.
template <class Frame>
bool DecodeWithGiflib(const std::vector<uint8_t>& file, std::vector<uint8_t>& buffer, Frame frame)
{
    MemoryInput input{&file, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&input, ReadMemory, &error);
    if (gif == nullptr)
        return false;
    bool ok = true;
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    while (ok && type != TERMINATE_RECORD_TYPE)
    {
        ok = DGifGetRecordType(gif, &type) == GIF_OK;
        if (!ok)
            break;
        if (type == IMAGE_DESC_RECORD_TYPE)
        {
            ok = DGifGetImageDesc(gif) == GIF_OK;
            const size_t count = static_cast<size_t>(gif->Image.Width) * gif->Image.Height;
            if (buffer.size() < count)
                buffer.resize(count);
            ok = ok && DGifGetLine(gif, buffer.data(), static_cast<int>(count)) == GIF_OK;
            if (ok)
                frame(buffer.data(), count);
        }
        else if (type == EXTENSION_RECORD_TYPE)
        {
            int code = 0;
            GifByteType* extension = nullptr;
            ok = DGifGetExtension(gif, &code, &extension) == GIF_OK;
            while (ok && extension != nullptr)
                ok = DGifGetExtensionNext(gif, &extension) == GIF_OK;
        }
    }
    DGifCloseFile(gif, &error);
    return ok;
}

/// The codec reads the file's structure and decodes every frame into `buffer`.
template <class Frame>
bool DecodeWithCodec(const std::vector<uint8_t>& file, std::vector<uint8_t>& buffer, Frame frame)
{
    AnimGif::GifAnimation animation;
    if (!AnimGif::ReadGif(file.data(), file.size(), animation, AnimGif::GifCheck::Structure))
        return false;
    for (const AnimGif::GifFrame& f : animation.frames)
    {
        if (!AnimGif::DecodeFrame(f, buffer))
            return false;
        frame(buffer.data(), buffer.size());
    }
    return true;
}

/// Encodes `frames` into a file, checks both decoders against them and prints the two decoders'
/// best times; false when a decoder fails or differs.
bool Measure(const char* title, const std::vector<std::vector<uint8_t>>& frames)
{
    AnimGif::GifAnimation animation;
    animation.width = kSide;
    animation.height = kSide;
    for (int i = 0; i < kClasses; ++i)
        animation.globalColours.push_back(AnimGif::GifColour{static_cast<uint8_t>(i * 16),
                                                             static_cast<uint8_t>(255 - i * 16),
                                                             static_cast<uint8_t>((i * 71) % 256)});
    animation.loopCount = 0;
    for (const auto& pixels : frames)
    {
        AnimGif::GifFrame frame = AnimGif::EncodeFrame(pixels, kSide, kSide, kClasses);
        frame.hasControl = true;
        frame.delay = 50;
        animation.frames.push_back(std::move(frame));
    }
    const std::vector<uint8_t> file = AnimGif::WriteGif(animation);
    animation = AnimGif::GifAnimation();

    // Both decoders give the images that were encoded.
    size_t index = 0;
    bool same = true;
    const auto compare = [&](const uint8_t* pixels, size_t n)
    {
        same = same && index < frames.size() && n == frames[index].size() &&
               std::equal(pixels, pixels + n, frames[index].begin());
        ++index;
    };
    std::vector<uint8_t> buffer;
    if (!DecodeWithGiflib(file, buffer, compare) || !same || index != frames.size())
    {
        std::printf("giflib does not decode the frames that were encoded\n");
        return false;
    }
    index = 0;
    if (!DecodeWithCodec(file, buffer, compare) || !same || index != frames.size())
    {
        std::printf("the decoded indices differ from giflib's\n");
        return false;
    }

    // Alternating rounds, so that a change of load on the machine meets both alike.
    unsigned sum = 0;
    const auto touch = [&](const uint8_t* pixels, size_t n)
    {
        sum += pixels[n / 2];
    };
    std::vector<uint8_t> ourBuffer;
    std::vector<uint8_t> giflibBuffer;
    double ours = 1e300;
    double giflib = 1e300;
    for (int round = 0; round < kRounds; ++round)
    {
        ours = std::min(ours, BestSeconds(1, [&] { DecodeWithCodec(file, ourBuffer, touch); }));
        giflib = std::min(giflib, BestSeconds(1, [&] { DecodeWithGiflib(file, giflibBuffer, touch); }));
    }
    std::printf("%s: %zu frames, a file of %.1f MB\n", title, frames.size(), file.size() / 1e6);
    PrintRatio("  decode (DecodeFrame) / giflib DGifGetLine", ours, giflib, 1.0);
    // The pixels looked at keep the decoding from being left out.
    static volatile unsigned looked;
    looked = looked + sum;
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 100;
    if (count <= 0)
    {
        std::fprintf(stderr, "usage: bench_gif_decode [frames]\n");
        return 2;
    }
    std::printf("%d x %d pixels in %d colours, best of %d alternating rounds\n", kSide, kSide, kClasses,
                kRounds);
    if (!Measure("categorical map", MapFrames(count)))
        return 1;
    if (!Measure("dithered gradient", DitheredFrames(count)))
        return 1;
    return 0;
}
