#include "HxGridsiftInputs.h"

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveMFCUISDK/HxNumberValidation.h"

#include <climits>

namespace Gridsift
{

namespace Check = LandweaveMFCUISDK::NumberValidation;

std::string CheckNumberFields(const HxGridsiftFields& fields, HxGridsiftValues& values)
{
    HxGridsiftValues read = values;
    std::string message;
    if (!Check::CheckInteger(fields.pctObservations, 0, 100, read.pctObservations, message) ||
        !Check::CheckInteger(fields.landUseToBalance, read.landUseToBalance, message) ||
        !Check::CheckInteger(fields.minimumDistance, 0, MaxMinimumDistance, read.minimumDistance, message))
        return message;
    values = read;
    return std::string();
}

std::string CheckMaps(const HxGridsiftFields& fields)
{
    const LandweaveLib::File::HxFileName landUseName(fields.landUseMap);
    if (landUseName.IsNoFile())
        return "Please choose a land use map.";
    const auto landUse = LandweaveLib::MapData::GetRasterMapInfo(landUseName);
    if (!landUse.isValid)
        return "The land use map \"" + fields.landUseMap + "\" cannot be read as a raster map.";
    for (const std::string& name : fields.maps)
    {
        const auto info = LandweaveLib::MapData::GetRasterMapInfo(LandweaveLib::File::HxFileName(name));
        if (!info.isValid)
            return "The map \"" + name + "\" cannot be read as a raster map.";
        if (info.nRows != landUse.nRows || info.nCols != landUse.nCols)
            return "The map \"" + name + "\" has " + std::to_string(info.nRows) + " rows and " +
                   std::to_string(info.nCols) + " columns, the land use map " +
                   std::to_string(landUse.nRows) + " rows and " + std::to_string(landUse.nCols) + " columns.";
    }
    return std::string();
}

void ApplyToSampler(const HxGridsiftFields& fields, const HxGridsiftValues& values,
                    Parcelia::HxGridsift& sampler)
{
    sampler.m_MapFiles.clear();
    sampler.m_Samples.clear();
    sampler.m_ColumnTypes.clear();
    sampler.m_MapFiles.push_back(LandweaveLib::File::HxFileName(fields.landUseMap).GetString());
    sampler.m_MapFiles.insert(sampler.m_MapFiles.end(), fields.maps.begin(), fields.maps.end());
    sampler.m_Fraction = values.pctObservations / 100.0;
    sampler.m_MinimumDistance = values.minimumDistance;
    sampler.m_ExcludeNoData = fields.excludeNoData;
    sampler.m_CommonSample = !fields.balancedSample;
}

} // namespace Gridsift
