/*
 * Folds newly logged maps into a log file by reading it into sorted containers, adding the new
 * entries and writing the whole text anew. Merge runs ReadEntries, then Compose; the map and sets
 * give the order and drop duplicates, so merging the same entries twice adds no lines.
 */
#include "HxXvcLogFile.h"

#include "LandweaveLib/HxAtomicFile.h"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/filesystem/operations.hpp>

#include <fstream>
#include <sstream>

namespace HxXvcLogFile
{
void ReadEntries(const std::string& text, Entries& entries)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        // Compose writes the mask and legend folder lines afresh, so keeping them as entries would
        // double them.
        if (boost::algorithm::istarts_with(line, "MaskCollectionFile") ||
            boost::algorithm::istarts_with(line, "LegendsDir") ||
            boost::algorithm::istarts_with(line, "PalettesDir"))
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        // Cuts at the first '=' only: "soil=a=b" becomes the value "a=b" under "soil".
        entries[line.substr(0, equals)].insert(line.substr(equals + 1));
    }
}

std::string Compose(const Entries& entries, bool withMaskCollection)
{
    std::string text;
    // The mask collection file lies beside the log file, so its relative path is its name.
    if (withMaskCollection)
        text += std::string("MaskCollectionFile=") + MaskCollectionFileName + "\n";
    text += "LegendsDir=Legends\n";
    for (const auto& [legend, values] : entries)
    {
        for (const std::string& value : values)
            text += legend + "=" + value + "\n";
    }
    return text;
}

bool Merge(const std::string& logFile, const Entries& entries)
{
    Entries merged;
    {
        // The inner scope closes the stream before the file is replaced.
        std::ifstream in(logFile, std::ios::binary);
        if (in)
        {
            std::ostringstream text;
            text << in.rdbuf();
            ReadEntries(text.str(), merged);
        }
    }
    for (const auto& [legend, values] : entries)
        merged[legend].insert(values.begin(), values.end());
    boost::system::error_code error;
    // With the error code, a failed lookup does not throw but counts as no mask file.
    const bool withMask = boost::filesystem::is_regular_file(
        boost::filesystem::path(logFile).parent_path() / MaskCollectionFileName, error);
    return LandweaveLib::IO::WriteFileAtomically(logFile, Compose(merged, withMask));
}
} // namespace HxXvcLogFile
