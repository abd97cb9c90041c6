#pragma once

#include "ParceliaModel/HxParceliaSettings.h"
#include "ParceliaModel/ParceliaModelExport.h"

#include "LandweaveLib/HxFileName.h"
#include "LandweaveSDK/HxCommandLineModelWrapperBlock.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxParam.h"
#include "LandweaveSDK/HxTransitoryVar.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/filesystem/path.hpp>

#include <map>
#include <string>
#include <vector>

class HxModelBlock;

namespace Parcelia
{

/// The land-system model: once per simulated year it has the allocation program `Parcelia` (in the
/// program's folder) compute the next land-system map, and publishes the path of that map in
/// FinalLandUseMapFilename.
///
/// The block allocates nothing itself and has no inputs: every step writes the program's input files
/// from the current parameter values into a working folder, runs the program there and names the map
/// it is expected to leave, "cov_all." + (EndYear - StartYear) + ".asc"; whether the program wrote
/// it is for the readers of the path to check. Its first computation after construction does nothing.
///
/// The parameters come from the project file or from `InitialiseForNewProject`, and change between
/// steps only through the interface ports. N is the number of land systems (LandSystems), S the
/// number of services (LandSystemServices), L the number of suitability layers.
class PARCELIA_MODEL_EXPORT HxParceliaModelBlock
    : public HxCommandLineModelWrapperBlock<HxElementaryModelBlock>
{
public:
    using Wrapper = HxCommandLineModelWrapperBlock<HxElementaryModelBlock>;

    explicit HxParceliaModelBlock(const std::string& xmlId);
    ~HxParceliaModelBlock() override;

    int GetVersion() const override;
    const char* GetTypeName() const override;
    const char* GetLibraryName() const override;

    /// The six size checks, in order: ElasticityParameters N entries; ConversionMatrix N x N;
    /// LUSConversion and LUSOrder N x S; Neighborhoods N rows; SuitabilityRegressionParameters
    /// N x (L + 1). The first that fails raises `HxLandweaveSDKException` 1013.
    void CheckDimensionsForTransitory() const override;
    void CheckDimensionsForAccumulating() const override;
    /// Does nothing at its first call after construction; every later call runs the wrapper's step:
    /// prepare the working folder, write the input files, run the program, publish its result.
    void ComputeTransitoryVariables(boost::posix_time::ptime time) override;

    /// The maps the block hands the program, in the order of the variables: InitialLandSystemMap and
    /// RegionMap (described "InitialLandSystemMap_map", "RegionMap_map"), then the wrapper's files:
    /// the working folder and the files of the suitability, exclusion and area-restriction layers
    /// (their maps and legend files, "SuitabilityLayers_0_map", "SuitabilityLayers_0_legend", ...).
    LandweaveLib::File::HxFileNameCollection GetExternalFileNames() const override;
    /// The wrapper's rule, then InitialLandSystemMap and RegionMap take their new names as raster-map
    /// parameters do (`LandweaveLib::MapData::TakeRasterMapFile`: the map is copied there unless the
    /// files are in place).
    void SetExternalFileNames(const LandweaveLib::File::HxFileNameCollection& files,
                              HxInterfacePortMediator& mediator) override;

    /// Writes the allocation program's input files from the current parameter values into the
    /// working folder (`HxParceliaInputFiles`), copying the maps with `CopyScratchFile`.
    void WriteInputFiles() override;
    /// FinalLandUseMapFilename := the working folder joined with "cov_all." + (EndYear - StartYear) +
    /// ".asc". Years the program cannot be given raise the error of `HxParceliaInputFiles::YearSpan`.
    void ReadOutput() override;
    /// The folder "templates" in the program's folder.
    boost::filesystem::path GetTemplateDirectory() const override;
    boost::filesystem::path GetInputTemplateDirectory() const override;
    /// The allocation program `Parcelia` in the program's folder.
    boost::filesystem::path GetExecutablePath() const override;
    /// "demand.in1" and the region file (`GetRegionFileName`).
    std::vector<std::string> GetArguments() const override;

    /// The name under which the region map lies in the working folder: "region.asc" while
    /// SelectedExclusionLayer is -1, else the file name (with extension, without folder) of the
    /// selected exclusion layer's map. A selection that names no exclusion layer, and a map whose file
    /// name is empty, "." or "..", raise `HxLandweaveSDKException` 1013.
    std::string GetRegionFileName() const;

    /// `CopyDataFile` for the maps in the working folder, which every step copies anew before the
    /// program reads them: the copy replaces the destination through a temporary file and a rename
    /// (the program never reads half a map) but does not wait for the disk. As `CopyDataFile`, it
    /// replaces a file at the destination and creates the missing folders above it, never removes a
    /// folder, changes nothing when copying a file onto itself, and raises `HxLandweaveLibException`
    /// code 6 with "Failed copying <source> to <destination>: " and the reason on any failure,
    /// leaving the destination as it was (`HxCopyFile`).
    static void CopyScratchFile(const boost::filesystem::path& source,
                                const boost::filesystem::path& destination);

    /// Fills a freshly constructed block for a new project: the initial land-system map is opened
    /// (read-only, as doubles, in memory whatever the process's default storage kind) for its size
    /// and extent; the working-data mode becomes `TimeStampedSubdirectory`; the names, maps and main
    /// settings are set; the land systems are the class names in ascending code order and the
    /// services the given names; the matrices and vectors get the sizes the dimension checks ask
    /// for. A map that cannot be
    /// loaded raises the raster library's `std::runtime_error` ("Cannot load raster map '<name>'.").
    /// Answers true.
    bool InitialiseForNewProject(const std::string& simulationName,
                                 const LandweaveLib::File::HxFileName& initialLandSystemMap,
                                 const LandweaveLib::File::HxFileName& regionMap,
                                 const boost::posix_time::ptime& startTime,
                                 const std::map<int, std::string>& landSystemClasses,
                                 const std::vector<std::string>& serviceNames,
                                 const boost::filesystem::path& workingFolder);

protected:
    bool m_FirstStep;

    HxParam<std::string> m_SimulationName;
    HxParam<LandweaveLib::File::HxFileName> m_InitialLandSystemMap;
    HxParam<std::vector<HxLandSystemService>> m_LandSystemServices;
    HxParam<std::vector<std::string>> m_LandSystems;
    HxParam<LandweaveLib::File::HxFileName> m_RegionMap;
    HxParam<HxMainParceliaSettings> m_MainSettings;
    HxParam<std::vector<HxSuitabilityLayer>> m_SuitabilityLayers;
    HxParam<std::vector<HxExclusionLayer>> m_ExclusionLayers;
    HxParam<std::vector<HxAreaRestrictionLayer>> m_AreaRestrictionLayers;
    HxParam<int> m_SelectedExclusionLayer;
    HxParam<std::vector<std::vector<double>>> m_LUSOrder;
    HxParam<std::vector<std::vector<int>>> m_LUSConversion;
    HxParam<std::vector<double>> m_ElasticityParameters;
    HxParam<std::vector<std::vector<int>>> m_ConversionMatrix;
    HxParam<HxSampleSettings> m_SampleSettings;
    HxParam<std::vector<double>> m_NeighborhoodWeights;
    HxParam<std::vector<std::vector<int>>> m_ContributingLUs;
    HxParam<std::vector<std::vector<double>>> m_Neighborhoods;
    HxParam<std::vector<std::vector<double>>> m_SuitabilityRegressionParameters;
    HxParam<std::vector<std::vector<double>>> m_Demand;
    HxTransitoryVar<LandweaveLib::File::HxFileName> m_FinalLandUseMapFilename;
};

/// A new land-system model block with the XML id `xmlId`, filled for a new project by
/// `InitialiseForNewProject` with the other arguments; the caller owns it. When the initial
/// land-system map cannot be loaded the raster library's error passes on and no block is made.
PARCELIA_MODEL_EXPORT HxModelBlock* CreateParceliaBlock(
    const std::string& xmlId, const std::string& simulationName,
    const LandweaveLib::File::HxFileName& initialLandSystemMap,
    const LandweaveLib::File::HxFileName& regionMap, const boost::posix_time::ptime& startTime,
    const std::map<int, std::string>& landSystemClasses, const std::vector<std::string>& serviceNames,
    const boost::filesystem::path& workingFolder);

} // namespace Parcelia
