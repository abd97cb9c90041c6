#pragma once

// The layout every small OK/Cancel dialog of the desktop shares.

class wxDialog;
class wxSizer;

namespace LandweaveMFCUISDK::DialogViews
{
/// Puts `content` above the OK and Cancel buttons with the usual margins, fits the dialog to them and
/// centres it on its parent.
void FinishOkCancel(wxDialog& dialog, wxSizer* content);
} // namespace LandweaveMFCUISDK::DialogViews
