/*
 * Runs the dialogs around an online version check: a wait box, a question whether to check at all,
 * and the notice of a newer version. HxNewVersionDialogCreator receives the result as a window
 * message, ends the wait box and then tells the outcome. It deletes itself, so it has to be
 * created with new and not be used once its result is told or the user has closed the wait box.
 * m_Done separates a check that has ended from one the user broke off, and the order in which it
 * is set matters throughout.
 */
#include "LandweaveMFCUISDK/HxVersionCheckDialogs.h"

#include "LandweaveLib/HxDebugOutput.h"
#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxDialogParent.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/hyperlink.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <set>

namespace
{
// Initialise finds the labels by these ids, so each has to stay unique within its dialog.
constexpr int CheckingTextId = 8243;
constexpr int CurrentVersionTextId = 11340;
constexpr int LatestVersionTextId = 11339;
constexpr int LinkPlaceholderId = 11344;

wxString Text(const std::string& utf8)
{
    return LandweaveMFCUISDK::ShownText(utf8);
}

/// The creators that still wait for their results.
std::set<HxNewVersionDialogCreator*>& WaitingCreators()
{
    // Creators enter this set in their constructor and leave it in their destructor, so it never
    // holds a dangling pointer.
    static std::set<HxNewVersionDialogCreator*> creators;
    return creators;
}
} // namespace

// Lets the wait box be closed by a message: NotifyEnd sends one here, and the modal run ends with
// wxID_OK.
class HxCheckForUpdatesDlg::Receiver : public LandweaveMFCUISDK::HxWxHostWindow
{
public:
    explicit Receiver(HxCheckForUpdatesDlg& dialog) : HxWxHostWindow(&dialog), m_Dialog(dialog) {}

protected:
    std::intptr_t HandleMessage(LandweaveLib::HxWindowMessage& message) override
    {
        if (message.m_Id != LandweaveLib::WM_LANDWEAVE_VERSION_CHECKED)
            return 0;
        // EndModal may only be called during a modal run. The message still counts as handled if
        // the box is not modal.
        if (m_Dialog.IsModal())
            m_Dialog.EndModal(wxID_OK);
        return 1;
    }

private:
    HxCheckForUpdatesDlg& m_Dialog;
};

HxCheckForUpdatesDlg::HxCheckForUpdatesDlg(wxWindow* parent)
    : wxDialog(parent, static_cast<wxWindowID>(IDD), "Checking for updates"), m_Receiver(new Receiver(*this))
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, "Checking for updates, please wait..."), 0, wxALL, 12);
    column->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALIGN_CENTER | wxLEFT | wxRIGHT | wxBOTTOM,
                12);
    SetSizerAndFit(column);
    Bind(wxEVT_INIT_DIALOG,
         [this](wxInitDialogEvent& event)
         {
             // Skip lets the default handling of the event run too.
             event.Skip();
             m_SignalInitialised.emit(this);
         });
}

HxCheckForUpdatesDlg::~HxCheckForUpdatesDlg()
{
    // Emitted while the receiver still exists, so that listeners can drop their pointer to it
    // before it is deleted. The slot from SetWaitBox does this by clearing m_WaitBox.
    m_SignalClosed.emit();
    // A result that comes later finds the receiver gone and is dropped.
    delete m_Receiver;
}

LandweaveLib::HxHostWindow& HxCheckForUpdatesDlg::GetHostWindow()
{
    return *m_Receiver;
}

HxConfirmOnlineVersionCheckDialog::HxConfirmOnlineVersionCheckDialog(wxWindow* parent)
    : wxDialog(parent, static_cast<wxWindowID>(IDD), "Online version check")
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* question =
        new wxStaticText(this, wxID_ANY,
                         "The Vergleon can check online for newer versions of the software when it "
                         "starts. Do you want this?");
    question->Wrap(360);
    column->Add(question, 0, wxALL, 12);
    m_Always = new wxCheckBox(this, AlwaysCheckBoxId, "Always use this option");
    column->Add(m_Always, 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* yes = new wxButton(this, YesButtonId, "Yes, check online");
    auto* no = new wxButton(this, NoButtonId, "No, don't check");
    buttons->Add(yes, 0, wxRIGHT, 8);
    buttons->Add(no);
    column->Add(buttons, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetSizerAndFit(column);
    yes->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDoVersionCheckClicked(); });
    no->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDontDoVersionCheckClicked(); });
}

void HxConfirmOnlineVersionCheckDialog::OnDoVersionCheckClicked()
{
    m_Answer = HxSettings::DoCheck;
    SetDoAlways();
    EndModal(wxID_OK);
}

void HxConfirmOnlineVersionCheckDialog::OnDontDoVersionCheckClicked()
{
    m_Answer = HxSettings::NoCheck;
    SetDoAlways();
    EndModal(wxID_OK);
}

// Both buttons call this before EndModal, so the tick is read as it stands at the click.
void HxConfirmOnlineVersionCheckDialog::SetDoAlways()
{
    m_DoAlways = m_Always->IsChecked();
}

