#include "ParceliaModel/HxParceliaInputFiles.h"

#include "LandweaveLib/HxAtomicFile.h"
#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxFileDigest.h"
#include "LandweaveLib/HxFileIdentity.h"
#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveLib/HxRasterMapIO.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveLib/HxTemplate.h"
#include "LandweaveSDK/HxLandweaveSDKException.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace fs = boost::filesystem;

using LandweaveLib::File::HxFileName;
using LandweaveLib::IO::HxFileDigest;
using LandweaveLib::IO::HxFileIdentity;

namespace Parcelia
{

namespace
{
// The name under which the writer's errors report where they were raised.
const char* const InputFilesSourceFile = "ParceliaInputFiles";

// The code of a map that cannot be copied, as the block's own copies raise it.
const int CopyErrorCode = 6;
// The code of an input file that cannot be written ("Cannot create file '").
const int CreateErrorCode = 3;

const char* const AreaRestrictionPrefix = "arearestr";
// The name whose temporaries are the folders that maps are converted in.
const char* const ConversionFolderName = "map-conversion";
const char* const MapSuffix = ".fil.asc";

[[noreturn]] void ThrowParameterError(int line, const std::string& text)
{
    throw HxLandweaveSDKException(InputFilesSourceFile, line, HxParceliaInputFiles::ParameterErrorCode, text);
}

// Tables that the program reads as texts are handed over as texts, in the one number form of the
// templates.
template <class T> std::vector<std::vector<std::string>> AsTexts(const std::vector<std::vector<T>>& rows)
{
    std::vector<std::vector<std::string>> texts;
    texts.reserve(rows.size());
    for (const std::vector<T>& row : rows)
    {
        std::vector<std::string> textRow;
        textRow.reserve(row.size());
        for (const T& value : row)
            textRow.push_back(HxTemplate::ToText(value));
        texts.push_back(std::move(textRow));
    }
    return texts;
}

// The number of an area-restriction copy named "arearestr<digits>.fil.asc", or false for any other
// name.
bool AreaRestrictionNumber(const std::string& name, std::size_t& number)
{
    const std::string prefix = AreaRestrictionPrefix;
    const std::string suffix = MapSuffix;
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    number = static_cast<std::size_t>(std::strtoul(digits.c_str(), nullptr, 10));
    return true;
}

// Whether the regular file `path` begins as an Arc/Info ASCII grid does, with a key of the grid's
// header as its first word (in any case of letters). Anything else that is no regular file, or
// cannot be read, answers true: the copy then fails or the program refuses it as it always did.
bool StartsAsAsciiGrid(const fs::path& path)
{
    const std::optional<std::string> head = LandweaveLib::IO::ReadRegularFileStart(path.string(), 64);
    if (!head)
        return true;
    std::size_t at = 0;
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (at < head->size() && space((*head)[at]))
        ++at;
    std::string word;
    while (at < head->size() && !space((*head)[at]) && word.size() < 16)
        word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>((*head)[at++]))));
    for (const char* key : {"ncols", "nrows", "xllcorner", "xllcenter", "yllcorner", "yllcenter", "cellsize",
                            "nodata_value"})
        if (word == key)
            return true;
    return false;
}

// Whether the text files written from `a` are those written from `b`: every value any of them is
// written from is the same (a NaN never is).
bool SameTextValues(const HxParceliaInputValues& a, const HxParceliaInputValues& b)
{
    return a.ConversionMatrix == b.ConversionMatrix && a.LandSystems.size() == b.LandSystems.size() &&
           a.LandSystemServices.size() == b.LandSystemServices.size() &&
           a.SuitabilityLayers.size() == b.SuitabilityLayers.size() && a.MainSettings == b.MainSettings &&
           a.ElasticityParameters == b.ElasticityParameters && a.Demand == b.Demand &&
           a.NeighborhoodWeights == b.NeighborhoodWeights && a.Neighborhoods == b.Neighborhoods &&
           a.ContributingLUs == b.ContributingLUs &&
           a.SuitabilityRegressionParameters == b.SuitabilityRegressionParameters && a.LUSOrder == b.LUSOrder &&
           a.LUSConversion == b.LUSConversion;
}

