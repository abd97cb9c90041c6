#pragma once

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxHostWindow.h"

#include <sigc++/trackable.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class HxException;
class HxLandweaveHost;
class HxLandweaveProject;
class HxScenarioManager;
class HxSettings;
class wxMDIParentFrame;

/// What the project life cycle needs of the main frame besides the host: status texts, the window
/// title, the wait cursor, the simulation worker, building the plug-in's user interface and the
/// dialogs that are the frame's own. The desktop's frame implements it over wx; tests record it.
/// Window thread only.
class HxLifeCycleFrame
{
public:
    virtual ~HxLifeCycleFrame();

    /// Sets the text of status pane `pane` when the status bar exists.
    virtual void SetStatusText(const std::string& text, int pane) = 0;
    /// Sets the window text and title.
    virtual void SetWindowTitle(const std::string& title) = 0;
    virtual void RedrawFrame() = 0;
    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;
    /// Hands the model's initialisation to the simulation worker, which answers with WM_USER+1 and
    /// the success in wParam.
    virtual void InitialiseModel(HxLandweaveProject& project) = 0;
    /// Asks the simulation worker for the update action (0).
    virtual void QueueUpdate(HxLandweaveProject& project) = 0;
    /// Builds the plug-in's user interface in the frame (the project's `CreateUI`); false when it failed.
    virtual bool CreateUserInterface(HxLandweaveProject& project, HxSettings* settings) = 0;
    /// Lets the deletions of windows that were destroyed finish, so that nothing of the plug-in's
    /// windows is left to run once its library is unloaded.
    virtual void FinishWindowDeletions() = 0;
    /// The save-scenario dialog over `manager` with `caption`; on OK fills the master scenario's name
    /// and description and the (name, description) per parameter group and answers true.
    virtual bool AskMasterScenario(HxScenarioManager& manager, const std::string& caption, std::string& name,
                                   std::string& description,
                                   std::vector<std::pair<std::string, std::string>>& subScenarios) = 0;
    /// The error dialog for `exception`.
    virtual void ShowError(const HxException& exception) = 0;
    /// Writes one line of debugger output.
    virtual void DebugOutput(const std::string& text) = 0;
    /// The toolkit frame handed to the product library's wizards; null without a toolkit.
    virtual wxMDIParentFrame* GetWxParent() = 0;
    /// The model of `project` was initialised, before its user interface is built: the frame's
    /// simulation control takes the pauses and the clock over. Nothing by default.
    virtual void OnModelInitialised(HxLandweaveProject& project);
    /// The project was closed. Nothing by default.
    virtual void OnProjectClosed();
};

/// Opening, creating, saving and closing the host's one project, and the answers to the libraries'
/// requests to the main frame.
///
/// No project → opening (`IsOpening`: the file was read and the model initialises on the simulation
/// worker) → ready (`IsReady`: the plug-in's user interface was built) → closed again by
/// `CloseProject`. Every failure on the way clears the project document, so the host returns to a
/// state without a project; a failed save leaves the project open and unsaved. Window thread only.
class HxProjectLifeCycle : public sigc::trackable
{
public:
    /// Both outlive the life cycle.
    HxProjectLifeCycle(HxLandweaveHost& host, HxLifeCycleFrame& frame);
    ~HxProjectLifeCycle();
    HxProjectLifeCycle(const HxProjectLifeCycle&) = delete;
    HxProjectLifeCycle& operator=(const HxProjectLifeCycle&) = delete;

    /// Reads `file` and hands the model's initialisation to the worker.
    void OpenProject(const LandweaveLib::File::HxFileName& file);
    /// The open command: asks for a file and, when the open project could be closed, opens it.
    void OnFileOpen();
    /// The new-project command through the product library's wizard.
    void OnNewProject();
    /// The open-from-server command through the product library.
    void OnCreateServerProject();
    /// The model-initialised answer of the worker (WM_USER+1).
    void OnModelInitialised(bool success);
    void OnSaveProject();
    void OnSaveProjectAs();
    /// The close command.
    void OnCloseProject();
    /// Opens the recent file `index` (from 0) when the open project could be closed.
    void OnOpenRecentFile(int index);
    /// Asks about unsaved changes and closes; false when the user cancelled or a save failed. Every
    /// command that clears or replaces the project comes here first: while the project is being
    /// opened or a simulation action runs it refuses with a message, and it holds the run state at
    /// closing meanwhile, so the model never goes while the simulation worker computes it.
    bool CloseProject();
    /// Whether the application may close; asks and closes the project. False keeps it open.
    bool OnClose();
    /// Window destruction: takes the plug-in's user interface down when a project is open.
    void OnDestroy();

    [[nodiscard]] bool SaveProjectToFile(const LandweaveLib::File::HxFileName& file);
    [[nodiscard]] bool SaveScenariosForSave();
    bool CheckForGuiModifications();
    /// The save dialog, starting from the project's file name or the last file; false on cancel.
    bool AskSaveFileName(LandweaveLib::File::HxFileName& file);
    /// Sets the title from the base title and the name of `fileText` without folder and extension.
    void UpdateTitle(const std::string& fileText);
    void SetBaseTitle(const std::string& title);
    const std::string& GetBaseTitle() const { return m_BaseTitle; }

    /// The handlers of the libraries' requests (WM_APP+0x42 … 0x4E, WM_APP+3000) and of the worker's
    /// WM_USER+1; answers 0 for any other message.
    std::intptr_t HandleMessage(LandweaveLib::HxWindowMessage& message);
    /// The open project's scenario manager; null without one. The frame's answer to the scenario
    /// manager's lookup signal.
    HxScenarioManager* GetScenarioManager();

    /// Whether each command is enabled now.
    bool CanOpen() const;
    bool CanSave() const;
    bool CanCloseProject() const;

    bool IsOpening() const { return m_Opening; }
    bool IsReady() const { return m_Ready; }
    bool IsProjectOpen() const;
    const std::string& GetTitle() const { return m_Title; }
    const LandweaveLib::File::HxFileName& GetPendingFileName() const { return m_PendingFileName; }

    /// The title of `fileText` as shown after the base title: the file's name without folder and
    /// extension.
    static std::string TitleName(const std::string& fileText);
    /// The host's string `id`; " " for an unknown one.
    static std::string HostString(unsigned id);

private:
    bool IsIdle() const;
    [[nodiscard]] bool LoadMasterScenario(int index);
    bool AskSaveScenarioChanges();
    [[nodiscard]] bool SaveProjectAfterQuestion();
    void Status(const std::string& text) { m_Frame.SetStatusText(text, 0); }
    void ClearProject();

    HxLandweaveHost& m_Host;
    HxLifeCycleFrame& m_Frame;
    bool m_Opening;
    bool m_Ready;
    LandweaveLib::File::HxFileName m_PendingFileName;
    std::string m_BaseTitle;
    std::string m_Title;
};
