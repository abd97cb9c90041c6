/*
 * Decides what a button of the map log's settings does. Press picks the action, Check refuses or
 * asks in a fixed order, and Store copies the input into the caller's settings, so a refused
 * button leaves them unchanged. The moments are a working copy that reaches the settings only
 * through Store.
 */
#include "HxLogSettingsPresenter.h"

#include "LandweaveLib/HxMessageBox.h"

namespace UI = LandweaveLib::UI;

namespace
{
/// Whether the user lets logging be turned off, asked with `text`.
bool AllowsLoggingOff(const std::string& text)
{
    return UI::ShowMessageBox(text, std::string(), UI::MB_OKCANCEL | UI::MB_ICONINFORMATION) == UI::IDOK;
}

/// A simulation name is a folder below each block folder: it must not name another place.
bool LeavesItsFolder(const std::string& name)
{
    // The test for ".." matches anywhere in the name: "run..2" is refused as well as "..", while
    // "run.2" passes.
    return name.find_first_of("/\\") != std::string::npos || name.find("..") != std::string::npos ||
           name == ".";
}
} // namespace

HxLogSettingsPresenter::HxLogSettingsPresenter(HxXvcLogMapVisitor::Settings& settings, bool logging)
    : m_Settings(settings), m_Logging(logging), m_Action(logging ? LoggingOn : LoggingOff),
      m_Moments(settings.moments.begin(), settings.moments.end())
{
}

void HxLogSettingsPresenter::ResetMoments()
{
    // The settings change only when the dialog ends, so they still hold the moments it opened with.
    m_Moments = std::set<boost::posix_time::ptime>(m_Settings.moments.begin(), m_Settings.moments.end());
}

bool HxLogSettingsPresenter::IsTicked(const MapItem& item) const
{
    // Looks the block up with find, so that asking about a block without logged maps adds no entry
    // for it.
    const auto block = m_Settings.maps.find(HxAnimationSettingsPresenter::BlockId(item.blockText));
    return block != m_Settings.maps.end() && block->second.count(item.id) > 0;
}

bool HxLogSettingsPresenter::Press(Button button, const Input& input, Focus& focus)
{
    focus = NoFocus;
    if (button == TurnOff)
        m_Action = LoggingOff;
    else
    {
        // The action is set before the checks, which may themselves change it to off. The old
        // value is kept so that a refusal can put it back.
        const int action = m_Action;
        if (button == TurnOn)
            m_Action = LoggingOn;
        if (!Check(input, focus))
        {
            m_Action = action;
            return false;
        }
    }
    Store(input);
    return true;
}

bool HxLogSettingsPresenter::Check(const Input& input, Focus& focus)
{
    if (m_Moments.empty())
    {
        // This comes before the tests of file and name: once the user agrees to turn logging off,
        // neither is needed.
        if (!AllowsLoggingOff("You have selected no log moments.\nLogging will be turned off."))
            return false;
        m_Action = LoggingOff;
        return true;
    }
    if (input.logFile.empty())
    {
        UI::ShowMessageBox("Please choose a log file.", std::string(), UI::MB_OK | UI::MB_ICONINFORMATION);
        focus = LogFileFocus;
        return false;
    }
    if (input.simulationName.empty())
    {
        UI::ShowMessageBox("Please enter a simulation name.", std::string(),
                           UI::MB_OK | UI::MB_ICONINFORMATION);
        focus = SimulationNameFocus;
        return false;
    }
    if (LeavesItsFolder(input.simulationName))
    {
        UI::ShowMessageBox("A simulation name cannot contain '/', '\\' or '..'.", std::string(),
                           UI::MB_OK | UI::MB_ICONINFORMATION);
        focus = SimulationNameFocus;
        return false;
    }
    if (input.ticked.empty())
    {
        if (!AllowsLoggingOff("No items have been selected to be logged.\nLogging will be turned off."))
            return false;
        // Check still answers true here, so the input is stored with an empty map choice.
        m_Action = LoggingOff;
    }
    return true;
}

void HxLogSettingsPresenter::Store(const Input& input)
{
    m_Settings.moments.assign(m_Moments.begin(), m_Moments.end());
    m_Settings.turnOffAfterLastMoment = input.turnOffAfterLastMoment;
    m_Settings.logFile = input.logFile;
    m_Settings.simulationName = input.simulationName;
    m_Settings.timeFormat = input.timeFormat;
    // The old choice is cleared first, so that maps no longer ticked drop out.
    m_Settings.maps.clear();
    for (const MapItem& item : input.ticked)
        m_Settings.maps[HxAnimationSettingsPresenter::BlockId(item.blockText)].insert(item.id);
}
