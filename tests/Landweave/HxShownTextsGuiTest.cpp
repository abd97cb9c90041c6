// The desktop shows every text it is given: a run that fails on a map header holding a Latin-1 byte
// says why in the error box and its details, the progress details keep every line whatever bytes one
// holds, and names in Greek, Chinese and Arabic show as they are in the title, the recent files and
// the layer lists.

#include "DesktopSampleTestSupport.h"

#include "HxHostDialogs.h"
#include "HxProgressLines.h"
#include "HxSimulationControl.h"
#include "HxSimulationProgressDlg.h"

#include "../LandweaveMFCUISDK/HxDialogGuiSupport.h"
#include "LandSystemsSample.h"
#include "LandweaveMFCUISDK/HxErrorMessageDlg.h"

#include <boost/algorithm/string/replace.hpp>

#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace HxShownTextsGuiTests
{

namespace fs = std::filesystem;
using namespace HostTest;

namespace
{
class ShownTextsTest : public DesktopSampleTest
{
protected:
    ShownTextsTest()
    {
        WriteProfile(folders, "Landweave",
                     "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\nCheckWeaveprojAssociation=0\n");
    }

    ~ShownTextsTest() override
    {
        HxHostDialogs::SetShownHook({});
        if (host && host->GetFrame() != nullptr)
        {
            boxes.Answer(LandweaveLib::UI::IDNO);
            Frame().Close();
            Settle();
        }
    }

    /// A small generated land-system project in `folder`; answers its project file.
    static fs::path Generate(const fs::path& folder)
    {
        LandSystemsSample::Options options;
        options.rows = 36;
        options.cols = 40;
        options.years = 2;
        LandSystemsSample::Write(options, folder);
        return folder / LandSystemsSample::ProjectFileName;
    }
};
} // namespace

TEST_F(ShownTextsTest, ARunThatFailsOnALatin1ByteInAMapHeaderSaysWhyInTheErrorBoxAndItsDetails)
{
    const fs::path project = Generate(fs::path(folders.Scratch()) / "latin1-header");
    // The suitability map "Elevation" begins with the two header lines of a file written in Latin-1.
    const fs::path map = project.parent_path() / "maps" / "elevation.asc";
    std::string grid = LandweaveTest::ReadTextFile(map.string());
    for (int line = 0; line < 2; ++line)
        grid.erase(0, grid.find('\n') + 1);
    LandweaveTest::WriteTextFile(map.string(), "ncols 100\xe9\nnrows 100\n" + grid);
    ASSERT_NO_FATAL_FAILURE(Open(project.string()));

    struct Shown
    {
        std::string message, details;
    };
    std::vector<Shown> shown;
    HxHostDialogs::SetShownHook(
        [&](wxDialog& dialog)
        {
            if (auto* error = dynamic_cast<HxErrorMessageDlg*>(&dialog))
            {
                Settle();
                LandweaveDialogTest::Screenshot(dialog, "error-latin1-header");
                error->ToggleDetails();
                Settle();
                LandweaveDialogTest::Screenshot(dialog, "error-latin1-header-details");
                auto* message =
                    dynamic_cast<wxStaticText*>(dialog.FindWindow(HxErrorMessageDlg::IDC_MESSAGE));
                auto* details = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(HxErrorMessageDlg::IDC_DETAILS));
                shown.push_back(
                    {message != nullptr ? message->GetLabelText().utf8_string() : std::string(),
                     details != nullptr && details->IsShown() ? details->GetValue().utf8_string() : std::string()});
            }
            dialog.EndModal(wxID_OK);
        });
    Act(HxSimulationControl::Run);
    HxHostDialogs::SetShownHook({});

    // The box says that the run failed and on which header line, the byte as its value.
    ASSERT_EQ(1u, shown.size()) << "one error box";
    EXPECT_NE(std::string::npos, shown[0].message.find("100\\xe9")) << shown[0].message;
    EXPECT_NE(std::string::npos, shown[0].details.find("100\\xe9")) << shown[0].details;
    EXPECT_NE(std::string::npos, shown[0].details.find("Message:")) << shown[0].details;
    EXPECT_LT(Engine().GetSimulationTime(), Year(2012));
}

