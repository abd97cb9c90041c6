#pragma once

// Small helpers of the thin dialog views: texts of controls by id, tool tips, and descriptions
// between the stored form and what a multi-line edit shows.

#include <wx/string.h>

#include <functional>
#include <string>

class wxWindow;

namespace LandweaveMFCUISDK::DialogViews
{

/// The text of the text control `id` of `dialog` as UTF-8; empty when there is none.
std::string GetText(wxWindow& dialog, int id);
/// Shows `text` (UTF-8) in the text control `id`, without a change event; nothing when there is none
/// or it shows that text already, so the caret stays where the user left it.
void SetText(wxWindow& dialog, int id, const std::string& text);

/// Gives `window` the tool tip `text`, wrapped at 500 pixels in the window's font; an empty text
/// removes the tip.
void SetTip(wxWindow& window, const std::string& text);

/// A description as stored ("\n" line breaks) from what an edit box gives back, which may hold
/// "\r\n" on some platforms.
std::string ToStored(const wxString& shown);
/// A stored description as a multi-line edit box shows it.
wxString ToShown(const std::string& stored);

/// Moves the focus to the control `id` of `dialog` and selects its text when it is a text control.
void FocusControl(wxWindow& dialog, int id);

/// Runs an event handler's work so that no exception leaves it: an `HxException` goes to the error
/// dialog over `parent`, any other exception to a message box of the message-box seam.
void RunGuarded(wxWindow* parent, const std::function<void()>& work);

/// Runs `work` through `RunGuarded` whenever the button `id` of `window` is clicked.
void BindButton(wxWindow& window, int id, std::function<void()> work);

} // namespace LandweaveMFCUISDK::DialogViews
