// The animated-GIF server's path from bitmaps to a file: 50 frames of 1000 × 1000 as 8-bit bitmap
// files with 256-entry palettes, in three kinds (a smoothed categorical landscape that drifts from
// frame to frame, white noise, a constant). Ours reads and encodes every bitmap and writes the
// animation; in the same run ImageMagick's convert makes the animation from the same bitmaps and
// gifsicle -O1 from the same frames written beforehand as single GIFs by giflib (untimed). Every
// output is decoded by giflib and compared with the bitmaps frame by frame before its time counts.
// Best of five runs each. Goals: at most 1/1.5 of convert's time in every kind, below gifsicle's on
// the landscape and the noise; the constant against gifsicle and the sizes are reported only. The
// same path through the server Anim.so (AddBitmap per frame, one WriteFile) stays within 5 % of it;
// both replace their file through a synced temporary file, as the system's map animations do.
//
//   bench_anim_gif [folder]      default: a new folder under /tmp

#include "Anim/AnimGifServer.h"
#include "Anim/FileReplacement.h"
#include "Anim/ServerAnimation.h"

#include "bench_timing.h"

#include <gif_lib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Runs one kind of frames at a time: main draws them in memory, writes each as a bitmap and a
// single GIF, then hands every encoder to Measure as a callable. Measure times the repeated runs
// first and only then has ShowsTheFrames decode the file that the last run left. The in-memory
// frames and palette stay the reference throughout, so what is checked does not depend on the
// bitmap reader being timed. The writers, the encoders and the checker share the frame names,
// kSize and kFrames, which have to change together.
constexpr int kSize = 1000;
constexpr int kFrames = 50;
constexpr int kRuns = 5;

using Bytes = std::vector<uint8_t>;

// One test animation: each frame holds kSize × kSize palette indices, row by row from the top, and
// all frames share the one palette.
struct Kind
{
    const char* name;
    std::vector<Bytes> frames;
    /// 256 entries as red, green, blue.
    Bytes palette;
};

// Draws 768 bytes, three per entry, keeping the low byte of each random number. Two entries may
// get the same colour, which is one reason to compare outputs by colour and not by index.
Bytes RandomPalette(std::mt19937& random)
{
    Bytes palette(768);
    for (uint8_t& value : palette)
        value = static_cast<uint8_t>(random());
    return palette;
}

/// A smooth random field over a coarse lattice, quantised into 24 classes; each frame looks at it
/// from a little further along, so the classes' borders move.
Kind Landscape()
{
    // A fixed seed gives the same frames in every run of the program. The lattice is drawn before
    // the palette from the same generator, so swapping the two would change both.
    std::mt19937 random(63);
    constexpr int kLattice = 64;
    std::vector<float> lattice(kLattice * kLattice);
    for (float& value : lattice)
        value = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
    // The remainder wraps coordinates around the lattice. With the present sizes the largest x is
    // (999 + 147) / 40 = 28.65, which needs column 29 of 64, so wrapping starts only with larger
    // frames or more of them.
    auto at = [&](int x, int y)
    {
        return lattice[(y % kLattice) * kLattice + (x % kLattice)];
    };
    // Eases the blend so that its slope is zero at both ends of a cell and no creases show along
    // lattice lines: 0.25 becomes 0.0625 × 2.5 = 0.156, while 0.5 stays 0.5.
    auto smooth = [](float t)
    {
        return t * t * (3 - 2 * t);
    };
    Kind kind{"landscape", {}, RandomPalette(random)};
    for (int f = 0; f < kFrames; ++f)
    {
        Bytes frame(size_t(kSize) * kSize);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                // One lattice cell spans 40 pixels, and each frame looks 3 pixels further right
                // and 1.5 further down. Pixel x = 10 of frame 10 gives (10 + 30) / 40 = 1.0, the
                // same place as x = 40 of frame 0.
                const float fx = (x + f * 3.0f) / 40.0f;
                const float fy = (y + f * 1.5f) / 40.0f;
                // The cast drops the fraction, which equals rounding down only because the
                // coordinates are never negative.
                const int ix = static_cast<int>(fx);
                const int iy = static_cast<int>(fy);
                const float tx = smooth(fx - ix);
                const float ty = smooth(fy - iy);
                // Blends the cell's four corners: along x on its upper and lower edges, then
                // between these two along y.
                const float top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
                const float bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
                const float value = top + (bottom - top) * ty;
                // Maps 0..1 to classes 0..23, so 0.5 becomes 12. The minimum catches a value of
                // 1.0, which would otherwise give a 25th class, 24.
                frame[size_t(y) * kSize + x] = static_cast<uint8_t>(std::min(23.0f, value * 24.0f));
            }
        kind.frames.push_back(std::move(frame));
    }
    return kind;
}

