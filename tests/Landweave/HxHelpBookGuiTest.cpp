// The help book made at build time beside the program ("parcelia.htb"): a contents page over the main
// window's four groups, one topic per page carrying the page's help texts, an index of the pages; the
// desktop's help commands open it, and tell the user, naming the file, when it cannot be read.

#include "DesktopGuiFixture.h"
#include "HostGuiTestSupport.h"
#include "HostTestSupport.h"

#include "HxDesktopParts.h"
#include "HxHelpViewer.h"
#include "HxLandweaveHost.h"
#include "HxMainFrame.h"

#include "LandweaveLib/HxXmlFile.h"
#include "LandweaveMFCUISDK/HxHelpText.h"
#include "LandweaveTestSupport.h"

#include "../LandweaveMFCUISDK/HxDialogGuiSupport.h"
#include "../LandweaveMFCUISDK/HxToolkitLog.h"

#include <boost/filesystem/operations.hpp>

#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpdata.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/treectrl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace HxHelpBookGuiTests
{

using namespace HostTest;

namespace
{
/// The built book.
std::string Book()
{
    return BuiltFile("parcelia.htb");
}

/// What an archive member of the book holds.
std::string Member(const std::string& name)
{
    wxFileSystem files;
    std::unique_ptr<wxFSFile> file(
        files.OpenFile(wxFileSystem::FileNameToURL(wxFileName(wxString::FromUTF8(Book()))) + "#zip:" + name));
    if (!file)
        return std::string();
    std::string text;
    char buffer[4096];
    wxInputStream* stream = file->GetStream();
    while (stream->Read(buffer, sizeof buffer).LastRead() > 0)
        text.append(buffer, stream->LastRead());
    return text;
}

void AddArchiveHandler()
{
    static const bool added = []
    {
        wxFileSystem::AddHandler(new wxArchiveFSHandler);
        return true;
    }();
    (void)added;
}

/// The help texts of the pages' buttons, with their line breaks as the book's pages flow them.
std::map<std::string, std::string> HelpTexts()
{
    std::map<std::string, std::string> texts;
    if (!LandweaveLib::IO::HxXmlFile::Initialize())
        return texts;
    LandweaveMFCUISDK::Controls::HxHelpText::LoadAllStrings(BuiltFile("parcelia.xml"), texts);
    LandweaveLib::IO::HxXmlFile::Shutdown();
    for (auto& [id, text] : texts)
        for (char& c : text)
            if (c == '\n')
                c = ' ';
    return texts;
}
} // namespace

TEST(HxHelpBook, HasAContentsPageAndATopicPerPageWithItsHelpTexts)
{
    AddArchiveHandler();
    ASSERT_TRUE(boost::filesystem::is_regular_file(Book())) << Book();
    wxHtmlHelpData data;
    ASSERT_TRUE(data.AddBook(wxFileSystem::FileNameToURL(wxFileName(wxString::FromUTF8(Book())))));

    std::vector<std::string> contents;
    const wxHtmlHelpDataItems& items = data.GetContentsArray();
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        const wxHtmlHelpDataItem& item = items[i];
        contents.push_back(std::string(static_cast<std::size_t>(item.level), ' ') + item.name.utf8_string() +
                           " | " + item.page.utf8_string());
    }
    const std::vector<std::string> expected = {
        " Application characteristics | ApplicationCharacteristicsGroup.html",
        "  Suitability layers | SuitabilityLayersDialog.html",
        "  Land use services | LandSystemServicesDialog.html",
        "  Exclusion layers | ExclusionLayersDialog.html",
        "  Area restriction layers | AreaRestrictionsLayersDialog.html",
        " Regression analysis | RegressionAnalysisGroup.html",
        "  Sampling | SamplingDialog.html",
        "  Parameter selection | ParameterSelectionDialog.html",
        " Model parameters | ModelParametersGroup.html",
        "  Regression parameters | RegressionParametersDialog.html",
        "  Conversion order | LandSystemOrderDialog.html",
        "  Conversion resistance | ElasticityParametersDialog.html",
        "  Conversion matrix | ConversionMatrixDialog.html",
        "  Neighborhoods | NeighborhoodsDialog.html",
        "  Scenario parameters | ScenarioParametersDialog.html",
        " Results and postprocessing | ResultsAndPostprocessingGroup.html",
        "  Land use maps | LandUseMapsDialog.html",
    };
    // The toolkit puts the book's own entry first: its title and the contents page.
    ASSERT_FALSE(contents.empty());
    EXPECT_EQ("Land-system model help | index.html", contents.front());
    EXPECT_EQ(expected, std::vector<std::string>(contents.begin() + 1, contents.end()));
    EXPECT_EQ(13u, data.GetIndexArray().size());

    // Every help text of the pages is on its page, where the page's help buttons show it.
    const std::map<std::string, std::string> texts = HelpTexts();
    ASSERT_FALSE(texts.empty());
    const std::map<std::string, std::vector<std::string>> pages = {
        {"SuitabilityLayersDialog.html", {"suitability_layers"}},
        {"ExclusionLayersDialog.html", {"exclusion_layers"}},
        {"AreaRestrictionsLayersDialog.html", {"area_restriction"}},
        {"SamplingDialog.html",
         {"correlation_matrix", "pct_observations", "sample_distance", "exclude_nodata", "balanced_sample"}},
        {"ParameterSelectionDialog.html", {"parameter_selection"}},
        {"RegressionParametersDialog.html", {"regression_parameters"}},
        {"LandSystemOrderDialog.html", {"land_systems_order"}},
        {"ElasticityParametersDialog.html", {"elasticity_parameters"}},
        {"ConversionMatrixDialog.html", {"conversion_matrix"}},
        {"NeighborhoodsDialog.html",
         {"neighborhoods_use_neighborhood", "neighborhoods_land_system", "neighborhoods_radius", "lu_weight",
          "neighborhoods_weight"}},
        {"ScenarioParametersDialog.html", {"scenario_parameters_duration", "scenario_parameters_demand"}},
        // The pages without help buttons have a text of their own.
        {"LandSystemServicesDialog.html", {"land_system_services"}},
        {"LandUseMapsDialog.html", {"land_use_maps"}},
    };
    // Every topic of the contents is here: each has text.
    EXPECT_EQ(expected.size() - 4, pages.size());
    std::size_t placed = 0;
    for (const auto& [page, ids] : pages)
    {
        const std::string html = Member(page);
        ASSERT_FALSE(html.empty()) << page;
        for (const std::string& id : ids)
        {
            ASSERT_EQ(1u, texts.count(id)) << id;
            EXPECT_NE(std::string::npos, html.find("<p>" + texts.at(id) + "</p>")) << page << ": " << id;
            ++placed;
        }
    }
    EXPECT_EQ(texts.size(), placed) << "every help text has its page";
    for (const auto& [page, ids] : pages)
        EXPECT_EQ(std::string::npos, Member(page).find("no help text")) << page;
    // The contents page links every topic.
    const std::string index = Member("index.html");
    for (const auto& [page, ids] : pages)
        EXPECT_NE(std::string::npos, index.find("href=\"" + page + "\"")) << page;
    // A group's page links the group's topics, and each topic its group's page.
    std::string group;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        const std::string page = items[i].page.utf8_string();
        if (items[i].level == 1)
        {
            group = page;
            EXPECT_NE(std::string::npos, index.find("href=\"" + group + "\"")) << group;
        }
        else if (items[i].level == 2)
        {
            EXPECT_NE(std::string::npos, Member(group).find("href=\"" + page + "\""))
                << group << ": " << page;
            EXPECT_NE(std::string::npos, Member(page).find("Part of the group <a href=\"" + group + "\">"))
                << page;
        }
    }
}

