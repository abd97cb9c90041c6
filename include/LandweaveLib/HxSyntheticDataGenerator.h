#pragma once

#include "LandweaveLib/HxLandweaveToolboxTask.h"

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

namespace LandweaveLib::Toolbox
{

/// Writes the small, fixed test input of the density analyser into the output folder: the parcel
/// file "density_analyser_proxy_data.shp" (seven polygons with the text fields "ParcelType" and
/// "Name") and the region file "density_analyser_region.shp" (two polygons with the text field
/// "RegionId"), each with its attribute table; existing files are replaced. The files depend on
/// nothing but the folder, so two runs give the same bytes.
class HxSyntheticDataGenerator : public HxLandweaveToolboxTask
{
public:
    /// A shape file that a caller describes; kept in the task, not written by the run.
    struct HxShapefileDescription
    {
        struct Attribute
        {
            std::string m_Name;
            int m_Width = 0;
            int m_Decimals = 0;
            std::string m_Value;
        };
        boost::filesystem::path m_Path;
        std::vector<std::vector<double>> m_Coordinates;
        int m_ShapeType = 0;
        std::vector<Attribute> m_Attributes;
    };

    HxSyntheticDataGenerator() = default;
    HxSyntheticDataGenerator(const HxSyntheticDataGenerator&) = default;
    HxSyntheticDataGenerator& operator=(const HxSyntheticDataGenerator&) = default;
    ~HxSyntheticDataGenerator() override;

    /// Writes both file pairs. False, with a level-4 message naming the file, when a file cannot be
    /// created or written; the files written before stay.
    bool operator()() override;
    std::string GetDescription() const override;

    void AddShapefile(HxShapefileDescription description);
    const std::vector<HxShapefileDescription>& GetShapefiles() const { return m_Shapefiles; }

    /// The folder the files go to; empty (the default) is the current folder.
    void SetOutputFolder(boost::filesystem::path folder) { m_OutputFolder = std::move(folder); }
    const boost::filesystem::path& GetOutputFolder() const { return m_OutputFolder; }

private:
    std::vector<HxShapefileDescription> m_Shapefiles;
    boost::filesystem::path m_OutputFolder;
};

} // namespace LandweaveLib::Toolbox