// A folder of its own inside `base`, named as a temporary of `ConversionFolderName` there, removed
// with the object.
class HxScratchFolder
{
public:
    explicit HxScratchFolder(const fs::path& base)
    {
        for (int attempt = 0; attempt < 100 && m_Path.empty(); ++attempt)
        {
            const fs::path candidate =
                LandweaveLib::IO::TemporarySiblingName((base / ConversionFolderName).string());
            boost::system::error_code error;
            if (fs::create_directory(candidate, error))
                m_Path = candidate;
        }
        if (m_Path.empty())
            throw HxLandweaveLibException(InputFilesSourceFile, __LINE__, CreateErrorCode,
                                          "Cannot create a temporary folder in '" +
                                              LandweaveLib::EscapeControlCharacters(base.string()) + "'.");
    }
    ~HxScratchFolder()
    {
        boost::system::error_code ignored;
        fs::remove_all(m_Path, ignored);
    }
    HxScratchFolder(const HxScratchFolder&) = delete;
    HxScratchFolder& operator=(const HxScratchFolder&) = delete;

    const fs::path& Path() const { return m_Path; }

private:
    fs::path m_Path;
};

// How the user knows the map of layer `index` of a list: by the layer's name, else by its place in
// the list, and by the page that lists it.
std::string LayerMap(const std::string& kind, const char* page, const std::string& name, std::size_t index)
{
    const std::string layer =
        name.empty() ? "the unnamed " + kind + " " + std::to_string(index + 1)
                     : "the " + kind + " \"" + LandweaveLib::EscapeControlCharacters(name) + "\"";
    return "the map of " + layer + " (page \"" + page + "\")";
}

// The beginning of the message of a map that cannot be handed over: the file the user gave, how
// they know it, and the copy's name.
std::string CopyFailure(const std::string& given, const std::string& shown, const fs::path& destination)
{
    return "Failed copying " + LandweaveLib::EscapeControlCharacters(given) + ", " + shown + ", to " +
           LandweaveLib::EscapeControlCharacters(destination.string());
}
} // namespace

HxParceliaInputFiles::HxParceliaInputFiles(const fs::path& templateFolder, const fs::path& workingFolder,
                                           CopyFunction copy, Memory* memory,
                                           const fs::path& conversionFolder)
    : m_TemplateFolder(templateFolder), m_WorkingFolder(workingFolder),
      m_ConversionFolder(conversionFolder.empty() ? workingFolder : conversionFolder),
      m_Copy(std::move(copy)), m_OwnMemory(memory == nullptr ? std::make_unique<Memory>() : nullptr),
      m_Memory(memory == nullptr ? m_OwnMemory.get() : memory)
{
}

std::size_t HxParceliaInputFiles::RemoveStaleConversions(const fs::path& folder)
{
    return LandweaveLib::IO::RemoveStaleTemporaryFolders((folder / ConversionFolderName).string());
}

void HxParceliaInputFiles::Check(const HxParceliaInputValues& values)
{
    YearSpan(values.MainSettings);
    // Each neighbourhood is written with the contributing land systems of the same row.
    if (values.ContributingLUs.size() < values.Neighborhoods.size())
        ThrowParameterError(__LINE__, "ContributingLUs has " + std::to_string(values.ContributingLUs.size()) +
                                          " neighbourhoods, but should have at least " +
                                          std::to_string(values.Neighborhoods.size()) + ".");
    // A regression starts with its constant; a row without one has no regression to write.
    const std::vector<std::vector<double>>& regressions = values.SuitabilityRegressionParameters;
    for (std::size_t k = 0; k < regressions.size(); ++k)
    {
        if (regressions[k].empty())
            ThrowParameterError(__LINE__, "SuitabilityRegressionParameters[" + std::to_string(k) +
                                              "] has 0 regression parameters, but should have at least 1.");
    }
    RegionFileName(values);
}

