#include "LandweaveMFCUISDK/HxShownText.h"

#include "LandweaveLib/HxControlCharacters.h"

namespace LandweaveMFCUISDK
{

wxString ShownText(const std::string& text)
{
    return wxString::FromUTF8(LandweaveLib::EscapeNonUtf8(text));
}

} // namespace LandweaveMFCUISDK
