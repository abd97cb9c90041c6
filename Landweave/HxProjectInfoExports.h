#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxStandardLayerManager.h"

#include <memory>
#include <vector>

// The functions that a product library ("ProjectInfo.so" beside the program) may export, as the
// host calls them. Only "Init" is required; every other export switches one feature on. The
// functions have C linkage (no name mangling) but take the host's C++ types by pointer, so the
// product library is built with the same compiler and libraries as the host.

class HxLandweaveProject;
class HxModelController;
class HxSettings;
class wxMDIParentFrame;
class wxWindow;
namespace LandweaveLib::File
{
class HxFileName;
}

/// The standard layers a new project starts with; the product library may add some.
using HxStandardLayerList = std::vector<std::shared_ptr<HxStandardLayer>>;

extern "C"
{
    /// "Init": true when the product may run.
    typedef bool (*HxProjectInfoInitFunction)();
    /// "GetApplicationTitle": a zero-terminated UTF-8 text owned by the library (never null; may be
    /// empty).
    typedef const char* (*HxProjectInfoTitleFunction)();
    /// "UpdateApplicationAppearance" and "ShowAboutBox": the main frame.
    typedef void (*HxProjectInfoFrameFunction)(wxMDIParentFrame* frame);
    /// "DoNewProject": fills `project` with a new project (including its user-interface plug-in's file
    /// name) and answers true, or answers false. It may add standard layers and may name the file under
    /// which the new project is saved once its model is initialised.
    typedef bool (*HxProjectInfoNewProjectFunction)(wxMDIParentFrame* frame, HxSettings* settings,
                                                    HxLandweaveProject* project, HxStandardLayerList* layers,
                                                    LandweaveLib::File::HxFileName* pendingFile);
    /// "DoOpenFromServer": writes the file of a project to open into `file`, or leaves the no-file value.
    typedef void (*HxProjectInfoOpenFromServerFunction)(wxMDIParentFrame* frame, HxSettings* settings,
                                                        HxModelController* controller,
                                                        LandweaveLib::File::HxFileName* file);
    /// "UpgradeProject": true to go on opening the project file, false to give it up without a message.
    typedef bool (*HxProjectInfoUpgradeFunction)(const LandweaveLib::File::HxFileName* projectFile);
    /// "DoOnlineVersionCheck": at start-up (`atStartup` true) with the main frame; from the menu
    /// command with the wait box (an `HxCheckForUpdatesDlg` whose parent is the main frame), which
    /// is to be told when the check has ended and whose closing ends the check.
    typedef void (*HxProjectInfoVersionCheckFunction)(wxWindow* window, HxSettings* settings, bool atStartup);
}
