#pragma once

#include "ParceliaModel/HxParceliaSettings.h"
#include "ParceliaModel/ParceliaModelExport.h"

#include "LandweaveLib/HxFileDigest.h"
#include "LandweaveLib/HxFileIdentity.h"
#include "LandweaveLib/HxFileName.h"
#include "LandweaveSDK/ModelUtil.h"

#include <boost/filesystem/path.hpp>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class HxTemplate;

namespace Parcelia
{

/// The parameter values of the land-system model block that the allocation program's input files
/// are written from, under the block's parameter names. N is the number of LandSystems, S that of
/// LandSystemServices, L that of SuitabilityLayers.
struct HxParceliaInputValues
{
    LandweaveLib::File::HxFileName InitialLandSystemMap;
    std::vector<HxLandSystemService> LandSystemServices;
    std::vector<std::string> LandSystems;
    LandweaveLib::File::HxFileName RegionMap;
    HxMainParceliaSettings MainSettings;
    std::vector<HxSuitabilityLayer> SuitabilityLayers;
    std::vector<HxExclusionLayer> ExclusionLayers;
    std::vector<HxAreaRestrictionLayer> AreaRestrictionLayers;
    /// -1 for RegionMap, else the index of the exclusion layer whose map takes its place.
    int SelectedExclusionLayer = -1;
    std::vector<std::vector<double>> LUSOrder;
    std::vector<std::vector<int>> LUSConversion;
    std::vector<double> ElasticityParameters;
    std::vector<std::vector<int>> ConversionMatrix;
    std::vector<double> NeighborhoodWeights;
    std::vector<std::vector<int>> ContributingLUs;
    std::vector<std::vector<double>> Neighborhoods;
    std::vector<std::vector<double>> SuitabilityRegressionParameters;
    std::vector<std::vector<double>> Demand;
};

/// Writes the input files of the allocation program `Parcelia` into a working folder: eight text
/// files expanded from the program's templates ("<file>.tpl" in the template folder), and the maps
/// the program reads, copied beside them under fixed names. The program reads Arc/Info ASCII grids:
/// a map that does not begin as one but that the raster library reads (a GeoTIFF) is converted
/// into one by the raster library's copy (`CopyRasterMap`), in a temporary folder of its own in the
/// conversion folder, and that grid is copied as a map; a conversion that fails raises the copy's
/// error 6 with the raster library's reason. A map is converted once while it stays as it was (its
/// size and digest): later copies, in the working folder or in another one, are made from the copy
/// of its grid made before while that holds the grid still; a copy that holds the grid already is
/// left as it is, also when only an earlier process converted it (`Memory::TakeConversion`). Any
/// other file is copied as it is, for
/// the program to judge. A map that cannot be handed over raises error 6 as "Failed copying <file>,
/// <what the map is>, to <copy>: <reason>", naming the file given, what the map is as the desktop
/// shows it (`the map of the suitability layer "Elevation" (page "Suitability layers")`; a layer
/// without a name by its place in the list from 1) and the copy's name.
///
/// The layout of each text file is its template's; this class decides which values each file gets,
/// under which keys and in which text form (integers in decimal, doubles with 17 significant digits
/// in the shortest C form, flags "1"/"0"). A template that is missing or cannot be expanded leaves
/// its file unwritten and the others are still written. The text files are scratch files that every
/// step writes anew: each replaces its old version through a temporary file and a rename, so the
/// program never reads half a file, but without waiting for the disk. Maps are copied by the copy function
/// the owner supplies (the block's `CopyDataFile`), whose failure ends the writing with the files written so
/// far left in place. A file or map copy that already holds exactly the bytes it would get (a regular file
/// that may be replaced; sizes and digests are compared, each file read once a step at most, and not at all
/// while it stays as it was when the `Memory` took its digest) is left as it is, neither written nor copied:
/// from step to step most inputs stay the same. A symbolic link at the name of a file or map copy is replaced
/// by the file, never written through nor read as its contents: the writing runs under `HxReplaceLinksScope`,
/// which the copy function's writes on this thread share.
///
/// Parameter sets the program cannot be given (an end year before the start year or more than
/// `MaxYearSpan` years after it, fewer rows of contributing land systems than neighbourhoods, a
/// regression row without its constant, an exclusion-layer selection that names no map) raise
/// `HxLandweaveSDKException` 1013 before any file is written. Used on the thread that computes the
/// model.
class PARCELIA_MODEL_EXPORT HxParceliaInputFiles
{
public:
    /// Copies the file `source` to `destination`, replacing what is there; throws on failure.
    using CopyFunction = std::function<void(const boost::filesystem::path& source,
                                            const boost::filesystem::path& destination)>;

