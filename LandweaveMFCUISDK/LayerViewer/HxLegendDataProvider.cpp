/*
 * Supplies the provider without data: its value list comes back empty but successful, while a
 * request for a sample returns false.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxLegendDataProvider.h"

HxLegendDataProvider::~HxLegendDataProvider() = default;

bool HxEmptyDataProvider::GetValues(std::vector<double>& values)
{
    values.clear();
    return true;
}

bool HxEmptyDataProvider::GetRandomSample(std::vector<double>& /*values*/, unsigned /*sampleSize*/,
                                          unsigned /*numberOfValues*/)
{
    return false;
}
