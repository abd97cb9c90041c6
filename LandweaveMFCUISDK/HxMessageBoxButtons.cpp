/*
 * Maps the style bits of a message box to the answers it offers, its default button and the answer
 * that closing it gives.
 */
#include "LandweaveMFCUISDK/HxMessageBoxButtons.h"

#include "LandweaveLib/HxMessageBox.h"

#include <algorithm>

namespace LandweaveMFCUISDK
{

using namespace LandweaveLib::UI;

std::vector<int> MessageBoxAnswers(unsigned style)
{
    switch (style & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

unsigned MessageBoxDefaultButton(unsigned style)
{
    // The default button's index starts at bit 8. Asking for the third button (index 2) on a
    // Yes/No box falls back to 0.
    const unsigned index = (style & MB_DEFMASK) >> 8;
    return index < MessageBoxAnswers(style).size() ? index : 0;
}

int MessageBoxCloseAnswer(unsigned style)
{
    const std::vector<int> answers = MessageBoxAnswers(style);
    if (std::find(answers.begin(), answers.end(), IDCANCEL) != answers.end())
        return IDCANCEL;
    if (answers.size() == 1)
        return IDOK;
    // Yes/No and Abort/Retry/Ignore offer no cancel answer, so closing yields 0.
    return 0;
}

} // namespace LandweaveMFCUISDK
