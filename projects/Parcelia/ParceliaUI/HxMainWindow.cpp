/*
 * Builds the main window as a splitter with a notebook of icon lists on the left and a scrolled
 * view on the right that holds all the pages at once. When HxNavigation emits a key, the content
 * view's ShowKey lets m_Pages turn it into a page name, and ApplyVisibility then shows or hides
 * each page and sizes it. The content view has to be created before the navigation bar, which
 * keeps a reference to it and sends it the keys.
 */
#include "HxMainWindow.h"

#include "HxLandSystemTableDialog.h"
#include "HxLandUseMapsDialog.h"
#include "HxLayerListDialog.h"
#include "HxNeighborhoodsDialog.h"
#include "HxParameterSelectionDialog.h"
#include "HxSamplingDialog.h"
#include "HxScenarioParametersDialog.h"

#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"

#include <wx/dcclient.h>
#include <wx/font.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>

namespace Parcelia
{

namespace
{

/// A page until its editor comes: a panel named as the page that paints its caption.
wxWindow* MakePlaceholderPage(wxWindow* parent, const HxPageInfo& page)
{
    auto* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, page.name);
    panel->Hide();
    panel->SetFont(panel->GetFont().Scaled(1.5f).Bold());
    // A plain panel does not draw its label, so the label just carries the caption to the paint
    // handler below.
    panel->SetLabel(page.caption);
    // The handler is bound to the panel itself, so the captured pointer is valid whenever it runs.
    panel->Bind(wxEVT_PAINT,
                [panel](wxPaintEvent&)
                {
                    wxPaintDC dc(panel);
                    dc.SetFont(panel->GetFont());
                    dc.SetTextForeground(panel->GetForegroundColour());
                    dc.DrawText(panel->GetLabel(), 12, 12);
                });
    return panel;
}

/// The page's editor, or its placeholder while it has none. Pages start hidden.
wxWindow* MakePage(wxWindow* parent, const HxPageInfo& page, HxUIManager* manager)
{
    if (page.dialogId == HxLandUseMapsDialog::DialogId)
    {
        auto* dialog = new HxLandUseMapsDialog(parent, manager, page.name);
        dialog->Hide();
        return dialog;
    }
    if (page.dialogId == HxParameterSelectionDialog::DialogId)
    {
        auto* dialog = new HxParameterSelectionDialog(parent, manager, page.name);
        dialog->Hide();
        return dialog;
    }
    if (page.dialogId == HxSamplingDialog::DialogId)
    {
        auto* dialog = new HxSamplingDialog(parent, manager, page.name);
        dialog->Hide();
        return dialog;
    }
    wxWindow* dialog = nullptr;
    // A new editor needs a case here, otherwise its page ends up in the default branch as a
    // placeholder. That branch returns directly because the placeholder has already hidden itself.
    switch (page.dialogId)
    {
    case HxSuitabilityLayersDialog::DialogId:
        dialog = new HxSuitabilityLayersDialog(parent, manager, page.name);
        break;
    case HxExclusionLayersDialog::DialogId:
        dialog = new HxExclusionLayersDialog(parent, manager, page.name);
        break;
    case HxAreaRestrictionsLayersDialog::DialogId:
        dialog = new HxAreaRestrictionsLayersDialog(parent, manager, page.name);
        break;
    case HxLandSystemServicesDialog::DialogId:
        dialog = new HxLandSystemServicesDialog(parent, manager, page.name);
        break;
    case HxLandSystemOrderDialog::DialogId:
        dialog = new HxLandSystemOrderDialog(parent, manager, page.name);
        break;
    case HxElasticityParametersDialog::DialogId:
        dialog = new HxElasticityParametersDialog(parent, manager, page.name);
        break;
    case HxConversionMatrixDialog::DialogId:
        dialog = new HxConversionMatrixDialog(parent, manager, page.name);
        break;
    case HxRegressionParametersDialog::DialogId:
        dialog = new HxRegressionParametersDialog(parent, manager, page.name);
        break;
    case HxScenarioParametersDialog::DialogId:
        dialog = new HxScenarioParametersDialog(parent, manager, page.name);
        break;
    case HxNeighborhoodsDialog::DialogId:
        dialog = new HxNeighborhoodsDialog(parent, manager, page.name);
        break;
    default:
        return MakePlaceholderPage(parent, page);
    }
    dialog->Hide();
    return dialog;
}

/// Icon `id` of the current resource module, or an invalid icon.
wxIcon LoadResourceIcon(unsigned id)
{
    const auto* resource =
        static_cast<const HxImageResource*>(LandweaveMFCUISDK::MFCUtils::FindResource(HxResourceIcon, id));
    wxIcon icon;
    // An image without width or height counts as missing. The caller tells success by IsOk on the
    // returned icon.
    if (resource == nullptr || resource->width == 0 || resource->height == 0)
        return icon;
    wxImage image(static_cast<int>(resource->width), static_cast<int>(resource->height), false);
    // The image is created without clearing it, as the loop writes every pixel. The alpha plane
    // has to exist before SetAlpha may be called.
    image.InitAlpha();
    for (std::uint32_t y = 0; y < resource->height; ++y)
        for (std::uint32_t x = 0; x < resource->width; ++x)
        {
            // Pixels lie row by row with alpha in the top byte, then red, green and blue:
            // 0x80FF0000 is red with alpha 128.
            const std::uint32_t pixel = resource->pixels[y * resource->width + x];
            image.SetRGB(x, y, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
            image.SetAlpha(x, y, pixel >> 24);
        }
    icon.CopyFromBitmap(wxBitmap(image));
    return icon;
}

} // namespace

HxMainWindowContentView::HxMainWindowContentView(wxWindow* parent, HxUIManager* manager)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL)
{
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    for (const HxPageInfo& page : GetMainWindowPages())
    {
        // The pages are child windows and are destroyed with this view, so the map holds plain
        // pointers. The same name goes into m_Pages, which is how ApplyVisibility matches the two.
        m_PagesByName[page.name] = MakePage(this, page, manager);
        m_Pages.AddPage(page.name, page.key);
    }
    SetScrollRate(10, 10);
    Bind(wxEVT_SIZE,
         [this](wxSizeEvent& event)
         {
             // Skipping the event lets the scrolled window's own size handling run as well.
             event.Skip();
             LayoutPages();
         });
    // Comes after the loop, since a page can be shown only once it is registered.
    ShowFirstPage();
}

