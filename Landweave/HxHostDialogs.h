#pragma once

#include "HxPreferences.h"

#include "LandweaveMFCUISDK/HxDialogParent.h"

#include <wx/dialog.h>

#include <functional>
#include <string>

class wxCheckBox;
class wxRadioButton;
namespace LandweaveMFCUISDK::Controls
{
class HxDirectoryBrowseCtrl;
}

/// The built-in about box (dialog 400): a big icon button, the product picture, the banner, the long
/// text, the version line and OK.
class HxAboutBox : public wxDialog
{
public:
    enum ControlId : int
    {
        LongText = 1000,
        IconButton = 1001,
        Picture = 1002,
        VersionLine = 1003,
        Banner = 1006
    };

    explicit HxAboutBox(wxWindow* parent);

private:
    /// Shown at start-up right after the frame, over the frame's final place.
    LandweaveMFCUISDK::HxCentredOverParent m_Centred{*this};
};

/// The question whether to associate project files with this program (dialog 233). Only its two
/// buttons close it: "&Yes" ends it with wxID_OK, "No" with wxID_CANCEL; Enter and Escape are
/// swallowed.
class HxAssociateWeaveprojDlg : public wxDialog
{
public:
    enum ControlId : int
    {
        DontAskAgain = 1094,
        Message = 1095
    };

    /// `title` is the application's title; empty stands for the program's string 1.
    HxAssociateWeaveprojDlg(wxWindow* parent, const std::string& title);

    bool GetDontAskAgain() const;
    /// The question as composed, before the text is wrapped to the dialog's width.
    const std::string& GetMessageText() const { return m_Message; }

private:
    std::string m_Message;
    wxCheckBox* m_DontAsk;
};

/// The program preferences (dialog 234): what to do when project files are not associated, project
/// validation, the online version check (shown only when the product library can check) and the
/// raster map cache folder.
class HxPreferencesDlg : public wxDialog
{
public:
    enum ControlId : int
    {
        AskChoice = 1096,
        DoNothingChoice = 1097,
        AssociateChoice = 1098,
        CheckVersion = 1100,
        Validate = 1101,
        CacheFolder = 1102,
        AssociationGroup = 1111,
        AssociationText = 1112,
        CacheFolderLabel = 1113
    };

    HxPreferencesDlg(wxWindow* parent, const HxPreferences& preferences);
    /// The preferences as the controls hold them.
    HxPreferences GetPreferences() const;

private:
    HxPreferences m_Preferences;
    wxRadioButton* m_Choices[3];
    wxCheckBox* m_Validate;
    wxCheckBox* m_CheckVersion;
    LandweaveMFCUISDK::Controls::HxDirectoryBrowseCtrl* m_CacheFolder;
};

namespace HxHostDialogs
{
/// Shows `dialog` modally and answers its result; the shown hook, when set, is called with it once
/// its modal loop runs.
int ShowModal(wxDialog& dialog);
/// Called on the window thread with every dialog of the host once its modal loop runs; tests end
/// the dialog from here. Empty: none.
void SetShownHook(std::function<void(wxDialog&)> hook);
/// The application's name as the about box shows it: the program's string 1, else "Landweave".
std::string ApplicationName();
/// `corner` moved so that a window of `size` placed there lies inside the work area of the display
/// that shows `over`, where it fits.
wxPoint KeptOnDisplay(const wxWindow& over, wxPoint corner, const wxSize& size);
} // namespace HxHostDialogs
