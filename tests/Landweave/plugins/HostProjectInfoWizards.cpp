// A product library with an empty title and the new-project and open-from-server wizards. The new
// project is the tests' template project; it is to be saved as "new.weaveproj" in the folder named by
// the environment variable LANDWEAVE_TEST_PENDING_DIR. The server's project is "server.weaveproj"
// in the same folder.

#include "HxProjectInfoExports.h"

#include "LandweaveLib/HxFileName.h"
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
                              HxStandardLayerList*, LandweaveLib::File::HxFileName* pendingFile)
{
    if (project == nullptr || PendingFolder().empty())
        return false;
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
