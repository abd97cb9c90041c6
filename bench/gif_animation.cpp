// The map animation's GIF writing: 60 frames of 800 × 600 drawn from a categorical map of 12 classes
// that changes a little per frame, appended one pass at a time as the animation does (the new frame
// encoded and written in place of the file's trailer). In the same run giflib encodes the same 60
// index images into one file. Prints the encoding time of a frame against giflib's (goal ≤ 1.0), the
// file size against giflib's (goal ≤ 1.02) and the cost of appending the 60th frame against the
// first (goal ≤ 1.2: a pass costs the same whatever the frames before it); giflib then reads our file
// back and checks the 60 frames, their delays and disposal 2. When gifsicle or ImageMagick's convert
// are installed, the sizes they give for our file are printed as well.
//
//   bench_gif_animation [folder]      default: a new folder under /tmp

#include "HxAnimateMapVisitor.h"

#include "Anim/GifCodec.h"

#include "bench_timing.h"

#include <gif_lib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kFrames = 60;
constexpr int kClasses = 12;

/// Legend colours of the 12 classes as pixels (0x00RRGGBB).
std::vector<uint32_t> ClassPixels()
{
    std::vector<uint32_t> pixels;
    for (int i = 0; i < kClasses; ++i)
        pixels.push_back((uint32_t(40 + i * 17) << 16) | (uint32_t(250 - i * 19) << 8) |
                         uint32_t((i * 71) % 256));
    return pixels;
}

