#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxGradient.h"

#include <wx/odcombo.h>

#include <vector>

/// A drop-down list of gradients, each item drawn as its gradient without text. It fills itself with
/// the predefined gradients when it is first drawn while empty. Window thread.
class HxGradientListBox : public wxOwnerDrawnComboBox
{
public:
    HxGradientListBox(wxWindow* parent, wxWindowID id, const wxSize& size = wxDefaultSize);

    /// Appends the eight predefined gradients with their names.
    void AddPredefinedGradients();
    /// The gradient of the selected item; the selection must be an item.
    const HxGradient& GetSelectedGradient() const;

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
    wxCoord OnMeasureItem(size_t item) const override;

private:
    std::vector<HxGradient> m_Gradients;
};
