#include "LandweaveMFCUISDK/LayerViewer/HxMapListBar.h"

HxMapListBar::HxMapListBar(wxWindow* parent, wxWindowID id) : HxBarBase(parent, id) {}

HxMapListBar::~HxMapListBar() = default;

void HxMapListBar::UpdateState() {}
