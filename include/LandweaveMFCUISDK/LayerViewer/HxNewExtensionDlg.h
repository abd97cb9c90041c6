#pragma once

#include <wx/dialog.h>

#include <string>

class wxTextCtrl;

/// Asks for a file extension to add to the file explorer's list. The caller reads
/// `m_Extension` after the dialog answers OK. Window thread only.
class HxNewExtensionDlg : public wxDialog
{
public:
    static constexpr int IDC_EXTENSION = 1074;

    explicit HxNewExtensionDlg(wxWindow* parent);
    ~HxNewExtensionDlg() override;

    wxTextCtrl* GetEdit() const { return m_Edit; }

    /// The whole text of the edit, after every change of it.
    std::string m_Extension;

private:
    wxTextCtrl* m_Edit;
};
