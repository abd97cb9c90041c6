#include "LandweaveMFCUISDK/LayerViewer/HxMapButton.h"

#include "LandweaveMFCUISDK/HxErrorMessageDlg.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxMessageBox.h"

namespace LandweaveMFCUISDK::Controls
{

HxMapButton::HxMapButton(HxUIManager* manager, const std::string& windowId) : HxMapDisplayer(manager, windowId)
{
    Bind(wxEVT_BUTTON, &HxMapButton::OnButton, this);
}

HxMapButton::HxMapButton(HxUIManager& manager, const std::string& blockId, const HxMapElement::MapID& mapId)
    : HxMapDisplayer(manager, blockId, mapId)
{
    Bind(wxEVT_BUTTON, &HxMapButton::OnButton, this);
}

bool HxMapButton::OnClicked()
{
    // No exception leaves an event handler: the user is told here.
    try
    {
        return HxMapDisplayer::Show();
    }
    catch (const HxException& exception)
    {
        DisplayErrorMessageDlg(exception, GetParent());
    }
    catch (const std::exception& exception)
    {
        LandweaveLib::UI::ShowMessageBox(exception.what(), "", LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONERROR);
    }
    return true;
}

void HxMapButton::OnButton(wxCommandEvent& event)
{
    if (!OnClicked())
        event.Skip();
}

} // namespace LandweaveMFCUISDK::Controls