int HxParceliaInputFiles::YearSpan(const HxMainParceliaSettings& settings)
{
    // The program allocates the years after the start year up to the end year; an end year before
    // the start year would ask for a negative number of years. Both years may be any int, so their
    // difference is taken in 64 bits.
    const std::int64_t span = static_cast<std::int64_t>(settings.EndYear) - settings.StartYear;
    if (span < 0)
        ThrowParameterError(__LINE__, "MainSettings has the end year " + std::to_string(settings.EndYear) +
                                          ", but should have an end year from its start year " +
                                          std::to_string(settings.StartYear) + " on.");
    if (span > MaxYearSpan)
        ThrowParameterError(__LINE__, "MainSettings has the start year " +
                                          std::to_string(settings.StartYear) + " and the end year " +
                                          std::to_string(settings.EndYear) + ", " + std::to_string(span) +
                                          " years apart, but should have at most " +
                                          std::to_string(MaxYearSpan) + " years from start to end.");
    return static_cast<int>(span);
}

std::string HxParceliaInputFiles::RegionFileName(const HxParceliaInputValues& values)
{
    const int selected = values.SelectedExclusionLayer;
    if (selected == -1)
        return "region.asc";
    const std::vector<HxExclusionLayer>& layers = values.ExclusionLayers;
    if (selected < 0 || static_cast<std::size_t>(selected) >= layers.size())
        ThrowParameterError(__LINE__, "SelectedExclusionLayer has the value " + std::to_string(selected) +
                                          ", but should be -1 (the region map) or the index of one of the " +
                                          std::to_string(layers.size()) + " ExclusionLayers.");
    // The map is copied into the working folder under this name: it must name a file there.
    const HxFileName& map = layers[static_cast<std::size_t>(selected)].Filename;
    const std::string leaf = map.IsNoFile() ? std::string() : fs::path(map.GetNative()).filename().string();
    if (leaf.empty() || leaf == "." || leaf == "..")
        ThrowParameterError(__LINE__, "ExclusionLayers[" + std::to_string(selected) + "] has the map '" +
                                          LandweaveLib::EscapeControlCharacters(map.GetDisplayName()) +
                                          "', which does not name a file.");
    return leaf;
}

std::string HxParceliaInputFiles::SuitabilityFileName(std::size_t index)
{
    return "sc1gr" + std::to_string(index) + MapSuffix;
}

std::string HxParceliaInputFiles::AreaRestrictionFileName(std::size_t index)
{
    return AreaRestrictionPrefix + std::to_string(index) + MapSuffix;
}

