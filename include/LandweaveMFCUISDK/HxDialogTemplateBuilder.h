#pragma once

class CDlgTempl;
class wxWindow;

namespace LandweaveMFCUISDK
{

/// Builds what `templ` describes into `window`, a created dialog or panel: its client size (and, for
/// a child window, its place) from the template's dialog units as the toolkit converts them for
/// `window`, its caption when it is a top-level window, and one control per item of the predefined
/// classes (button, edit, static, list box, scroll bar, combo box, by number or by name) with the
/// item's id as window id (1, 2, 6 and 7 become the toolkit's OK, Cancel, Yes and No), text, place
/// and style. Items without WS_VISIBLE are hidden, WS_DISABLED ones disabled. The template's font
/// name is not used: windows keep the toolkit's default GUI font. Answers false, with the controls
/// made so far left in place, for an item of another class. Window thread only.
bool HxBuildWindowFromTemplate(const CDlgTempl& templ, wxWindow& window);

/// The toolkit's window id for a dialog-template control id.
int HxWindowIdFromControlId(int controlId);

} // namespace LandweaveMFCUISDK
