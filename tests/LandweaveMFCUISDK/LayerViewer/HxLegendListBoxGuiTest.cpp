// The legend list and the percentage control in frames of their own: classes picked, a legend edited
// through a double click and copied as a picture; values set, stepped and dragged.

#include "../HxDialogGuiSupport.h"
#include "../HxTestLayer.h"
#include "HxFakeLegendEditor.h"
#include "HxReadOnlyFolder.h"

#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveMFCUISDK/LayerViewer/HxGenerateLabelsDlg.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendDataProvider.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendEditing.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendEditorDlg.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendListBox.h"
#include "LandweaveMFCUISDK/LayerViewer/HxPercentageCtrl.h"

#include "LandweaveTestSupport.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace HxLegendListBoxGuiTests
{
using namespace LandweaveDialogTest;
using LegendEditorTest::EditorGuard;
using LegendEditorTest::FakeEditor;
using LegendEditorTest::Listener;

namespace
{
/// A provider that counts its deletions.
class CountedProvider : public HxEmptyDataProvider
{
public:
    // The counter is held by reference, so it must outlive the provider. Here it is a member of
    // the layer that made the provider, and the tests keep that layer until the last edit is over.
    explicit CountedProvider(int& deletions) : m_Deletions(deletions) {}
    ~CountedProvider() override { ++m_Deletions; }

private:
    int& m_Deletions;
};

// Stands in for a map layer that can hand out data for its legend. It records the index it was
// asked for and counts how many of its providers were deleted, so a test can tell that each edit
// releases what it asked for.
class ProvidingLayer : public HxTestLayer
{
public:
    HxLegendDataProvider* GetLegendDataProvider(int index) override
    {
        askedIndex = index;
        // Each call makes a new provider and keeps no pointer to it. The deletion therefore has to
        // come from the caller's side, and the count shows whether it did.
        return new CountedProvider(providerDeletions);
    }
    int askedIndex = -1;
    int providerDeletions = 0;
};

// Starts each test with a legend of six classes that was read from a file in a temporary folder,
// and a list in a visible frame that is not yet connected to it. The legend comes from a file so
// that an edit has somewhere to be written, which the tests check by reading the file again.
class LegendListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<std::string> names;
        for (int i = 0; i < 6; ++i)
            names.push_back(i == 5 ? "_Total_" : "Class " + std::to_string(i));
        HxMapLegend written;
        written.CreateLegend(names, {0x000000FF, 0x0000FF00, 0x00FF0000, 0x0000FFFF, 0x00FF00FF, 0x00808080});
        written.SetSelectedIndex(5);
        ASSERT_TRUE(written.Write(m_Dir.File("landuse.txt").c_str()));
        ASSERT_TRUE(m_Legend.Read(m_Dir.File("landuse.txt").c_str()));
        // Selected on the object itself after reading, so the tests start from class 5 whatever
        // Read leaves there. A selected class is also what makes the list show its buttons.
        m_Legend.SetSelectedIndex(5);
        // The listener is attached last, so nothing the set-up does can show up in its count of
        // calls.
        m_Legend.AddObserver(&m_Listener);

        m_Frame = new wxFrame(nullptr, wxID_ANY, "Legend");
        m_List = new HxLegendListBox(m_Frame, 123);
        m_Frame->SetClientSize(260, 240);
        m_Frame->Show();
    }
    void TearDown() override
    {
        // Destroy only schedules the deletion of a top-level window. Settling here gives it the
        // chance to happen while m_Legend, which the list may still show, is alive. The list is a
        // child of the frame and goes with it.
        m_Frame->Destroy();
        Settle();
    }
    // A y position three pixels below the top of a row, for a list that is not scrolled. With rows
    // 20 pixels high, item 2 gives 2 * 20 + 3 = 43.
    int ItemY(int item) const { return item * m_List->GetPainter().GetItemHeight() + 3; }

    LandweaveTest::TempDir m_Dir;
    HxMapLegend m_Legend;
    Listener m_Listener;
    wxFrame* m_Frame = nullptr;
    HxLegendListBox* m_List = nullptr;
};
} // namespace

