#pragma once

// The land-system model's structured settings. The model block holds them as parameter values and
// the model's user-interface plug-in gets them through the block's interface ports, so the member
// order and the member types are part of the interface between ParceliaModel.so and that plug-in.
// The special members are defined in ParceliaModel.so (except those of HxMainParceliaSettings), so
// both libraries copy and destroy records the same way.

#include "ParceliaModel/ParceliaModelExport.h"

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxFileNameCollection.h"
#include "LandweaveSDK/HxXMLValueIO.h"

#include <xercesc/dom/DOMElement.hpp>

#include <string>
#include <vector>

namespace Parcelia
{

/// A land-system service: its name and its legend, kept as text. XML: "LandSystemService" with
/// "Name", "Legend".
struct HxLandSystemService
{
    PARCELIA_MODEL_EXPORT HxLandSystemService();
    PARCELIA_MODEL_EXPORT HxLandSystemService(const std::string& name);
    PARCELIA_MODEL_EXPORT HxLandSystemService(const HxLandSystemService& other);
    PARCELIA_MODEL_EXPORT ~HxLandSystemService();
    PARCELIA_MODEL_EXPORT HxLandSystemService& operator=(const HxLandSystemService& other);
    /// Renames the service; the legend stays.
    PARCELIA_MODEL_EXPORT HxLandSystemService& operator=(const std::string& name);

    std::string Name;
    std::string Legend;
};

/// A suitability layer: a map file, the legend file of that map and the layer's name; both files
/// start as no file. XML: "SuitabilityLayer" with "Filename", "Name", "Legend".
struct HxSuitabilityLayer
{
    PARCELIA_MODEL_EXPORT HxSuitabilityLayer();
    PARCELIA_MODEL_EXPORT HxSuitabilityLayer(const HxSuitabilityLayer& other);
    PARCELIA_MODEL_EXPORT ~HxSuitabilityLayer();
    PARCELIA_MODEL_EXPORT HxSuitabilityLayer& operator=(const HxSuitabilityLayer& other);

    LandweaveLib::File::HxFileName Filename;
    LandweaveLib::File::HxFileName Legend;
    std::string Name;
};

/// An exclusion layer; the layout of `HxSuitabilityLayer`. XML: "ExclusionLayer".
struct HxExclusionLayer
{
    PARCELIA_MODEL_EXPORT HxExclusionLayer();
    PARCELIA_MODEL_EXPORT HxExclusionLayer(const HxExclusionLayer& other);
    PARCELIA_MODEL_EXPORT ~HxExclusionLayer();
    PARCELIA_MODEL_EXPORT HxExclusionLayer& operator=(const HxExclusionLayer& other);

    LandweaveLib::File::HxFileName Filename;
    LandweaveLib::File::HxFileName Legend;
    std::string Name;
};

/// An area-restriction layer; the layout of `HxSuitabilityLayer`. XML: "AreaRestrictionLayer".
struct HxAreaRestrictionLayer
{
    PARCELIA_MODEL_EXPORT HxAreaRestrictionLayer();
    PARCELIA_MODEL_EXPORT HxAreaRestrictionLayer(const HxAreaRestrictionLayer& other);
    PARCELIA_MODEL_EXPORT ~HxAreaRestrictionLayer();
    PARCELIA_MODEL_EXPORT HxAreaRestrictionLayer& operator=(const HxAreaRestrictionLayer& other);

