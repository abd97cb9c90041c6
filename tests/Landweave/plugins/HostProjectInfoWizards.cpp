// A product library with an empty title and the new-project and open-from-server wizards. The new
// project is the tests' template project; it is to be saved as "new.weaveproj" in the folder named by
// the environment variable LANDWEAVE_TEST_PENDING_DIR. The server's project is "server.weaveproj"
// in the same folder. Built with HOST_STANDARD_LAYERS, the new project starts with two standard
// layers of the group "Base": the points "Towns" (data/towns.shp in that folder) and the polygons
// "Parcels" (data/parcels.shp, filled by "LANDUSE" through legends/landuse.txt).

#include "HxProjectInfoExports.h"

#include "LandweaveLib/HxFileName.h"
#ifdef HOST_STANDARD_LAYERS
#include "LandweaveMFCUISDK/LayerViewer/HxStandardLayerManager.h"
#endif
#include "LandweaveSDK/HxLandweaveProject.h"

#include <cstdlib>
#include <string>

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
std::string PendingFolder()
{
    const char* folder = std::getenv("LANDWEAVE_TEST_PENDING_DIR");
    return folder != nullptr ? folder : "";
}
} // namespace

TEST_EXPORT bool Init()
{
    return true;
}

TEST_EXPORT const char* GetApplicationTitle()
{
    return "";
}

TEST_EXPORT bool DoNewProject(wxMDIParentFrame*, HxSettings*, HxLandweaveProject* project,
                              HxStandardLayerList* layers, LandweaveLib::File::HxFileName* pendingFile)
{
    if (project == nullptr || PendingFolder().empty())
        return false;
#ifdef HOST_STANDARD_LAYERS
    auto towns = std::make_shared<HxStandardLayer>();
    towns->m_GroupNames = {"Base"};
    towns->m_Name = "Towns";
    towns->m_File = LandweaveLib::File::HxFileName(PendingFolder() + "/data/towns.shp");
    auto parcels = std::make_shared<HxStandardLayer>();
    parcels->m_GroupNames = {"Base"};
    parcels->m_Name = "Parcels";
    parcels->m_File = LandweaveLib::File::HxFileName(PendingFolder() + "/data/parcels.shp");
    parcels->m_Legend = "legends/landuse.txt";
    parcels->m_Field = "LANDUSE";
    parcels->m_FillPolygons = true;
    layers->push_back(towns);
    layers->push_back(parcels);
#else
    (void)layers;
#endif
    project->OpenFile(LandweaveLib::File::HxFileName(std::string(LANDWEAVE_TEST_DATA_DIR) +
                                                     "/projects/host-template/host-template.weaveproj"));
    *pendingFile = LandweaveLib::File::HxFileName(PendingFolder() + "/new.weaveproj");
    return true;
}

TEST_EXPORT void DoOpenFromServer(wxMDIParentFrame*, HxSettings*, HxModelController*,
                                  LandweaveLib::File::HxFileName* file)
{
    if (!PendingFolder().empty())
        *file = LandweaveLib::File::HxFileName(PendingFolder() + "/server.weaveproj");
}