TEST_F(LegendListTest, FollowsTheLegendAndPicksClassesOnlyWithButtons)
{
    ProvidingLayer layer;
    m_List->SetLegend(&m_Legend, &layer, 0);
    EXPECT_EQ(m_List->GetItemCount(), 0u) << "not filled by SetLegend";
    m_List->FillFromLegend();
    EXPECT_EQ(m_List->GetItemCount(), 6u);

    // Class 5 is selected in the set-up, so the buttons are there although the list has a layer.
    // The click in the third row moves the selection from 5 to 2.
    m_List->ClickAt(ItemY(2));
    EXPECT_EQ(m_Legend.GetSelectedIndex(), 2);
    ScreenshotSettled(*m_Frame, "legend-list");

    // Without buttons a click changes nothing, and a layer keeps them off.
    m_Legend.SetSelectedIndex(-1);
    m_List->ClickAt(ItemY(4));
    EXPECT_EQ(m_Legend.GetSelectedIndex(), -1);
    // With a layer set, this call leaves the selection at -1. After SetLegend without a layer, the
    // same call selects class 0.
    m_List->EnableSelection();
    EXPECT_EQ(m_Legend.GetSelectedIndex(), -1);
    m_List->SetLegend(&m_Legend, nullptr, 0);
    m_List->EnableSelection();
    EXPECT_EQ(m_Legend.GetSelectedIndex(), 0);

    // A change the legend announces refills the list; a legend no longer shown is not followed.
    m_Legend.SetNClasses(4);
    // The list is not filled by hand after this, so the step from 6 to 4 items can only come from
    // its own connection to the legend.
    m_Legend.HasChanged();
    EXPECT_EQ(m_List->GetItemCount(), 4u);
    HxMapLegend other;
    // SetLegend does not refill the list, so it goes on showing 4 items. If the connection to the
    // old legend were still there, the next HasChanged would bring the count to 2.
    m_List->SetLegend(&other, nullptr, 0);
    m_Legend.SetNClasses(2);
    m_Legend.HasChanged();
    EXPECT_EQ(m_List->GetItemCount(), 4u);
    // The list may paint until the frame is gone; the legend shown must live as long.
    m_List->SetLegend(nullptr, nullptr, 0);
}

TEST_F(LegendListTest, EditingWritesTheLegendAndTellsItsObserversAfterTheEditor)
{
    ProvidingLayer layer;
    m_List->SetLegend(&m_Legend, &layer, 1);
    m_List->FillFromLegend();
    FakeEditor editor;
    editor.listener = &m_Listener;
    // Replaces the editor that EditLegend opens for as long as the guard lives. The lambda refers
    // to the local editor instead of holding a copy, so an answer or a number of classes set later
    // applies to the next call, and what the editor records can be read here.
    EditorGuard guard(
        [&](wxWindow* parent, HxMapLegend& legend, std::unique_ptr<HxLegendDataProvider> provider)
        { return editor(parent, legend, std::move(provider)); });

    // Cancel: nothing written, nobody told.
    const std::string before = LandweaveTest::ReadTextFile(m_Dir.File("landuse.txt"));
    // A cancelled edit still asks the layer for a provider and hands it to the editor. The checks
    // below therefore cover both sides: the legend, its file and its observers are untouched, and
    // the provider is deleted all the same.
    editor.answer = wxID_CANCEL;
    m_List->EditLegend();
    EXPECT_EQ(m_Listener.calls, 0);
    EXPECT_EQ(m_Legend.GetNClasses(), 6);
    EXPECT_EQ(LandweaveTest::ReadTextFile(m_Dir.File("landuse.txt")), before);
    EXPECT_TRUE(editor.gotProvider);
    EXPECT_EQ(layer.askedIndex, 1);
    EXPECT_EQ(layer.providerDeletions, 1);

    // OK with 3 classes: the selected class 5 is gone, so 0 is selected.
    editor.answer = wxID_OK;
    // The editor leaves 3 classes, so the valid indexes are 0 to 2 and the old selection of 5
    // falls outside them.
    m_List->EditLegend();
    EXPECT_EQ(m_Legend.GetNClasses(), 3);
    EXPECT_EQ(m_Legend.GetSelectedIndex(), 0);
    EXPECT_EQ(m_Listener.calls, 1);
    EXPECT_FALSE(m_Listener.editorOpenWhenTold);
    EXPECT_EQ(m_List->GetItemCount(), 3u) << "refilled through its own connection";
    // Read into a separate object, so the check sees what reached the file and not what m_Legend
    // holds in memory.
    HxMapLegend reread;
    ASSERT_TRUE(reread.Read(m_Dir.File("landuse.txt").c_str()));
    EXPECT_EQ(reread.GetNClasses(), 3);
    EXPECT_EQ(layer.providerDeletions, 2);

    // A selection that survives the edit stays.
    m_Legend.SetSelectedIndex(1);
    // Classes 0 and 1 are left, so the selected index 1 is still in range and must not be reset to
    // 0.
    editor.keep = 2;
    m_List->EditLegend();
    EXPECT_EQ(m_Legend.GetSelectedIndex(), 1);
    EXPECT_EQ(m_Listener.calls, 2);

    // Without a layer there is nothing to edit.
    m_List->SetLegend(&m_Legend, nullptr, 0);
    m_List->EditLegend();
    EXPECT_EQ(m_Listener.calls, 2);
}

