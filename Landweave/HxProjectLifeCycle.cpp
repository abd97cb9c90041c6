/*
 * Takes a project through opening, model initialisation, saving and closing, and answers the
 * messages that the libraries send to the main frame. Opening and new-project commands close the
 * old project, load the new one and hand it to the frame's InitialiseModel; the outcome comes back
 * as a message that HandleMessage passes to OnModelInitialised, which creates the user interface.
 * Two flags guard the stages: m_Opening is set from the start of an opening until its outcome is
 * handled, and m_Ready is set while a project with a user interface is open. Closing also moves
 * the engine's run state from idle to closing, so that it can't overlap with a running simulation.
 */
#include "HxProjectLifeCycle.h"

#include "HxHostStrings.h"
#include "HxLandweaveHost.h"
#include "HxProjectInfoLibrary.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxBrowsePresenter.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxScenarioManager.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveSDK/HxUserInterface.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/util/XMLString.hpp>

#include <memory>
#include <stdexcept>

namespace UI = LandweaveLib::UI;
using LandweaveLib::File::HxFileName;

namespace
{
// Ids of texts in the host's string table, looked up through HostString.
constexpr unsigned IdsInitialisingModel = 32769;
constexpr unsigned IdsOpeningProject = 32770;
constexpr unsigned IdsInitialisingUserInterface = 32771;
constexpr unsigned IdsClosingProject = 32772;
constexpr unsigned IdsOpenProjectFile = 32773;
constexpr unsigned IdsSaveProjectFile = 32774;
constexpr unsigned IdsSavingProject = 32775;
constexpr unsigned IdsSaveChanges = 32787;
constexpr unsigned IdsIdle = 57345;

int Box(const std::string& text, unsigned style)
{
    return UI::ShowMessageBox(text, std::string(), style);
}

/// The filter of the open and save dialogs: project files, then the closing filter.
std::string ProjectFilter()
{
    return LandweaveMFCUISDK::Controls::HxFileBrowsePresenter::SimulationFileFilter + "|";
}

/// A xerces string for the time of one call.
class XmlText
{
public:
    // transcode allocates the text and release must free it, so copying is disabled to keep two
    // objects from freeing the same one. A temporary passed as an argument lives until the whole
    // call has returned.
    explicit XmlText(const std::string& text) : m_Text(xercesc::XMLString::transcode(text.c_str())) {}
    ~XmlText() { xercesc::XMLString::release(&m_Text); }
    XmlText(const XmlText&) = delete;
    XmlText& operator=(const XmlText&) = delete;
    operator const XMLCh*() const { return m_Text; }

private:
    XMLCh* m_Text;
};

/// Ends the wait cursor when it goes.
class WaitCursor
{
public:
    explicit WaitCursor(HxLifeCycleFrame& frame) : m_Frame(frame) { m_Frame.BeginWaitCursor(); }
    ~WaitCursor() { End(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    // May be called early, for example before a message box; m_On then keeps the destructor from
    // ending the same wait cursor twice.
    void End()
    {
        if (m_On)
            m_Frame.EndWaitCursor();
        m_On = false;
    }

private:
    HxLifeCycleFrame& m_Frame;
    bool m_On = true;
};
} // namespace

HxLifeCycleFrame::~HxLifeCycleFrame() = default;

void HxLifeCycleFrame::OnModelInitialised(HxLandweaveProject&) {}

void HxLifeCycleFrame::OnProjectClosed() {}

// Both flags start false: nothing is being opened, and there is no project that could be saved.
HxProjectLifeCycle::HxProjectLifeCycle(HxLandweaveHost& host, HxLifeCycleFrame& frame)
    : m_Host(host), m_Frame(frame), m_Opening(false), m_Ready(false)
{
}

HxProjectLifeCycle::~HxProjectLifeCycle() = default;

std::string HxProjectLifeCycle::HostString(unsigned id)
{
    const char* text = HxHostString(id);
    // An unknown id gives a single blank rather than a null pointer, which std::string can't be
    // built from.
    return text != nullptr ? text : " ";
}

bool HxProjectLifeCycle::IsProjectOpen() const
{
    const HxLandweaveProject* project = m_Host.GetProject();
    // The project object can exist without a loaded file, so both are tested. A true answer lets
    // callers use GetProject() without a null test.
    return project != nullptr && project->IsLoaded();
}

bool HxProjectLifeCycle::IsIdle() const
{
    // Without an open project nothing can be running, so this counts as idle.
    if (!IsProjectOpen())
        return true;
    return m_Host.GetProject()->GetSimulationEngine().m_RunState.Equals(HxSimulationRunState::EIdle);
}

bool HxProjectLifeCycle::CanOpen() const
{
    return !m_Opening && IsIdle();
}

bool HxProjectLifeCycle::CanSave() const
{
    // A project can be loaded while its model is still initialising; m_Ready keeps it from being
    // saved until its user interface exists.
    return m_Ready && IsProjectOpen() && IsIdle();
}

bool HxProjectLifeCycle::CanCloseProject() const
{
    return IsProjectOpen() && IsIdle();
}

void HxProjectLifeCycle::ClearProject()
{
    if (HxLandweaveProject* project = m_Host.GetProject())
        project->Clear();
}

// Opening.

void HxProjectLifeCycle::OpenProject(const HxFileName& file)
{
    // Stays set when this function succeeds, because the model is not ready yet:
    // OnModelInitialised clears it. Each path that gives up here must clear it itself, or
    // CloseProject and OnClose would go on refusing.
    m_Opening = true;
    m_Frame.RedrawFrame();
    WaitCursor wait(m_Frame);
    // Remembered before loading, so the next open dialog starts from this file even if it can't be
    // opened.
    m_Host.SetLastFileName(file);

    const HxProjectInfoLibrary* info = m_Host.GetProjectInfo();
    // An answer of false gives the file up without a message box. Nothing has been loaded at this
    // point, so there is nothing to clear.
    if (info != nullptr && info->HasUpgradeProject() && !info->UpgradeProject(file))
    {
        wait.End();
        Status(HostString(IdsIdle));
        m_Opening = false;
        return;
    }

    const std::string display = file.GetDisplayName();
    std::string opening = HostString(IdsOpeningProject);
    const std::size_t placeholder = opening.find("%s");
    // Only the first "%s" is replaced, by its two characters' position; a text without it is shown
    // unchanged.
    if (placeholder != std::string::npos)
        opening.replace(placeholder, 2, display);
    Status(opening);

    HxLandweaveProject* project = m_Host.GetProject();
    try
    {
        // Thrown inside the try block so that a missing project object ends in the same message
        // and tidying up as a file that can't be read.
        if (project == nullptr)
            throw std::runtime_error("There is no project document.");
        project->OpenFile(file);
        // Comes after OpenFile, so a file that fails to load does not enter the recent files.
        m_Host.AddToRecentFiles(file.GetNative());
        UpdateTitle(file.GetString());
        m_Frame.RedrawFrame();
        Status(HostString(IdsInitialisingModel));
        // The second half of opening happens in OnModelInitialised, once the message with the
        // outcome arrives.
        m_Frame.InitialiseModel(*project);
    }
    catch (const std::exception& e)
    {
        // The wait cursor is ended by hand because the object lives until the function returns,
        // which is after the message box.
        wait.End();
        Status(HostString(IdsIdle));
        Box("Error while opening project file '" + display + "':\n" + e.what(), UI::MB_OK | UI::MB_ICONERROR);
        // OpenFile may have succeeded before InitialiseModel threw, so the project is emptied and
        // the title loses the file name again.
        ClearProject();
        UpdateTitle(std::string());
        m_Opening = false;
    }
}

void HxProjectLifeCycle::OnFileOpen()
{
    HxFileName file = m_Host.GetLastFileName();
    // The order matters: the old project is closed only after a file has been chosen, so
    // cancelling the dialog leaves it open and untouched.
    if (LandweaveMFCUISDK::Controls::HxFileBrowsePresenter::Browse(file, ProjectFilter(),
                                                                   HostString(IdsOpenProjectFile), true) &&
        CloseProject())
        OpenProject(file);
    m_Frame.RedrawFrame();
}

void HxProjectLifeCycle::OnOpenRecentFile(int index)
{
    const std::vector<std::string> files = m_Host.GetRecentFiles();
    // The index comes from outside and the list may be shorter; with four files, 0 to 3 pass and 4
    // is ignored.
    if (index < 0 || index >= static_cast<int>(files.size()))
        return;
    const HxFileName file = HxFileName::FromLocalName(files[static_cast<std::size_t>(index)]);
    if (CloseProject())
        OpenProject(file);
    m_Frame.RedrawFrame();
}

void HxProjectLifeCycle::OnCreateServerProject()
{
    const HxProjectInfoLibrary* info = m_Host.GetProjectInfo();
    HxLandweaveProject* project = m_Host.GetProject();
    if (info == nullptr || !info->HasDoOpenFromServer() || project == nullptr)
        return;
    // The library is handed the model controller of the project as it is now; that project is
    // closed only once a file has been named, and a no-file answer leaves it open.
    const HxFileName file =
        info->DoOpenFromServer(m_Frame.GetWxParent(), &m_Host.GetSettings(), &project->GetModelController());
    if (!file.IsNoFile() && CloseProject())
        OpenProject(file);
}

void HxProjectLifeCycle::OnNewProject()
{
    // Closing comes first here, unlike in OnFileOpen, because DoNewProject fills the same project
    // object that the old project occupies.
    if (!CloseProject())
        return;
    const HxProjectInfoLibrary* info = m_Host.GetProjectInfo();
    HxLandweaveProject* project = m_Host.GetProject();
    if (info == nullptr || !info->HasDoNewProject() || project == nullptr)
        return;

    // Set before the product's function runs, so that closing the project or the application is
    // refused while it is still filling the project.
    m_Opening = true;
    HxStandardLayerList layers;
    if (!info->DoNewProject(m_Frame.GetWxParent(), &m_Host.GetSettings(), project, layers, m_PendingFileName))
    {
        // The library may have named a file before it answered false. A name left behind would
        // make OnModelInitialised save the next opened project under it.
        m_PendingFileName = HxFileName();
        ClearProject();
        m_Opening = false;
        return;
    }

    WaitCursor wait(m_Frame);
    try
    {
        // The plug-in named by the new project must be loaded before it can read the settings
        // built below.
        project->GetUserInterface().OpenFile(project->GetUIDllFileName().c_str());
    }
    catch (const std::exception& e)
    {
        wait.End();
        Box(std::string("Cannot load user interface library.\n") + e.what(), UI::MB_OK | UI::MB_ICONERROR);
        m_PendingFileName = HxFileName();
        ClearProject();
        m_Opening = false;
        return;
    }

    // A new project's plug-in reads settings that hold its standard layers and nothing else; their
    // files are written relative to the folder of the file the project is to be saved as.
    xercesc::DOMImplementation* implementation =
        xercesc::DOMImplementationRegistry::getDOMImplementation(XmlText("Core"));
    // Xerces documents are given back with release(), so the pointer gets a deleter that calls it.
    // It also frees the document if writing a layer throws.
    std::unique_ptr<xercesc::DOMDocument, void (*)(xercesc::DOMDocument*)> document(
        implementation->createDocument(nullptr, XmlText("GuiSettings"), nullptr),
        [](xercesc::DOMDocument* d) { d->release(); });
    document->setDocumentURI(XmlText(m_PendingFileName.GetString()));
    xercesc::DOMElement* root = document->getDocumentElement();
    xercesc::DOMElement* standardLayers = document->createElement(XmlText("StandardLayers"));
    root->appendChild(standardLayers);
    for (const std::shared_ptr<HxStandardLayer>& layer : layers)
    {
        // The list is filled by the product library, and an empty pointer in it is passed over
        // without leaving an empty "elem" behind.
        if (layer == nullptr)
            continue;
        xercesc::DOMElement* elem = document->createElement(XmlText("elem"));
        standardLayers->appendChild(elem);
        layer->OnWrite(elem);
    }
    project->GetUserInterface().OnRead(root);
    // The nodes given to OnRead are gone from here on; they are needed for the length of that call
    // only.
    document.reset();

    Status(HostString(IdsInitialisingModel));
    m_Frame.InitialiseModel(*project);
}

// Second half of both opening and creating a project, run when the model's outcome arrives. A
// pending file name exists for new projects only, so an opened file goes straight to the user
// interface step.
void HxProjectLifeCycle::OnModelInitialised(bool success)
{
    HxLandweaveProject* project = m_Host.GetProject();
    if (!m_PendingFileName.IsNoFile())
    {
        if (success && project != nullptr)
        {
            try
            {
                project->SaveFile(m_PendingFileName);
                UpdateTitle(m_PendingFileName.GetString());
                m_Host.SetLastFileName(m_PendingFileName);
                m_Host.AddToRecentFiles(m_PendingFileName.GetNative());
            }
            catch (const std::exception& e)
            {
                Box(std::string("Cannot save new project.\n") + e.what(), UI::MB_OK | UI::MB_ICONERROR);
                // A new project that can't be saved is treated like a model that failed: the
                // second part then clears it.
                success = false;
            }
        }
        // Forgotten whether or not the save worked, so that it can't be applied to a later
        // project.
        m_PendingFileName = HxFileName();
    }

    if (success && project != nullptr && project->IsLoaded())
    {
        m_Frame.OnModelInitialised(*project);
        Status(HostString(IdsInitialisingUserInterface));
        if (m_Frame.CreateUserInterface(*project, &m_Host.GetSettings()))
        {
            // From here on the project can be saved, and closing it asks about changes.
            m_Ready = true;
            m_Frame.QueueUpdate(*project);
        }
        else
        {
            Box("Error while creating user interface. Closing project.", UI::MB_OK | UI::MB_ICONERROR);
            // The same order as in CloseProject: user interface, then its windows, then the
            // project with the plug-in library. The message box above appears while m_Opening is
            // still set, so a close requested meanwhile is refused.
            project->DestroyUI();
            m_Frame.FinishWindowDeletions();
            ClearProject();
            UpdateTitle(std::string());
        }
        m_Frame.RedrawFrame();
    }
    else
    {
        ClearProject();
        UpdateTitle(std::string());
    }
    // Cleared last and on both paths, success or failure; before this line CloseProject and
    // OnClose turn requests away.
    m_Opening = false;
    Status("Done");
}

// Saving.

bool HxProjectLifeCycle::CheckForGuiModifications()
{
    HxLandweaveProject* project = m_Host.GetProject();
    if (project == nullptr)
        return true;
    try
    {
        HxModelController& controller = project->GetModelController();
        if (controller.IsUserInterfaceModified())
        {
            // Marked before the changes are processed, so the project counts as modified even if
            // ProcessUIChanges throws.
            project->SetModified();
            controller.ProcessUIChanges();
        }
        return true;
    }
    catch (const HxException& e)
    {
        // Both handlers lead to the false answer at the end, which makes callers stop before they
        // write a file. The user sees a message for an HxException; other exceptions go to the
        // debug output.
        m_Frame.ShowError(e);
    }
    catch (...)
    {
        m_Frame.DebugOutput("Unhandled exception in CMainFrame::CheckForGuiModifications\n");
    }
    return false;
}

// Brings the user interface's changes into the model and has the active scenarios stored under a
// name. False means the user cancelled or the changes could not be taken over, and the save must
// not go on.
bool HxProjectLifeCycle::SaveScenariosForSave()
{
    if (!CheckForGuiModifications())
        return false;
    HxLandweaveProject* project = m_Host.GetProject();
    HxScenarioManager& manager = project->GetModelController().GetScenarioManager();
    // Without parameter groups there are no scenarios to name, so the dialog is skipped.
    if (manager.GetParameterGroupCount() == 0)
        return true;
    // A failed store shows its reason and asks again with empty fields; the loop ends by success,
    // by cancelling, or by a failed check after storing.
    for (;;)
    {
        std::string name;
        std::string description;
        std::vector<std::pair<std::string, std::string>> subScenarios;
        if (!m_Frame.AskMasterScenario(manager, "Save project", name, description, subScenarios))
            return false;
        try
        {
            // Declared inside the try block, so it has ended before a handler shows its message
            // box.
            WaitCursor wait(m_Frame);
            manager.SaveMasterScenario(name, description, subScenarios);
            // Checked again so that user interface changes flagged while the scenario was being
            // stored are also processed before the file is written.
            return CheckForGuiModifications();
        }
        catch (const std::exception& e)
        {
            Box(e.what(), UI::MB_OK | UI::MB_ICONERROR);
        }
        catch (...)
        {
            Box("Cannot save scenarios.", UI::MB_OK | UI::MB_ICONERROR);
        }
    }
}

bool HxProjectLifeCycle::SaveProjectToFile(const HxFileName& file)
{
    if (!m_Ready)
        return false;
    Status(HostString(IdsSavingProject));
    bool saved = false;
    {
        // The inner block ends the wait cursor before the idle text is set below.
        WaitCursor wait(m_Frame);
        try
        {
            m_Host.GetProject()->SaveFile(file);
            // Title, last file and recent files change only after SaveFile has returned, so a
            // failed save leaves them naming the previous file.
            UpdateTitle(file.GetString());
            m_Host.SetLastFileName(file);
            m_Host.AddToRecentFiles(file.GetNative());
            saved = true;
        }
        catch (const std::exception& e)
        {
            wait.End();
            Box(std::string("Cannot save project.\n") + e.what(), UI::MB_OK | UI::MB_ICONERROR);
        }
        catch (...)
        {
            wait.End();
            Box("Cannot save project.", UI::MB_OK | UI::MB_ICONERROR);
        }
    }
    Status(HostString(IdsIdle));
    return saved;
}

bool HxProjectLifeCycle::AskSaveFileName(HxFileName& file)
{
    const HxLandweaveProject* project = m_Host.GetProject();
    // The dialog proposes the project's own file, or the last used one for a project that has
    // none. The caller's `file` is changed only when the dialog is accepted.
    HxFileName name = project != nullptr ? project->GetFileName() : HxFileName();
    if (name.IsNoFile())
        name = m_Host.GetLastFileName();
    if (!LandweaveMFCUISDK::Controls::HxFileBrowsePresenter::Browse(name, ProjectFilter(),
                                                                    HostString(IdsSaveProjectFile), false))
        return false;
    file = name;
    return true;
}

void HxProjectLifeCycle::OnSaveProject()
{
    if (!CanSave())
        return;
    const HxFileName file = m_Host.GetProject()->GetFileName();
    // A project without a file has to be given a name first, which is what the other command does.
    if (file.IsNoFile())
    {
        OnSaveProjectAs();
        return;
    }
    // A save that fails has told the user why; the project stays open and modified.
    if (SaveScenariosForSave())
        static_cast<void>(SaveProjectToFile(file));
}

void HxProjectLifeCycle::OnSaveProjectAs()
{
    if (!CanSave())
        return;
    HxFileName file;
    // A save that fails has told the user why.
    if (AskSaveFileName(file) && SaveScenariosForSave())
        static_cast<void>(SaveProjectToFile(file));
}

// Closing.

bool HxProjectLifeCycle::SaveProjectAfterQuestion()
{
    // Needs an open project. It does not test CanSave, because during a close the run state is
    // already closing rather than idle and that test would refuse the save. False, whether from a
    // cancelled dialog or a failed save, makes the callers drop their action.
    HxFileName file = m_Host.GetProject()->GetFileName();
    if (file.IsNoFile() && !AskSaveFileName(file))
        return false;
    return SaveScenariosForSave() && SaveProjectToFile(file);
}

// True means that no project is open afterwards, which includes the case that none was open
// before. False means the project is still there, and the opening commands then leave it alone.
bool HxProjectLifeCycle::CloseProject()
{
    if (!IsProjectOpen())
        return true;
    HxLandweaveProject* project = m_Host.GetProject();
    // The simulation worker computes the model while it initialises and while an action runs: the
    // model must never go under it, whichever command asks for the close.
    if (m_Opening)
    {
        Box("Cannot close the project while it is being opened.\nPlease retry when the application is "
            "ready.",
            UI::MB_OK | UI::MB_ICONINFORMATION);
        return false;
    }
    // Closing holds the run state from idle on, so that no action can start until the project is
    // gone; a caller that closes the application holds it already.
    HxSimulationRunState& state = project->GetSimulationEngine().m_RunState;
    const bool claimed = state.SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::EClosing, true);
    // Failing to claim the state has two causes. If it is already closing, OnClose holds it and
    // the close goes on; any other state means the engine is busy and the close is refused.
    if (!claimed && !state.Equals(HxSimulationRunState::EClosing))
    {
        Box("Cannot close the project while the simulation is running.\nPlease stop the simulation and "
            "wait until the application is ready.",
            UI::MB_OK | UI::MB_ICONINFORMATION);
        return false;
    }
    // Puts the state back to idle on every way out below, including Cancel and exceptions. It does
    // so only if this call claimed it: when OnClose did, the state has to stay closing.
    struct Release
    {
        HxSimulationRunState& state;
        bool claimed;
        ~Release()
        {
            if (claimed)
                state.SetFromTo(HxSimulationRunState::EClosing, HxSimulationRunState::EIdle, true);
        }
    } release{state, claimed};

