/*
 * Drives real check tree windows with hand-made mouse and key events and compares the resulting
 * item states with digit strings. CheckTreeFixture builds the same six-item tree for either
 * control type; its helpers send events straight to the tree, and Shown reads the states back in
 * the order R a a1 a2 b c. The digits are 0 no box, 1 crossed, 2 unchecked, 3 checked and 4 mixed.
 * Steps within a test build on one another, so inserting one changes the strings expected after
 * it. The map test fills its tree through a visitor instead of the fixture.
 */
#include "LandweaveMFCUISDK/HxCheckTreeCtrl.h"

#include "HxDialogGuiSupport.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveMFCUISDK/HxTreeCtrlMapVisitor.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxRasterMapElement.h"
#include "SdkTestTypes.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <map>
#include <string>

namespace HxCheckTreeGuiTests
{
using LandweaveDialogTest::ScreenshotSettled;
using LandweaveDialogTest::Settle;

namespace
{
/// A frame holding a check tree of type `Tree` with R over a (a1, a2), b and c, all unchecked.
template <typename Tree> struct CheckTreeFixture
{
    CheckTreeFixture()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Check tree", wxPoint(40, 40), wxSize(320, 260));
        tree = new Tree(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTR_DEFAULT_STYLE | wxTR_SINGLE);
        items["R"] = tree->AddRoot("R");
        for (const char* name : {"a", "b", "c"})
            items[name] = tree->AppendItem(items["R"], name);
        items["a1"] = tree->AppendItem(items["a"], "a1");
        items["a2"] = tree->AppendItem(items["a"], "a2");
        // A new item has no box, so each one needs a state before a click can land on its state
        // icon.
        for (const auto& item : items)
            EXPECT_TRUE(tree->SetItemCheckState(item.second, HxBaseCheckTreeCtrl::CheckStateUnchecked));
        // a1 and a2 must be visible: a collapsed item has no bounding rectangle, and PointOn would
        // fail on it.
        tree->ExpandAll();
        frame->Show();
        Settle();
    }
    ~CheckTreeFixture()
    {
        // Destroying the frame also deletes the tree, its child. A frame's deletion is deferred to
        // idle time, hence the Settle after it.
        frame->Destroy();
        Settle();
    }

    /// The states of R a a1 a2 b c as the toolkit's tree holds them, the model's numbers.
    std::string Shown()
    {
        std::string text;
        for (const char* name : {"R", "a", "a1", "a2", "b", "c"})
        {
            const int state = tree->GetItemState(items[name]);
            // The toolkit answers wxTREE_ITEMSTATE_NONE, which is -1, for an item without a state
            // image, while the control answers 0. The two are matched here so that the string
            // keeps one digit per item.
            EXPECT_EQ(state == wxTREE_ITEMSTATE_NONE ? 0 : state, tree->GetItemCheckState(items[name]));
            text += std::to_string(tree->GetItemCheckState(items[name]));
        }
        return text;
    }

    /// A point of `item` whose hit test gives `flag`.
    wxPoint PointOn(const wxTreeItemId& item, int flag)
    {
        wxRect label;
        // With the last argument true the rectangle covers the label only. It supplies the row's
        // middle height and the right end of the scan; the state icon lies left of it, which is
        // why x starts at 0.
        EXPECT_TRUE(tree->GetBoundingRect(item, label, true));
        const int y = label.y + label.height / 2;
        for (int x = 0; x < label.GetRight(); ++x)
        {
            int flags = 0;
            // The hit test may set several bits at once, so the wanted one is masked out. The scan
            // returns the leftmost matching point.
            if (tree->HitTest(wxPoint(x, y), flags) == item && (flags & flag) != 0)
                return wxPoint(x, y);
        }
        ADD_FAILURE() << "no such place on the item";
        return wxPoint(-1, -1);
    }

