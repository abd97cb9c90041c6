/*
 * Builds a tree of maps grouped under the model blocks that contain them. The visitor receives
 * raster and network maps, drops those its filter excludes, and makes the chain of block items
 * above a map before appending the map itself. It works through an abstract tree interface; the
 * adapter here carries that over to wxTreeCtrl and keeps the original text and the map pointer in
 * each item's data.
 */
#include "LandweaveMFCUISDK/HxTreeCtrlMapVisitor.h"

#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/HxTreeItemData.h"

#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxNetworkMapElement.h"
#include "LandweaveSDK/HxRasterMapElement.h"

#include <wx/treectrl.h>

#include <algorithm>

namespace
{
wxTreeItemId IdOf(HxMapTreeControl::Item item)
{
    return wxTreeItemId(item);
}
} // namespace

std::vector<HxMapTreeControl::Item> HxWxMapTreeControl::GetChildren(Item parent) const
{
    std::vector<Item> children;
    wxTreeItemIdValue cookie;
    // Direct children only; the cookie carries the position from one call to the next.
    for (wxTreeItemId child = m_Tree.GetFirstChild(IdOf(parent), cookie); child.IsOk();
         child = m_Tree.GetNextChild(IdOf(parent), cookie))
        children.push_back(child.GetID());
    return children;
}

std::string HxWxMapTreeControl::GetText(Item item) const
{
    return GetKey(m_Tree, item);
}

HxMapTreeControl::Item HxWxMapTreeControl::AppendItem(Item parent, const std::string& text,
                                                      const HxTreeItemTemplate& look, HxMapElement* element)
{
    // The tree control deletes the item data along with the item, but the map behind the stored
    // integer is merely referred to and must outlive its use through GetElement.
    const wxTreeItemId item =
        m_Tree.AppendItem(IdOf(parent), LandweaveMFCUISDK::ShownText(text), look.image, look.selectedImage,
                          new HxTreeItemData(reinterpret_cast<std::intptr_t>(element), text));
    if (look.bold)
        m_Tree.SetItemBold(item);
    // An item can show its children only once it has some: it is expanded as they come.
    if (look.expanded)
        m_Expanded.insert(item.GetID());
    // The parent was noted when it was appended, childless; now that it has a child, expanding
    // takes effect.
    if (m_Expanded.count(parent) != 0)
        m_Tree.Expand(IdOf(parent));
    return item.GetID();
}

std::string HxWxMapTreeControl::GetKey(const wxTreeCtrl& tree, Item item)
{
    const auto* data = dynamic_cast<const HxTreeItemData*>(tree.GetItemData(IdOf(item)));
    // The key is the text as it was given to AppendItem, before ShownText; the displayed text
    // serves only for items without such data.
    return data != nullptr ? data->m_Key : tree.GetItemText(IdOf(item)).utf8_string();
}

HxMapElement* HxWxMapTreeControl::GetElement(const wxTreeCtrl& tree, Item item)
{
    const auto* data = dynamic_cast<const HxTreeItemData*>(tree.GetItemData(IdOf(item)));
    // Block items were appended with a null element, so null here also tells a block from a map.
    return data != nullptr ? reinterpret_cast<HxMapElement*>(data->m_Value) : nullptr;
}

HxTreeCtrlMapVisitor::HxTreeCtrlMapVisitor(HxMapTreeControl& tree, HxMapTreeControl::Item rootItem,
                                           const HxTreeItemTemplate& blockLook,
                                           const HxTreeItemTemplate& mapLook, unsigned filter)
    : m_Tree(&tree), m_RootItem(rootItem), m_BlockLook(blockLook), m_MapLook(mapLook), m_Filter(filter)
{
}

void HxTreeCtrlMapVisitor::Visit(HxRasterMapElement& element)
{
    Add(element, RasterMaps);
}

void HxTreeCtrlMapVisitor::Visit(HxNetworkMapElement& element)
{
    Add(element, NetworkMaps);
}

void HxTreeCtrlMapVisitor::Add(HxMapElement& element, unsigned kindBit)
{
    // A map falls into exactly one class, and calculated comes first: a map both calculated and
    // editable is hidden by a filter with EditableMaps but not CalculatedMaps. The kind bit and
    // the class bit must both be set.
    const unsigned classBit = element.IsCalculated() ? CalculatedMaps
                              : element.IsEditable() ? EditableMaps
                                                     : OtherMaps;
    if ((m_Filter & kindBit) == 0 || (m_Filter & classBit) == 0)
        return;
    const HxMapTreeControl::Item parent =
        element.GetModelBlock() != nullptr ? AddModelBlock(*element.GetModelBlock()) : m_RootItem;
    m_Tree->AppendItem(parent, element.GetDisplayName(), m_MapLook, &element);
}

HxMapTreeControl::Item HxTreeCtrlMapVisitor::AddModelBlock(const HxModelBlock& block)
{
    // The topmost block ends the recursion and gets no item of its own; its maps hang directly
    // under the root item.
    if (block.GetParent() == nullptr)
        return m_RootItem;
    const HxMapTreeControl::Item parent = AddModelBlock(*block.GetParent());
    // The id land_use is shown as "land use". The replacement comes before the search, because
    // existing items are compared by that same text; a match is reused, so the maps of one block
    // share an item.
    std::string name = block.GetXmlID();
    std::replace(name.begin(), name.end(), '_', ' ');
    for (HxMapTreeControl::Item child : m_Tree->GetChildren(parent))
        if (m_Tree->GetText(child) == name)
            return child;
    return m_Tree->AppendItem(parent, name, m_BlockLook, nullptr);
}
