#pragma once

#include "LandweaveLib/HxFileName.h"
#include "LandweaveSDK/HxModelController.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/filesystem/path.hpp>

#include <atomic>
#include <string>
#include <vector>

class HxLandweaveProjectValidation;
class HxSettings;
class HxSimulationEngine;
class HxUIManager;
class HxUserInterface;
class wxMDIParentFrame;

/// The open project: the application settings of one project file, the model read from it, and
/// the objects through which the host runs and shows that model.
///
/// It owns the model controller (embedded) and, once they are handed over, the simulation engine,
/// the user interface and the validation; each may be missing, but opening, saving and
/// initialising need an engine. It opens and saves the project file (".weaveproj"), prepares a read
/// model for simulation (`Initialise`), lets the user interface build and tear down its windows,
/// writes single scenarios into the stored file, and tells whether there are unsaved changes.
///
/// The document has no lock. `Initialise` runs on the simulation worker while the window thread
/// leaves the document alone but for `IsLoaded`, which the worker sets last and which may be asked
/// on any thread; every other operation runs on the host's window thread. A failed `OpenFile` leaves
/// what its earlier steps stored; the caller then calls `Clear`.
///
/// The user interface's library outlives the model: `Clear` and the destructor delete the blocks
/// before they unload it, since the library's slots on the blocks' ports are destroyed with them.
class HxLandweaveProject
{
public:
    /// Takes ownership of all three; the engine is installed with `SetSimulationEngine`.
    explicit HxLandweaveProject(HxSimulationEngine* engine = nullptr,
                                HxUserInterface* userInterface = nullptr,
                                HxLandweaveProjectValidation* validation = nullptr);
    HxLandweaveProject(const HxLandweaveProject&) = delete;
    HxLandweaveProject& operator=(const HxLandweaveProject&) = delete;
    /// Deletes the model's blocks, then the validation, the user interface and the engine, in this
    /// order.
    virtual ~HxLandweaveProject();

    /// Takes ownership of `engine`, deletes the one held before and connects the controller's
    /// coupling and needs-update signals to the new engine (the connections end with the engine).
    void SetSimulationEngine(HxSimulationEngine* engine);
    /// Takes ownership and deletes the one held before.
    void SetUserInterface(HxUserInterface* userInterface);
    /// Takes ownership and deletes the one held before.
    void SetValidation(HxLandweaveProjectValidation* validation);

    /// Reads `file` into the document: validation, application settings, simulation times, the
    /// model through the controller (blocks from their plug-ins, connections, scenarios, coupling),
    /// then the user interface with `GuiSettings`. Throws on every failure: the validation's and the
    /// controller's exceptions unchanged, the file's own errors as `HxLandweaveLibException`. Start,
    /// current and pause times must be real times: a special value of the time text fails as a time
    /// that does not read. Only a full success sets the file name and clears the modified flag.
    void OpenFile(const LandweaveLib::File::HxFileName& file);
    /// Writes the whole document to `file`. The old file (or no file) stays as it was when anything
    /// fails: kind 3 when no file can be made in the target folder ("Cannot create file '<the
    /// temporary file>': <the system's reason>."), 1007 when the XML cannot be built, 1008 when it
    /// cannot be written ("Cannot write XML file. " and the reason of `HxXmlFile::GetSaveError`);
    /// errors of the model and of the user interface pass through. Only a success sets the file name and clears the modified flag.
    void SaveFile(const LandweaveLib::File::HxFileName& file);
    /// Puts the active sub-scenario of `parameterGroup` into the stored project file, leaving the
    /// rest of that file as it is on disk. False, without throwing, when any step fails.
    [[nodiscard]] bool SaveActiveSubScenario(int parameterGroup);
    /// Puts the master scenario `masterScenario` into the stored project file, as
    /// `SaveActiveSubScenario` does.
    [[nodiscard]] bool SaveMasterScenario(int masterScenario);
    /// Returns to the empty document; only the pauses are kept. The user interface's library is
    /// closed after the model's blocks are deleted.
    void Clear();

