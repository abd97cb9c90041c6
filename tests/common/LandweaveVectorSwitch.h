#pragma once

// Child processes whose vector kernels are the plain ones or the widest the processor runs: a process
// chooses its kernels once, so that a test compares the two in two processes.

#include "LandweaveLib/HxVectorWidth.h"

#include <string>
#include <vector>

#include <unistd.h>

namespace LandweaveTest
{

/// The environment of this process for a child that runs the plain vector kernels (`plain`) or the
/// widest its processor runs: `LandweaveLib::PlainVectorsVariable` set or removed, GoogleTest's shard
/// variables removed (a child told to run one test runs it, whatever the shards of this run), and the
/// variables `extra` ("NAME=value") set.
inline std::vector<std::string> VectorEnvironment(bool plain, const std::vector<std::string>& extra = {})
{
    std::vector<std::string> replaced = extra;
    replaced.push_back(std::string(LandweaveLib::PlainVectorsVariable) + "=1");
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string variable = *entry;
        bool kept = variable.rfind("GTEST_", 0) != 0;
        for (const std::string& other : replaced)
            kept = kept && variable.rfind(other.substr(0, other.find('=') + 1), 0) != 0;
        if (kept)
            environment.push_back(variable);
    }
    environment.insert(environment.end(), extra.begin(), extra.end());
    if (plain)
        environment.push_back(replaced.back());
    return environment;
}

/// `strings` as the null-ended list of pointers that posix_spawn and exec take; valid while `strings`
/// lives unchanged.
inline std::vector<char*> NullEnded(std::vector<std::string>& strings)
{
    std::vector<char*> list;
    for (std::string& text : strings)
        list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

} // namespace LandweaveTest
