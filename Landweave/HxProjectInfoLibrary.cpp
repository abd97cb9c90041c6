/*
 * Keeps one function pointer for each export of the product library and hides from the host
 * whether that export exists. LinkFunctions fills the pointers by export name, UnlinkFunctions
 * sets them back to null, and each wrapper tests its own pointer before it calls through it. A
 * null pointer therefore means "feature missing" and leads to that wrapper's fallback answer.
 * "Init" is the exception: without it the whole library is refused.
 */
#include "HxProjectInfoLibrary.h"

namespace
{
template <typename Function> Function Bind(void* address)
{
    // The compiler can't check that the type given here matches the exported function; a wrong
    // pairing in LinkFunctions would only show when the call is made.
    return reinterpret_cast<Function>(address);
}
} // namespace

HxProjectInfoLibrary::HxProjectInfoLibrary()
{
    // The pointers have no initialisers in the class, so they need this before a wrapper or a Has
    // function reads them.
    UnlinkFunctions();
}

HxProjectInfoLibrary::~HxProjectInfoLibrary()
{
    // Done here because virtual calls made from the base destructor would no longer reach this
    // class's UnlinkFunctions.
    UnloadDll();
}

bool HxProjectInfoLibrary::LinkFunctions(std::string& errorText)
{
    m_Init = Bind<HxProjectInfoInitFunction>(GetFunctionPtr("Init"));
    if (m_Init == nullptr)
    {
        errorText = "Cannot load project info library '" + GetFileName().string() + "'.";
        UnloadDll();
        return false;
    }
    m_GetApplicationTitle = Bind<HxProjectInfoTitleFunction>(GetFunctionPtr("GetApplicationTitle"));
    m_UpdateApplicationAppearance =
        Bind<HxProjectInfoFrameFunction>(GetFunctionPtr("UpdateApplicationAppearance"));
    m_ShowAboutBox = Bind<HxProjectInfoFrameFunction>(GetFunctionPtr("ShowAboutBox"));
    m_DoNewProject = Bind<HxProjectInfoNewProjectFunction>(GetFunctionPtr("DoNewProject"));
    m_DoOpenFromServer = Bind<HxProjectInfoOpenFromServerFunction>(GetFunctionPtr("DoOpenFromServer"));
    m_UpgradeProject = Bind<HxProjectInfoUpgradeFunction>(GetFunctionPtr("UpgradeProject"));
    m_DoOnlineVersionCheck = Bind<HxProjectInfoVersionCheckFunction>(GetFunctionPtr("DoOnlineVersionCheck"));
    return true;
}

void HxProjectInfoLibrary::UnlinkFunctions()
{
    m_Init = nullptr;
    m_GetApplicationTitle = nullptr;
    m_UpdateApplicationAppearance = nullptr;
    m_ShowAboutBox = nullptr;
    m_DoNewProject = nullptr;
    m_DoOpenFromServer = nullptr;
    m_UpgradeProject = nullptr;
    m_DoOnlineVersionCheck = nullptr;
}

bool HxProjectInfoLibrary::Init() const
{
    return m_Init != nullptr && m_Init();
}

std::string HxProjectInfoLibrary::GetApplicationTitle() const
{
    if (m_GetApplicationTitle == nullptr)
        return std::string();
    const char* title = m_GetApplicationTitle();
    // Building a string from a null pointer is undefined, hence the test; the caller gets its own
    // copy of the text.
    return title != nullptr ? title : std::string();
}

void HxProjectInfoLibrary::UpdateApplicationAppearance(wxMDIParentFrame* frame) const
{
    if (m_UpdateApplicationAppearance != nullptr)
        m_UpdateApplicationAppearance(frame);
}

bool HxProjectInfoLibrary::ShowAboutBox(wxMDIParentFrame* frame) const
{
    if (m_ShowAboutBox == nullptr)
        return false;
    m_ShowAboutBox(frame);
    return true;
}

bool HxProjectInfoLibrary::DoNewProject(wxMDIParentFrame* frame, HxSettings* settings,
                                        HxLandweaveProject* project, HxStandardLayerList& layers,
                                        LandweaveLib::File::HxFileName& pendingFile) const
{
    return m_DoNewProject != nullptr && m_DoNewProject(frame, settings, project, &layers, &pendingFile);
}

LandweaveLib::File::HxFileName HxProjectInfoLibrary::DoOpenFromServer(wxMDIParentFrame* frame,
                                                                      HxSettings* settings,
                                                                      HxModelController* controller) const
{
    LandweaveLib::File::HxFileName file;
    if (m_DoOpenFromServer != nullptr)
        m_DoOpenFromServer(frame, settings, controller, &file);
    return file;
}

bool HxProjectInfoLibrary::UpgradeProject(const LandweaveLib::File::HxFileName& projectFile) const
{
    // Missing counts as consent, the reverse of Init and DoNewProject.
    return m_UpgradeProject == nullptr || m_UpgradeProject(&projectFile);
}

void HxProjectInfoLibrary::DoOnlineVersionCheck(wxWindow* window, HxSettings* settings, bool atStartup) const
{
    if (m_DoOnlineVersionCheck != nullptr)
        m_DoOnlineVersionCheck(window, settings, atStartup);
}