    /// The code of the errors of parameter sets that cannot be written: that of the block's other
    /// checks of its parameters.
    static const int ParameterErrorCode = ModelUtil::DimensionErrorCode;
    /// The most years one run of the program may allocate (EndYear - StartYear).
    static constexpr int MaxYearSpan = 1000;

    /// What the writer keeps from one step to the next, owned by its user (the block): the digests
    /// of the files it compared, so that a file that did not change since is not read again
    /// (`HxFileDigests`), and what the maps it converted into ASCII grids became.
    struct Memory
    {
        /// The digests take the moment of each reading by `clock`.
        explicit Memory(LandweaveLib::IO::HxFileClock clock = LandweaveLib::IO::HxFileMoment::Now)
            : digests(std::move(clock))
        {
        }

        LandweaveLib::IO::HxFileDigests digests;
        struct Conversion
        {
            LandweaveLib::IO::HxFileDigest source;
            LandweaveLib::IO::HxFileDigest converted;
            /// The copy of the converted grid made last by a conversion, from which later copies are
            /// made while it holds the grid.
            std::string copy;
        };
        /// By the map's file name.
        std::map<std::string, Conversion> conversions;
        /// The copies in working folders that were handed over as the grid of a map, by their paths:
        /// the map's file name.
        std::map<std::string, std::string> convertedCopies;

        /// The map whose grid the copy `path` is while it holds `digest`, and the map as it was when
        /// it was converted; nothing for a copy that holds no grid converted here.
        std::optional<std::pair<std::string, LandweaveLib::IO::HxFileDigest>>
        ConvertedFrom(const std::string& path, const LandweaveLib::IO::HxFileDigest& digest) const;
        /// Takes up what an earlier process knew (the record of a run): the copy `path`, holding
        /// `converted`, is the grid of the map `source` as it was with `sourceDigest`. A conversion
        /// of the map known here already stays.
        void TakeConversion(const std::string& path, const LandweaveLib::IO::HxFileDigest& converted,
                            const std::string& source, const LandweaveLib::IO::HxFileDigest& sourceDigest);
        /// The values of the last writing that ended well, from which its text files were written.
        std::optional<HxParceliaInputValues> textValues;
        struct Text
        {
            LandweaveLib::IO::HxFileDigest templateFile;
            LandweaveLib::IO::HxFileDigest text;
        };
        /// What each text file was written from and given, by its name.
        std::map<std::string, Text> texts;
        /// The last look for area-restriction copies beyond the list: the folder, its identity
        /// after the look, the moment the look began and the length of the list then.
        struct Scan
        {
            std::string folder;
            LandweaveLib::IO::HxFileIdentity identity;
            LandweaveLib::IO::HxFileMoment from;
            std::size_t count = 0;
        };
        Scan scan;
    };

    /// `memory`: what earlier writings left, or null to compare every file anew. `conversionFolder`:
    /// where maps are converted, the working folder when empty; it must exist when a map is converted.
    HxParceliaInputFiles(const boost::filesystem::path& templateFolder,
                         const boost::filesystem::path& workingFolder, CopyFunction copy,
                         Memory* memory = nullptr, const boost::filesystem::path& conversionFolder = {});

    /// Removes from `folder` what conversions of maps that were ended before their end (a killed
    /// process) left there as the conversion folder, with the partial grids in it; nothing else.
    /// Call this only while no writing that converts into `folder` can be under way. Answers how many
    /// conversions' folders were removed.
    static std::size_t RemoveStaleConversions(const boost::filesystem::path& folder);

