// The help book made at build time beside the program ("parcelia.htb"): a contents page over the main
// window's four groups, one topic per page carrying the page's help texts, an index of the pages; the
// desktop's help commands open it, and tell the user, naming the file, when it cannot be read.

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

#include <boost/filesystem/operations.hpp>

#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpdata.h>
#include <wx/html/helpfrm.h>

#include <gtest/gtest.h>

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
        " Application characteristics | ",
        "  Suitability layers | SuitabilityLayersDialog.html",
        "  Land use services | LandSystemServicesDialog.html",
        "  Exclusion layers | ExclusionLayersDialog.html",
        "  Area restriction layers | AreaRestrictionsLayersDialog.html",
        " Regression analysis | ",
        "  Sampling | SamplingDialog.html",
        "  Parameter selection | ParameterSelectionDialog.html",
        " Model parameters | ",
        "  Regression parameters | RegressionParametersDialog.html",
        "  Conversion order | LandSystemOrderDialog.html",
        "  Conversion resistance | ElasticityParametersDialog.html",
        "  Conversion matrix | ConversionMatrixDialog.html",
        "  Neighborhoods | NeighborhoodsDialog.html",
        "  Scenario parameters | ScenarioParametersDialog.html",
        " Results and postprocessing | ",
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
    };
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
    // The contents page links every topic.
    const std::string index = Member("index.html");
    for (const auto& [page, ids] : pages)
        EXPECT_NE(std::string::npos, index.find("href=\"" + page + "\"")) << page;
}

TEST(HxHelpBook, TheHelpCommandsOpenTheBookAndNameABookThatCannotBeRead)
{
    HostFolders folders;
    folders.AddLibrary("ProjectInfo.so", "ProjectInfo.so");
    folders.AddLibrary("XmlValidation.so", "XmlValidation.so");
    folders.AddSchema();
    WriteProfile(folders, "Landweave",
                 "AboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\nCheckWeaveprojAssociation=0\n");
    LandweaveTest::ScriptedMessageBoxes boxes;
    HxLandweaveHost host(DesktopTestParts(folders));
    ASSERT_TRUE(host.InitInstance());
    wxMDIParentFrame* frame = host.GetFrame()->GetWxFrame();
    const auto command = [frame](int id)
    {
        wxCommandEvent event(wxEVT_MENU, HxMainFrame::MenuId(id));
        event.SetEventObject(frame);
        frame->GetEventHandler()->ProcessEvent(event);
        LandweaveDialogTest::Settle();
    };
    const auto helpWindow = []() -> wxHtmlHelpFrame*
    {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* help = dynamic_cast<wxHtmlHelpFrame*>(window); help != nullptr && help->IsShown())
                return help;
        return nullptr;
    };
    const std::string book = (boost::filesystem::path(folders.ProgramFolder()) / "parcelia.htb").string();

    // Not a help book: the user is told which file.
    std::ofstream(book) << "not a book";
    command(HxHelp::Help);
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("The help file '" + book + "' cannot be read: it is not a help book.", boxes.boxes[0].text);
    EXPECT_EQ(nullptr, helpWindow());
    boxes.boxes.clear();

    // The built book: F1 opens its contents in the help window.
    boost::filesystem::remove(book);
    boost::filesystem::copy_file(Book(), book);
    command(HxHelp::Help);
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;
    wxHtmlHelpFrame* window = helpWindow();
    ASSERT_NE(nullptr, window);
    LandweaveDialogTest::ScreenshotSettled(*window, "help-book");
    EXPECT_NE(std::string::npos, window->GetTitle().utf8_string().find("Land-system model help"))
        << window->GetTitle().utf8_string();
    command(HxHelp::Index);
    EXPECT_TRUE(boxes.boxes.empty());
    window->Close(true);
    LandweaveDialogTest::Settle();
    host.ExitInstance();
    LandweaveDialogTest::Settle();
}

} // namespace HxHelpBookGuiTests
