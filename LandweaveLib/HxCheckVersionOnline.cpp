/*
 * Fetches the newest version number from a web service on a worker thread, compares it with the
 * version of the running program and posts the outcome to a window. `Run` drives the work: it gets
 * one line of text through `GetVersionString`, fills `m_ComparisonInfo` with either a report or an
 * error text, and leaves the delivery to `PostResult`. The settings are read on the worker with no
 * lock taken here, so they have to be in place before it starts. A stop request is looked for
 * during the transfer, after it and while waiting for the window, and ends the work without a
 * message.
 */
#include "LandweaveLib/HxCheckVersionOnline.h"

#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveLib/HxHttpClient.h"
#include "LandweaveLib/HxLandweaveMessage.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace
{
bool IsAllowedInQuery(unsigned char c)
{
    // Unreserved characters, sub-delimiters and the others a query may hold (RFC 3986).
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    // `strchr` also finds the terminating zero of its string, so a zero byte has to be ruled out
    // separately.
    return std::strchr("-._~!$&'()*+,;=:@/?", c) != nullptr && c != '\0';
}
} // namespace

HxCheckVersionOnline::~HxCheckVersionOnline()
{
    // `Run` uses this object's members: stop the worker while they exist. On the worker itself the
    // base only requests the stop.
    if (!(m_hThread && m_hThread->IsCurrentThread()))
        Stop();
}

// Zero or a negative number selects the default, so a caller cannot switch a timeout off this way.
void HxCheckVersionOnline::SetTimeouts(long connectMs, long totalMs)
{
    m_ConnectTimeoutMs = connectMs > 0 ? connectMs : kDefaultConnectTimeoutMs;
    m_TotalTimeoutMs = totalMs > 0 ? totalMs : kDefaultTotalTimeoutMs;
}

// `&` and `=` pass unchanged, so `extraQuery` can carry further parameters: "v=1&x=a b" gives
// "?query=v=1&x=a%20b". A `%` is itself escaped, to "%25", so the text must come in unescaped.
std::string HxCheckVersionOnline::BuildRequestUrl(const std::string& url, const std::string& extraQuery)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string request = url + "?query=";
    for (char ch : extraQuery)
    {
        const auto c = static_cast<unsigned char>(ch);
        if (IsAllowedInQuery(c))
        {
            request += ch;
        }
        else
        {
            // The unsigned `c` keeps both indexes in 0 to 15 for bytes above 0x7F too: 0xE9 gives
            // "%E9".
            request += '%';
            request += hex[c >> 4];
            request += hex[c & 0x0F];
        }
    }
    return request;
}

// Failure shows in `error`, not in the result: an empty first line also returns an empty string,
// but leaves `error` as it was.
std::string HxCheckVersionOnline::GetVersionString(std::string& error)
{
    LandweaveLib::HxHttpRequest request;
    request.url = BuildRequestUrl(m_Url, m_ExtraQueryString);
    request.connectTimeoutMs = m_ConnectTimeoutMs;
    request.totalTimeoutMs = m_TotalTimeoutMs;
    request.maxAnswerBytes = kMaxAnswerBytes;
    request.firstLineOnly = true;
    request.failOnHttpError = true;
    request.followRedirects = true;
    request.shouldStop = [this]
    {
        return ShouldStop();
    };
    const LandweaveLib::HxHttpResponse response = LandweaveLib::PerformHttpRequest(request);
    if (!response.ok)
    {
        error = "The version service " + m_Url + " gave no answer: " + response.error;
        if (response.status >= 400)
            error += " (HTTP status " + std::to_string(response.status) + ")";
        error += ".";
        LandweaveLib::OutputDebugText("HxCheckVersionOnline: " + error);
        return std::string();
    }
    // Without a line feed `find` gives `npos`, and the whole body is taken as the line.
    std::string line = response.body.substr(0, response.body.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

unsigned long HxCheckVersionOnline::Run()
{
    std::string error;
    const std::string latest = GetVersionString(error);
    if (ShouldStop())
        return 0;
    HxVersionComparisonInfo& info = m_ComparisonInfo;
    if (!error.empty())
    {
        info.m_Error = error;
    }
    else if (!info.m_LatestVersion.ParseString(latest))
    {
        // The answer is shown as far as it is short enough to read.
        const std::string shown = latest.size() > 80 ? latest.substr(0, 80) + "..." : latest;
        info.m_Error = "The answer of the version service " + m_Url + " is not a version: \"" + shown + "\".";
    }
    else if (!info.m_CurrentVersion.ParseString(m_ApplicationVersion))
    {
        info.m_Error = "The version of this program, \"" + m_ApplicationVersion + "\", cannot be compared.";
    }
    else
    {
        info.m_VersionsEqual = info.m_LatestVersion == info.m_CurrentVersion;
        info.m_Report =
            std::string(info.m_VersionsEqual ? "Versions are equal.\n" : "Versions are different.\n") +
            "Version of application: " + info.m_CurrentVersion.AsFull() + "\n" +
            "Most recent version: " + info.m_LatestVersion.AsFull() + "\n";
    }
    PostResult();
    return 0;
}

void HxCheckVersionOnline::PostResult()
{
    // With no window to tell, the outcome just stays in `m_ComparisonInfo`.
    if (m_hWndToNotify == nullptr)
        return;
    // Wait while a modal dialog has the window disabled, looking again every second; a stop
    // request ends the wait.
    while (!m_hWndToNotify->IsEnabled())
    {
        // The second is slept in 20 steps of 50 ms, so that a stop request is noticed soon and the
        // destructor does not wait long.
        for (int step = 0; step < 20; ++step)
        {
            if (ShouldStop())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    LandweaveLib::HxWindowMessage message;
    message.m_Id = LandweaveLib::WM_LANDWEAVE_VERSION_CHECKED;
    message.m_Payload = m_ComparisonInfo;
    m_hWndToNotify->Post(std::move(message));
}
