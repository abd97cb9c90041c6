#pragma once

#include <wx/string.h>

#include <string>

class wxMBConv;

namespace LandweaveMFCUISDK
{

// File names between our code and the toolkit. A Linux file name is a string of bytes that need not
// be UTF-8 (Latin-1 names from old archives and shares: "caf\xe9"); the toolkit's strings hold
// characters, and its UTF-8 conversion turns such a name into an empty string. These two carry
// every byte that belongs to no UTF-8 sequence as a character of the private-use plane that stands
// for that byte (U+1000E9 for 0xE9, the toolkit's own convention for file names) and back, so that
// every name survives a dialog, an edit box, a list or the settings file, whatever the locale says.
// A UTF-8 name converts as its text. Use them wherever a path goes into or comes out of the toolkit;
// a text that is only shown takes the conversion for shown texts instead.

/// The toolkit's text of the file name `path` (bytes).
wxString PathToWx(const std::string& path);

/// The bytes of the file name that the toolkit's text `text` stands for: `PathFromWx(PathToWx(p))`
/// is `p` for every byte string `p`; a typed text gives its UTF-8.
std::string PathFromWx(const wxString& text);

/// The conversion of `PathToWx` and `PathFromWx` as the toolkit's object.
wxMBConv& PathConversion();

/// Makes `PathConversion` the toolkit's conversion for file names (the one its dialogs, `wxFileName`
/// and `fn_str` use), which the toolkit's start otherwise takes from the environment (a Latin-1
/// locale or `G_FILENAME_ENCODING` would make it another). Call once on the window thread after the
/// toolkit has started, before the first dialog.
void UsePathConversionForFileNames();

} // namespace LandweaveMFCUISDK
