#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace LandweaveSDK
{

/// The process-wide progress function that the host sets while the system starts and that any code
/// may report through. Set once before it is used from other threads; read afterwards.
class HxCallback
{
public:
    using ProgressFunction =
        std::function<void(const std::string& text, std::int32_t step, std::int32_t count, const std::string& detail)>;

    /// Empty until the host assigns it.
    static ProgressFunction m_ReportProgress;

    /// Calls `m_ReportProgress` with the arguments when it is set; does nothing otherwise.
    static void ReportProgress(const std::string& text, std::int32_t step, std::int32_t count,
                               const std::string& detail);
};

} // namespace LandweaveSDK