/// A categorical map of 100 × 75 cells shown at 8 pixels a cell, of which about 1 % change per frame.
std::vector<std::vector<uint8_t>> MakeClassFrames()
{
    std::mt19937 random(56);
    std::vector<uint8_t> cells(100 * 75);
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = static_cast<uint8_t>(((i % 100) / 9 + (i / 100) / 13) % kClasses);
    std::vector<std::vector<uint8_t>> frames;
    for (int f = 0; f < kFrames; ++f)
    {
        for (int k = 0; k < 75; ++k)
            cells[random() % cells.size()] = static_cast<uint8_t>(random() % kClasses);
        std::vector<uint8_t> classes(size_t(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                classes[size_t(y) * kWidth + x] = cells[size_t(y / 8) * 100 + x / 8];
        frames.push_back(std::move(classes));
    }
    return frames;
}

long FileSize(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

/// giflib writes the index images as one animation with the same palette, delays and disposal.
bool WriteWithGiflib(const std::string& path, const std::vector<std::vector<uint8_t>>& indices,
                     const std::vector<AnimGif::GifColour>& palette)
{
    int error = 0;
    GifFileType* file = EGifOpenFileName(path.c_str(), false, &error);
    if (file == nullptr)
        return false;
    EGifSetGifVersion(file, true);
    std::vector<GifColorType> colours(16);
    for (size_t i = 0; i < palette.size() && i < colours.size(); ++i)
        colours[i] = GifColorType{palette[i].red, palette[i].green, palette[i].blue};
    ColorMapObject* map = GifMakeMapObject(16, colours.data());
    bool ok = EGifPutScreenDesc(file, kWidth, kHeight, 8, 0, map) == GIF_OK;
    for (int f = 0; ok && f < kFrames; ++f)
    {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_BACKGROUND;
        control.DelayTime = f + 1 == kFrames ? 200 : 50;
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        ok = EGifPutExtension(file, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
             EGifPutImageDesc(file, 0, 0, kWidth, kHeight, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < kHeight; ++y)
            ok = EGifPutLine(file, const_cast<GifPixelType*>(&indices[f][size_t(y) * kWidth]), kWidth) ==
                 GIF_OK;
    }
    GifFreeMapObject(map);
    return EGifCloseFile(file, &error) == GIF_OK && ok;
}

/// giflib reads `path` back: the frame count, and whether every frame has disposal 2 and the delays
/// 50 … 50, 200.
bool CheckWithGiflib(const std::string& path, int& frames)
{
    int error = 0;
    GifFileType* file = DGifOpenFileName(path.c_str(), &error);
    if (file == nullptr)
        return false;
    bool ok = DGifSlurp(file) == GIF_OK;
    frames = ok ? file->ImageCount : 0;
    for (int i = 0; ok && i < frames; ++i)
    {
        GraphicsControlBlock control{};
        ok = DGifSavedExtensionToGCB(file, i, &control) == GIF_OK &&
             control.DisposalMode == DISPOSE_BACKGROUND && control.DelayTime == (i + 1 == frames ? 200 : 50);
    }
    DGifCloseFile(file, &error);
    return ok;
}

/// The size of the file a peer program writes for our file, or -1 when it is not installed.
long PeerSize(const std::string& command, const std::string& output)
{
    std::remove(output.c_str());
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        return -1;
    return FileSize(output);
}
} // namespace

int main(int argc, char** argv)
{
    std::string folder = argc > 1 ? argv[1] : std::string();
    if (folder.empty())
    {
        char name[] = "/tmp/bench_gif_animation.XXXXXX";
        if (mkdtemp(name) == nullptr)
            return 2;
        folder = name;
    }
    const std::string ours = folder + "/ours.gif";
    const std::string theirs = folder + "/giflib.gif";
    std::remove(ours.c_str());

    const std::vector<uint32_t> classPixels = ClassPixels();
    std::vector<uint32_t> legend;
    for (uint32_t pixel : classPixels)
        legend.push_back(((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF));
    const std::vector<AnimGif::GifColour> palette = HxAnimationFrames::BuildPalette(legend);
    const std::vector<std::vector<uint8_t>> classes = MakeClassFrames();

    // The drawn frames, and the index images both encoders get.
    std::vector<AnimGif::RgbImage> images;
    std::vector<std::vector<uint8_t>> indices;
    for (const auto& frame : classes)
    {
        AnimGif::RgbImage image;
        image.width = kWidth;
        image.height = kHeight;
        image.pixels.reserve(frame.size());
        for (uint8_t c : frame)
            image.pixels.push_back(classPixels[c]);
        indices.push_back(AnimGif::MapToPalette(image, palette));
        images.push_back(std::move(image));
    }

    // Encoding alone, ours against giflib's, for the 60 index images.
    const double ourEncode = BestSeconds(3,
                                         [&]
                                         {
                                             for (const auto& frame : indices)
                                                 AnimGif::EncodeFrame(frame, kWidth, kHeight, palette.size());
                                         });
    const double giflibEncode = BestSeconds(3, [&] { WriteWithGiflib(theirs, indices, palette); });

    // The animation's appends, one pass at a time.
    std::vector<double> appends;
    HxAnimationFrames::FileCache files;
    for (const auto& image : images)
    {
        const auto start = std::chrono::steady_clock::now();
        if (!HxAnimationFrames::AppendFrame(ours, image, palette, false, &files))
        {
            std::printf("cannot write %s\n", ours.c_str());
            return 1;
        }
        appends.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // The first append also creates the file; the median of the first three against the last three.
    auto median3 = [](double a, double b, double c)
    {
        return std::max(std::min(a, b), std::min(std::max(a, b), c));
    };
    const double firstAppend = median3(appends[0], appends[1], appends[2]);
    const double lastAppend = median3(appends[kFrames - 3], appends[kFrames - 2], appends[kFrames - 1]);

    const long ourSize = FileSize(ours);
    const long giflibSize = FileSize(theirs);
    int frames = 0;
    const bool readBack = CheckWithGiflib(ours, frames);

    const double encodeRatio = ourEncode / giflibEncode;
    const double sizeRatio = double(ourSize) / double(giflibSize);
    const double appendRatio = lastAppend / firstAppend;
    std::printf("%d frames of %d x %d, %d classes\n", kFrames, kWidth, kHeight, kClasses);
    std::printf("encode a frame   ours %8.3f ms  giflib %8.3f ms  ratio %5.2f (goal <= 1.0: %s)\n",
                ourEncode * 1e3 / kFrames, giflibEncode * 1e3 / kFrames, encodeRatio,
                encodeRatio <= 1.0 ? "met" : "MISSED");
    std::printf("file size        ours %8ld B   giflib %8ld B   ratio %5.3f (goal <= 1.02: %s)\n", ourSize,
                giflibSize, sizeRatio, sizeRatio <= 1.02 ? "met" : "MISSED");
    std::printf("append frame     1st  %8.3f ms  60th   %8.3f ms  ratio %5.2f (goal <= 1.2: %s)\n",
                firstAppend * 1e3, lastAppend * 1e3, appendRatio, appendRatio <= 1.2 ? "met" : "MISSED");
    std::printf("append times     1st to 3rd %.3f %.3f %.3f ms, 58th to 60th %.3f %.3f %.3f ms\n", appends[0] * 1e3,
                appends[1] * 1e3, appends[2] * 1e3, appends[kFrames - 3] * 1e3, appends[kFrames - 2] * 1e3,
                appends[kFrames - 1] * 1e3);
    std::printf("giflib reads our file: %d frames, delays and disposal %s\n", frames,
                readBack && frames == kFrames ? "as written" : "WRONG");
    const long gifsicle =
        PeerSize("gifsicle -O1 '" + ours + "' -o '" + folder + "/gifsicle.gif'", folder + "/gifsicle.gif");
    const long magick =
        PeerSize("convert '" + ours + "' '" + folder + "/convert.gif'", folder + "/convert.gif");
    if (gifsicle >= 0)
        std::printf("gifsicle -O1     %8ld B   ratio ours / it %5.3f\n", gifsicle,
                    double(ourSize) / gifsicle);
    else
        std::printf("gifsicle -O1     not installed\n");
    if (magick >= 0)
        std::printf("convert          %8ld B   ratio ours / it %5.3f\n", magick, double(ourSize) / magick);
    else
        std::printf("convert          not installed\n");
    return readBack && frames == kFrames ? 0 : 1;
}
