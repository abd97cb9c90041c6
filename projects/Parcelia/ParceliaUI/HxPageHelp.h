#pragma once

#include <string>

class wxWindow;

namespace Parcelia
{

/// The help-string file of the plug-in's pages, beside the program.
constexpr const char* PageHelpStringFile = "parcelia.xml";
/// The control number of every help button of the pages.
constexpr int PageHelpButtonId = 1234;

/// A help button under `parent` with the text of `helpId` from the pages' help-string file.
wxWindow* MakePageHelpButton(wxWindow* parent, const std::string& helpId);
/// The help button of `page`'s row that begins with `control` (0: the page's only button), with
/// the help-text id the pages' table gives it.
wxWindow* MakePageHelpButton(wxWindow* parent, const std::string& page, int control);

} // namespace Parcelia