TEST_F(LegendListTest, AnEditThatCannotBeWrittenIsToldAndLeavesLegendAndFileAsTheyWere)
{
    // The file gets a folder of its own, so that write access can be taken from it without
    // touching the rest of the temporary folder.
    boost::filesystem::create_directory(m_Dir.File("legends"));
    const std::string file = m_Dir.File("legends/landuse.txt");
    LandweaveTest::WriteTextFile(file, LandweaveTest::ReadTextFile(m_Dir.File("landuse.txt")));
    HxMapLegend legend;
    ASSERT_TRUE(legend.Read(file.c_str()));
    Listener listener;
    legend.AddObserver(&listener);
    ProvidingLayer layer;
    m_List->SetLegend(&legend, &layer, 0);
    m_List->FillFromLegend();
    // The answer and the number of classes are left at their defaults, which accept the edit and
    // keep 3 classes. Only the write can then be the reason why the legend still has 6.
    FakeEditor editor;
    EditorGuard guard(
        [&](wxWindow* parent, HxMapLegend& edited, std::unique_ptr<HxLegendDataProvider> provider)
        { return editor(parent, edited, std::move(provider)); });
    LandweaveTest::ScriptedMessageBoxes boxes;
    const std::string before = LandweaveTest::ReadTextFile(file);
    {
        // The folder is read-only just for this block. It has to be writable again for the second
        // edit below.
        LegendEditorTest::ReadOnlyFolder readOnly(m_Dir.File("legends"));
        m_List->EditLegend();
    }
    EXPECT_EQ(legend.GetNClasses(), 6) << "the layer keeps its legend";
    // Observers are told only after a successful write. Had they been told here, the list would
    // have refilled and others would show an edit that is not in the file.
    EXPECT_EQ(listener.calls, 0);
    EXPECT_EQ(m_List->GetItemCount(), 6u);
    EXPECT_EQ(LandweaveTest::ReadTextFile(file), before);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Cannot write legend file '" + file + "': Permission denied.");

    // Writable again, the same edit is kept.
    m_List->EditLegend();
    EXPECT_EQ(legend.GetNClasses(), 3);
    EXPECT_EQ(listener.calls, 1);
    HxMapLegend reread;
    ASSERT_TRUE(reread.Read(file.c_str()));
    EXPECT_EQ(reread.GetNClasses(), 3);
    // Still the one box from the failed attempt: the successful edit shows none.
    EXPECT_EQ(boxes.boxes.size(), 1u);
    m_List->SetLegend(nullptr, nullptr, 0);
}

