#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxRollupModel.h"

#include <wx/panel.h>

class HxBarBase;

/// The base of the tool panels on the pages of a layer window's tool bar. A panel's parent is the
/// tool bar's roll-up control, whose parent is the tool bar; panels never keep the layer window but
/// find it through `GetBar` in every handler. Window thread only.
class HxToolsDlgBase : public wxPanel, public LandweaveMFCUISDK::LayerViewer::HxToolPanel
{
public:
    explicit HxToolsDlgBase(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~HxToolsDlgBase() override;

    /// The parent of the panel's parent as a bar; null when it is none.
    HxBarBase* GetBar() const;
};
