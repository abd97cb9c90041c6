#pragma once

#include <string>
#include <utility>
#include <vector>

/// An indicator computed per region, supplied by a model's user interface: its name, the number of
/// regions, each region's value as text and the title of the value column. Asked on the window
/// thread, also while a run goes on: an indicator that reads model maps takes care of that itself.
class HxRegionalIndicator
{
public:
    virtual ~HxRegionalIndicator() = default;
    virtual int GetRegionCount() = 0;
    virtual std::string GetRegionValueText(int region) = 0;
    virtual std::string GetValueColumnTitle() = 0;

    /// Shown in the indicator's combo box.
    std::string m_Name;
};

namespace LandweaveMFCUISDK
{

/// The rows of the regional indicator list: for region r from 0 while r is below the indicator's
/// region count (asked again after each row), the label and the value. The label is the region
/// name r + 1 when `regionNames` has more than r + 1 names (the first name is skipped), else
/// "Region r".
std::vector<std::pair<std::string, std::string>>
RegionalIndicatorRows(HxRegionalIndicator& indicator, const std::vector<std::string>& regionNames);

/// The class names of the legend "Regions.txt" of the legends folder; none when there is no
/// legends folder or no such file, or it cannot be read.
std::vector<std::string> ReadRegionNames();

} // namespace LandweaveMFCUISDK