TEST_F(LegendListTest, ADoubleClickOpensTheLegendEditorOfTheLibrary)
{
    ProvidingLayer layer;
    m_List->SetLegend(&m_Legend, &layer, 0);
    m_List->FillFromLegend();
    bool editorSeen = false;
    // Queued before the double click, because the editor is modal and the click does not return
    // until it is closed. An ASSERT in this callback leaves only the callback, not the test, which
    // is why editorSeen is checked again afterwards.
    Later(300,
          [&]
          {
              auto* editor =
                  dynamic_cast<HxLegendEditorDlg*>(wxWindow::FindWindowById(HxLegendEditorDlg::IDD));
              ASSERT_NE(editor, nullptr) << "the library's own editor, not a stand-in";
              editorSeen = true;
              EXPECT_EQ(6, editor->GetGrid()->GetNumberRows());
              EXPECT_EQ(m_Listener.calls, 0) << "nothing changes while the editor is open";
              auto* classes = dynamic_cast<wxTextCtrl*>(editor->FindWindow(HxLegendEditorDlg::IDC_CLASSES));
              ASSERT_NE(classes, nullptr);
              // SetValue sends a text event, as typing does, whereas ChangeValue would not. The
              // editor can therefore react to the new number of classes before OK is pressed.
              classes->SetValue("4");
              ScreenshotSettled(*editor, "legend-list-editor");
              QueueButton(*editor, wxID_OK);
          });
    // The event is handed straight to the list's handler and needs no real pointer. Its y position
    // lies in the second row, and ProcessEvent returns after the edit is complete.
    wxMouseEvent click(wxEVT_LEFT_DCLICK);
    click.SetPosition(wxPoint(20, ItemY(1)));
    click.SetEventObject(m_List);
    m_List->GetEventHandler()->ProcessEvent(click);

    EXPECT_TRUE(editorSeen);
    EXPECT_EQ(m_Legend.GetNClasses(), 4);
    EXPECT_EQ(m_Listener.calls, 1);
    EXPECT_EQ(m_List->GetItemCount(), 4u);
    HxMapLegend reread;
    ASSERT_TRUE(reread.Read(m_Dir.File("landuse.txt").c_str()));
    EXPECT_EQ(reread.GetNClasses(), 4);
    // Classes are cut from the end: of the six, indexes 0 to 3 remain, so the last name is "Class
    // 3" and "_Total_" at index 5 is gone.
    EXPECT_EQ(reread.GetNameItems()[3], "Class 3");
    EXPECT_EQ(layer.providerDeletions, 1) << "a provider without values is deleted unused";
    m_List->SetLegend(nullptr, nullptr, 0);
}

TEST_F(LegendListTest, LabelsAndOkInTheEditorLeaveTheElevationLegendsFileAsItWas)
{
    // The remembered settings are shared by all label dialogs in the process. They are reset here
    // so that an earlier test cannot influence the labels, and again at the end so that this test
    // does not influence a later one.
    HxGenerateLabelsModel::Remembered() = HxGenerateLabelsModel::Settings();
    const std::string original = LandweaveTest::ReadTextFile(std::string(LANDWEAVE_TEST_DATA_DIR) +
                                                             "/../../samples/land-systems/Legends/Elevation.txt");
    // The test works on a copy in the temporary folder, so the sample file itself is never the one
    // the editor writes.
    const std::string file = m_Dir.File("Elevation.txt");
    LandweaveTest::WriteTextFile(file, original);
    HxMapLegend legend;
    ASSERT_TRUE(legend.Read(file.c_str()));
    ProvidingLayer layer;
    m_List->SetLegend(&legend, &layer, 0);
    m_List->FillFromLegend();
    std::string unitShown;
    bool labelsSeen = false;
    // Each step waits for the window it works in: a sanitized build may take longer to show it than
    // a fixed wait allows.
    const auto shown = [](int id) { return [id] { return wxWindow::FindWindowById(id) != nullptr; }; };
    // The steps are queued before EditLegend, which blocks until the editor closes. They run as a
    // chain: the editor appears, its labels button is pressed, the label dialog appears and is
    // accepted, and once it is gone the editor is accepted too.
    WhenReady(shown(HxLegendEditorDlg::IDD),
          [&]
          {
              auto* editor = dynamic_cast<HxLegendEditorDlg*>(wxWindow::FindWindowById(HxLegendEditorDlg::IDD));
              ASSERT_NE(editor, nullptr);
              QueueButton(*editor, HxLegendEditorDlg::IDC_LABELS);
              // The editor pointer is captured by value, because it is a local of the outer
              // callback, which has returned by the time this one runs. The other captures belong
              // to the test function, which is still waiting in EditLegend.
              WhenReady(shown(HxGenerateLabelsDlg::IDD),
                    [&, editor]
                    {
                        auto* labels = dynamic_cast<wxDialog*>(wxWindow::FindWindowById(HxGenerateLabelsDlg::IDD));
                        ASSERT_NE(labels, nullptr);
                        labelsSeen = true;
                        if (auto* unit = wxDynamicCast(labels->FindWindow(HxGenerateLabelsDlg::IDC_UNIT), wxTextCtrl))
                            unitShown = unit->GetValue().utf8_string();
                        QueueButton(*labels, wxID_OK);
                        // OK in the editor waits until the label dialog has gone, so the editor is
                        // not closed while its own modal dialog is still open above it.
                        WhenReady([] { return wxWindow::FindWindowById(HxGenerateLabelsDlg::IDD) == nullptr; },
                                  [editor] { QueueButton(*editor, wxID_OK); });
                    });
          });
    m_List->EditLegend();
    EXPECT_TRUE(labelsSeen);
    EXPECT_EQ(unitShown, "m") << "the label dialog starts from the legend's unit";
    // The whole text is compared, so labels generated anew from the file's own unit and classes
    // must come out exactly as they were, together with everything else in the file.
    EXPECT_EQ(LandweaveTest::ReadTextFile(file), original);
    EXPECT_EQ(legend.GetNameItems()[0], "0 ... 167 [m]");
    m_List->SetLegend(nullptr, nullptr, 0);
    HxGenerateLabelsModel::Remembered() = HxGenerateLabelsModel::Settings();
}

