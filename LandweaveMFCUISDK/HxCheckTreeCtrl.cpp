/*
 * Shows check boxes in a wxTreeCtrl as state images and turns keys and clicks into check changes.
 * The handlers bound by BindToggles find the item and call the derived control's toggle, which
 * wraps the tree in an Items adapter and passes it to HxCheckTreeRules. The rules read and write
 * states back through that adapter, so the item's state number in the tree is the single store of
 * its check state. That number is also the index of the picture to show, which ties the states to
 * the order of the image strip drawn at the end.
 */
#include "LandweaveMFCUISDK/HxCheckTreeCtrl.h"

#include "HxLibraryResources.h"

#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/HxTreeItemData.h"
#include "LandweaveMFCUISDK/MFCUtils.h"

#include <wx/image.h>

namespace
{
constexpr int ImageWidth = 9;
constexpr int ImageHeight = 14;
// One picture for each state number from 0 to 4; the strip, the image list and the range checks on
// states all depend on this order.
constexpr int ImageCount = 5;
constexpr unsigned CheckImagesId = 8037;

wxTreeItemId TreeItemIdOf(HxCheckTreeItems::Item item)
{
    return wxTreeItemId(item);
}
} // namespace

HxCheckImageList::HxCheckImageList() : wxImageList(ImageWidth, ImageHeight, true, ImageCount)
{
    wxBitmap strip;
    {
        // The images are this library's own, whichever module is current.
        LandweaveMFCUISDK::MFCUtils::HxResourceHandle library;
        strip = LandweaveMFCUISDK::MFCUtils::LoadResourceImage(HxResourceBitmap, CheckImagesId);
    }
    for (int i = 0; i < ImageCount; ++i)
    {
        // The strip must be at least 45 x 14 pixels, and picture i starts at column 9 * i, so
        // picture 3 covers columns 27 to 35. If the strip is missing or too small, a plain image
        // is added instead, so the list still has five entries and the state numbers stay valid
        // indexes.
        if (strip.IsOk() && strip.GetWidth() >= ImageWidth * ImageCount && strip.GetHeight() >= ImageHeight)
            Add(strip.GetSubBitmap(wxRect(i * ImageWidth, 0, ImageWidth, ImageHeight)));
        else
            Add(wxBitmap(wxImage(ImageWidth, ImageHeight, true)));
    }
}

HxBaseCheckTreeCtrl::HxBaseCheckTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                         const wxSize& size, long style)
    : wxTreeCtrl(parent, id, position, size, style)
{
    // SetStateImageList leaves ownership with the caller, which suits a member;
    // AssignStateImageList would make the tree delete it.
    SetStateImageList(&m_Images);
}

HxBaseCheckTreeCtrl::HxCheckState HxBaseCheckTreeCtrl::GetItemCheckState(const wxTreeItemId& item) const
{
    // The toolkit numbers its images from 0 and shows image 0 for state 0: "no box" is its own value.
    const int state = GetItemState(item);
    // Covers the toolkit's own "no state" value as well as 0, so callers get a value of the
    // enumeration whatever the tree holds.
    if (state < CheckStateCrossed || state > CheckStateMixed)
        return CheckStateNone;
    return static_cast<HxCheckState>(state);
}

// A mixed item counts as not checked here.
bool HxBaseCheckTreeCtrl::IsChecked(const wxTreeItemId& item) const
{
    return GetItemCheckState(item) == CheckStateChecked;
}

bool HxBaseCheckTreeCtrl::IsCheckable(const wxTreeItemId& item) const
{
    return HxCheckTreeRules::IsCheckable(GetItemCheckState(item));
}

// Returns 0 both for an item without HxTreeItemData and for one whose stored value is 0, so a
// caller cannot tell these apart.
std::intptr_t HxBaseCheckTreeCtrl::GetLParam(const wxTreeItemId& item) const
{
    const auto* data = dynamic_cast<const HxTreeItemData*>(GetItemData(item));
    return data != nullptr ? data->m_Value : 0;
}

// Rejects an invalid item or a state outside the enumeration and changes nothing then.
// CheckStateNone is translated because a plain 0 would make the tree show picture 0.
bool HxBaseCheckTreeCtrl::SetItemCheckState(const wxTreeItemId& item, int state)
{
    if (!item.IsOk() || state < CheckStateNone || state > CheckStateMixed)
        return false;
    SetItemState(item, state == CheckStateNone ? wxTREE_ITEMSTATE_NONE : state);
    return true;
}

