#pragma once

#include "LandweaveLib/HxLandweaveToolboxTask.h"

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

class OGRLayer;

namespace LandweaveLib::MapData::detail
{
class HxGdalFiles;
}

namespace LandweaveLib::Toolbox
{

/// Sums the areas of vector proxy data (parcels with a type attribute) by class. Each proxy polygon,
/// cut by the polygons of the region map when one is given, gives pieces; a piece's key is
/// "region|proxy|target": the region feature's region-id attribute as text (empty without a region
/// map or attribute), the proxy feature's proxy attribute as text (empty when the layer lacks it) and
/// the target map's value at the piece's centroid. The output is a CSV file "Key,Area" with one line
/// per key in byte-wise key order; numbers are written in the "C" locale and the file is replaced
/// through a temporary file.
///
/// The target value of a raster target map is the value of the cell that holds the centroid, at 17
/// significant digits; a centroid outside the map gives an empty value. For a vector target map it is
/// the target data attribute of the first target feature (in layer order) that the centroid touches,
/// empty when none does or the layer lacks the attribute.
class HxDensityAnalyser : public HxLandweaveToolboxTask
{
public:
    HxDensityAnalyser() = default;
    HxDensityAnalyser(const HxDensityAnalyser&) = default;
    HxDensityAnalyser& operator=(const HxDensityAnalyser&) = default;
    ~HxDensityAnalyser() override;

    /// True when the output file was written. An input that cannot be opened, a piece whose centroid
    /// cannot be computed and an output file that cannot be written give a level-4 message and false,
    /// and the output file is left as it was.
    bool operator()() override;
    std::string GetDescription() const override;

    void SetProxyDataMap(boost::filesystem::path path) { m_ProxyDataMap = std::move(path); }
    boost::filesystem::path GetProxyDataMap() const { return m_ProxyDataMap; }
    void SetTargetAreaMap(boost::filesystem::path path) { m_TargetAreaMap = std::move(path); }
    boost::filesystem::path GetTargetAreaMap() const { return m_TargetAreaMap; }
    void SetRegionMap(boost::filesystem::path path) { m_RegionMap = std::move(path); }
    boost::filesystem::path GetRegionMap() const { return m_RegionMap; }
    void SetOutputFile(boost::filesystem::path path) { m_OutputFile = std::move(path); }
    boost::filesystem::path GetOutputFile() const { return m_OutputFile; }
    /// Kept for callers; the analysis does not read it.
    void SetPrecedenceList(std::vector<std::vector<std::string>> list) { m_PrecedenceList = std::move(list); }
    std::vector<std::vector<std::string>> GetPrecedenceList() const { return m_PrecedenceList; }
    void SetProxyDataAttribute(std::string name) { m_ProxyDataAttribute = std::move(name); }
    std::string GetProxyDataAttribute() const { return m_ProxyDataAttribute; }
    void SetTargetDataAttribute(std::string name) { m_TargetDataAttribute = std::move(name); }
    std::string GetTargetDataAttribute() const { return m_TargetDataAttribute; }
    void SetRegionMapIdAttribute(std::string name) { m_RegionMapIdAttribute = std::move(name); }
    std::string GetRegionMapIdAttribute() const { return m_RegionMapIdAttribute; }

private:
    friend class MapData::detail::HxGdalFiles;

    // The analysis itself, in the raster and vector file layer.
    bool Analyse();

    boost::filesystem::path m_ProxyDataMap;
    boost::filesystem::path m_TargetAreaMap;
    boost::filesystem::path m_RegionMap;
    boost::filesystem::path m_OutputFile;
    std::vector<std::vector<std::string>> m_PrecedenceList;
    std::string m_ProxyDataAttribute;
    std::string m_TargetDataAttribute;
    std::string m_RegionMapIdAttribute;
    // Working values of one run, meaningful only while it lasts.
    int m_ProxyFieldIndex = -1;
    int m_RegionIdFieldIndex = -1;
    OGRLayer* m_RegionLayer = nullptr;
};

} // namespace LandweaveLib::Toolbox
