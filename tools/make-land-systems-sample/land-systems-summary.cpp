// Sums up the yearly land-system maps of a run: the cells of every land system, and what they supply
// of every service against the demand of that year.
//
//   land-systems-summary PROJECT [MAP_FOLDER]
//
// MAP_FOLDER is where the run left "cov_all.<k>.asc"; by default the land-system block's working
// folder.

#include "LandSystemsSummary.h"

#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveLib/HxXmlFile.h"

#include <exception>
#include <iostream>
#include <string>

int main(int argc, char* argv[])
{
    if (argc < 2 || argc > 3)
    {
        std::cerr << "usage: land-systems-summary PROJECT [MAP_FOLDER]\n";
        return 1;
    }
    std::string error;
    if (!LandweaveLib::IO::HxXmlFile::Initialize(error))
    {
        std::cerr << "land-systems-summary: " << error << "\n";
        return 2;
    }
    int code = 0;
    try
    {
        // The raster file layer loads here: a layer that is missing or refused ends the program as any
        // other failure does, with its message.
        LandweaveLib::MapData::HxSupportedDrivers::Init();
        const LandSystemsSummary::Project project = LandSystemsSummary::ReadProject(argv[1]);
        const std::filesystem::path folder =
            argc == 3 ? std::filesystem::path(argv[2]) : project.workingDirectory;
        LandSystemsSummary::Print(std::cout, project, LandSystemsSummary::Summarise(project, folder));
    }
    catch (const std::exception& error)
    {
        std::cerr << "land-systems-summary: " << error.what() << "\n";
        code = 2;
    }
    catch (...)
    {
        std::cerr << "land-systems-summary: unknown error.\n";
        code = 2;
    }
    LandweaveLib::MapData::HxSupportedDrivers::Destroy();
    LandweaveLib::IO::HxXmlFile::Shutdown();
    return code;
}