// The answer becomes a lasting setting only with the box ticked: "Yes" gives DoCheck with the tick
// and AlwaysAsk without it.
HxSettings::ECheckOnline HxConfirmOnlineVersionCheckDialog::GetResult() const
{
    return m_DoAlways ? m_Answer : HxSettings::AlwaysAsk;
}

HxNewVersionAvailableDlg::HxNewVersionAvailableDlg(wxWindow* parent)
    : wxDialog(parent, static_cast<wxWindowID>(IDD), "New version available")
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, CheckingTextId, "A new version is available!"), 0, wxALL, 12);
    column->Add(new wxStaticText(this, CurrentVersionTextId, "You are currently using version"), 0,
                wxLEFT | wxRIGHT, 12);
    column->Add(new wxStaticText(this, LatestVersionTextId, "The latest version is"), 0,
                wxLEFT | wxRIGHT | wxTOP, 12);
    column->Add(new wxStaticText(this, wxID_ANY, "To get the latest version please visit"), 0,
                wxLEFT | wxRIGHT | wxTOP, 12);
    auto* placeholder = new wxStaticText(this, LinkPlaceholderId, "<url here>");
    placeholder->Hide();
    column->Add(placeholder, 0, wxLEFT | wxRIGHT, 12);
    m_DontShow = new wxCheckBox(this, DontShowCheckBoxId, "Don't show this message in the future");
    column->Add(m_DontShow, 0, wxALL, 12);
    column->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    // No fit yet, because the texts get their final length in Initialise, which fits the dialog
    // itself.
    SetSizer(column);
    m_DontShow->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnDontShowInFutureChecked(); });
    Bind(wxEVT_INIT_DIALOG,
         [this](wxInitDialogEvent& event)
         {
             event.Skip();
             Initialise();
         });
}

void HxNewVersionAvailableDlg::OnDontShowInFutureChecked()
{
    m_ShowNewerVersionMessage = !m_DontShow->IsChecked();
}

// Fills in the texts each time the dialog is initialised, so the setters have to be called before
// ShowModal. Without comparison info, both labels show a default HxVersion.
void HxNewVersionAvailableDlg::Initialise()
{
    const std::string current =
        m_Info != nullptr ? m_Info->m_CurrentVersion.AsShort() : HxVersion().AsShort();
    const std::string latest = m_Info != nullptr ? m_Info->m_LatestVersion.AsShort() : HxVersion().AsShort();
    FindWindow(CurrentVersionTextId)->SetLabel(Text("You are currently using version " + current + "."));
    FindWindow(LatestVersionTextId)->SetLabel(Text("The latest version is " + latest + "."));
    // The link takes the place of its hidden placeholder.
    wxWindow* placeholder = FindWindow(LinkPlaceholderId);
    // The link is created once, as the placeholder is destroyed with it. Later runs find no
    // placeholder and only update the link.
    if (m_Link == nullptr)
    {
        m_Link =
            new wxHyperlinkCtrl(this, LinkId, Text(m_LinkText.empty() ? m_Url : m_LinkText), Text(m_Url));
        GetSizer()->Replace(placeholder, m_Link);
        placeholder->Destroy();
    }
    else
    {
        m_Link->SetLabel(Text(m_LinkText.empty() ? m_Url : m_LinkText));
        m_Link->SetURL(Text(m_Url));
    }
    FindWindow(CheckingTextId)->SetLabel(Text("A new version of " + m_ApplicationName + " is available!"));
    // SetValue raises no checkbox event, so m_ShowNewerVersionMessage keeps the value set by the
    // caller until the user clicks the box.
    m_DontShow->SetValue(false);
    m_DontShow->Show(m_ShowSaveSettings);
    GetSizer()->Fit(this);
    Layout();
}

HxNewVersionDialogCreator::HxNewVersionDialogCreator()
{
    WaitingCreators().insert(this);
}

HxNewVersionDialogCreator::~HxNewVersionDialogCreator()
{
    // Disconnected first, so that a wait box closing later cannot call into a deleted creator.
    m_WaitBoxClosed.disconnect();
    WaitingCreators().erase(this);
    // The checker stops its worker and waits for it.
    delete m_Checker;
}

// Ties the creator to the box: how the box's closing is taken depends on m_Done at that moment. A
// second call replaces the first box, whose closing then no longer counts.
void HxNewVersionDialogCreator::SetWaitBox(HxCheckForUpdatesDlg& box)
{
    m_WaitBox = &box.GetHostWindow();
    if (!m_Parent)
        m_Parent = box.GetParent();
    m_WaitBoxClosed.disconnect();
    m_WaitBoxClosed = box.m_SignalClosed.connect(
        [this]
        {
            // The receiver behind this pointer is deleted right after the signal.
            m_WaitBox = nullptr;
            if (!m_Done)
            {
                // The user ended the wait: the check ends with the box, and nothing is told.
                m_Done = true;
                // No member may be touched after this, hence the return.
                delete this;
                return;
            }
            // The check had ended and closed the box; its answer comes now that the box is gone.
            // Told any earlier, within the box's modal run, the answer stood below the box when a
            // window manager slow to map a box shown a moment ago mapped it after it was hidden.
            if (wxAppConsole* app = wxAppConsole::GetInstance())
                app->CallAfter(
                    [this]
                    {
                        if (m_Answer)
                            Tell(*m_Answer);
                        delete this;
                    });
        });
}

