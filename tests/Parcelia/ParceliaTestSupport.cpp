/*
 * Gives the program's tests their paths, a small input set and ways to read, change and list the
 * files of a run. Inputs are edited as whole text, with `ReadFile`, `ReplaceLine` and `WriteFile`
 * in turn. Results are read back as bytes or, through the program's own grid reader, as codes.
 * Nothing is kept between calls.
 */
#include "ParceliaTestSupport.h"

#include "ParceliaGrid.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace ParceliaTest
{

std::filesystem::path TemplateFolder()
{
    return std::filesystem::path(LANDWEAVE_BIN_DIR) / "templates";
}

std::filesystem::path ProgramPath()
{
    return std::filesystem::path(LANDWEAVE_BIN_DIR) / "Parcelia";
}

Failure CatchFailure(const std::function<void()>& call)
{
    Failure failure;
    try
    {
        call();
        // Reached only when `call` returned. It does not end the function, so the code stays -1.
        // Exceptions of other types pass through to Google Test.
        ADD_FAILURE() << "no ParceliaError was thrown";
    }
    catch (const ParceliaProgram::ParceliaError& error)
    {
        failure.code = error.Code();
        failure.message = error.what();
    }
    return failure;
}

ParceliaProgram::Testing::InputSet SmallInputs()
{
    return ParceliaProgram::Testing::InputSet::Example(12, 10, 3, 2, 2, 4, 7);
}

std::vector<std::int32_t> ReadCodes(const std::filesystem::path& file)
{
    const ParceliaProgram::Grid grid = ParceliaProgram::ReadGrid(file, file.filename().string());
    std::vector<std::int32_t> codes;
    for (double value : grid.values)
        codes.push_back(ParceliaProgram::Grid::IsNoData(value) ? ParceliaProgram::NoDataCode
                                                               : static_cast<std::int32_t>(value));
    return codes;
}

std::string ReplaceLine(const std::string& text, const std::string& key, const std::string& line)
{
    std::istringstream in(text);
    std::string result;
    bool found = false;
    for (std::string current; std::getline(in, current);)
    {
        // The blank after the key keeps a longer key with the same start from matching. All
        // matching lines are replaced, not just the first.
        if (current.rfind(key + " ", 0) == 0 || current == key)
        {
            found = true;
            if (!line.empty())
                result += line + "\n";
            continue;
        }
        result += current + "\n";
    }
    EXPECT_TRUE(found) << "no line " << key;
    return result;
}

std::vector<std::string> FolderNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory_iterator gives its entries in no specified order.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened gives an empty text, not an error.
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

} // namespace ParceliaTest