// A line the details are handed raw (a run record's line holding a Latin-1 byte) shows with the byte
// as its value, and every line before and after it stays, also those appended later.
TEST_F(ShownTextsTest, TheProgressDetailsKeepEveryLineWhenOneHoldsAByteOfAnotherEncoding)
{
    HxProgressLineQueue lines;
    auto* box = new HxSimulationProgressDlg(nullptr, lines);
    box->SetMode(0);
    const auto append = [&](const std::vector<std::string>& batch)
    {
        for (const std::string& line : batch)
            lines.Append(line + "\r\n");
        LandweaveLib::HxWindowMessage message;
        message.m_Id = HxSimulationProgressDlg::WM_APPEND_LINES;
        box->Post(std::move(message));
        ASSERT_TRUE(PumpUntil([&] { return lines.IsEmpty(); }, 10));
        Settle();
    };
    append({"10:00:00\tComputing variables for 2011-Jan-01 00:00:00",
            "10:00:01\tParcelia (last run): Year 2011 (1 of 2): map caf\xe9.asc read",
            "10:00:02\tParcelia (last run): Year 2012 (2 of 2): demand met after 3 iterations"});
    append({"10:00:03\tParcelia: a lone byte \x9b and a cut sequence \xe4\xb8 end", "10:00:04\tDone"});
    box->Show();
    LandweaveDialogTest::ScreenshotSettled(*box, "progress-details-latin1");

    EXPECT_EQ("10:00:00\tComputing variables for 2011-Jan-01 00:00:00\n"
              "10:00:01\tParcelia (last run): Year 2011 (1 of 2): map caf\\xe9.asc read\n"
              "10:00:02\tParcelia (last run): Year 2012 (2 of 2): demand met after 3 iterations\n"
              "10:00:03\tParcelia: a lone byte \\x9b and a cut sequence \\xe4\\xb8 end\n"
              "10:00:04\tDone\n",
              box->GetDetailsText());
    box->Destroy();
    Settle();
}

TEST_F(ShownTextsTest, NamesInGreekChineseAndArabicShowInTheTitleTheRecentFilesAndTheLayerList)
{
    // A Greek folder holding a project named in Chinese whose suitability layers carry Arabic and
    // Chinese names.
    const fs::path folder = fs::path(folders.Scratch()) / "Χάρτες γης";
    const fs::path generated = Generate(folder);
    const fs::path project = folder / "土地系统.weaveproj";
    fs::rename(generated, project);
    std::string text = LandweaveTest::ReadTextFile(project.string());
    boost::algorithm::replace_first(text, "<Name>Elevation</Name>", "<Name>الارتفاع</Name>");
    boost::algorithm::replace_first(text, "<Name>Distance to road</Name>", "<Name>到道路的距离</Name>");
    LandweaveTest::WriteTextFile(project.string(), text);
    ASSERT_NO_FATAL_FAILURE(Open(project.string()));

    const std::string title = Frame().GetTitle().utf8_string();
    EXPECT_NE(std::string::npos, title.find("土地系统")) << title;
    wxMenuItem* recent = Frame().GetMenuBar()->FindItem(HxMainFrame::MenuId(HxMainFrame::IdRecentFile));
    ASSERT_NE(nullptr, recent);
    EXPECT_EQ("&1 " + project.string(), recent->GetItemLabel().utf8_string());

    wxWindow* page = wxWindow::FindWindowByName("SuitabilityLayersDialog");
    ASSERT_NE(nullptr, page);
    wxGrid* grid = FindBelow<wxGrid>(*page);
    ASSERT_NE(nullptr, grid);
    ASSERT_GE(grid->GetNumberRows(), 2);
    EXPECT_EQ("الارتفاع", grid->GetCellValue(0, 1).utf8_string());
    EXPECT_EQ("到道路的距离", grid->GetCellValue(1, 1).utf8_string());
    LandweaveDialogTest::ScreenshotSettled(Frame(), "names-greek-chinese-arabic");
}

} // namespace HxShownTextsGuiTests
