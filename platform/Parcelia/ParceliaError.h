#pragma once

#include <stdexcept>
#include <string>

namespace ParceliaProgram
{

/// The exit codes of the allocation program; the land-system block treats every code but
/// `Success` as a failed run and shows what the program wrote to stderr.
enum ExitCode
{
    Success = 0,
    UsageError = 1,   ///< wrong number of arguments or an empty argument
    MissingInput = 2, ///< an input file is missing or cannot be read
    BadInput = 3,     ///< an input file is malformed, or files contradict each other
    OutputError = 4,  ///< a result map cannot be written
    InternalError = 5 ///< out of memory or another failure of the program itself
};

/// A failure that ends the run: the exit code and the one line written to stderr.
class ParceliaError : public std::runtime_error
{
public:
    ParceliaError(ExitCode code, const std::string& message) : std::runtime_error(message), m_Code(code) {}
    ExitCode Code() const { return m_Code; }

private:
    ExitCode m_Code;
};

} // namespace ParceliaProgram