std::vector<std::vector<double>> HxParceliaInputFiles::NeighbourhoodKernel(const std::vector<double>& rings)
{
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(rings.size());
    std::vector<std::vector<double>> kernel(static_cast<std::size_t>(2 * n + 1),
                                            std::vector<double>(static_cast<std::size_t>(2 * n + 1)));
    for (std::ptrdiff_t r = 0; r <= 2 * n; ++r)
    {
        for (std::ptrdiff_t c = 0; c <= 2 * n; ++c)
        {
            const std::ptrdiff_t ring = std::max(std::abs(r - n), std::abs(c - n));
            kernel[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
                ring == 0 ? 1.0 : rings[static_cast<std::size_t>(ring - 1)];
        }
    }
    return kernel;
}

void HxParceliaInputFiles::Write(const HxParceliaInputValues& values) const
{
    Check(values);
    // The folder is the program's: a link at the name of one of its files was planted there, and
    // the file written takes its place instead of going where it points (a project's own map).
    const LandweaveLib::IO::HxReplaceLinksScope replaceLinks;
    // Without a folder of its own the files would land wherever the process happens to be.
    if (m_WorkingFolder.empty())
        ThrowParameterError(__LINE__,
                            "WorkingDirectory names no folder for the input files of the allocation "
                            "program.");
    // A new working folder is made here rather than left to the first map copy, so that the text
    // files written before it are not lost.
    if (!fs::is_directory(m_WorkingFolder))
        CreateFolders(m_WorkingFolder);

    // The text files follow from the values alone: while they are those of the last writing, a
    // file that still holds what that writing gave it is not expanded again.
    const bool sameValues = m_Memory->textValues && SameTextValues(*m_Memory->textValues, values);
    m_Memory->textValues.reset();
    const HxMainParceliaSettings& settings = values.MainSettings;
    const int landSystems = static_cast<int>(values.LandSystems.size());
    const int services = static_cast<int>(values.LandSystemServices.size());

    WriteFromTemplate(sameValues, "allow.txt", [&](HxTemplate& dictionary) {
            dictionary.SetValue("NB", AsTexts(values.ConversionMatrix));
    });
    WriteFromTemplate(sameValues, "main.1", [&](HxTemplate& dictionary) {
            dictionary.SetValue("N_LAND_USE_TYPES", landSystems);
            dictionary.SetValue("N_REGIONS", settings.NRegions);
            dictionary.SetValue("MAX_INDEPENDENT_VARIABLES", settings.MaxIndependentVariables);
            dictionary.SetValue("TOTAL_NR_DRIVING_FACTORS", static_cast<int>(values.SuitabilityLayers.size()));
            dictionary.SetValue("N_DEMAND_TYPES", services);
            dictionary.SetValue("N_ROWS", settings.NRows);
            dictionary.SetValue("N_COLS", settings.NCols);
            dictionary.SetValue("CELLSIZE", settings.Cellsize);
            dictionary.SetValue("XLL_COORDINATE", settings.XllCoordinate);
            dictionary.SetValue("YLL_COORDINATE", settings.YllCoordinate);
            std::vector<int> types(static_cast<std::size_t>(landSystems));
            for (int k = 0; k < landSystems; ++k)
                types[static_cast<std::size_t>(k)] = k;
            dictionary.SetValue("LU_SYSTEM_TYPES", types);
            dictionary.SetValue("LU_SYSTEM_ELASTICITY", values.ElasticityParameters);
            dictionary.SetValue("DEMAND_TYPE_WEIGHTS",
                                std::vector<double>(static_cast<std::size_t>(services), 1.0));
            dictionary.SetValue("ITERATION_MODE", settings.IterationMode);
            dictionary.SetValue("MAX_AVG_DIFF_DEMAND_ALLOWED", settings.MaxAvgDiffDemandAllowed);
            dictionary.SetValue("MAX_INDIVIDUAL_DIFF_DEMAND_ALLOWED", settings.MaxIndividualDiffDemandAllowed);
            dictionary.SetValue("START_YEAR", settings.StartYear);
            dictionary.SetValue("END_YEAR", settings.EndYear);
            dictionary.SetValue("N_CHANGING_DRIVER_NUMBERS", 0);
            dictionary.SetValue("OUTPUT_TYPE", settings.OutputType);
            dictionary.SetValue("REGION_SPECIFIC_REGRESSION_CHOICE", settings.RegionSpecificRegressionChoice);
            dictionary.SetValue("INIT_LAND_USE_HISTORY", settings.InitLandUseHistory);
            dictionary.SetValue("INIT_LAND_USE_HISTORY_YEARS", settings.InitLandUseHistoryYears);
            dictionary.SetValue("NEIGHBOURHOOD_CALCULATION_MODE", settings.NeighbourhoodCalculationMode);
            dictionary.SetValue("NEIGHBOURHOOD_FUNCTIONS_ENABLED", settings.NeighbourhoodFunctionsEnabled);
            dictionary.SetValue("LOCATION_SPECIFIC_ADDITION", settings.LocationSpecificAddition);
            dictionary.SetValue("DYNAMIC_LUSMATRIX", settings.DynamicLusmatrix);
            dictionary.SetValue("WRITE_OUTPUTS", settings.WriteOutputs);
            dictionary.SetValue("SEED", settings.Seed);
            dictionary.SetValue("LUS_CONV_MAP", settings.LusConvMap);
    });
    WriteFromTemplate(sameValues, "demand.in1", [&](HxTemplate& dictionary) {
            const int years = YearSpan(settings) + 1;
            dictionary.SetValue("N_YEARS", years);
            // One row per year: rows beyond the end year are left out, missing ones written empty.
            std::vector<std::vector<double>> demand = values.Demand;
            demand.resize(static_cast<std::size_t>(years));
            dictionary.SetValue("DEMAND", demand);
    });
    WriteFromTemplate(sameValues, "neighmat.txt", [&](HxTemplate& dictionary) {
            dictionary.SetValue("NEIGHBORHOOD_WEIGHT", values.NeighborhoodWeights);
            for (std::size_t k = 0; k < values.Neighborhoods.size(); ++k)
            {
                const std::vector<double>& rings = values.Neighborhoods[k];
                const std::vector<int>& contributing = values.ContributingLUs[k];
                HxTemplate* neighbourhood = dictionary.CreateSubTemplate("NEIGHBORHOODS");
                neighbourhood->SetValue("N_CONTRIBUTING", static_cast<int>(contributing.size()));
                neighbourhood->SetValue("CONTRIBUTING_LUS", contributing);
                neighbourhood->SetValue("RADIUS", static_cast<int>(rings.size()));
                neighbourhood->SetValue("WEIGHT", NeighbourhoodKernel(rings));
            }
    });
    WriteFromTemplate(sameValues, "alloc1.reg", [&](HxTemplate& dictionary) {
            for (std::size_t k = 0; k < values.SuitabilityRegressionParameters.size(); ++k)
            {
                const std::vector<double>& row = values.SuitabilityRegressionParameters[k];
                HxTemplate* regression = dictionary.CreateSubTemplate("REGRESSION");
                regression->SetValue("LU_ID", static_cast<int>(k));
                regression->SetValue("CONSTANT", row[0]);
                // NaN is not equal to 0.0 and so counts as a coefficient.
                const int factors = static_cast<int>(
                    std::count_if(row.begin() + 1, row.end(), [](double value) { return !(value == 0.0); }));
                if (factors == 0)
                {
                    // The program expects at least one term; a zero coefficient adds nothing.
                    regression->SetValue("N_FACTORS", 1);
                    HxTemplate* coefficient = regression->CreateSubTemplate("COEFFICIENTS");
                    coefficient->SetValue("COEFFICIENT", 0);
                    coefficient->SetValue("FACTOR_NR", 0);
                    continue;
                }
                regression->SetValue("N_FACTORS", factors);
                for (std::size_t j = 1; j < row.size(); ++j)
                {
                    if (row[j] == 0.0)
                        continue;
                    HxTemplate* coefficient = regression->CreateSubTemplate("COEFFICIENTS");
                    coefficient->SetValue("COEFFICIENT", row[j]);
                    coefficient->SetValue("FACTOR_NR", static_cast<int>(j - 1));
                }
            }
    });
    WriteFromTemplate(sameValues, "alloc2.reg", [&](HxTemplate& dictionary) {
            const int neighbourhoods = static_cast<int>(values.ContributingLUs.size());
            for (int k = 0; k < neighbourhoods; ++k)
            {
                const std::vector<int>& contributing = values.ContributingLUs[static_cast<std::size_t>(k)];
                HxTemplate* regression = dictionary.CreateSubTemplate("REGRESSION");
                regression->SetValue("LU_ID", k);
                regression->SetValue("CONSTANT", 0);
                regression->SetValue("N_FACTORS", neighbourhoods);
                for (int i = 0; i < neighbourhoods; ++i)
                {
                    const bool contributes =
                        std::find(contributing.begin(), contributing.end(), i) != contributing.end();
                    HxTemplate* coefficient = regression->CreateSubTemplate("COEFFICIENTS");
                    coefficient->SetValue("BETA_VAL", contributes ? 1 : 0);
                    coefficient->SetValue("COEFFICIENT", i);
                }
            }
    });

    const std::vector<MapCopy> maps = MapCopies(values);
    const std::size_t layers = values.SuitabilityLayers.size() + values.AreaRestrictionLayers.size();
    for (std::size_t i = 0; i < values.SuitabilityLayers.size(); ++i)
        CopyMap(maps[i]);
    RemoveStaleAreaRestrictions(values.AreaRestrictionLayers.size());
    for (std::size_t i = values.SuitabilityLayers.size(); i < layers; ++i)
        CopyMap(maps[i]);

    WriteFromTemplate(sameValues, "lusmatrix.txt", [&](HxTemplate& dictionary) {
            dictionary.SetValue("LUS", AsTexts(values.LUSOrder));
    });
    WriteFromTemplate(sameValues, "lusconv.txt", [&](HxTemplate& dictionary) {
            dictionary.SetValue("LUSCONV", AsTexts(values.LUSConversion));
    });

    // The region map and the initial land-system map.
    for (std::size_t i = layers; i < maps.size(); ++i)
        CopyMap(maps[i]);
    m_Memory->textValues = values;
}

std::vector<HxParceliaInputFiles::MapCopy>
HxParceliaInputFiles::MapCopies(const HxParceliaInputValues& values)
{
    std::vector<MapCopy> maps;
    for (std::size_t i = 0; i < values.SuitabilityLayers.size(); ++i)
    {
        const HxSuitabilityLayer& layer = values.SuitabilityLayers[i];
        maps.push_back(MapCopy{SuitabilityFileName(i), layer.Filename,
                               LayerMap("suitability layer", SuitabilityLayersPage, layer.Name, i)});
    }
    for (std::size_t j = 0; j < values.AreaRestrictionLayers.size(); ++j)
    {
        const HxAreaRestrictionLayer& layer = values.AreaRestrictionLayers[j];
        maps.push_back(MapCopy{AreaRestrictionFileName(j), layer.Filename,
                               LayerMap("area restriction layer", AreaRestrictionLayersPage, layer.Name, j)});
    }
    const int selected = values.SelectedExclusionLayer;
    if (selected == -1)
    {
        maps.push_back(MapCopy{RegionFileName(values), values.RegionMap,
                               std::string("the normal region map (page \"") + ExclusionLayersPage + "\")"});
    }
    else
    {
        const std::string copy = RegionFileName(values);
        const HxExclusionLayer& layer = values.ExclusionLayers[static_cast<std::size_t>(selected)];
        maps.push_back(MapCopy{copy, layer.Filename,
                               LayerMap("exclusion layer", ExclusionLayersPage, layer.Name,
                                        static_cast<std::size_t>(selected))});
    }
    std::string initial = InitialLandUseMapTitle;
    initial[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(initial[0])));
    maps.push_back(MapCopy{"cov_all.0.asc", values.InitialLandSystemMap,
                           "the " + initial + " (page \"" + LandUseMapsPage + "\")"});
    return maps;
}

