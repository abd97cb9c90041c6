#pragma once

#include <cpl_conv.h>
#include <gdal_priv.h>

#include <memory>
#include <optional>
#include <string>

namespace LandweaveLib::MapData::detail
{

/// Closes a dataset the way GDAL wants it closed, so that pending writes are completed.
struct HxDatasetCloser
{
    void operator()(GDALDataset* dataset) const { GDALClose(GDALDataset::ToHandle(dataset)); }
};
/// An open dataset that is closed on every path out of the scope that owns it.
using HxDatasetPtr = std::unique_ptr<GDALDataset, HxDatasetCloser>;

/// While it lives, datasets that this thread creates keep no auxiliary ".aux.xml" files: what the
/// system writes is the format's own files and nothing else. The former setting comes back at the
/// end.
class HxWithoutAuxiliaryFiles
{
public:
    HxWithoutAuxiliaryFiles()
    {
        if (const char* previous = CPLGetThreadLocalConfigOption(kOption, nullptr))
            m_Previous = previous;
        CPLSetThreadLocalConfigOption(kOption, "NO");
    }
    ~HxWithoutAuxiliaryFiles()
    {
        CPLSetThreadLocalConfigOption(kOption, m_Previous ? m_Previous->c_str() : nullptr);
    }
    HxWithoutAuxiliaryFiles(const HxWithoutAuxiliaryFiles&) = delete;
    HxWithoutAuxiliaryFiles& operator=(const HxWithoutAuxiliaryFiles&) = delete;

private:
    static constexpr const char* kOption = "GDAL_PAM_ENABLED";
    std::optional<std::string> m_Previous;
};

} // namespace LandweaveLib::MapData::detail
