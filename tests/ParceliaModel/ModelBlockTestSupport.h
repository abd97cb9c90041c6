#pragma once

// Helpers of the tests of blocks that run an external program: typed access to a block's variables
// by XML id, and the runs that the stand-in program recorded.

#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxVar.h"
#include "LandweaveSDK/HxVarBase.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace ModelBlockTest
{

/// The stand-in program built for these tests.
inline boost::filesystem::path FakeProgram()
{
    return boost::filesystem::path(LANDWEAVE_FAKE_ALLOCATION_PROGRAM);
}

/// The value of the block's variable `xmlId`, which holds a T.
template <class T> T& ValueOf(HxElementaryModelBlock& block, const std::string& xmlId)
{
    for (const HxElementaryModelBlock::VariableEntry& entry : block.GetVariables())
    {
        if (entry.variable->GetXmlID() == xmlId)
            return dynamic_cast<HxVar<T>&>(*entry.variable).GetValue();
    }
    throw std::invalid_argument("no variable " + xmlId);
}

/// The XML ids of the block's variables in registration order; only the stored ones when `stored`.
inline std::vector<std::string> VariableIds(const HxElementaryModelBlock& block, bool stored)
{
    std::vector<std::string> ids;
    for (const HxElementaryModelBlock::VariableEntry& entry : block.GetVariables())
    {
        if (!stored || entry.stored)
            ids.push_back(entry.variable->GetXmlID());
    }
    return ids;
}

/// One run of the stand-in program: its working folder and its arguments.
struct Run
{
    std::string folder;
    std::vector<std::string> arguments;
};

/// The runs recorded in "fake_runs.txt" of `folder`, oldest first.
inline std::vector<Run> RecordedRuns(const boost::filesystem::path& folder)
{
    std::vector<Run> runs;
    std::ifstream record((folder / "fake_runs.txt").string());
    std::string line;
    while (std::getline(record, line))
    {
        if (line == "run")
        {
            runs.push_back(Run());
            std::getline(record, runs.back().folder);
        }
        else if (!runs.empty())
            runs.back().arguments.push_back(line);
    }
    return runs;
}

} // namespace ModelBlockTest