void HxNewVersionDialogCreator::FreeWaiting()
{
    // Works on a copy, because each destructor erases its creator from the set and would
    // invalidate the iterator. Creators that are done are skipped: their own deletion is already
    // on its way, and a second one would free them twice.
    const std::set<HxNewVersionDialogCreator*> waiting = WaitingCreators();
    for (HxNewVersionDialogCreator* creator : waiting)
        if (!creator->m_Done)
            delete creator;
}

std::intptr_t HxNewVersionDialogCreator::HandleMessage(LandweaveLib::HxWindowMessage& message)
{
    if (message.m_Id != LandweaveLib::WM_LANDWEAVE_VERSION_CHECKED)
        return 0;
    // The pointer form of any_cast gives null for a payload of another type or none, and such a
    // message is left unhandled.
    const auto* info = std::any_cast<HxCheckVersionOnline::HxVersionComparisonInfo>(&message.m_Payload);
    if (info == nullptr)
        return 0;
    return OnVersionCheckResultReceived(*info);
}

void HxNewVersionDialogCreator::NotifyEnd()
{
    // The list holds copies of both pointers, so the loop is not disturbed if closing the box
    // clears m_WaitBox.
    for (LandweaveLib::HxHostWindow* window : {m_WaitBox, m_WindowToNotify})
    {
        if (window == nullptr)
            continue;
        LandweaveLib::HxWindowMessage done;
        done.m_Id = LandweaveLib::WM_LANDWEAVE_VERSION_CHECKED;
        window->Send(done);
    }
    m_WaitBox = nullptr;
}

void HxNewVersionDialogCreator::ShowNewerVersion(const HxCheckVersionOnline::HxVersionComparisonInfo& info)
{
    // Falls back to the general dialog parent when no parent was set or it is gone.
    wxWindow* parent = m_Parent ? m_Parent.get() : LandweaveMFCUISDK::DialogParent();
    HxNewVersionAvailableDlg dialog(parent);
    dialog.SetApplicationName(m_ApplicationName);
    dialog.SetLinkText(m_LinkText);
    dialog.SetURL(m_Url);
    dialog.SetComparisonInfo(&info);
    dialog.SetShowSaveSettingsUI(m_Settings != nullptr);
    if (m_Settings != nullptr)
        dialog.SetShowNewerVersionMessage(m_Settings->CheckVersionOnline != HxSettings::NoCheck);
    dialog.ShowModal();
    // Written back however the dialog was closed, and always as DoCheck or NoCheck, so AlwaysAsk
    // does not outlast this dialog.
    if (m_Settings != nullptr)
        m_Settings->CheckVersionOnline =
            dialog.GetShowNewerVersionMessage() ? HxSettings::DoCheck : HxSettings::NoCheck;
}

std::intptr_t HxNewVersionDialogCreator::OnVersionCheckResultReceived(
    const HxCheckVersionOnline::HxVersionComparisonInfo& info)
{
    // A repeated result is accepted but ignored, so the user is told once.
    if (m_Done)
        return 1;
    // Has to be set before NotifyEnd: the closing box would otherwise look like a cancel by the
    // user, and its slot would delete the creator without telling the answer.
    m_Done = true;
    if (m_WaitBox != nullptr)
    {
        // The wait ends before the answer is shown, so that the answer is the only box: the box
        // closes and, once it has gone, tells the answer (see SetWaitBox).
        m_Answer = info;
        NotifyEnd();
        return 1;
    }
    NotifyEnd();
    // Tell may run a modal box, whose event loop would also process queued calls. The deletion is
    // therefore queued only after Tell has returned.
    Tell(info);
    // The checker and the creator go once this handler has returned.
    if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->CallAfter([this] { delete this; });
    return 1;
}

void HxNewVersionDialogCreator::Tell(const HxCheckVersionOnline::HxVersionComparisonInfo& info)
{
    using namespace LandweaveLib::UI;
    if (!info.m_Error.empty())
    {
        if (m_ShowNoNewerVersionMessage)
            ShowMessageBox(std::string(FailedMessage) + "\n" + info.m_Error, "", MB_OK | MB_ICONEXCLAMATION);
        else
            LandweaveLib::OutputDebugText("Online version check: " + info.m_Error + "\n");
    }
    else if (info.m_CurrentVersion < info.m_LatestVersion)
    {
        ShowNewerVersion(info);
    }
    else if (m_ShowNoNewerVersionMessage)
    {
        ShowMessageBox("No newer version available", "", MB_OK | MB_ICONINFORMATION);
    }
}
