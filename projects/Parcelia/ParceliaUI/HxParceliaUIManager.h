#pragma once

#include "HxFinalMapWatcher.h"
#include "HxGridsift.h"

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
    /// The value types of the columns of that sample.
    static std::vector<HxSampleValueType>& CurrentSampleTypesOf(HxUIManager* manager);
    /// The folder of the open project's file as `manager` knows it; empty when it knows none.
    static std::string ProjectFolderOf(HxUIManager* manager);

    HxParceliaUIManager();
    ~HxParceliaUIManager() override;

    /// The base set-up, the block name, the final map's port bound in the controller's block and the
    /// main window shown at (0, 0) sized 1100 x 600. Without a controller the port stays unbound;
    /// without a frame no window is made.
    void InitUI() override;

    /// The main window's factory: a new main window in the host's frame, group 0 and page "0,0"
    /// shown, recorded under "MainWindow"; null without a frame.
    wxMDIChildFrame* CreateMainWindow(std::string name);

    /// The base's reading and writing of the plug-in's settings, noting the folder of the project file
    /// they come from or go to: the open project's, since a project written elsewhere is the open
    /// one from then on.
    bool OnRead(const xercesc::DOMElement* element) override;
    bool OnWrite(xercesc::DOMElement* element) const override;
    /// The base's clean-up; the final map's watcher lets the model go and the project's folder is
    /// forgotten.
    void Cleanup() override;
    /// The pages' words for the land-system block's files (`DescribeBlockFile`); the base's for
    /// other blocks.
    std::string DescribeModelFile(const std::string& block, const std::string& description) const override;
    const std::string& GetProjectFolder() const { return m_ProjectFolder; }

    const HxFinalMapWatcher& GetFinalMapWatcher() const { return m_FinalMapWatcher; }

    /// Red 136, green 227, blue 247 as 0x00BBGGRR: the colour of highlighted grid cells.
    std::uint32_t m_HighlightColour;
    /// The map sample of the sampling page: per land-use class, one column per sampled map.
    std::vector<std::vector<std::vector<double>>> m_CurrentSample;
    /// The value type of each column of `m_CurrentSample`'s sets.
    std::vector<HxSampleValueType> m_CurrentSampleTypes;

private:
    HxFinalMapWatcher m_FinalMapWatcher;
    mutable std::string m_ProjectFolder;
};

} // namespace Parcelia
