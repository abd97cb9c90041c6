/*
 * Stacks toggle buttons in a scrolled column, each followed by the panel it opens and closes.
 * Calls and clicks change the model, which reports back through OnPageInserted, OnPageRemoved and
 * OnPageChanged. These keep m_Captions in step with the model's pages, index for index, and
 * rebuild the column in Relayout.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxRollupCtrl.h"

#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/LayerViewer/HxToolsDlgBase.h"

#include <wx/sizer.h>
#include <wx/tglbtn.h>

#include <algorithm>

using LandweaveMFCUISDK::LayerViewer::HxRollupModel;
using LandweaveMFCUISDK::LayerViewer::HxToolPanel;

namespace
{
// Panels are child windows: they go the toolkit's way, which also takes them out of their parent.
void DestroyPanel(HxToolPanel* panel)
{
    if (auto* window = dynamic_cast<wxWindow*>(panel))
        window->Destroy();
    else
        delete panel;
}
} // namespace

HxRollupCtrl::HxRollupCtrl(wxWindow* parent, wxWindowID id)
    : wxScrolledWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxVSCROLL), m_Model(&DestroyPanel),
      m_Column(new wxBoxSizer(wxVERTICAL))
{
    SetSizer(m_Column);
    SetScrollRate(0, 10);
    m_Model.SetListener(this);
}

// The model is destroyed after this body but before the window base, so it disposes of the panels
// while the base window still exists.
HxRollupCtrl::~HxRollupCtrl()
{
    m_Model.SetListener(nullptr);
}

int HxRollupCtrl::InsertPage(const std::string& caption, HxToolsDlgBase* panel)
{
    return m_Model.InsertPage(caption, panel);
}

void HxRollupCtrl::RemovePage(int index)
{
    m_Model.RemovePage(index);
}

void HxRollupCtrl::ExpandPage(int index, bool expand)
{
    m_Model.ExpandPage(index, expand);
}

void HxRollupCtrl::EnablePage(int index, bool enable)
{
    m_Model.EnablePage(index, enable);
}

wxToggleButton* HxRollupCtrl::GetCaptionButton(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_Captions.size()))
        return nullptr;
    return m_Captions[static_cast<std::size_t>(index)];
}

void HxRollupCtrl::OnPageInserted(int index)
{
    const HxRollupModel::Page* page = m_Model.GetPage(index);
    auto* caption = new wxToggleButton(this, wxID_ANY, LandweaveMFCUISDK::ShownText(page->caption));
    caption->Bind(wxEVT_TOGGLEBUTTON, &HxRollupCtrl::OnCaptionClicked, this);
    // Has to precede Relayout, which looks up a caption for each page.
    m_Captions.insert(m_Captions.begin() + index, caption);
    Relayout();
}

// The page and its panel are gone by now. With pages A, B and C, removing index 1 must also drop
// the caption of B before Relayout, or page C would get it.
void HxRollupCtrl::OnPageRemoved(int index)
{
    wxToggleButton* caption = m_Captions[static_cast<std::size_t>(index)];
    m_Captions.erase(m_Captions.begin() + index);
    caption->Destroy();
    Relayout();
}

void HxRollupCtrl::OnPageChanged(int index)
{
    Relayout();
    if (m_Model.GetPage(index)->expanded)
        ScrollToPage(index);
}

void HxRollupCtrl::OnCaptionClicked(wxCommandEvent& event)
{
    // The index is looked up afresh, because it shifts when an earlier page is removed.
    const auto found = std::find(m_Captions.begin(), m_Captions.end(), event.GetEventObject());
    if (found == m_Captions.end())
        return;
    const int index = static_cast<int>(found - m_Captions.begin());
    m_Model.ExpandPage(index, !m_Model.GetPage(index)->expanded);
    // A page that did not change (disabled) shows its state again.
    (*found)->SetValue(m_Model.GetPage(index)->expanded);
}

void HxRollupCtrl::Relayout()
{
    // False keeps the windows alive and takes out just the sizer items.
    m_Column->Clear(false);
    for (int index = 0; index < m_Model.GetPageCount(); ++index)
    {
        const HxRollupModel::Page* page = m_Model.GetPage(index);
        wxToggleButton* caption = m_Captions[static_cast<std::size_t>(index)];
        caption->SetValue(page->expanded);
        caption->Enable(page->enabled);
        m_Column->Add(caption, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 2);
        // A page without a panel window shows its caption alone. A collapsed panel stays in the
        // sizer but takes no room while hidden.
        if (auto* panel = dynamic_cast<wxWindow*>(page->panel))
        {
            panel->Show(page->expanded);
            panel->Enable(page->enabled);
            m_Column->Add(panel, 0, wxEXPAND | wxLEFT | wxRIGHT, 2);
        }
    }
    FitInside();
    Layout();
    Refresh();
    if (m_ContentChanged)
        m_ContentChanged(GetContentSize());
}

wxSize HxRollupCtrl::GetContentSize() const
{
    return m_Column->CalcMin();
}

void HxRollupCtrl::ScrollToPage(int index)
{
    int unitX = 0;
    int unitY = 0;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    if (unitY <= 0)
        return;
    // Scroll wants units counted from the top of the content. At 10 pixels a unit, a caption at
    // 137 scrolls to unit 13, which puts it 7 pixels below the upper edge if the content is long
    // enough.
    const wxPoint top = CalcUnscrolledPosition(m_Captions[static_cast<std::size_t>(index)]->GetPosition());
    Scroll(-1, top.y / unitY);
}
