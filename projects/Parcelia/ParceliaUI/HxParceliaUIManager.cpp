/*
 * Sets up the plug-in's user interface for a project and holds the state its pages share. The
 * constructor registers CreateMainWindow under "MainWindow"; InitUI runs the base set-up first,
 * then binds the final map's watcher and shows that window. OnRead and OnWrite note the project's
 * folder on the way to the base. Cleanup undoes the link to the model, so the same object can
 * serve the next project.
 */
#include "HxParceliaUIManager.h"

#include "HxLayerLists.h"
#include "HxMainWindow.h"

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxSingleton.h"
#include "LandweaveMFCUISDK/HxHelpButton.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/LayerViewer/HxStandardLayerManager.h"

#include <wx/mdi.h>

namespace Parcelia
{

HxParceliaUIManagerBase::~HxParceliaUIManagerBase() = default;

void HxParceliaUIManagerBase::InitUI()
{
    HxUIManager::InitUI();
}

HxParceliaUIManager& HxParceliaUIManager::Instance()
{
    return LandweaveLib::HxSingleton<HxParceliaUIManager>::Instance();
}

// The cast gives null for a null manager as well as for one of another type, and both fall back to
// the process's manager. The result is a reference, so a page that writes to it changes the sample
// for the others.
std::vector<std::vector<std::vector<double>>>& HxParceliaUIManager::CurrentSampleOf(HxUIManager* manager)
{
    if (auto* parcelia = dynamic_cast<HxParceliaUIManager*>(manager))
        return parcelia->m_CurrentSample;
    return Instance().m_CurrentSample;
}

// Uses the same test as CurrentSampleOf, so for one manager the sample and its column types come
// from the same object.
std::vector<HxSampleValueType>& HxParceliaUIManager::CurrentSampleTypesOf(HxUIManager* manager)
{
    if (auto* parcelia = dynamic_cast<HxParceliaUIManager*>(manager))
        return parcelia->m_CurrentSampleTypes;
    return Instance().m_CurrentSampleTypes;
}

std::string HxParceliaUIManager::ProjectFolderOf(HxUIManager* manager)
{
    auto* parcelia = dynamic_cast<HxParceliaUIManager*>(manager);
    return parcelia != nullptr ? parcelia->GetProjectFolder() : std::string();
}

HxParceliaUIManager::HxParceliaUIManager()
{
    AddWindow("MainWindow", sigc::mem_fun(*this, &HxParceliaUIManager::CreateMainWindow));
    m_HighlightColour = 0x00F7E388;
    // The host tells the manager how often the allocation program warned before it tells of the
    // action's end.
    m_FinalMapWatcher.SetWarningCountSource([this] { return GetProgramWarnings(); });
}

HxParceliaUIManager::~HxParceliaUIManager() = default;

void HxParceliaUIManager::InitUI()
{
    HxParceliaUIManagerBase::InitUI();
    // When the library instance, the frame or the controller is absent, the host is not asked and
    // both times stay as they were.
    if (GetDllInstance() != nullptr && GetMDIFrameWnd() != nullptr && GetModelController() != nullptr)
        HxSendLandweaveMessage::GetSimulationStartAndEndTime(m_StartTime, m_EndTime);
    // The pages' help buttons look each text up by its id without keeping the file's texts. The grid
    // kit's visual manager has no counterpart here.
    LandweaveMFCUISDK::Controls::HxHelpButton::SetCacheExternalString(false);
    GetStandardLayerManager().Init();
    GetModelBlockNames().AddModelBlock("ParceliaModelBlock", "ParceliaModelBlock");
    m_FinalMapWatcher.Bind(GetModelController());
    if (wxMDIChildFrame* window = ShowWindow("MainWindow"))
        window->SetSize(0, 0, 1100, 600);
}

bool HxParceliaUIManager::OnRead(const xercesc::DOMElement* element)
{
    if (element != nullptr)
        m_ProjectFolder = LandweaveLib::File::GetDocumentFolder(element);
    return HxParceliaUIManagerBase::OnRead(element);
}

bool HxParceliaUIManager::OnWrite(xercesc::DOMElement* element) const
{
    // The folder is mutable so that this const method can note it. A null element leaves the
    // folder unchanged but still reaches the base.
    if (element != nullptr)
        m_ProjectFolder = LandweaveLib::File::GetDocumentFolder(element);
    return HxParceliaUIManagerBase::OnWrite(element);
}

void HxParceliaUIManager::Cleanup()
{
    HxParceliaUIManagerBase::Cleanup();
    // The manager outlives the project: nothing of it may stay linked to the closing model.
    m_FinalMapWatcher.Unbind();
    m_ProjectFolder.clear();
}

std::string HxParceliaUIManager::DescribeModelFile(const std::string& block,
                                                   const std::string& description) const
{
    // Only the land-system block is described here; the base must keep answering for the others.
    if (block != ModelBlockId)
        return HxParceliaUIManagerBase::DescribeModelFile(block, description);
    return DescribeBlockFile(GetModelController(), description);
}

wxMDIChildFrame* HxParceliaUIManager::CreateMainWindow(std::string name)
{
    if (GetMDIFrameWnd() == nullptr)
        return nullptr;
    // This local lives until the method returns, so it spans opening the window and showing its
    // first page.
    LandweaveMFCUISDK::MFCUtils::HxResourceHandle resources(GetDllInstance());
    HxMainWindow* window = HxMainWindow::Open(GetMDIFrameWnd(), this);
    if (window == nullptr)
        return nullptr;
    window->ShowGroup(0);
    window->GetContentView().ShowFirstPage();
    // Recorded last, so a window that failed to open never gets an entry.
    SetWindow(name, window);
    return window;
}

} // namespace Parcelia
