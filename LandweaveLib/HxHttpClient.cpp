/*
 * Performs one HTTP or HTTPS request with libcurl and blocks until it is answered, stopped or
 * timed out. PerformHttpRequest sets the options and runs the transfer, during which libcurl hands
 * pieces of the body to OnData and asks OnProgress whether to stop. Both share one Transfer, whose
 * collected bytes end up in the response.
 */
#include "LandweaveLib/HxHttpClient.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace LandweaveLib
{

namespace
{
/// What the transfer callbacks see of the request.
struct Transfer
{
    const HxHttpRequest* request = nullptr;
    std::string data;
    /// Set when the transfer was cut short on purpose: enough was read.
    bool complete = false;
};

size_t OnData(char* bytes, size_t size, size_t count, void* user)
{
    Transfer& transfer = *static_cast<Transfer*>(user);
    const size_t total = size * count;
    // Cannot wrap around, because `data` never grows past the limit: with a limit of 10 and 8
    // bytes held, a piece of 5 adds 2 and ends the transfer.
    const size_t room = transfer.request->maxAnswerBytes - transfer.data.size();
    transfer.data.append(bytes, total < room ? total : room);
    if ((transfer.request->firstLineOnly && transfer.data.find('\n') != std::string::npos) ||
        transfer.data.size() >= transfer.request->maxAnswerBytes)
    {
        // A result other than `total` ends the transfer.
        transfer.complete = true;
        // For an empty piece 0 would mean success, so 1 is answered instead.
        return total == 0 ? 1 : 0;
    }
    return total;
}

// Anything but 0 aborts the transfer; without a shouldStop it runs on.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const Transfer& transfer = *static_cast<const Transfer*>(user);
    return transfer.request->shouldStop && transfer.request->shouldStop() ? 1 : 0;
}

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
} // namespace

HxHttpResponse PerformHttpRequest(const HxHttpRequest& request)
{
    HxHttpResponse response;
    InitCurlOnce();
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
    {
        response.error = "The network library cannot start a request.";
        return response;
    }
    Transfer transfer;
    transfer.request = &request;
    CURL* h = curl.get();
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    // Only web addresses, also after a redirection; certificates are checked (the default).
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_FAILONERROR, request.failOnHttpError ? 1L : 0L);
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, request.connectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, request.totalTimeoutMs);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnData);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    // Progress calls are off by default, and OnProgress would not be called.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    // libcurl does not copy the list, so it has to live until the transfer is over.
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, curl_slist_free_all);
    if (request.post)
    {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // Not copied either; the size is given apart because the body may contain zero bytes.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        // Raw bytes, sent at once without asking the server first.
        headers.reset(curl_slist_append(nullptr, "Content-Type: application/octet-stream"));
        headers.reset(curl_slist_append(headers.release(), "Expect:"));
        curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    }

    const CURLcode result = curl_easy_perform(h);
    // Stays 0 when no response arrived.
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    response.status = status;
    response.body = std::move(transfer.data);
    // Cutting the body short in OnData surfaces as a write error, which counts as success only
    // when `complete` was set.
    response.ok = result == CURLE_OK || (result == CURLE_WRITE_ERROR && transfer.complete);
    if (!response.ok)
        response.error = curl_easy_strerror(result);
    return response;
}

} // namespace LandweaveLib
