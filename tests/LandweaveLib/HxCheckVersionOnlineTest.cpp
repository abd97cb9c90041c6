#include "LandweaveLib/HxCheckVersionOnline.h"
#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxWindowCallQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace LandweaveLib;
using Clock = std::chrono::steady_clock;
using Info = HxCheckVersionOnline::HxVersionComparisonInfo;

namespace
{

/// One HTTP server on 127.0.0.1 for the test, on a port of the system's choice. Every loop of it
/// is bounded and waits with a timeout; it ends when the test is done with it.
class LoopbackServer
{
public:
    enum class Mode
    {
        Answer, ///< answers 200 with the body
        Close,  ///< reads the request and closes without answering
        Silent  ///< reads the request and never answers
    };

    LoopbackServer(Mode mode, std::string body = {}) : m_Mode(mode), m_Body(std::move(body))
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
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Serve(); });
    }

    ~LoopbackServer()
    {
        m_Stop = true;
        if (m_Thread.joinable())
            m_Thread.join();
        if (m_Listen >= 0)
            ::close(m_Listen);
    }

    std::string Url(const std::string& path = "/version") const
    {
        return "http://127.0.0.1:" + std::to_string(m_Port) + path;
    }

    std::vector<std::string> RequestLines() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requests;
    }

private:
    void Serve()
    {
        // At most 60 s of waiting in steps of 50 ms.
        for (int round = 0; round < 1200 && !m_Stop; ++round)
        {
            pollfd listening{m_Listen, POLLIN, 0};
            if (::poll(&listening, 1, 50) <= 0)
                continue;
            const int client = ::accept4(m_Listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            std::string request = ReadHead(client);
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Requests.push_back(request.substr(0, request.find("\r\n")));
            }
            if (m_Mode == Mode::Answer)
            {
                const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                                           std::to_string(m_Body.size()) + "\r\nConnection: close\r\n\r\n" +
                                           m_Body;
                (void)::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            }
            else if (m_Mode == Mode::Silent)
            {
                for (int wait = 0; wait < 1200 && !m_Stop; ++wait)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            ::close(client);
        }
    }

    std::string ReadHead(int client)
    {
        std::string head;
        char buffer[1024];
        for (int round = 0; round < 100 && head.find("\r\n\r\n") == std::string::npos && head.size() < 65536;
             ++round)
        {
            pollfd readable{client, POLLIN, 0};
            if (::poll(&readable, 1, 50) <= 0)
                continue;
            const ssize_t n = ::recv(client, buffer, sizeof(buffer), 0);
            if (n <= 0)
                break;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        return head;
    }

    Mode m_Mode;
    std::string m_Body;
    int m_Listen = -1;
    unsigned short m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Requests;
};

/// A port on 127.0.0.1 on which nothing listens.
unsigned short ClosedPort()
{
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

/// The window that waits for the check, its window thread the test's thread.
class NotifiedWindow : public HxWindowThreadHostWindow
{
public:
    explicit NotifiedWindow(HxWindowCallQueue& calls) : m_Calls(calls) {}

    bool IsEnabled() const override { return m_Enabled; }

    std::atomic<bool> m_Enabled{true};
    std::vector<HxWindowMessage> m_Received;

protected:
    std::intptr_t HandleMessage(HxWindowMessage& message) override
    {
        m_Received.push_back(message);
        return 0;
    }
    void QueueOnWindowThread(std::function<void()> call) override { m_Calls.Add(std::move(call)); }

private:
    HxWindowCallQueue& m_Calls;
};

/// Runs the window's calls until the checker's thread has ended (at most `limit`); answers whether it did.
bool PumpUntilEnded(HxCheckVersionOnline& check, HxWindowCallQueue& calls, std::chrono::milliseconds limit)
{
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline)
    {
        calls.WaitAndRun(std::chrono::milliseconds(20));
        if (check.WaitForThread(0))
        {
            calls.RunPending();
            return true;
        }
    }
    return false;
}

} // namespace

TEST(HxCheckVersionOnline, MessageNumberKeepsItsValue)
{
    EXPECT_EQ(35768u, WM_LANDWEAVE_VERSION_CHECKED);
}