void HxParceliaInputFiles::WriteFromTemplate(bool sameValues, const std::string& fileName,
                                             const std::function<void(HxTemplate&)>& fill) const
{
    const fs::path output = m_WorkingFolder / fileName;
    const fs::path templateFile = m_TemplateFolder / (fileName + ".tpl");
    const auto written = m_Memory->texts.find(fileName);
    if (sameValues && written != m_Memory->texts.end() &&
        Digest(templateFile.string()).SameAs(written->second.templateFile) &&
        HoldsAlready(output, written->second.text))
        return;
    if (written != m_Memory->texts.end())
        m_Memory->texts.erase(written);

    HxTemplate dictionary;
    fill(dictionary);
    std::string text;
    if (dictionary.Expand(templateFile, text))
    {
        const HxFileDigest textDigest = HxFileDigest::OfBytes(text.data(), text.size());
        const HxFileDigest templateDigest = Digest(templateFile.string());
        // Most steps give the program the same file as the step before: a file that holds the text
        // already is left, which spares the system writing it out again. Files that change are
        // written anew before every run of the program, so they need not reach the disk before it
        // reads them.
        if (HoldsAlready(output, textDigest))
        {
            m_Memory->texts[fileName] = Memory::Text{templateDigest, textDigest};
            return;
        }
        LandweaveLib::IO::HxFileFailure failure;
        m_Memory->digests.Forget(output.string());
        if (LandweaveLib::IO::WriteFileAtomically(output.string(), text, &failure,
                                                  LandweaveLib::IO::Durability::Scratch))
        {
            m_Memory->texts[fileName] = Memory::Text{templateDigest, textDigest};
            return;
        }
        const std::string file = failure.file.empty() ? output.string() : failure.file;
        HxLandweaveLibException error(InputFilesSourceFile, __LINE__, CreateErrorCode, file);
        error.m_Message = "Cannot create file '" + LandweaveLib::EscapeControlCharacters(file) +
                          "': " + failure.Reason() + ".";
        throw error;
    }
    // A template that is missing or cannot be expanded leaves only its own file out, and the program
    // reports the missing file when it runs; the file of an earlier run must not stand in for it.
    boost::system::error_code error;
    m_Memory->digests.Forget(output.string());
    fs::remove(output, error);
    if (error)
    {
        HxLandweaveLibException failed(InputFilesSourceFile, __LINE__, CreateErrorCode, output.string());
        failed.m_Message = "Cannot create file '" + LandweaveLib::EscapeControlCharacters(output.string()) +
                           "': " + error.message() + ".";
        throw failed;
    }
}

