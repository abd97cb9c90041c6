#pragma once

#include "LandweaveLib/HxCheckVersionOnline.h"
#include "LandweaveMFCUISDK/HxSettings.h"
#include "LandweaveMFCUISDK/HxWxHostWindow.h"

#include <sigc++/connection.h>
#include <sigc++/signal.h>
#include <wx/dialog.h>
#include <wx/weakref.h>

#include <optional>

class wxCheckBox;
class wxHyperlinkCtrl;
class wxStaticText;

/// The wait box of a check that the user asked for: it ends with OK as soon as it receives the
/// end of the check (WM_LANDWEAVE_VERSION_CHECKED) through its host window, which the caller hands
/// to whoever reports the check's end; Cancel ends it with Cancel. Window thread only.
class HxCheckForUpdatesDlg : public wxDialog
{
public:
    static constexpr unsigned IDD = 8243;

    explicit HxCheckForUpdatesDlg(wxWindow* parent);
    /// Emits `m_SignalClosed` first.
    ~HxCheckForUpdatesDlg() override;

    /// The receiver of the check's end; it lives as long as the dialog.
    LandweaveLib::HxHostWindow& GetHostWindow();

    /// Emitted with the dialog when it is shown; the host starts the check from here.
    sigc::signal<void(wxWindow*)> m_SignalInitialised;
    /// Emitted as the box goes, whether or not the check has ended: a check still under way ends
    /// with it and reports to the box no more.
    sigc::signal<void()> m_SignalClosed;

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

/// Receives the result of an online check without a window of its own: hand the creator to the
/// checker with `SetWindowToNotify`. On the result it first tells the window to notify and the wait
/// box (WM_LANDWEAVE_VERSION_CHECKED without payload), then gives one answer: the new-version
/// dialog when the application is older than the newest version, storing the user's choice in the
/// settings; when the user asked for the check, a message that there is none newer or why the check
/// failed. Then it deletes the checker and itself. A wait box that closes before the result (Cancel)
/// ends the check: the creator deletes the checker, which stops at once, and itself. Made with
/// `new`; one that still waits at shut-down is freed, checker included, by `FreeWaiting`. It holds
/// no window until it shows one, so a check that never ends keeps nothing on the screen. Window
/// thread only.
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
    /// The box that waits for this check: told first when the check has ended, and the answer comes
    /// once the box has gone; its closing before then ends the check. Its parent becomes the
    /// answer's parent unless one is set.
    void SetWaitBox(HxCheckForUpdatesDlg& box);
    /// The window the answer belongs to (the main frame); it may go before the result comes.
    void SetParentWindow(wxWindow* parent) { m_Parent = parent; }
    /// Whether the user asked for the check: then no newer version and a failed check are told too.
    void SetShowNoNewerVersionAvailableMessage(bool show) { m_ShowNoNewerVersionMessage = show; }
    // The texts of the new-version dialog.
    void SetApplicationName(const std::string& name) { m_ApplicationName = name; }
    void SetLinkText(const std::string& text) { m_LinkText = text; }
    void SetURL(const std::string& url) { m_Url = url; }

    /// Handles a result; answers 1.
    std::intptr_t OnVersionCheckResultReceived(const HxCheckVersionOnline::HxVersionComparisonInfo& info);

    /// Frees every creator still waiting for its result, with its checker.
    static void FreeWaiting();
    /// The first line of the message of a failed check that the user asked for; the reason follows.
    static constexpr const char* FailedMessage = "Checking for updates failed.";

protected:
    std::intptr_t HandleMessage(LandweaveLib::HxWindowMessage& message) override;

private:
    /// Tells the window to notify and the wait box that the check has ended.
    void NotifyEnd();
    /// Tells the user the result, as far as it is to be told.
    void Tell(const HxCheckVersionOnline::HxVersionComparisonInfo& info);
    void ShowNewerVersion(const HxCheckVersionOnline::HxVersionComparisonInfo& info);

    HxCheckVersionOnline* m_Checker = nullptr;
    HxSettings* m_Settings = nullptr;
    LandweaveLib::HxHostWindow* m_WindowToNotify = nullptr;
    LandweaveLib::HxHostWindow* m_WaitBox = nullptr;
    sigc::connection m_WaitBoxClosed;
    wxWeakRef<wxWindow> m_Parent;
    std::string m_ApplicationName;
    std::string m_LinkText;
    std::string m_Url = HxNewVersionAvailableDlg::DefaultURL;
    bool m_ShowNoNewerVersionMessage = false;
    bool m_Done = false;
    /// The result of a check that ended while its wait box was open, told once the box has gone.
    std::optional<HxCheckVersionOnline::HxVersionComparisonInfo> m_Answer;
};
