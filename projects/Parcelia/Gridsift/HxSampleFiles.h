#pragma once

#include "HxGridsift.h"

#include <string>
#include <vector>

namespace Gridsift
{

/// The file of sample table `index` when the user chose `chosen`: the chosen file's folder, its
/// name without the last extension, "_", the index in decimal and the last extension
/// ("map_samples.csv", 2 gives "map_samples_2.csv"). The chosen file itself is never one of them.
std::string SampleFileName(const std::string& chosen, std::size_t index);

/// The lines of a sample table: one per drawn cell, its value of every map in the table's column
/// order, split by "," and ended by a line feed. Numbers as "%.17g" writes them in the C locale,
/// whatever the locale in force ("nan", "-nan", "inf", "-inf" for the values that are no numbers).
std::string FormatSampleLines(const Parcelia::HxGridsift::SampleTable& table);

/// Writes every table of `samples` to its file (`SampleFileName`), each formatted in memory and
/// renamed over the old file. A table without a drawn cell writes no file but still removes an old
/// file or link of its name. Only a file or a link is ever removed or replaced: anything else under a
/// sample file's name is reported and its table skipped. Answers the messages of the files that could
/// not be written or removed, one per file; the other tables are written all the same.
std::vector<std::string> SaveSampleFiles(const std::string& chosen,
                                         const std::vector<Parcelia::HxGridsift::SampleTable>& samples);

/// "There are no samples to save."
std::string NoSamplesMessage();

} // namespace Gridsift