    LandweaveLib::File::HxFileName Filename;
    LandweaveLib::File::HxFileName Legend;
    std::string Name;
};

/// How the desktop names the places of the block's maps, so that messages name a map where the user
/// finds it: the captions of the pages that list the layers and hold the initial land-system map,
/// and that map's title there.
inline constexpr char SuitabilityLayersPage[] = "Suitability layers";
inline constexpr char ExclusionLayersPage[] = "Exclusion layers";
inline constexpr char AreaRestrictionLayersPage[] = "Area restriction layers";
inline constexpr char LandUseMapsPage[] = "Land use maps";
inline constexpr char InitialLandUseMapTitle[] = "Initial land use map";

/// The map sample of the regression analysis. `SuitabilityMaps` holds one flag per suitability layer,
/// in the layers' order: whether that layer's map is sampled. XML: "SampleSettings" with
/// "PctObservations", "SampleDistance", "ExcludeNoData", "BalancedSample"; "SuitabilityMaps" is a
/// child of the element given to `OnRead`/`OnWrite`, beside the record element when the two differ.
struct HxSampleSettings
{
    PARCELIA_MODEL_EXPORT HxSampleSettings();
    PARCELIA_MODEL_EXPORT HxSampleSettings(const HxSampleSettings& other);
    PARCELIA_MODEL_EXPORT ~HxSampleSettings();
    PARCELIA_MODEL_EXPORT HxSampleSettings& operator=(const HxSampleSettings& other);

    int PctObservations;
    int SampleDistance;
    bool ExcludeNoData;
    bool BalancedSample;
    std::vector<bool> SuitabilityMaps;
};

/// The main settings of a model run. XML: "MainSettings" with one child per member, in member order.
/// Its special members are the implicit member-wise ones.
struct HxMainParceliaSettings
{
    /// True when all members are equal; doubles compare by value, so a NaN member makes two records
    /// unequal.
    PARCELIA_MODEL_EXPORT bool operator==(const HxMainParceliaSettings& other) const;
    bool operator!=(const HxMainParceliaSettings& other) const { return !(*this == other); }