TEST_F(LegendListTest, ThePictureHasRoomForButtonsSwatchesAndLabels)
{
    m_List->SetLegend(&m_Legend, nullptr, 0);
    m_List->FillFromLegend();
    const wxBitmap picture = m_List->RenderPicture();
    ASSERT_TRUE(picture.IsOk());
    const int item = m_List->GetPainter().GetItemHeight();
    // One row for each of the six classes: with rows 20 pixels high the picture is 120 pixels
    // high.
    EXPECT_EQ(picture.GetHeight(), 6 * item);
    EXPECT_GT(picture.GetWidth(), 3 * item);
    // The checked button of class 5 is drawn into the picture.
    const wxImage image = picture.ConvertToImage();
    int marked = 0;
    // The button is looked for in a square with the side of the text height, 4 pixels in from the
    // left and from the top of row 5. With rows 20 pixels high, top is 5 * 20 + 4 = 104. Any pixel
    // with a red value below 200 counts as drawn.
    const int top = 5 * item + 4;
    for (int y = top; y < top + m_List->GetPainter().GetTextHeight(); ++y)
        for (int x = 4; x < 4 + m_List->GetPainter().GetTextHeight(); ++x)
            marked += image.GetRed(x, y) < 200 ? 1 : 0;
    EXPECT_GT(marked, 0);
    m_Legend.SetSelectedIndex(-1);
    // Without a selected class the column of buttons is left out. It is as wide as a row is high,
    // so the picture gets narrower by exactly that much.
    EXPECT_EQ(m_List->RenderPicture().GetWidth(), picture.GetWidth() - item);
    HxMapLegend empty;
    empty.ClearLegend();
    m_List->SetLegend(&empty, nullptr, 0);
    EXPECT_FALSE(m_List->RenderPicture().IsOk());
    // With no classes there is no valid picture to copy. The call only has to cope with that, so
    // nothing is checked after it.
    m_List->CopyToClipboard();
    m_List->SetLegend(nullptr, nullptr, 0);
}

