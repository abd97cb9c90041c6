#include "HxLandUseMaps.h"

#include "ParceliaModel/HxParceliaSettings.h"

#include <boost/filesystem/operations.hpp>

namespace Parcelia
{

using LandweaveLib::File::HxFileName;

const HxLandUseMapSettings HxLandUseMaps::InitialMap = {"initial_land_use_map", InitialLandUseMapTitle,
                                                        "land_use.txt"};
const HxLandUseMapSettings HxLandUseMaps::FinalMap = {"future_land_use_map", "Final land use map",
                                                      "land_use.txt"};

HxLandUseMaps::~HxLandUseMaps()
{
    m_Signals.Cut();
    m_RunDoneConnection.disconnect();
}

void HxLandUseMaps::Bind(HxModelController* controller)
{
    if (controller == nullptr)
        return;
    m_Signals.Reset();
    m_InitialLandSystemMap.Rebind(controller, "InitialLandSystemMap");
    m_FinalLandUseMap.Rebind(controller, "FinalLandUseMapFilename");
    m_Signals.CallOnChange(m_FinalLandUseMap.Get(),
                           [this](const HxOutputPortBase& port) { OnRunResult(port); });
    if (const auto initial = m_InitialLandSystemMap.CopyValue())
        m_InitialMap = *initial;
    m_RunDoneConnection.disconnect();
    m_RunDoneConnection = controller->m_UIRunDone.connect(sigc::mem_fun(*this, &HxLandUseMaps::OnRunDone));
}

void HxLandUseMaps::OnRunResult(const HxOutputPortBase& port)
{
    // On the simulation worker, right after the pass that named the map: the value is read here,
    // where it cannot change, and only an existing file travels on.
    const auto* typed = dynamic_cast<const HxOutputPort<HxFileName>*>(&port);
    if (typed == nullptr)
        return;
    const HxFileName map = typed->GetValue();
    if (map.IsNoFile())
        return;
    boost::system::error_code error;
    if (!boost::filesystem::exists(map.GetPath(), error) || error)
        return;
    LandweaveLib::HxWindowMessage message;
    message.m_Id = FinalMapMessage;
    message.m_Payload = map;
    m_Window.Post(std::move(message));
}

bool HxLandUseMaps::HandleMessage(LandweaveLib::HxWindowMessage& message)
{
    if (message.m_Id == ReopenMessage)
    {
        m_ReopenPending = !m_ReopenFinalMap.emit();
        return true;
    }
    if (message.m_Id != FinalMapMessage)
        return false;
    const auto* map = std::any_cast<HxFileName>(&message.m_Payload);
    if (map == nullptr)
        return true;
    m_FinalMap = *map;
    m_FinalMapEnabled = true;
    m_FinalMapChanged = true;
    m_FinalMapReady();
    return true;
}

void HxLandUseMaps::OnRunDone(boost::posix_time::ptime, bool)
{
    // A reopening that waited for this run reads its result.
    if (m_ReopenPending)
    {
        m_FinalMapChanged = false;
        m_ReopenPending = !m_ReopenFinalMap.emit();
        return;
    }
    // A stopped or failed run leaves the result of its last pass, which is new all the same.
    if (!m_FinalMapChanged)
        return;
    m_FinalMapChanged = false;
    m_FinalMapRenewed();
}

void HxLandUseMaps::OnFinalMapWindowGone()
{
    LandweaveLib::HxWindowMessage message;
    message.m_Id = ReopenMessage;
    m_Window.Post(std::move(message));
}

} // namespace Parcelia
