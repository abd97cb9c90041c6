#pragma once

#include <map>
#include <set>
#include <string>

/// The map log file that the map-comparison program reads: an optional "MaskCollectionFile=" line,
/// "LegendsDir=Legends", then one line "<legend>=<block>\<simulation>\<map file>" per logged raster
/// map, ordered by legend and then by value (byte order), each line once. Lines end with LF.
namespace HxXvcLogFile
{
/// Values per legend name.
using Entries = std::map<std::string, std::set<std::string>>;

/// The name of the mask collection file in the log file's folder.
constexpr const char* MaskCollectionFileName = "regions.msk";

/// Adds the legend lines of the log text `text` to `entries`: a line beginning with
/// "MaskCollectionFile", "LegendsDir" or "PalettesDir" (in any case) is dropped, as is a line
/// without '='; every other line adds the text after its first '=' under the text before it.
void ReadEntries(const std::string& text, Entries& entries);

/// The log text of `entries`, with the mask line when `withMaskCollection`.
std::string Compose(const Entries& entries, bool withMaskCollection);

/// Merges `entries` into the log file `logFile` (its legend lines kept, an unreadable file counted as
/// empty) and replaces the file atomically; the mask line is written when "regions.msk" exists beside
/// it. False, with the file as it was, when it could not be written.
bool Merge(const std::string& logFile, const Entries& entries);
} // namespace HxXvcLogFile