void HxParceliaInputFiles::CopyMap(const MapCopy& copy) const
{
    const HxFileName& map = copy.given;
    const std::string& shown = copy.shown;
    const fs::path destination = m_WorkingFolder / copy.copy;
    // "no_file" is not a file name: copying it would pick up whatever of that name lies in the
    // process's current folder.
    if (map.IsNoFile())
        throw HxLandweaveLibException(InputFilesSourceFile, __LINE__, CopyErrorCode,
                                      CopyFailure(map.GetString(), shown, destination) +
                                          ": no file is given for it.");
    const fs::path source(map.GetNative());
    // The maps rarely change from step to step: a copy that holds the map's bytes already is left.
    const HxFileDigest from = Digest(source.string());
    if (from.state == HxFileDigest::Regular && HoldsAlready(destination, from))
    {
        m_Memory->convertedCopies.erase(destination.string());
        return;
    }
    // A map that was converted while it was as it is now is not converted again: a copy that holds
    // its grid is left, and a copy made of the grid before (in another step's folder) gives a new one.
    const auto known = m_Memory->conversions.find(source.string());
    if (from.state == HxFileDigest::Regular && known != m_Memory->conversions.end() &&
        known->second.source.SameAs(from))
    {
        const Memory::Conversion& conversion = known->second;
        if (HoldsAlready(destination, conversion.converted))
        {
            m_Memory->convertedCopies[destination.string()] = source.string();
            return;
        }
        if (conversion.copy != destination.string() && Holds(conversion.copy, conversion.converted))
        {
            CopyMapFile(conversion.copy, destination, source.string(), shown);
            m_Memory->convertedCopies[destination.string()] = source.string();
            return;
        }
    }

    // The program reads Arc/Info ASCII grids only: a map in another format that the raster library
    // reads (a GeoTIFF) is handed over converted, not as its bytes under a grid's name.
    if (!StartsAsAsciiGrid(source) && LandweaveLib::MapData::GetRasterMapInfo(map).isValid)
    {
        // Converted beside the work, where what a killed conversion leaves is found again
        // (`RemoveStaleConversions`).
        const HxScratchFolder scratch(m_ConversionFolder);
        const fs::path grid = scratch.Path() / "map.asc";
        if (!LandweaveLib::MapData::CopyRasterMap(map, HxFileName(grid)))
        {
            std::string reason = LandweaveLib::MapData::LastRasterLibraryError();
            if (reason.empty())
                reason = "the raster library cannot write it as an Arc/Info ASCII grid";
            if (reason.back() != '.')
                reason += ".";
            throw HxLandweaveLibException(InputFilesSourceFile, __LINE__, CopyErrorCode,
                                          CopyFailure(source.string(), shown, destination) + ": " + reason);
        }
        const HxFileDigest gridDigest = HxFileDigest::Of(grid.string(), false);
        if (!HoldsAlready(destination, gridDigest))
            CopyMapFile(grid, destination, source.string(), shown);
        m_Memory->conversions[source.string()] = Memory::Conversion{from, gridDigest, destination.string()};
        m_Memory->convertedCopies[destination.string()] = source.string();
        return;
    }
    m_Memory->convertedCopies.erase(destination.string());
    CopyMapFile(source, destination, source.string(), shown);
}

