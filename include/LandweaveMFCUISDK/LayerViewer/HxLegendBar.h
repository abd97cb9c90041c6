#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxBarBase.h"

/// The docking bar of a layer window that shows the legends of the active layer. For now an empty
/// pane: `UpdateState` has nothing to re-read yet. Window thread only.
class HxLegendBar : public HxBarBase
{
public:
    explicit HxLegendBar(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~HxLegendBar() override;

    void UpdateState() override;
};