// A legend file that another program wrote in Latin-1 shows in the list as the same legend in UTF-8:
// "Forêt", not the raw bytes, which the text renderer would draw as "For?t".
TEST_F(LegendListTest, ALegendFileInLatin1ShowsItsLabelsAsTheSameLegendInUtf8)
{
    // Writes a legend file whose lines are the same for both encodings except for the labels, so
    // any difference between the two pictures must come from the label bytes.
    const auto read = [this](const std::string& name, const std::string& labels)
    {
        LandweaveTest::WriteTextFile(m_Dir.File(name),
                                     "Version 2\nNClasses 3\nPalette\n034\t110\t050\n170\t200\t100\n"
                                     "040\t090\t200\nStateOrderColor 0\nLegendType 0\n" +
                                         labels + "ShowUnit=0\n");
        HxMapLegend legend;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // lambda that returns a legend.
        EXPECT_TRUE(legend.Read(m_Dir.File(name).c_str()));
        return legend;
    };
    // The escape \xea ends before the t, which is no hex digit. The single byte 0xEA is ê in
    // Latin-1, and the pair 0xC3 0xAA in the next line is the same letter in UTF-8.
    HxMapLegend latin1 = read("latin1.txt", "For\xeat\n_Prairie \xe0 foin_\nEau\n");
    HxMapLegend utf8 = read("utf8.txt", "For\xc3\xaat\n_Prairie \xc3\xa0 foin_\nEau\n");
    ASSERT_EQ("For\xeat", latin1.GetNameItems()[0]) << "the legend keeps the file's bytes";

    m_List->SetLegend(&utf8, nullptr, 0);
    m_List->FillFromLegend();
    const wxImage shown = m_List->RenderPicture().ConvertToImage();
    m_List->SetLegend(&latin1, nullptr, 0);
    m_List->FillFromLegend();
    ScreenshotSettled(*m_Frame, "legend-list-latin1");
    const wxImage drawn = m_List->RenderPicture().ConvertToImage();
    ASSERT_TRUE(shown.IsOk() && drawn.IsOk());
    ASSERT_EQ(shown.GetSize(), drawn.GetSize());
    // An image holds three bytes per pixel, without padding between rows. The sizes are checked
    // first, because std::equal reads this many bytes from both images.
    const std::size_t bytes = static_cast<std::size_t>(shown.GetWidth()) * shown.GetHeight() * 3;
    EXPECT_TRUE(std::equal(shown.GetData(), shown.GetData() + bytes, drawn.GetData()));
    // The labels start right of the swatches.
    const int textLeft = 4 + m_List->GetPainter().GetTextHeight() + 5;
    // Two pictures without any text would also be equal. Counting dark pixels to the right of the
    // swatches makes sure that labels were really drawn.
    int dark = 0;
    for (int y = 0; y < shown.GetHeight(); ++y)
        for (int x = textLeft; x < shown.GetWidth(); ++x)
            dark +=
                shown.GetRed(x, y) < 100 && shown.GetGreen(x, y) < 100 && shown.GetBlue(x, y) < 100 ? 1 : 0;
    EXPECT_GT(dark, 50) << "the labels are drawn";
    m_List->SetLegend(nullptr, nullptr, 0);
}

namespace
{
// Records both ways in which the control announces a value: the command event that reaches its
// parent panel, and the signal m_Changed. The test can then check how often each was sent and with
// which value.
class PercentageFrame : public wxFrame
{
public:
    PercentageFrame() : wxFrame(nullptr, wxID_ANY, "Percentage")
    {
        // A frame stretches its only child: the control sits on a panel.
        auto* panel = new wxPanel(this);
        control = new HxPercentageCtrl(panel, 77, wxPoint(10, 10));
        panel->Bind(HxEVT_PERCENTAGE_CHANGED,
                    [this](wxCommandEvent& event)
                    {
                        messages.push_back(event.GetInt());
                        EXPECT_EQ(event.GetEventObject(), control);
                    });
        // A signal from the right control adds 1 and one from any other sender adds 100, so a
        // wrong sender shows up in the same count.
        control->m_Changed.connect([this](HxPercentageCtrl* from) { signals += from == control ? 1 : 100; });
        SetClientSize(120, 60);
    }
    HxPercentageCtrl* control;
    std::vector<int> messages;
    int signals = 0;
};

// Sends a mouse event directly to the window's handler, in client coordinates. The button state
// has to be given, because a motion event counts as a drag only while a button is marked as held.
void Mouse(wxWindow& window, wxEventType type, int x, int y, bool leftDown)
{
    wxMouseEvent event(type);
    event.SetPosition(wxPoint(x, y));
    event.SetEventObject(&window);
    event.m_leftDown = leftDown;
    window.GetEventHandler()->ProcessEvent(event);
}
} // namespace

