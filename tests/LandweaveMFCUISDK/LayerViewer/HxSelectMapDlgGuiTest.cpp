// The select-map dialog over a model: its tree, a block refused and a map chosen.

#include "../HxDialogGuiSupport.h"
#include "HxMapTestModel.h"

#include "LandweaveMFCUISDK/LayerViewer/HxSelectMapDlg.h"

#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <wx/treectrl.h>

using namespace LandweaveDialogTest;

namespace
{
/// The item under `parent` with `text`, the `nth` of them.
wxTreeItemId FindItem(wxTreeCtrl& tree, const wxTreeItemId& parent, const std::string& text, int& nth)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk();
         item = tree.GetNextChild(parent, cookie))
    {
        if (tree.GetItemText(item).utf8_string() == text && nth-- == 0)
            return item;
        const wxTreeItemId inner = FindItem(tree, item, text, nth);
        if (inner.IsOk())
            return inner;
    }
    return wxTreeItemId();
}

wxTreeItemId FindItem(wxTreeCtrl& tree, const std::string& text, int nth = 0)
{
    return FindItem(tree, tree.GetRootItem(), text, nth);
}
} // namespace

TEST(HxSelectMapDlg, ABlockIsRefusedAndTheSelectedMapComesBack)
{
    MapTest::Model model;
    LandweaveTest::ScriptedMessageBoxes boxes;
    HxSelectMapDlg dialog(model.controller, 5, nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Select map");
    bool expanded = false;
    Later(100,
          [&]
          {
              wxTreeCtrl& tree = *dialog.GetTree();
              const wxTreeItemId block = FindItem(tree, "land use");
              ASSERT_TRUE(block.IsOk());
              expanded = tree.IsExpanded(block) && tree.IsExpanded(FindItem(tree, "land use group"));
              tree.SelectItem(block);
              dialog.OnOK();
              tree.SelectItem(FindItem(tree, "Suitability", 1));
              ScreenshotThen(dialog, "select-map", [&] { QueueButton(dialog, wxID_OK); });
          });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(expanded);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Please select a map.");
    EXPECT_EQ(dialog.m_BlockXmlId, "land_use");
    EXPECT_EQ(dialog.m_MapId, HxMapElement::MapID("Suit", 1));
}
