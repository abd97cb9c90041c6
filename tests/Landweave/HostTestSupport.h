#pragma once

// Helpers of the host's tests: a program folder of their own with the libraries a test chooses, the
// user's folders in a temporary place, a main frame that records what start-up does with it, and
// host parts that record their calls.

#include "HxLandweaveHost.h"

#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/path.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace HostTest
{
/// Sets an environment variable while it lives and restores the old value after.
class EnvironmentVariable
{
public:
    EnvironmentVariable(const char* name, const std::string& value);
    ~EnvironmentVariable();
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    std::string m_Name;
    std::optional<std::string> m_Old;
};

/// The built file `name` in the build's program folder.
std::string BuiltFile(const std::string& name);

/// A folder that stands in for the program's folder, the user's configuration, data and profile
/// folders in a temporary place, and the library folder restored at the end. The product library's
/// online version check is off (LANDWEAVE_NO_ONLINE_VERSION_CHECK), so that no start asks about it.
class HostFolders
{
public:
    HostFolders();
    ~HostFolders();

    /// Puts the built library `builtName` into the program folder as `name` (a link).
    void AddLibrary(const std::string& name, const std::string& builtName);
    /// Copies the built schema into the program folder.
    void AddSchema();

    std::string ProgramFolder() const { return m_Program.Path().string(); }
    std::string ProfileFolder() const { return (m_Home.Path() / "profile").string(); }
    std::string DataHome() const { return (m_Home.Path() / "data").string(); }
    std::string ConfigHome() const { return (m_Home.Path() / "config").string(); }
    std::string Scratch() const { return (m_Home.Path() / "scratch").string(); }
    /// The profile file of the application `title`.
    std::string ProfileFile(const std::string& title) const { return ProfileFolder() + "/" + title + ".ini"; }

private:
    LandweaveTest::TempDir m_Program;
    LandweaveTest::TempDir m_Home;
    boost::filesystem::path m_OldBasePath;
    std::unique_ptr<EnvironmentVariable> m_Config;
    std::unique_ptr<EnvironmentVariable> m_Data;
    std::unique_ptr<EnvironmentVariable> m_XdgConfig;
    std::unique_ptr<EnvironmentVariable> m_NoVersionCheck;
};

/// What happened, in order, across the parts and the frame.
using EventLog = std::shared_ptr<std::vector<std::string>>;

/// A host window that handles nothing.
class SilentWindow : public LandweaveLib::HxHostWindow
{
public:
    std::intptr_t Send(LandweaveLib::HxWindowMessage&) override { return 0; }
    void Post(LandweaveLib::HxWindowMessage) override {}
};

/// A main frame with the program's four popups (and a sixth when asked) that records its calls.
class RecordingFrame : public HxHostFrame
{
public:
    RecordingFrame(EventLog log, bool sixPopups);

    LandweaveLib::HxHostWindow& GetHostWindow() override { return m_Window; }
    wxMDIParentFrame* GetWxFrame() override { return nullptr; }
    void SetBaseTitle(const std::string& title) override;
    int GetPopupCount() const override { return static_cast<int>(popups.size()); }
    bool RemoveCommand(int popup, int commandId) override;
    void ShowMaximised() override;
    void Redraw() override;
    void RunOpenProjectCommand() override;
    void OpenProject(const LandweaveLib::File::HxFileName& file) override;
    void StopWorkers() override;
    void PostComputationPhase(int phase, const boost::posix_time::ptime& time) override;

    bool HasCommand(int popup, int commandId) const;
    bool HasCommandAnywhere(int commandId) const;

    std::vector<std::vector<int>> popups;
    std::string baseTitle;

private:
    EventLog m_Log;
    SilentWindow m_Window;
};

/// Host parts that record their calls into `log` and reach nothing outside: the frame is a
/// `RecordingFrame`, the association question answers `answer`.
struct RecordingParts
{
    explicit RecordingParts(const HostFolders& folders);

    HxHostParts Parts();
    /// The frame made by the last start-up; null before, and after it was destroyed.
    RecordingFrame* Frame() const { return *m_Frame; }
    std::vector<std::string> Events() const { return *log; }
    /// The events whose text begins with `prefix`.
    std::vector<std::string> EventsStartingWith(const std::string& prefix) const;

    EventLog log;
    bool sixPopups = false;
    bool failFrame = false;
    HxAssociationAnswer answer;
    std::string commandLine;
    std::vector<std::string> debugLines;

private:
    std::string m_ProgramFolder;
    std::shared_ptr<RecordingFrame*> m_Frame;
};

/// Writes `content` into the "Settings" section of the profile of `title` before start-up.
void WriteProfile(const HostFolders& folders, const std::string& title, const std::string& content);

/// The value `name` of the profile file's text, as "name=value" lines; empty when missing.
std::string ProfileValue(const std::string& profileText, const std::string& name);
} // namespace HostTest
