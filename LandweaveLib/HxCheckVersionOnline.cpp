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

void HxCheckVersionOnline::SetTimeouts(long connectMs, long totalMs)
{
    m_ConnectTimeoutMs = connectMs > 0 ? connectMs : kDefaultConnectTimeoutMs;
    m_TotalTimeoutMs = totalMs > 0 ? totalMs : kDefaultTotalTimeoutMs;
}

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
            request += '%';
            request += hex[c >> 4];
            request += hex[c & 0x0F];
        }
    }
    return request;
}

std::string HxCheckVersionOnline::GetVersionString()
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
        LandweaveLib::OutputDebugText("HxCheckVersionOnline: request failed: " + response.error);
        return std::string();
    }
    std::string line = response.body.substr(0, response.body.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

unsigned long HxCheckVersionOnline::Run()
{
    const std::string latest = GetVersionString();
    if (ShouldStop())
        return 0;
    if (!m_ComparisonInfo.m_LatestVersion.ParseString(latest) ||
        !m_ComparisonInfo.m_CurrentVersion.ParseString(m_ApplicationVersion))
        return 0;
    m_ComparisonInfo.m_VersionsEqual = m_ComparisonInfo.m_LatestVersion == m_ComparisonInfo.m_CurrentVersion;
    m_ComparisonInfo.m_Report = std::string(m_ComparisonInfo.m_VersionsEqual ? "Versions are equal.\n"
                                                                             : "Versions are different.\n") +
                                "Version of application: " + m_ComparisonInfo.m_CurrentVersion.AsFull() +
                                "\n" + "Most recent version: " + m_ComparisonInfo.m_LatestVersion.AsFull() +
                                "\n";

    if (m_hWndToNotify == nullptr)
        return 0;
    // Wait while a modal dialog has the window disabled, looking again every second; a stop
    // request ends the wait.
    while (!m_hWndToNotify->IsEnabled())
    {
        for (int step = 0; step < 20; ++step)
        {
            if (ShouldStop())
                return 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    LandweaveLib::HxWindowMessage message;
    message.m_Id = LandweaveLib::WM_LANDWEAVE_VERSION_CHECKED;
    message.m_Payload = m_ComparisonInfo;
    m_hWndToNotify->Post(std::move(message));
    return 0;
}
