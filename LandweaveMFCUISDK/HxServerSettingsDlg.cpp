/*
 * Builds a four-field form for the data server and moves its values between the text controls and
 * a presenter that holds and checks them. The layout comes from a builder function found through a
 * resource record, and the controls are looked up again by id afterwards, so builder and transfer
 * methods must agree on the ids. wxWidgets calls TransferDataToWindow when the dialog is shown and
 * TransferDataFromWindow when OK is pressed; a false from the latter keeps the dialog open.
 */
#include "LandweaveMFCUISDK/HxServerSettingsDlg.h"

#include "HxLibraryResources.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
// Gives null when no child has this id or the child is not a text control, so callers test the
// result.
wxTextCtrl* TextControl(wxWindow& dialog, int id)
{
    return wxDynamicCast(dialog.FindWindow(id), wxTextCtrl);
}

std::string TextControlValue(wxWindow& dialog, int id)
{
    wxTextCtrl* edit = TextControl(dialog, id);
    return edit != nullptr ? edit->GetValue().utf8_string() : std::string();
}

void ChangeTextControlValue(wxWindow& dialog, int id, const std::string& text)
{
    // ChangeValue, unlike SetValue, sends no text event, so filling the form does not look like
    // typing.
    if (wxTextCtrl* edit = TextControl(dialog, id))
        edit->ChangeValue(LandweaveMFCUISDK::ShownText(text));
}
} // namespace

void LandweaveMFCUISDK::Resources::BuildServerSettingsDialog(void* window)
{
    // A static_cast from void* adjusts no base offset, so the caller must pass a pointer already
    // converted to wxDialog*, as the constructor does.
    auto* dialog = static_cast<wxDialog*>(window);
    dialog->SetTitle("Server settings");
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1);
    const struct
    {
        const char* label;
        int id;
        long style;
    } rows[] = {
        {"Data server url:", HxServerSettingsDlg::IDC_URL, 0},
        {"Port:", HxServerSettingsDlg::IDC_PORT, 0},
        {"Username:", HxServerSettingsDlg::IDC_USERNAME, 0},
        {"Password:", HxServerSettingsDlg::IDC_PASSWORD, wxTE_PASSWORD},
    };
    for (const auto& row : rows)
    {
        grid->Add(new wxStaticText(dialog, wxID_ANY, row.label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxTextCtrl(dialog, row.id, wxEmptyString, wxDefaultPosition, wxSize(260, -1), row.style), 1,
                  wxEXPAND);
    }
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(grid, 1, wxEXPAND | wxALL, 10);
    all->Add(dialog->CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    dialog->SetSizerAndFit(all);
}

HxServerSettingsDlg::HxServerSettingsDlg(wxWindow* parent) : wxDialog(parent, IDD, "Server settings")
{
    // The dialog is built from the library's resources, which the base made current.
    const auto* resource = static_cast<const HxDialogResource*>(
        LandweaveMFCUISDK::MFCUtils::FindResource(HxResourceDialog, IDD));
    // Without the resource no fields exist; the helpers then skip writes and read empty strings.
    if (resource != nullptr)
        resource->build(static_cast<wxDialog*>(this));
    CentreOnParent();
}

bool HxServerSettingsDlg::TransferDataToWindow()
{
    ChangeTextControlValue(*this, IDC_URL, m_Presenter.GetUrl());
    ChangeTextControlValue(*this, IDC_PORT, m_Presenter.GetPortText());
    ChangeTextControlValue(*this, IDC_USERNAME, m_Presenter.GetUsername());
    ChangeTextControlValue(*this, IDC_PASSWORD, m_Presenter.GetPassword());
    return wxDialog::TransferDataToWindow();
}

bool HxServerSettingsDlg::TransferDataFromWindow()
{
    std::string message;
    if (!m_Presenter.Accept(TextControlValue(*this, IDC_URL), TextControlValue(*this, IDC_PORT),
                            TextControlValue(*this, IDC_USERNAME), TextControlValue(*this, IDC_PASSWORD),
                            message))
    {
        LandweaveLib::UI::ShowMessageBox(message, wxTheApp->GetAppDisplayName().utf8_string(),
                                         LandweaveLib::UI::MB_ICONEXCLAMATION);
        // The port is the one field Accept can refuse, so it gets the focus, selected for
        // retyping.
        if (wxTextCtrl* port = TextControl(*this, IDC_PORT))
        {
            port->SetFocus();
            port->SelectAll();
        }
        return false;
    }
    return wxDialog::TransferDataFromWindow();
}