    void Mouse(wxEventType type, const wxPoint& point)
    {
        wxMouseEvent event(type);
        event.SetPosition(point);
        event.SetEventObject(tree);
        // The handlers run before this call returns, so a test can read the new states at once
        // without pumping events.
        tree->ProcessWindowEvent(event);
    }
    void ClickBox(const char* name) { Mouse(wxEVT_LEFT_DOWN, PointOn(items[name], wxTREE_HITTEST_ONITEMSTATEICON)); }
    void DoubleClickLabel(const char* name)
    {
        Mouse(wxEVT_LEFT_DCLICK, PointOn(items[name], wxTREE_HITTEST_ONITEMLABEL));
    }
    /// The space key on a tree without a selection; answers whether the tree took it.
    bool SpaceWithoutSelection()
    {
        // The toolkit's tree selects its first item when it is shown.
        tree->UnselectAll();
        // An item may keep the focus after the selection is cleared; it just must not be selected
        // as well.
        EXPECT_FALSE(tree->GetFocusedItem().IsOk() && tree->IsSelected(tree->GetFocusedItem()));
        return Space();
    }
    /// The space key; answers whether the tree took it.
    bool Space()
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = WXK_SPACE;
        event.SetEventObject(tree);
        // True only if a handler took the key without skipping it, which says nothing about
        // whether a state changed.
        return tree->ProcessWindowEvent(event);
    }

    wxFrame* frame;
    Tree* tree;
    // Looking up a name that is not in the map would insert an invalid item, so the helpers expect
    // the six names above.
    std::map<std::string, wxTreeItemId> items;
};
} // namespace

TEST(HxBaseCheckTreeCtrl, ANewItemShowsNoBoxAndStatesWithoutAnImageAreRefused)
{
    CheckTreeFixture<HxCheckTreeCtrl> fixture;
    HxCheckTreeCtrl& tree = *fixture.tree;
    const wxTreeItemId item = tree.AppendItem(fixture.items["b"], "new");
    EXPECT_EQ(HxBaseCheckTreeCtrl::CheckStateNone, tree.GetItemCheckState(item));
    EXPECT_EQ(wxTREE_ITEMSTATE_NONE, tree.GetItemState(item)) << "no box shown";
    EXPECT_FALSE(tree.IsCheckable(item));
    EXPECT_FALSE(tree.CheckItem(item));

    struct Case
    {
        int state;
        bool checked;
        bool checkable;
    };
    // Only 2 and 3 are checkable and only 3 counts as checked; mixed is neither. Setting a state
    // is wider than checking: all five values are accepted, even 0, which removes the box again.
    const Case cases[] = {{0, false, false}, {1, false, false}, {2, false, true}, {3, true, true}, {4, false, false}};
    for (const Case& c : cases)
    {
        EXPECT_TRUE(tree.SetItemCheckState(item, c.state));
        EXPECT_EQ(c.state, tree.GetItemCheckState(item));
        EXPECT_EQ(c.checked, tree.IsChecked(item)) << c.state;
        EXPECT_EQ(c.checkable, tree.IsCheckable(item)) << c.state;
    }
    EXPECT_FALSE(tree.SetItemCheckState(item, 5));
    EXPECT_FALSE(tree.SetItemCheckState(item, -1));
    // The loop ended with state 4, so the two refused calls must leave exactly that.
    EXPECT_EQ(HxBaseCheckTreeCtrl::CheckStateMixed, tree.GetItemCheckState(item)) << "unchanged";

    EXPECT_EQ(0, tree.GetLParam(item));
    EXPECT_TRUE(tree.SetLParam(item, 77));
    EXPECT_EQ(77, tree.GetLParam(item));
    ASSERT_NE(nullptr, tree.GetStateImageList());
    // Five images, index 0 to 4, match the range of states accepted above.
    EXPECT_EQ(5, tree.GetStateImageList()->GetImageCount());
}

TEST(HxTriStateCheckTreeCtrl, ClicksDoubleClicksAndTheSpaceKeyToggleAsTheRulesSay)
{
    CheckTreeFixture<HxTriStateCheckTreeCtrl> fixture;
    ASSERT_EQ("222222", fixture.Shown());
    EXPECT_TRUE(fixture.SpaceWithoutSelection()) << "taken without a selected item";
    EXPECT_EQ("222222", fixture.Shown());

    fixture.ClickBox("a1");
    // a1 is checked while a2 is not, so a turns mixed, and R turns mixed because of a.
    EXPECT_EQ("443222", fixture.Shown());
    fixture.DoubleClickLabel("a2"); // a leaf's label
    // Now both children of a are checked, so a is checked too; R stays mixed because b and c are
    // still unchecked.
    EXPECT_EQ("433322", fixture.Shown());
    fixture.DoubleClickLabel("a"); // a parent's label opens and closes it only
    EXPECT_EQ("433322", fixture.Shown());
    // The double click on the label of a may have closed it; opening it again brings a1 and a2
    // into the screenshot.
    fixture.tree->Expand(fixture.items["a"]);
    Settle();
    ScreenshotSettled(*fixture.frame, "tri-state-check-tree");
    fixture.ClickBox("R"); // a mixed root checks everything
    EXPECT_EQ("333333", fixture.Shown());
    fixture.tree->SelectItem(fixture.items["b"]);
    EXPECT_TRUE(fixture.Space());
    // Space unchecks the selected b, and R falls from checked to mixed.
    EXPECT_EQ("433323", fixture.Shown());
}

