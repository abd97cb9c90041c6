#include "LandweaveMFCUISDK/LayerViewer/HxLegendBar.h"

HxLegendBar::HxLegendBar(wxWindow* parent, wxWindowID id) : HxBarBase(parent, id) {}

HxLegendBar::~HxLegendBar() = default;

void HxLegendBar::UpdateState() {}
