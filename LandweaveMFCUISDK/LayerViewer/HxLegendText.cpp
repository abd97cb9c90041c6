/*
 * Converts legend texts between their stored bytes and the UTF-8 shown to the user, so that a
 * legend kept in Latin-1 stays so through an edit. HxLegendHoldsLatin1 gives the answer for a
 * whole legend, which the storing functions take as latin1Legend.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxLegendText.h"

#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveMFCUISDK/HxFieldText.h"

using LandweaveLib::IsWellFormedUtf8;

std::string HxShownLegendText(const std::string& stored)
{
    return HxMapLegend::TextAsUtf8(stored);
}

bool HxLegendHoldsLatin1(const HxMapLegend& legend)
{
    if (!IsWellFormedUtf8(legend.GetUnits()))
        return true;
    for (const std::string& label : legend.GetNameItems())
        if (!IsWellFormedUtf8(label))
            return true;
    return false;
}

std::string HxStoredLegendText(const std::string& typed, bool latin1Legend)
{
    if (!latin1Legend || !IsWellFormedUtf8(typed))
        return typed;
    std::string latin1;
    latin1.reserve(typed.size());
    for (std::size_t i = 0; i < typed.size();)
    {
        // A typed é, bytes C3 A9, becomes E9: 3 shifted by 6 is C0, plus 29. The second byte
        // exists because the text is well formed.
        const auto lead = static_cast<unsigned char>(typed[i]);
        if (lead < 0x80)
            latin1 += typed[i++];
        else if (lead == 0xC2 || lead == 0xC3)
        {
            latin1 +=
                static_cast<char>(((lead & 0x03) << 6) | (static_cast<unsigned char>(typed[i + 1]) & 0x3F));
            i += 2;
        }
        else
            return typed;
    }
    // Latin-1 bytes may happen to read back as another text; the typed UTF-8 is kept then.
    return HxShownLegendText(latin1) == typed ? latin1 : typed;
}

std::string HxEditedLegendText(const std::string& typed, const std::string& stored, bool latin1Legend)
{
    return LandweaveMFCUISDK::KeptUnlessEdited(typed, stored, HxShownLegendText(stored),
                                               [latin1Legend](const std::string& text)
                                               { return HxStoredLegendText(text, latin1Legend); });
}
