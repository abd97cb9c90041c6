/*
 * Asks for one extension in a modal-style form: a labelled text field above OK and Cancel. Edits
 * of the field are copied into m_Extension as UTF-8, so the entry can be read without the text
 * control.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxNewExtensionDlg.h"

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

HxNewExtensionDlg::HxNewExtensionDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "New extension"),
      m_Edit(new wxTextCtrl(this, IDC_EXTENSION, wxEmptyString, wxDefaultPosition, wxSize(160, -1)))
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Extension:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    row->Add(m_Edit, 1, wxEXPAND);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(row, 0, wxEXPAND | wxALL, 10);
    all->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(all);
    // The text is stored as typed, with no trimming and no change to a leading dot.
    m_Edit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_Extension = m_Edit->GetValue().utf8_string(); });
    m_Edit->SetFocus();
}

HxNewExtensionDlg::~HxNewExtensionDlg() = default;
