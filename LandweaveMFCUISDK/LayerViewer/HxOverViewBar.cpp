#include "LandweaveMFCUISDK/LayerViewer/HxOverViewBar.h"

HxOverViewBar::HxOverViewBar(wxWindow* parent, wxWindowID id) : HxBarBase(parent, id) {}

HxOverViewBar::~HxOverViewBar() = default;

void HxOverViewBar::UpdateState() {}