// Returns the page now shown, or null when the name that m_Pages gives has no window in the map.
wxWindow* HxMainWindowContentView::ShowKey(const std::string& key)
{
    const std::string shown = m_Pages.ShowKey(key);
    ApplyVisibility();
    return GetPage(shown);
}

wxWindow* HxMainWindowContentView::GetPage(const std::string& name) const
{
    const auto found = m_PagesByName.find(name);
    return found == m_PagesByName.end() ? nullptr : found->second;
}

void HxMainWindowContentView::ApplyVisibility()
{
    for (const auto& [name, page] : m_PagesByName)
        page->Show(m_Pages.IsShown(name));
    LayoutPages();
    LayoutPages(); // the second pass settles scroll bars that the first one switched
}

void HxMainWindowContentView::LayoutPages()
{
    const wxSize client = GetClientSize();
    wxWindow* current = GetCurrentPage();
    // Each axis takes the larger of the visible area and the page's best size. A 600 x 400 view
    // with a page that wants 500 x 700 gets a virtual size of 600 x 700, so it scrolls vertically
    // only.
    const wxSize minimum = current != nullptr ? current->GetBestSize() : wxSize(0, 0);
    const wxSize total(std::max(client.x, minimum.x), std::max(client.y, minimum.y));
    SetVirtualSize(total);
    // Child windows are placed relative to the visible area, not the virtual one. After scrolling
    // down 200 pixels the origin is (0, -200); placing the page at (0, 0) instead would make it
    // jump back to the top.
    const wxPoint origin = CalcScrolledPosition(wxPoint(0, 0));
    for (const auto& entry : m_PagesByName)
    {
        entry.second->SetSize(origin.x, origin.y, total.x, total.y);
        // A page sized while hidden gets no size event: lay its controls out here.
        if (entry.second->IsShown())
            entry.second->Layout();
    }
}

