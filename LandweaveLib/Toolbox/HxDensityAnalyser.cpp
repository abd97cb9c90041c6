#include "LandweaveLib/HxDensityAnalyser.h"
#include "MapData/HxGdalModule.h"

namespace LandweaveLib::Toolbox
{

HxDensityAnalyser::~HxDensityAnalyser() = default;

std::string HxDensityAnalyser::GetDescription() const
{
    return "Deriving densities from maps.";
}

bool HxDensityAnalyser::operator()()
{
    // The analysis reads vector files, which only the raster and vector file layer opens.
    return MapData::detail::Gdal().AnalyseDensity(*this);
}

} // namespace LandweaveLib::Toolbox
