#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxBarBase.h"

/// The docking bar of a layer window that shows the window's layers, one line each. For now an empty
/// pane: `UpdateState` has nothing to re-read yet. Window thread only.
class HxMapListBar : public HxBarBase
{
public:
    explicit HxMapListBar(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~HxMapListBar() override;

    void UpdateState() override;
};
