#pragma once

#include "LandweaveMFCUISDK/HxIconListModel.h"

#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Parcelia
{

/// One page of the main window: its name, dialog template, navigation key ("group,item") and the
/// caption of its icon.
struct HxPageInfo
{
    const char* name;
    int dialogId;
    const char* key;
    const char* caption;
};

/// The thirteen pages in creation order.
const std::vector<HxPageInfo>& GetMainWindowPages();
/// The navigation bar's four groups in tab order.
const std::array<const char*, 4>& GetNavigationGroups();
/// The captions of the pages of `group` in item order.
std::vector<std::string> GetGroupCaptions(int group);
/// The navigation key of item `item` of group `group`: both in decimal, joined by a comma.
std::string MakeNavigationKey(int group, int item);

/// The image resource that every icon of the navigation bar shows, and the main window's icon.
constexpr unsigned NavigationIconBitmap = 116;
constexpr unsigned MainWindowIcon = 117;

/// The content view's page bookkeeping without windows: pages by name and by key, the page shown
/// last, and which pages are visible. The view shows and hides its windows after each change.
class HxContentPages
{
public:
    /// Adds a page, hidden. Names and keys are unique.
    void AddPage(const std::string& name, const std::string& key);
    /// Shows the page under `key` and hides every other one. A key without page hides every page
    /// and keeps the page shown last as the current page; nothing is added under that key. Answers
    /// the name of the page shown, or empty.
    std::string ShowKey(const std::string& key);
    /// Shows the page under key "0,0".
    std::string ShowFirstPage() { return ShowKey("0,0"); }
    bool IsShown(const std::string& name) const;
    /// The page shown last, or empty before any.
    const std::string& GetCurrentPage() const { return m_CurrentPage; }
    std::vector<std::string> GetPageNames() const;
    bool HasKey(const std::string& key) const { return m_NamesByKey.count(key) != 0; }

    /// Emitted after every change of visibility.
    sigc::signal<void> m_VisibilityChanged;

private:
    std::vector<std::string> m_Names;
    std::map<std::string, std::string> m_NamesByKey;
    std::map<std::string, bool> m_Shown;
    std::string m_CurrentPage;
};

/// The navigation bar's logic: one icon list per group, the active group, and the key of the page
/// that the user picked. Picking an icon in the active group or changing the group asks for a page
/// through `m_ShowKey`; a group without a selection selects its first icon.
class HxNavigation
{
public:
    /// Four groups of its own, filled with the captions of the page table.
    HxNavigation();
    /// Works over four icon lists that the caller filled with the captions of the page table (the
    /// navigation bar's controls); they must outlive this object.
    explicit HxNavigation(const std::vector<LandweaveMFCUISDK::HxIconListModel*>& lists);
    /// Stops listening to the icon lists.
    ~HxNavigation();
    HxNavigation(const HxNavigation&) = delete;
    HxNavigation& operator=(const HxNavigation&) = delete;

    /// Makes `group` the active group and shows the page of its selected icon, selecting its first
    /// icon when none is selected. Ignored for a group outside the bar.
    void ActivateGroup(int group);
    int GetActiveGroup() const { return m_ActiveGroup; }
    int GetGroupCount() const { return static_cast<int>(m_Lists.size()); }
    LandweaveMFCUISDK::HxIconListModel& GetIconList(int group) { return *m_Lists.at(group); }

    /// Asked with the key of the page to show.
    sigc::signal<void, const std::string&> m_ShowKey;

private:
    void OnSelectionChanged(int group);
    void Watch();

    std::vector<std::unique_ptr<LandweaveMFCUISDK::HxIconListModel>> m_Owned;
    std::vector<LandweaveMFCUISDK::HxIconListModel*> m_Lists;
    std::vector<sigc::connection> m_Connections;
    int m_ActiveGroup = 0;
};

} // namespace Parcelia