std::optional<std::pair<std::string, HxFileDigest>>
HxParceliaInputFiles::Memory::ConvertedFrom(const std::string& path, const HxFileDigest& digest) const
{
    const auto copy = convertedCopies.find(path);
    if (copy == convertedCopies.end())
        return std::nullopt;
    const auto conversion = conversions.find(copy->second);
    if (conversion == conversions.end() || !conversion->second.converted.SameAs(digest) ||
        digest.state != HxFileDigest::Regular)
        return std::nullopt;
    return std::make_pair(copy->second, conversion->second.source);
}

void HxParceliaInputFiles::Memory::TakeConversion(const std::string& path, const HxFileDigest& converted,
                                                  const std::string& source, const HxFileDigest& sourceDigest)
{
    if (converted.state != HxFileDigest::Regular || sourceDigest.state != HxFileDigest::Regular ||
        conversions.count(source) != 0)
        return;
    conversions[source] = Conversion{sourceDigest, converted, path};
    convertedCopies[path] = source;
}

void HxParceliaInputFiles::CopyMapFile(const fs::path& source, const fs::path& destination,
                                       const std::string& given, const std::string& shown) const
{
    // A link at the name goes first: a copy function that takes a link to the source itself for the
    // finished copy would leave it in place.
    const std::optional<HxFileIdentity> found = HxFileIdentity::Of(destination.string(), false);
    if (found && found->kind == HxFileIdentity::Link)
    {
        boost::system::error_code ignored;
        fs::remove(destination, ignored);
    }
    m_Memory->digests.Forget(destination.string());
    try
    {
        m_Copy(source, destination);
    }
    catch (HxException& error)
    {
        // The copy names the files it was given, the first perhaps a grid converted from the map:
        // the user knows the map by the file they gave and by its layer.
        const std::string copied = "Failed copying " +
                                   LandweaveLib::EscapeControlCharacters(source.string()) + " to " +
                                   LandweaveLib::EscapeControlCharacters(destination.string());
        const std::string named = CopyFailure(given, shown, destination);
        if (error.m_Message.compare(0, copied.size(), copied) == 0)
            error.m_Message = named + error.m_Message.substr(copied.size());
        else
            error.PrependMessage(named + ": ");
        throw;
    }
}

