/*
 * Lays out the two map buttons and connects them to the logic in `HxLandUseMaps`, which decides
 * when a result map is ready or renewed. Messages of the host window go to that object, and its
 * signals come back to the page as changes to the final map's button. Replacing an open result
 * window takes several steps: close it, wait until it is destroyed, then open it again from a
 * later message once no run is calculating.
 */
#include "HxLandUseMapsDialog.h"

#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveMFCUISDK/HxUIManager.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCreateLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindow.h"

#include <sigc++/adaptors/hide.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace Parcelia
{

using LandweaveMFCUISDK::Controls::HxMapButton;

namespace
{

// The window id given to the button is the one under which `OnFinalMapRenewed` later asks the
// manager for the layer window, so both must come from the same settings.
HxMapButton* MakeMapButton(wxWindow* parent, int id, HxUIManager* manager,
                           const HxLandUseMapSettings& settings)
{
    auto* button = new HxMapButton(manager, settings.windowId);
    button->Create(parent, id, "Show map...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    button->SetMapTitle(settings.title);
    button->SetMapLegendFilename(settings.legend);
    return button;
}

wxSizer* MakeRow(wxWindow* label, wxWindow* button)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    row->Add(button, 0, wxALIGN_CENTER_VERTICAL);
    return row;
}

} // namespace

HxLandUseMapsDialog::HxLandUseMapsDialog(wxWindow* parent, HxUIManager* manager, const wxString& name)
    : wxPanel(parent, DialogId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name),
      LandweaveMFCUISDK::HxWxHostWindow(this), m_Manager(manager)
{
    auto* initialLabel = new wxStaticText(this, InitialMapLabelId, "Initial land use map:");
    m_InitialMapButton = MakeMapButton(this, InitialMapButtonId, manager, HxLandUseMaps::InitialMap);
    auto* finalLabel = new wxStaticText(this, FinalMapLabelId, "Modeled future land use map:");
    m_FinalMapButton = MakeMapButton(this, FinalMapButtonId, manager, HxLandUseMaps::FinalMap);

    // A page without a manager is still built: `Bind` then gets a null controller and does
    // nothing, and both buttons end up disabled.
    HxModelController* controller = manager != nullptr ? manager->GetModelController() : nullptr;
    m_Maps.Bind(controller);
    m_Maps.m_FinalMapReady.connect(sigc::mem_fun(*this, &HxLandUseMapsDialog::OnFinalMapReady));
    m_Maps.m_FinalMapRenewed.connect(sigc::mem_fun(*this, &HxLandUseMapsDialog::OnFinalMapRenewed));
    m_Maps.m_ReopenFinalMap.connect(sigc::mem_fun(*this, &HxLandUseMapsDialog::ReopenFinalMap));
    // Has to follow `Bind`, which reads the initial map; the file is handed over once and not
    // updated later.
    m_InitialMapButton->SetMapFile(m_Maps.GetInitialMap());
    m_InitialMapButton->Enable(controller != nullptr);
    m_FinalMapButton->Disable();

    auto* root = new wxBoxSizer(wxVERTICAL);
    root->Add(MakeRow(initialLabel, m_InitialMapButton), 0, wxALL, 10);
    root->Add(MakeRow(finalLabel, m_FinalMapButton), 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(root);
}

HxLandUseMapsDialog::~HxLandUseMapsDialog() = default;

// The result is 0 whether or not `m_Maps` took the message.
std::intptr_t HxLandUseMapsDialog::HandleMessage(LandweaveLib::HxWindowMessage& message)
{
    m_Maps.HandleMessage(message);
    return 0;
}

// The file is set before the button is enabled, so a click cannot open the button without its map.
void HxLandUseMapsDialog::OnFinalMapReady()
{
    m_FinalMapButton->SetMapFile(m_Maps.GetFinalMap());
    m_FinalMapButton->Enable();
}

// Replaces a window that is already open; without one there is nothing to do, since the button
// already has the new file.
void HxLandUseMapsDialog::OnFinalMapRenewed()
{
    HxCreateLayerWindow* factory =
        m_Manager != nullptr ? m_Manager->GetLayerWindow(HxLandUseMaps::FinalMap.windowId) : nullptr;
    if (factory == nullptr || !factory->IsWindowCreated())
        return;
    // Saving edits of an earlier result would overwrite the new one: such a window stays as it is.
    for (int i = 0; i < factory->GetLayerCount(); ++i)
        if (factory->IsLayerModified(i))
            return;
    // The toolkit destroys the window later; the new one can only be made once it is gone.
    factory->GetLayerWindow()->SignalDestroyed().connect(
        sigc::hide(sigc::mem_fun(m_Maps, &HxLandUseMaps::OnFinalMapWindowGone)));
    // The close comes after the connection above, so the destruction cannot be missed.
    // `HxLandUseMaps` is trackable, so the slot is dropped if the page goes first.
    m_FinalMapButton->CloseMapWindow();
}

// On false, `HxLandUseMaps` keeps the reopening pending and asks again when the next run ends.
bool HxLandUseMapsDialog::ReopenFinalMap()
{
    // The file is read here, on the window thread, where no run can start meanwhile; a run that
    // started since the last one ended may be writing it.
    if (HxSendLandweaveMessage::IsSimulationCalculating())
        return false;
    m_FinalMapButton->OnClicked();
    return true;
}

} // namespace Parcelia
