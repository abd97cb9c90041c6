/*
 * Answers plain HTTP/1.1 requests from a background thread so that a test can play the client
 * against it and look afterwards at what arrived. Construction binds, listens and starts the
 * thread; the thread takes one connection at a time, reads one request from it, records it, then
 * answers, closes or stays silent by the mode. The recorded requests are shared with the test's
 * thread under a mutex, and an atomic flag set by the destructor ends the loop.
 */
#pragma once

// The one HTTP server of the network tests: on 127.0.0.1, on a port of the system's choice. Every
// loop of it is bounded and waits with a timeout; it ends when the test is done with it.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace LandweaveTest
{

class LoopbackServer
{
public:
    enum class Mode
    {
        Answer, ///< answers every request through the handler (by default 200 with the body)
        Close,  ///< reads the request and closes without answering
        Silent  ///< reads the request and never answers
    };

    /// One request as it came: its first line and its body.
    struct Request
    {
        std::string line;
        std::string body;
    };
    /// The status and body to answer a request with.
    using Handler = std::function<std::pair<int, std::string>(const Request&)>;

    LoopbackServer(Mode mode, std::string body = {}) : m_Mode(mode)
    {
        // The handler must be in place before Start(), since the server thread reads it without a
        // lock. It holds its own copy of the body.
        m_Handler = [body](const Request&)
        {
            return std::make_pair(200, body);
        };
        Start();
    }
    // The handler runs on the server thread, so what it shares with the test needs its own
    // synchronisation. The mutex is not held during the call, so it may call Requests().
    explicit LoopbackServer(Handler handler) : m_Mode(Mode::Answer), m_Handler(std::move(handler))
    {
        Start();
    }

    ~LoopbackServer()
    {
        // The order matters: the flag ends the loops of Serve(), the join waits for the thread,
        // and the listening socket is closed after that, when nothing polls it any more. After a
        // failed Start() there is no thread to join, though a socket may still be open.
        m_Stop = true;
        if (m_Thread.joinable())
            m_Thread.join();
        if (m_Listen >= 0)
            ::close(m_Listen);
    }

    unsigned short Port() const { return m_Port; }
    std::string Url(const std::string& path = "/version") const
    {
        return "http://127.0.0.1:" + std::to_string(m_Port) + path;
    }

    std::vector<std::string> RequestLines() const
    {
        std::vector<std::string> lines;
        for (const Request& request : Requests())
            lines.push_back(request.line);
        return lines;
    }
    // Returns a copy taken under the lock, because the server thread may append while the caller
    // iterates.
    std::vector<Request> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requests;
    }

    /// A port on 127.0.0.1 on which nothing listens.
    static unsigned short ClosedPort()
    {
        // Binding to port 0 makes the system pick a free port, which getsockname reads back. The
        // socket never listens and is closed before the number is returned.
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
        ::close(s);
        return ntohs(address.sin_port);
    }

private:
    void Start()
    {
        m_Listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t size = sizeof(address);
        if (m_Listen < 0 || ::bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(m_Listen, 4) != 0 ||
            ::getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        {
            ADD_FAILURE() << "no loopback server: " << std::strerror(errno);
            return;
        }
        // The port is stored before the thread starts; it stays 0 when the set-up failed.
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Serve(); });
    }

    void Serve()
    {
        // At most 60 s of waiting in steps of 50 ms.
        for (int round = 0; round < 1200 && !m_Stop; ++round)
        {
            // The short poll keeps accept from blocking for good, so that a set m_Stop is noticed
            // within about 50 ms while no client connects.
            pollfd listening{m_Listen, POLLIN, 0};
            if (::poll(&listening, 1, 50) <= 0)
                continue;
            const int client = ::accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            const Request request = ReadRequest(client);
            {
                // Recorded before the answer is sent, so a client that has its answer finds its
                // request in Requests(). A connection that closes without sending anything is
                // recorded too, with an empty line and body.
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Requests.push_back(request);
            }
            if (m_Mode == Mode::Answer)
            {
                const auto [status, body] = m_Handler(request);
                const std::string answer =
                    "HTTP/1.1 " + std::to_string(status) +
                    " Status\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\nConnection: close\r\n\r\n" + body;
                (void)::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            }
            else if (m_Mode == Mode::Silent)
            {
                // Keeps the connection open until the destructor runs or about 60 s pass; further
                // clients are not accepted meanwhile.
                for (int wait = 0; wait < 1200 && !m_Stop; ++wait)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            ::close(client);
        }
    }

    /// The head, then as much body as its Content-Length gives.
    Request ReadRequest(int client)
    {
        std::string data;
        std::size_t headEnd = std::string::npos;
        std::size_t wanted = 0;
        char buffer[4096];
        // Waits at most 200 times 50 ms, about 10 s, for a slow client, and stops reading once 64
        // MiB have arrived. It does not look at m_Stop.
        for (int round = 0; round < 200 && data.size() < (64u << 20); ++round)
        {
            // The head is parsed once, when its blank line has arrived, which may take several
            // reads.
            if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos)
            {
                const std::string head = data.substr(0, headEnd);
                // Header names are case-insensitive, so the search runs on a lower-case copy.
                // Offsets are the same in both strings; 15 is the length of "content-length:", and
                // strtoul skips the space after it. Without the header, wanted stays 0 and the
                // request ends with its head.
                std::string lower = head;
                for (char& c : lower)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                const std::size_t length = lower.find("content-length:");
                if (length != std::string::npos)
                    wanted = std::strtoul(head.c_str() + length + 15, nullptr, 10);
            }
            // For "POST /a HTTP/1.1", "Content-Length: 5" and the body "hello", headEnd is 35, so
            // reading stops at 35 + 4 + 5 = 44 bytes. Checking before the poll avoids waiting for
            // a client that has nothing more to send.
            if (headEnd != std::string::npos && data.size() >= headEnd + 4 + wanted)
                break;
            pollfd readable{client, POLLIN, 0};
            if (::poll(&readable, 1, 50) <= 0)
                continue;
            const ssize_t n = ::recv(client, buffer, sizeof(buffer), 0);
            if (n <= 0)
                break;
            data.append(buffer, static_cast<std::size_t>(n));
        }
        Request request;
        request.line = data.substr(0, data.find("\r\n"));
        // Bytes beyond the announced length are dropped; if the client stopped early, the body is
        // shorter than announced.
        if (headEnd != std::string::npos)
            request.body = data.substr(headEnd + 4, wanted);
        return request;
    }

    Mode m_Mode;
    Handler m_Handler;
    int m_Listen = -1;
    unsigned short m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
    mutable std::mutex m_Mutex;
    // Guarded by m_Mutex, in the order in which the connections were served.
    std::vector<Request> m_Requests;
};

} // namespace LandweaveTest
