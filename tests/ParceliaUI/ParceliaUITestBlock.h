/*
 * Supplies the model blocks that the ParceliaUI tests put into a controller in place of the real
 * land-system block. Each parameter registers itself with its block through the *this it is given,
 * and its flags choose whether it gets an output port, an interface port or both. Code under test
 * finds these ports by port name and block id, so the name strings and the id "Parcelia" must
 * match what it looks up. PagesProject joins a controller with a PagesBlock and gives typed access
 * to the interface ports.
 */
#pragma once

#include "LandweaveLib/HxFileName.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxParam.h"
#include "LandweaveSDK/HxParamInterfacePort.h"
#include "LandweaveSDK/HxTransitoryVar.h"
#include "SdkTestTypes.h"

#include "ParceliaModel/HxParceliaSettings.h"

#include <map>
#include <string>
#include <vector>

namespace ParceliaUITest
{

/// A block with a few ports named as the land-system block's: an editable list of numbers, an
/// editable number and the final map's name.
class PortBlock : public SdkTest::Block
{
public:
    // The base block is constructed before the members, so they can register with it through
    // *this. A different id keeps the port names but hides them from lookups for "Parcelia".
    explicit PortBlock(const std::string& id = "Parcelia")
        : SdkTest::Block(id),
          elasticity("ElasticityParameters", *this, OutputPort, InterfacePort, {0.5, 0.25}),
          selected("SelectedExclusionLayer", *this, NoOutputPort, InterfacePort, 2),
          finalMap("FinalLandUseMapFilename", *this, LandweaveLib::File::HxFileName())
    {
    }

    HxParam<std::vector<double>> elasticity;
    HxParam<int> selected;
    HxTransitoryVar<LandweaveLib::File::HxFileName> finalMap;
};

/// A block with the two map ports of the land-system block: the initial land-use map and the result
/// map of the last run.
class MapsBlock : public SdkTest::Block
{
public:
    explicit MapsBlock(const LandweaveLib::File::HxFileName& initial = LandweaveLib::File::HxFileName())
        : SdkTest::Block("Parcelia"),
          initialMap("InitialLandSystemMap", *this, OutputPort, NoInterfacePort, initial),
          finalMap("FinalLandUseMapFilename", *this, LandweaveLib::File::HxFileName())
    {
    }

    /// The result port's change signal, as the block fires it after a pass.
    void FireFinalMap()
    {
        // Only the signal is fired and no value changes, so a test that needs a new map name sets
        // finalMap first. The port is found by name among the output ports and passed to its own
        // signal.
        for (HxOutputPortBase* port : GetOutputPorts())
            if (port->GetName() == "FinalLandUseMapFilename")
                port->m_ValueChanged(*port);
    }

    HxParam<LandweaveLib::File::HxFileName> initialMap;
    HxTransitoryVar<LandweaveLib::File::HxFileName> finalMap;
};

/// A block with the ports of the regression pages: the sample settings, the suitability layers and
/// their regression parameters, the initial land-use map and the working folder.
class SamplingBlock : public SdkTest::Block
{
public:
    // Layers and regression start empty and are reached through interface ports, while the land
    // systems, the initial map and the working folder have output ports only. The working folder
    // starts as an empty file name.
    explicit SamplingBlock(const LandweaveLib::File::HxFileName& initial = LandweaveLib::File::HxFileName())
        : SdkTest::Block("Parcelia"),
          sampleSettings("SampleSettings", *this, NoOutputPort, InterfacePort, DefaultSettings()),
          layers("SuitabilityLayers", *this, NoOutputPort, InterfacePort, {}),
          regression("SuitabilityRegressionParameters", *this, NoOutputPort, InterfacePort, {}),
          landSystems("LandSystems", *this, OutputPort, NoInterfacePort, {"Forest", "Cropland", "Urban"}),
          initialMap("InitialLandSystemMap", *this, OutputPort, NoInterfacePort, initial),
          workingDirectory("CurrentWorkingDirectory", *this, OutputPort, NoInterfacePort,
                           LandweaveLib::File::HxFileName())
    {
    }

    // Static because it is called in the constructor's initialiser list, before the block's own
    // members exist.
    static Parcelia::HxSampleSettings DefaultSettings()
    {
        Parcelia::HxSampleSettings settings;
        settings.PctObservations = 30;
        settings.SampleDistance = 0;
        settings.ExcludeNoData = true;
        settings.BalancedSample = true;
        return settings;
    }

    HxParam<Parcelia::HxSampleSettings> sampleSettings;
    HxParam<std::vector<Parcelia::HxSuitabilityLayer>> layers;
    HxParam<std::vector<std::vector<double>>> regression;
    HxParam<std::vector<std::string>> landSystems;
    HxParam<LandweaveLib::File::HxFileName> initialMap;
    HxParam<LandweaveLib::File::HxFileName> workingDirectory;
};

/// A block with every port of the land-system block that the parameter pages edit or read, holding
/// three land systems, two services and no layers.
class PagesBlock : public SdkTest::Block
{
public:
    using Rows = std::vector<std::vector<double>>;
    using IntRows = std::vector<std::vector<int>>;

