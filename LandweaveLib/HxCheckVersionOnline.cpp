#include "LandweaveLib/HxCheckVersionOnline.h"

#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveLib/HxLandweaveMessage.h"

#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
/// What the transfer callbacks see of the request.
struct Download
{
    const CThreadImpl<HxCheckVersionOnline>* owner = nullptr;
    std::string data;
    /// Set when the first line (or the most we read) has arrived and the transfer was cut short.
    bool complete = false;
};

size_t OnData(char* bytes, size_t size, size_t count, void* user)
{
    Download& download = *static_cast<Download*>(user);
    const size_t total = size * count;
    const size_t room = HxCheckVersionOnline::kMaxAnswerBytes - download.data.size();
    download.data.append(bytes, total < room ? total : room);
    if (download.data.find('\n') != std::string::npos ||
        download.data.size() >= HxCheckVersionOnline::kMaxAnswerBytes)
    {
        // Enough read: a result other than `total` ends the transfer.
        download.complete = true;
        return total == 0 ? 1 : 0;
    }
    return total;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const Download& download = *static_cast<const Download*>(user);
    return download.owner->ShouldStop() ? 1 : 0;
}

bool IsAllowedInQuery(unsigned char c)
{
    // Unreserved characters, sub-delimiters and the others a query may hold (RFC 3986).
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    return std::strchr("-._~!$&'()*+,;=:@/?", c) != nullptr && c != '\0';
}

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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
    InitCurlOnce();
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        return std::string();

    Download download;
    download.owner = this;
    const std::string request = BuildRequestUrl(m_Url, m_ExtraQueryString);
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, request.c_str());
    // Only web addresses, also after a redirection.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, m_ConnectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, m_TotalTimeoutMs);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnData);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &download);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &download);

    const CURLcode result = curl_easy_perform(h);
    if (result != CURLE_OK && !(result == CURLE_WRITE_ERROR && download.complete))
    {
        LandweaveLib::OutputDebugText(std::string("HxCheckVersionOnline: request failed: ") +
                                      curl_easy_strerror(result));
        return std::string();
    }
    std::string line = download.data.substr(0, download.data.find('\n'));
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
