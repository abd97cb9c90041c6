#include "HxLandSystemTables.h"
#include "HxLayerLists.h"
#include "HxPageTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

TEST(HxPageHelp, EveryHelpIdOfThePagesHasOneTextInTheHelpFile)
{
    std::ifstream file(PARCELIA_HELP_FILE);
    ASSERT_TRUE(file.good());
    std::stringstream content;
    content << file.rdbuf();
    const std::string text = content.str();
    std::map<std::string, int> texts;
    const std::regex entry("<string id=\"([a-z_]+)\" text=\"([^\"]+)\"/>");
    for (auto match = std::sregex_iterator(text.begin(), text.end(), entry); match != std::sregex_iterator();
         ++match)
        ++texts[(*match)[1]];

    for (const Parcelia::HxPageHelp& help : Parcelia::GetPageHelpIds())
        EXPECT_EQ(texts[help.helpId], 1) << help.helpId;
    EXPECT_EQ(Parcelia::GetPageHelpIds("NeighborhoodsDialog").size(), 5u);
    EXPECT_EQ(Parcelia::GetPageHelpIds("ScenarioParametersDialog"),
              (std::vector<std::string>{"scenario_parameters_duration", "scenario_parameters_demand"}));
    EXPECT_TRUE(Parcelia::GetPageHelpIds("LandSystemServicesDialog").empty());
    EXPECT_STREQ(Parcelia::PageHelpFile, "parcelia.xml");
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
