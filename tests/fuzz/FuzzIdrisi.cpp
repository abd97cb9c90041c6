// The documentation file of an Idrisi image: a file written from the input and read in the full
// format (".rdc") or the short one (".doc"), as the first byte's lowest bit chooses. A header that
// reads is written, read again and written again: the two written files must be the same bytes, and
// the second read must give the texts, integers and categories of the first (numbers are written with
// 15 significant digits, so a longer number read first may change once).
#include "FuzzSupport.h"

#include "LandweaveLib/HxIdrisiImageHeader.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

using LandweaveLib::IO::HxIdrisiImageHeader;

namespace
{
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool HasLineLongerThan(const std::string& text, std::size_t length)
{
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        if (end - start > length)
            return true;
        start = end + 1;
    }
    return false;
}

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz_idrisi: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const char* const extension = (data[0] & 1) != 0 ? ".rdc" : ".doc";
    const std::string input = LandweaveFuzz::WriteInputFile(std::string("input") + extension,
                                                            LandweaveFuzz::Text(data + 1, size - 1));
    const std::string first = LandweaveFuzz::ProcessFolder() + "/first" + extension;
    const std::string second = LandweaveFuzz::ProcessFolder() + "/second" + extension;

    HxIdrisiImageHeader header;
    try
    {
        if (!header.ReadFile(input))
            return 0;
    }
    catch (const std::invalid_argument&)
    {
        // A negative category count: documented.
        return 0;
    }
    if (!header.WriteFile(first))
        Fail("a header that was read cannot be written");
    // The reader keeps 511 characters of a line, and a value read from such a line that started right
    // after the colon is written one blank further on: it is cut once more, then it stays.
    if (HasLineLongerThan(ReadBytes(first), 511))
    {
        HxIdrisiImageHeader cut;
        if (!cut.ReadFile(first) || !cut.WriteFile(first))
            Fail("a written header with a long line does not read back and write again");
        header = cut;
    }
    HxIdrisiImageHeader again;
    if (!again.ReadFile(first))
        Fail("a written header does not read back");
    if (again.Title() != header.Title() || again.Columns() != header.Columns() ||
        again.Rows() != header.Rows() || again.CategoryCount() != header.CategoryCount() ||
        again.FlagDefinition() != header.FlagDefinition())
        Fail("a written header reads back with other fields");
    for (unsigned i = 0; i < header.CategoryCount(); ++i)
        if (again.CategoryTitle(static_cast<int>(i)) != header.CategoryTitle(static_cast<int>(i)))
            Fail("a category title changes on the way through the file");
    if (!again.WriteFile(second))
        Fail("a header read back cannot be written");
    if (ReadBytes(first) != ReadBytes(second))
        Fail("the second write differs from the first");
    return 0;
}
