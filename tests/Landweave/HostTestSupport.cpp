/*
 * Gives a host test its own program and user folders, plus a fake frame and fake host parts that
 * write down what the host asks of them. HostFolders redirects environment variables for as long
 * as it lives, so it has to be built before the host reads them and outlive that host.
 * RecordingParts hands out callbacks that share one log and one slot for the current frame; the
 * frame they create writes to the same log, so a test can check the order of calls across both.
 * The profile helpers write settings before a start and read single values back from the text
 * afterwards.
 */
#include "HostTestSupport.h"

#include "LandweaveLib/HxDynamicLibrary.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace HostTest
{
EnvironmentVariable::EnvironmentVariable(const char* name, const std::string& value) : m_Name(name)
{
    // The old value is copied before setenv, which may invalidate the pointer that getenv gave. An
    // unset variable leaves m_Old without a value, which differs from one set to an empty string.
    if (const char* old = std::getenv(name))
        m_Old = old;
    setenv(name, value.c_str(), 1);
}

EnvironmentVariable::~EnvironmentVariable()
{
    // A variable that did not exist before is removed again, since getenv tells a missing variable
    // from an empty one.
    if (m_Old)
        setenv(m_Name.c_str(), m_Old->c_str(), 1);
    else
        unsetenv(m_Name.c_str());
}

std::string BuiltFile(const std::string& name)
{
    return std::string(LANDWEAVE_BIN_DIR) + "/" + name;
}

// The variables are set in the body because their values are paths below m_Home. Only the scratch
// folder is created here; the profile, data and configuration folders are just names until
// something makes them.
HostFolders::HostFolders() : m_OldBasePath(HxDynamicLibrary::m_BasePath)
{
    m_Config = std::make_unique<EnvironmentVariable>("LANDWEAVE_CONFIG_DIR", ProfileFolder());
    m_Data = std::make_unique<EnvironmentVariable>("XDG_DATA_HOME", DataHome());
    m_XdgConfig = std::make_unique<EnvironmentVariable>("XDG_CONFIG_HOME", ConfigHome());
    m_NoVersionCheck = std::make_unique<EnvironmentVariable>("LANDWEAVE_NO_ONLINE_VERSION_CHECK", "1");
    boost::filesystem::create_directories(Scratch());
}

HostFolders::~HostFolders()
{
    // The base path is static and so shared by the whole process. This class only puts back the
    // value found at construction, so that a start-up that changed it does not affect the next
    // test.
    HxDynamicLibrary::m_BasePath = m_OldBasePath;
}

void HostFolders::AddLibrary(const std::string& name, const std::string& builtName)
{
    // Creating a link does not check its target, so a library that was not built shows up only
    // when it is loaded. Adding the same name twice throws.
    boost::filesystem::create_symlink(BuiltFile(builtName), m_Program.Path() / name);
}

void HostFolders::AddSchema()
{
    LandweaveTest::CopyFile(BuiltFile("LandweaveProject.xsd"), m_Program.Path() / "LandweaveProject.xsd");
}

RecordingFrame::RecordingFrame(EventLog log, bool sixPopups) : m_Log(std::move(log))
{
    // The position in the outer list is the popup number that RemoveCommand and HasCommand take.
    popups = {{57600, 57601, 32779, 57603, 57604, 57602, 57616, 57665},
              {130},
              {57650, 57651, 57652, 57649},
              {57670, 57669, 57666, 57671, 57664}};
    // The preferences and the update check sit in the Help popup, or in a sixth popup when asked.
    if (sixPopups)
    {
        // The empty popup takes index 4, so that the two commands land at index 5 and
        // GetPopupCount gives 6.
        popups.push_back({});
        popups.push_back({32784, 32785});
    }
    else
    {
        // Inserting before the last entry keeps 57664 at the end: 57670, 57669, 57666, 57671,
        // 32784, 32785, 57664.
        popups.back().insert(popups.back().end() - 1, {32784, 32785});
    }
}

void RecordingFrame::SetBaseTitle(const std::string& title)
{
    baseTitle = title;
    m_Log->push_back("frame title " + title);
}

bool RecordingFrame::RemoveCommand(int popup, int commandId)
{
    // Logged before the search, so an attempt to remove a missing command is recorded too.
    m_Log->push_back("remove " + std::to_string(popup) + " " + std::to_string(commandId));
    // A popup number out of range, negative ones included, throws here. A popup that loses its
    // last command stays in the list, so the numbers of the others do not shift.
    auto& items = popups.at(static_cast<std::size_t>(popup));
    const auto found = std::find(items.begin(), items.end(), commandId);
    if (found == items.end())
        return false;
    items.erase(found);
    return true;
}

void RecordingFrame::ShowMaximised()
{
    m_Log->push_back("show frame");
}

void RecordingFrame::Redraw()
{
    m_Log->push_back("redraw");
}

void RecordingFrame::RunOpenProjectCommand()
{
    m_Log->push_back("open command");
}

void RecordingFrame::OpenProject(const LandweaveLib::File::HxFileName& file)
{
    m_Log->push_back("open " + file.GetNative());
}

void RecordingFrame::PostComputationPhase(int phase, const boost::posix_time::ptime&)
{
    // The time is left out, so the log tells phases apart but not when they were reached.
    m_Log->push_back("computation phase " + std::to_string(phase));
}

void RecordingFrame::StopWorkers()
{
    m_Log->push_back("stop workers");
}

bool RecordingFrame::HasCommandAnywhere(int commandId) const
{
    for (const auto& items : popups)
    {
        if (std::find(items.begin(), items.end(), commandId) != items.end())
            return true;
    }
    return false;
}

bool RecordingFrame::HasCommand(int popup, int commandId) const
{
    const auto& items = popups.at(static_cast<std::size_t>(popup));
    return std::find(items.begin(), items.end(), commandId) != items.end();
}

// The slot exists from the start with a null pointer in it, so Frame() can be called before any
// start-up. The callbacks share the slot itself and not a copy of the pointer.
RecordingParts::RecordingParts(const HostFolders& folders)
    : log(std::make_shared<std::vector<std::string>>()), m_ProgramFolder(folders.ProgramFolder()),
      m_Frame(std::make_shared<RecordingFrame*>(nullptr))
{
}

// The settings sixPopups, failFrame, answer and commandLine are copied at this call, so a test has
// to set them first; later changes do not reach parts already handed out. The log and the frame
// slot are shared instead.
HxHostParts RecordingParts::Parts()
{
    HxHostParts parts;
    EventLog events = log;
    const std::string folder = m_ProgramFolder;
    auto frame = m_Frame;
    parts.programFolder = [folder]
    {
        return folder;
    };
    parts.loadLanguageResources = [events]
    {
        events->push_back("language resources");
        return true;
    };
    parts.initialiseXml = [events](std::string&)
    {
        events->push_back("initialise XML");
        return true;
    };
    parts.terminateXml = [events]
    {
        events->push_back("terminate XML");
    };
    parts.initialiseDrivers = [events]
    {
        events->push_back("initialise drivers");
    };
    parts.destroyDrivers = [events]
    {
        events->push_back("destroy drivers");
    };
    parts.rasterMapFileFilters = []
    {
        // If the host passes this pair on unchanged, the log gets "filters read|*.r| write|*.w|".
        return std::make_pair(std::string("read|*.r|"), std::string("write|*.w|"));
    };
    parts.setRasterMapFileFilters = [events](const std::string& read, const std::string& write)
    {
        events->push_back("filters " + read + " " + write);
    };
    const bool six = sixPopups;
    const bool fail = failFrame;
    parts.createFrame = [events, frame, six, fail](HxLandweaveHost&) -> HxHostFrame*
    {
        // The call is logged even when the frame is refused; in that case the slot keeps what it
        // held.
        events->push_back("create frame");
        if (fail)
            return nullptr;
        *frame = new RecordingFrame(events, six);
        return *frame;
    };
    parts.destroyFrame = [events, frame](HxHostFrame& destroyed)
    {
        events->push_back("destroy frame");
        // Only the frame in the slot clears it, so destroying an older frame does not hide a newer
        // one. Clearing before the delete keeps Frame() from giving a dangling pointer.
        if (*frame == &destroyed)
            *frame = nullptr;
        delete &destroyed;
    };
    parts.registerMainWindow = [events](LandweaveLib::HxHostWindow&)
    {
        events->push_back("register main window");
    };
    parts.resetMainWindow = [events]
    {
        events->push_back("reset main window");
    };
    parts.showAboutBox = [events](HxHostFrame*)
    {
        events->push_back("about box");
    };
    const HxAssociationAnswer given = answer;
    parts.askAssociation = [events, given](const std::string& title)
    {
        events->push_back("ask association " + title);
        return given;
    };
    const std::string line = commandLine;
    parts.commandLine = [line]
    {
        return line;
    };
    // This callback holds the object itself, so the RecordingParts must outlive the host that uses
    // its parts.
    parts.debugOutput = [this](const std::string& text)
    {
        debugLines.push_back(text);
    };
    parts.stepStarted = [events](const std::string& step)
    {
        events->push_back("step " + step);
    };
    return parts;
}

std::vector<std::string> RecordingParts::EventsStartingWith(const std::string& prefix) const
{
    std::vector<std::string> found;
    for (const std::string& event : *log)
    {
        // An event shorter than the prefix does not match, and an empty prefix matches all events.
        if (event.compare(0, prefix.size(), prefix) == 0)
            found.push_back(event);
    }
    return found;
}

void WriteProfile(const HostFolders& folders, const std::string& title, const std::string& content)
{
    LandweaveTest::WriteTextFile(folders.ProfileFile(title), "[Settings]\n" + content);
}

std::string ProfileValue(const std::string& profileText, const std::string& name)
{
    std::istringstream lines(profileText);
    std::string line;
    while (std::getline(lines, line))
    {
        // The "=" belongs to the comparison, so "Size" does not find "SizeMax=3". Sections are
        // ignored and the first match wins; a name with an empty value gives the same result as a
        // missing one.
        if (line.compare(0, name.size() + 1, name + "=") == 0)
            return line.substr(name.size() + 1);
    }
    return std::string();
}
} // namespace HostTest
