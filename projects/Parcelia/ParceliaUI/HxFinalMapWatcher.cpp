/*
 * Decides, when a model run ends, whether the user hears of its result and in which words. Bind
 * connects to two signals of the controller: each pass leaves its phase in m_LastPhase, and the
 * end of the run uses that phase up, compares the time reached with the end time, reads the map
 * name from the port and looks for the file. Unbind undoes all of this and also runs before each
 * new binding.
 */
#include "HxFinalMapWatcher.h"

#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxMessageBox.h"

#include <boost/filesystem/operations.hpp>

namespace Parcelia
{

namespace
{
const char* const PortName = "FinalLandUseMapFilename";
}

const char* const HxFinalMapWatcher::CompleteMessage =
    "Model run complete; model results are stored in the project's working directory.";
const char* const HxFinalMapWatcher::FailedMessage =
    "Failed to complete the model run. Check the log file in the working directory for details.";

// The default source asks at each call, so an end time changed after construction still counts.
HxFinalMapWatcher::HxFinalMapWatcher()
    : m_EndTime(
          []
          {
              boost::posix_time::ptime start;
              boost::posix_time::ptime end;
              HxSendLandweaveMessage::GetSimulationStartAndEndTime(start, end);
              return end;
          })
{
}

void HxFinalMapWatcher::Bind(HxModelController* controller)
{
    if (controller == nullptr)
        return;
    Unbind();
    m_FinalLandUseMapPort.Rebind(controller, PortName);
    // The end-of-run signal carries no phase, so the passes have to be heard as well.
    m_StepConnection = controller->m_UIStepDone.connect(sigc::mem_fun(*this, &HxFinalMapWatcher::OnPass));
    m_RunConnection =
        controller->m_UIRunDone.connect(sigc::mem_fun(*this, &HxFinalMapWatcher::OnModelRunComplete));
}

void HxFinalMapWatcher::Unbind()
{
    m_RunConnection.disconnect();
    m_StepConnection.disconnect();
    m_LastPhase.reset();
    // Without a controller the pointer only cuts its links and forgets the port.
    m_FinalLandUseMapPort.Rebind(nullptr, PortName);
}

void HxFinalMapWatcher::OnPass(boost::posix_time::ptime, HxModelController::ComputationPhase phase)
{
    m_LastPhase = phase;
}

std::string HxFinalMapWatcher::MessageFor(const LandweaveLib::File::HxFileName& map, int warnings)
{
    if (map.IsNoFile())
        return std::string();
    // With an error code the check does not throw; a path that cannot be examined counts as a
    // missing map.
    boost::system::error_code error;
    const bool exists = boost::filesystem::exists(map.GetPath(), error) && !error;
    const std::string sentence = WarningsSentence(warnings);
    return std::string(exists ? CompleteMessage : FailedMessage) + (sentence.empty() ? "" : " " + sentence);
}

std::string HxFinalMapWatcher::WarningsSentence(int warnings)
{
    if (warnings <= 0)
        return std::string();
    // One warning reads "once", three read "3 times".
    const std::string often = warnings == 1 ? "once" : std::to_string(warnings) + " times";
    return "The allocation program warned " + often + " (demand not met); see Simulation > Progress details.";
}

void HxFinalMapWatcher::OnModelRunComplete(boost::posix_time::ptime time, bool reached)
{
    // Taken and cleared before any return, so that an action that ends silently cannot leave its
    // phase to the next one.
    const std::optional<HxModelController::ComputationPhase> lastPhase = m_LastPhase;
    m_LastPhase.reset();
    // A reset or an update ends on a pass of its own kind; a run that stopped at a pause ends
    // before the end time.
    if (!reached || (lastPhase && *lastPhase != HxModelController::EStep))
        return;
    const boost::posix_time::ptime end = m_EndTime ? m_EndTime() : boost::posix_time::ptime();
    // A run that stops short of a known end time is silent, one that ends exactly on it is not.
    // Without a known end time the check is passed; a missing run time fails it when the end is
    // known.
    if (!end.is_not_a_date_time() && (time.is_not_a_date_time() || time < end))
        return;
    const auto map = m_FinalLandUseMapPort.CopyValue();
    // No value to copy means there is no map to report on.
    if (!map)
        return;
    const std::string message = MessageFor(*map, m_WarningCount ? m_WarningCount() : 0);
    // The text is empty when the port names no file.
    if (!message.empty())
        LandweaveLib::UI::ShowMessageBox(message, std::string(), LandweaveLib::UI::MB_OK);
}

} // namespace Parcelia