    // Without m_Ready the project has no finished user interface and could not be saved, so the
    // question would be pointless.
    if (m_Ready && project->IsModified())
    {
        switch (Box(HostString(IdsSaveChanges), UI::MB_YESNOCANCEL | UI::MB_ICONQUESTION))
        {
        case UI::IDCANCEL:
            return false;
        case UI::IDYES:
            if (!SaveProjectAfterQuestion())
                return false;
            break;
        // "No" arrives here and closes without saving.
        default:
            break;
        }
    }

    WaitCursor wait(m_Frame);
    Status(HostString(IdsClosingProject));
    project->DestroyUI();
    // Clearing unloads the plug-in's library: its windows must be gone first.
    m_Frame.FinishWindowDeletions();
    project->Clear();
    m_Frame.OnProjectClosed();
    UpdateTitle(std::string());
    // Cleared only after the project has gone; the earlier exits leave it set, so a project whose
    // close was cancelled can still be saved.
    m_Ready = false;
    wait.End();
    Status(HostString(IdsIdle));
    return true;
}

void HxProjectLifeCycle::OnCloseProject()
{
    CloseProject();
    m_Frame.RedrawFrame();
}

// True lets the application go down, false keeps it running.
bool HxProjectLifeCycle::OnClose()
{
    if (m_Opening)
    {
        Box("Cannot close the application while opening a project.\nPlease retry when the application is "
            "ready.",
            UI::MB_OK | UI::MB_ICONINFORMATION);
        return false;
    }
    // Stays null without an open project; there is then no run state to claim and CloseProject
    // succeeds at once.
    HxSimulationRunState* state =
        IsProjectOpen() ? &m_Host.GetProject()->GetSimulationEngine().m_RunState : nullptr;
    if (state != nullptr &&
        !state->SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::EClosing, true))
    {
        Box("Cannot close the application while the simulation is running.\nPlease stop the simulation and "
            "wait until the application is ready.",
            UI::MB_OK | UI::MB_ICONINFORMATION);
        return false;
    }
    // On success the state stays closing: no action may start while the application goes down.
    if (CloseProject())
        return true;
    // The user cancelled or a save failed. CloseProject did not claim the state, so it left it at
    // closing, and without this step the simulation could not start again.
    if (state != nullptr)
        state->SetFromTo(HxSimulationRunState::EClosing, HxSimulationRunState::EIdle, true);
    return false;
}

