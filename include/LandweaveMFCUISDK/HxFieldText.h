#pragma once

#include <string>

namespace LandweaveMFCUISDK
{

/// What a text field gives back for the value it holds. A field shows a value through a conversion
/// for the eye (`ShownText` writes a byte of no UTF-8 sequence as "\xe9", a Latin-1 legend label shows
/// decoded), which does not give the value's bytes back when read: a field that the user only passed
/// through would write "\xe9" as four characters, or a label in another encoding. So `held`, the
/// value itself with all its bytes, while the field still shows `shown`, the text it was given for
/// `held`; otherwise `edited(typed)`, the typed text as the field stores it. Every field that shows a
/// held value goes through here (`FieldText` for the toolkit's fields). No wx; any thread.
template <class Edited>
std::string KeptUnlessEdited(const std::string& typed, const std::string& held, const std::string& shown,
                             Edited edited)
{
    return typed == shown ? held : edited(typed);
}

} // namespace LandweaveMFCUISDK
