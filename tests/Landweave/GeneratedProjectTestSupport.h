#pragma once

// The desktop over small generated land-system projects: the sample's landscape at 36 x 40 cells
// from 2010 to 2014, with a demand that the valley meets or not, and edits of that demand as its page
// makes them.

#include "DesktopSampleTestSupport.h"

#include "LandSystemsSample.h"
#include "LandweaveSDK/HxParamInterfacePort.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace HostTest
{

class DesktopGeneratedProjectTest : public DesktopSampleTest
{
protected:
    /// A small generated land-system project (2010 to 2014) in the scratch folder under `name`, its
    /// demand multiplied by `demandScale` (3 or more: the valley cannot meet it, and the allocation
    /// program warns of every year); answers its project file.
    std::string Generate(const std::string& name, int demandScale = 1)
    {
        LandSystemsSample::Options options;
        options.rows = 36;
        options.cols = 40;
        options.years = 4;
        options.demandScale = demandScale;
        const std::filesystem::path folder = std::filesystem::path(folders.Scratch()) / name;
        LandSystemsSample::Write(options, folder);
        return (folder / LandSystemsSample::ProjectFileName).string();
    }

    /// Multiplies the demand of every year by `factor` as an edit of its page does: the change is
    /// taken into the model by the next action, which runs the allocation program again.
    void ScaleDemand(double factor)
    {
        using Demand = std::vector<std::vector<double>>;
        auto* port = dynamic_cast<HxParamInterfacePort<Demand>*>(
            host->GetProject()->GetModelController().FindInterfacePort("Demand", "Parcelia"));
        ASSERT_NE(nullptr, port);
        Demand demand = port->GetValue();
        for (std::vector<double>& year : demand)
            for (double& value : year)
                value *= factor;
        port->SetValue(demand);
    }
};

} // namespace HostTest
