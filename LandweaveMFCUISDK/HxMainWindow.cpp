/*
 * Builds a window split into a tab bar of icon lists on the left and a scrolled content area on
 * the right, in which one page shows at a time. Tab and icon index together pick the page, so
 * AddTab and AddPage insert on both sides at the same index. A change of tab or icon by the user
 * runs through OnIconListSelectionChanged to HxMainWindow::ShowPage, which brings the bar in line
 * and hands the page to the content view for layout. OnCreate must have succeeded before tabs are
 * added, and a tab must exist before pages go into it.
 */
#include "LandweaveMFCUISDK/HxMainWindow.h"

#include "LandweaveMFCUISDK/HxMainWindowLayout.h"
#include "LandweaveMFCUISDK/HxModelUIDialog.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include <wx/sizer.h>
#include <wx/splitter.h>

#include <stdexcept>

using LandweaveMFCUISDK::HxIconList;
using LandweaveMFCUISDK::HxLayoutSize;

namespace
{
constexpr int IconListId = 1234;
constexpr int NavigationBarWidth = 200;

HxLayoutSize ToLayout(const wxSize& size)
{
    return {size.x, size.y};
}

/// The smallest size `page` can be laid out in: its sizer's minimum, else the minimum size it asks
/// for; (-1, -1) when it asks for none.
HxLayoutSize PageMinimum(wxWindow& page)
{
    if (wxSizer* sizer = page.GetSizer())
        return ToLayout(sizer->GetMinSize());
    const wxSize minimum = page.GetMinSize();
    if (minimum.x < 0 || minimum.y < 0)
        return {-1, -1};
    return ToLayout(minimum);
}
} // namespace

HxMainWindowNavigationBarView::HxMainWindowNavigationBarView(wxWindow* parent)
    : wxNotebook(parent, wxID_ANY, wxPoint(0, 0), wxSize(10, 10), wxNB_LEFT | wxCLIP_SIBLINGS)
{
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED,
         [this](wxBookCtrlEvent& event)
         {
             // Page-change events also travel up from notebooks nested in a page, hence the check
             // of the event's sender.
             event.Skip();
             if (event.GetEventObject() == this && m_ActiveTabChanged)
                 m_ActiveTabChanged();
         });
}

void HxMainWindowNavigationBarView::InsertIconList(int index, HxIconList* list, const std::string& label)
{
    m_IconLists.insert(m_IconLists.begin() + index, list);
    // The first tab is selected so that the toolkit shows and sizes its list.
    InsertPage(static_cast<size_t>(index), list, LandweaveMFCUISDK::ShownText(label), GetPageCount() == 0);
}

HxMainWindowContentView::HxMainWindowContentView(wxWindow* parent)
    : wxScrolledWindow(parent, wxID_ANY, wxPoint(0, 0), wxSize(100, 100), wxHSCROLL | wxVSCROLL)
{
    // One pixel per scroll unit, so LayoutCurrentPage can use GetViewStart as a pixel offset.
    SetScrollRate(1, 1);
    Bind(wxEVT_SIZE,
         [this](wxSizeEvent& event)
         {
             event.Skip();
             LayoutCurrentPage();
         });
}

void HxMainWindowContentView::InsertPageList(int tab)
{
    m_Pages.insert(m_Pages.begin() + tab, std::vector<wxWindow*>());
}

void HxMainWindowContentView::InsertPage(int tab, int index, wxWindow* page)
{
    std::vector<wxWindow*>& pages = m_Pages.at(tab);
    pages.insert(pages.begin() + index, page);
}

void HxMainWindowContentView::ShowPage(wxWindow* page)
{
    // The old page is hidden first, and the new one is shown only once it has its size. The page
    // must not be null.
    if (m_CurrentPage != nullptr && m_CurrentPage != page)
        m_CurrentPage->Hide();
    m_CurrentPage = page;
    LayoutCurrentPage();
    m_CurrentPage->Show();
}

void HxMainWindowContentView::LayoutCurrentPage()
{
    if (m_InLayout || m_CurrentPage == nullptr)
        return;
    // The toolkit may keep a bar "shown" that takes no room (overlay bars): what a bar takes is what
    // the window's size has beyond its client size.
    const wxSize client = GetClientSize();
    // A client of 300 x 200 beside a 17-pixel vertical bar has an outer size of 317 x 200, so the
    // full area is 317 x 200.
    const wxSize outer = GetSize();
    const HxLayoutSize full = LandweaveMFCUISDK::ContentClientWithoutScrollBars(
        ToLayout(client), outer.y > client.y, outer.x > client.x, outer.y - client.y, outer.x - client.x);
    const HxLayoutSize minimum = PageMinimum(*m_CurrentPage);
    // Setting the scroll area shows or hides the bars, which sizes the view again.
    m_InLayout = true;
    const HxLayoutSize area = minimum.width >= 0 && minimum.height >= 0 ? minimum : full;
    SetVirtualSize(area.width, area.height);
    m_InLayout = false;
    // Read after the scroll area is set, because the new area can move the view as well as change
    // the client size.
    const wxPoint start = GetViewStart();
    const LandweaveMFCUISDK::HxContentLayout layout =
        LandweaveMFCUISDK::LayoutContentPage(full, minimum, ToLayout(GetClientSize()), start.x, start.y);
    m_CurrentPage->SetSize(layout.pageX, layout.pageY, layout.pageSize.width, layout.pageSize.height);
}

