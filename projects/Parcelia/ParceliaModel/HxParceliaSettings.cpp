/*
 * Moves the land-system model's settings records to and from XML, hands out and replaces the files
 * that the layer records name, and defines the records' special members. Each `OnRead` or
 * `OnWrite` opens a struct reader or writer under the record's element name and passes it the
 * members paired with their XML names. The three layer types forward to shared templates, and the
 * main settings use one member list for both directions. `GetExternalFileNames` and
 * `SetExternalFileNames` work as a pair through the descriptions "map" and "legend". Readers fill
 * the caller's record in place, so a read that answers false may already have changed some
 * members.
 */
#include "ParceliaModel/HxParceliaSettings.h"

#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveSDK/HxParameterValueSpecialisations.h"
#include "LandweaveSDK/HxXMLStructIO.h"
#include "LandweaveSDK/HxXMLValueIO.h"

#include <boost/filesystem/operations.hpp>

#include <type_traits>

using LandweaveLib::File::HxFileName;
using LandweaveLib::File::HxFileNameCollection;
using xercesc::DOMElement;

namespace Parcelia
{

namespace
{

// Used by both the reader and the writer of `HxSampleSettings`; with another name, the flags in
// stored projects would no longer be found.
const char* const kSuitabilityMaps = "SuitabilityMaps";

// The three layer records share one layout and so one reader and one writer; only the record
// element's name differs. Members go in the order Filename, Name, Legend.
template <class Layer> bool ReadLayer(const DOMElement* element, Layer& value, const char* recordName)
{
    HxXMLStructReader reader(element, recordName);
    // `Filename` and `Legend` are file names and `Name` is text, so the type of each member picks
    // how its value is parsed.
    return ReadXMLStructMembers(reader, MakeXMLStructMember("Filename", value.Filename),
                                MakeXMLStructMember("Name", value.Name),
                                MakeXMLStructMember("Legend", value.Legend));
}

template <class Layer> bool WriteLayer(DOMElement* element, const Layer& value, const char* recordName)
{
    HxXMLStructWriter writer(element, recordName);
    // These member names must match those in `ReadLayer`, since the reader answers false for a
    // member it cannot find.
    return WriteXMLStructMembers(writer, MakeXMLStructMember("Filename", value.Filename),
                                 MakeXMLStructMember("Name", value.Name),
                                 MakeXMLStructMember("Legend", value.Legend));
}

// These descriptions are the keys by which `TakeLayerFiles` finds the entries that `LayerFiles`
// made, so both functions must use the same two.
const char* const kMapFile = "map";
const char* const kLegendFile = "legend";

// The layers' files: one rule for the three records.
template <class Layer> HxFileNameCollection LayerFiles(const Layer& layer)
{
    HxFileNameCollection files(kMapFile, layer.Filename);
    // A layer without a legend yields one entry and a layer with one yields two, so a caller that
    // renames the listed files invents no legend for a layer that has none.
    if (!layer.Legend.IsNoFile())
        files.AddItem(kLegendFile, layer.Legend);
    return files;
}

// Takes the map first and the legend second, and answers true when either changed the layer. If
// the legend's copy throws, the map's new name has already been taken while the legend keeps its
// old one.
template <class Layer> bool TakeLayerFiles(const HxFileNameCollection& files, Layer& layer)
{
    const bool map = LandweaveLib::MapData::TakeRasterMapFile(files, kMapFile, layer.Filename);
    const HxFileName& legend = files.GetFileName(kLegendFile);
    // With no new legend, or the name the layer already has, only the map decides the answer. An
    // absent legend therefore leaves the current one in place rather than clearing it, and a
    // legend is never copied onto its own name.
    if (legend.IsNoFile() || legend == layer.Legend)
        return map;
    // The overload with an error code does not throw, so a legend whose state cannot be determined
    // counts as no regular file and just gets its new name.
    boost::system::error_code error;
    if (!files.IsInPlace() && !layer.Legend.IsNoFile() &&
        boost::filesystem::is_regular_file(layer.Legend.GetPath(), error))
        LandweaveLib::IO::HxCopyFile(layer.Legend.GetPath(), legend.GetPath());
    // The name changes only after the copy, because the old name is the copy's source and must
    // survive a copy that throws.
    layer.Legend = legend;
    return true;
}

// The main settings' members in their stored order, bound to `io`'s record; `Settings` is the record,
// const for writing.
template <class IO, class Settings> bool TransferMainSettings(IO& io, Settings& v)
{
    // Turns the one member list below into either a read or a write, depending on the type of
    // `io`.
    auto transfer = [&io](auto&&... members)
    {
        // The choice has to be made at compile time: the branch not taken is discarded, so the
        // writer's call is never compiled with a reader, nor the reader's with a writer and const
        // members.
        if constexpr (std::is_same_v<IO, HxXMLStructReader>)
            return ReadXMLStructMembers(io, members...);
        else
            return WriteXMLStructMembers(io, members...);
    };
    // A member added to this list is both read and written, but `operator==` keeps a list of its
    // own and needs it too. Reading is strict, so a stored record that lacks the new member makes
    // `OnRead` answer false.
    return transfer(MakeXMLStructMember("NRegions", v.NRegions),
                    MakeXMLStructMember("MaxIndependentVariables", v.MaxIndependentVariables),
                    MakeXMLStructMember("NRows", v.NRows), MakeXMLStructMember("NCols", v.NCols),
                    MakeXMLStructMember("Cellsize", v.Cellsize),
                    MakeXMLStructMember("XllCoordinate", v.XllCoordinate),
                    MakeXMLStructMember("YllCoordinate", v.YllCoordinate),
                    MakeXMLStructMember("IterationMode", v.IterationMode),
                    MakeXMLStructMember("MaxAvgDiffDemandAllowed", v.MaxAvgDiffDemandAllowed),
                    MakeXMLStructMember("MaxIndividualDiffDemandAllowed", v.MaxIndividualDiffDemandAllowed),
                    MakeXMLStructMember("StartYear", v.StartYear), MakeXMLStructMember("EndYear", v.EndYear),
                    MakeXMLStructMember("OutputType", v.OutputType),
                    MakeXMLStructMember("RegionSpecificRegressionChoice", v.RegionSpecificRegressionChoice),
                    MakeXMLStructMember("InitLandUseHistory", v.InitLandUseHistory),
                    MakeXMLStructMember("InitLandUseHistoryYears", v.InitLandUseHistoryYears),
                    MakeXMLStructMember("NeighbourhoodCalculationMode", v.NeighbourhoodCalculationMode),
                    MakeXMLStructMember("StartAge", v.StartAge),
                    MakeXMLStructMember("NeighbourhoodFunctionsEnabled", v.NeighbourhoodFunctionsEnabled),
                    MakeXMLStructMember("LocationSpecificAddition", v.LocationSpecificAddition),
                    MakeXMLStructMember("DynamicLusmatrix", v.DynamicLusmatrix),
                    MakeXMLStructMember("WriteOutputs", v.WriteOutputs), MakeXMLStructMember("Seed", v.Seed),
                    MakeXMLStructMember("LusConvMap", v.LusConvMap));
}

} // namespace

// Special members. They are defined here, not in the header, so that the user-interface plug-in
// copies and destroys records through this library.

HxLandSystemService::HxLandSystemService() = default;
// Not explicit, so a plain string converts to a service; its legend starts empty.
HxLandSystemService::HxLandSystemService(const std::string& name) : Name(name) {}
// Declaring the copy members and the destructor suppresses the implicit moves, so a temporary
// service is copied, not moved.
HxLandSystemService::HxLandSystemService(const HxLandSystemService& other) = default;
HxLandSystemService::~HxLandSystemService() = default;
HxLandSystemService& HxLandSystemService::operator=(const HxLandSystemService& other) = default;

// Without this overload, assigning a string would convert it to a temporary service and copy that,
// which would empty the legend. With it, a service named "A" with legend "x" that is assigned "B"
// keeps "x".
HxLandSystemService& HxLandSystemService::operator=(const std::string& name)
{
    Name = name;
    return *this;
}

// The three layer types declare the same four special members, so one macro defines them all; it
// is undefined again right after its last use.
#define PARCELIA_LAYER_SPECIAL_MEMBERS(Layer)                                                                \
    Layer::Layer() = default;                                                                                \
    Layer::Layer(const Layer& other) = default;                                                              \
    Layer::~Layer() = default;                                                                               \
    Layer& Layer::operator=(const Layer& other) = default;

PARCELIA_LAYER_SPECIAL_MEMBERS(HxSuitabilityLayer)
PARCELIA_LAYER_SPECIAL_MEMBERS(HxExclusionLayer)
PARCELIA_LAYER_SPECIAL_MEMBERS(HxAreaRestrictionLayer)

#undef PARCELIA_LAYER_SPECIAL_MEMBERS

HxSampleSettings::HxSampleSettings()
    : PctObservations(0), SampleDistance(0), ExcludeNoData(false), BalancedSample(false)
{
}

// The copy includes the flags in `SuitabilityMaps`, although `CompareParameterValues` ignores
// them: two samples can count as the same parameter value and still hold different flags.
HxSampleSettings::HxSampleSettings(const HxSampleSettings& other) = default;
HxSampleSettings::~HxSampleSettings() = default;
HxSampleSettings& HxSampleSettings::operator=(const HxSampleSettings& other) = default;

bool HxMainParceliaSettings::operator==(const HxMainParceliaSettings& other) const
{
    // Doubles are compared without a tolerance, so cell sizes of 1000.0 and 1000.0001 make two
    // records differ. `CompareParameterValues` relies on this result, so a member left out here
    // could change without the parameter counting as changed.
    return NRegions == other.NRegions && MaxIndependentVariables == other.MaxIndependentVariables &&
           NRows == other.NRows && NCols == other.NCols && Cellsize == other.Cellsize &&
           XllCoordinate == other.XllCoordinate && YllCoordinate == other.YllCoordinate &&
           IterationMode == other.IterationMode && MaxAvgDiffDemandAllowed == other.MaxAvgDiffDemandAllowed &&
           MaxIndividualDiffDemandAllowed == other.MaxIndividualDiffDemandAllowed &&
           StartYear == other.StartYear && EndYear == other.EndYear && OutputType == other.OutputType &&
           RegionSpecificRegressionChoice == other.RegionSpecificRegressionChoice &&
           InitLandUseHistory == other.InitLandUseHistory &&
           InitLandUseHistoryYears == other.InitLandUseHistoryYears &&
           NeighbourhoodCalculationMode == other.NeighbourhoodCalculationMode && StartAge == other.StartAge &&
           NeighbourhoodFunctionsEnabled == other.NeighbourhoodFunctionsEnabled &&
           LocationSpecificAddition == other.LocationSpecificAddition &&
           DynamicLusmatrix == other.DynamicLusmatrix && WriteOutputs == other.WriteOutputs &&
           Seed == other.Seed && LusConvMap == other.LusConvMap;
}

// Value overloads.

bool OnRead(const DOMElement* element, HxLandSystemService& value)
{
    HxXMLStructReader reader(element, "LandSystemService");
    // `Legend` is plain text here, unlike in the layer records, where the member of that name is a
    // file name.
    return ReadXMLStructMembers(reader, MakeXMLStructMember("Name", value.Name),
                                MakeXMLStructMember("Legend", value.Legend));
}

bool OnWrite(DOMElement* element, const HxLandSystemService& value)
{
    HxXMLStructWriter writer(element, "LandSystemService");
    return WriteXMLStructMembers(writer, MakeXMLStructMember("Name", value.Name),
                                 MakeXMLStructMember("Legend", value.Legend));
}

bool OnRead(const DOMElement* element, HxSuitabilityLayer& value)
{
    // The record name must be the one the matching `OnWrite` passes, as it is all that tells the
    // three layer records apart in XML.
    return ReadLayer(element, value, "SuitabilityLayer");
}

bool OnWrite(DOMElement* element, const HxSuitabilityLayer& value)
{
    return WriteLayer(element, value, "SuitabilityLayer");
}

bool OnRead(const DOMElement* element, HxExclusionLayer& value)
{
    return ReadLayer(element, value, "ExclusionLayer");
}

bool OnWrite(DOMElement* element, const HxExclusionLayer& value)
{
    return WriteLayer(element, value, "ExclusionLayer");
}

bool OnRead(const DOMElement* element, HxAreaRestrictionLayer& value)
{
    return ReadLayer(element, value, "AreaRestrictionLayer");
}

bool OnWrite(DOMElement* element, const HxAreaRestrictionLayer& value)
{
    return WriteLayer(element, value, "AreaRestrictionLayer");
}

// The shared templates are local to this source file, so each layer type needs its own exported
// overload for the parameter templates to find.
HxFileNameCollection GetExternalFileNames(const HxSuitabilityLayer& layer)
{
    return LayerFiles(layer);
}

bool SetExternalFileNames(const HxFileNameCollection& files, HxSuitabilityLayer& layer)
{
    return TakeLayerFiles(files, layer);
}

HxFileNameCollection GetExternalFileNames(const HxExclusionLayer& layer)
{
    return LayerFiles(layer);
}

bool SetExternalFileNames(const HxFileNameCollection& files, HxExclusionLayer& layer)
{
    return TakeLayerFiles(files, layer);
}

HxFileNameCollection GetExternalFileNames(const HxAreaRestrictionLayer& layer)
{
    return LayerFiles(layer);
}

bool SetExternalFileNames(const HxFileNameCollection& files, HxAreaRestrictionLayer& layer)
{
    return TakeLayerFiles(files, layer);
}

// "SuitabilityMaps" belongs to the element the caller gives, not to the record element: a sample
// written into an element of another name keeps its flags beside the "SampleSettings" child, where
// stored projects have them.
bool OnRead(const DOMElement* element, HxSampleSettings& value)
{
    // When the given element is itself named "SampleSettings", the scalars and the flags share it;
    // otherwise the reader goes down to the child of that name while the search for the flags
    // stays at `element`.
    HxXMLStructReader reader(element, "SampleSettings");
    if (!ReadXMLStructMembers(reader, MakeXMLStructMember("PctObservations", value.PctObservations),
                              MakeXMLStructMember("SampleDistance", value.SampleDistance),
                              MakeXMLStructMember("ExcludeNoData", value.ExcludeNoData),
                              MakeXMLStructMember("BalancedSample", value.BalancedSample)))
        return false;
    const DOMElement* maps = LandweaveSDK::XMLValueIO::FindChildElement(element, kSuitabilityMaps);
    if (maps == nullptr)
    {
        // The scalars have already been stored in `value` by now; the note records which child was
        // missing and under which element.
        LandweaveLib::XML::NoteMissingXmlElement(element, kSuitabilityMaps);
        return false;
    }
    // The flags are a list, not a record, so this call goes to a list overload that the header's
    // using-declarations keep visible in this namespace.
    return OnRead(maps, value.SuitabilityMaps);
}

bool OnWrite(DOMElement* element, const HxSampleSettings& value)
{
    HxXMLStructWriter writer(element, "SampleSettings");
    if (!WriteXMLStructMembers(writer, MakeXMLStructMember("PctObservations", value.PctObservations),
                               MakeXMLStructMember("SampleDistance", value.SampleDistance),
                               MakeXMLStructMember("ExcludeNoData", value.ExcludeNoData),
                               MakeXMLStructMember("BalancedSample", value.BalancedSample)))
        return false;
    // Appended to `element` and not to the writer's record element, so that `OnRead` finds it
    // where it looks.
    DOMElement* maps = LandweaveSDK::XMLValueIO::AppendChildElement(element, kSuitabilityMaps);
    return OnWrite(maps, value.SuitabilityMaps);
}

bool OnRead(const DOMElement* element, HxMainParceliaSettings& value)
{
    HxXMLStructReader reader(element, "MainSettings");
    // The reader's type selects the reading branch in `TransferMainSettings`.
    return TransferMainSettings(reader, value);
}

bool OnWrite(DOMElement* element, const HxMainParceliaSettings& value)
{
    HxXMLStructWriter writer(element, "MainSettings");
    // `value` is const, so `Settings` is deduced as a const record and the shared member list
    // binds to it without being able to change it.
    return TransferMainSettings(writer, value);
}

} // namespace Parcelia
