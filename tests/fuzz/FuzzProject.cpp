// A project file opened through HxLandweaveProject with the model blocks of the project tests'
// plug-in (ProjectTestBlocks beside this program). A project that opens is saved and the saved file
// must open again.
#include "FuzzSupport.h"

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxXmlFile.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveSDK/HxUserInterface.h"

#include <boost/filesystem/operations.hpp>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

using LandweaveLib::File::HxFileName;

namespace
{
std::unique_ptr<HxLandweaveProject> NewProject()
{
    return std::make_unique<HxLandweaveProject>(new HxSimulationEngine(), new HxUserInterface());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Nothing can be parsed without the XML platform.
    if (!LandweaveLib::IO::HxXmlFile::Initialize())
        std::abort();
    // The folder the projects are opened in, with the legends folder that the seeds name.
    boost::filesystem::create_directories(LandweaveFuzz::ProcessFolder() + "/project/Legends");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file =
        LandweaveFuzz::WriteInputFile("project/project.weaveproj", LandweaveFuzz::Text(data, size));
    auto project = NewProject();
    try
    {
        project->OpenFile(HxFileName(file));
    }
    catch (const std::exception& e)
    {
        if (std::getenv("LANDWEAVE_FUZZ_VERBOSE") != nullptr)
            std::fprintf(stderr, "not opened: %s\n", e.what());
        project->Clear();
        return 0;
    }

    const std::string saved = LandweaveFuzz::ProcessFolder() + "/project/saved.weaveproj";
    try
    {
        project->SaveFile(HxFileName(saved));
    }
    catch (const std::exception&)
    {
        return 0;
    }
    auto reopened = NewProject();
    try
    {
        reopened->OpenFile(HxFileName(saved));
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "fuzz_project: a saved project does not open again: %s\n", e.what());
        std::abort();
    }
    return 0;
}
