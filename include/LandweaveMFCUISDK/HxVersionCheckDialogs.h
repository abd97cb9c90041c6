#pragma once

#include "LandweaveLib/HxCheckVersionOnline.h"
#include "LandweaveMFCUISDK/HxSettings.h"
#include "LandweaveMFCUISDK/HxWxHostWindow.h"

#include <sigc++/signal.h>
#include <wx/dialog.h>

class wxCheckBox;
class wxHyperlinkCtrl;
class wxStaticText;

/// The wait box of a check that the user asked for: it ends with OK as soon as it receives the
/// check's result (WM_LANDWEAVE_VERSION_CHECKED) through its host window, which the caller hands to
/// the check as the window to notify; Cancel ends it and leaves the check running. Window thread
/// only.
class HxCheckForUpdatesDlg : public wxDialog
{
public:
    static constexpr unsigned IDD = 8243;

    explicit HxCheckForUpdatesDlg(wxWindow* parent);
    ~HxCheckForUpdatesDlg() override;

    /// The receiver of the result; it lives as long as the dialog.
    LandweaveLib::HxHostWindow& GetHostWindow();

    /// Emitted with the dialog when it is shown; the host starts the check from here.
    sigc::signal<void(wxWindow*)> m_SignalInitialised;

private:
    class Receiver;
    Receiver* m_Receiver;
};

/// Asks whether to check online for newer versions at start-up. Window thread only.
class HxConfirmOnlineVersionCheckDialog : public wxDialog
{
public:
    static constexpr unsigned IDD = 8244;
    static constexpr int YesButtonId = 8247;
    static constexpr int NoButtonId = 8246;
    static constexpr int AlwaysCheckBoxId = 8248;

    explicit HxConfirmOnlineVersionCheckDialog(wxWindow* parent);

    void OnDoVersionCheckClicked();
    void OnDontDoVersionCheckClicked();
    void SetDoAlways();
    /// The answer when "Always use this option" was ticked as a button was pressed; `AlwaysAsk`
    /// otherwise, also when the dialog was closed another way.
    HxSettings::ECheckOnline GetResult() const;
    /// The button pressed, whether or not "Always use this option" was ticked: `DoCheck` or
    /// `NoCheck`; `AlwaysAsk` when the dialog was closed another way.
    HxSettings::ECheckOnline GetAnswer() const { return m_Answer; }

private:
    wxCheckBox* m_Always;
    HxSettings::ECheckOnline m_Answer = HxSettings::AlwaysAsk;
    bool m_DoAlways = false;
};

/// Announces a newer version with a link to where it can be had, and may offer "Don't show this
/// message in the future". Window thread only.
class HxNewVersionAvailableDlg : public wxDialog
{
public:
    static constexpr unsigned IDD = 9236;
    static constexpr int DontShowCheckBoxId = 11341;
    static constexpr int LinkId = 1234;
    /// Where the link points until the caller names the product's own page.
    static constexpr const char* DefaultURL = "https://www.landweave.org/download";

    explicit HxNewVersionAvailableDlg(wxWindow* parent);

    void SetApplicationName(const std::string& name) { m_ApplicationName = name; }
    void SetLinkText(const std::string& text) { m_LinkText = text; }
    void SetURL(const std::string& url) { m_Url = url; }
    /// Not owned; read when the dialog is shown.
    void SetComparisonInfo(const HxCheckVersionOnline::HxVersionComparisonInfo* info) { m_Info = info; }
    void SetShowNewerVersionMessage(bool show) { m_ShowNewerVersionMessage = show; }
    bool GetShowNewerVersionMessage() const { return m_ShowNewerVersionMessage; }
    /// Whether "Don't show this message in the future" is offered; not at first.
    void SetShowSaveSettingsUI(bool show) { m_ShowSaveSettings = show; }

    void OnDontShowInFutureChecked();
    /// Fills the texts, the link and the check box from the settings made; called when shown.
    void Initialise();

private:
    std::string m_ApplicationName;
    std::string m_LinkText;
    std::string m_Url = DefaultURL;
    const HxCheckVersionOnline::HxVersionComparisonInfo* m_Info = nullptr;
    bool m_ShowNewerVersionMessage = true;
    bool m_ShowSaveSettings = false;
    wxCheckBox* m_DontShow;
    wxHyperlinkCtrl* m_Link = nullptr;
};

/// Receives the result of an online check without a window of its own: hand `GetHostWindow` (or the
/// creator, which is one) to the checker with `SetWindowToNotify`. On the result it shows the
/// new-version dialog when the application is older than the newest version and stores the user's
/// choice in the settings, or tells that there is none newer when asked to; then it tells the window
/// to notify (WM_LANDWEAVE_VERSION_CHECKED without payload), deletes the checker and itself. Made with
/// `new`; one that still waits at shut-down is freed, checker included, by `FreeWaiting`. Window thread
/// only.
class HxNewVersionDialogCreator : public LandweaveMFCUISDK::HxWxHostWindow
{
public:
    HxNewVersionDialogCreator();
    ~HxNewVersionDialogCreator() override;

    /// Nothing to make: the creator is a receiver without a window.
    void Create() {}
    /// Taken over: deleted with the creator.
    void SetCheckVersionOnline(HxCheckVersionOnline* checker) { m_Checker = checker; }
    void SetSettings(HxSettings* settings) { m_Settings = settings; }
    void SetWindowToNotify(LandweaveLib::HxHostWindow* window) { m_WindowToNotify = window; }
    void SetShowNoNewerVersionAvailableMessage(bool show) { m_ShowNoNewerVersionMessage = show; }
    HxNewVersionAvailableDlg& GetDialog() { return m_Dialog; }

    /// Handles a result; answers 1.
    std::intptr_t OnVersionCheckResultReceived(const HxCheckVersionOnline::HxVersionComparisonInfo& info);

    /// Frees every creator still waiting for its result, with its checker.
    static void FreeWaiting();

protected:
    std::intptr_t HandleMessage(LandweaveLib::HxWindowMessage& message) override;

private:
    HxNewVersionAvailableDlg m_Dialog;
    HxCheckVersionOnline* m_Checker = nullptr;
    HxSettings* m_Settings = nullptr;
    LandweaveLib::HxHostWindow* m_WindowToNotify = nullptr;
    bool m_ShowNoNewerVersionMessage = false;
    bool m_Done = false;
};
