#pragma once

#include "LandweaveLib/HxThread.h"
#include "LandweaveLib/HxVersion.h"

#include <string>

namespace LandweaveLib
{
class HxHostWindow;
}

/// Asks a version service in the background whether a newer version of the application exists and
/// posts the comparison to a window (WM_LANDWEAVE_VERSION_CHECKED).
///
/// The owner sets the service's address, the application's version and the window, then calls
/// `Start`. The worker requests address + "?query=" + the extra query text (characters that an
/// address does not allow percent-encoded), takes the first line of the answer as the newest
/// version, and posts a copy of the comparison as the message's payload; the message's arguments
/// are 0. Every check that is not stopped posts exactly one result: a failing request (no answer
/// within the time-outs included), an answer that is not a version or an application version that
/// does not parse post the comparison with `m_Error` saying why. While the window is disabled (a
/// modal dialog is open) the worker waits before posting; a stop request ends that wait and the
/// request at once, and nothing is posted then.
///
/// The window must outlive the check object. Not copied: a copy would share the thread.
class HxCheckVersionOnline : public CThreadImpl<HxCheckVersionOnline>
{
public:
    /// The result of the check, posted as the message's payload.
    struct HxVersionComparisonInfo
    {
        HxVersion m_LatestVersion;
        HxVersion m_CurrentVersion;
        bool m_VersionsEqual = false;
        /// Three lines, each ended by a line break: "Versions are equal." or "Versions are
        /// different.", "Version of application: " and "Most recent version: " with the versions.
        std::string m_Report;
        /// Why the check failed, as a sentence for the user; empty when the service answered with
        /// a version that was compared. A failed check leaves the versions it could not read unknown.
        std::string m_Error;
    };

    /// How long the request may take to connect and in all, unless the owner sets other limits.
    static constexpr long kDefaultConnectTimeoutMs = 10000;
    static constexpr long kDefaultTotalTimeoutMs = 30000;
    /// The longest answer read; only its first line is used.
    static constexpr std::size_t kMaxAnswerBytes = 4096;

    HxCheckVersionOnline() = default;
    /// Stops the worker and waits for it; returns promptly while the worker waits for the window
    /// or for the service.
    ~HxCheckVersionOnline() override;

    // To be called before `Start`.
    void SetUrl(std::string url) { m_Url = std::move(url); }
    void SetApplicationVersion(std::string version) { m_ApplicationVersion = std::move(version); }
    void SetExtraQueryString(std::string extra) { m_ExtraQueryString = std::move(extra); }
    void SetWindowToNotify(LandweaveLib::HxHostWindow* window) { m_hWndToNotify = window; }
    /// Limits of the request in milliseconds (values below 1 keep the defaults).
    void SetTimeouts(long connectMs, long totalMs);

    /// The worker's body; answers 0.
    unsigned long Run();

    /// The request the worker sends: address + "?query=" + the encoded extra query text.
    static std::string BuildRequestUrl(const std::string& url, const std::string& extraQuery);

private:
    /// The first line of the service's answer; empty with `error` set when the request failed.
    std::string GetVersionString(std::string& error);
    /// Posts the comparison to the window, once it is enabled; nothing when stopped meanwhile.
    void PostResult();

    LandweaveLib::HxHostWindow* m_hWndToNotify = nullptr;
    std::string m_Url;
    std::string m_ApplicationVersion;
    std::string m_ExtraQueryString;
    HxVersionComparisonInfo m_ComparisonInfo;
    long m_ConnectTimeoutMs = kDefaultConnectTimeoutMs;
    long m_TotalTimeoutMs = kDefaultTotalTimeoutMs;
};
