#pragma once

#include <string>

namespace LandweaveMFCUISDK::Controls
{

/// When a list shows a cell's full text as a tip, and which text: without a window.
namespace HxListTipRule
{
/// The room that a label keeps free: 4 pixels in the first column, 12 in the others.
int Margin(int column);
/// Whether a text `textWidth` wide shows whole in a label `labelWidth` wide in `column`.
bool Fits(int textWidth, int labelWidth, int column);
/// The tip of a text that does not fit: the text itself, or, from 1024 characters on, its first
/// 1020 characters and "...". Characters are UTF-8 sequences, never split.
std::string TipText(const std::string& text);
} // namespace HxListTipRule

/// The cell under the pointer as the tip follows it: a move within the hovered cell changes nothing,
/// a move to another cell or off the labels asks for a new tip.
class HxListTipTracker
{
public:
    /// A move over the label of (`item`, `column`) when `onLabel`, else off every label. Answers
    /// whether the tip must be worked out again (for another cell) or cleared (off the labels; then
    /// `IsHovering` is false).
    bool Move(bool onLabel, long item, long column);
    /// The pointer left the list: the tip goes.
    void Leave();
    bool IsHovering() const { return m_Item >= 0; }
    long GetItem() const { return m_Item; }
    long GetColumn() const { return m_Column; }

private:
    long m_Item = -1;
    long m_Column = -1;
};

} // namespace LandweaveMFCUISDK::Controls
