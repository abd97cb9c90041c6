#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace LandweaveLib
{

/// One HTTP or HTTPS request of the system. https addresses are checked against the system's
/// certificates; no other scheme is followed.
struct HxHttpRequest
{
    std::string url;
    /// A POST with `body` as its content; a GET otherwise.
    bool post = false;
    std::string body;
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000;
    /// The most of the answer that is read; the transfer ends there.
    std::size_t maxAnswerBytes = 1 << 20;
    /// Ends the transfer once a line break has arrived (only the first line is wanted).
    bool firstLineOnly = false;
    /// An HTTP status of 400 or above fails the request.
    bool failOnHttpError = false;
    bool followRedirects = false;
    /// Asked while the request runs; true ends it at once, failed.
    std::function<bool()> shouldStop;
};

struct HxHttpResponse
{
    /// The transfer completed, or ended on purpose at the answer's bound or first line.
    bool ok = false;
    /// The HTTP status; 0 when no status was received.
    long status = 0;
    std::string body;
    /// Why the transfer failed; empty when it did not.
    std::string error;
};

/// Runs `request` on the calling thread and waits for its end.
HxHttpResponse PerformHttpRequest(const HxHttpRequest& request);

} // namespace LandweaveLib