// An existing HxTreeItemData is changed in place. Otherwise a new one is handed to the tree, which
// owns item data and deletes it together with the item.
bool HxBaseCheckTreeCtrl::SetLParam(const wxTreeItemId& item, std::intptr_t value)
{
    if (!item.IsOk())
        return false;
    if (auto* data = dynamic_cast<HxTreeItemData*>(GetItemData(item)))
        data->m_Value = value;
    else
        SetItemData(item, new HxTreeItemData(value));
    return true;
}

// Changes this item alone: parents and children keep their states, also in the tri-state control.
// False means the item has neither an empty nor a ticked box.
bool HxBaseCheckTreeCtrl::CheckItem(const wxTreeItemId& item)
{
    Items items(*this);
    return HxCheckTreeRules::CheckItem(items, item.GetID());
}

bool HxBaseCheckTreeCtrl::UncheckItem(const wxTreeItemId& item)
{
    Items items(*this);
    return HxCheckTreeRules::UncheckItem(items, item.GetID());
}

// Returns an invalid id when there is no current item or it is not selected. With wxTR_MULTIPLE
// the focused item is asked for, since GetSelection is meant for single-selection trees.
wxTreeItemId HxBaseCheckTreeCtrl::SelectedCaretItem() const
{
    // The toolkit's tree keeps a current item also when nothing is selected.
    const wxTreeItemId item = HasFlag(wxTR_MULTIPLE) ? GetFocusedItem() : GetSelection();
    return item.IsOk() && IsSelected(item) ? item : wxTreeItemId();
}

// One matching bit of the flags is enough; a point on an item but on another part of it gives an
// invalid id.
wxTreeItemId HxBaseCheckTreeCtrl::HitItem(const wxPoint& point, int flags)
{
    int hit = 0;
    const wxTreeItemId item = HitTest(point, hit);
    return item.IsOk() && (hit & flags) != 0 ? item : wxTreeItemId();
}

// The root has no parent and yields null, which is what ends the upward walk in UpdateParent.
HxCheckTreeItems::Item HxBaseCheckTreeCtrl::Items::GetParent(Item item) const
{
    const wxTreeItemId parent = m_Tree.GetItemParent(TreeItemIdOf(item));
    return parent.IsOk() ? parent.GetID() : nullptr;
}

// Collects the direct children only, in tree order. The cookie carries the position between the
// two toolkit calls and must be the same variable for both.
std::vector<HxCheckTreeItems::Item> HxBaseCheckTreeCtrl::Items::GetChildren(Item item) const
{
    std::vector<Item> children;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = m_Tree.GetFirstChild(TreeItemIdOf(item), cookie); child.IsOk();
         child = m_Tree.GetNextChild(TreeItemIdOf(item), cookie))
        children.push_back(child.GetID());
    return children;
}

int HxBaseCheckTreeCtrl::Items::GetCheckState(Item item) const
{
    return m_Tree.GetItemCheckState(TreeItemIdOf(item));
}

void HxBaseCheckTreeCtrl::Items::SetCheckState(Item item, int state)
{
    m_Tree.SetItemCheckState(TreeItemIdOf(item), state);
}

// Each handler keeps its own copy of the functions. Call this once per control, from its
// constructor: a second call would bind a second set of mouse handlers and a click would toggle
// twice, back to where it was.
void HxBaseCheckTreeCtrl::BindToggles(std::function<void(const wxTreeItemId&)> toggle, int doubleClickFlags,
                                      std::function<bool(const wxTreeItemId&)> doubleClickToggles)
{
    Bind(wxEVT_KEY_DOWN,
         [this, toggle](wxKeyEvent& event)
         {
             if (event.GetKeyCode() != WXK_SPACE)
             {
                 event.Skip();
                 return;
             }
             // The key is taken whether or not an item is selected.
             const wxTreeItemId item = SelectedCaretItem();
             if (item.IsOk())
                 toggle(item);
         });
    Bind(wxEVT_LEFT_DOWN,
         [this, toggle](wxMouseEvent& event)
         {
             // The event is passed on so that the tree still does its own selecting and focusing.
             event.Skip();
             const wxTreeItemId item = HitItem(event.GetPosition(), wxTREE_HITTEST_ONITEMSTATEICON);
             if (item.IsOk())
                 toggle(item);
         });
    Bind(wxEVT_LEFT_DCLICK,
         [this, toggle, doubleClickFlags, doubleClickToggles](wxMouseEvent& event)
         {
             // Passed on before the test, so the tree's own double-click handling runs whether or
             // not the item toggles.
             event.Skip();
             const wxTreeItemId item = HitItem(event.GetPosition(), doubleClickFlags);
             if (item.IsOk() && doubleClickToggles(item))
                 toggle(item);
         });
}