    int NRegions = 0;
    int MaxIndependentVariables = 0;
    int NRows = 0;
    int NCols = 0;
    double Cellsize = 0.0;
    double XllCoordinate = 0.0;
    double YllCoordinate = 0.0;
    int IterationMode = 0;
    double MaxAvgDiffDemandAllowed = 0.0;
    double MaxIndividualDiffDemandAllowed = 0.0;
    int StartYear = 0;
    int EndYear = 0;
    int OutputType = 0;
    int RegionSpecificRegressionChoice = 0;
    int InitLandUseHistory = 0;
    int InitLandUseHistoryYears = 0;
    int NeighbourhoodCalculationMode = 0;
    int StartAge = 0;
    int NeighbourhoodFunctionsEnabled = 0;
    int LocationSpecificAddition = 0;
    int DynamicLusmatrix = 0;
    bool WriteOutputs = false;
    int Seed = 0;
    std::string LusConvMap;
};

// The value overloads of the scalars and lists stay visible beside the records' own inside this
// namespace, where the records' overloads would otherwise hide them.
using ::OnRead;
using ::OnWrite;

// Value overloads. Each record is read from, and written into, the given element when it bears the
// record's name, otherwise a child element of that name. A reader answers false when a member is
// missing or does not parse (the other members are still read); a writer answers false when a
// member's text cannot be formed.

PARCELIA_MODEL_EXPORT bool OnRead(const xercesc::DOMElement* element, HxLandSystemService& value);
PARCELIA_MODEL_EXPORT bool OnWrite(xercesc::DOMElement* element, const HxLandSystemService& value);
PARCELIA_MODEL_EXPORT bool OnRead(const xercesc::DOMElement* element, HxSuitabilityLayer& value);
PARCELIA_MODEL_EXPORT bool OnWrite(xercesc::DOMElement* element, const HxSuitabilityLayer& value);
PARCELIA_MODEL_EXPORT bool OnRead(const xercesc::DOMElement* element, HxExclusionLayer& value);
PARCELIA_MODEL_EXPORT bool OnWrite(xercesc::DOMElement* element, const HxExclusionLayer& value);
PARCELIA_MODEL_EXPORT bool OnRead(const xercesc::DOMElement* element, HxAreaRestrictionLayer& value);
PARCELIA_MODEL_EXPORT bool OnWrite(xercesc::DOMElement* element, const HxAreaRestrictionLayer& value);
/// Reads the four scalar members first; only when all of them succeeded is "SuitabilityMaps" read,
/// and a missing "SuitabilityMaps" fails. After a failed scalar the flags stay as they were.
PARCELIA_MODEL_EXPORT bool OnRead(const xercesc::DOMElement* element, HxSampleSettings& value);
/// Writes "SuitabilityMaps" only when the four scalar members were written.
PARCELIA_MODEL_EXPORT bool OnWrite(xercesc::DOMElement* element, const HxSampleSettings& value);
PARCELIA_MODEL_EXPORT bool OnRead(const xercesc::DOMElement* element, HxMainParceliaSettings& value);
PARCELIA_MODEL_EXPORT bool OnWrite(xercesc::DOMElement* element, const HxMainParceliaSettings& value);

// External file names of the layer records, found by argument-dependent lookup from the parameter
// templates: the layer's map, described "map" (also when it names no file), and its legend file,
// described "legend" (only when set). Given new names, the map is copied there as a raster map
// parameter's is (`LandweaveLib::MapData::TakeRasterMapFile`: converted when the extension names
// another format) and an existing legend file byte for byte, unless the files are in place; a legend
// file that does not exist only gives its name. A failed copy raises `HxLandweaveLibException` and
// leaves that file's name as it was. `SetExternalFileNames` answers whether the layer changed.

PARCELIA_MODEL_EXPORT LandweaveLib::File::HxFileNameCollection
GetExternalFileNames(const HxSuitabilityLayer& layer);
PARCELIA_MODEL_EXPORT bool SetExternalFileNames(const LandweaveLib::File::HxFileNameCollection& files,
                                                HxSuitabilityLayer& layer);
PARCELIA_MODEL_EXPORT LandweaveLib::File::HxFileNameCollection
GetExternalFileNames(const HxExclusionLayer& layer);
PARCELIA_MODEL_EXPORT bool SetExternalFileNames(const LandweaveLib::File::HxFileNameCollection& files,
                                                HxExclusionLayer& layer);
PARCELIA_MODEL_EXPORT LandweaveLib::File::HxFileNameCollection
GetExternalFileNames(const HxAreaRestrictionLayer& layer);
PARCELIA_MODEL_EXPORT bool SetExternalFileNames(const LandweaveLib::File::HxFileNameCollection& files,
                                                HxAreaRestrictionLayer& layer);

// Parameter comparisons, found by argument-dependent lookup from the parameter templates: whether two
// values count as the same parameter value. Members that only describe how a value is shown (legends,
// the selection of sampled maps) are left out.

/// Equal names; the legends are not compared.
inline bool CompareParameterValues(const HxLandSystemService& a, const HxLandSystemService& b)
{
    return a.Name == b.Name;
}

/// Equal map files and names; the legend files are not compared.
inline bool CompareParameterValues(const HxSuitabilityLayer& a, const HxSuitabilityLayer& b)
{
    return a.Filename == b.Filename && a.Name == b.Name;
}

inline bool CompareParameterValues(const HxExclusionLayer& a, const HxExclusionLayer& b)
{
    return a.Filename == b.Filename && a.Name == b.Name;
}

inline bool CompareParameterValues(const HxAreaRestrictionLayer& a, const HxAreaRestrictionLayer& b)
{
    return a.Filename == b.Filename && a.Name == b.Name;
}

/// Equal share, distance and flags; the selection of sampled maps is not compared.
inline bool CompareParameterValues(const HxSampleSettings& a, const HxSampleSettings& b)
{
    return a.PctObservations == b.PctObservations && a.SampleDistance == b.SampleDistance &&
           a.ExcludeNoData == b.ExcludeNoData && a.BalancedSample == b.BalancedSample;
}

/// The record's own equality.
inline bool CompareParameterValues(const HxMainParceliaSettings& a, const HxMainParceliaSettings& b)
{
    return a == b;
}

} // namespace Parcelia
