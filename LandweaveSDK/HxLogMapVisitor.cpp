/*
 * Exports selected maps to files at selected moments of a run. Connect subscribes LogMapItems to
 * the controller's step signal; at a chosen moment it has the controller traverse its maps, whose
 * Visit calls end in LogMap. Settings come in through a shared copy under a mutex, and each step
 * works on its own copy. Failed exports are gathered during the traversal and shown in one message
 * after it.
 */
#include "LandweaveSDK/HxLogMapVisitor.h"
#include "LandweaveLib/HxControlCharacters.h"

#include "LandweaveLib/HxFileFailureReason.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxMap.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxTimeUtil.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxNetworkMapElement.h"
#include "LandweaveSDK/HxRasterMapElement.h"
#include "LandweaveSDK/HxSimulationProgress.h"

#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <cstdint>

using LandweaveLib::File::ReplaceInvalidFileSystemCharacters;
namespace TimeUtil = LandweaveLib::TimeUtil;

// The extensions and the time format keep their values; only the selection, the folder and the
// moments are emptied.
void HxLogMapVisitor::Settings::Clear()
{
    m_MapsToLog.clear();
    m_OutputFolder.clear();
    m_LogMoments.clear();
}

HxLogMapVisitor::HxLogMapVisitor() : m_Controller(nullptr), m_Progress(nullptr) {}

HxLogMapVisitor::~HxLogMapVisitor()
{
    HxLogMapVisitor::Disconnect();
}

void HxLogMapVisitor::Visit(HxNetworkMapElement& element)
{
    LogMap(element, m_WorkingSettings.m_NetworkExtension);
}

void HxLogMapVisitor::Visit(HxRasterMapElement& element)
{
    LogMap(element, m_WorkingSettings.m_RasterExtension);
}

void HxLogMapVisitor::Clear()
{
    Disconnect();
    boost::mutex::scoped_lock lock(m_SettingsMutex);
    m_SharedSettings.Clear();
}

bool HxLogMapVisitor::Connect(HxModelController& controller)
{
    // Without this a second Connect would leave the old slot in place, and each step would be
    // logged twice.
    if (IsConnected())
        Disconnect();
    m_Controller = &controller;
    // A new connection tells of failures afresh, even for paths reported before.
    m_Told.clear();
    // Built before the old object is deleted, so that m_Progress stays valid if the constructor
    // throws.
    LandweaveSDK::HxSimulationProgress* progress =
        new LandweaveSDK::HxSimulationProgress(controller.m_Progress);
    delete m_Progress;
    m_Progress = progress;
    // A pointer to the virtual member calls through the virtual table, so that a derived log's own
    // cycle runs; the slot is tracked, so it ends with the visitor.
    m_StepConnection = controller.m_StepDone.connect(sigc::mem_fun(*this, &HxLogMapVisitor::LogMapItems));
    return IsConnected();
}

void HxLogMapVisitor::Disconnect()
{
    // The signal is cut first, so that no later step reaches the progress object or the controller
    // given up below.
    m_StepConnection.disconnect();
    delete m_Progress;
    m_Progress = nullptr;
    m_Controller = nullptr;
}

void HxLogMapVisitor::LogMapItems(boost::posix_time::ptime t, HxModelController::ComputationPhase /*phase*/)
{
    {
        // The lock covers only the copy: SetSettings need not wait for a long export, and a change
        // made meanwhile takes effect at the next step.
        boost::mutex::scoped_lock lock(m_SettingsMutex);
        m_WorkingSettings = m_SharedSettings;
    }
    const std::vector<boost::posix_time::ptime>& moments = m_WorkingSettings.m_LogMoments;
    // Moments must equal a step's time exactly; one that falls between two steps is not logged.
    if (std::find(moments.begin(), moments.end(), t) == moments.end())
        return;
    if (m_Controller == nullptr)
        return;

    std::string moment;
    switch (m_WorkingSettings.m_TimeFormat)
    {
    case 0:
        moment = TimeUtil::ConvertTimeToString(t, TimeUtil::TimeFormatYear);
        break;
    case 1:
        moment = TimeUtil::ConvertTimeToString(t, TimeUtil::TimeFormatDate);
        break;
    default:
        moment = TimeUtil::ConvertTimeToString(t, TimeUtil::TimeFormatDateTime);
        break;
    }
    // A colon is not allowed in Windows file names: 12:30:00 becomes 12_30_00.
    std::replace(moment.begin(), moment.end(), ':', '_');
    m_MomentSuffix = "_" + moment;

    // Counts the selected maps, not the blocks: two blocks with 3 and 2 maps give 5 progress
    // steps, one for each LogMap call that gets as far as exporting.
    std::size_t count = 0;
    for (const auto& block : m_WorkingSettings.m_MapsToLog)
        count += block.second.size();

    if (m_Progress != nullptr)
        m_Progress->Reset("Logging maps", static_cast<std::int32_t>(count), "");
    m_Failures.clear();
    try
    {
        m_Controller->TraverseMaps(*this);
    }
    catch (...)
    {
        // Progress is closed on this path too, before the exception goes on to the caller.
        if (m_Progress != nullptr)
            m_Progress->Completed();
        throw;
    }
    if (m_Progress != nullptr)
        m_Progress->Completed();
    if (!m_Failures.empty())
    {
        std::string text = "These maps could not be logged:";
        for (const std::string& failure : m_Failures)
            text += "\n" + failure;
        text += "\nThe run goes on without them.";
        m_Failures.clear();
        LandweaveLib::UI::ShowMessageBox(text, std::string(),
                                         LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONEXCLAMATION);
    }
}

HxLogMapVisitor::Settings HxLogMapVisitor::GetSettings() const
{
    // The lock lasts until the returned copy has been made.
    boost::mutex::scoped_lock lock(m_SettingsMutex);
    return m_SharedSettings;
}

void HxLogMapVisitor::SetSettings(const Settings& settings)
{
    boost::mutex::scoped_lock lock(m_SettingsMutex);
    m_SharedSettings = settings;
}

void HxLogMapVisitor::LogMap(const HxMapElement& element, const std::string& extension)
{
    const HxElementaryModelBlock* block = element.GetModelBlock();
    if (block == nullptr)
        return;
    // Both the block id and the map's own id must be selected. Unselected maps leave here without
    // a progress step, since the total does not include them.
    const auto selected = m_WorkingSettings.m_MapsToLog.find(block->GetXmlID());
    if (selected == m_WorkingSettings.m_MapsToLog.end() || selected->second.count(element.GetID()) == 0)
        return;

    // The block id is a folder and the rest one file name below it: neither may hold a separator, and
    // the folder may not be "." or "..", so that nothing lands outside the output folder.
    const std::string folder = ReplaceInvalidFileSystemCharacters(block->GetXmlID());
    if (folder.empty() || folder == "." || folder == "..")
        return;
    const std::string fileName =
        ReplaceInvalidFileSystemCharacters(element.GetDisplayName() + m_MomentSuffix + extension);
    const boost::filesystem::path path =
        boost::filesystem::path(m_WorkingSettings.m_OutputFolder) / folder / fileName;
    // The export is tried each time, but a path's failure is listed once per connection. With the
    // year format, two moments in one year give the same path, so a second failure there stays
    // silent.
    if (!element.GetMap().Export(LandweaveLib::File::HxFileName(path)) && m_Told.insert(path.string()).second)
        m_Failures.push_back("'" + LandweaveLib::EscapeControlCharacters(path.string()) +
                             "': " + LandweaveLib::IO::WriteFailureReason(path.string()));
    if (m_Progress != nullptr)
        m_Progress->Next("");
}
