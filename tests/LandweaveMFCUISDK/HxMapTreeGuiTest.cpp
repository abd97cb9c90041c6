/*
 * Builds a block with two map elements under a model controller, lets a visitor walk it into a
 * real tree control, and reads the items back. The block becomes a branch with the look given to
 * the visitor, and its maps become leaves from which the element pointers can be fetched again.
 * The window is torn down before the model objects go out of scope.
 */
#include "LandweaveMFCUISDK/HxTreeCtrlMapVisitor.h"

#include "HxDialogGuiSupport.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxRasterMapElement.h"
#include "SdkTestTypes.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/treectrl.h>

namespace HxMapTreeGuiTests
{
using LandweaveDialogTest::Screenshot;
using LandweaveDialogTest::Settle;
using LandweaveLib::MapData::EInMemory;
using LandweaveLib::MapData::HxRasterMap;

TEST(HxWxMapTreeControl, FillsATreeCtrlWithBlockItemsAndMapLeaves)
{
    HxRasterMap<short> map(EInMemory);
    HxModelController root;
    SdkTest::Block block("Land_use");
    block.SetParent(&root);
    auto* first = new HxRasterMapElement(map, HxMapElement::MapID("a"), "Land use map", "", true, false, "");
    auto* second = new HxRasterMapElement(map, HxMapElement::MapID("b"), "Suitability", "", true, false, "");
    block.SetMaps({first, second});

    auto* frame = new wxFrame(nullptr, wxID_ANY, "Maps", wxPoint(40, 40), wxSize(300, 240));
    auto* tree = new wxTreeCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT);
    const wxTreeItemId rootItem = tree->AddRoot("Maps");
    frame->Show();
    HxWxMapTreeControl control(*tree);
    HxTreeItemTemplate blockLook;
    blockLook.bold = true;
    blockLook.expanded = true;
    HxTreeCtrlMapVisitor visitor(control, rootItem.GetID(), blockLook, HxTreeItemTemplate(), 1 | 4);
    block.TraverseMaps(visitor);
    Settle();
    Screenshot(*frame, "map-tree");

    wxTreeItemIdValue cookie;
    const wxTreeItemId blockItem = tree->GetFirstChild(rootItem, cookie);
    ASSERT_TRUE(blockItem.IsOk());
    // The underscore of the block name "Land_use" is shown as a space.
    EXPECT_EQ("Land use", tree->GetItemText(blockItem));
    EXPECT_TRUE(tree->IsBold(blockItem));
    EXPECT_TRUE(tree->IsExpanded(blockItem));
    // A branch stands for a block and not for a map, so looking up its element gives null.
    EXPECT_EQ(nullptr, HxWxMapTreeControl::GetElement(*tree, blockItem.GetID()));
    // This call restarts the cookie for the children of the block; the GetNextChild below
    // continues from it to reach the second leaf.
    const wxTreeItemId leaf = tree->GetFirstChild(blockItem, cookie);
    EXPECT_EQ("Land use map", tree->GetItemText(leaf));
    EXPECT_EQ(first, HxWxMapTreeControl::GetElement(*tree, leaf.GetID()));
    EXPECT_EQ(second, HxWxMapTreeControl::GetElement(*tree, tree->GetNextChild(blockItem, cookie).GetID()));

    // Destroy only queues a top-level window for deletion, so events are settled while the block
    // and its elements still exist.
    frame->Destroy();
    Settle();
    // The block leaves its parent before both locals are destroyed.
    block.SetParent(nullptr);
}

} // namespace HxMapTreeGuiTests