HxFileDigest HxParceliaInputFiles::Digest(const std::string& path) const
{
    return m_Memory->digests.Of(path, true);
}

bool HxParceliaInputFiles::Holds(const std::string& path, const HxFileDigest& expected) const
{
    // A link holds nothing: its digest is unreadable where links are not followed.
    return !path.empty() && expected.state == HxFileDigest::Regular &&
           m_Memory->digests.Of(path, false).SameAs(expected);
}

bool HxParceliaInputFiles::HoldsAlready(const fs::path& path, const HxFileDigest& expected) const
{
    // Under the writing's `HxReplaceLinksScope` a file is replaced at its own name, never through a
    // link there. A file that may not be replaced is never taken as written already, so that its
    // writing fails as it always did.
    return Holds(path.string(), expected) && m_Memory->digests.MayBeReplaced(path.string());
}

void HxParceliaInputFiles::RemoveStaleAreaRestrictions(std::size_t count) const
{
    // A folder whose list of names did not change since the last look holds no new stale copies:
    // its times move whenever a name is added, removed or renamed.
    const std::string folder = m_WorkingFolder.string();
    const std::optional<HxFileIdentity> before = HxFileIdentity::Of(folder, true);
    const Memory::Scan& last = m_Memory->scan;
    if (before && last.folder == folder && last.count <= count && last.identity == *before &&
        before->ChangedBefore(last.from))
        return;
    m_Memory->scan = Memory::Scan();
    const LandweaveLib::IO::HxFileMoment from = LandweaveLib::IO::HxFileMoment::Now();

    std::vector<fs::path> stale;
    boost::system::error_code error;
    for (fs::directory_iterator entry(m_WorkingFolder, error), end; !error && entry != end;
         entry.increment(error))
    {
        // The name first: the folder also holds the program's yearly maps, whose kind is not asked.
        std::size_t number = 0;
        if (!AreaRestrictionNumber(entry->path().filename().string(), number) || number < count)
            continue;
        const fs::file_status status = entry->symlink_status();
        if (fs::is_regular_file(status) || fs::is_symlink(status))
            stale.push_back(entry->path());
    }
    for (const fs::path& file : stale)
    {
        m_Memory->digests.Forget(file.string());
        fs::remove(file);
    }
    const std::optional<HxFileIdentity> after = HxFileIdentity::Of(folder, true);
    if (!error && after)
        m_Memory->scan = Memory::Scan{folder, *after, from, count};
}

} // namespace Parcelia
