/*
 * Passes status texts, queries and commands to the application's main window as HxWindowMessage
 * records. Both classes read the same atomic window pointer. HxPostLandweaveMessage uses the
 * window's Post and expects no answer, while HxSendLandweaveMessage uses Send and reads the answer
 * from the return value or from the message's payload. Without a registered window nothing is
 * sent.
 */
#include "LandweaveLib/HxLandweaveMessage.h"

#include <atomic>

using namespace LandweaveLib;

namespace
{

// Written once at start-up and read by every thread afterwards.
std::atomic<HxHostWindow*> s_pMainWnd{nullptr};

} // namespace

// Only the address is kept, so the window must outlive its registration.
void HxPostLandweaveMessage::SetMainWindow(HxHostWindow& wnd)
{
    s_pMainWnd.store(&wnd);
}

void HxPostLandweaveMessage::ResetMainWindow()
{
    s_pMainWnd.store(nullptr);
}

HxHostWindow* HxPostLandweaveMessage::GetMainWnd()
{
    return s_pMainWnd.load();
}

void HxPostLandweaveMessage::Post(unsigned int id, std::intptr_t wParam, std::intptr_t lParam, std::any payload)
{
    // The pointer is loaded once, so the null check and the call see the same window even if it is
    // reset in between.
    HxHostWindow* window = GetMainWnd();
    if (window == nullptr)
        return;
    HxWindowMessage message;
    message.m_Id = id;
    message.m_WParam = wParam;
    message.m_LParam = lParam;
    message.m_Payload = std::move(payload);
    window->Post(std::move(message));
}

void HxPostLandweaveMessage::UpdateScenarioList()
{
    Post(WM_LANDWEAVE_UPDATE_SCENARIO_LIST, 0, 0);
}

void HxPostLandweaveMessage::SetMessageText(unsigned int resourceId, const void* module)
{
    // The module pointer travels as an integer in wParam and the resource id in lParam; the
    // receiver has to cast in the same way.
    Post(WM_LANDWEAVE_STATUS_TEXT_BY_ID, reinterpret_cast<std::intptr_t>(module), resourceId);
}

void HxPostLandweaveMessage::SetMessageText(const char* text, StatusBarPane pane)
{
    // Without a window no copy is made.
    if (GetMainWnd() == nullptr)
        return;
    // The text is copied into the payload, so the caller's buffer may go away before the message
    // is handled. A null text becomes an empty one.
    Post(WM_LANDWEAVE_STATUS_TEXT, 0, pane, std::string(text != nullptr ? text : ""));
}

void HxPostLandweaveMessage::SetMessageText(const std::string& text, StatusBarPane pane)
{
    if (GetMainWnd() == nullptr)
        return;
    Post(WM_LANDWEAVE_STATUS_TEXT, 0, pane, text);
}

HxHostWindow* HxSendLandweaveMessage::GetMainWnd()
{
    return HxPostLandweaveMessage::GetMainWnd();
}

std::intptr_t HxSendLandweaveMessage::Send(HxHostWindow& window, unsigned int id, std::intptr_t wParam,
                                           std::intptr_t lParam)
{
    HxWindowMessage message;
    message.m_Id = id;
    message.m_WParam = wParam;
    message.m_LParam = lParam;
    return window.Send(message);
}

std::string HxSendLandweaveMessage::GetLegendsDirectory()
{
    HxHostWindow* window = GetMainWnd();
    if (window == nullptr)
        return std::string();
    HxWindowMessage message;
    message.m_Id = WM_LANDWEAVE_GET_LEGENDS_DIRECTORY;
    window->Send(message);
    // The window answers by filling the payload of this very message. The pointer form of any_cast
    // gives null instead of throwing when the payload is empty or of another type.
    const std::string* folder = std::any_cast<std::string>(&message.m_Payload);
    return folder != nullptr ? *folder : std::string();
}

