#pragma once

#include "HxProjectInfoExports.h"

#include "LandweaveLib/HxDynamicLibrary.h"
#include "LandweaveLib/HxFileName.h"

#include <string>

/// The binding of the product library, through which one product built on this system gives the
/// host its title, appearance, about box, new-project and open-from-server wizards, project
/// upgrading and online version check. Only "Init" is required; every other export switches one
/// feature on, and its wrapper answers false, an empty text or the no-file value when it is missing.
///
/// The host's application object owns it from start-up to exit; used on the window thread.
class HxProjectInfoLibrary : public HxDynamicLibrary
{
public:
    HxProjectInfoLibrary();
    /// Unloads the library.
    ~HxProjectInfoLibrary() override;

    /// Calls "Init"; false when it is missing or answers false.
    bool Init() const;
    /// "GetApplicationTitle"; empty without it.
    std::string GetApplicationTitle() const;
    void UpdateApplicationAppearance(wxMDIParentFrame* frame) const;
    bool ShowAboutBox(wxMDIParentFrame* frame) const;
    bool DoNewProject(wxMDIParentFrame* frame, HxSettings* settings, HxLandweaveProject* project,
                      HxStandardLayerList& layers, LandweaveLib::File::HxFileName& pendingFile) const;
    /// The file named by "DoOpenFromServer"; the no-file value without it.
    LandweaveLib::File::HxFileName DoOpenFromServer(wxMDIParentFrame* frame, HxSettings* settings,
                                                    HxModelController* controller) const;
    /// "UpgradeProject"; true (open the file as it is) without it.
    bool UpgradeProject(const LandweaveLib::File::HxFileName& projectFile) const;
    /// "DoOnlineVersionCheck" with the main frame at start-up, with the wait box from the command.
    void DoOnlineVersionCheck(wxWindow* window, HxSettings* settings, bool atStartup) const;

    bool HasInit() const { return m_Init != nullptr; }
    bool HasUpdateApplicationAppearance() const { return m_UpdateApplicationAppearance != nullptr; }
    bool HasShowAboutBox() const { return m_ShowAboutBox != nullptr; }
    bool HasDoNewProject() const { return m_DoNewProject != nullptr; }
    bool HasDoOpenFromServer() const { return m_DoOpenFromServer != nullptr; }
    bool HasUpgradeProject() const { return m_UpgradeProject != nullptr; }
    bool HasDoOnlineVersionCheck() const { return m_DoOnlineVersionCheck != nullptr; }

protected:
    /// Without "Init" the library is unloaded and the answer is false with "Cannot load project info
    /// library '<path>'."; otherwise the other exports are looked up and the answer is true.
    bool LinkFunctions(std::string& errorText) override;
    void UnlinkFunctions() override;

private:
    HxProjectInfoInitFunction m_Init;
    HxProjectInfoTitleFunction m_GetApplicationTitle;
    HxProjectInfoFrameFunction m_UpdateApplicationAppearance;
    HxProjectInfoFrameFunction m_ShowAboutBox;
    HxProjectInfoNewProjectFunction m_DoNewProject;
    HxProjectInfoOpenFromServerFunction m_DoOpenFromServer;
    HxProjectInfoUpgradeFunction m_UpgradeProject;
    HxProjectInfoVersionCheckFunction m_DoOnlineVersionCheck;
};