    /// Prepares the read model for simulation, on the simulation worker: the blocks read their data
    /// at the start time, the engine checks and sizes every block's variables, the blocks register
    /// their maps; then the document is loaded. Errors pass through and leave it not loaded. The
    /// loaded flag is set last: a thread that reads it set sees the whole prepared model.
    void Initialise();
    /// Lets the user interface build its windows; keeps and reports the UI manager it answers.
    bool CreateUI(wxMDIParentFrame& mainFrame, HxSettings* settings);
    /// Lets the user interface tear down its windows; the kept UI manager stays until `Clear`.
    void DestroyUI();

    /// Whether `Initialise` succeeded since the last `Clear`; any thread.
    bool IsLoaded() const { return m_Initialised.load(std::memory_order_acquire); }
    /// The document's own flag, or user-interface values that the simulation has not taken over.
    bool IsModified() const;
    void SetModified() { m_Modified = true; }

    const LandweaveLib::File::HxFileName& GetFileName() const { return m_FileName; }
    const std::string& GetUIDllFileName() const { return m_UIDllFileName; }
    void SetUIDllFileName(const std::string& name) { m_UIDllFileName = name; }
    const std::string& GetProjectVersion() const { return m_ProjectVersion; }
    void SetProjectVersion(const std::string& version) { m_ProjectVersion = version; }
    const boost::filesystem::path& GetLegendsDirectory() const { return m_LegendsDirectory; }
    /// Keeps `directory` and makes it the legends folder of the process (which asks the user for
    /// another when it does not exist); false when no folder was chosen. `directory` is kept either way.
    bool SetLegendsDirectory(const boost::filesystem::path& directory);
    const LandweaveLib::File::HxFileName& GetLogFile() const { return m_LogFile; }
    void SetLogFile(const LandweaveLib::File::HxFileName& logFile) { m_LogFile = logFile; }
    const boost::filesystem::path& GetAnimationDirectory() const { return m_AnimationDirectory; }
    void SetAnimationDirectory(const boost::filesystem::path& directory) { m_AnimationDirectory = directory; }
    /// The pauses in the order given; the last one is the simulation end time.
    const std::vector<boost::posix_time::ptime>& GetPauses() const { return m_Pauses; }
    void SetPauses(const std::vector<boost::posix_time::ptime>& pauses) { m_Pauses = pauses; }

    HxModelController& GetModelController() { return m_ModelController; }
    const HxModelController& GetModelController() const { return m_ModelController; }
    /// The engine; `std::logic_error` when there is none.
    HxSimulationEngine& GetSimulationEngine();
    const HxSimulationEngine& GetSimulationEngine() const;
    /// The user interface; `std::logic_error` when there is none.
    HxUserInterface& GetUserInterface();
    HxUIManager* GetUIManager() const { return m_UIManager; }

    /// Large-map support is the process-wide default storage kind of new raster maps: tiled when
    /// on, in memory when off.
    void EnableLargeMapSupport(bool on);
    bool IsLargeMapSupportEnabled() const;

private:
    HxSimulationEngine& RequireEngine() const;
    void ReadApplicationSettings(const xercesc::DOMElement* settings,
                                 const LandweaveLib::File::HxFileName& file);
    [[nodiscard]] bool WriteApplicationSettings(xercesc::DOMElement* settings) const;
    [[nodiscard]] bool WriteScenario(bool master, int index);

    /// Written by `Initialise` on the simulation worker, read by the window thread.
    std::atomic<bool> m_Initialised;
    bool m_Modified;
    LandweaveLib::File::HxFileName m_FileName;
    std::string m_UIDllFileName;
    std::string m_ProjectVersion;
    boost::filesystem::path m_LegendsDirectory;
    LandweaveLib::File::HxFileName m_LogFile;
    boost::filesystem::path m_AnimationDirectory;
    // The texts the folders and the log file were read from: a save writes each back as it was
    // while it still names the same place from where the file goes.
    std::string m_LegendsDirectoryText;
    std::string m_LogFileText;
    std::string m_AnimationDirectoryText;
    std::vector<boost::posix_time::ptime> m_Pauses;
    HxModelController m_ModelController;
    HxSimulationEngine* m_SimulationEngine;
    HxUserInterface* m_UserInterface;
    HxLandweaveProjectValidation* m_Validation;
    HxUIManager* m_UIManager;
};