    /// Writes every input file into the working folder, creating the folder when it is missing, in
    /// this order: "allow.txt", "main.1", "demand.in1", "neighmat.txt", "alloc1.reg", "alloc2.reg",
    /// the suitability maps, the area-restriction maps, "lusmatrix.txt", "lusconv.txt", the region
    /// map and the initial land-system map ("cov_all.0.asc"). Area-restriction maps numbered beyond
    /// the current list that an earlier step left in the folder are removed, so that the program
    /// does not read them as part of a shorter list.
    void Write(const HxParceliaInputValues& values) const;

    /// Raises the parameter error for a set that `Write` cannot write; does nothing otherwise.
    static void Check(const HxParceliaInputValues& values);

    /// The number of years the program allocates, EndYear - StartYear, computed without overflow
    /// for any two years. Raises the parameter error, naming both years, when the end year is before
    /// the start year or the span exceeds `MaxYearSpan`.
    static int YearSpan(const HxMainParceliaSettings& settings);

    /// The name under which the region map lies in the working folder: "region.asc" for
    /// SelectedExclusionLayer -1, else the file name (with extension) of the selected exclusion
    /// layer's map. Raises the parameter error when the selection names no exclusion layer or its
    /// map names no file.
    static std::string RegionFileName(const HxParceliaInputValues& values);
    /// A map that `Write` hands over: the name of its copy in the working folder, the file given and
    /// what the map is in the user's words (`the map of the suitability layer "Elevation" (page
    /// "Suitability layers")`, as the message of a map that cannot be handed over says it).
    struct MapCopy
    {
        std::string copy;
        LandweaveLib::File::HxFileName given;
        std::string shown;
    };
    /// The maps of `values` in the order `Write` hands them over: the suitability maps, the
    /// area-restriction maps, the region map (or the selected exclusion layer's) and the initial
    /// land-system map. Raises the parameter error of `RegionFileName`.
    static std::vector<MapCopy> MapCopies(const HxParceliaInputValues& values);

    /// "sc1gr" + index + ".fil.asc": the copy of suitability layer `index`, counted from 0.
    static std::string SuitabilityFileName(std::size_t index);
    /// "arearestr" + index + ".fil.asc": the copy of area-restriction layer `index`, counted from 0.
    /// The program reads these from 0 up to the first number without a file.
    static std::string AreaRestrictionFileName(std::size_t index);

    /// The (2n + 1) x (2n + 1) kernel of a neighbourhood whose rings 1 … n around the centre have
    /// the weights `rings`: each cell gets the weight of its ring (the larger of its row and column
    /// distance from the centre), the centre 1.0.
    static std::vector<std::vector<double>> NeighbourhoodKernel(const std::vector<double>& rings);

private:
    /// Writes the text file `fileName` from its template, with the values `fill` gives the
    /// dictionary; nothing is expanded when `sameValues` (the values are those of the last writing)
    /// while the template and the file are as that writing left them.
    void WriteFromTemplate(bool sameValues, const std::string& fileName,
                           const std::function<void(HxTemplate&)>& fill) const;
    /// Copies the map of `map` as its copy in the working folder.
    void CopyMap(const MapCopy& map) const;
    /// Copies `source` (the map `given`, or its grid) to `destination` through the copy function.
    void CopyMapFile(const boost::filesystem::path& source, const boost::filesystem::path& destination,
                     const std::string& given, const std::string& shown) const;
    /// The digest of `path` (links followed) through the memory.
    LandweaveLib::IO::HxFileDigest Digest(const std::string& path) const;
    /// Whether `path` names a regular file (not a link) that holds what `expected` describes.
    bool Holds(const std::string& path, const LandweaveLib::IO::HxFileDigest& expected) const;
    /// Whether `path` is a regular file (not a link) that may be replaced and holds what `expected`
    /// describes.
    bool HoldsAlready(const boost::filesystem::path& path,
                      const LandweaveLib::IO::HxFileDigest& expected) const;
    void RemoveStaleAreaRestrictions(std::size_t count) const;

    boost::filesystem::path m_TemplateFolder;
    boost::filesystem::path m_WorkingFolder;
    boost::filesystem::path m_ConversionFolder;
    CopyFunction m_Copy;
    // Never null: the user's memory, or one of the writer's own.
    std::unique_ptr<Memory> m_OwnMemory;
    Memory* m_Memory;
};

} // namespace Parcelia
