#include "LandweaveMFCUISDK/HxDirectoryBrowseCtrl.h"
#include "LandweaveMFCUISDK/HxFileBrowseCtrl.h"

#include "HxDialogGuiSupport.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <memory>

using LandweaveDialogTest::PumpUntil;
using LandweaveDialogTest::ScreenshotThen;
using LandweaveDialogTest::Settle;
using LandweaveMFCUISDK::Controls::HxDirectoryBrowseCtrl;
using LandweaveMFCUISDK::Controls::HxFileBrowseCtrl;
using LandweaveTest::ScriptedMessageBoxes;

namespace
{
/// Clicks `button` as the user would: a queued button event.
void Click(wxButton& button)
{
    auto* event = new wxCommandEvent(wxEVT_BUTTON, button.GetId());
    event->SetEventObject(&button);
    wxQueueEvent(button.GetEventHandler(), event);
}
} // namespace

TEST(HxBrowseCtrls, TheBrowseButtonsAskThroughTheSeamAndFillTheirEditBoxes)
{
    ScriptedMessageBoxes boxes;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Browse controls", wxPoint(40, 40), wxSize(460, 120));
    auto* file = new HxFileBrowseCtrl("Open a legend", HxFileBrowseCtrl::OpenFile, 0x08 | 0x01);
    ASSERT_TRUE(file->Create(frame, 1201));
    auto* folder = new HxDirectoryBrowseCtrl("Output folder");
    ASSERT_TRUE(folder->Create(frame, 1202));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(file, 0, wxEXPAND | wxALL, 8);
    column->Add(folder, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    frame->SetSizer(column);
    frame->Show();
    frame->Layout();
    Settle();
    EXPECT_EQ(1201, file->GetId());
    EXPECT_GT(file->GetEdit()->GetSize().x, file->GetBrowseButton()->GetSize().x)
        << "the edit box takes the room";
    EXPECT_EQ(wxString("..."), file->GetBrowseButton()->GetLabel());

    int fileChanges = 0;
    int folderChanges = 0;
    file->m_SignalChanged.connect([&fileChanges] { ++fileChanges; });
    folder->m_SignalChanged.connect([&folderChanges] { ++folderChanges; });

    file->SetFileName(LandweaveLib::File::HxFileName());
    EXPECT_EQ(wxString("-"), file->GetEdit()->GetValue());
    EXPECT_TRUE(file->GetFileName().IsNoFile());
    folder->SetDirectory("/var/maps");

    bool shown = false;
    ScreenshotThen(*frame, "browse-controls",
                   [&]
                   {
                       // A cancelled choice changes nothing.
                       Click(*file->GetBrowseButton());
                       ASSERT_TRUE(PumpUntil([&] { return boxes.filePrompts.size() == 1; }));
                       Settle();
                       EXPECT_EQ(wxString("-"), file->GetEdit()->GetValue());
                       EXPECT_EQ(0, fileChanges);
                       EXPECT_EQ("Landweave legend files (*.txt)|*.txt|All files (*.*)|*.*||",
                                 boxes.filePrompts[0].filter);

                       boxes.ChooseFile("/legends/land use.txt");
                       Click(*file->GetBrowseButton());
                       boxes.ChooseFolder("/srv/runs");
                       Click(*folder->GetBrowseButton());
                       ASSERT_TRUE(PumpUntil([&] { return fileChanges == 1 && folderChanges == 1; }));
                       EXPECT_EQ(wxString("/legends/land use.txt"), file->GetEdit()->GetValue());
                       EXPECT_EQ("/legends/land use.txt", file->GetFileName().GetString());
                       EXPECT_EQ(wxString("/srv/runs"), folder->GetEdit()->GetValue());
                       EXPECT_EQ("/srv/runs", folder->GetDirectory().string());
                       shown = true;
                   });
    EXPECT_TRUE(PumpUntil([&] { return shown; }));
    frame->Destroy();
    Settle();
}