void HxProjectLifeCycle::OnDestroy()
{
    // Only the user interface and its windows are taken down here; nothing is asked, saved or
    // cleared.
    if (IsProjectOpen())
    {
        m_Host.GetProject()->DestroyUI();
        m_Frame.FinishWindowDeletions();
    }
    m_Ready = false;
}

// Titles.

std::string HxProjectLifeCycle::TitleName(const std::string& fileText)
{
    // The last separator of either kind: a '\' before the last '/' is part of a folder's name of
    // this machine ("lit\xe9/land-systems.weaveproj").
    const std::size_t last = fileText.find_last_of("/\\");
    if (last == std::string::npos)
        return fileText;
    // Only the last extension is cut off: "/data/valley.v2.weaveproj" gives "valley.v2", and a
    // name without a dot is kept whole.
    const std::string name = fileText.substr(last + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// An empty text means no project and gives the base title alone. With the base title "Host", the
// file "/data/valley.weaveproj" gives "Host - valley".
void HxProjectLifeCycle::UpdateTitle(const std::string& fileText)
{
    std::string title = m_BaseTitle.empty() ? HostString(1) : m_BaseTitle;
    if (!fileText.empty())
        title += " - " + TitleName(fileText);
    m_Title = title;
    m_Frame.SetWindowTitle(title);
}

void HxProjectLifeCycle::SetBaseTitle(const std::string& title)
{
    m_BaseTitle = title;
    UpdateTitle(std::string());
}

// The libraries' requests.

HxScenarioManager* HxProjectLifeCycle::GetScenarioManager()
{
    if (!IsProjectOpen())
        return nullptr;
    return &m_Host.GetProject()->GetModelController().GetScenarioManager();
}

// Needs an open project. True means the scenario may be changed, because nothing was modified, the
// user declined to save, or the save worked.
bool HxProjectLifeCycle::AskSaveScenarioChanges()
{
    if (!CheckForGuiModifications())
        return false;
    HxScenarioManager& manager = m_Host.GetProject()->GetModelController().GetScenarioManager();
    bool modified = false;
    // One modified group is enough; once one is found the remaining groups are no longer asked.
    for (int group = 0; group < manager.GetParameterGroupCount(); ++group)
        modified = modified || manager.IsActiveSubScenarioModified(group);
    if (!modified)
        return true;
    switch (Box(HostString(IdsSaveChanges), UI::MB_YESNOCANCEL | UI::MB_ICONQUESTION))
    {
    case UI::IDNO:
        return true;
    case UI::IDYES:
        return SaveProjectAfterQuestion();
    default:
        return false;
    }
}

bool HxProjectLifeCycle::LoadMasterScenario(int index)
{
    if (!IsProjectOpen())
        return false;
    // Tested before the question about changes, so the user isn't asked to save for a switch that
    // would be refused anyway.
    if (!IsIdle())
    {
        Box("Cannot change scenario while the simulation is running.\nStop the simulation and try again.",
            UI::MB_OK | UI::MB_ICONINFORMATION);
        return false;
    }
    if (!AskSaveScenarioChanges())
        return false;
    WaitCursor wait(m_Frame);
    HxLandweaveProject* project = m_Host.GetProject();
    try
    {
        // The choice of scenario counts as a change to the project, and it is marked even if
        // loading then fails.
        project->SetModified();
        HxScenarioManager& manager = project->GetModelController().GetScenarioManager();
        manager.LoadMasterScenario(manager.GetMasterScenario(index).GetName());
        return true;
    }
    catch (const HxException& e)
    {
        wait.End();
        m_Frame.ShowError(e);
    }
    catch (...)
    {
        wait.End();
        Box("Error: unhandled exception.", UI::MB_OK | UI::MB_ICONERROR);
    }
    return false;
}

// Answers that don't fit the integer result travel in the message's payload. `project` may be
// null, while `open` implies that it isn't, so each case tests one or the other before using it.
std::intptr_t HxProjectLifeCycle::HandleMessage(LandweaveLib::HxWindowMessage& message)
{
    using namespace LandweaveLib;
    HxLandweaveProject* project = m_Host.GetProject();
    const bool open = IsProjectOpen();
    switch (message.m_Id)
    {
    // The outcome of InitialiseModel; a non-zero first parameter means success.
    case WM_USER + 1:
        OnModelInitialised(message.m_WParam != 0);
        return 0;
    case WM_LANDWEAVE_STATUS_TEXT_BY_ID:
    {
        const auto* module = reinterpret_cast<const void*>(message.m_WParam);
        const auto id = static_cast<unsigned>(message.m_LParam);
        // No module means the host's own string table; otherwise the text is looked up in the
        // resources of the module that sent the id.
        const char* text = module == nullptr
                               ? HxHostString(id)
                               : static_cast<const char*>(HxFindResourceIn(module, HxResourceString, id));
        Status(text != nullptr ? text : HostString(IdsIdle));
        return 0;
    }
    case WM_LANDWEAVE_STATUS_TEXT:
    {
        // The pointer form of any_cast gives null instead of throwing when the payload holds
        // another type; the idle text is then shown.
        const std::string* text = std::any_cast<std::string>(&message.m_Payload);
        const std::string shown = text == nullptr || text->empty() ? HostString(IdsIdle) : *text;
        m_Frame.SetStatusText(shown, static_cast<int>(message.m_LParam));
        return 0;
    }
    case WM_LANDWEAVE_GET_LEGENDS_DIRECTORY:
        // Handled even without a project; the sender then finds an empty path.
        message.m_Payload = open ? project->GetLegendsDirectory().string() : std::string();
        return 1;
    case WM_LANDWEAVE_GET_SIMULATION_TIMES:
    {
        // The sender must put an HxSimulationTimes into the payload beforehand, which is then
        // filled in place. With any other payload the answer is 0.
        auto* times = std::any_cast<HxSimulationTimes>(&message.m_Payload);
        if (!open || times == nullptr)
            return 0;
        const HxSimulationEngine& engine = project->GetSimulationEngine();
        *times = {engine.GetSimulationStartTime(), engine.GetSimulationTime(), engine.GetSimulationEndTime()};
        return 1;
    }
    case WM_LANDWEAVE_UPDATE_SCENARIO_LIST:
        return 0;
    case WM_LANDWEAVE_SIMULATION_ENGINE:
        if (message.m_LParam == 1 && project != nullptr)
            return reinterpret_cast<std::intptr_t>(&project->GetSimulationEngine());
        return 0;
    case WM_LANDWEAVE_IS_SIMULATION_CALCULATING:
        // Any state other than idle counts, so the answer is also 1 while the project is closing.
        return open && !IsIdle() ? 1 : 0;
    case WM_LANDWEAVE_SET_MODIFIED:
        if (project != nullptr)
            project->SetModified();
        return 0;
    case WM_LANDWEAVE_LOAD_MASTER_SCENARIO:
        return LoadMasterScenario(static_cast<int>(message.m_LParam)) ? 1 : 0;
    case WM_LANDWEAVE_SAVE_SCENARIO:
        if (!m_Ready || !open)
            return 0;
        // The first parameter picks the kind, zero for a master scenario and anything else for an
        // active sub-scenario; the second is the number handed on to it.
        if (message.m_WParam == 0)
            return project->SaveMasterScenario(static_cast<int>(message.m_LParam)) ? 1 : 0;
        return project->SaveActiveSubScenario(static_cast<int>(message.m_LParam)) ? 1 : 0;
    case WM_LANDWEAVE_VERSION_CHECKED:
        return 1;
    default:
        return 0;
    }
}
