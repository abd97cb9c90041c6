#include "HxSampleFiles.h"

namespace Gridsift
{

std::vector<std::string> SaveSampleFiles(const std::string& chosen,
                                         const std::vector<Parcelia::HxGridsift::SampleTable>& samples,
                                         const std::vector<Parcelia::HxSampleValueType>& types)
{
    return Parcelia::SaveSampleFiles(chosen, samples, types);
}

std::string NoSamplesMessage()
{
    return "There are no samples to save.";
}

} // namespace Gridsift
