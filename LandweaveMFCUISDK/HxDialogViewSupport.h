#pragma once

// Small helpers of the thin dialog views: texts of controls by id, tool tips, and descriptions
// between the stored form and what a multi-line edit shows.

#include <wx/string.h>

#include <functional>
#include <string>

class wxTextCtrl;
class wxWindow;

namespace LandweaveMFCUISDK::DialogViews
{

/// The value of the text control `id` of `dialog` (`FieldText`); empty when there is none.
std::string GetText(wxWindow& dialog, int id);
/// Shows the value `text` in the text control `id` of `dialog` (`ShowInField`): without a change
/// event, and nothing when there is none or it shows that text already, so the caret stays where the
/// user left it.
void SetText(wxWindow& dialog, int id, const std::string& text);

/// Gives `window` the tool tip `text`, wrapped at 500 pixels in the window's font; an empty text
/// removes the tip.
void SetTip(wxWindow& window, const std::string& text);

/// The description that the multi-line edit box `field` stands for, as stored ("\n" line breaks):
/// its value (`FieldText`), without the "\r" before a line break that the box may give on some
/// platforms.
std::string ToStored(const wxTextCtrl& field);

/// Moves the focus to the control `id` of `dialog` and selects its text when it is a text control.
void FocusControl(wxWindow& dialog, int id);

/// Runs an event handler's work so that no exception leaves it: an `HxException` goes to the error
/// dialog over `parent`, any other exception to a message box of the message-box seam.
void RunGuarded(wxWindow* parent, const std::function<void()>& work);

/// Runs `work` through `RunGuarded` whenever the button `id` of `window` is clicked.
void BindButton(wxWindow& window, int id, std::function<void()> work);

} // namespace LandweaveMFCUISDK::DialogViews
