#pragma once

#include <wx/dialog.h>

#include <functional>
#include <string>

class wxCheckBox;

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
} // namespace HxHostDialogs
