#pragma once

#include "LandweaveMFCUISDK/HxResourceHandle.h"

#include <wx/dialog.h>

#include <exception>
#include <functional>
#include <string>
#include <thread>

/// A modal "please wait" box (dialog 8025) that runs `m_Function` on a worker thread and closes
/// itself when the function returns; the user cannot dismiss it (Escape and Enter do nothing, and it
/// has no close button). An exception that leaves the function does not end the process: once the
/// box is closed, an `HxException` is shown in the error dialog and any other in a message box. The
/// function must not touch the box's controls. Window thread only.
class HxWaitDlg : public LandweaveMFCUISDK::MFCUtils::HxResourceHandle, public wxDialog
{
public:
    static constexpr int IDD = 8025;
    static constexpr int IDC_MESSAGE = 8252;
    static constexpr int IDC_ICON = 8253;

    explicit HxWaitDlg(wxWindow* parent);
    ~HxWaitDlg() override;

    /// Shows the box until the function has returned; answers 2 (cancelled), as the box ends.
    int DoModal();

    std::string m_Title;
    std::string m_Message;
    std::function<void()> m_Function;

private:
    void OnInitDialog();

    std::thread m_Worker;
    std::exception_ptr m_Error;
};
