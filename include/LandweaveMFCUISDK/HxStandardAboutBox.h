#pragma once

#include "LandweaveMFCUISDK/HxStandardDialogsPresenter.h"

#include <wx/dialog.h>

class wxButton;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

/// An about box built in code: an optional header picture, the information text, an optional
/// partner picture and the line with the application's name and version. Pictures are bitmap
/// resources, looked up from the current resource module. Set the fields, then `DoModal`. Window
/// thread only.
class HxStandardAboutBox : public wxDialog, public LandweaveMFCUISDK::HxAboutBoxPresenter
{
public:
    static constexpr int IDC_INFO = 1234;

    explicit HxStandardAboutBox(wxWindow* parent);

    /// Builds the box, shows it modally and answers 1 (OK) however it is closed.
    virtual int DoModal();

protected:
    virtual bool OnInitDialog();
    virtual void CreateControls();
    virtual void SetupLayout();

    wxWindow* m_Parent;
    wxStaticBitmap* m_Header = nullptr;
    wxStaticBitmap* m_Partner = nullptr;
    wxTextCtrl* m_Info = nullptr;
    wxStaticText* m_VersionLine = nullptr;
    wxButton* m_OK = nullptr;
};
