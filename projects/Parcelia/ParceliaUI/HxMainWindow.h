#pragma once

#include "HxMainWindowPages.h"
#include "LandweaveMFCUISDK/HxIconList.h"
#include "LandweaveMFCUISDK/HxUIWindow.h"

#include <wx/notebook.h>
#include <wx/scrolwin.h>

#include <array>
#include <map>
#include <memory>
#include <string>

class HxUIManager;
class wxSplitterWindow;

namespace Parcelia
{

/// The right pane: a scrolled view that owns every page of the plug-in and shows one at a time.
/// Pages whose editors are not built yet are placeholders showing their captions.
class HxMainWindowContentView : public wxScrolledWindow
{
public:
    /// The pages bind their ports through `manager`'s model controller; without a manager they show
    /// nothing of the model.
    explicit HxMainWindowContentView(wxWindow* parent, HxUIManager* manager = nullptr);

    /// Shows the page under `key` and hides the others; an unknown key hides every page. Answers the
    /// page shown, or null.
    wxWindow* ShowKey(const std::string& key);
    /// Shows the page under "0,0" and answers it.
    wxWindow* ShowFirstPage() { return ShowKey("0,0"); }
    /// The page of `name`, or null.
    wxWindow* GetPage(const std::string& name) const;
    const HxContentPages& GetPages() const { return m_Pages; }
    wxWindow* GetCurrentPage() const { return GetPage(m_Pages.GetCurrentPage()); }

    /// Places every page over the whole scrolled area, moved by the scroll position.
    void LayoutPages();

private:
    void ApplyVisibility();

    HxContentPages m_Pages;
    std::map<std::string, wxWindow*> m_PagesByName;
};

/// The left pane: a notebook with tabs on the left, one icon list per group.
class HxMainWindowNavigationBarView : public wxNotebook
{
public:
    HxMainWindowNavigationBarView(wxWindow* parent, HxMainWindowContentView& content);

    /// Makes `group` the active tab; the page of its selected (or first) icon is shown.
    void ShowGroup(int group);
    LandweaveMFCUISDK::HxIconList& GetIconList(int group) { return *m_Lists.at(group); }
    HxNavigation& GetNavigation() { return *m_Navigation; }

private:
    std::array<LandweaveMFCUISDK::HxIconList*, 4> m_Lists{};
    std::unique_ptr<HxNavigation> m_Navigation;
    HxMainWindowContentView& m_Content;
};

/// The plug-in's main window: an MDI child without close command, the navigation bar on the left and
/// the content view on the right. Made with `new`; the toolkit deletes it.
class HxMainWindow : public HxUIWindowBase
{
public:
    /// A new window titled "Main window" in `frame` whose pages work through `manager`, or null when
    /// it could not be made.
    static HxMainWindow* Open(wxMDIParentFrame* frame, HxUIManager* manager = nullptr);

    void ShowGroup(int group) { m_NavigationBar->ShowGroup(group); }
    HxMainWindowNavigationBarView& GetNavigationBar() { return *m_NavigationBar; }
    HxMainWindowContentView& GetContentView() { return *m_ContentView; }

protected:
    HxMainWindow() = default;
    bool OnCreate() override;

private:
    HxUIManager* m_Manager = nullptr;
    wxSplitterWindow* m_Splitter = nullptr;
    HxMainWindowNavigationBarView* m_NavigationBar = nullptr;
    HxMainWindowContentView* m_ContentView = nullptr;
};

} // namespace Parcelia