// A double click on an item's icon or label toggles it, with or without children.
HxCheckTreeCtrl::HxCheckTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                 long style)
    : HxBaseCheckTreeCtrl(parent, id, position, size, style)
{
    BindToggles([this](const wxTreeItemId& item) { ToggleItem(item); }, wxTREE_HITTEST_ONITEM,
                [](const wxTreeItemId&) { return true; });
}

// Swaps ticked and empty for this item alone; an item in another state stays as it is.
void HxCheckTreeCtrl::ToggleItem(const wxTreeItemId& item)
{
    Items items(*this);
    HxCheckTreeRules::ToggleSingle(items, item.GetID());
}

HxTriStateCheckTreeCtrl::HxTriStateCheckTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                                 const wxSize& size, long style)
    : HxBaseCheckTreeCtrl(parent, id, position, size, style)
{
    // A double click on a parent's label keeps opening and closing it.
    BindToggles([this](const wxTreeItemId& item) { Toggle(item); }, wxTREE_HITTEST_ONITEMLABEL,
                [this](const wxTreeItemId& item) { return !ItemHasChildren(item); });
}

// Also changes the whole subtree and then the ancestors, unlike ToggleItem in the plain control.
void HxTriStateCheckTreeCtrl::Toggle(wxTreeItemId item)
{
    Items items(*this);
    HxCheckTreeRules::Toggle(items, item.GetID());
}

// Leaves the ancestors as they are; call UpdateParent afterwards to bring them in line with the
// new states.
void HxTriStateCheckTreeCtrl::SetStatesInSubTree(const wxTreeItemId& item, int state)
{
    Items items(*this);
    HxCheckTreeRules::SetStatesInSubTree(items, item.GetID(), state);
}

void HxTriStateCheckTreeCtrl::UpdateParent(const wxTreeItemId& item)
{
    Items items(*this);
    HxCheckTreeRules::UpdateParent(items, item.GetID());
}

namespace
{
/// The five check images side by side, each 9 x 14 with its 9 x 9 box from row 3: none, a cross, an
/// empty box, a ticked box and a box holding a square. What lies outside a box is transparent.
struct CheckImages
{
    static constexpr int Width = ImageWidth * ImageCount;
    std::uint32_t pixels[Width * ImageHeight];
    HxImageResource image;

    // Zeroing the array makes each pixel transparent at first, so only what is drawn below becomes
    // visible.
    CheckImages() : pixels{}, image{Width, ImageHeight, pixels}
    {
        constexpr std::uint32_t Black = 0xFF000000u;
        constexpr std::uint32_t White = 0xFFFFFFFFu;
        constexpr std::uint32_t Green = 0xFF006400u;
        constexpr int Top = 3;
        constexpr int Side = 9;
        // The strip is stored row by row, 45 pixels a row, so picture 3, x 2, y 7 is element 7 *
        // 45 + 27 + 2 = 344.
        auto set = [this](int image, int x, int y, std::uint32_t colour)
        { pixels[y * Width + image * ImageWidth + x] = colour; };
        // 1: a black diagonal cross without a box.
        for (int i = 1; i < Side - 1; ++i)
        {
            set(1, i, Top + i, Black);
            set(1, Side - 1 - i, Top + i, Black);
        }
        // 2 to 4: a black frame around a white inside.
        for (int image = 2; image <= 4; ++image)
            for (int y = 0; y < Side; ++y)
                for (int x = 0; x < Side; ++x)
                {
                    // The frame is the outermost ring of the 9 x 9 box, at offsets 0 and 8;
                    // offsets 1 to 7 form the inside.
                    const bool frame = x == 0 || y == 0 || x == Side - 1 || y == Side - 1;
                    set(image, x, Top + y, frame ? Black : White);
                }
        // 3: a dark-green tick, two pixels thick.
        const int tick[][2] = {{2, 4}, {3, 5}, {4, 6}, {5, 5}, {6, 4}, {7, 3}};
        // Each point is drawn with the pixel below it. The lowest, {4, 6}, fills rows 9 and 10 and
        // so stays above the frame's bottom row 11; the columns end at 7, next to the frame at 8.
        for (const auto& point : tick)
            if (point[0] < Side - 1)
            {
                set(3, point[0], Top + point[1], Green);
                set(3, point[0], Top + point[1] + 1, Green);
            }
        // 4: a dark-green square with a white margin.
        for (int y = 2; y < Side - 2; ++y)
            for (int x = 2; x < Side - 2; ++x)
                set(4, x, Top + y, Green);
    }
};
} // namespace

const HxImageResource* LandweaveMFCUISDK::Resources::CheckTreeImages()
{
    // Built on the first call and kept until the program ends, so the returned pointer stays valid
    // for its callers.
    static const CheckImages images;
    return &images.image;
}
