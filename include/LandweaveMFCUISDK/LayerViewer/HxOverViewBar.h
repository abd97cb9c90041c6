#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxBarBase.h"

/// The docking bar of a layer window that shows an overview of the full extent with the view's frame. For now
/// an empty pane: `UpdateState` has nothing to re-read yet. Window thread only.
class HxOverViewBar : public HxBarBase
{
public:
    explicit HxOverViewBar(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~HxOverViewBar() override;

    void UpdateState() override;
};
