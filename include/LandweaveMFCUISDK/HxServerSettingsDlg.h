#pragma once

#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/HxServerSettingsPresenter.h"

#include <wx/dialog.h>

#include <string>

/// The server settings dialog (226): data-server URL, port, user name and password. The caller fills
/// it with the setters, runs it modally and reads the values back after OK. OK refuses a port that
/// is no whole number with a message box and keeps the dialog open.
class HxServerSettingsDlg : public LandweaveMFCUISDK::MFCUtils::HxResourceHandle, public wxDialog
{
public:
    // The control ids of the dialog.
    static constexpr int IDD = 226;
    static constexpr int IDC_URL = 1081;
    static constexpr int IDC_PASSWORD = 1082;
    static constexpr int IDC_USERNAME = 1083;
    static constexpr int IDC_PORT = 1084;

    explicit HxServerSettingsDlg(wxWindow* parent);

    std::string GetUrl() const { return m_Presenter.GetUrl(); }
    void SetUrl(const std::string& url) { m_Presenter.SetUrl(url); }
    std::string GetUsername() const { return m_Presenter.GetUsername(); }
    void SetUsername(const std::string& username) { m_Presenter.SetUsername(username); }
    std::string GetPassword() const { return m_Presenter.GetPassword(); }
    void SetPassword(const std::string& password) { m_Presenter.SetPassword(password); }
    int GetPort() const { return m_Presenter.GetPort(); }
    void SetPort(int port) { m_Presenter.SetPort(port); }

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;

private:
    LandweaveMFCUISDK::HxServerSettingsPresenter m_Presenter;
};