TEST(HxCheckTreeCtrl, ClicksDoubleClicksAndTheSpaceKeyToggleOneItem)
{
    CheckTreeFixture<HxCheckTreeCtrl> fixture;
    EXPECT_TRUE(fixture.SpaceWithoutSelection()) << "taken without a selected item";
    EXPECT_EQ("222222", fixture.Shown());
    fixture.ClickBox("a1");
    EXPECT_EQ("223222", fixture.Shown()) << "no parent follows";
    fixture.DoubleClickLabel("a"); // anywhere on a checkable item, a parent too
    EXPECT_EQ("233222", fixture.Shown());
    // A crossed item still shows a state image, so ClickBox finds a place to hit, yet the click
    // must leave the 1 as it is.
    fixture.tree->SetItemCheckState(fixture.items["c"], HxBaseCheckTreeCtrl::CheckStateCrossed);
    fixture.ClickBox("c");
    EXPECT_EQ("233221", fixture.Shown()) << "a cross is not checkable";
    fixture.tree->SelectItem(fixture.items["a"]);
    EXPECT_TRUE(fixture.Space());
    EXPECT_EQ("223221", fixture.Shown());
    ScreenshotSettled(*fixture.frame, "check-tree");
}

TEST(HxTriStateCheckTreeCtrl, FilledWithMapsItsLeavesCarryTheirElements)
{
    using LandweaveLib::MapData::EInMemory;
    LandweaveLib::MapData::HxRasterMap<short> map(EInMemory);
    HxModelController root;
    SdkTest::Block block("Land_use");
    block.SetParent(&root);
    auto* first = new HxRasterMapElement(map, HxMapElement::MapID("a"), "Land use map", "", true, false, "");
    auto* second = new HxRasterMapElement(map, HxMapElement::MapID("b"), "Suitability", "", true, false, "");
    block.SetMaps({first, second});

    auto* frame = new wxFrame(nullptr, wxID_ANY, "Maps", wxPoint(40, 40), wxSize(300, 240));
    auto* tree = new HxTriStateCheckTreeCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                             wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT);
    const wxTreeItemId rootItem = tree->AddRoot("Maps");
    HxWxMapTreeControl control(*tree);
    HxTreeItemTemplate blockLook;
    blockLook.expanded = true;
    HxTreeCtrlMapVisitor visitor(control, rootItem.GetID(), blockLook, HxTreeItemTemplate(), 1 | 4);
    block.TraverseMaps(visitor);
    frame->Show();

    wxTreeItemIdValue cookie;
    const wxTreeItemId blockItem = tree->GetFirstChild(rootItem, cookie);
    // Starting on the block's children overwrites the cookie, and GetNextChild below continues
    // from it. The root's children can no longer be walked with it.
    const wxTreeItemId leaf = tree->GetFirstChild(blockItem, cookie);
    const wxTreeItemId next = tree->GetNextChild(blockItem, cookie);
    // Each leaf keeps the address of its element as an integer, so whoever reads it back needs the
    // element to be alive. The block's item carries 0 instead.
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(first), tree->GetLParam(leaf));
    EXPECT_EQ(reinterpret_cast<std::intptr_t>(second), tree->GetLParam(next));
    EXPECT_EQ(0, tree->GetLParam(blockItem));
    for (const wxTreeItemId& item : {blockItem, leaf, next})
        tree->SetItemCheckState(item, HxBaseCheckTreeCtrl::CheckStateUnchecked);
    tree->Toggle(leaf);
    // One of two leaves is checked, which makes the block mixed; toggling a mixed parent then
    // checks both leaves.
    EXPECT_EQ(HxBaseCheckTreeCtrl::CheckStateMixed, tree->GetItemCheckState(blockItem));
    tree->Toggle(blockItem);
    EXPECT_TRUE(tree->IsChecked(leaf));
    EXPECT_TRUE(tree->IsChecked(next));

    // The tree goes before the block, as its items hold plain addresses of the block's elements.
    frame->Destroy();
    Settle();
    block.SetParent(nullptr);
}

} // namespace HxCheckTreeGuiTests
