#pragma once

#include <wx/string.h>

#include <string>

class wxItemContainer;
class wxTextCtrl;

namespace LandweaveMFCUISDK
{

/// A text as the windows show it: UTF-8, with every byte that belongs to no UTF-8 sequence written
/// as "\xe9" (`LandweaveLib::EscapeNonUtf8`); line breaks and every other character stay. Texts come
/// from files, programs and names written in other encodings, and the toolkit turns a text that is
/// not UTF-8 into an empty one: a message, a cell or a title would then show nothing. Every text a
/// window shows goes through here; a path that the toolkit opens, lists or writes does not, as its
/// bytes are the name.
wxString ShownText(const std::string& text);

/// Shows the value `held` in the text field `field` as `ShownText` writes it, without a change event
/// (nothing when the field shows that text already, so that the caret stays where it is), and keeps
/// `held` beside the field for `FieldText`.
void ShowInField(wxTextCtrl& field, const std::string& held);

/// The value that the text field `field` stands for (`KeptUnlessEdited`): the value `ShowInField`
/// gave it, bytes and all, while the field still shows it; otherwise the field's text as UTF-8.
std::string FieldText(const wxTextCtrl& field);

/// Appends an entry to `list` (a choice, a combo or list box) that shows `key` as `ShownText` writes
/// it and keeps `key` beside it as its client object: an entry gives its key back by `KeyOf`, bytes
/// and all, never by reading the text it shows. Every entry of the list must be appended so.
void AppendKeyed(wxItemContainer& list, const std::string& key);

/// The key of entry `index` of `list` (`AppendKeyed`); empty for no entry (`wxNOT_FOUND`).
std::string KeyOf(const wxItemContainer& list, int index);

} // namespace LandweaveMFCUISDK
