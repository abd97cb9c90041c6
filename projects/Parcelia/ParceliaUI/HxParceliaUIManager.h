#pragma once

#include "HxFinalMapWatcher.h"
#include "LandweaveMFCUISDK/HxUIManager.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <sigc++/trackable.h>

#include <cstdint>
#include <string>
#include <vector>

class wxMDIChildFrame;

namespace Parcelia
{

/// The land-system user interface's manager base: the simulation's start and end time.
class HxParceliaUIManagerBase : public HxUIManager
{
public:
    ~HxParceliaUIManagerBase() override;
    void InitUI() override;

    boost::posix_time::ptime m_StartTime;
    boost::posix_time::ptime m_EndTime;
};

/// The one manager of the land-system user interface: registers and opens the main window, names
/// the block type it serves, tells the user after a pass whether the run produced the final
/// land-use map, and keeps the map sample and highlight colour that the pages share.
///
/// One object per process (`Instance`), reused by every project opened while the plug-in is loaded.
/// Window thread only.
class HxParceliaUIManager : public HxParceliaUIManagerBase, public sigc::trackable
{
public:
    /// The process's manager, made on first use.
    static HxParceliaUIManager& Instance();
    /// The map sample of `manager` when it is the land-system manager, else the process manager's.
    static std::vector<std::vector<std::vector<double>>>& CurrentSampleOf(HxUIManager* manager);

    HxParceliaUIManager();
    ~HxParceliaUIManager() override;

    /// The base set-up, the block name, the final map's port bound in the controller's block and the
    /// main window shown at (0, 0) sized 1100 x 600. Without a controller the port stays unbound;
    /// without a frame no window is made.
    void InitUI() override;

    /// The main window's factory: a new main window in the host's frame, group 0 and page "0,0"
    /// shown, recorded under "MainWindow"; null without a frame.
    wxMDIChildFrame* CreateMainWindow(std::string name);

    const HxFinalMapWatcher& GetFinalMapWatcher() const { return m_FinalMapWatcher; }

    /// Red 136, green 227, blue 247 as 0x00BBGGRR: the colour of highlighted grid cells.
    std::uint32_t m_HighlightColour;
    /// The map sample of the sampling page: per land-use class, one column per sampled map.
    std::vector<std::vector<std::vector<double>>> m_CurrentSample;

private:
    HxFinalMapWatcher m_FinalMapWatcher;
};

} // namespace Parcelia
