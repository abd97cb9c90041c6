#pragma once

#include "ParceliaModel/HxParceliaInputFiles.h"
#include "ParceliaModel/HxParceliaRunRecord.h"
#include "ParceliaModel/HxParceliaSettings.h"
#include "ParceliaModel/ParceliaModelExport.h"

#include "LandweaveLib/HxFileAsRead.h"
#include "LandweaveLib/HxFileIdentity.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveSDK/HxCommandLineModelWrapperBlock.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxParam.h"
#include "LandweaveSDK/HxTransitoryVar.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class HxException;
class HxModelBlock;

namespace Parcelia
{

class HxParceliaRunRecord;

/// The land-system model: once per simulated year it has the allocation program `Parcelia` (in the
/// program's folder) compute the next land-system map, and publishes the path of that map in
/// FinalLandUseMapFilename.
///
/// The block allocates nothing itself and has no inputs: every step writes the program's input files
/// from the current parameter values into a working folder, runs the program there and names the map
/// it is expected to leave, "cov_all." + (EndYear - StartYear) + ".asc"; whether the program wrote
/// it is for the readers of the path to check. Its first computation after construction does nothing.
///
/// The program allocates every year from the start year to the end year at each run, so the steps
/// of a run over unchanged parameters would repeat the same run: a step whose run would repeat the
/// last one that ended well keeps that run's maps instead (`RunModel`).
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
    /// prepare the working folder, write the input files, run the program (or keep the maps of the
    /// last run, `RunModel`), publish its result.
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
    /// working folder (`HxParceliaInputFiles`), copying the maps with `CopyScratchFile`; the
    /// conversions of maps that the record of the last run in the folder names are taken as known,
    /// so that a map and a copy that stay as they were then are not converted again. Maps are
    /// converted in WorkingDirectory (the working folder when it names none), the folder that the
    /// run holds in both working-data modes, from which the first step of a run removes what killed
    /// conversions left.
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
    /// Runs the program as the wrapper does, unless its run would repeat the last run that ended
    /// well: when the program file, its arguments and every input file in the working folder
    /// (`InputFileNames`) are those of that run and its result maps (`OutputFileNames`) are still as
    /// it left them, the step keeps them and the program does not start. The last run is the one
    /// recorded in the working folder (`HxParceliaRunRecord`), else the one recorded in the folder
    /// of the block's last run, whose maps a new working folder then takes as copies of its own
    /// (a link planted at a map's name there is replaced). A run that ends well is recorded in its
    /// folder with the lines the program wrote and the maps its inputs were converted from (so that
    /// a later process does not convert a map that stays as it was, `WriteInputFiles`); a record
    /// there is removed before the program starts. A program that fails raises the wrapper's error,
    /// to which a line is added for each copy of a map that the program's lines name: "<copy> is the
    /// copy of <file>, <what the map is>." (`the map of the suitability layer "Elevation" (page
    /// "Suitability layers")`).
    /// A step that keeps maps whose lines the user has not been told in the action under way
    /// (`HxCallback::CurrentAction`: those of a run made before the action began) says so through
    /// the message function with the block's XML id as source ("the inputs are those of the last
    /// run: its maps are kept") and tells the lines of that run again, with
    /// `HxCallback::KeptRunSource` of the program's name as their source; the steps of the action
    /// after it keep the same maps silently, and so do those after a run of the program in the
    /// action. A stop request is answered as the wrapper's run answers it, also when nothing would
    /// run.
    void RunModel() override;
    /// Resets the wrapper (a new working folder in the time-stamped mode) and looks at every file
    /// afresh.
    void DoReset(boost::posix_time::ptime time) override;
    /// Replaces the clock by which the block takes the moment each reading of a file begins, for
    /// the digests of the files its steps compare and for the record of the last run
    /// (`HxFileMoment::Now`); what was read by the clock before stays.
    void SetFileClock(LandweaveLib::IO::HxFileClock clock);

