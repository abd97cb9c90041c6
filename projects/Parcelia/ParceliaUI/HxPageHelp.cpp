#include "HxPageHelp.h"

#include "LandweaveMFCUISDK/HxHelpButton.h"

namespace Parcelia
{

wxWindow* MakePageHelpButton(wxWindow* parent, const std::string& helpId)
{
    auto* button = new LandweaveMFCUISDK::Controls::HxHelpButton(PageHelpStringFile, helpId);
    button->Create(parent, PageHelpButtonId);
    return button;
}

} // namespace Parcelia
