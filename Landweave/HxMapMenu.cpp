/*
 * Builds the map menu as plain data and turns its command numbers back into map elements. No
 * element stores its number: the create visitor hands numbers out in traversal order, and the
 * enable and display visitors count the same way to find the element again. The numbers therefore
 * hold only while TraverseMaps visits the same elements in the same order, and Rebuild must run
 * after the model's maps change.
 */
#include "HxMapMenu.h"

#include "HxHostStrings.h"

#include "LandweaveMFCUISDK/LayerViewer/HxDisplayMapVisitor.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxNetworkMapElement.h"
#include "LandweaveSDK/HxRasterMapElement.h"

#include <algorithm>

void HxMenuModel::Append(int id, const std::string& text, bool enabled)
{
    Item item;
    item.id = id;
    item.text = text;
    item.enabled = enabled;
    m_Items.push_back(std::move(item));
}

void HxMenuModel::AppendSeparator()
{
    Item item;
    item.separator = true;
    m_Items.push_back(std::move(item));
}

HxMenuModel& HxMenuModel::AppendSubmenu(const std::string& text)
{
    Item item;
    item.text = text;
    item.submenu = std::make_unique<HxMenuModel>();
    m_Items.push_back(std::move(item));
    // The submenu lives on the heap, so this reference stays good when m_Items grows and moves its
    // items.
    return *m_Items.back().submenu;
}

HxMenuModel* HxMenuModel::FindSubmenu(const std::string& text)
{
    for (Item& item : m_Items)
        if (item.submenu && item.text == text)
            return item.submenu.get();
    return nullptr;
}

void HxMenuModel::DeleteItemsAfter(std::size_t count)
{
    // Erasing an item destroys its whole submenu tree, so references from AppendSubmenu or
    // FindSubmenu into it end here.
    if (m_Items.size() > count)
        m_Items.erase(m_Items.begin() + static_cast<std::ptrdiff_t>(count), m_Items.end());
}

const HxMenuModel::Item* HxMenuModel::FindItem(int id) const
{
    for (const Item& item : m_Items)
    {
        // A submenu's own id is not compared, nor is a separator's; both keep the default 0 and
        // are no commands.
        if (item.submenu)
        {
            if (const Item* found = item.submenu->FindItem(id))
                return found;
        }
        else if (!item.separator && item.id == id)
            return &item;
    }
    return nullptr;
}

std::string HxMapMenuCommands::GetMessageString(int id)
{
    if (!IsMapCommand(id))
        return std::string();
    // Every map command shares the string of the first one. The null test is needed because a
    // std::string must not be built from a null pointer.
    const char* text = HxHostString(First);
    return text != nullptr ? text : std::string();
}

HxCreateMapMenuVisitor::HxCreateMapMenuVisitor(HxMenuModel& popup, int firstCommand)
    : m_Popup(popup), m_NextCommand(firstCommand)
{
    m_Popup.DeleteItemsAfter(HxMapMenuCommands::FixedItems);
}

void HxCreateMapMenuVisitor::Visit(HxNetworkMapElement& element)
{
    Add(element);
}

void HxCreateMapMenuVisitor::Visit(HxRasterMapElement& element)
{
    Add(element);
}

void HxCreateMapMenuVisitor::Add(HxMapElement& element)
{
    // The toolkit and the frame route only this range to the map commands.
    if (m_NextCommand > HxMapMenuCommands::Last)
        return;
    // A number is used up only when an item is appended, so with the default start the counter
    // stops at 7000 and GetAdded is at most 1000.
    PopupOf(element.GetModelBlock()).Append(m_NextCommand++, element.GetDisplayName());
}

HxMenuModel& HxCreateMapMenuVisitor::PopupOf(const HxModelBlock* block)
{
    // The recursion ends at the root, then finds or makes the popups from the top down. A block
    // "Lower_Reach" in a block "Basin" under the root lands in "Basin", then "Lower Reach".
    if (block == nullptr || block->GetParent() == nullptr)
        return m_Popup;
    HxMenuModel& parent = PopupOf(block->GetParent());
    std::string text = block->GetXmlID();
    std::replace(text.begin(), text.end(), '_', ' ');
    if (HxMenuModel* existing = parent.FindSubmenu(text))
        return *existing;
    return parent.AppendSubmenu(text);
}

void HxEnableMapMenuItemVisitor::Visit(HxNetworkMapElement& element)
{
    Count(element);
}

void HxEnableMapMenuItemVisitor::Visit(HxRasterMapElement& element)
{
    Count(element);
}

void HxEnableMapMenuItemVisitor::Count(HxMapElement& element)
{
    // The counter rises for every element, matched or not, so one element at most fits: command
    // 6002 is the third one visited.
    if (m_Counter++ != m_Command)
        return;
    m_Found = true;
    const HxMap& map = element.GetMap();
    m_Enabled = map.IsLoaded() || !map.GetFileName().IsNoFile();
}

void HxDisplayMapMenuItemVisitor::Visit(HxNetworkMapElement& element)
{
    // Both overloads advance the same counter, since raster and network elements form one sequence
    // in the menu.
    if (m_Counter++ != m_Command)
        return;
    m_Found = true;
    HxDisplayMapVisitor display(m_Manager);
    display.Visit(element);
}

void HxDisplayMapMenuItemVisitor::Visit(HxRasterMapElement& element)
{
    if (m_Counter++ != m_Command)
        return;
    m_Found = true;
    HxDisplayMapVisitor display(m_Manager);
    display.Visit(element);
}

void HxMapMenu::Rebuild(const HxModelController* controller)
{
    int added = 0;
    if (controller != nullptr)
    {
        HxCreateMapMenuVisitor create(m_Popup);
        controller->TraverseMaps(create);
        added = create.GetAdded();
    }
    // Without a controller no create visitor has run, so the last project's items must be deleted
    // here.
    if (added == 0)
    {
        m_Popup.DeleteItemsAfter(HxMapMenuCommands::FixedItems);
        m_Popup.Append(HxMapMenuCommands::First, HxMapMenuCommands::NoMapsText, false);
    }
}

bool HxMapMenu::IsEnabled(int id, const HxModelController* controller) const
{
    if (controller == nullptr)
        return false;
    // The "No maps available" item also has command 6000. While the popup still holds it, its
    // disabled flag keeps 6000 off even if the model has a map by now.
    const HxMenuModel::Item* item = m_Popup.FindItem(id);
    if (item != nullptr && !item->enabled)
        return false;
    HxEnableMapMenuItemVisitor enable(id);
    controller->TraverseMaps(enable);
    return enable.IsFound() && enable.IsEnabled();
}

bool HxMapMenu::ShowMap(int id, const HxModelController* controller, HxUIManager* manager)
{
    if (controller == nullptr || manager == nullptr)
        return false;
    HxDisplayMapMenuItemVisitor display(*manager, id);
    controller->TraverseMaps(display);
    // True says that an element had this number, not that a window opened.
    return display.IsFound();
}
