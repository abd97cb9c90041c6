// HxMapLegend: a legend file read from the input, whatever it holds, then written and read again.
// What a read accepts without a message must write a file that reads back without one, and writing
// what was read back must give the same bytes: a legend saved by the viewer never changes on the next
// save.
#include "FuzzSupport.h"

#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxMessageBox.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace
{
/// Counts the boxes instead of printing them, so that a long run keeps its log readable.
class CountingBoxes : public LandweaveLib::UI::HxMessageBoxHandler
{
public:
    int ShowMessageBox(const std::string&, const std::string&, unsigned style) override
    {
        ++count;
        return LandweaveLib::UI::HxHeadlessMessageBoxHandler::DefaultAnswer(style);
    }
    bool BrowseForFolder(const std::string&, std::string&) override { return false; }
    bool PromptForFile(const LandweaveLib::UI::HxFilePrompt&, std::string&, int&) override { return false; }
    bool PromptForColour(uint32_t&) override { return false; }
    bool IsInteractive() const override { return false; }
    int count = 0;
};

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz_legend_file: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CountingBoxes boxes;
    LandweaveLib::UI::SetMessageBoxHandler(&boxes);

    const std::string input = LandweaveFuzz::WriteInputFile("input.txt", LandweaveFuzz::Text(data, size));
    const std::string first = LandweaveFuzz::ProcessFolder() + "/first.txt";
    const std::string second = LandweaveFuzz::ProcessFolder() + "/second.txt";

    boxes.count = 0;
    HxMapLegend legend;
    // The file was just written; whatever it holds, the legend is complete after the read.
    static_cast<void>(legend.Read(input.c_str()));
    // A message about what the file names outside itself (a palette file that is not there) comes
    // again with every read of a legend that keeps the name; only a clean read must write a clean file.
    const bool readCleanly = boxes.count == 0;
    if (!legend.Write(first.c_str()))
        Fail("a legend that was read cannot be written");

    boxes.count = 0;
    HxMapLegend again;
    if (!again.Read(first.c_str()))
        Fail("a written legend does not read back");
    if (readCleanly && boxes.count != 0)
        Fail("reading a written legend shows a message");
    if (!again.Write(second.c_str()))
        Fail("a legend read back cannot be written");
    const std::string firstText = ReadBytes(first);
    const std::string secondText = ReadBytes(second);
    if (firstText != secondText)
    {
        std::fprintf(stderr, "--- first write:\n%s\n--- second write:\n%s\n", firstText.c_str(),
                     secondText.c_str());
        Fail("writing a legend read back changes the file");
    }
    return 0;
}
