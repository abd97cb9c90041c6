#include "LandweaveMFCUISDK/HxPathText.h"

#include <wx/strconv.h>

namespace LandweaveMFCUISDK
{

wxMBConv& PathConversion()
{
    // A well-formed sequence that encodes one of the stand-in characters is itself taken byte by
    // byte, so that a name holding such a character in UTF-8 survives the trip too.
    static wxMBConvUTF8 conversion(wxMBConvUTF8::MAP_INVALID_UTF8_TO_PUA);
    return conversion;
}

wxString PathToWx(const std::string& path)
{
    return wxString(path.data(), PathConversion(), path.size());
}

std::string PathFromWx(const wxString& text)
{
    const wxScopedCharBuffer bytes = text.mb_str(PathConversion());
    return std::string(bytes.data(), bytes.length());
}

void UsePathConversionForFileNames()
{
    wxConvFileName = &PathConversion();
}

} // namespace LandweaveMFCUISDK
