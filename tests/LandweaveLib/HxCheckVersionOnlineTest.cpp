/*
 * Exercises the online version check end to end against a loopback HTTP server, with a small
 * window class in the role of the window to notify. The checker asks the server on its own thread
 * and posts its outcome as a message; the window turns that post into a call in a
 * HxWindowCallQueue, which the test's thread runs. A test therefore sets up the checker, starts
 * it, pumps the queue and then looks at the messages received. Queue and window are declared
 * before the checker, so they outlive its thread.
 */
#include "LandweaveLib/HxCheckVersionOnline.h"
#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxWindowCallQueue.h"

#include "HxLoopbackServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace HxCheckVersionOnlineTests
{

using namespace LandweaveLib;
using Clock = std::chrono::steady_clock;
using Info = HxCheckVersionOnline::HxVersionComparisonInfo;

namespace
{

using LandweaveTest::LoopbackServer;

/// The window that waits for the check, its window thread the test's thread.
class NotifiedWindow : public HxWindowThreadHostWindow
{
public:
    explicit NotifiedWindow(HxWindowCallQueue& calls) : m_Calls(calls) {}

    // The checker's thread may ask this while the test changes the flag, hence the atomic.
    bool IsEnabled() const override { return m_Enabled; }

    std::atomic<bool> m_Enabled{true};
    // Needs no lock: it is filled by queued calls, which run on the test's thread, the one that
    // also reads it.
    std::vector<HxWindowMessage> m_Received;

protected:
    std::intptr_t HandleMessage(HxWindowMessage& message) override
    {
        m_Received.push_back(message);
        return 0;
    }
    // Keeps the call until the test pumps the queue, so a message arrives only during WaitAndRun
    // or RunPending.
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
        // Waits in short slices, so that the end of the thread is noticed soon even when no call
        // comes in.
        calls.WaitAndRun(std::chrono::milliseconds(20));
        if (check.WaitForThread(0))
        {
            // The thread can queue its message after WaitAndRun has returned and then end; without
            // this last run that message would be missed.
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
    // Only the first line counts: the 9.9.9 of the second must not turn up as the latest version.
    LoopbackServer server(LoopbackServer::Mode::Answer, "1.2.4\r\nsecond line 9.9.9\n");
    HxWindowCallQueue calls;
    NotifiedWindow window(calls);
    {
        auto check = std::make_unique<HxCheckVersionOnline>();
        check->SetUrl(server.Url());
        check->SetApplicationVersion("1.2.3");
        // Mixes characters to escape with separators to keep: space, # and % become %20, %23 and
        // %25 in the request line below, while & and = stay.
        check->SetExtraQueryString("app=Parcelia 2&lang=en#x%");
        check->SetWindowToNotify(&window);
        check->SetTimeouts(5000, 10000);
        ASSERT_NE(0, check->Start());
        ASSERT_TRUE(PumpUntilEnded(*check, calls, std::chrono::seconds(30)));
        // The receiver may destroy the checker before it reads the result.
    }
    ASSERT_EQ(1u, window.m_Received.size());
    // The checker is gone by now, so the payload has to own its copy of the result.
    const HxWindowMessage& message = window.m_Received.front();
    EXPECT_EQ(35768u, message.m_Id);
    EXPECT_EQ(0, message.m_WParam);
    EXPECT_EQ(0, message.m_LParam);
    // The pointer form of any_cast gives null for a payload of another type, which the assertion
    // reports instead of an exception.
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
    // Blanks around a version do not count: one leads here, one trails in the application version,
    // and both are reported as 2.0.1 rc.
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
    // With no extra query string set, the address still ends in an empty query parameter.
    EXPECT_EQ((std::vector<std::string>{"GET /v?query= HTTP/1.1"}), server.RequestLines());
}

TEST(HxCheckVersionOnline, AFailedCheckPostsItsReasonOnceAndEndsTheThread)
{
    // One way for a check to fail. With `refused` set, the address names a closed port and the
    // loopback server is left unused.
    struct Case
    {
        const char* name;
        LoopbackServer::Mode mode;
        std::string body;
        std::string application;
        bool refused;
        /// A part of the reason.
        std::string reason;
    };
    for (const Case& c : std::vector<Case>{
             {"no version", LoopbackServer::Mode::Answer, "1.2\n", "1.2.3", false,
              "is not a version: \"1.2\""},
             {"html", LoopbackServer::Mode::Answer, "<html>1.2.3</html>", "1.2.3", false,
              "is not a version: \"<html>1.2.3</html>\""},
             {"empty", LoopbackServer::Mode::Answer, "", "1.2.3", false, "is not a version: \"\""},
             {"bad application version", LoopbackServer::Mode::Answer, "1.2.3", "dev", false,
              "The version of this program, \"dev\", cannot be compared."},
             {"server closes", LoopbackServer::Mode::Close, "", "1.2.3", false, "gave no answer: "},
             {"refused", LoopbackServer::Mode::Answer, "", "1.2.3", true, "gave no answer: "}})
    {
        LoopbackServer server(c.mode, c.body);
        HxWindowCallQueue calls;
        NotifiedWindow window(calls);
        HxCheckVersionOnline check;
        const std::string url =
            c.refused ? "http://127.0.0.1:" + std::to_string(LoopbackServer::ClosedPort()) + "/version"
                      : server.Url();
        check.SetUrl(url);
        check.SetApplicationVersion(c.application);
        check.SetWindowToNotify(&window);
        check.SetTimeouts(2000, 5000);
        ASSERT_NE(0, check.Start()) << c.name;
        EXPECT_TRUE(PumpUntilEnded(check, calls, std::chrono::seconds(30))) << c.name;
        // Starts at 1 so that the 0 expected below must have been written by GetExitCode: a failed
        // check still ends its thread normally.
        std::uint32_t code = 1;
        check.GetExitCode(&code);
        EXPECT_EQ(0u, code) << c.name;
        ASSERT_EQ(1u, window.m_Received.size()) << c.name;
        const Info& info = std::any_cast<const Info&>(window.m_Received.front().m_Payload);
        EXPECT_NE(std::string::npos, info.m_Error.find(c.reason)) << c.name << ": " << info.m_Error;
        // The "dev" case fails on the program's own version, so its reason need not name the
        // service.
        if (c.application != "dev")
        {
            EXPECT_NE(std::string::npos, info.m_Error.find(url))
                << c.name << ": the reason names the service";
        }
        // A failure leaves at least one of the two versions invalid, so a receiver cannot mistake
        // it for a comparison.
        EXPECT_FALSE(info.m_LatestVersion.IsValid() && info.m_CurrentVersion.IsValid()) << c.name;
        EXPECT_EQ("", info.m_Report) << c.name;
    }
}

TEST(HxCheckVersionOnline, AServerThatNeverAnswersFailsWithinTheTimeout)
{
    LoopbackServer server(LoopbackServer::Mode::Silent);
    HxWindowCallQueue calls;
    NotifiedWindow window(calls);
    HxCheckVersionOnline check;
    check.SetUrl(server.Url());
    check.SetApplicationVersion("1.2.3");
    check.SetWindowToNotify(&window);
    // Far below the 10 seconds allowed further down, which leaves room for a slow machine but not
    // for a wait without a timeout.
    check.SetTimeouts(500, 1000);
    const auto start = Clock::now();
    ASSERT_NE(0, check.Start());
    EXPECT_TRUE(PumpUntilEnded(check, calls, std::chrono::seconds(20)));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    ASSERT_EQ(1u, window.m_Received.size());
    const Info& info = std::any_cast<const Info&>(window.m_Received.front().m_Payload);
    EXPECT_NE(std::string::npos, info.m_Error.find("gave no answer: ")) << info.m_Error;
}

TEST(HxCheckVersionOnline, ASuccessfulCheckHasNoError)
{
    LoopbackServer server(LoopbackServer::Mode::Answer, "1.2.3");
    HxWindowCallQueue calls;
    NotifiedWindow window(calls);
    HxCheckVersionOnline check;
    check.SetUrl(server.Url());
    // The application is newer than the served 1.2.3: a difference in either direction is a
    // result, not an error.
    check.SetApplicationVersion("1.2.4");
    check.SetWindowToNotify(&window);
    ASSERT_NE(0, check.Start());
    ASSERT_TRUE(PumpUntilEnded(check, calls, std::chrono::seconds(30)));
    ASSERT_EQ(1u, window.m_Received.size());
    EXPECT_EQ("", std::any_cast<const Info&>(window.m_Received.front().m_Payload).m_Error);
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
        // Gives the worker time to send its request, so that the destructor meets it waiting for
        // the answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto start = Clock::now();
        check.reset();
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
        // Runs whatever the worker might still have queued; a stopped check must not deliver a
        // message afterwards.
        calls.RunPending();
        EXPECT_TRUE(window.m_Received.empty());
    }
    // While the window is disabled by a modal dialog.
    {
        LoopbackServer server(LoopbackServer::Mode::Answer, "1.2.4");
        HxWindowCallQueue calls;
        NotifiedWindow window(calls);
        // Set before Start, so the worker cannot find the window enabled and post at once.
        window.m_Enabled = false;
        auto check = std::make_unique<HxCheckVersionOnline>();
        check->SetUrl(server.Url());
        check->SetApplicationVersion("1.2.3");
        check->SetWindowToNotify(&window);
        ASSERT_NE(0, check->Start());
        // The answer has been read once the server saw the request; the worker then waits.
        for (int i = 0; i < 600 && server.RequestLines().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Leaves time to read the answer and reach the wait for the window; the thread must then
        // still be running.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        EXPECT_FALSE(check->WaitForThread(0));
        const auto start = Clock::now();
        check.reset();
        // The stop has to cut the wait short, as the window stays disabled throughout.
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
    // The thread must neither end nor post while the window is disabled, although the pump keeps
    // running its calls.
    EXPECT_FALSE(PumpUntilEnded(check, calls, std::chrono::milliseconds(1500)));
    EXPECT_TRUE(window.m_Received.empty());
    // Enabling the window is all that is needed: the same check goes on and posts once, without a
    // second Start.
    window.m_Enabled = true;
    ASSERT_TRUE(PumpUntilEnded(check, calls, std::chrono::seconds(30)));
    ASSERT_EQ(1u, window.m_Received.size());
}

TEST(HxCheckVersionOnline, RequestAddress)
{
    // The query parameter is there even when its value is empty.
    EXPECT_EQ("http://h/v?query=", HxCheckVersionOnline::BuildRequestUrl("http://h/v", ""));
    EXPECT_EQ("http://h/v?query=a%20b&c=d/e?f:g@h",
              HxCheckVersionOnline::BuildRequestUrl("http://h/v", "a b&c=d/e?f:g@h"));
    // Escaping works byte by byte: the two UTF-8 bytes C3 A4 of one letter give %C3%A4, and the
    // line feed gives %0A with two digits.
    EXPECT_EQ("http://h/v?query=%C3%A4%0A%22%3C%3E%5C",
              HxCheckVersionOnline::BuildRequestUrl("http://h/v", "\xC3\xA4\n\"<>\\"));
}

} // namespace HxCheckVersionOnlineTests
