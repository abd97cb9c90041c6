/*
 * Turns sampled tables into comma-separated text and puts each table in a numbered file derived
 * from one chosen name. Both SaveSampleFiles overloads hand SaveTables a function that yields the
 * columns of table k, so the rules for existing files, empty tables and failures live in one loop.
 * For each table that loop names the file, looks at what holds the name, then formats and writes.
 * Failures are gathered as messages instead of thrown, so one bad file does not stop the next.
 */
#include "HxSampleWriter.h"

#include "LandweaveLib/HxAtomicFile.h"

#include <boost/filesystem/path.hpp>
#include <boost/format.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>

namespace Parcelia
{

namespace
{

// The shortest text of `value`, in exponent form where "%.17g" would use it.
template <class Real> void AppendShortest(std::string& out, Real value)
{
    char buffer[64];
    // The scientific form is produced first because its exponent decides which form is kept.
    const auto scientific =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const char* exponent = std::find(buffer, scientific.ptr, 'e');
    int power = 0;
    // from_chars accepts a minus sign but no plus, so a plus is skipped: "1e+20" is read from "20"
    // and gives 20, "1e-05" from "-05" and gives -5.
    if (exponent != scientific.ptr)
        std::from_chars(exponent + (exponent[1] == '+' ? 2 : 1), scientific.ptr, power);
    // 0.0001 has power -4 and stays fixed, while 0.00001 has power -5 and is written as 1e-05.
    if (power < -4 || power >= 17)
    {
        out.append(buffer, scientific.ptr);
        return;
    }
    const auto fixed = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    out.append(buffer, fixed.ptr);
}

enum class Existing
{
    Nothing,
    FileOrLink,
    Other
};

// lstat looks at the name itself, so a link counts as a link even when its target is a folder or
// is gone. An error other than ENOENT gives Other, which makes SaveTables leave the name alone.
Existing WhatExists(const std::string& name)
{
    struct stat status;
    if (lstat(name.c_str(), &status) != 0)
        return errno == ENOENT ? Existing::Nothing : Existing::Other;
    return S_ISREG(status.st_mode) || S_ISLNK(status.st_mode) ? Existing::FileOrLink : Existing::Other;
}

std::string Reason(int error)
{
    return std::strerror(error);
}

// Writes `contents` beside the file that `name` stands for and renames it over that file; answers
// why it could not, or nothing.
std::string WriteSampleFile(const std::string& name, const std::string& contents)
{
    LandweaveLib::IO::HxFileFailure failure;
    return LandweaveLib::IO::WriteFileAtomically(name, contents, &failure) ? std::string() : failure.Reason();
}

std::vector<std::string> SaveTables(const std::string& chosen, std::size_t count,
                                    const std::function<const HxSampleTable::Columns&(std::size_t)>& table,
                                    const std::vector<HxSampleValueType>& types)
{
    std::vector<std::string> messages;
    for (std::size_t k = 0; k < count; ++k)
    {
        const std::string name = SampleFileName(chosen, k);
        const Existing existing = WhatExists(name);
        if (existing == Existing::Other)
        {
            messages.push_back("The sample file \"" + name +
                               "\" was not written: something other than a file has that name.");
            continue;
        }
        const HxSampleTable::Columns& columns = table(k);
        // The first column alone decides whether the table has rows, as it does in
        // FormatSampleLines.
        if (columns.empty() || columns.front().empty())
        {
            // unlink takes away a link itself and leaves the file it points to.
            if (existing == Existing::FileOrLink && unlink(name.c_str()) != 0)
                messages.push_back("The old sample file \"" + name +
                                   "\" cannot be removed: " + Reason(errno) + ".");
            continue;
        }
        const std::string reason = WriteSampleFile(name, FormatSampleLines(columns, types));
        if (!reason.empty())
            messages.push_back("The sample file \"" + name + "\" cannot be written: " + reason + ".");
    }
    return messages;
}

} // namespace

void AppendSampleValue(std::string& out, double value, HxSampleValueType type)
{
    if (std::isnan(value))
    {
        // Comparisons with NaN are false, so its sign has to come from signbit.
        out += std::signbit(value) ? "-nan" : "nan";
        return;
    }
    if (std::isinf(value))
    {
        out += value < 0 ? "-inf" : "inf";
        return;
    }
    // A value that is no single precision real after all keeps all of its digits.
    if (type == HxSampleValueType::Float && static_cast<double>(static_cast<float>(value)) == value)
        AppendShortest(out, static_cast<float>(value));
    else
        AppendShortest(out, value);
}

std::string SampleFileName(const std::string& chosen, std::size_t index)
{
    const boost::filesystem::path path(chosen);
    // The stem is passed as an argument, so a percent sign in the user's file name is not read as
    // a format directive.
    const std::string name =
        (boost::format("%1%_%2%%3%") % path.stem().string() % index % path.extension().string()).str();
    return (path.parent_path() / name).string();
}

std::string FormatSampleLines(const HxSampleTable::Columns& table,
                              const std::vector<HxSampleValueType>& types)
{
    std::string out;
    if (table.empty())
        return out;
    // The first column sets the number of lines: values of longer columns beyond it are dropped,
    // and shorter columns are filled up with NaN.
    const std::size_t rows = table.front().size();
    // Twelve characters per value is only an estimate to save reallocations; longer text still
    // fits because the string grows.
    out.reserve(rows * table.size() * 12);
    for (std::size_t row = 0; row < rows; ++row)
    {
        for (std::size_t column = 0; column < table.size(); ++column)
        {
            if (column != 0)
                out += ',';
            AppendSampleValue(out, row < table[column].size() ? table[column][row] : std::nan(""),
                              column < types.size() ? types[column] : HxSampleValueType::Double);
        }
        out += '\n';
    }
    return out;
}

std::vector<std::string> SaveSampleFiles(const std::string& chosen, const std::vector<HxSampleTable>& samples,
                                         const std::vector<HxSampleValueType>& types)
{
    return SaveTables(
        chosen, samples.size(),
        [&samples](std::size_t k) -> const HxSampleTable::Columns& { return samples[k].GetColumns(); },
        types);
}

std::vector<std::string> SaveSampleFiles(const std::string& chosen,
                                         const std::vector<HxSampleTable::Columns>& samples,
                                         const std::vector<HxSampleValueType>& types)
{
    // The explicit reference return type matters: a lambda returning the columns by value would
    // leave SaveTables with a reference to a destroyed temporary.
    return SaveTables(
        chosen, samples.size(),
        [&samples](std::size_t k) -> const HxSampleTable::Columns& { return samples[k]; }, types);
}

std::string JoinSampleFileMessages(const std::vector<std::string>& messages)
{
    std::string text;
    for (const std::string& message : messages)
        text += (text.empty() ? "" : "\n") + message;
    return text;
}

} // namespace Parcelia
