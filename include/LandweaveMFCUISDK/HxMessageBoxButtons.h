#pragma once

#include <vector>

namespace LandweaveMFCUISDK
{

/// The answers (`IDOK` … `IDNO`) of the buttons of the message-box style `style`, in the order the
/// box shows them; a button set outside 0x0–0x5 shows OK alone.
std::vector<int> MessageBoxAnswers(unsigned style);

/// The position in `MessageBoxAnswers(style)` of the default button (MB_DEFBUTTON1…3); the first
/// button when the style names one the set does not have.
unsigned MessageBoxDefaultButton(unsigned style);

/// The answer when the box is closed without a button (Escape, the close box): Cancel where the set
/// has it, OK for a box with OK alone; 0 when the box cannot be closed so.
int MessageBoxCloseAnswer(unsigned style);

} // namespace LandweaveMFCUISDK