// True means only that a window was asked. Index 0 is the start, 1 the simulation time and 2 the
// end; without an answer they stay not_a_date_time.
bool HxSendLandweaveMessage::GetSimulationTimes(HxSimulationTimes& times)
{
    times.fill(boost::posix_time::ptime(boost::posix_time::not_a_date_time));
    HxHostWindow* window = GetMainWnd();
    if (window == nullptr)
        return false;
    HxWindowMessage message;
    message.m_Id = WM_LANDWEAVE_GET_SIMULATION_TIMES;
    message.m_Payload = times;
    window->Send(message);
    // The answer says only whether a project is open; the record is what counts.
    if (const HxSimulationTimes* answered = std::any_cast<HxSimulationTimes>(&message.m_Payload))
        times = *answered;
    return true;
}

boost::posix_time::ptime HxSendLandweaveMessage::GetSimulationStartTime()
{
    HxSimulationTimes times;
    GetSimulationTimes(times);
    return times[0];
}

boost::posix_time::ptime HxSendLandweaveMessage::GetSimulationTime()
{
    HxSimulationTimes times;
    GetSimulationTimes(times);
    return times[1];
}

boost::posix_time::ptime HxSendLandweaveMessage::GetSimulationEndTime()
{
    HxSimulationTimes times;
    GetSimulationTimes(times);
    return times[2];
}

// Without a window both arguments keep the caller's values, unlike the single getters, which
// return not_a_date_time.
void HxSendLandweaveMessage::GetSimulationStartAndEndTime(boost::posix_time::ptime& start,
                                                          boost::posix_time::ptime& end)
{
    HxSimulationTimes times;
    if (!GetSimulationTimes(times))
        return;
    start = times[0];
    end = times[2];
}

HxSimulationEngine* HxSendLandweaveMessage::GetSimulationEngine()
{
    HxHostWindow* window = GetMainWnd();
    if (window == nullptr)
        return nullptr;
    // The same message serves both directions: lParam 1 asks for the engine, lParam 0 with the
    // engine's address in wParam gives it back through ReleaseSimulationEngine.
    return reinterpret_cast<HxSimulationEngine*>(Send(*window, WM_LANDWEAVE_SIMULATION_ENGINE, 0, 1));
}

void HxSendLandweaveMessage::ReleaseSimulationEngine(HxSimulationEngine& engine)
{
    if (HxHostWindow* window = GetMainWnd())
        Send(*window, WM_LANDWEAVE_SIMULATION_ENGINE, reinterpret_cast<std::intptr_t>(&engine), 0);
}

bool HxSendLandweaveMessage::IsSimulationCalculating()
{
    HxHostWindow* window = GetMainWnd();
    return window != nullptr && Send(*window, WM_LANDWEAVE_IS_SIMULATION_CALCULATING, 0, 0) != 0;
}

void HxSendLandweaveMessage::SetModified()
{
    if (HxHostWindow* window = GetMainWnd())
        Send(*window, WM_LANDWEAVE_SET_MODIFIED, 0, 0);
}

bool HxSendLandweaveMessage::LoadMasterScenario(int index)
{
    HxHostWindow* window = GetMainWnd();
    return window != nullptr && Send(*window, WM_LANDWEAVE_LOAD_MASTER_SCENARIO, 0, index) != 0;
}

bool HxSendLandweaveMessage::SaveMasterScenario(int index)
{
    HxHostWindow* window = GetMainWnd();
    // wParam tells the two save requests apart: 0 for the master scenario, 1 for the active
    // sub-scenario.
    return window != nullptr && Send(*window, WM_LANDWEAVE_SAVE_SCENARIO, 0, index) != 0;
}

bool HxSendLandweaveMessage::SaveActiveSubScenario(int index)
{
    HxHostWindow* window = GetMainWnd();
    return window != nullptr && Send(*window, WM_LANDWEAVE_SAVE_SCENARIO, 1, index) != 0;
}
