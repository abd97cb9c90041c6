#pragma once

#include <wx/string.h>

#include <string>

namespace LandweaveMFCUISDK
{

/// A text as the windows show it: UTF-8, with every byte that belongs to no UTF-8 sequence written
/// as "\xe9" (`LandweaveLib::EscapeNonUtf8`); line breaks and every other character stay. Texts come
/// from files, programs and names written in other encodings, and the toolkit turns a text that is
/// not UTF-8 into an empty one: a message, a cell or a title would then show nothing. Every text a
/// window shows goes through here; a path that the toolkit opens, lists or writes does not, as its
/// bytes are the name.
wxString ShownText(const std::string& text);

} // namespace LandweaveMFCUISDK