TEST(HxCheckVersionOnline, NewerVersionIsPostedAsAnOwnedComparison)
{
    LoopbackServer server(LoopbackServer::Mode::Answer, "1.2.4\r\nsecond line 9.9.9\n");
    HxWindowCallQueue calls;
    NotifiedWindow window(calls);
    {
        auto check = std::make_unique<HxCheckVersionOnline>();
        check->SetUrl(server.Url());
        check->SetApplicationVersion("1.2.3");
        check->SetExtraQueryString("app=Parcelia 2&lang=en#x%");
        check->SetWindowToNotify(&window);
        check->SetTimeouts(5000, 10000);
        ASSERT_NE(0, check->Start());
        ASSERT_TRUE(PumpUntilEnded(*check, calls, std::chrono::seconds(30)));
        // The receiver may destroy the checker before it reads the result.
    }
    ASSERT_EQ(1u, window.m_Received.size());
    const HxWindowMessage& message = window.m_Received.front();
    EXPECT_EQ(35768u, message.m_Id);
    EXPECT_EQ(0, message.m_WParam);
    EXPECT_EQ(0, message.m_LParam);
    const Info* info = std::any_cast<Info>(&message.m_Payload);
    ASSERT_NE(nullptr, info);
    EXPECT_FALSE(info->m_VersionsEqual);
    EXPECT_EQ("Versions are different.\nVersion of application: 1.2.3\nMost recent version: 1.2.4\n",
              info->m_Report);
    EXPECT_TRUE(info->m_CurrentVersion < info->m_LatestVersion);
    EXPECT_EQ("1.2.4", info->m_LatestVersion.AsFull());

    const std::vector<std::string> requests = server.RequestLines();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("GET /version?query=app=Parcelia%202&lang=en%23x%25 HTTP/1.1", requests.front());
}

TEST(HxCheckVersionOnline, EqualVersions)
{
    LoopbackServer server(LoopbackServer::Mode::Answer, " 2.0.1 rc");
    HxWindowCallQueue calls;
    NotifiedWindow window(calls);
    HxCheckVersionOnline check;
    check.SetUrl(server.Url("/v"));
    check.SetApplicationVersion("2.0.1 rc ");
    check.SetWindowToNotify(&window);
    ASSERT_NE(0, check.Start());
    ASSERT_TRUE(PumpUntilEnded(check, calls, std::chrono::seconds(30)));
    ASSERT_EQ(1u, window.m_Received.size());
    const Info& info = std::any_cast<const Info&>(window.m_Received.front().m_Payload);
    EXPECT_TRUE(info.m_VersionsEqual);
    EXPECT_EQ("Versions are equal.\nVersion of application: 2.0.1 rc\nMost recent version: 2.0.1 rc\n",
              info.m_Report);
    EXPECT_EQ((std::vector<std::string>{"GET /v?query= HTTP/1.1"}), server.RequestLines());
}

TEST(HxCheckVersionOnline, FailuresPostNothingAndEndTheThread)
{
    struct Case
    {
        const char* name;
        LoopbackServer::Mode mode;
        std::string body;
        std::string application;
        bool refused;
    };
    for (const Case& c :
         std::vector<Case>{{"no version", LoopbackServer::Mode::Answer, "1.2\n", "1.2.3", false},
                           {"html", LoopbackServer::Mode::Answer, "<html>1.2.3</html>", "1.2.3", false},
                           {"empty", LoopbackServer::Mode::Answer, "", "1.2.3", false},
                           {"bad application version", LoopbackServer::Mode::Answer, "1.2.3", "dev", false},
                           {"server closes", LoopbackServer::Mode::Close, "", "1.2.3", false},
                           {"refused", LoopbackServer::Mode::Answer, "", "1.2.3", true}})
    {
        LoopbackServer server(c.mode, c.body);
        HxWindowCallQueue calls;
        NotifiedWindow window(calls);
        HxCheckVersionOnline check;
        check.SetUrl(c.refused ? "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/version"
                               : server.Url());
        check.SetApplicationVersion(c.application);
        check.SetWindowToNotify(&window);
        check.SetTimeouts(2000, 5000);
        ASSERT_NE(0, check.Start()) << c.name;
        EXPECT_TRUE(PumpUntilEnded(check, calls, std::chrono::seconds(30))) << c.name;
        std::uint32_t code = 1;
        check.GetExitCode(&code);
        EXPECT_EQ(0u, code) << c.name;
        EXPECT_TRUE(window.m_Received.empty()) << c.name;
    }
}

