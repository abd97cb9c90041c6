#pragma once

#include <string>
#include <vector>

class wxWindow;

// The toolkit's file chooser behind a file or folder dialog of wx. wx 3.2 hands over what the chooser
// holds as UTF-8 text, and a name that is not UTF-8 ("caf\xe9") becomes an empty path there; the
// chooser itself holds the name as the bytes it is.

/// The file or folder that the chooser of `dialog` holds, as bytes, in `name` (empty when it holds
/// none). False when `dialog` has no chooser of the toolkit's to ask.
bool HxChooserFileName(wxWindow& dialog, std::string& name);

/// Puts `text` (UTF-8) into the name field of the save chooser of `dialog`. False when `dialog` has no
/// chooser of the toolkit's.
bool HxSetChooserTypedName(wxWindow& dialog, const std::string& text);

/// Makes filter `i` of the chooser of `dialog` (in the order the dialog's wildcard gives them) also
/// list every file whose name, as its bytes, matches one of `patterns[i]` ("*.asc"; any letter case;
/// "*.*" matches every name). The chooser matches its own patterns against the name it shows, which
/// for a name that is not UTF-8 ends in " (invalid encoding)": such a map would be listed by no
/// filter but "All files". False when `dialog` has no chooser of the toolkit's.
bool HxMatchChooserFiltersOnBytes(wxWindow& dialog, const std::vector<std::vector<std::string>>& patterns);

/// Whether filter `index` (from 0) of the chooser of `dialog` lists the file `path` (bytes) that the
/// chooser shows as `shown`, as the chooser asks it for every file of a folder; false when there is
/// no such filter or no chooser of the toolkit's.
bool HxChooserFilterLists(wxWindow& dialog, int index, const std::string& path, const std::string& shown);