HxMainWindowNavigationBarView::HxMainWindowNavigationBarView(wxWindow* parent,
                                                             HxMainWindowContentView& content)
    : wxNotebook(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_LEFT), m_Content(content)
{
    // Filled in the order of the notebook's pages, so that a page's selection index is also the
    // group number that HxNavigation expects.
    std::vector<LandweaveMFCUISDK::HxIconListModel*> models;
    for (int group = 0; group < static_cast<int>(m_Lists.size()); ++group)
    {
        auto* list = new LandweaveMFCUISDK::HxIconList;
        list->Create(this, 0, wxRect(0, 0, 120, 300), wxID_ANY);
        for (const std::string& caption : GetGroupCaptions(group))
            list->AddIcon(NavigationIconBitmap, caption);
        AddPage(list, GetNavigationGroups()[group]);
        m_Lists[group] = list;
        models.push_back(&list->GetModel());
    }
    m_Navigation = std::make_unique<HxNavigation>(models);
    m_Navigation->m_ShowKey.connect([this](const std::string& key) { m_Content.ShowKey(key); });
    // Bound only after m_Navigation exists, so a page change raised while the groups are being
    // added cannot reach a null pointer.
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED,
         [this](wxBookCtrlEvent& event)
         {
             event.Skip();
             // Notebook events travel up from child windows, so one from a nested control could
             // arrive here, and its selection would be mistaken for a group number.
             if (event.GetEventObject() == this)
                 m_Navigation->ActivateGroup(event.GetSelection());
         });
}

void HxMainWindowNavigationBarView::ShowGroup(int group)
{
    // ChangeSelection sends no page-changed event, unlike SetSelection, so the group is activated
    // once, by the call below. That call also runs when the group was already selected.
    if (GetSelection() != group)
        ChangeSelection(group);
    m_Navigation->ActivateGroup(group);
}

HxMainWindow* HxMainWindow::Open(wxMDIParentFrame* frame, HxUIManager* manager)
{
    auto* window = new HxMainWindow;
    // OnCreate passes the manager on to the pages, so it is stored before the window is created.
    window->m_Manager = manager;
    // No close command: the window lives as long as the project.
    const long style = wxCAPTION | wxRESIZE_BORDER | wxMAXIMIZE_BOX | wxMINIMIZE_BOX | wxSYSTEM_MENU;
    // Callers get null when creation fails.
    if (!window->Create(frame, wxID_ANY, "Main window", wxDefaultPosition, wxDefaultSize, style))
        return nullptr;
    return window;
}

bool HxMainWindow::OnCreate()
{
    // A missing icon is no failure; the window then keeps its default one.
    if (wxIcon icon = LoadResourceIcon(MainWindowIcon); icon.IsOk())
        SetIcon(icon);
    m_Splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_LIVE_UPDATE);
    m_ContentView = new HxMainWindowContentView(m_Splitter, m_Manager);
    m_NavigationBar = new HxMainWindowNavigationBarView(m_Splitter, *m_ContentView);
    m_Splitter->SetMinimumPaneSize(100);
    // The first window becomes the left pane, here 260 pixels wide. Both were created as children
    // of the splitter, which it requires of its panes.
    if (!m_Splitter->SplitVertically(m_NavigationBar, m_ContentView, 260))
        return false;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_Splitter, 1, wxEXPAND);
    SetSizer(sizer);
    return true;
}

} // namespace Parcelia
