#pragma once

#include <map>
#include <string>

namespace LandweaveMFCUISDK::Controls
{

/// The help texts of the help button, without a window: given directly, or looked up by an id in a
/// help-string file (an XML document whose "string" elements, at any depth, carry an "id" and a
/// "text"). The file is read again at every lookup.
namespace HxHelpText
{
/// A relative help-string file lies in the program's folder; an absolute one is used as it is.
std::string ResolveFile(const std::string& file);
/// Replaces the first blank after each run of more than `lineLength` characters with a line break;
/// line breaks already in the text do not restart the count. Characters are UTF-8 sequences.
std::string InsertLineBreaks(const std::string& text, int lineLength);
/// The text of `id` in `file`, or "Can't open help string file " + the file, "Unknown id " + id,
/// "Multiple strings found with id " + id.
std::string LoadSingleString(const std::string& file, const std::string& id);
/// Enters the file's texts into `cache` in document order, up to the first "string" element without
/// an id; a repeated id keeps the later text. A file that cannot be read leaves `cache` as it is.
void LoadAllStrings(const std::string& file, std::map<std::string, std::string>& cache);
/// The tip of `id`: "Can't find help string file " + the file when there is no such file; else with
/// `useCache`, what the cache holds after reading the file ("" for an unknown id); else
/// `LoadSingleString`.
std::string TipText(const std::string& file, const std::string& id, bool useCache,
                    std::map<std::string, std::string>& cache);
} // namespace HxHelpText

} // namespace LandweaveMFCUISDK::Controls
