/*
 * Copies a HxMenuModel into a toolkit menu. HxShowMenuModel strips the menu down to its fixed
 * items, then AppendItems adds the model's later items, calling itself for submenus.
 */
#include "HxMapMenuView.h"

#include "HxMapMenu.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include <wx/control.h>
#include <wx/menu.h>

namespace
{
void AppendItems(const HxMenuModel& model, wxMenu& menu, std::size_t first)
{
    for (std::size_t i = first; i < model.GetItemCount(); ++i)
    {
        const HxMenuModel::Item& item = model.GetItem(i);
        // The names are the model's: an ampersand in one is shown, not taken for a mnemonic.
        const wxString text = wxControl::EscapeMnemonics(LandweaveMFCUISDK::ShownText(item.text));
        if (item.separator)
            menu.AppendSeparator();
        else if (item.submenu)
        {
            auto* submenu = new wxMenu;
            // Fixed items exist only at the top level, so a submenu is copied from its first item.
            AppendItems(*item.submenu, *submenu, 0);
            menu.AppendSubMenu(submenu, text);
        }
        else
        {
            menu.Append(item.id, text,
                        LandweaveMFCUISDK::ShownText(HxMapMenuCommands::GetMessageString(item.id)));
            menu.Enable(item.id, item.enabled);
        }
    }
}
} // namespace

void HxShowMenuModel(const HxMenuModel& model, wxMenu& menu, std::size_t fixedItems)
{
    // Destroy also deletes an item's submenu, which wxMenu's Delete would leave alive.
    while (menu.GetMenuItemCount() > fixedItems)
        menu.Destroy(menu.FindItemByPosition(menu.GetMenuItemCount() - 1));
    AppendItems(model, menu, fixedItems);
}
