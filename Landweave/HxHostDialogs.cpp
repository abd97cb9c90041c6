/*
 * Builds the host's three dialogs (preferences, about box, association question) and the helpers
 * they are shown with. Each constructor creates its controls, arranges them with sizers, fits the
 * dialog to them and only then centres it, since centring needs the final size. Answers are read
 * back from the live controls through the getters, so the dialog must still exist then. ShowModal
 * runs a dialog and passes it to the shown hook, which is shared by the whole file.
 */
#include "HxHostDialogs.h"

#include "HxAboutBoxTexts.h"

#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxDirectoryBrowseCtrl.h"
#include "LandweaveMFCUISDK/HxShownText.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace
{
// Set and read without a lock, so both belong on the window thread.
std::function<void(wxDialog&)> g_ShownHook;

std::string ProgramString(unsigned id)
{
    // A string missing from the resources becomes an empty string, which callers can test for.
    const void* text = HxFindResourceIn(nullptr, HxResourceString, id);
    return text != nullptr ? static_cast<const char*>(text) : std::string();
}

wxString Text(const std::string& utf8)
{
    return LandweaveMFCUISDK::ShownText(utf8);
}
} // namespace

HxPreferencesDlg::HxPreferencesDlg(wxWindow* parent, const HxPreferences& preferences)
    : wxDialog(parent, 234, Text("Preferences")), m_Preferences(preferences)
{
    auto* group =
        new wxStaticBoxSizer(new wxStaticBox(this, AssociationGroup, Text("File associations")), wxVERTICAL);
    wxWindow* box = group->GetStaticBox();
    auto* question = new wxStaticText(
        box, AssociationText,
        Text("When Landweave project files (*.weaveproj) are not associated with this program:"));
    // The choices in the order of their values: 0, 1 and 2.
    m_Choices[0] = new wxRadioButton(box, DoNothingChoice, Text("Do nothing"), wxDefaultPosition,
                                     wxDefaultSize, wxRB_GROUP);
    m_Choices[1] = new wxRadioButton(box, AssociateChoice, Text("Automatically associate"));
    m_Choices[2] = new wxRadioButton(box, AskChoice, Text("Ask me what to do"));
    // A stored value outside 0 to 2, such as -1 or 7, selects 2 (ask), which also keeps the array
    // index below in range.
    const int choice = preferences.associationChoice >= 0 && preferences.associationChoice <= 2
                           ? preferences.associationChoice
                           : 2;
    m_Choices[choice]->SetValue(true);
    group->Add(question, 0, wxALL, 6);
    for (wxRadioButton* button : m_Choices)
        group->Add(button, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);

    m_Validate = new wxCheckBox(this, Validate,
                                Text("Validate Landweave project files (*.weaveproj) before opening them"));
    m_Validate->SetValue(preferences.validate);
    m_CheckVersion =
        new wxCheckBox(this, CheckVersion, Text("Automatically check if a newer version is available"));
    // Filled in even when the box is hidden further down, so that GetPreferences hands the stored
    // setting back unchanged.
    m_CheckVersion->SetValue(preferences.checkVersion);
    auto* cacheLabel = new wxStaticText(this, CacheFolderLabel, Text("Raster map cache folder:"));
    m_CacheFolder = new LandweaveMFCUISDK::Controls::HxDirectoryBrowseCtrl();
    m_CacheFolder->Create(this, CacheFolder);
    m_CacheFolder->SetDirectory(preferences.cacheFolder);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(group, 0, wxEXPAND | wxALL, 10);
    column->Add(m_Validate, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    // Without the product library's check the box takes no room in the layout.
    if (preferences.showVersionCheck)
        column->Add(m_CheckVersion, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    else
        m_CheckVersion->Hide();
    column->Add(cacheLabel, 0, wxLEFT | wxRIGHT, 10);
    column->Add(m_CacheFolder, 0, wxEXPAND | wxALL, 10);
    column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
    CentreOnParent();
}

HxPreferences HxPreferencesDlg::GetPreferences() const
{
    // Starts from the preferences the dialog was given, so fields without a control, such as
    // showVersionCheck, keep their values. Nothing here depends on how the dialog ended; the
    // caller has to check for wxID_OK before using the result.
    HxPreferences preferences = m_Preferences;
    for (int choice = 0; choice < 3; ++choice)
    {
        // The index of the button is the stored value, so the order in m_Choices must not change.
        if (m_Choices[choice]->GetValue())
            preferences.associationChoice = choice;
    }
    preferences.validate = m_Validate->GetValue();
    preferences.checkVersion = m_CheckVersion->GetValue();
    preferences.cacheFolder = m_CacheFolder->GetDirectory().string();
    return preferences;
}

namespace HxHostDialogs
{
int ShowModal(wxDialog& dialog)
{
    if (g_ShownHook)
    {
        // The call is queued before ShowModal blocks and is delivered by the dialog's own event
        // loop; queued afterwards, it would come only once the dialog had ended. The hook is
        // captured as a copy, so replacing or clearing g_ShownHook meanwhile does not affect a
        // call already queued.
        wxDialog* shown = &dialog;
        std::function<void(wxDialog&)> hook = g_ShownHook;
        dialog.CallAfter([shown, hook] { hook(*shown); });
    }
    return dialog.ShowModal();
}

void SetShownHook(std::function<void(wxDialog&)> hook)
{
    g_ShownHook = std::move(hook);
}

std::string ApplicationName()
{
    const std::string name = ProgramString(1);
    return name.empty() ? "Landweave" : name;
}

wxPoint KeptOnDisplay(const wxWindow& over, wxPoint corner, const wxSize& size)
{
    // When the window is on no known display, the first display is used.
    const int display = wxDisplay::GetFromWindow(&over);
    const wxRect area =
        wxDisplay(display != wxNOT_FOUND ? static_cast<unsigned>(display) : 0u).GetClientArea();
    // GetRight is the last column inside the area, hence the + 1. In an area 1920 wide from 0, a
    // window 400 wide at 1700 moves to 1520. For a window 2000 wide the inner value is at most -80
    // and the outer max gives 0, so a window that is too large keeps its left edge visible; the
    // next line does the same for the top edge.
    corner.x = std::max(area.GetLeft(), std::min(corner.x, area.GetRight() + 1 - size.x));
    corner.y = std::max(area.GetTop(), std::min(corner.y, area.GetBottom() + 1 - size.y));
    return corner;
}
} // namespace HxHostDialogs

HxAboutBox::HxAboutBox(wxWindow* parent)
    : wxDialog(parent, 400,
               Text(HxHostTexts::AboutCaption(HxHostDialogs::ApplicationName())))
{
    // The big icon button is twice the system icon size plus 8 pixels each way.
    const int iconSide = wxSystemSettings::GetMetric(wxSYS_ICON_X, this);
    // The metric can be negative where the platform has no such value, so 32 stands in. An icon
    // side of 32 gives a button of 72 by 72 with a bitmap of 64 by 64, the 8 pixels being left for
    // the border.
    const wxSize buttonSize(2 * (iconSide > 0 ? iconSide : 32) + 8, 2 * (iconSide > 0 ? iconSide : 32) + 8);
    auto* icon = new wxBitmapButton(this, IconButton,
                                    wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX,
                                                             wxSize(buttonSize.x - 8, buttonSize.y - 8)),
                                    wxDefaultPosition, buttonSize);
    auto* picture =
        new wxStaticBitmap(this, Picture, wxArtProvider::GetBitmap(wxART_TIP, wxART_OTHER, wxSize(64, 64)));
    auto* banner = new wxStaticText(this, Banner, Text(HxHostTexts::AboutBanner()), wxDefaultPosition,
                                    wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    auto* longText = new wxTextCtrl(this, LongText, Text(HxHostTexts::AboutLongText()), wxDefaultPosition,
                                    wxSize(420, 120), wxTE_MULTILINE | wxTE_READONLY);
    auto* version = new wxStaticText(this, VersionLine, Text(HxHostTexts::AboutVersionLine()));
    auto* ok = new wxButton(this, wxID_OK, Text("OK"));
    ok->SetDefault();

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(icon, 0, wxALL, 8);
    top->Add(banner, 1, wxALL | wxALIGN_CENTRE_VERTICAL, 8);
    top->Add(picture, 0, wxALL, 8);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(top, 0, wxEXPAND);
    // The only row with a share of the spare height, so the long text takes up whatever the dialog
    // has left over.
    column->Add(longText, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    column->Add(version, 0, wxALL, 8);
    column->Add(ok, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(column);
    CentreOnParent();
}

HxAssociateWeaveprojDlg::HxAssociateWeaveprojDlg(wxWindow* parent, const std::string& title)
    : wxDialog(parent, 233, Text("Associate project files?")),
      m_Message(HxHostTexts::AssociationQuestion(title, ProgramString(1)))
{
    auto* message = new wxStaticText(this, Message, Text(m_Message));
    // Wrapping puts line breaks into the control's label, and it comes before the sizer measures
    // the text so that the dialog gets the height of the wrapped lines.
    message->Wrap(420);
    m_DontAsk = new wxCheckBox(this, DontAskAgain, Text("Don't ask me again"));
    auto* yes = new wxButton(this, wxID_OK, Text("&Yes"));
    auto* no = new wxButton(this, wxID_CANCEL, Text("No"));
    // Only the two buttons close the question.
    SetEscapeId(wxID_NONE);
    // With no affirmative id the toolkit no longer ends the dialog on wxID_OK by itself, and with
    // no escape id it does not do so for wxID_CANCEL either; the two handlers below end it
    // instead.
    SetAffirmativeId(wxID_NONE);
    yes->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_OK); });
    no->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); });
    // The hook sees a key before the focused control does. Enter and Escape are not skipped and so
    // go no further, not even to press a focused button; other keys pass on, so Space and the
    // mnemonic of "&Yes" still work.
    Bind(wxEVT_CHAR_HOOK,
         [](wxKeyEvent& event)
         {
             const int key = event.GetKeyCode();
             if (key != WXK_RETURN && key != WXK_NUMPAD_ENTER && key != WXK_ESCAPE)
                 event.Skip();
         });

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(yes, 0, wxRIGHT, 8);
    buttons->Add(no, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(message, 0, wxALL, 12);
    column->Add(m_DontAsk, 0, wxLEFT | wxRIGHT, 12);
    column->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 12);
    SetSizerAndFit(column);
    CentreOnParent();
}

bool HxAssociateWeaveprojDlg::GetDontAskAgain() const
{
    return m_DontAsk->GetValue();
}
