#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace LandweaveSDK
{

/// The process-wide progress function that the host sets while the system starts and that any code
/// may report through, and beside it the message function for lines the user should see that are
/// no progress: the warnings and notes of a model's external program. Both are set once before
/// they are used from other threads; read afterwards.
class HxCallback
{
public:
    using ProgressFunction =
        std::function<void(const std::string& text, std::int32_t step, std::int32_t count, const std::string& detail)>;
    /// `source` names who wrote the line (a program's name), `line` is one line without its line end.
    using MessageFunction = std::function<void(const std::string& source, const std::string& line)>;

    /// Empty until the host assigns it.
    static ProgressFunction m_ReportProgress;
    /// Empty until the host assigns it.
    static MessageFunction m_ReportMessage;

    /// Calls `m_ReportProgress` with the arguments when it is set; does nothing otherwise.
    static void ReportProgress(const std::string& text, std::int32_t step, std::int32_t count,
                               const std::string& detail);
    /// Calls `m_ReportMessage` with the arguments when it is set; does nothing otherwise.
    static void ReportMessage(const std::string& source, const std::string& line);
};

} // namespace LandweaveSDK