    // The tables fit three land systems and two services: lusOrder and lusConversion have three
    // rows of two, and conversionMatrix is a 3 x 3 identity. Another serviceList does not resize
    // them. The rows of contributing and neighborhoods differ in length and include an empty one,
    // so pages meet uneven data too. selectedExclusionLayer starts at -1, as there are no
    // exclusion layers to index.
    explicit PagesBlock(const std::vector<Parcelia::HxLandSystemService>& serviceList = Services())
        : SdkTest::Block("Parcelia"),
          landSystems("LandSystems", *this, OutputPort, NoInterfacePort, {"Forest", "Cropland", "Urban"}),
          services("LandSystemServices", *this, OutputPort, NoInterfacePort, serviceList),
          mainSettings("MainSettings", *this, NoOutputPort, InterfacePort, Settings()),
          suitabilityLayers("SuitabilityLayers", *this, NoOutputPort, InterfacePort, {}),
          exclusionLayers("ExclusionLayers", *this, NoOutputPort, InterfacePort, {}),
          areaRestrictionLayers("AreaRestrictionLayers", *this, NoOutputPort, InterfacePort, {}),
          selectedExclusionLayer("SelectedExclusionLayer", *this, NoOutputPort, InterfacePort, -1),
          lusOrder("LUSOrder", *this, NoOutputPort, InterfacePort, {{1, 0}, {0, 2.5}, {0, 0}}),
          lusConversion("LUSConversion", *this, NoOutputPort, InterfacePort, {{1, 2}, {3, 4}, {5, 6}}),
          elasticity("ElasticityParameters", *this, NoOutputPort, InterfacePort, {0.5, 0.25, 0.75}),
          conversionMatrix("ConversionMatrix", *this, NoOutputPort, InterfacePort,
                           {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}),
          neighborhoodWeights("NeighborhoodWeights", *this, NoOutputPort, InterfacePort, {10, 20, 30}),
          contributing("ContributingLUs", *this, NoOutputPort, InterfacePort, {{0}, {0, 1}, {}}),
          neighborhoods("Neighborhoods", *this, NoOutputPort, InterfacePort, {{1, 0.5, 0.25}, {2}, {}}),
          regression("SuitabilityRegressionParameters", *this, NoOutputPort, InterfacePort, {{1}, {2}, {3}}),
          neighborhoodRegression("NeighborhoodRegressionParameters", *this, NoOutputPort, InterfacePort, {}),
          demand("Demand", *this, NoOutputPort, InterfacePort, {{1, 2}, {3, 4}, {5, 6}})
    {
    }

    // Static so that it can serve as the default argument here and in PagesProject; only the names
    // are filled in.
    static std::vector<Parcelia::HxLandSystemService> Services()
    {
        std::vector<Parcelia::HxLandSystemService> services(2);
        services[0].Name = "Food";
        services[1].Name = "Wood";
        return services;
    }
    static Parcelia::HxMainParceliaSettings Settings()
    {
        Parcelia::HxMainParceliaSettings settings;
        settings.StartYear = 2010;
        settings.EndYear = 2012;
        settings.NeighbourhoodFunctionsEnabled = 1;
        return settings;
    }

    HxParam<std::vector<std::string>> landSystems;
    HxParam<std::vector<Parcelia::HxLandSystemService>> services;
    HxParam<Parcelia::HxMainParceliaSettings> mainSettings;
    HxParam<std::vector<Parcelia::HxSuitabilityLayer>> suitabilityLayers;
    HxParam<std::vector<Parcelia::HxExclusionLayer>> exclusionLayers;
    HxParam<std::vector<Parcelia::HxAreaRestrictionLayer>> areaRestrictionLayers;
    HxParam<int> selectedExclusionLayer;
    // The value type is part of the port's type. lusOrder holds doubles, as its 2.5 needs, while
    // lusConversion holds ints, and a cast with the wrong one of the two finds nothing.
    HxParam<Rows> lusOrder;
    HxParam<IntRows> lusConversion;
    HxParam<std::vector<double>> elasticity;
    HxParam<IntRows> conversionMatrix;
    HxParam<std::vector<double>> neighborhoodWeights;
    HxParam<IntRows> contributing;
    HxParam<Rows> neighborhoods;
    HxParam<Rows> regression;
    HxParam<Rows> neighborhoodRegression;
    HxParam<Rows> demand;
};

/// A project of one `PagesBlock` and the typed access to its interface ports.
struct PagesProject
{
    // The controller is given the block by reference, and the pointer is kept so that tests can
    // reach the block's parameters directly.
    explicit PagesProject(const std::vector<Parcelia::HxLandSystemService>& services = PagesBlock::Services())
    {
        block = new PagesBlock(services);
        controller.AddModelBlock(*block);
    }

    template <class T> HxParamInterfacePort<T>& Interface(const std::string& name)
    {
        // The name must belong to an interface port and T must be exactly its value type, because
        // the cast answers null otherwise and the result is dereferenced. "LUSConversion", for
        // example, needs PagesBlock::IntRows. "LandSystems" and "LandSystemServices" have no
        // interface port and cannot be reached this way.
        return *dynamic_cast<HxParamInterfacePort<T>*>(controller.FindInterfacePort(name, "Parcelia"));
    }
    // Returns a copy of the value held by the interface port, which can differ from the block's
    // own parameter until the two are exchanged.
    template <class T> T Cached(const std::string& name) { return Interface<T>(name).GetValue(); }
    /// Counts the cached-value signals of port `name` from now on.
    int& CountChanges(const std::string& name)
    {
        // The map creates the counter at 0, and its references stay valid when further names are
        // added, so the slot can keep one. A second call for the same name connects a second slot
        // to the same counter, and each signal then counts twice.
        int& count = changes[name];
        controller.FindInterfacePort(name, "Parcelia")->m_CachedValueChanged.connect([&count] { ++count; });
        return count;
    }

    HxModelController controller;
    PagesBlock* block = nullptr;
    std::map<std::string, int> changes;
};

} // namespace ParceliaUITest
