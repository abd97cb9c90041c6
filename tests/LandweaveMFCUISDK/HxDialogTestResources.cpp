// A resource library for the dialog and window tests: pictures for the about box and dialog builders
// for the model-UI windows, found only while this library is the current resource module.

#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxModelUIDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <vector>

namespace
{
/// A picture of one colour.
struct Picture
{
    Picture(std::uint32_t width, std::uint32_t height, std::uint32_t argb)
        : pixels(static_cast<std::size_t>(width) * height, argb), resource{width, height, pixels.data()}
    {
    }
    std::vector<std::uint32_t> pixels;
    HxImageResource resource;
};

/// Dialog 7201: a text, an edit box (7211) and a button (7212) in a sizer.
void BuildSmallDialog(void* window)
{
    auto* dialog = static_cast<wxWindow*>(window);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(dialog, wxID_ANY, "A hosted dialog"), 0, wxALL, 8);
    column->Add(new wxTextCtrl(dialog, 7211, "value", wxDefaultPosition, wxSize(200, -1)), 0,
                wxEXPAND | wxALL, 8);
    column->Add(new wxButton(dialog, 7212, "Apply"), 0, wxALL, 8);
    dialog->SetSizer(column);
}

/// Dialog 7202: a layout of at least 700 x 600 pixels, larger than the windows that show it.
void BuildLargeDialog(void* window)
{
    auto* dialog = static_cast<wxWindow*>(window);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(dialog, wxID_ANY, "Top left"), 0, wxALL, 8);
    column->AddSpacer(560);
    column->Add(new wxStaticText(dialog, 7221, "Bottom"), 0, wxALL, 8);
    column->Add(700, 0);
    dialog->SetSizer(column);
}

/// Dialog 7203: a model-UI dialog with a tab control filling it.
void BuildTabbedDialog(void* window)
{
    auto* dialog = static_cast<wxWindow*>(window);
    auto* column = new wxBoxSizer(wxVERTICAL);
    if (auto* model = dynamic_cast<HxModelUIDialog*>(dialog))
    {
        model->GetTabControl().Create(dialog, 7231);
        column->Add(&model->GetTabControl(), 1, wxEXPAND | wxALL, 4);
    }
    dialog->SetSizer(column);
}

const HxDialogResource SmallDialog = {&BuildSmallDialog};
const HxDialogResource LargeDialog = {&BuildLargeDialog};
const HxDialogResource TabbedDialog = {&BuildTabbedDialog};
} // namespace

extern "C" __attribute__((visibility("default"))) const void* LandweaveFindResource(unsigned kind,
                                                                                    unsigned id)
{
    static const Picture header(300, 50, 0xFF2050A0u);
    static const Picture partner(120, 40, 0xFFA05020u);
    if (kind == HxResourceBitmap && id == 7101)
        return &header.resource;
    if (kind == HxResourceBitmap && id == 7102)
        return &partner.resource;
    if (kind == HxResourceDialog && id == 7201)
        return &SmallDialog;
    if (kind == HxResourceDialog && id == 7202)
        return &LargeDialog;
    if (kind == HxResourceDialog && id == 7203)
        return &TabbedDialog;
    return nullptr;
}

/// Names the library's module for the tests.
extern "C" __attribute__((visibility("default"))) void HxDialogTestResourcesAnchor() {}
