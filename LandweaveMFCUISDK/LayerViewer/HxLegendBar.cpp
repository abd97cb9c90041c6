/*
 * Shows the visible legends of the active layer: nothing when there are none, one bare list when
 * there is one, and a notebook with a tab per legend otherwise. UpdateState gathers the legends
 * into m_Shown, and the mode and layout of the bar follow from the size of that vector. One list
 * control serves all the tabs: ShowTab moves it onto the page of the selected tab and refills it.
 * ArrangeControls ends each update and also runs on every resize.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxLegendBar.h"

#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayer.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendListBox.h"

#include <wx/notebook.h>
#include <wx/sizer.h>

#include <optional>

HxLegendBarMode HxLegendBarModeFor(std::size_t shownLegends)
{
    if (shownLegends == 0)
        return HxLegendBarMode::None;
    return shownLegends == 1 ? HxLegendBarMode::Single : HxLegendBarMode::Tabs;
}

// Keeps the current tab while it still exists and otherwise falls back to the first: with 3
// legends, tab 2 stays 2, while tab 3 or a selection of -1 gives 0.
int HxLegendBarTabFor(int currentTab, std::size_t shownLegends)
{
    return currentTab >= 0 && static_cast<std::size_t>(currentTab) < shownLegends ? currentTab : 0;
}

HxLegendBar::HxLegendBar(wxWindow* parent, wxWindowID id)
    : HxBarBase(parent, id),
      m_Tabs(new wxNotebook(this, TabCtrlId, wxDefaultPosition, wxDefaultSize, wxNB_MULTILINE)),
      m_SingleList(new HxLegendListBox(this, ListBoxId)), m_TabbedList(new HxLegendListBox(this, ListBoxId))
{
    m_Tabs->Hide();
    m_SingleList->Hide();
    m_TabbedList->Hide();
    m_Tabs->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &HxLegendBar::OnTabChanged, this);
    Bind(wxEVT_SIZE, &HxLegendBar::OnSize, this);
}

HxLegendBar::~HxLegendBar() = default;

void HxLegendBar::UpdateState()
{
    // Lives until the function returns, so that it spans the filling of the lists; it is only
    // created when there is a module.
    std::optional<LandweaveMFCUISDK::MFCUtils::HxResourceHandle> language;
    if (void* module = HxResourceManagerSingleton::Instance().GetModule())
        language.emplace(module);

    m_Shown.clear();
    HxLayer* layer = GetLayerWindow() != nullptr ? GetLayerWindow()->GetActiveLayer() : nullptr;
    if (layer != nullptr)
    {
        const std::vector<HxMapLegend*> legends = layer->GetLegends();
        // The stored index is the legend's place in the layer, not in m_Shown: if legend 1 of
        // three is hidden, the entries carry 0 and 2.
        for (std::size_t i = 0; i < legends.size(); ++i)
            if (legends[i] != nullptr && layer->IsLegendShown(static_cast<int>(i)))
                m_Shown.push_back({layer, legends[i], static_cast<int>(i)});
    }

    switch (HxLegendBarModeFor(m_Shown.size()))
    {
    case HxLegendBarMode::None:
        m_SingleList->SetLegend(nullptr, nullptr, 0);
        m_SingleList->FillFromLegend();
        m_TabbedList->SetLegend(nullptr, nullptr, 0);
        m_TabbedList->FillFromLegend();
        break;
    case HxLegendBarMode::Single:
        m_SingleList->SetLegend(m_Shown[0].legend, m_Shown[0].layer, m_Shown[0].index);
        m_SingleList->FillFromLegend();
        break;
    case HxLegendBarMode::Tabs:
    {
        // Read before the pages go, because deleting them loses the selection.
        const int tab = HxLegendBarTabFor(m_Tabs->GetSelection(), m_Shown.size());
        // Adding and selecting pages can raise page-changed events; the flag makes OnTabChanged
        // ignore them, so that the list is filled once, by the ShowTab call below.
        m_RefillingTabs = true;
        // The list lives on a page; it waits on the bar while the pages are made anew.
        if (m_TabbedList->GetParent() != this)
        {
            if (wxSizer* sizer = m_TabbedList->GetParent()->GetSizer())
                sizer->Detach(m_TabbedList);
            m_TabbedList->Hide();
            m_TabbedList->Reparent(this);
        }
        // Destroys the pages with their child windows, which is why the list had to leave its page
        // first.
        m_Tabs->DeleteAllPages();
        for (const ShownLegend& shown : m_Shown)
        {
            auto* page = new wxPanel(m_Tabs);
            page->SetSizer(new wxBoxSizer(wxVERTICAL));
            m_Tabs->AddPage(page, LandweaveMFCUISDK::ShownText(shown.legend->GetName()));
        }
        m_Tabs->SetSelection(static_cast<std::size_t>(tab));
        m_RefillingTabs = false;
        ShowTab(tab);
        break;
    }
    }
    ArrangeControls();
}

void HxLegendBar::ShowTab(int tab)
{
    if (tab < 0 || static_cast<std::size_t>(tab) >= m_Shown.size() ||
        static_cast<std::size_t>(tab) >= m_Tabs->GetPageCount())
        return;
    wxWindow* page = m_Tabs->GetPage(static_cast<std::size_t>(tab));
    if (m_TabbedList->GetParent() != page)
    {
        // A window may sit in one sizer only, so the list leaves the old page's sizer before the
        // new page's takes it.
        if (wxSizer* sizer = m_TabbedList->GetParent()->GetSizer())
            sizer->Detach(m_TabbedList);
        m_TabbedList->Reparent(page);
        page->GetSizer()->Add(m_TabbedList, 1, wxEXPAND);
    }
    const ShownLegend& shown = m_Shown[static_cast<std::size_t>(tab)];
    m_TabbedList->SetLegend(shown.legend, shown.layer, shown.index);
    m_TabbedList->FillFromLegend();
    m_TabbedList->Show();
    page->Layout();
}

void HxLegendBar::OnTabChanged(wxBookCtrlEvent& event)
{
    event.Skip();
    // Book events travel up through parent windows, so one from another notebook inside a page
    // could arrive here too.
    if (!m_RefillingTabs && event.GetEventObject() == m_Tabs)
        ShowTab(event.GetSelection());
}

void HxLegendBar::OnSize(wxSizeEvent& event)
{
    event.Skip();
    ArrangeControls();
}

void HxLegendBar::ArrangeControls()
{
    const wxSize client = GetClientSize();
    const HxLegendBarMode mode = HxLegendBarModeFor(m_Shown.size());
    m_SingleList->Show(mode == HxLegendBarMode::Single);
    m_Tabs->Show(mode == HxLegendBarMode::Tabs);
    // While the list is still a child of the bar it stays hidden, or it would lie over the
    // notebook.
    m_TabbedList->Show(mode == HxLegendBarMode::Tabs && m_TabbedList->GetParent() != this);
    if (mode == HxLegendBarMode::Single)
        m_SingleList->SetSize(0, 0, client.x, client.y);
    else if (mode == HxLegendBarMode::Tabs)
    {
        m_Tabs->SetSize(0, 0, client.x, client.y);
        if (wxWindow* page = m_Tabs->GetCurrentPage())
            page->Layout();
    }
}
