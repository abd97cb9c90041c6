// HxDBFFile: a dBASE table from the input, with the ".cpg" file that follows the separator "|cpg|"
// when there is one. Every field and cell is read; the texts are copied into a new table, and every
// text that the new table took reads back as it was written.
#include "FuzzSupport.h"

#include "LandweaveLib/HxDBFFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using LandweaveLib::IO::HxDBFFile;

namespace
{
[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "fuzz_dbf: %s\n", what.c_str());
    std::abort();
}

/// shapelib keeps a text cell without the blanks at its end.
std::string WithoutTrailingBlanks(std::string text)
{
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// The reads of a table whose header promises more records or fields than its bytes hold fail one
// by one; a few hundred of each show every path.
constexpr int kMaxRecords = 300;
constexpr int kMaxFields = 100;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> parts = LandweaveFuzz::Split(LandweaveFuzz::Text(data, size), "|cpg|");
    const std::string path = LandweaveFuzz::WriteInputFile("table.dbf", parts[0]);
    const std::string cpg = LandweaveFuzz::ProcessFolder() + "/table.cpg";
    if (parts.size() > 1)
        LandweaveFuzz::WriteInputFile("table.cpg", parts[1]);
    else
        std::remove(cpg.c_str());

    HxDBFFile table(path, "rb");
    if (!table.IsOpen())
        return 0;
    const int fields = std::min(table.GetFieldCount(), kMaxFields);
    const int records = std::min(table.GetRecordCount(), kMaxRecords);
    const std::vector<std::string> names = table.GetFieldNames();
    for (const std::string& name : names)
        table.GetFieldIndex(name);

    const std::string copyPath = LandweaveFuzz::ProcessFolder() + "/copy.dbf";
    HxDBFFile copy;
    if (!copy.Create(copyPath))
        Fail("cannot create a table");
    std::vector<int> widths;
    for (int field = 0; field < fields; ++field)
    {
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        int width = 0;
        int decimals = 0;
        table.GetFieldInfo(field, name, &width, &decimals);
        widths.push_back(
            copy.AddField(("F" + std::to_string(field)).c_str(), FTString, std::clamp(width, 1, 254), 0) >= 0
                ? std::clamp(width, 1, 254)
                : -1);
    }

    struct Written
    {
        int record;
        int field;
        std::string text;
    };
    std::vector<Written> written;
    for (int record = 0; record < records; ++record)
    {
        // Records that give nothing to copy leave no record in the copy.
        const int target = copy.GetRecordCount();
        for (int field = 0; field < fields; ++field)
        {
            table.IsAttributeNull(record, field);
            table.ReadDoubleAttribute(record, field);
            table.ReadIntegerAttribute(record, field);
            const char* cell = table.ReadStringAttribute(record, field);
            // A record that cannot be read fails every read of it alike.
            if (cell == nullptr)
                break;
            if (widths[static_cast<std::size_t>(field)] < 0)
                continue;
            // A text with a NUL byte ends there in the table.
            const std::string text(cell);
            if (copy.WriteStringAttribute(target, field, text.c_str()))
                written.push_back({target, field, text});
        }
    }
    copy.Close();

    HxDBFFile back(copyPath, "rb");
    if (!back.IsOpen())
        Fail("a written table does not open");
    for (const Written& w : written)
    {
        const char* cell = back.ReadStringAttribute(w.record, w.field);
        if (cell == nullptr)
            Fail("a written record cannot be read");
        // shapelib drops the blanks at the start and the end of a text cell.
        std::string expected = WithoutTrailingBlanks(w.text);
        expected.erase(0, std::min(expected.find_first_not_of(' '), expected.size()));
        std::string actual = cell;
        actual.erase(0, std::min(actual.find_first_not_of(' '), actual.size()));
        if (actual != expected)
            Fail("a written text reads back as '" + actual + "' instead of '" + expected + "'");
    }
    return 0;
}
