#include "HxFinalMapWatcher.h"

#include "LandweaveLib/HxMessageBox.h"

#include <boost/filesystem/operations.hpp>

namespace Parcelia
{

const char* const HxFinalMapWatcher::CompleteMessage =
    "Model run complete; model results are stored in the project's working directory.";
const char* const HxFinalMapWatcher::FailedMessage =
    "Failed to complete the model run. Check the log file in the working directory for details.";

void HxFinalMapWatcher::Bind(HxModelController* controller)
{
    if (controller == nullptr)
        return;
    m_FinalLandUseMapPort.Rebind(controller, "FinalLandUseMapFilename");
    m_RunConnection.disconnect();
    m_RunConnection =
        controller->m_UIRunDone.connect(sigc::mem_fun(*this, &HxFinalMapWatcher::OnModelRunComplete));
}

std::string HxFinalMapWatcher::MessageFor(const LandweaveLib::File::HxFileName& map)
{
    if (map.IsNoFile())
        return std::string();
    boost::system::error_code error;
    const bool exists = boost::filesystem::exists(map.GetPath(), error) && !error;
    return exists ? CompleteMessage : FailedMessage;
}

void HxFinalMapWatcher::OnModelRunComplete(boost::posix_time::ptime, bool reached)
{
    if (!reached)
        return;
    const auto map = m_FinalLandUseMapPort.CopyValue();
    if (!map)
        return;
    const std::string message = MessageFor(*map);
    if (!message.empty())
        LandweaveLib::UI::ShowMessageBox(message, std::string(), LandweaveLib::UI::MB_OK);
}

} // namespace Parcelia
