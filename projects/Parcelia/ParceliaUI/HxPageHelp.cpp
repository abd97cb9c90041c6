/*
 * Makes the pages' help buttons; the overload taking a page and a control looks up the text id,
 * empty when unlisted, and passes it on.
 */
#include "HxPageHelp.h"

#include "HxPageTable.h"

#include "LandweaveMFCUISDK/HxHelpButton.h"

namespace Parcelia
{

wxWindow* MakePageHelpButton(wxWindow* parent, const std::string& helpId)
{
    auto* button = new LandweaveMFCUISDK::Controls::HxHelpButton(PageHelpStringFile, helpId);
    button->Create(parent, PageHelpButtonId);
    return button;
}

wxWindow* MakePageHelpButton(wxWindow* parent, const std::string& page, int control)
{
    return MakePageHelpButton(parent, GetPageHelpId(page, control));
}

} // namespace Parcelia
