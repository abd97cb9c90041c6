#pragma once

#include "LandweaveLib/HxFileName.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxParam.h"
#include "LandweaveSDK/HxTransitoryVar.h"
#include "SdkTestTypes.h"

#include "ParceliaModel/HxParceliaSettings.h"

#include <string>
#include <vector>

namespace ParceliaUITest
{

/// A block with a few ports named as the land-system block's: an editable list of numbers, an
/// editable number and the final map's name.
class PortBlock : public SdkTest::Block
{
public:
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

} // namespace ParceliaUITest