// Every pixel is an independent index from 0 to 255, so there are hardly any repeated runs for LZW
// to exploit and hardly any pixels that stay the same between frames.
Kind Noise()
{
    std::mt19937 random(64);
    Kind kind{"noise", {}, RandomPalette(random)};
    for (int f = 0; f < kFrames; ++f)
    {
        Bytes frame(size_t(kSize) * kSize);
        for (uint8_t& pixel : frame)
            pixel = static_cast<uint8_t>(random());
        kind.frames.push_back(std::move(frame));
    }
    return kind;
}

// All frames are equal and hold the single index 7, the opposite extreme to noise: nothing changes
// after the first frame.
Kind Constant()
{
    std::mt19937 random(65);
    Kind kind{"constant", {}, RandomPalette(random)};
    for (int f = 0; f < kFrames; ++f)
        kind.frames.emplace_back(size_t(kSize) * kSize, static_cast<uint8_t>(7));
    return kind;
}

// Appends the lowest `bytes` bytes of `value`, least significant first, as bitmap headers need:
// 1078 in 4 bytes becomes 36 04 00 00 in hexadecimal. `bytes` must not exceed 4, since a shift by
// 32 is undefined for this type.
void Put(Bytes& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Builds the whole file in memory and writes it in one call. `pixels` must hold kSize rows of
// kSize indices and `palette` 768 bytes, because neither length is checked.
bool WriteBitmap(const std::string& path, const Bytes& pixels, const Bytes& palette)
{
    // File header, info header and 256 palette entries of 4 bytes: the pixels start at byte 1078
    // and the file has 1,001,078 bytes.
    const uint32_t offset = 14 + 40 + 1024;
    Bytes out;
    out.reserve(offset + pixels.size());
    out.push_back('B');
    out.push_back('M');
    Put(out, offset + static_cast<uint32_t>(pixels.size()), 4);
    Put(out, 0, 4);
    Put(out, offset, 4);
    Put(out, 40, 4);
    Put(out, kSize, 4);
    // A positive height tells readers that the rows are stored from the bottom up, which the row
    // loop below must match.
    Put(out, kSize, 4);
    Put(out, 1, 2);
    Put(out, 8, 2);
    Put(out, 0, 4);
    Put(out, static_cast<uint32_t>(pixels.size()), 4);
    Put(out, 2835, 4);
    Put(out, 2835, 4);
    Put(out, 256, 4);
    Put(out, 0, 4);
    // Bitmap palettes hold blue, green, red and a zero byte, so the red, green, blue order of
    // `palette` is turned round here.
    for (int i = 0; i < 256; ++i)
    {
        out.push_back(palette[i * 3 + 2]);
        out.push_back(palette[i * 3 + 1]);
        out.push_back(palette[i * 3]);
        out.push_back(0);
    }
    // Stored bottom-up; 1000 is a multiple of 4, so no filler.
    for (int y = kSize - 1; y >= 0; --y)
        out.insert(out.end(), pixels.begin() + size_t(y) * kSize, pixels.begin() + size_t(y + 1) * kSize);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    // fclose comes first so that the file is closed even after a short write; its result counts
    // too, because buffered data may fail to reach the disk only then.
    return std::fclose(file) == 0 && written;
}

// Writes one frame as a GIF of its own, the input for gifsicle, which takes GIFs and not bitmaps.
bool WriteSingleGif(const std::string& path, const Bytes& pixels, const Bytes& palette)
{
    int error = 0;
    GifFileType* file = EGifOpenFileName(path.c_str(), false, &error);
    if (!file)
        return false;
    std::vector<GifColorType> colours(256);
    for (int i = 0; i < 256; ++i)
        colours[i] = GifColorType{palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    // The colours go into the screen's table and the image gets none of its own (nullptr), so
    // decoders fall back to the screen's. The && skips the image descriptor if the screen's
    // failed.
    bool ok = EGifPutScreenDesc(file, kSize, kSize, 8, 0, map) == GIF_OK &&
              EGifPutImageDesc(file, 0, 0, kSize, kSize, false, nullptr) == GIF_OK;
    // Lines must be put from top to bottom; the loop ends at the first one giflib refuses. The
    // cast is there because giflib takes a non-const line.
    for (int y = 0; ok && y < kSize; ++y)
        ok = EGifPutLine(file, const_cast<GifPixelType*>(&pixels[size_t(y) * kSize]), kSize) == GIF_OK;
    GifFreeMapObject(map);
    // Closing stands before `ok` so that it also happens after a failed line.
    return EGifCloseFile(file, &error) == GIF_OK && ok;
}

/// giflib decodes `path` and composes its frames; true when every shown frame equals the kind's
/// frame in colour.
bool ShowsTheFrames(const std::string& path, const Kind& kind, std::string& why)
{
    int error = 0;
    GifFileType* file = DGifOpenFileName(path.c_str(), &error);
    if (!file)
        return why = "giflib cannot open it", false;
    bool ok = DGifSlurp(file) == GIF_OK;
    if (!ok)
        why = "giflib cannot read it";
    // The count must match exactly, so an encoder that merged equal frames into one longer one
    // would fail here, even with the right picture.
    if (ok && (file->SWidth != kSize || file->SHeight != kSize || file->ImageCount != kFrames))
        ok = false, why = "screen or frame count differ";
    // The canvas lives across frames because a frame may cover only the part that changed, or
    // leave pixels transparent; the rest must come from earlier frames. Colours are packed as
    // 0xRRGGBB.
    std::vector<uint32_t> canvas(size_t(kSize) * kSize, 0);
    for (int i = 0; ok && i < file->ImageCount; ++i)
    {
        const SavedImage& image = file->SavedImages[i];
        const GifImageDesc& desc = image.ImageDesc;
        // A frame's own table takes precedence over the screen's.
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : file->SColorMap;
        GraphicsControlBlock control{};
        // The zero left by the braces would make index 0 transparent; this value matches no index,
        // so a frame without a control block is drawn in full.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(file, i, &control);
        // The bounds must hold before the loops below, which write to the canvas without further
        // checks.
        if (!map || desc.Left + desc.Width > kSize || desc.Top + desc.Height > kSize || desc.Interlace)
        {
            ok = false, why = "a frame without a table, outside the screen or interlaced";
            break;
        }
        for (int y = 0; y < desc.Height; ++y)
            for (int x = 0; x < desc.Width; ++x)
            {
                const int index = image.RasterBits[size_t(y) * desc.Width + x];
                if (index == control.TransparentColor)
                    continue;
                // An index beyond a short table is read as entry 0, which keeps the access within
                // the table; a wrong colour then shows up in the comparison.
                const GifColorType& c = map->Colors[index < map->ColorCount ? index : 0];
                canvas[size_t(desc.Top + y) * kSize + desc.Left + x] =
                    (uint32_t(c.Red) << 16) | (c.Green << 8) | c.Blue;
            }
        const Bytes& expected = kind.frames[i];
        // Compares the whole canvas, not just the frame's rectangle, so a change the encoder left
        // out is found as well. This has to come before the disposal below, which applies only
        // after the frame has been shown.
        for (size_t p = 0; ok && p < canvas.size(); ++p)
        {
            const uint8_t* rgb = &kind.palette[expected[p] * 3];
            if (canvas[p] != ((uint32_t(rgb[0]) << 16) | (rgb[1] << 8) | rgb[2]))
                ok = false, why = "frame " + std::to_string(i) + " differs";
        }
        // Clears just the rectangle this frame covered, ready for the next one.
        if (control.DisposalMode == DISPOSE_BACKGROUND)
            for (int y = 0; y < desc.Height; ++y)
                for (int x = 0; x < desc.Width; ++x)
                    canvas[size_t(desc.Top + y) * kSize + desc.Left + x] = 0;
    }
    DGifCloseFile(file, &error);
    return ok;
}

// Answers -1 when the file cannot be examined.
long FileSize(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

// Lets the shell look the program up on the path; exit status 0 means it was found.
bool Installed(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// One timed run: reads all frames, hands their ownership to the animation and writes it. A bitmap
// that cannot be read ends the run before the output is touched.
bool Ours(const std::string& folder, const std::string& output)
{
    AnimGif::Server::GifAnimation animation;
    for (int f = 0; f < kFrames; ++f)
    {
        auto frame = std::make_unique<AnimGif::Server::GifFrame>();
        char name[32];
        std::snprintf(name, sizeof name, "/frame%02d.bmp", f);
        if (!frame->ReadBitmap(folder + name))
            return false;
        animation.AddFrame(std::move(frame));
    }
    // Written as the map animations write their files: through a temporary file beside it that is
    // synced and renamed over it once complete, the codec's own form of the system's safe write.
    return AnimGif::ReplaceFile(output, [&](std::FILE* file) { return animation.WriteAnimation(file); });
}

/// The server's entry point for its class object, from Anim.so beside this program; null when it
/// cannot be loaded.
AnimGif::Com::GetClassObjectByProgIdFunction LoadServer()
{
    std::vector<char> self(4096);
    // readlink adds no terminating zero, so the string below is built from the returned length.
    // Going by the program's own path makes the lookup independent of the current folder.
    const ssize_t n = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (n <= 0)
        return nullptr;
    std::string folder(self.data(), static_cast<size_t>(n));
    folder = folder.substr(0, folder.find_last_of('/'));
    // The module stays loaded, as the returned function lies within it. A missing symbol gives
    // null just as a missing module does.
    void* module = dlopen((folder + "/Anim.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    return module ? reinterpret_cast<AnimGif::Com::GetClassObjectByProgIdFunction>(
                        dlsym(module, AnimGif::Com::kGetClassObjectByProgId))
                  : nullptr;
}

/// The same through the server's interface: AddBitmap per frame, one WriteFile.
bool ThroughServer(AnimGif::Com::GetClassObjectByProgIdFunction classObject, const std::string& folder,
                   const std::string& output)
{
    using namespace AnimGif::Com;
    void* factory = nullptr;
    void* object = nullptr;
    // The class factory is asked for first and then creates the animation object; the || keeps
    // CreateInstance from running without a factory.
    if (classObject(kProgId, &IID_IClassFactory, &factory) != S_OK ||
        static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IAnimGif, &object) != S_OK)
        return false;
    IAnimGif* gif = static_cast<IAnimGif*>(object);
    bool ok = gif->put_DelayTime(250) == S_OK;
    for (int f = 0; ok && f < kFrames; ++f)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/frame%02d.bmp", f);
        ok = gif->AddBitmap((folder + name).c_str()) == S_OK;
    }
    // The file is written only if every bitmap was accepted, while Release follows in either case.
    ok = ok && gif->WriteFile(output.c_str()) == S_OK;
    gif->Release();
    return ok;
}

// The result for one encoder. The defaults stand for "not measured", and `why` gives the reason
// when `checked` is false.
struct Figures
{
    double seconds = -1;
    long size = -1;
    bool checked = false;
    std::string why;
};

// Times `run` kRuns times, then checks `output` once, outside the timed part. Each repetition
// writes the same path, so the size and the check belong to the last one.
Figures Measure(const Kind& kind, const std::string& output, const std::function<bool()>& run)
{
    Figures figures;
    bool ran = true;
    // run() stands before `ran` so that every repetition does its full work even after a failure;
    // a single failure still rejects the measurement.
    figures.seconds = BestSeconds(kRuns, [&] { ran = run() && ran; });
    if (!ran)
    {
        figures.why = "did not run";
        return figures;
    }
    figures.size = FileSize(output);
    figures.checked = ShowsTheFrames(output, kind, figures.why);
    return figures;
}
} // namespace

// Returns 0 when the outputs of our encoder and, if loaded, the server are right, 1 when one is
// wrong, and 2 when the folder or the frames cannot be made. Missed time goals are only printed
// and do not change the result.
int main(int argc, char** argv)
{
    std::string root = argc > 1 ? argv[1] : std::string();
    if (root.empty())
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array.
        char name[] = "/tmp/bench_anim_gif.XXXXXX";
        if (mkdtemp(name) == nullptr)
            return 2;
        root = name;
    }
    const bool haveConvert = Installed("convert");
    const bool haveGifsicle = Installed("gifsicle");
    const AnimGif::Com::GetClassObjectByProgIdFunction server = LoadServer();
    std::printf("%d frames of %d x %d per kind, 8-bit bitmaps with 256-entry palettes; best of %d\n", kFrames,
                kSize, kSize, kRuns);
    bool allChecked = true;
    for (Kind (*make)() : {&Landscape, &Noise, &Constant})
    {
        // Made inside the loop so that only one kind is held at a time; its frames alone take 50 ×
        // 1,000,000 bytes.
        const Kind kind = make();
        const std::string folder = root + "/" + kind.name;
        // The result is not needed: a folder left from an earlier run will do, and if there is
        // none, writing the first bitmap fails and ends the program.
        mkdir(folder.c_str(), 0755);
        for (int f = 0; f < kFrames; ++f)
        {
            char name[32];
            // Two digits with a leading zero make the shell's sorted expansion of frame*.bmp and
            // frame*.gif follow the frame order. The output names must not begin with "frame", or
            // those patterns would pick them up as input.
            std::snprintf(name, sizeof name, "/frame%02d", f);
            if (!WriteBitmap(folder + name + ".bmp", kind.frames[f], kind.palette) ||
                !WriteSingleGif(folder + name + ".gif", kind.frames[f], kind.palette))
            {
                std::printf("cannot write the frames in %s\n", folder.c_str());
                return 2;
            }
        }
        const std::string ours = folder + "/ours.gif";
        const std::string magick = folder + "/convert.gif";
        const std::string sicle = folder + "/gifsicle.gif";
        const Figures our = Measure(kind, ours, [&] { return Ours(folder, ours); });
        Figures convert;
        Figures gifsicle;
        Figures served;
        const std::string throughServer = folder + "/server.gif";
        if (server)
            served =
                Measure(kind, throughServer, [&] { return ThroughServer(server, folder, throughServer); });
        if (haveConvert)
            convert = Measure(kind, magick,
                              [&]
                              {
                                  // The pattern stands outside the quotes so that the shell
                                  // expands it. The delay is in hundredths of a second, and loop 0
                                  // repeats forever, as in the gifsicle command below.
                                  return std::system(("convert -delay 25 -loop 0 '" + folder +
                                                      "'/frame*.bmp '" + magick + "'")
                                                         .c_str()) == 0;
                              });
        if (haveGifsicle)
            gifsicle = Measure(kind, sicle,
                               [&]
                               {
                                   return std::system(("gifsicle -O1 --delay 25 --loopcount=forever '" +
                                                       folder + "'/frame*.gif -o '" + sicle + "'")
                                                          .c_str()) == 0;
                               });

        std::printf("\n%s\n", kind.name);
        std::printf("  ours      %8.1f ms  %10ld B  %s\n", our.seconds * 1e3, our.size,
                    our.checked ? "frames as drawn" : ("WRONG: " + our.why).c_str());
        allChecked = allChecked && our.checked;
        if (server)
        {
            // Above 1 the server is slower: 1.04 s against 1.00 s gives 1.04 and meets the goal.
            const double ratio = served.seconds / our.seconds;
            std::printf("  server    %8.1f ms  %10ld B  %s  time server / ours %.3f  (goal <= 1.05: %s)\n",
                        served.seconds * 1e3, served.size,
                        served.checked ? "frames as drawn" : ("WRONG: " + served.why).c_str(), ratio,
                        ratio <= 1.05 ? "met" : "MISSED");
            allChecked = allChecked && served.checked;
        }
        else
            std::printf("  server    Anim.so not found beside this program\n");
        const std::string name = kind.name;
        if (haveConvert)
        {
            std::printf("  convert   %8.1f ms  %10ld B  %s  size ours / it %.4f\n", convert.seconds * 1e3,
                        convert.size, convert.checked ? "frames as drawn" : ("WRONG: " + convert.why).c_str(),
                        double(our.size) / double(convert.size));
            // Speeds are compared only when both files show the right frames, so a fast but wrong
            // result earns no ratio.
            if (our.checked && convert.checked)
            {
                // Here a larger figure is better for us: 3.0 s against 2.0 s gives 1.5, which just
                // meets the goal. The gifsicle ratio below is the other way up, ours divided by
                // theirs.
                const double speed = convert.seconds / our.seconds;
                std::printf("  %-42s convert / ours %5.2f  (goal >= 1.5: %s)\n", (name + ": speed").c_str(),
                            speed, speed >= 1.5 ? "met" : "MISSED");
            }
        }
        else
            std::printf("  convert   not installed (scripts/bench-peers)\n");
        if (haveGifsicle)
        {
            std::printf("  gifsicle  %8.1f ms  %10ld B  %s  size ours / it %.4f\n", gifsicle.seconds * 1e3,
                        gifsicle.size,
                        gifsicle.checked ? "frames as drawn" : ("WRONG: " + gifsicle.why).c_str(),
                        double(our.size) / double(gifsicle.size));
            if (our.checked && gifsicle.checked)
            {
                if (name == "constant")
                    std::printf("  %-42s ratio %5.2f  (reported only)\n", "constant: ours / gifsicle",
                                our.seconds / gifsicle.seconds);
                else
                    PrintRatio(("  " + name + ": ours / gifsicle").c_str(), our.seconds, gifsicle.seconds,
                               1.0);
            }
        }
        else
            std::printf("  gifsicle  not installed (scripts/bench-peers)\n");
    }
    return allChecked ? 0 : 1;
}
