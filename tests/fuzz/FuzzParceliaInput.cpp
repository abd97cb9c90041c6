// The allocation program's readers of its key and table files, from text. The input holds the
// files in the order the program reads them, separated by lines "====": main.1, the demand file,
// allow.txt, lusmatrix.txt, lusconv.txt, alloc1.reg, neighmat.txt and alloc2.reg. Every file after
// main.1 is read against the settings of main.1 when those read.
#include "FuzzSupport.h"
#include "ParceliaError.h"
#include "ParceliaInput.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace ParceliaProgram;

namespace
{
/// Runs one reader; a malformed file must end the run with `BadInput` and nothing else.
bool Read(const char* file, const std::function<void()>& reader)
{
    try
    {
        reader();
        return true;
    }
    catch (const ParceliaError& e)
    {
        if (e.Code() != BadInput)
        {
            std::fprintf(stderr, "fuzz_parcelia_input: %s ended with code %d: %s\n", file, e.Code(),
                         e.what());
            std::abort();
        }
        if (std::getenv("LANDWEAVE_FUZZ_VERBOSE") != nullptr)
            std::fprintf(stderr, "%s: %s\n", file, e.what());
        return false;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> files = LandweaveFuzz::Split(LandweaveFuzz::Text(data, size), "\n====\n");
    files.resize(8);
    MainSettings main;
    if (!Read("main.1", [&] { main = ReadMainSettings(files[0], "main.1"); }))
        return 0;
    Read("demand.in1", [&] { ReadDemand(files[1], "demand.in1", main); });
    Read("allow.txt", [&] { ReadConversionMatrix(files[2], "allow.txt", main); });
    Read("lusmatrix.txt", [&] { ReadServiceMatrix(files[3], "lusmatrix.txt", main); });
    Read("lusconv.txt", [&] { ReadServiceConversion(files[4], "lusconv.txt", main); });
    Read("alloc1.reg", [&] { ReadSuitabilityRegressions(files[5], "alloc1.reg", main); });
    int neighbourhoods = 1;
    Read("neighmat.txt",
         [&]
         {
             neighbourhoods =
                 static_cast<int>(ReadNeighbourhoods(files[6], "neighmat.txt", main).neighbourhoods.size());
         });
    Read("alloc2.reg", [&] { ReadNeighbourhoodRegressions(files[7], "alloc2.reg", main, neighbourhoods); });
    return 0;
}
