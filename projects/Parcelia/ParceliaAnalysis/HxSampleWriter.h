#pragma once

#include "HxGridsift.h"

#include <string>
#include <vector>

namespace Parcelia
{

/// The sample files of the regression analysis and of the stand-alone sampling program: one CSV file
/// per sample table, no header, one line per drawn cell with its value of every map split by ",",
/// each line ended by a line feed.

/// The text of `value` in a sample file: the fewest digits that read back as the same value of the
/// column's type (a single precision real as such: 638.6, not 638.5999755859375), in the C locale
/// whatever the locale in force, in exponent form where "%g" uses it for 17 digits (below 1e-4 and
/// from 1e17 on: 1e-05, 1e+20); "nan", "-nan", "inf" and "-inf" for the values that are no numbers.
void AppendSampleValue(std::string& out, double value, HxSampleValueType type);

/// The file of sample table `index` when the user chose `chosen`: the chosen file's folder, its
/// name without the last extension, "_", the index in decimal and the last extension
/// ("map_samples.csv", 2 gives "map_samples_2.csv"). The chosen file itself is never one of them.
std::string SampleFileName(const std::string& chosen, std::size_t index);

/// The lines of a sample table, column k written as `types`[k] says (as a double beyond `types`).
std::string FormatSampleLines(const HxSampleTable::Columns& table,
                              const std::vector<HxSampleValueType>& types = {});

/// Writes every table of `samples` to its file (`SampleFileName`), each formatted in memory, written
/// beside its file and renamed over it, so that a file that cannot be written keeps what it held. A
/// table without a drawn cell writes no file but still removes an old file or link of its name.
/// Only a file or a link is ever removed or replaced: anything else under a sample file's name is
/// reported and its table skipped. Answers one message per file that could not be written or
/// removed, naming the file and the reason; the other tables are written all the same.
[[nodiscard]] std::vector<std::string> SaveSampleFiles(const std::string& chosen,
                                                       const std::vector<HxSampleTable>& samples,
                                                       const std::vector<HxSampleValueType>& types = {});
[[nodiscard]] std::vector<std::string> SaveSampleFiles(const std::string& chosen,
                                                       const std::vector<HxSampleTable::Columns>& samples,
                                                       const std::vector<HxSampleValueType>& types = {});

/// The messages of `SaveSampleFiles` as the text of one message box.
std::string JoinSampleFileMessages(const std::vector<std::string>& messages);

} // namespace Parcelia
