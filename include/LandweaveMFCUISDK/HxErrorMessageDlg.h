#pragma once

#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/HxStandardDialogsPresenter.h"

#include <wx/dialog.h>

class HxException;

/// The standard presentation of an `HxException` (dialog 8036): the message beside a warning icon,
/// and a details box with library, code, file, line and message that "More >>" opens and "<< Less"
/// closes. Window thread only.
class HxErrorMessageDlg : public LandweaveMFCUISDK::MFCUtils::HxResourceHandle, public wxDialog
{
public:
    static constexpr int IDD = 8036;
    static constexpr int IDC_MESSAGE = 8279;
    static constexpr int IDC_ICON = 8280;
    static constexpr int IDC_MORE = 8281;
    static constexpr int IDC_DETAILS = 8282;

    HxErrorMessageDlg(const HxException& exception, wxWindow* parent);

    const LandweaveMFCUISDK::HxErrorMessagePresenter& GetPresenter() const { return m_Presenter; }
    bool AreDetailsShown() const { return m_DetailsShown; }
    /// Opens or closes the details, as the toggle button does.
    void ToggleDetails();

private:
    void Arrange();

    LandweaveMFCUISDK::HxErrorMessagePresenter m_Presenter;
    bool m_DetailsShown = false;
};

/// Shows `exception` in the error dialog over `parent` and returns when the user closes it. Off the
/// window thread, or without a window toolkit running, the message and details go to a message box
/// through the message-box seam instead.
void DisplayErrorMessageDlg(const HxException& exception, wxWindow* parent);