bool HxMainWindow::OnCreate()
{
    m_Splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE);
    m_NavigationBar = new HxMainWindowNavigationBarView(m_Splitter);
    m_ContentView = new HxMainWindowContentView(m_Splitter);
    // A minimum of 1 keeps the user from dragging a pane shut, which would unsplit the window.
    m_Splitter->SetMinimumPaneSize(1);
    if (!m_Splitter->SplitVertically(m_NavigationBar, m_ContentView, NavigationBarWidth))
        return false;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_Splitter, 1, wxEXPAND);
    SetSizer(sizer);
    m_NavigationBar->m_ActiveTabChanged = [this]
    {
        OnIconListSelectionChanged();
    };
    return true;
}

int HxMainWindow::AddTab(const std::string& label, int index)
{
    // With three tabs, an index of -1 or 7 becomes 3 and appends; the index really used is
    // returned.
    const int count = m_NavigationBar->GetTabCount();
    if (index < 0 || index > count)
        index = count;
    auto* list = new HxIconList;
    list->Create(m_NavigationBar, 0, wxRect(), IconListId);
    list->m_SignalSelectionChanged.connect(sigc::mem_fun(*this, &HxMainWindow::OnIconListSelectionChanged));
    // The bar inserts where the lists do, so that tab n, icon list n and page list n stay together.
    m_NavigationBar->InsertIconList(index, list, label);
    m_ContentView->InsertPageList(index);
    return index;
}

// Takes over the page: if the tab or the kind of page is refused, the page is destroyed here
// before the throw, so the caller must not touch it again. On success the result is the icon's
// index within the tab, the one to give to ShowPage.
int HxMainWindow::AddPage(int tab, wxBitmap& icon, const std::string& caption, wxWindow* page,
                          unsigned dialogId, int position)
{
    if (page == nullptr)
        throw std::invalid_argument("HxMainWindow::AddPage: no page");
    if (tab < 0 || tab >= m_NavigationBar->GetTabCount())
    {
        if (page->GetHandle() == nullptr)
            delete page;
        else
            page->Destroy();
        throw std::out_of_range("HxMainWindow::AddPage: no such tab");
    }
    if (page->GetHandle() != nullptr)
        page->Reparent(m_ContentView);
    else if (auto* childDialog = dynamic_cast<HxChildDialog*>(page))
        childDialog->Create(dialogId, m_ContentView);
    else if (auto* modelDialog = dynamic_cast<HxModelUIDialog*>(page))
        modelDialog->Create(dialogId, m_ContentView);
    else
    {
        delete page;
        throw std::invalid_argument("HxMainWindow::AddPage: a page without a window must be a dialog");
    }
    page->Hide();
    HxIconList& list = m_NavigationBar->GetIconList(tab);
    // The page goes in at the index AddIcon returns, not at position, so that icon n and page n
    // stay paired.
    const int index = list.AddIcon(icon, caption, true, position);
    list.Refresh();
    m_ContentView->InsertPage(tab, index, page);
    return index;
}

wxWindow* HxMainWindow::ShowPage(int tab, int icon)
{
    wxWindow* page = m_ContentView->GetPage(tab, icon);
    // ChangeSelection sends no page-changed event, so the bar does not call back into
    // OnIconListSelectionChanged.
    if (m_NavigationBar->GetSelection() != tab)
        m_NavigationBar->ChangeSelection(static_cast<size_t>(tab));
    // Selecting an icon can signal a selection change; the flag makes OnIconListSelectionChanged
    // ignore it, or it would call ShowPage again.
    m_Selecting = true;
    m_NavigationBar->GetIconList(tab).SelectIcon(icon);
    m_Selecting = false;
    m_ContentView->ShowPage(page);
    return page;
}

// Serves both a changed tab and a changed icon, so it reads the current tab and icon afresh; where
// nothing is selected, it takes the first.
void HxMainWindow::OnIconListSelectionChanged()
{
    if (m_Selecting || m_NavigationBar->GetTabCount() == 0)
        return;
    int tab = m_NavigationBar->GetSelection();
    if (tab < 0)
    {
        tab = 0;
        m_NavigationBar->ChangeSelection(0);
    }
    // A tab without pages has nothing to show.
    if (m_ContentView->GetPageCount(tab) == 0)
        return;
    HxIconList& list = m_NavigationBar->GetIconList(tab);
    int icon = list.GetSelectedIconIndex();
    if (icon < 0)
        icon = 0;
    ShowPage(tab, icon);
}
