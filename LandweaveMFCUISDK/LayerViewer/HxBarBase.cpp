/*
 * Sets up two panel base classes and links a tools panel to its bar.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxBarBase.h"

#include "LandweaveMFCUISDK/LayerViewer/HxToolsDlgBase.h"

HxBarBase::HxBarBase(wxWindow* parent, wxWindowID id) : wxPanel(parent, id) {}

HxBarBase::~HxBarBase() = default;

HxToolsDlgBase::HxToolsDlgBase(wxWindow* parent, wxWindowID id) : wxPanel(parent, id) {}

HxToolsDlgBase::~HxToolsDlgBase() = default;

HxBarBase* HxToolsDlgBase::GetBar() const
{
    // The bar is the grandparent; the answer is null without one, or if it is no HxBarBase.
    wxWindow* rollup = GetParent();
    return rollup != nullptr ? dynamic_cast<HxBarBase*>(rollup->GetParent()) : nullptr;
}
