#pragma once

#include "LandweaveMFCUISDK/HxIconList.h"
#include "LandweaveMFCUISDK/HxUIWindow.h"

#include <wx/notebook.h>
#include <wx/scrolwin.h>

#include <functional>
#include <string>
#include <vector>

class wxSplitterWindow;

/// The left pane of the main window: a notebook with its tabs on the left, one icon list per tab.
/// The icon lists are its pages and go with it. Window thread only.
class HxMainWindowNavigationBarView : public wxNotebook
{
public:
    explicit HxMainWindowNavigationBarView(wxWindow* parent);

    /// Inserts `list` (a window of this bar) as the tab `label` at `index`, a valid insertion place.
    void InsertIconList(int index, LandweaveMFCUISDK::HxIconList* list, const std::string& label);
    int GetTabCount() const { return static_cast<int>(m_IconLists.size()); }
    LandweaveMFCUISDK::HxIconList& GetIconList(int tab) { return *m_IconLists.at(tab); }

    /// Called when the user changes the active tab; empty until set.
    std::function<void()> m_ActiveTabChanged;

private:
    std::vector<LandweaveMFCUISDK::HxIconList*> m_IconLists;
};

/// The right pane of the main window: a scrolled view that owns every page and shows one at a
/// time, as large as the visible area but never below the page's minimum size. Window thread only.
class HxMainWindowContentView : public wxScrolledWindow
{
public:
    explicit HxMainWindowContentView(wxWindow* parent);

    void InsertPageList(int tab);
    void InsertPage(int tab, int index, wxWindow* page);
    /// Page `index` of tab `tab`; throws `std::out_of_range` for a page that does not exist.
    wxWindow* GetPage(int tab, int index) const { return m_Pages.at(tab).at(index); }
    int GetPageCount(int tab) const { return static_cast<int>(m_Pages.at(tab).size()); }
    /// Hides the current page and shows `page`, laid out.
    void ShowPage(wxWindow* page);
    wxWindow* GetCurrentPage() const { return m_CurrentPage; }

    /// Sets the scroll area and places the current page.
    void LayoutCurrentPage();

private:
    wxWindow* m_CurrentPage = nullptr;
    std::vector<std::vector<wxWindow*>> m_Pages;
    bool m_InLayout = false;
};

/// A ready-made main window of a model's user interface: an MDI child split into a navigation bar
/// of tabs on the left, each tab an icon list whose icons stand for pages, and a content area on the
/// right that shows the page of the chosen icon, scrolled when it is larger than the area.
///
/// Tab n of the bar, icon list n and page list n always belong together; icon i of a list stands for
/// page i of its page list. Pages are owned by the window from `AddPage` on and stay created while
/// hidden. Made with `new` and created with `Create`; the toolkit deletes it. Window thread only.
class HxMainWindow : public HxUIWindowBase
{
public:
    HxMainWindow() = default;

    /// Adds a tab labelled `label` with an empty icon list at `index` (negative: at the end; past the
    /// end: at the end); answers the tab's index.
    int AddTab(const std::string& label, int index = -1);
    /// Adds an icon showing `icon` (taken over; the caller's bitmap is left empty) with `caption` to
    /// tab `tab` at `position` (negative: at the end), and `page` as its page. A page without a window
    /// yet (an `HxChildDialog`, an `HxModelUIDialog`) is created from its dialog builder `dialogId`
    /// as a child of the content area; a page that has one is moved there. The window owns the page
    /// from now on. Answers the icon's index; throws `std::out_of_range` for a tab that does not exist
    /// (the page is deleted then).
    int AddPage(int tab, wxBitmap& icon, const std::string& caption, wxWindow* page, unsigned dialogId,
                int position = -1);
    /// Makes `tab` the active tab, selects icon `icon` and shows its page; answers the page. Indices
    /// outside the tabs or pages throw `std::out_of_range` and change nothing.
    wxWindow* ShowPage(int tab, int icon);

    HxMainWindowNavigationBarView& GetNavigationBar() { return *m_NavigationBar; }
    HxMainWindowContentView& GetContentView() { return *m_ContentView; }
    wxSplitterWindow& GetSplitter() { return *m_Splitter; }

protected:
    bool OnCreate() override;
    /// The slot of every icon list and of the bar: shows the page of the active tab's selected icon,
    /// selecting icon 0 when none is.
    void OnIconListSelectionChanged();

private:
    wxSplitterWindow* m_Splitter = nullptr;
    HxMainWindowNavigationBarView* m_NavigationBar = nullptr;
    HxMainWindowContentView* m_ContentView = nullptr;
    bool m_Selecting = false;
};