TEST(HxCheckVersionOnline, ServerThatNeverAnswersEndsWithinTheTimeout)
{
    LoopbackServer server(LoopbackServer::Mode::Silent);
    HxWindowCallQueue calls;
    NotifiedWindow window(calls);
    HxCheckVersionOnline check;
    check.SetUrl(server.Url());
    check.SetApplicationVersion("1.2.3");
    check.SetWindowToNotify(&window);
    check.SetTimeouts(500, 1000);
    const auto start = Clock::now();
    ASSERT_NE(0, check.Start());
    EXPECT_TRUE(PumpUntilEnded(check, calls, std::chrono::seconds(20)));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(window.m_Received.empty());
}

TEST(HxCheckVersionOnline, DestroyingTheCheckerStopsItsWaits)
{
    // While the service does not answer: the stop ends the request long before its timeouts.
    {
        LoopbackServer server(LoopbackServer::Mode::Silent);
        HxWindowCallQueue calls;
        NotifiedWindow window(calls);
        auto check = std::make_unique<HxCheckVersionOnline>();
        check->SetUrl(server.Url());
        check->SetApplicationVersion("1.2.3");
        check->SetWindowToNotify(&window);
        ASSERT_NE(0, check->Start());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto start = Clock::now();
        check.reset();
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
        calls.RunPending();
        EXPECT_TRUE(window.m_Received.empty());
    }
    // While the window is disabled by a modal dialog.
    {
        LoopbackServer server(LoopbackServer::Mode::Answer, "1.2.4");
        HxWindowCallQueue calls;
        NotifiedWindow window(calls);
        window.m_Enabled = false;
        auto check = std::make_unique<HxCheckVersionOnline>();
        check->SetUrl(server.Url());
        check->SetApplicationVersion("1.2.3");
        check->SetWindowToNotify(&window);
        ASSERT_NE(0, check->Start());
        // The answer has been read once the server saw the request; the worker then waits.
        for (int i = 0; i < 600 && server.RequestLines().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        EXPECT_FALSE(check->WaitForThread(0));
        const auto start = Clock::now();
        check.reset();
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(900));
        calls.RunPending();
        EXPECT_TRUE(window.m_Received.empty());
    }
}

TEST(HxCheckVersionOnline, WaitsForTheWindowToBeEnabledBeforePosting)
{
    LoopbackServer server(LoopbackServer::Mode::Answer, "1.2.4");
    HxWindowCallQueue calls;
    NotifiedWindow window(calls);
    window.m_Enabled = false;
    HxCheckVersionOnline check;
    check.SetUrl(server.Url());
    check.SetApplicationVersion("1.2.3");
    check.SetWindowToNotify(&window);
    ASSERT_NE(0, check.Start());
    EXPECT_FALSE(PumpUntilEnded(check, calls, std::chrono::milliseconds(1500)));
    EXPECT_TRUE(window.m_Received.empty());
    window.m_Enabled = true;
    ASSERT_TRUE(PumpUntilEnded(check, calls, std::chrono::seconds(30)));
    ASSERT_EQ(1u, window.m_Received.size());
}

TEST(HxCheckVersionOnline, RequestAddress)
{
    EXPECT_EQ("http://h/v?query=", HxCheckVersionOnline::BuildRequestUrl("http://h/v", ""));
    EXPECT_EQ("http://h/v?query=a%20b&c=d/e?f:g@h",
              HxCheckVersionOnline::BuildRequestUrl("http://h/v", "a b&c=d/e?f:g@h"));
    EXPECT_EQ("http://h/v?query=%C3%A4%0A%22%3C%3E%5C",
              HxCheckVersionOnline::BuildRequestUrl("http://h/v", "\xC3\xA4\n\"<>\\"));
}