TEST(HxPercentageCtrl, TellsItsParentOfEveryNewValueAndOfADragOnlyAtItsEnd)
{
    auto* frame = new PercentageFrame;
    frame->Show();
    HxPercentageCtrl& control = *frame->control;
    EXPECT_EQ(control.GetSize(), wxSize(56, 29));

    // A value outside the range is refused: the return value is 0 and no message goes out. An
    // accepted value is returned as it is and announced at once.
    EXPECT_EQ(control.SetValue(150), 0) << "outside 0..100";
    EXPECT_TRUE(frame->messages.empty());
    EXPECT_EQ(control.SetValue(40), 40);
    EXPECT_EQ(frame->messages, std::vector<int>{40});
    EXPECT_EQ(frame->signals, 1);
    ScreenshotSettled(*frame, "percentage-control");

    // A press on the bar.
    const wxRect bar = HxPercentageCtrl::BarRect();
    // The last pixel column inside the bar stands for the upper end of the range, so this press
    // must give exactly 100.
    Mouse(control, wxEVT_LEFT_DOWN, bar.x + bar.width - 1, bar.y + 2, true);
    Mouse(control, wxEVT_LEFT_UP, bar.x + bar.width - 1, bar.y + 2, false);
    EXPECT_EQ(control.GetValue(), 100);

    // The up button steps within the range; the repeat starts after half a second.
    control.SetRange(0, 100, 5);
    control.SetValue(90);
    auto now = HxPercentageModel::Clock::now();
    // The control reads the time from a local variable, so the test can advance it without
    // waiting. The lambda refers to that variable, so the control must be gone before this
    // function returns.
    control.SetClock([&now] { return now; });
    frame->messages.clear();
    const wxRect up = HxPercentageCtrl::UpButtonRect();
    // The press itself steps at once, from 90 to 95. After 300 ms the timer changes nothing, after
    // 600 ms it steps to 100, and from there the upper end of the range stops it.
    Mouse(control, wxEVT_LEFT_DOWN, up.x + 2, up.y + 2, true);
    EXPECT_EQ(control.GetValue(), 95);
    now += std::chrono::milliseconds(300);
    control.OnRepeatTimer();
    EXPECT_EQ(control.GetValue(), 95);
    now += std::chrono::milliseconds(300);
    control.OnRepeatTimer();
    EXPECT_EQ(control.GetValue(), 100);
    control.OnRepeatTimer();
    EXPECT_EQ(control.GetValue(), 100);
    Mouse(control, wxEVT_LEFT_UP, up.x + 2, up.y + 2, false);
    // One message for the press and one for the first repeat. The last timer call leaves the value
    // at 100 and therefore sends none.
    EXPECT_EQ(frame->messages, (std::vector<int>{95, 100}));

    // A drag on the trackbar is announced once, when it ends.
    control.SetRange(0, 114, 1);
    control.SetValue(50);
    // Cleared after SetValue, which announces its value too. Only messages of the drag are counted
    // from here on.
    frame->messages.clear();
    const wxRect slider = HxPercentageCtrl::SliderButtonRect();
    Mouse(control, wxEVT_LEFT_DOWN, slider.x + 3, 10, true);
    ASSERT_NE(control.GetTrackbar(), nullptr);
    EXPECT_EQ(control.GetTrackbar()->GetValue(), 50);
    Mouse(control, wxEVT_MOTION, slider.x + 13, 10, true);
    // The pointer has moved from slider.x + 3 to slider.x + 23. On this range 20 pixels make 20
    // units, so 50 becomes 70, and the value follows although no message is sent yet.
    Mouse(control, wxEVT_MOTION, slider.x + 23, 10, true);
    EXPECT_EQ(control.GetValue(), 70);
    EXPECT_EQ(control.GetTrackbar()->GetValue(), 70);
    ScreenshotSettled(*frame, "percentage-trackbar");
    EXPECT_TRUE(frame->messages.empty());
    Mouse(control, wxEVT_LEFT_UP, slider.x + 23, 10, false);
    EXPECT_EQ(frame->messages, std::vector<int>{70});
    // The trackbar exists only during the drag: the press creates it and the release removes it.
    EXPECT_EQ(control.GetTrackbar(), nullptr);

    // An empty range: no division by zero anywhere.
    control.SetRange(7, 7, 1);
    Mouse(control, wxEVT_LEFT_DOWN, bar.x + 3, bar.y + 2, true);
    Mouse(control, wxEVT_LEFT_UP, bar.x + 3, bar.y + 2, false);
    EXPECT_EQ(control.GetValue(), 7);
    // Asks for a repaint while the range is still empty, so that drawing has to cope with it as
    // well as the mouse handling.
    control.Refresh();
    Settle();
    frame->Destroy();
    Settle();
}

} // namespace HxLegendListBoxGuiTests
