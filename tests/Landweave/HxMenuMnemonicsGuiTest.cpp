// Every menu of the desktop's main window gives each mnemonic to one item at most. The toolkit runs
// an item at its mnemonic at once only when no other enabled item of its menu shares it, and moves
// between the items otherwise: with Simulation > Step greyed at the end time, Alt+S, T reset the
// model at once when Step and Reset shared the T.

#include "DesktopSampleTestSupport.h"

#include "HxMapMenu.h"
#include "HxMapMenuView.h"

#include <wx/menu.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace HxMenuMnemonicsGuiTests
{

using namespace HostTest;

namespace
{
/// The mnemonic of `label` ("Rese&t" gives 't'; "&&" is an ampersand shown), in lower case as the
/// toolkit matches it; 0 for none. What follows a tab is the accelerator.
wxChar Mnemonic(const wxString& label)
{
    const wxString text = label.BeforeFirst('\t');
    for (std::size_t i = 0; i + 1 < text.length(); ++i)
    {
        if (text[i] != '&')
            continue;
        if (text[i + 1] == '&')
        {
            ++i;
            continue;
        }
        return static_cast<wxChar>(wxTolower(text[i + 1]));
    }
    return 0;
}

/// A shared mnemonic of one menu, as the failure tells it.
std::string Shared(const std::string& menu, wxChar key, const std::vector<wxString>& labels)
{
    std::string text = menu + ": '" + wxString(key).utf8_string() + "' in";
    for (const wxString& label : labels)
        text += " \"" + label.utf8_string() + "\"";
    return text;
}

/// Adds every mnemonic shared within `menu`, named `path`, and within its submenus to `problems`;
/// counts the items walked in `items`.
void Walk(const wxMenu& menu, const std::string& path, std::vector<std::string>& problems, int& items)
{
    std::map<wxChar, std::vector<wxString>> byKey;
    for (const wxMenuItem* item : menu.GetMenuItems())
    {
        if (item->IsSeparator())
            continue;
        ++items;
        const wxString label = item->GetItemLabel();
        if (const wxChar key = Mnemonic(label))
            byKey[key].push_back(label);
        if (item->IsSubMenu())
            Walk(*item->GetSubMenu(), path + " > " + item->GetItemLabelText().utf8_string(), problems, items);
    }
    for (const auto& [key, labels] : byKey)
        if (labels.size() > 1)
            problems.push_back(Shared(path, key, labels));
}

/// Every shared mnemonic of the menu bar `bar`: among its menus' titles, and within each menu.
std::vector<std::string> SharedMnemonics(const wxMenuBar& bar, int& items)
{
    std::vector<std::string> problems;
    std::map<wxChar, std::vector<wxString>> byKey;
    for (std::size_t i = 0; i < bar.GetMenuCount(); ++i)
    {
        const wxString title = bar.GetMenuLabel(i);
        if (const wxChar key = Mnemonic(title))
            byKey[key].push_back(title);
        Walk(*bar.GetMenu(i), bar.GetMenuLabelText(i).utf8_string(), problems, items);
    }
    for (const auto& [key, labels] : byKey)
        if (labels.size() > 1)
            problems.push_back(Shared("the menu bar", key, labels));
    return problems;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

class MenuMnemonicsTest : public DesktopSampleTest
{
protected:
    ~MenuMnemonicsTest() override
    {
        if (host && host->GetFrame() != nullptr)
            CloseWithoutSaving();
    }
};
} // namespace

TEST(MenuMnemonics, TheWalkFindsAMnemonicSharedInAMenuOrASubmenu)
{
    const struct
    {
        const char* what;
        std::vector<const char*> labels;
        std::vector<const char*> submenu;
        std::size_t shared;
    } cases[] = {
        {"Step and Reset", {"&Update", "S&tep", "&Run", "Rese&t"}, {}, 1},
        {"upper and lower case", {"&Export", "&exit"}, {}, 1},
        {"an ampersand shown", {"Maps && legends", "&Legends", "M&&&aps", "&Animate"}, {}, 1},
        {"accelerators", {"&Open\tCtrl+O", "&Save\tCtrl+S", "Save &as..."}, {}, 0},
        {"in a submenu only", {"&Geography"}, {"&Elevation", "&Elevation 2"}, 1},
        {"a submenu beside its parent's items", {"&Geography", "&Access"}, {"&Access"}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        wxMenuBar bar;
        auto* menu = new wxMenu;
        for (const char* label : c.labels)
            menu->Append(wxID_ANY, label);
        if (!c.submenu.empty())
        {
            auto* submenu = new wxMenu;
            for (const char* label : c.submenu)
                submenu->Append(wxID_ANY, label);
            menu->AppendSubMenu(submenu, "&Submenu");
        }
        bar.Append(menu, "&Menu");
        int items = 0;
        EXPECT_EQ(c.shared, SharedMnemonics(bar, items).size()) << Joined(SharedMnemonics(bar, items));
    }
}

TEST_F(MenuMnemonicsTest, EveryMenuOfTheMainWindowGivesEachMnemonicToOneItem)
{
    // With the sample open from a folder whose name holds an ampersand: the program's menus, the
    // project among the recent files, the view menu with the model's maps, and whatever menus the
    // project's plug-in adds.
    const std::string project = SampleCopy("R&D");
    ASSERT_NO_FATAL_FAILURE(Open(project));
    Frame().UpdateMapMenu();
    int items = 0;
    const std::vector<std::string> problems = SharedMnemonics(*Frame().GetMenuBar(), items);
    EXPECT_TRUE(problems.empty()) << Joined(problems);
    EXPECT_GE(Frame().GetMenuBar()->GetMenuCount(), 5u);
    EXPECT_GE(items, 33) << "the program's own items";

    // The recent file's number is its mnemonic; the ampersand of its folder is shown as it stands.
    wxMenuItem* recent = Frame().GetMenuBar()->FindItem(HxMainFrame::MenuId(HxMainFrame::IdRecentFile));
    ASSERT_NE(nullptr, recent);
    EXPECT_EQ("1 " + project, recent->GetItemLabelText().utf8_string());
    EXPECT_EQ('1', Mnemonic(recent->GetItemLabel()));
}

// The view menu lists the model's maps under their blocks by the names the model gives them: an
// ampersand in a name is shown, never taken for a mnemonic that two maps might share.
TEST(MenuMnemonics, TheMapsOfTheViewMenuShowAnAmpersandOfTheirNamesAsItStands)
{
    HxMenuModel model;
    model.Append(1, "&Tool bar");
    model.Append(2, "&Status bar");
    HxMenuModel& block = model.AppendSubmenu("Roads & rails");
    block.Append(HxMapMenuCommands::First, "Distance & time");
    block.Append(HxMapMenuCommands::First + 1, "Rail & road");
    model.Append(HxMapMenuCommands::First + 2, "Water & wells");
    wxMenuBar bar;
    auto* view = new wxMenu;
    view->Append(1, "&Tool bar");
    view->Append(2, "&Status bar");
    HxShowMenuModel(model, *view, HxMapMenuCommands::FixedItems);
    bar.Append(view, "&View");

    EXPECT_EQ("Roads & rails", view->FindItemByPosition(2)->GetItemLabelText().utf8_string());
    EXPECT_EQ("Water & wells", view->FindItemByPosition(3)->GetItemLabelText().utf8_string());
    EXPECT_EQ("Distance & time", view->FindItem(HxMapMenuCommands::First)->GetItemLabelText().utf8_string());
    int items = 0;
    const std::vector<std::string> problems = SharedMnemonics(bar, items);
    EXPECT_TRUE(problems.empty()) << Joined(problems);
    EXPECT_EQ(6, items);
}

} // namespace HxMenuMnemonicsGuiTests
