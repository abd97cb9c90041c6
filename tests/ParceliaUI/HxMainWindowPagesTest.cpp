/*
 * Checks that the table of main-window pages, the navigation bar and the page stack agree on one
 * set of string keys. A small model adds each page of the table under its key and forwards the
 * keys the bar emits to the pages, recording them on the way. The tests activate groups and select
 * icons, then compare the recorded keys with the pages that are shown. A key joins group index and
 * item index with a comma, so "3,0" is the first item of the fourth group.
 */
#include "HxMainWindowPages.h"

#include <gtest/gtest.h>

#include <set>

namespace HxMainWindowPagesTests
{

using Parcelia::HxContentPages;
using Parcelia::HxNavigation;

namespace
{

/// The content pages of the table, wired to a navigation bar as the main window wires them.
struct MainWindowModel
{
    MainWindowModel()
    {
        for (const auto& page : Parcelia::GetMainWindowPages())
            pages.AddPage(page.name, page.key);
        // The slot captures this, so the model has to stay where it was built; a copy's slot would
        // still fill the first model's keys and pages.
        navigation.m_ShowKey.connect(
            [this](const std::string& key)
            {
                keys.push_back(key);
                pages.ShowKey(key);
            });
    }

    // Asks each page instead of relying on the current one, so two pages shown at once would be
    // noticed.
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> shown;
        for (const auto& name : pages.GetPageNames())
            if (pages.IsShown(name))
                shown.push_back(name);
        return shown;
    }

    HxContentPages pages;
    HxNavigation navigation;
    std::vector<std::string> keys;
};

} // namespace

TEST(HxMainWindowPages, FourGroupsHoldTheCaptionsOfTheirPagesInItemOrder)
{
    const auto& groups = Parcelia::GetNavigationGroups();
    EXPECT_EQ((std::vector<std::string>{"Application characteristics", "Regression analysis",
                                        "Model parameters", "Results and postprocessing"}),
              std::vector<std::string>(groups.begin(), groups.end()));
    const std::vector<std::vector<std::string>> captions = {
        {"Suitability layers", "Land use services", "Exclusion layers", "Area restriction layers"},
        {"Sampling", "Parameter selection"},
        {"Regression parameters", "Conversion order", "Conversion resistance", "Conversion matrix",
         "Neighborhoods", "Scenario parameters"},
        {"Land use maps"},
    };
    HxNavigation navigation;
    for (int group = 0; group < 4; ++group)
    {
        EXPECT_EQ(captions[group], Parcelia::GetGroupCaptions(group));
        auto& list = navigation.GetIconList(group);
        // Asserted, not expected: the loop below indexes the expected captions by the list's size
        // and would run past their end if the list were longer.
        ASSERT_EQ(static_cast<int>(captions[group].size()), list.GetSize());
        for (int i = 0; i < list.GetSize(); ++i)
            EXPECT_EQ(captions[group][i], list.GetCaption(i));
    }
    // Thirteen pages, each under its own name and key.
    std::set<std::string> names, keys;
    for (const auto& page : Parcelia::GetMainWindowPages())
    {
        names.insert(page.name);
        keys.insert(page.key);
    }
    // Sets drop duplicates, so a name or key used twice would leave fewer than 4 + 2 + 6 + 1 = 13.
    EXPECT_EQ(13u, names.size());
    EXPECT_EQ(13u, keys.size());
    EXPECT_EQ("2,5", Parcelia::MakeNavigationKey(2, 5));
}

TEST(HxMainWindowPages, PickingLandUseMapsShowsItsPageAndHidesTheTwelveOthers)
{
    MainWindowModel window;
    EXPECT_EQ("SuitabilityLayersDialog", window.pages.ShowFirstPage());
    window.navigation.ActivateGroup(3);
    EXPECT_EQ(std::vector<std::string>{"3,0"}, window.keys);
    EXPECT_EQ(std::vector<std::string>{"LandUseMapsDialog"}, window.Shown());
    EXPECT_EQ("LandUseMapsDialog", window.pages.GetCurrentPage());
}

TEST(HxMainWindowPages, ChangingGroupShowsItsSelectedIconOrSelectsItsFirst)
{
    MainWindowModel window;
    window.navigation.ActivateGroup(2);
    window.navigation.GetIconList(2).SelectIcon(4);
    window.navigation.ActivateGroup(1);
    window.navigation.ActivateGroup(2); // keeps its selection
    // A selection in a group that is not active shows nothing.
    window.navigation.GetIconList(0).SelectIcon(3);
    // The first visit to group 2 selects item 0, and the return to it emits "2,4" again. The
    // selection in inactive group 0 adds no key until that group is activated below.
    EXPECT_EQ((std::vector<std::string>{"2,0", "2,4", "1,0", "2,4"}), window.keys);
    EXPECT_EQ(std::vector<std::string>{"NeighborhoodsDialog"}, window.Shown());
    EXPECT_EQ(0, window.navigation.GetIconList(1).GetSelectedIconIndex());
    window.navigation.ActivateGroup(0);
    EXPECT_EQ("0,3", window.keys.back());
    window.navigation.ActivateGroup(4); // no such group
    EXPECT_EQ(0, window.navigation.GetActiveGroup());
}

TEST(HxMainWindowPages, AKeyOutsideTheTableHidesEveryPageAndAddsNothing)
{
    MainWindowModel window;
    window.pages.ShowKey("2,3");
    EXPECT_EQ("", window.pages.ShowKey("2,6"));
    EXPECT_TRUE(window.Shown().empty());
    EXPECT_FALSE(window.pages.HasKey("2,6"));
    // The current page keeps naming the last page found, here that of "2,3", even though it is now
    // hidden.
    EXPECT_EQ("ConversionMatrixDialog", window.pages.GetCurrentPage());
}

} // namespace HxMainWindowPagesTests
