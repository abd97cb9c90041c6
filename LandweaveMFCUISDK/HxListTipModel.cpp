/*
 * Judges whether a list label fits its column, builds the text of its tip, and tracks the cell
 * under the pointer so that a caller can tell a new cell from the old one.
 */
#include "LandweaveMFCUISDK/HxListTipModel.h"

namespace LandweaveMFCUISDK::Controls
{

namespace HxListTipRule
{
int Margin(int column)
{
    return column == 0 ? 4 : 12;
}

bool Fits(int textWidth, int labelWidth, int column)
{
    return textWidth <= labelWidth - Margin(column);
}

// Counts characters, not bytes, so the cut falls between UTF-8 sequences: 1023 characters come
// back whole, 1024 become the first 1020 and three dots.
std::string TipText(const std::string& text)
{
    constexpr std::size_t CutFrom = 1024;
    constexpr std::size_t Kept = 1020;
    std::size_t characters = 0;
    std::size_t keptBytes = text.size();
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        // A character starts at every byte that does not continue a UTF-8 sequence.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (characters == Kept)
            keptBytes = i;
        ++characters;
    }
    if (characters < CutFrom)
        return text;
    return text.substr(0, keptBytes) + "...";
}
} // namespace HxListTipRule

bool HxListTipTracker::Move(bool onLabel, long item, long column)
{
    // Off a label the answer is true on every call; on a label it is true only when the cell
    // changes.
    if (!onLabel || item < 0)
    {
        m_Item = -1;
        m_Column = -1;
        return true;
    }
    if (item == m_Item && column == m_Column)
        return false;
    m_Item = item;
    m_Column = column;
    return true;
}

void HxListTipTracker::Leave()
{
    m_Item = -1;
    m_Column = -1;
}

} // namespace LandweaveMFCUISDK::Controls
