// The select-map dialog over a running model: its tree, a block refused and a map chosen.

#include "../HxDialogGuiSupport.h"
#include "HxMapTestModel.h"

#include "LandweaveMFCUISDK/LayerViewer/HxSelectMapDlg.h"

#include "LandweaveTestSupport.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

#include <wx/treectrl.h>

#include <atomic>
#include <thread>

namespace HxSelectMapDlgGuiTests
{
using namespace LandweaveDialogTest;

namespace
{
/// The item under `parent` with `text`, the `nth` of them.
wxTreeItemId FindItem(wxTreeCtrl& tree, const wxTreeItemId& parent, const std::string& text, int& nth)
{
    // Walks the tree depth first, testing an item before its children. The cookie belongs to this
    // level of the recursion, so the search below an item does not disturb the walk over its
    // siblings.
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk();
         item = tree.GetNextChild(parent, cookie))
    {
        // The counter drops only on a matching text and is shared by reference across branches.
        // With nth 1 the first match lowers it to 0 and the second is returned.
        if (tree.GetItemText(item).utf8_string() == text && nth-- == 0)
            return item;
        const wxTreeItemId inner = FindItem(tree, item, text, nth);
        if (inner.IsOk())
            return inner;
    }
    return wxTreeItemId();
}

// Takes the count by value, which gives each search a fresh counter to pass down by reference.
wxTreeItemId FindItem(wxTreeCtrl& tree, const std::string& text, int nth = 0)
{
    return FindItem(tree, tree.GetRootItem(), text, nth);
}
} // namespace

TEST(HxSelectMapDlg, ABlockIsRefusedAndTheSelectedMapComesBack)
{
    MapTest::Model model;
    LandweaveTest::ScriptedMessageBoxes boxes;
    // The model runs meanwhile: a worker computes passes and writes its maps' cells.
    std::atomic<bool> stop{false};
    std::thread worker(
        [&]
        {
            for (int year = 2000; !stop; ++year)
            {
                *model.landUseMap->beginRow(1) = static_cast<float>(year);
                // The remainder keeps the date between 2000 and 2099 however long the worker runs,
                // so the year never leaves the range the date type accepts.
                model.controller.m_StepDone.emit(
                    boost::posix_time::ptime(boost::gregorian::date(2000 + year % 100, 1, 1)),
                    HxModelController::EStep);
            }
        });
    HxSelectMapDlg dialog(model.controller, 5, nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Select map");
    bool expanded = false;
    // ShowModal blocks until the dialog closes, so the actions are queued beforehand and run
    // inside its event loop.
    Later(100,
          [&]
          {
              wxTreeCtrl& tree = *dialog.GetTree();
              const wxTreeItemId block = FindItem(tree, "land use");
              ASSERT_TRUE(block.IsOk());
              expanded = tree.IsExpanded(block) && tree.IsExpanded(FindItem(tree, "land use group"));
              tree.SelectItem(block);
              // A block is selected, so this call only raises the message and leaves the dialog
              // open. The steps after it rely on that.
              dialog.OnOK();
              // Two maps are called "Suitability"; index 1 picks the second, which must come back
              // as "Suit" with number 1.
              tree.SelectItem(FindItem(tree, "Suitability", 1));
              ScreenshotThen(dialog, "select-map", [&] { QueueButton(dialog, wxID_OK); });
          });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    stop = true;
    worker.join();
    EXPECT_TRUE(expanded);
    // One box for two confirmations: the block was refused, the map was accepted without a
    // message.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Please select a map.");
    EXPECT_EQ(dialog.m_BlockXmlId, "land_use");
    EXPECT_EQ(dialog.m_MapId, HxMapElement::MapID("Suit", 1));
}

} // namespace HxSelectMapDlgGuiTests
