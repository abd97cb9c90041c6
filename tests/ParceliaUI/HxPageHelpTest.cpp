/*
 * Compares the help ids and topics that the lookup functions give for the pages with the help
 * file, with the ids in the layer-list and land-system tables, and with literal lists. The first
 * test reads the XML file as plain text, counts its entries by id and looks up the ids of the page
 * table and of the topic texts in that count. The other tests read no file: they ask by page name,
 * or by page name and control number, and expect an empty result where there is no help.
 */
#include "HxLandSystemTables.h"
#include "HxLayerLists.h"
#include "HxMainWindowPages.h"
#include "HxPageTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

namespace HxPageHelpTests
{

TEST(HxPageHelp, EveryHelpIdOfThePagesHasOneTextInTheHelpFile)
{
    std::ifstream file(PARCELIA_HELP_FILE);
    ASSERT_TRUE(file.good());
    std::stringstream content;
    content << file.rdbuf();
    const std::string text = content.str();
    std::map<std::string, int> texts;
    // The pattern takes ids of lower-case letters and underscores, a text that is not empty, and
    // exactly this order and spacing of the attributes. An entry written in another way is not
    // counted, so its id fails below with 0.
    const std::regex entry("<string id=\"([a-z_]+)\" text=\"([^\"]+)\"/>");
    for (auto match = std::sregex_iterator(text.begin(), text.end(), entry); match != std::sregex_iterator();
         ++match)
    {
        ++texts[(*match)[1]];
        // A tip shows a file's text as it is: long texts carry their own line breaks.
        std::stringstream lines((*match)[2].str());
        // Pieces end at a real newline or at the five characters of "&#10;". In "ab&#10;cd", of
        // size 9, the pieces are 0 to 2 and 7 to 9; the next start is 14, past the size, which
        // ends the loop.
        for (std::string line; std::getline(lines, line, '\n');)
            for (std::size_t start = 0, end = 0; start <= line.size(); start = end + 5)
            {
                end = std::min(line.find("&#10;", start), line.size());
                EXPECT_LE(end - start, 80u) << (*match)[1];
            }
    }

    // Indexing the map gives 0 for an id it lacks, so a missing text and a doubled one both fail,
    // with the count 0 or 2 in the message.
    for (const Parcelia::HxPageHelp& help : Parcelia::GetPageHelpIds())
        EXPECT_EQ(texts[help.helpId], 1) << help.helpId;
    for (const Parcelia::HxPageTopicText& topic : Parcelia::GetPageTopicTexts())
        EXPECT_EQ(texts[topic.helpId], 1) << topic.helpId;
    EXPECT_EQ(Parcelia::GetPageHelpIds("NeighborhoodsDialog").size(), 5u);
    EXPECT_EQ(Parcelia::GetPageHelpIds("ScenarioParametersDialog"),
              (std::vector<std::string>{"scenario_parameters_duration", "scenario_parameters_demand"}));
    EXPECT_TRUE(Parcelia::GetPageHelpIds("LandSystemServicesDialog").empty());
    EXPECT_STREQ(Parcelia::PageHelpFile, "parcelia.xml");
}

// Every page of the main window has its topic in the help book: the texts of its help buttons, or a
// text of its own when it has no button.
TEST(HxPageHelp, EveryPageHasTheTextsOfItsTopic)
{
    for (const Parcelia::HxPageInfo& page : Parcelia::GetMainWindowPages())
    {
        const std::vector<std::string> buttons = Parcelia::GetPageHelpIds(page.name);
        const std::vector<std::string> topic = Parcelia::GetPageTopicIds(page.name);
        EXPECT_FALSE(topic.empty()) << page.name;
        // A page without buttons has no ids to compare, so for it a topic that is not empty is
        // enough.
        if (!buttons.empty())
        {
            EXPECT_EQ(buttons, topic) << page.name;
        }
    }
    EXPECT_EQ(Parcelia::GetPageTopicIds("LandSystemServicesDialog"),
              std::vector<std::string>{"land_system_services"});
    EXPECT_EQ(Parcelia::GetPageTopicIds("LandUseMapsDialog"), std::vector<std::string>{"land_use_maps"});
    EXPECT_TRUE(Parcelia::GetPageTopicIds("NoSuchDialog").empty());
}

TEST(HxPageHelp, ThePagesOwnHelpIdsAreThoseOfTheTable)
{
    using Parcelia::GetPageHelpIds;
    for (auto kind : {Parcelia::HxLayerListKind::Suitability, Parcelia::HxLayerListKind::Exclusion,
                      Parcelia::HxLayerListKind::AreaRestriction})
    {
        const auto& info = Parcelia::GetLayerListInfo(kind);
        EXPECT_EQ(GetPageHelpIds(info.name), std::vector<std::string>{info.helpId}) << info.name;
    }
    for (auto kind : {Parcelia::HxLandSystemTableKind::Order, Parcelia::HxLandSystemTableKind::Resistance,
                      Parcelia::HxLandSystemTableKind::Matrix})
    {
        const auto& info = Parcelia::GetLandSystemTableInfo(kind);
        EXPECT_EQ(GetPageHelpIds(info.name), std::vector<std::string>{info.helpId}) << info.name;
    }
}

TEST(HxPageHelp, EachButtonTakesTheIdOfItsPageAndRow)
{
    struct Case
    {
        const char* page;
        int control;
        const char* helpId;
    };
    // Control 0 finds the id of a page that has a single help button. For the neighborhoods page,
    // with its five ids, 0 is ambiguous and gives the empty string.
    const Case cases[] = {
        {"ConversionMatrixDialog", 0, "conversion_matrix"},
        {"RegressionParametersDialog", 0, "regression_parameters"},
        {"NeighborhoodsDialog", 1028, "neighborhoods_radius"},
        {"NeighborhoodsDialog", 1030, "neighborhoods_weight"},
        {"ScenarioParametersDialog", 1037, "scenario_parameters_demand"},
        {"SamplingDialog", 1043, "sample_distance"},
        {"ParameterSelectionDialog", 1025, "parameter_selection"},
        // No button: another page's row, a page without help, a row of a page with several buttons.
        {"SamplingDialog", 1028, ""},
        {"LandSystemServicesDialog", 0, ""},
        {"NeighborhoodsDialog", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parcelia::GetPageHelpId(c.page, c.control), c.helpId) << c.page << " " << c.control;
    EXPECT_EQ(Parcelia::GetPageHelpIds("SamplingDialog"),
              (std::vector<std::string>{"correlation_matrix", "pct_observations", "sample_distance",
                                        "exclude_nodata", "balanced_sample"}));
}

} // namespace HxPageHelpTests
