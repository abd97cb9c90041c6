#include "HxSampleFiles.h"

#include "LandweaveLib/HxAtomicFile.h"

#include <boost/filesystem/path.hpp>
#include <boost/format.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>

namespace Gridsift
{

std::string SampleFileName(const std::string& chosen, std::size_t index)
{
    const boost::filesystem::path path(chosen);
    const std::string name =
        (boost::format("%1%_%2%%3%") % path.stem().string() % index % path.extension().string()).str();
    return (path.parent_path() / name).string();
}

namespace
{

// "%.17g" of the C library in the C locale, without asking the locale.
void AppendNumber(std::string& out, double value)
{
    if (std::isnan(value))
    {
        out += std::signbit(value) ? "-nan" : "nan";
        return;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    out.append(buffer, result.ptr);
}

enum class Existing
{
    Nothing,
    FileOrLink,
    Other
};

Existing WhatExists(const std::string& name)
{
    struct stat status;
    if (lstat(name.c_str(), &status) != 0)
        return errno == ENOENT ? Existing::Nothing : Existing::Other;
    return S_ISREG(status.st_mode) || S_ISLNK(status.st_mode) ? Existing::FileOrLink : Existing::Other;
}

} // namespace

std::string FormatSampleLines(const Parcelia::HxGridsift::SampleTable& table)
{
    std::string out;
    if (table.empty())
        return out;
    const std::size_t rows = table.front().size();
    out.reserve(rows * table.size() * 20);
    for (std::size_t row = 0; row < rows; ++row)
    {
        for (std::size_t column = 0; column < table.size(); ++column)
        {
            if (column != 0)
                out += ',';
            AppendNumber(out, row < table[column].size() ? table[column][row] : std::nan(""));
        }
        out += '\n';
    }
    return out;
}

std::vector<std::string> SaveSampleFiles(const std::string& chosen,
                                         const std::vector<Parcelia::HxGridsift::SampleTable>& samples)
{
    std::vector<std::string> messages;
    for (std::size_t k = 0; k < samples.size(); ++k)
    {
        const std::string name = SampleFileName(chosen, k);
        const Existing existing = WhatExists(name);
        if (existing == Existing::Other)
        {
            messages.push_back("The sample file \"" + name +
                               "\" was not written: something other than a file has that name.");
            continue;
        }
        const Parcelia::HxGridsift::SampleTable& table = samples[k];
        if (table.empty() || table.front().empty())
        {
            if (existing == Existing::FileOrLink && unlink(name.c_str()) != 0)
                messages.push_back("The old sample file \"" + name + "\" cannot be removed.");
            continue;
        }
        if (!LandweaveLib::IO::WriteFileAtomically(name, FormatSampleLines(table)))
            messages.push_back("The sample file \"" + name + "\" cannot be written.");
    }
    return messages;
}

std::string NoSamplesMessage()
{
    return "There are no samples to save.";
}

} // namespace Gridsift
