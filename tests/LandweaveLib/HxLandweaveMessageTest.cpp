/*
 * Checks the calls through which library code talks to the application's main window, either
 * posting a message or sending one and waiting for its answer. A test registers a window of its
 * own, makes calls, and looks at the recorded message ids, arguments and payloads or at the values
 * that come back. The registered window is state shared by all calls, so the fixture clears it
 * around each test. The last test adds a worker thread, whose request must wait until the window
 * thread handles it.
 */
#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxWindowCallQueue.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace HxLandweaveMessageTests
{

using namespace LandweaveLib;
using boost::gregorian::date;
using boost::posix_time::ptime;

namespace
{

// Only an upper limit for waits that should end much sooner; it keeps a broken test from hanging,
// and a passing one does not use it up.
constexpr auto kPatience = std::chrono::seconds(30);

// Records every message and answers sends through a replaceable handler.
class RecordingWindow : public HxHostWindow
{
public:
    struct Record
    {
        bool sent;
        unsigned int id;
        std::intptr_t wParam;
        std::intptr_t lParam;
        std::any payload;
    };

    std::intptr_t Send(HxWindowMessage& message) override
    {
        // The handler runs before the message is recorded, so a record shows the payload as the
        // handler left it. Without a handler the answer is 0.
        const std::intptr_t answer = handler ? handler(message) : 0;
        // The payload is copied, not moved, because the sender still reads its answer from the
        // message.
        records.push_back({true, message.m_Id, message.m_WParam, message.m_LParam, message.m_Payload});
        return answer;
    }
    void Post(HxWindowMessage message) override
    {
        // A posted message belongs to the window and nobody reads it afterwards, so its payload
        // can be moved. The handler is not asked.
        records.push_back({false, message.m_Id, message.m_WParam, message.m_LParam, std::move(message.m_Payload)});
    }

    std::function<std::intptr_t(HxWindowMessage&)> handler;
    std::vector<Record> records;
};

class HxLandweaveMessage : public ::testing::Test
{
protected:
    // The windows are local variables of the tests. Without the reset a later call could reach one
    // that no longer exists, also after a test that stopped early.
    void SetUp() override { HxPostLandweaveMessage::ResetMainWindow(); }
    void TearDown() override { HxPostLandweaveMessage::ResetMainWindow(); }
};

// Three different times, so that a call returning the wrong one of them is noticed.
const ptime kStart(date(2000, 1, 1));
const ptime kNow(date(2010, 6, 1));
const ptime kEnd(date(2030, 1, 1));
const ptime kNotATime(boost::posix_time::not_a_date_time);

std::intptr_t FillTimes(HxWindowMessage& message)
{
    // The cast to a reference changes the payload in place, in the order start, current, end. It
    // throws if the message carries something else.
    std::any_cast<HxSimulationTimes&>(message.m_Payload) = {kStart, kNow, kEnd};
    return 1;
}

} // namespace

TEST_F(HxLandweaveMessage, WithoutAWindowEveryRequestAnswersItsNeutralValue)
{
    // A window registered and forgotten again receives nothing.
    RecordingWindow forgotten;
    // Answers 1 to everything, so a request that still reached this window could show up as a true
    // result as well as a record.
    forgotten.handler = [](HxWindowMessage&) { return std::intptr_t{1}; };
    HxPostLandweaveMessage::SetMainWindow(forgotten);
    HxPostLandweaveMessage::ResetMainWindow();

    HxPostLandweaveMessage::UpdateScenarioList();
    HxPostLandweaveMessage::SetMessageText(57345u);
    HxPostLandweaveMessage::SetMessageText("Loading", HxPostLandweaveMessage::ESecondPane);
    HxPostLandweaveMessage::SetMessageText(std::string("Loading"));
    EXPECT_EQ("", HxSendLandweaveMessage::GetLegendsDirectory());
    EXPECT_EQ(kNotATime, HxSendLandweaveMessage::GetSimulationStartTime());
    EXPECT_EQ(kNotATime, HxSendLandweaveMessage::GetSimulationTime());
    EXPECT_EQ(kNotATime, HxSendLandweaveMessage::GetSimulationEndTime());
    // Without a window both variables keep what the caller put in. A window that answers without
    // times sets them to not-a-date-time instead, as a later test shows.
    ptime start = kNow, end = kNow;
    HxSendLandweaveMessage::GetSimulationStartAndEndTime(start, end);
    EXPECT_EQ(kNow, start);
    EXPECT_EQ(kNow, end);
    EXPECT_EQ(nullptr, HxSendLandweaveMessage::GetSimulationEngine());
    // No engine object lies behind this reference; nothing may read through it.
    HxSendLandweaveMessage::ReleaseSimulationEngine(*reinterpret_cast<HxSimulationEngine*>(&start));
    EXPECT_FALSE(HxSendLandweaveMessage::IsSimulationCalculating());
    HxSendLandweaveMessage::SetModified();
    EXPECT_FALSE(HxSendLandweaveMessage::LoadMasterScenario(0));
    EXPECT_FALSE(HxSendLandweaveMessage::SaveMasterScenario(0));
    EXPECT_FALSE(HxSendLandweaveMessage::SaveActiveSubScenario(0));
    EXPECT_TRUE(forgotten.records.empty());
}

TEST_F(HxLandweaveMessage, EachRequestUsesItsMessageAndArguments)
{
    RecordingWindow window;
    window.handler = [](HxWindowMessage&) { return std::intptr_t{1}; };
    HxPostLandweaveMessage::SetMainWindow(window);
    int engineStandIn = 0;
    // Only the address matters: it has to travel unchanged as a message argument.
    auto* engine = reinterpret_cast<HxSimulationEngine*>(&engineStandIn);
    int module = 0;

    const struct
    {
        std::function<void()> call;
        // True for a message that waits for an answer, false for one that is posted. Status texts
        // and the scenario list update are posted, the others are sent.
        bool sent;
        // The ids appear in hexadecimal and in decimal; 0x8042 and 32834 are the same number, as
        // are 0x8043 and 32835.
        unsigned int id;
        // Tells apart calls that share an id: saving the master scenario passes 0, saving the
        // active sub-scenario 1. It also carries the address of the module or of the engine to
        // release.
        std::intptr_t wParam;
        // Holds the text id, the pane or the scenario index, depending on the call. For the engine
        // message 1 asks for the engine and 0 gives it back.
        std::intptr_t lParam;
    } cases[] = {
        {[&] { HxPostLandweaveMessage::SetMessageText(123u, &module); }, false, 0x8042,
         reinterpret_cast<std::intptr_t>(&module), 123},
        {[] { HxPostLandweaveMessage::SetMessageText(57345u); }, false, 32834, 0, 57345},
        {[] { HxPostLandweaveMessage::SetMessageText("a", HxPostLandweaveMessage::ESecondPane); }, false, 0x8043, 0,
         1},
        {[] { HxPostLandweaveMessage::SetMessageText(std::string("b")); }, false, 32835, 0, 0},
        {[] { HxSendLandweaveMessage::GetLegendsDirectory(); }, true, 0x8044, 0, 0},
        {[] { HxSendLandweaveMessage::GetSimulationTime(); }, true, 0x8047, 0, 0},
        {[] { HxPostLandweaveMessage::UpdateScenarioList(); }, false, 0x8048, 0, 0},
        {[] { HxSendLandweaveMessage::GetSimulationEngine(); }, true, 0x8049, 0, 1},
        {[&] { HxSendLandweaveMessage::ReleaseSimulationEngine(*engine); }, true, 0x8049,
         reinterpret_cast<std::intptr_t>(engine), 0},
        {[] { HxSendLandweaveMessage::IsSimulationCalculating(); }, true, 0x804B, 0, 0},
        {[] { HxSendLandweaveMessage::SetModified(); }, true, 0x804C, 0, 0},
        {[] { static_cast<void>(HxSendLandweaveMessage::LoadMasterScenario(2)); }, true, 0x804D, 0, 2},
        {[] { static_cast<void>(HxSendLandweaveMessage::SaveMasterScenario(3)); }, true, 0x804E, 0, 3},
        {[] { static_cast<void>(HxSendLandweaveMessage::SaveActiveSubScenario(3)); }, true, 0x804E, 1, 3},
    };
    for (const auto& c : cases)
    {
        window.records.clear();
        c.call();
        // Each call must produce exactly one message; stopping here also protects the access to
        // the first record.
        ASSERT_EQ(1u, window.records.size()) << std::hex << c.id;
        const RecordingWindow::Record& record = window.records[0];
        EXPECT_EQ(c.sent, record.sent) << std::hex << c.id;
        EXPECT_EQ(c.id, record.id);
        EXPECT_EQ(c.wParam, record.wParam) << std::hex << c.id;
        EXPECT_EQ(c.lParam, record.lParam) << std::hex << c.id;
    }
}

TEST_F(HxLandweaveMessage, StatusTextsTravelAsOwnedCopies)
{
    RecordingWindow window;
    HxPostLandweaveMessage::SetMainWindow(window);
    // An empty text is still posted as a message of its own.
    HxPostLandweaveMessage::SetMessageText("", HxPostLandweaveMessage::ESecondPane);
    {
        // The string is destroyed at the end of this block, before the payload is read, so the
        // message must hold its own copy and not a pointer.
        const std::string text = "Simulation finished";
        HxPostLandweaveMessage::SetMessageText(text);
    }
    ASSERT_EQ(2u, window.records.size());
    EXPECT_EQ("", std::any_cast<std::string>(window.records[0].payload));
    EXPECT_EQ(1, window.records[0].lParam);
    EXPECT_EQ("Simulation finished", std::any_cast<std::string>(window.records[1].payload));
    EXPECT_EQ(0, window.records[1].lParam);
}

TEST_F(HxLandweaveMessage, AnswersComeBackFromTheWindow)
{
    RecordingWindow window;
    HxPostLandweaveMessage::SetMainWindow(window);
    int engineStandIn = 0;
    auto* engine = reinterpret_cast<HxSimulationEngine*>(&engineStandIn);
    window.handler = [engine](HxWindowMessage& message) -> std::intptr_t {
        switch (message.m_Id)
        {
        // The directory comes back in the payload, and the returned 0 does not count against it.
        case WM_LANDWEAVE_GET_LEGENDS_DIRECTORY:
            message.m_Payload = std::string("/projects/land/legends");
            return 0;
        case WM_LANDWEAVE_GET_SIMULATION_TIMES: return FillTimes(message);
        case WM_LANDWEAVE_SIMULATION_ENGINE:
            return message.m_LParam == 1 ? reinterpret_cast<std::intptr_t>(engine) : 0;
        case WM_LANDWEAVE_IS_SIMULATION_CALCULATING: return 1;
        case WM_LANDWEAVE_LOAD_MASTER_SCENARIO: return message.m_LParam == 1 ? 1 : 0;
        // The answer 5 must count as success: any value other than 0 becomes true. The
        // sub-scenario save gets it because it passes 1 here, while the master save gets 0.
        case WM_LANDWEAVE_SAVE_SCENARIO: return message.m_WParam == 1 ? 5 : 0;
        default: return 0;
        }
    };
    EXPECT_EQ("/projects/land/legends", HxSendLandweaveMessage::GetLegendsDirectory());
    EXPECT_EQ(kStart, HxSendLandweaveMessage::GetSimulationStartTime());
    EXPECT_EQ(kNow, HxSendLandweaveMessage::GetSimulationTime());
    EXPECT_EQ(kEnd, HxSendLandweaveMessage::GetSimulationEndTime());
    ptime start, end;
    // Forgets the earlier requests, so that the count below shows both times coming from a single
    // message.
    window.records.clear();
    HxSendLandweaveMessage::GetSimulationStartAndEndTime(start, end);
    EXPECT_EQ(1u, window.records.size());
    EXPECT_EQ(kStart, start);
    EXPECT_EQ(kEnd, end);
    EXPECT_EQ(engine, HxSendLandweaveMessage::GetSimulationEngine());
    EXPECT_TRUE(HxSendLandweaveMessage::IsSimulationCalculating());
    EXPECT_TRUE(HxSendLandweaveMessage::LoadMasterScenario(1));
    EXPECT_FALSE(HxSendLandweaveMessage::LoadMasterScenario(2));
    EXPECT_TRUE(HxSendLandweaveMessage::SaveActiveSubScenario(0));
    EXPECT_FALSE(HxSendLandweaveMessage::SaveMasterScenario(0));
}

TEST_F(HxLandweaveMessage, AHostWithoutProjectLeavesTheTimesUnset)
{
    RecordingWindow window;
    HxPostLandweaveMessage::SetMainWindow(window);
    window.handler = [](HxWindowMessage& message) -> std::intptr_t {
        if (message.m_Id != WM_LANDWEAVE_GET_SIMULATION_TIMES)
            return 0;
        // The record arrives pre-filled with not-a-date-time.
        const auto& times = std::any_cast<HxSimulationTimes&>(message.m_Payload);
        // The handler only looks at the record and leaves it as it is, so the caller receives the
        // pre-filled values.
        return times[0].is_not_a_date_time() && times[1].is_not_a_date_time() && times[2].is_not_a_date_time()
                   ? 0
                   : 99;
    };
    EXPECT_EQ(kNotATime, HxSendLandweaveMessage::GetSimulationTime());
    // Starting from a real time shows that both variables are overwritten, unlike in the case
    // without a window.
    ptime start = kNow, end = kNow;
    HxSendLandweaveMessage::GetSimulationStartAndEndTime(start, end);
    EXPECT_EQ(kNotATime, start);
    EXPECT_EQ(kNotATime, end);
    // The handler put no directory into the payload, which gives an empty string.
    EXPECT_EQ("", HxSendLandweaveMessage::GetLegendsDirectory());
}

TEST_F(HxLandweaveMessage, ARequestFromAWorkerWaitsForTheWindowThread)
{
    // The main window of a host whose window thread is this test's thread.
    class MainWindow : public HxWindowThreadHostWindow
    {
    public:
        HxWindowCallQueue calls;
        // Counts handled time requests. It needs no lock because the handler runs only on the
        // window thread.
        int times = 0;

    protected:
        std::intptr_t HandleMessage(HxWindowMessage& message) override
        {
            if (message.m_Id == WM_LANDWEAVE_GET_SIMULATION_TIMES)
            {
                ++times;
                return FillTimes(message);
            }
            return 0;
        }
        // Only stores the call; it runs when the test empties the queue, which takes the place of
        // a message loop.
        void QueueOnWindowThread(std::function<void()> call) override { calls.Add(std::move(call)); }
    };

    MainWindow window;
    HxPostLandweaveMessage::SetMainWindow(window);
    std::future<ptime> answer =
        std::async(std::launch::async, [] { return HxSendLandweaveMessage::GetSimulationTime(); });
    // The queue has not been run yet, so the worker has to be still waiting; the count of 0 below
    // confirms that it did not handle the request itself.
    EXPECT_EQ(std::future_status::timeout, answer.wait_for(std::chrono::milliseconds(50)));
    EXPECT_EQ(0, window.times);
    // Waits for the worker's request to arrive and runs it here; 1 is the number of calls run.
    EXPECT_EQ(1u, window.calls.WaitAndRun(kPatience));
    // Checked before get(), which would otherwise block without a limit if no answer came.
    ASSERT_EQ(std::future_status::ready, answer.wait_for(kPatience));
    EXPECT_EQ(kNow, answer.get());

    // On the window thread itself the request is answered at once.
    EXPECT_EQ(kEnd, HxSendLandweaveMessage::GetSimulationEndTime());
    EXPECT_EQ(2, window.times);

    // A status text posted to a window that goes away before its turn is freed with the message.
    HxPostLandweaveMessage::SetMessageText("never shown");
    // Posting puts the message into the queue even on the window thread, where a sent request is
    // handled directly.
    EXPECT_EQ(1u, window.calls.PendingCount());
    // Unregisters the window while the call is still pending; the window and its queue are
    // destroyed right after, before the fixture's own reset.
    HxPostLandweaveMessage::ResetMainWindow();
}

} // namespace HxLandweaveMessageTests
