#pragma once

#include "LandweaveLib/HxHostWindow.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <array>
#include <string>

/// The simulation engine of the modelling framework; this channel only hands its address around.
class HxSimulationEngine;

namespace LandweaveLib
{

// The requests of the libraries to the host's main window.
constexpr unsigned int WM_LANDWEAVE_STATUS_TEXT_BY_ID = WM_APP + 0x42; ///< posted; w module, l string id
constexpr unsigned int WM_LANDWEAVE_STATUS_TEXT = WM_APP + 0x43;       ///< posted; payload std::string, l pane
constexpr unsigned int WM_LANDWEAVE_GET_LEGENDS_DIRECTORY = WM_APP + 0x44; ///< sent; answer payload std::string
constexpr unsigned int WM_LANDWEAVE_GET_SIMULATION_TIMES = WM_APP + 0x47;  ///< sent; payload HxSimulationTimes
constexpr unsigned int WM_LANDWEAVE_UPDATE_SCENARIO_LIST = WM_APP + 0x48;  ///< posted
constexpr unsigned int WM_LANDWEAVE_SIMULATION_ENGINE = WM_APP + 0x49; ///< sent; get (0, 1), release (engine, 0)
constexpr unsigned int WM_LANDWEAVE_IS_SIMULATION_CALCULATING = WM_APP + 0x4B; ///< sent
constexpr unsigned int WM_LANDWEAVE_SET_MODIFIED = WM_APP + 0x4C;              ///< sent
constexpr unsigned int WM_LANDWEAVE_LOAD_MASTER_SCENARIO = WM_APP + 0x4D;      ///< sent; l scenario index
constexpr unsigned int WM_LANDWEAVE_SAVE_SCENARIO = WM_APP + 0x4E; ///< sent; w 0 master, 1 sub-scenario; l index

// To the window that waits for the online version check.
constexpr unsigned int WM_LANDWEAVE_VERSION_CHECKED = WM_APP + 3000; ///< posted; payload the comparison

/// The payload of WM_LANDWEAVE_GET_SIMULATION_TIMES: start time, current simulation time, end time.
/// The sender fills it with not-a-date-time; a host with an open project fills it in place.
using HxSimulationTimes = std::array<boost::posix_time::ptime, 3>;

} // namespace LandweaveLib

/// Notifications from library code to the host's main window, and the registration of that window.
/// Posting returns at once from any thread; without a registered window nothing is posted.
///
/// Texts travel as the message's payload (a std::string), not as pointers, so nothing is left to
/// free when no window receives them.
class HxPostLandweaveMessage
{
public:
    /// The status-bar pane that shows a text.
    enum StatusBarPane
    {
        EMessagePane = 0,
        ESecondPane = 1
    };

    /// Registers the window that receives every request of the libraries. The host calls it once
    /// at start-up, before library code runs; the window must outlive its registration.
    static void SetMainWindow(LandweaveLib::HxHostWindow& wnd);
    /// Forgets the registered window; requests answer their neutral values again.
    static void ResetMainWindow();

    /// Posts WM_LANDWEAVE_UPDATE_SCENARIO_LIST.
    static void UpdateScenarioList();
    /// Posts WM_LANDWEAVE_STATUS_TEXT_BY_ID: the host shows string `resourceId` of `module` (of its
    /// own resources when `module` is null) in the message pane.
    static void SetMessageText(unsigned int resourceId, const void* module = nullptr);
    /// Posts WM_LANDWEAVE_STATUS_TEXT with a copy of `text` for `pane`; the host shows its idle text
    /// for an empty one.
    static void SetMessageText(const char* text, StatusBarPane pane = EMessagePane);
    static void SetMessageText(const std::string& text, StatusBarPane pane = EMessagePane);

private:
    friend class HxSendLandweaveMessage;
    static LandweaveLib::HxHostWindow* GetMainWnd();
    static void Post(unsigned int id, std::intptr_t wParam, std::intptr_t lParam, std::any payload = {});
};

/// Requests from library code to the host's main window, answered by the window thread. Callable
/// from any thread; a request from another thread waits until the window thread has answered, so
/// the window thread must never wait for a thread while that thread sends. Without a registered
/// window nothing is sent and every request answers its neutral value: an empty text,
/// not-a-date-time, null or false.
class HxSendLandweaveMessage
{
public:
    /// The legends folder of the open project; empty when there is none.
    static std::string GetLegendsDirectory();

    static boost::posix_time::ptime GetSimulationStartTime();
    static boost::posix_time::ptime GetSimulationTime();
    static boost::posix_time::ptime GetSimulationEndTime();
    /// Asks once for both; leaves them unchanged without a window.
    static void GetSimulationStartAndEndTime(boost::posix_time::ptime& start, boost::posix_time::ptime& end);

    /// The project's engine, or null; every engine obtained is given back with `ReleaseSimulationEngine`.
    static HxSimulationEngine* GetSimulationEngine();
    static void ReleaseSimulationEngine(HxSimulationEngine& engine);

    static bool IsSimulationCalculating();
    static void SetModified();
    [[nodiscard]] static bool LoadMasterScenario(int index);
    [[nodiscard]] static bool SaveMasterScenario(int index);
    [[nodiscard]] static bool SaveActiveSubScenario(int index);

private:
    static LandweaveLib::HxHostWindow* GetMainWnd();
    static std::intptr_t Send(LandweaveLib::HxHostWindow& window, unsigned int id, std::intptr_t wParam,
                              std::intptr_t lParam);
    /// The three times, as sent back by the window; all not-a-date-time without one.
    static bool GetSimulationTimes(LandweaveLib::HxSimulationTimes& times);
};