namespace
{
/// Whether `window` lies over `frame`: its centre near the frame's, inside the frame.
::testing::AssertionResult IsOver(const wxWindow& window, const wxWindow& frame)
{
    const wxRect over = frame.GetScreenRect();
    const wxRect rect = window.GetScreenRect();
    const wxPoint centre(rect.x + rect.width / 2, rect.y + rect.height / 2);
    const wxPoint frameCentre(over.x + over.width / 2, over.y + over.height / 2);
    // A window manager may add its frame around the window.
    constexpr int Tolerance = 40;
    if (over.Contains(centre) && std::abs(centre.x - frameCentre.x) <= Tolerance &&
        std::abs(centre.y - frameCentre.y) <= Tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "window at (" << rect.x << ", " << rect.y << ") " << rect.width << " x "
                                         << rect.height << ", frame at (" << over.x << ", " << over.y << ") "
                                         << over.width << " x " << over.height;
}

} // namespace

/// The desktop without a project, its program folder holding `folders`' libraries.
class HelpDesktopTest : public DesktopGuiTest
{
protected:
    void SetUp() override { Start(""); }

    /// The help command `id` from the frame's menu.
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, HxMainFrame::MenuId(id));
        event.SetEventObject(&Frame());
        Frame().GetEventHandler()->ProcessEvent(event);
        LandweaveDialogTest::Settle();
    }
    /// The shown help window, if any.
    static wxHtmlHelpFrame* HelpWindow()
    {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* help = dynamic_cast<wxHtmlHelpFrame*>(window); help != nullptr && help->IsShown())
                return help;
        return nullptr;
    }
    /// The book beside the program.
    std::string ProgramBook() const
    {
        return (boost::filesystem::path(folders.ProgramFolder()) / "parcelia.htb").string();
    }
};

