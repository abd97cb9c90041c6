#pragma once

#include "HxGridsift.h"
#include "HxSampleWriter.h"

#include <string>
#include <vector>

namespace Gridsift
{

using Parcelia::FormatSampleLines;
using Parcelia::SampleFileName;

/// Writes every table of `samples` to its file as `Parcelia::SaveSampleFiles` does: the columns'
/// values by `types`, one message per file that could not be written or removed.
[[nodiscard]] std::vector<std::string>
SaveSampleFiles(const std::string& chosen, const std::vector<Parcelia::HxGridsift::SampleTable>& samples,
                const std::vector<Parcelia::HxSampleValueType>& types = {});

/// "There are no samples to save."
std::string NoSamplesMessage();

} // namespace Gridsift