    /// The files the program reads in the working folder, as `WriteInputFiles` leaves them: the
    /// text files, the suitability maps, the area-restriction maps and the name of the first one
    /// beyond them (which must be missing: the program reads up to the first number without a
    /// file), the region map (`GetRegionFileName`) and "cov_all.0.asc".
    std::vector<std::string> InputFileNames() const;
    /// The maps the program leaves: "cov_all.<k>.asc" for k = 1 … EndYear - StartYear. Years the
    /// program cannot be given raise the error of `HxParceliaInputFiles::YearSpan`.
    std::vector<std::string> OutputFileNames() const;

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
    /// The record of the last run whose maps the run of `step` (the program, its arguments and
    /// inputs in `folder`) with the result maps `outputs` may keep instead, which `folder` then
    /// holds; nothing when the program must run.
    std::optional<HxParceliaRunRecord> KeepLastRun(const boost::filesystem::path& folder,
                                                   const HxParceliaRunRecord& step,
                                                   const std::vector<std::string>& outputs);
    /// The record of the last run in `folder` (`HxParceliaRunRecord::Read`), read again only when
    /// the file may have changed since it was last read. A file at the record's name that is no
    /// record (longer than its bound, without its last line end, of an earlier layout) is told
    /// through the message function with the block's XML id as source, in one line: "the record of
    /// the last run '<file>' cannot be read: <why>; its maps are not kept".
    std::optional<HxParceliaRunRecord> ReadRecord(const boost::filesystem::path& folder);
    /// Removes from `folder` the temporary files that writes of the block's files (its input files,
    /// copies of the maps, the record of the run) left when they were killed before their rename,
    /// once a run for each folder.
    void RemoveLeftovers(const boost::filesystem::path& folder);
    /// In the time-stamped mode, once an action: removes from the folders of the steps that have
    /// ended (`EndedStepFolders`), which no later step works in, the temporary files that killed
    /// writes of any file the block or the program may have written there left (the maps of any
    /// year and any layer among them).
    void RemoveLeftoversOfEndedSteps();
    /// Whether a file named `name` (without folder) may be one of the block's files or one of the
    /// program's maps in a folder of a step, whatever the step's parameters were.
    bool IsStepFileName(const std::string& name) const;
    /// The parameter values the input files are written from.
    HxParceliaInputValues InputValues() const;
    /// Names in `error`, the failure of the program, each map that the program's lines name by its
    /// copy: the file the user gave, its layer and the layer's page, as a map that cannot be handed
    /// over is named (`HxParceliaInputFiles`).
    void NameMapCopies(HxException& error) const;
    /// Gives `record`, a run in `folder`, the maps that its input files were converted from, as the
    /// writings of the inputs know them; answers whether that changed it.
    bool TakeConversions(HxParceliaRunRecord& record, const boost::filesystem::path& folder) const;
    /// Tells the user of the maps kept from the run of `kept`, unless they have been told of them.
    void TellKeptRun(const HxParceliaRunRecord& kept, const boost::filesystem::path& program);

    bool m_FirstStep;
    /// The folder of the block's last run of the program, or of the last step that kept its maps;
    /// empty before the first.
    boost::filesystem::path m_LastRunFolder;
    /// The record of the run whose lines the user was told last: by the program as it wrote them,
    /// or again for a step that kept its maps. Nothing before.
    std::optional<HxParceliaRunRecord> m_ToldRun;
    /// The action (`HxCallback::CurrentAction`) in which the user was told of `m_ToldRun`.
    std::uint64_t m_ToldAction = 0;
    /// The clock by which the block's readings of files take their moment (`SetFileClock`), of
    /// which the digests of `m_Files` hold a copy.
    LandweaveLib::IO::HxFileClock m_FileClock = LandweaveLib::IO::HxFileMoment::Now;
    /// The record last read, with the file as it was when it was read and the step that read it.
    struct KnownRecord
    {
        std::string path;
        LandweaveLib::IO::HxFileAsRead asRead;
        std::optional<HxParceliaRunRecord> record;
        std::optional<LandweaveLib::IO::HxFileIdentity> identity;
        std::uint64_t step = 0;
    };
    std::optional<KnownRecord> m_KnownRecord;
    /// Counts the steps' writings of the input files: a step looks at each file once, the record of
    /// the last run included, which its writing and its run both ask for.
    std::uint64_t m_Step = 0;
    /// The digests of the files the steps compared, so that a step reads only the files that
    /// changed since, and the maps converted for the program.
    HxParceliaInputFiles::Memory m_Files{m_FileClock};
    /// The working folders whose leftovers of killed writes this run has removed.
    std::set<std::string> m_CleanFolders;
    /// The folders whose leftovers of killed conversions of maps this run has removed.
    std::set<std::string> m_CleanConversionFolders;
    /// The work folder whose ended steps' folders were cleared of leftovers last, and the action
    /// (`HxCallback::CurrentAction`) in which that was done; empty before and after a reset.
    std::string m_SweptWorkFolder;
    std::uint64_t m_SweptAction = 0;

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