// The help window, opened, closed and opened again as the user does: over the program's frame each
// time, and without a complaint of the toolkit on the standard error.
TEST_F(HelpDesktopTest, TheHelpWindowOpensOverTheFrameWithoutComplaintsOfTheToolkit)
{
    // A frame away from the display's corner (where the window manager lets it be), so that a window
    // put in the corner is told apart.
    Frame().SetSize(wxRect(150, 100, 900, 700));
    LandweaveDialogTest::Settle();
    LandweaveTest::CopyFile(Book(), ProgramBook());

    for (int opening = 0; opening < 2; ++opening)
    {
        SCOPED_TRACE(opening == 0 ? "first opening" : "opening again");
        // What the toolkit complains of while the window opens and settles.
        LandweaveDialogTest::ToolkitWarnings warnings;
        Command(HxHelp::Help);
        wxHtmlHelpFrame* window = HelpWindow();
        ASSERT_NE(nullptr, window);
        window->Raise();
        LandweaveDialogTest::Settle();
        EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
        EXPECT_EQ(std::vector<std::string>(), warnings.Messages());
        EXPECT_TRUE(IsOver(*window, Frame()));
        // Its lists have their room.
        wxTreeCtrl* contents = window->GetHelpWindow()->GetTreeCtrl();
        ASSERT_NE(nullptr, contents);
        EXPECT_GT(contents->GetSize().y, 100);
        if (opening == 0)
            LandweaveDialogTest::ScreenshotSettled(Frame(), "help-window-over-the-frame");
        window->Close(true);
        LandweaveDialogTest::Settle();
        EXPECT_EQ(nullptr, HelpWindow());
    }
}

namespace
{
/// The item of `tree` below `parent` (the root when not given) whose text is `text`, searched depth
/// first; not ok when there is none.
wxTreeItemId FindItem(wxTreeCtrl& tree, const std::string& text, wxTreeItemId parent = wxTreeItemId())
{
    if (!parent.IsOk())
        parent = tree.GetRootItem();
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk();
         item = tree.GetNextChild(parent, cookie))
    {
        if (tree.GetItemText(item).utf8_string() == text)
            return item;
        if (const wxTreeItemId below = FindItem(tree, text, item); below.IsOk())
            return below;
    }
    return wxTreeItemId();
}
} // namespace

// Choosing an entry of the contents, a topic or a group, shows that entry's page: a group shows its
// own page with its topics, not the topic shown before.
TEST_F(HelpDesktopTest, TheShownPageFollowsTheChosenTopicOrGroup)
{
    LandweaveTest::CopyFile(Book(), ProgramBook());
    Command(HxHelp::Help);
    wxHtmlHelpFrame* window = HelpWindow();
    ASSERT_NE(nullptr, window);
    wxTreeCtrl* tree = window->GetHelpWindow()->GetTreeCtrl();
    ASSERT_NE(nullptr, tree);
    const struct
    {
        const char* entry;
        const char* page;
    } choices[] = {
        {"Sampling", "SamplingDialog.html"},
        {"Regression analysis", "RegressionAnalysisGroup.html"},
        {"Conversion matrix", "ConversionMatrixDialog.html"},
        {"Model parameters", "ModelParametersGroup.html"},
        {"Land use maps", "LandUseMapsDialog.html"},
        {"Application characteristics", "ApplicationCharacteristicsGroup.html"},
    };
    for (const auto& choice : choices)
    {
        SCOPED_TRACE(choice.entry);
        const wxTreeItemId item = FindItem(*tree, choice.entry);
        ASSERT_TRUE(item.IsOk());
        tree->SelectItem(item);
        LandweaveDialogTest::Settle();
        EXPECT_EQ(item, tree->GetSelection());
        const std::string opened = window->GetHelpWindow()->GetHtmlWindow()->GetOpenedPage().utf8_string();
        EXPECT_NE(std::string::npos, opened.find(choice.page)) << opened;
        if (std::string(choice.entry) == "Model parameters")
        {
            const std::string text = window->GetHelpWindow()->GetHtmlWindow()->ToText().utf8_string();
            EXPECT_NE(std::string::npos, text.find("Conversion matrix")) << text;
            LandweaveDialogTest::ScreenshotSettled(*window, "help-group-page");
        }
    }
    window->Close(true);
    LandweaveDialogTest::Settle();
}

TEST_F(HelpDesktopTest, TheHelpCommandsOpenTheBookAndNameABookThatCannotBeRead)
{
    const std::string book = ProgramBook();

    // Not a help book: the user is told which file.
    std::ofstream(book) << "not a book";
    Command(HxHelp::Help);
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("The help file '" + book + "' cannot be read: it is not a help book.", boxes.boxes[0].text);
    EXPECT_EQ(nullptr, HelpWindow());
    boxes.boxes.clear();

    // The built book: F1 opens its contents in the help window.
    boost::filesystem::remove(book);
    LandweaveTest::CopyFile(Book(), book);
    Command(HxHelp::Help);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    wxHtmlHelpFrame* window = HelpWindow();
    ASSERT_NE(nullptr, window);
    LandweaveDialogTest::ScreenshotSettled(*window, "help-book");
    EXPECT_NE(std::string::npos, window->GetTitle().utf8_string().find("Land-system model help"))
        << window->GetTitle().utf8_string();
    Command(HxHelp::Index);
    EXPECT_TRUE(boxes.boxes.empty());
    window->Close(true);
    LandweaveDialogTest::Settle();
}

} // namespace HxHelpBookGuiTests
