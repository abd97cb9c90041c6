#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxRollupModel.h"

#include <wx/scrolwin.h>

#include <functional>
#include <vector>

class HxToolsDlgBase;
class wxBoxSizer;
class wxCommandEvent;
class wxToggleButton;

/// A scrolled column of captioned pages that expand and collapse: each page is a caption button
/// with its panel below it while the page is expanded. The pages follow an `HxRollupModel`, which
/// owns the panels; a removed page's panel window is destroyed. A click on an enabled caption
/// expands or collapses its page. Window thread only.
class HxRollupCtrl : public wxScrolledWindow, private LandweaveMFCUISDK::LayerViewer::HxRollupModel::Listener
{
public:
    HxRollupCtrl(wxWindow* parent, wxWindowID id);
    ~HxRollupCtrl() override;

    /// Appends an enabled, collapsed page for `panel`, a child window of this control, and answers
    /// its index.
    int InsertPage(const std::string& caption, HxToolsDlgBase* panel);
    void RemovePage(int index);
    /// Expanding also scrolls the page into view; a disabled page does not change.
    void ExpandPage(int index, bool expand);
    void EnablePage(int index, bool enable);
    int GetPageCount() const { return m_Model.GetPageCount(); }
    const LandweaveMFCUISDK::LayerViewer::HxRollupModel::Page* GetPage(int index) const
    {
        return m_Model.GetPage(index);
    }

    /// The pages; changes made through it show at once.
    LandweaveMFCUISDK::LayerViewer::HxRollupModel& GetModel() { return m_Model; }
    /// The caption button of a page; null outside the pages.
    wxToggleButton* GetCaptionButton(int index) const;

    /// The room that the pages need to show whole, as they are now laid out.
    wxSize GetContentSize() const;
    /// Called after each new layout of the pages with the room they need.
    void SetContentChangedHandler(std::function<void(const wxSize&)> handler)
    {
        m_ContentChanged = std::move(handler);
    }

private:
    void OnPageInserted(int index) override;
    void OnPageRemoved(int index) override;
    void OnPageChanged(int index) override;
    void OnCaptionClicked(wxCommandEvent& event);
    void Relayout();
    void ScrollToPage(int index);

    LandweaveMFCUISDK::LayerViewer::HxRollupModel m_Model;
    std::vector<wxToggleButton*> m_Captions;
    wxBoxSizer* m_Column;
    std::function<void(const wxSize&)> m_ContentChanged;
};
