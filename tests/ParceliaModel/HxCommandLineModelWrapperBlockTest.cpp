#include "LandweaveSDK/HxCommandLineModelWrapperBlock.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveSDK/HxCallback.h"
#include "LandweaveSDK/HxInterfacePortBase.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxOutputPortBase.h"
#include "LandweaveSDK/HxSimulationEngine.h"
#include "LandweaveTestSupport.h"
#include "ModelBlockTestSupport.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem/operations.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <signal.h>

namespace HxCommandLineModelWrapperBlockTests
{

namespace fs = boost::filesystem;
using namespace std::string_literals;
using boost::posix_time::ptime;
using boost::posix_time::time_from_string;
using LandweaveLib::File::HxFileName;
using LandweaveTest::ReadTextFile;
using LandweaveTest::TempDir;
using LandweaveTest::WriteTextFile;
using LandweaveTest::XmlDocument;
using ModelBlockTest::FakeProgram;
using ModelBlockTest::RecordedRuns;
using ModelBlockTest::ValueOf;

namespace
{
using Wrapper = HxCommandLineModelWrapperBlock<HxElementaryModelBlock>;
using Mode = Wrapper::EWorkingDataMode;

/// A wrapper block that records its hooks, runs the stand-in program with the arguments the test
/// gives, and publishes "result" from `ReadOutput`.
class RecordingWrapper : public Wrapper
{
public:
    explicit RecordingWrapper(const std::string& xmlId) : Wrapper(xmlId), m_Result("Result", *this, 0) {}

    int GetVersion() const override { return 7; }
    const char* GetTypeName() const override { return "RecordingWrapper"; }
    const char* GetLibraryName() const override { return "WrapperTest.dll"; }

    void PreWriteInputFiles() override { calls.push_back("PreWriteInputFiles"); }
    void WriteInputFiles() override { calls.push_back("WriteInputFiles"); }
    void RunModel() override
    {
        calls.push_back("RunModel");
        Wrapper::RunModel();
    }
    void ReadOutput() override
    {
        calls.push_back("ReadOutput");
        ++m_Result.GetValue();
    }
    fs::path GetExecutablePath() const override { return executable; }
    std::vector<std::string> GetArguments() const override { return arguments; }

    int Result() const { return m_Result.GetValue(); }

    std::vector<std::string> calls;
    fs::path executable = FakeProgram();
    std::vector<std::string> arguments;

private:
    HxTransitoryVar<int> m_Result;
};

/// A wrapper block working in a fresh temporary folder.
class WrapperTest : public ::testing::Test
{
protected:
    WrapperTest() : block("Wrapper") { WorkingDirectory() = HxFileName(dir.Path()); }

    HxFileName& WorkingDirectory() { return ValueOf<HxFileName>(block, "WorkingDirectory"); }
    Mode& WorkingDataMode() { return ValueOf<Mode>(block, "WorkingDataMode"); }
    HxFileName& CurrentWorkingDirectory() { return ValueOf<HxFileName>(block, "CurrentWorkingDirectory"); }
    void FixClock(const char* time)
    {
        const ptime fixed = time_from_string(time);
        block.SetClock([fixed] { return fixed; });
    }

    TempDir dir;
    RecordingWrapper block;
};

template <class Port> std::vector<std::string> NamesOf(const std::vector<Port*>& ports)
{
    std::vector<std::string> names;
    for (const Port* port : ports)
        names.push_back(port->GetName());
    return names;
}

/// Records the lines passed to the process-wide message function while it lives.
class MessageRecorder
{
public:
    MessageRecorder()
    {
        LandweaveSDK::HxCallback::m_ReportMessage = [this](const std::string& source, const std::string& line)
        {
            lines.emplace_back(source, line);
        };
    }
    ~MessageRecorder() { LandweaveSDK::HxCallback::m_ReportMessage = nullptr; }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    std::vector<std::pair<std::string, std::string>> lines;
};

void ExpectCode(const HxException& error, int code)
{
    EXPECT_EQ("LandweaveLib", error.m_SourceLibrary);
    EXPECT_EQ("CommandLineModelWrapperBlock", error.m_SourceFile);
    EXPECT_EQ(code, error.m_Code);
}
} // namespace

TEST_F(WrapperTest, DeclaresItsFourParametersAndTheFolderInUseAheadOfTheSubclass)
{
    const std::vector<std::string> ids{"WorkingDirectory", "ModelExecutablePath",     "KeepWorkingData",
                                       "WorkingDataMode",  "CurrentWorkingDirectory", "Result"};
    EXPECT_EQ(ids, ModelBlockTest::VariableIds(block, false));
    EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 4),
              ModelBlockTest::VariableIds(block, true));
    EXPECT_EQ(ids, NamesOf(block.GetOutputPorts()));
    EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 4), NamesOf(block.GetInterfacePorts()));
    EXPECT_EQ(Yearly, block.GetCalculationInterval());

    RecordingWrapper fresh("Fresh");
    EXPECT_TRUE(ValueOf<HxFileName>(fresh, "WorkingDirectory").IsNoFile());
    EXPECT_TRUE(ValueOf<HxFileName>(fresh, "ModelExecutablePath").IsNoFile());
    EXPECT_FALSE(ValueOf<bool>(fresh, "KeepWorkingData"));
    EXPECT_EQ(Wrapper::SingleDirectory, ValueOf<Mode>(fresh, "WorkingDataMode"));
    EXPECT_TRUE(ValueOf<HxFileName>(fresh, "CurrentWorkingDirectory").IsNoFile());
}

TEST(WorkingDataModeXml, IsTheIntegerValue)
{
    LandweaveTest::EnsureXmlPlatform();
    struct Case
    {
        const char* text; // null: an element without text
        bool read;
        int mode;
    };
    const Case cases[] = {{"1", true, 1},   {"0", true, 0},      {" 7", true, 7},
                          {"-3", true, -3}, {"2abc", false, 5},  {"abc", false, 5},
                          {"", false, 5},   {nullptr, false, 5}, {"2 \n", true, 2}};
    for (const Case& c : cases)
    {
        XmlDocument doc;
        xercesc::DOMElement* element = c.text != nullptr ? doc.AddChild(doc.Root(), "WorkingDataMode", c.text)
                                                         : doc.AddChild(doc.Root(), "WorkingDataMode");
        Mode mode = static_cast<Mode>(5);
        EXPECT_EQ(c.read, OnRead(element, mode)) << (c.text ? c.text : "(none)");
        EXPECT_EQ(c.mode, static_cast<int>(mode)) << (c.text ? c.text : "(none)");
    }
    Mode mode = Wrapper::SingleDirectory;
    EXPECT_FALSE(OnRead(nullptr, mode));

    XmlDocument doc;
    xercesc::DOMElement* element = doc.AddChild(doc.Root(), "WorkingDataMode");
    EXPECT_TRUE(OnWrite(element, Wrapper::TimeStampedSubdirectory));
    EXPECT_EQ("1", XmlDocument::Text(element));
    EXPECT_FALSE(OnWrite(nullptr, Wrapper::TimeStampedSubdirectory));
}

TEST_F(WrapperTest, StoresItsParametersAndReadsThemBack)
{
    LandweaveTest::EnsureXmlPlatform();
    WorkingDataMode() = Wrapper::TimeStampedSubdirectory;
    ValueOf<bool>(block, "KeepWorkingData") = true;
    WorkingDirectory() = HxFileName(dir.Path() / "runs");
    XmlDocument doc("RecordingWrapper", (dir.Path() / "project.weaveproj").string());
    block.OnWrite(doc.Root());
    EXPECT_EQ("<RecordingWrapper><WorkingDirectory>runs</WorkingDirectory><ModelExecutablePath>no_file</"
              "ModelExecutablePath><KeepWorkingData>1</KeepWorkingData><WorkingDataMode>1</WorkingDataMode></"
              "RecordingWrapper>",
              doc.Serialise());

    RecordingWrapper copy("Copy");
    copy.OnRead(doc.Root());
    EXPECT_EQ(Wrapper::TimeStampedSubdirectory, ValueOf<Mode>(copy, "WorkingDataMode"));
    EXPECT_TRUE(ValueOf<bool>(copy, "KeepWorkingData"));
    EXPECT_EQ(HxFileName(dir.Path() / "runs"), ValueOf<HxFileName>(copy, "WorkingDirectory"));

    XmlDocument bad("RecordingWrapper");
    bad.AddChild(bad.Root(), "WorkingDirectory", "no_file");
    bad.AddChild(bad.Root(), "ModelExecutablePath", "no_file");
    bad.AddChild(bad.Root(), "KeepWorkingData", "0");
    bad.AddChild(bad.Root(), "WorkingDataMode", "time stamped");
    try
    {
        copy.OnRead(bad.Root());
        FAIL() << "an unreadable mode was accepted";
    }
    catch (const HxException& error)
    {
        EXPECT_EQ(1006, error.m_Code);
        EXPECT_STREQ(
            "Cannot read XML for variable 'WorkingDataMode' in model block 'Copy'. The element "
            "'WorkingDataMode' holds 'time stamped', which is not a whole number from -2147483648 to "
            "2147483647.",
            error.what());
    }
    EXPECT_EQ(Wrapper::TimeStampedSubdirectory, ValueOf<Mode>(copy, "WorkingDataMode"));
}

TEST_F(WrapperTest, SingleDirectoryUsesTheWorkingDirectoryWithoutCreatingIt)
{
    const fs::path missing = dir.Path() / "not" / "there";
    WorkingDirectory() = HxFileName(missing);
    block.PostOnRead(ptime());
    EXPECT_EQ(HxFileName(missing), CurrentWorkingDirectory());
    EXPECT_FALSE(fs::exists(missing));

    WorkingDirectory() = HxFileName();
    block.DoReset(ptime());
    EXPECT_TRUE(CurrentWorkingDirectory().IsNoFile());
}

TEST_F(WrapperTest, TimeStampedSubdirectoryIsCreatedWithItsParents)
{
    const fs::path work = dir.Path() / "work" / "runs";
    WorkingDirectory() = HxFileName(work);
    WorkingDataMode() = Wrapper::TimeStampedSubdirectory;
    FixClock("2024-02-03 09:05:07");
    block.PostOnRead(ptime());
    const fs::path expected = work / "2024-02-03_09-05-07";
    EXPECT_EQ(HxFileName(expected), CurrentWorkingDirectory());
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_EQ(expected, block.GetWorkingDirectory());

    // Within the same second the folder is shared; earlier folders stay.
    WriteTextFile((expected / "kept.txt").string(), "kept");
    block.DoReset(ptime());
    EXPECT_EQ(HxFileName(expected), CurrentWorkingDirectory());
    EXPECT_EQ("kept", ReadTextFile((expected / "kept.txt").string()));
    FixClock("2024-02-03 09:05:08");
    block.DoReset(ptime());
    EXPECT_EQ(HxFileName(work / "2024-02-03_09-05-08"), CurrentWorkingDirectory());
    EXPECT_TRUE(fs::is_directory(expected));
}

// A folder made per step is made by the run: whatever stands at the clock's name (a folder planted
// for a coming second, a link to someone else's folder, a file) is never used; the next free name is
// taken, and the run writes nothing through what was planted.
TEST_F(WrapperTest, TimeStampedFolderIsMadeNewNeverTakenOverFromWhatStandsAtItsName)
{
    const fs::path work = dir.Path() / "work";
    const fs::path elsewhere = dir.Path() / "someone else's folder";
    fs::create_directories(elsewhere);
    WorkingDirectory() = HxFileName(work);
    WorkingDataMode() = Wrapper::TimeStampedSubdirectory;
    FixClock("2024-02-03 09:05:07");
    const std::string name = "2024-02-03_09-05-07";
    WriteTextFile((work / name / "planted.txt").string(), "planted");
    fs::create_symlink(elsewhere, work / (name + "_2"));
    WriteTextFile((work / (name + "_3")).string(), "a file");
    fs::create_symlink(dir.Path() / "missing", work / (name + "_4"));

    block.arguments = {"--stdout=done"};
    block.ComputeTransitoryVariables(ptime());
    const fs::path made = work / (name + "_5");
    EXPECT_EQ(HxFileName(made), CurrentWorkingDirectory());
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(made)));
    EXPECT_EQ(1u, RecordedRuns(made).size());
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_EQ((std::vector<std::string>{"planted.txt"}),
              [&]
              {
                  std::vector<std::string> names;
                  for (const fs::directory_entry& entry : fs::directory_iterator(work / name))
                      names.push_back(entry.path().filename().string());
                  return names;
              }());

    // Within the same second the block keeps the folder it made itself, as long as it is that folder;
    // one put in its place is not the block's any more.
    block.DoReset(ptime());
    EXPECT_EQ(HxFileName(made), CurrentWorkingDirectory());
    fs::remove_all(made);
    fs::create_symlink(elsewhere, made);
    block.DoReset(ptime());
    EXPECT_EQ(HxFileName(work / (name + "_6")), CurrentWorkingDirectory());
    EXPECT_TRUE(fs::is_empty(elsewhere));

    // When every name of a second is taken the step is refused, naming the folder.
    FixClock("2024-02-03 09:05:08");
    const std::string next = "2024-02-03_09-05-08";
    fs::create_directory(work / next);
    for (int i = 2; i <= Wrapper::MaxTimeStampedFolderTries; ++i)
        fs::create_directory(work / (next + "_" + std::to_string(i)));
    try
    {
        block.DoReset(ptime());
        ADD_FAILURE() << "a taken name was used";
    }
    catch (const HxException& error)
    {
        EXPECT_EQ(1000, error.m_Code);
        EXPECT_EQ("Cannot make a new folder for the step in '" + work.string() + "': '" + next +
                      "' and the names after it up to '" + next + "_100' are all taken.",
                  std::string(error.what()));
    }
}

TEST_F(WrapperTest, TimeStampedSubdirectoryWithoutWorkingDirectoryNamesNoFolder)
{
    WorkingDirectory() = HxFileName();
    WorkingDataMode() = Wrapper::TimeStampedSubdirectory;
    FixClock("2024-02-03 09:05:07");
    block.PostOnRead(ptime());
    EXPECT_TRUE(CurrentWorkingDirectory().IsNoFile());
    EXPECT_TRUE(block.GetWorkingDirectory().empty());
    EXPECT_FALSE(fs::exists("2024-02-03_09-05-07"));
    EXPECT_FALSE(fs::exists("no_file"));
}

TEST_F(WrapperTest, TimeStampedFolderThatCannotBeCreatedRaisesTheFileSystemError)
{
    WriteTextFile(dir.File("plain.txt"), "a file, not a folder");
    WorkingDirectory() = HxFileName(dir.Path() / "plain.txt");
    WorkingDataMode() = Wrapper::TimeStampedSubdirectory;
    try
    {
        block.PostOnRead(ptime());
        FAIL() << "no exception";
    }
    catch (const fs::filesystem_error& e)
    {
        // The user reads the folder and the reason, not the library's function.
        EXPECT_THAT(e.what(),
                    ::testing::StartsWith("Cannot create directory '" + dir.File("plain.txt") + "/"));
        EXPECT_THAT(e.what(), ::testing::EndsWith("': Not a directory."));
    }
}

// A mode other than 0 and 1 would leave no folder to work in; it is refused wherever the folder is
// prepared, first when the block takes up what it read, and the folder in use stays as it was.
TEST_F(WrapperTest, OtherModesAreRefusedAndLeaveTheFolderInUse)
{
    block.PostOnRead(ptime());
    WorkingDirectory() = HxFileName(dir.Path() / "elsewhere");
    for (const int mode : {2, -1, 7})
    {
        SCOPED_TRACE(mode);
        WorkingDataMode() = static_cast<Mode>(mode);
        const std::string message = "WorkingDataMode has the value " + std::to_string(mode) +
                                    ", but should be 0 (the WorkingDirectory itself) or 1 (a time-stamped "
                                    "folder inside the WorkingDirectory).";
        const std::vector<std::function<void()>> preparations{[&] { block.PostOnRead(ptime()); },
                                                              [&] { block.DoReset(ptime()); },
                                                              [&]
                                                              {
                                                                  block.ComputeTransitoryVariables(ptime());
                                                              }};
        for (const auto& prepare : preparations)
        {
            try
            {
                prepare();
                ADD_FAILURE() << "the mode was taken";
            }
            catch (const HxException& error)
            {
                EXPECT_EQ("LandweaveSDK", error.m_SourceLibrary);
                EXPECT_EQ("CommandLineModelWrapperBlock", error.m_SourceFile);
                EXPECT_EQ(1013, error.m_Code);
                EXPECT_EQ(message, std::string(error.what()));
            }
        }
    }
    EXPECT_TRUE(block.calls.empty());
    EXPECT_EQ(HxFileName(dir.Path()), CurrentWorkingDirectory());
    EXPECT_FALSE(fs::exists(dir.Path() / "elsewhere"));
    EXPECT_NO_THROW(Wrapper::CheckWorkingDataMode(0));
    EXPECT_NO_THROW(Wrapper::CheckWorkingDataMode(1));
}

TEST(WrapperNames, TimeStampedFolderNameAndCommandText)
{
    EXPECT_EQ("2016-11-28_04-51-18", Wrapper::TimeStampedFolderName(time_from_string("2016-11-28 04:51:18")));
    EXPECT_EQ("2001-01-02_23-00-59",
              Wrapper::TimeStampedFolderName(time_from_string("2001-01-02 23:00:59.75")));
    EXPECT_EQ("/opt/model/run a b", Wrapper::CommandText("/opt/model/run", {"a", "b"}));
    EXPECT_EQ("/opt/model/run ", Wrapper::CommandText("/opt/model/run", {}));
    EXPECT_EQ("C:/model\\run.exe one two words",
              Wrapper::CommandText("C:/model\\run.exe", {"one", "two words"}));
}

TEST_F(WrapperTest, ComputationRunsTheProgramInTheWorkingFolderBetweenWritingAndReading)
{
    WorkingDataMode() = Wrapper::TimeStampedSubdirectory;
    FixClock("2020-05-06 07:08:09");
    block.arguments = {"demand.in1", "two words", "--stdout=done"};
    const fs::path before = fs::current_path();

    // The process's own folder must not change while the program runs.
    std::atomic<bool> running{true};
    std::atomic<bool> changed{false};
    std::thread watcher(
        [&]
        {
            while (running)
            {
                if (fs::current_path() != before)
                    changed = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    block.arguments.push_back("--sleep-ms=300");
    block.ComputeTransitoryVariables(ptime());
    running = false;
    watcher.join();

    EXPECT_EQ((std::vector<std::string>{"PreWriteInputFiles", "WriteInputFiles", "RunModel", "ReadOutput"}),
              block.calls);
    EXPECT_EQ(1, block.Result());
    EXPECT_FALSE(changed);
    EXPECT_EQ(before, fs::current_path());

    const fs::path folder = dir.Path() / "2020-05-06_07-08-09";
    const std::vector<ModelBlockTest::Run> runs = RecordedRuns(folder);
    ASSERT_EQ(1u, runs.size());
    EXPECT_TRUE(fs::equivalent(folder, runs[0].folder));
    EXPECT_EQ(block.arguments, runs[0].arguments);
}

/// The process id that the stand-in program wrote to `file`, once it is there; 0 after 10 seconds.
pid_t WaitForProcessId(const fs::path& file)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until)
    {
        if (fs::exists(file))
        {
            const std::string text = ReadTextFile(file.string());
            if (!text.empty() && text.back() == '\n')
                return static_cast<pid_t>(std::stol(text));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

TEST(WrapperStop, AStoppedRunEndsTheProgramAndLeavesTheModelAsBeforeThePass)
{
    TempDir dir;
    HxModelController controller;
    HxSimulationEngine engine;
    controller.m_ModelConnected.connect(sigc::mem_fun(engine, &HxSimulationEngine::OnModelConnected));
    std::vector<ptime> passes;
    controller.m_StepDone.connect([&](ptime time, HxModelController::ComputationPhase)
                                  { passes.push_back(time); });
    auto* block = new RecordingWrapper("Wrapper");
    controller.AddModelBlock(*block);
    controller.ConnectModel();
    ValueOf<HxFileName>(*block, "WorkingDirectory") = HxFileName(dir.Path());
    // Each preparation makes a new folder: a stopped pass must leave the one in use as it was.
    ValueOf<Mode>(*block, "WorkingDataMode") = Wrapper::TimeStampedSubdirectory;
    block->SetClock([] { return time_from_string("2021-02-03 04:05:06"); });
    const fs::path pidFile = dir.Path() / "program.pid";
    // Far longer than the test may take: only the stop can end it in time.
    block->arguments = {"--sleep-ms=30000", "--pid-file=" + pidFile.string()};
    engine.SetSimulationStartTime(time_from_string("2010-01-01 00:00:00"));
    engine.SetSimulationEndTime(time_from_string("2020-01-01 00:00:00"));

    ASSERT_TRUE(
        engine.m_RunState.SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::ERunning, true));
    std::atomic<bool> returned{false};
    std::thread worker(
        [&]
        {
            engine.Run(controller, engine.GetSimulationEndTime());
            returned = true;
        });
    const pid_t program = WaitForProcessId(pidFile);
    ASSERT_NE(program, 0);
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(
        engine.m_RunState.SetFromTo(HxSimulationRunState::ERunning, HxSimulationRunState::EBusy, true));
    worker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
    EXPECT_TRUE(returned);

    // The program is gone (ended and reaped), the pass left no trace in the model: the time, the
    // block's results and its folder in use are as before, no pass is reported, and the engine can
    // go on.
    EXPECT_EQ(::kill(program, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(engine.GetSimulationTime(), time_from_string("2010-01-01 00:00:00"));
    EXPECT_TRUE(passes.empty());
    EXPECT_TRUE(engine.CanStep());
    EXPECT_EQ((std::vector<std::string>{"PreWriteInputFiles", "WriteInputFiles", "RunModel"}), block->calls);
    EXPECT_EQ(block->Result(), 0);
    EXPECT_TRUE(ValueOf<HxFileName>(*block, "CurrentWorkingDirectory").IsNoFile());

    // A single step holds the state at busy from its start: that is no stop request, and the
    // program runs to its end.
    ASSERT_TRUE(engine.m_RunState.SetFromTo(HxSimulationRunState::EBusy, HxSimulationRunState::EIdle, true));
    block->calls.clear();
    block->arguments = {"--sleep-ms=300"};
    ASSERT_TRUE(engine.m_RunState.SetFromTo(HxSimulationRunState::EIdle, HxSimulationRunState::EBusy, true));
    engine.Step(controller);
    EXPECT_EQ((std::vector<std::string>{"PreWriteInputFiles", "WriteInputFiles", "RunModel", "ReadOutput"}),
              block->calls);
    EXPECT_EQ(block->Result(), 1);
    EXPECT_EQ(engine.GetSimulationTime(), time_from_string("2011-01-01 00:00:00"));
    EXPECT_EQ(ValueOf<HxFileName>(*block, "CurrentWorkingDirectory").GetPath(),
              dir.Path() / "2021-02-03_04-05-06");
}

TEST_F(WrapperTest, ProgramEndingWithAnErrorCodeReportsItsOutput)
{
    block.PostOnRead(ptime());
    block.arguments = {"--stdout=ok", "--stderr=bad input", "--exit=2"};
    try
    {
        block.ComputeTransitoryVariables(ptime());
        FAIL() << "the failed run was not reported";
    }
    catch (const HxException& error)
    {
        ExpectCode(error, 1000);
        EXPECT_EQ("Error while executing model with command '" + FakeProgram().string() +
                      " --stdout=ok --stderr=bad input --exit=2'\nOutput to stdout:\nok\nOutput to "
                      "stderr:\nbad input",
                  std::string(error.what()));
    }
    EXPECT_EQ((std::vector<std::string>{"PreWriteInputFiles", "WriteInputFiles", "RunModel"}), block.calls);
    EXPECT_EQ(0, block.Result());

    // The command quotes names from the project (a region map's file name): its control characters
    // show escaped.
    block.arguments = {"region\x1b[2J.asc", "--exit=2"};
    try
    {
        block.RunModel();
        ADD_FAILURE() << "the failed run was not reported";
    }
    catch (const HxException& error)
    {
        EXPECT_EQ("Error while executing model with command '" + FakeProgram().string() +
                      " region\\x1b[2J.asc --exit=2'\nOutput to stdout:\nOutput to stderr:\n",
                  std::string(error.what()));
    }
}

TEST_F(WrapperTest, ProgramWritingToStandardErrorAndEndingWithZeroSucceeds)
{
    block.PostOnRead(ptime());
    block.arguments = {"--stderr=just a warning"};
    MessageRecorder messages;
    EXPECT_NO_THROW(block.RunModel());
    EXPECT_TRUE(messages.lines.empty());
}

// What a program that succeeds writes to standard output (such as a warning that the demand was not
// met) reaches the user line by line, each under the program's name; what a failed program wrote
// goes into the error.
TEST_F(WrapperTest, OutputOfASuccessfulProgramIsPassedOnLineByLine)
{
    block.PostOnRead(ptime());
    const std::string program = FakeProgram().filename().string();
    block.arguments = {"--stdout=Year 2011 (1 of 2): demand met.\n\n  \t\r\nYear 2012 (2 of 2): warning: "
                       "demand not met\r\nold line end\rlast line without end"};
    {
        MessageRecorder messages;
        block.RunModel();
        const std::vector<std::pair<std::string, std::string>> expected{
            {program, "Year 2011 (1 of 2): demand met."},
            {program, "Year 2012 (2 of 2): warning: demand not met"},
            {program, "old line end"},
            {program, "last line without end"}};
        EXPECT_EQ(expected, messages.lines);
    }
    {
        // A failed program's output is the error's, and what it wrote reaches the user before it.
        MessageRecorder messages;
        block.arguments = {"--stdout=warning: demand not met\n", "--exit=3"};
        try
        {
            block.RunModel();
            ADD_FAILURE() << "the failed run was not reported";
        }
        catch (const HxException& error)
        {
            EXPECT_NE(std::string::npos,
                      std::string(error.what()).find("Output to stdout:\nwarning: demand not met\n"));
        }
        const std::vector<std::pair<std::string, std::string>> told{{program, "warning: demand not met"}};
        EXPECT_EQ(told, messages.lines);
    }
    // Without a receiver the lines are dropped quietly.
    block.arguments = {"--stdout=nobody listens\n"};
    EXPECT_NO_THROW(block.RunModel());
}

// A program that runs for long shows how far it is: each line reaches the user while the program
// still runs, not all of them at its end. The stand-in writes a line and waits until the test has
// been told it before it writes the next.
TEST_F(WrapperTest, EachLineIsPassedOnWhileTheProgramRuns)
{
    block.PostOnRead(ptime());
    const std::string program = FakeProgram().filename().string();
    const fs::path told = dir.Path() / "first line told";
    block.arguments = {"--stdout=Year 2011 (1 of 2): first\n", "--wait-for=" + told.string(),
                       "--stdout=Year 2012 (2 of 2): second\n"};
    std::vector<std::pair<std::string, std::string>> lines;
    LandweaveSDK::HxCallback::m_ReportMessage = [&](const std::string& source, const std::string& line)
    {
        lines.emplace_back(source, line);
        if (lines.size() == 1)
            WriteTextFile(told.string(), "");
    };
    std::vector<std::string> returned;
    try
    {
        returned = Wrapper::RunProgram(block.executable, block.arguments, dir.Path());
    }
    catch (const HxException& error)
    {
        ADD_FAILURE() << error.what();
    }
    LandweaveSDK::HxCallback::m_ReportMessage = nullptr;
    const std::vector<std::pair<std::string, std::string>> expected{{program, "Year 2011 (1 of 2): first"},
                                                                    {program, "Year 2012 (2 of 2): second"}};
    EXPECT_EQ(expected, lines);
    EXPECT_EQ((std::vector<std::string>{"Year 2011 (1 of 2): first", "Year 2012 (2 of 2): second"}),
              returned);
}

// A receiver that gathers lines to pass them on together is told when no more are ready: while the
// program still runs, after the line it has written so far, so that a line never waits for the next.
// The stand-in writes its second line only once the end of the first batch has been said.
TEST_F(WrapperTest, TheEndOfTheLinesReadySoFarIsSaidWhileTheProgramRuns)
{
    block.PostOnRead(ptime());
    const fs::path said = dir.Path() / "end of lines said";
    block.arguments = {"--stdout=Year 2011 (1 of 2): first\n", "--wait-for=" + said.string(),
                       "--stdout=Year 2012 (2 of 2): second\n"};
    std::vector<std::string> lines;
    std::vector<std::size_t> linesAtEachEnd;
    LandweaveSDK::HxCallback::m_ReportMessage = [&](const std::string&, const std::string& line)
    {
        lines.push_back(line);
    };
    LandweaveSDK::HxCallback::m_MessagesTold = [&]
    {
        linesAtEachEnd.push_back(lines.size());
        if (linesAtEachEnd.size() == 1)
            WriteTextFile(said.string(), "");
    };
    try
    {
        Wrapper::RunProgram(block.executable, block.arguments, dir.Path());
    }
    catch (const HxException& error)
    {
        ADD_FAILURE() << error.what();
    }
    LandweaveSDK::HxCallback::m_ReportMessage = nullptr;
    LandweaveSDK::HxCallback::m_MessagesTold = nullptr;
    EXPECT_EQ((std::vector<std::string>{"Year 2011 (1 of 2): first", "Year 2012 (2 of 2): second"}), lines);
    EXPECT_EQ((std::vector<std::size_t>{1, 2}), linesAtEachEnd);
}

// What a program writes reaches the user with its control characters and the bytes of another
// encoding escaped: an escape sequence cannot retitle the terminal, a carriage return ends a line
// instead of letting the next overwrite it, a Latin-1 byte does not empty a window's text. The lines
// answered for the record of the run are the program's own bytes, and the error of a failed program
// quotes its output escaped, a line of the program to a line of the message.
TEST_F(WrapperTest, ProgramsLinesReachTheUserEscapedAndAreAnsweredAsWritten)
{
    block.PostOnRead(ptime());
    const std::string program = FakeProgram().filename().string();
    const std::string output = "\x1b]0;pwned\x07Year 2011: warning: demand NOT met\rYear 2011: demand met\n"
                               "csi \x1b[2J c1 \xc2\x9b[2J latin-1 caf\xe9 tab\there del\x7f (1 of 2)\n";
    const std::vector<std::string> written{
        "\x1b]0;pwned\x07Year 2011: warning: demand NOT met", "Year 2011: demand met",
        "csi \x1b[2J c1 \xc2\x9b[2J latin-1 caf\xe9 tab\there del\x7f (1 of 2)"};
    const std::vector<std::pair<std::string, std::string>> shown{
        {program, R"(\x1b]0;pwned\x07Year 2011: warning: demand NOT met)"},
        {program, "Year 2011: demand met"},
        {program, R"(csi \x1b[2J c1 \u009b[2J latin-1 caf\xe9 tab\there del\x7f (1 of 2))"}};
    MessageRecorder messages;
    EXPECT_EQ(written, Wrapper::RunProgram(block.executable, {"--stdout=" + output}, dir.Path()));
    EXPECT_EQ(shown, messages.lines);
    // The warning test and the progress it says read the escaped line as the program's.
    EXPECT_TRUE(LandweaveSDK::HxCallback::IsWarning(messages.lines[0].second));

    // A line told again from a record of the run, under a source from the project, is escaped alike.
    messages.lines.clear();
    LandweaveSDK::HxCallback::ReportMessage("Model\x1b[1m", "demand NOT met\rdemand met\0x"s);
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{
                  {R"(Model\x1b[1m)", R"(demand NOT met\rdemand met\x00x)"}}),
              messages.lines);

    try
    {
        Wrapper::RunProgram(
            block.executable,
            {"--stdout=" + output, "--stderr=bad \x1b]0;pwned\x07 input\r\nsecond \xe9 line", "--exit=2"},
            dir.Path());
        ADD_FAILURE() << "the failed run was not reported";
    }
    catch (const HxException& error)
    {
        const std::string text = error.what();
        EXPECT_NE(std::string::npos,
                  text.find("'\nOutput to stdout:\n" + shown[0].second + "\n" + shown[1].second + "\n" +
                            shown[2].second + "\nOutput to stderr:\n" + R"(bad \x1b]0;pwned\x07 input)" +
                            "\n" + R"(second \xe9 line)"))
            << text;
        EXPECT_EQ(std::string::npos, text.find_first_of("\x1b\x07\r\x7f")) << text;
        EXPECT_EQ(std::string::npos, text.find("\xc2\x9b")) << text;
        EXPECT_EQ(std::string::npos, text.find("\xe9")) << text;
    }
}

// A NUL byte is a byte of its line like any other: nothing after it in the same read is lost, the
// line is told with the NUL escaped, and the lines after it are told, counted and answered.
TEST_F(WrapperTest, ANulByteInTheOutputIsToldEscapedAndNothingAfterItIsLost)
{
    block.PostOnRead(ptime());
    const std::string program = FakeProgram().filename().string();
    const std::vector<std::string> arguments{"--stdout=first line\nbefore", "--stdout-nul",
                                             "--stdout=after\nwarning: demand not met\nlast\n"};
    MessageRecorder messages;
    EXPECT_EQ((std::vector<std::string>{"first line", "before\0after"s, "warning: demand not met", "last"}),
              Wrapper::RunProgram(block.executable, arguments, dir.Path()));
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{program, "first line"},
                                                                {program, R"(before\x00after)"},
                                                                {program, "warning: demand not met"},
                                                                {program, "last"}}),
              messages.lines);
    EXPECT_EQ(1, std::count_if(messages.lines.begin(), messages.lines.end(),
                               [](const auto& told)
                               { return LandweaveSDK::HxCallback::IsWarning(told.second); }));

    std::vector<std::string> failing = arguments;
    failing.push_back("--exit=5");
    try
    {
        Wrapper::RunProgram(block.executable, failing, dir.Path());
        ADD_FAILURE() << "the failed run was not reported";
    }
    catch (const HxException& error)
    {
        EXPECT_NE(
            std::string::npos,
            std::string(error.what())
                .find("\nOutput to stdout:\nfirst line\nbefore\\x00after\nwarning: demand not met\nlast\n"
                      "Output to stderr:\n"))
            << error.what();
    }
}

// A program that fails after writing faster than its lines are told has every line told before its
// error, in order: the receiver holds the first line until the program has ended, so that the rest
// of its lines are still waiting when it ends.
TEST_F(WrapperTest, AFailedProgramHasEveryLineToldBeforeItsError)
{
    block.PostOnRead(ptime());
    const fs::path pidFile = dir.Path() / "pid";
    const int count = 50001;
    std::vector<std::string> told;
    bool heldUntilTheEnd = false;
    LandweaveSDK::HxCallback::m_ReportMessage = [&](const std::string&, const std::string& line)
    {
        if (told.empty())
        {
            const pid_t pid = WaitForProcessId(pidFile);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (pid > 0 && ::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            heldUntilTheEnd = pid > 0 && ::kill(pid, 0) != 0;
        }
        told.push_back(line);
    };
    std::string message;
    try
    {
        Wrapper::RunProgram(block.executable,
                            {"--stdout-lines=" + std::to_string(count) + ",line",
                             "--pid-file=" + pidFile.string(), "--stdout=last line without end", "--exit=3"},
                            dir.Path());
        ADD_FAILURE() << "the failed run was not reported";
    }
    catch (const HxException& error)
    {
        message = error.what();
    }
    LandweaveSDK::HxCallback::m_ReportMessage = nullptr;
    EXPECT_TRUE(heldUntilTheEnd);
    ASSERT_EQ(static_cast<std::size_t>(count) + 1, told.size());
    for (int k = 1; k <= count; k += 997)
        EXPECT_EQ("line " + std::to_string(k), told[static_cast<std::size_t>(k - 1)]);
    EXPECT_EQ("line " + std::to_string(count), told[count - 1]);
    EXPECT_EQ("last line without end", told.back());
    // The error quotes the last lines as before, the line without an end the last of them.
    EXPECT_NE(std::string::npos,
              message.find("line " + std::to_string(count) + "\nlast line without end\nOutput to stderr:\n"))
        << message;
}

// A bidirectional control in a program's line would make it display as another line: it is told
// escaped, the joiners that scripts need stay, and the line is answered as written.
TEST_F(WrapperTest, BidirectionalControlsInAProgramsLinesAreToldEscaped)
{
    block.PostOnRead(ptime());
    const std::string program = FakeProgram().filename().string();
    const std::string line = "Year 2011: \xe2\x80\xae"
                             "demand met\xe2\x80\xac \xe2\x81\xa7(1 of 2)\xe2\x81\xa9"
                             " \xd9\x84\xe2\x80\x8d\xd8\xa7 \xe2\x80\x8f";
    MessageRecorder messages;
    EXPECT_EQ(std::vector<std::string>{line},
              Wrapper::RunProgram(block.executable, {"--stdout=" + line}, dir.Path()));
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{
                  {program, R"(Year 2011: \u202edemand met\u202c \u2067(1 of 2)\u2069 )"
                            "\xd9\x84\xe2\x80\x8d\xd8\xa7 "
                            R"(\u200f)"}}),
              messages.lines);
}

// A line longer than the bound comes in pieces of at most `MaxLineBytes`, none splitting a UTF-8
// sequence, so that a program that writes without line ends costs bounded memory.
TEST(WrapperOutputLines, ALineLongerThanTheBoundComesInPieces)
{
    const std::size_t bound = Wrapper::MaxLineBytes;
    const std::string x(bound, 'x');
    const std::string euro = "\xe2\x82\xac";
    const struct
    {
        std::string output;
        std::vector<std::string> lines;
    } cases[] = {
        {x, {x}},
        {x + "\n", {x}},
        {x + "y", {x, "y"}},
        {x + x + x + "z\r\n", {x, x, x, "z"}},
        // A sequence that would cross the bound starts the next piece.
        {x.substr(1) + "\xc3\xa9", {x.substr(1), "\xc3\xa9"}},
        {x.substr(2) + euro + "!", {x.substr(2), euro + "!"}},
        {x.substr(3) + euro, {x.substr(3) + euro}},
        {x.substr(1) + "\xf0\x9f\x98\x80", {x.substr(1), "\xf0\x9f\x98\x80"}},
        // A byte that begins no sequence is cut where it stands.
        {x.substr(1) + "\x80\x80", {x.substr(1) + "\x80", "\x80"}},
        // A piece of nothing but blanks is dropped as a blank line is.
        {std::string(bound, ' ') + "tail", {"tail"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.lines, Wrapper::OutputLines(c.output)) << c.output.size();
}

// However much a program writes, what the wrapper keeps of it is bounded: a line without an end is
// passed on in pieces as it comes, the lines answered for the record are the first and the last
// with one that says how many were left out, and the error of a failed program quotes the first and
// the last lines of each stream alike.
TEST_F(WrapperTest, TheLinesKeptOfALongOutputAreItsFirstAndItsLast)
{
    block.PostOnRead(ptime());
    std::size_t told = 0;
    std::vector<std::string> pieces;
    LandweaveSDK::HxCallback::m_ReportMessage = [&](const std::string&, const std::string& line)
    {
        if (++told <= 3)
            pieces.push_back(line);
    };
    std::vector<std::string> answered;
    try
    {
        answered = Wrapper::RunProgram(
            block.executable, {"--stdout-repeat=10000,x", "--stdout-line=", "--stdout-lines=1200,line"},
            dir.Path());
    }
    catch (const HxException& error)
    {
        ADD_FAILURE() << error.what();
    }
    LandweaveSDK::HxCallback::m_ReportMessage = nullptr;
    EXPECT_EQ(1203u, told);
    EXPECT_EQ(
        (std::vector<std::string>{std::string(4096, 'x'), std::string(4096, 'x'), std::string(1808, 'x')}),
        pieces);
    std::vector<std::string> expected = pieces;
    for (int k = 1; k <= 497; ++k)
        expected.push_back("line " + std::to_string(k));
    expected.push_back("[203 lines left out]");
    for (int k = 701; k <= 1200; ++k)
        expected.push_back("line " + std::to_string(k));
    EXPECT_EQ(expected, answered);

    std::string errors;
    for (int k = 1; k <= 50; ++k)
        errors += "err " + std::to_string(k) + "\n";
    try
    {
        Wrapper::RunProgram(block.executable, {"--stdout-lines=100,out", "--stderr=" + errors, "--exit=4"},
                            dir.Path());
        ADD_FAILURE() << "the failed run was not reported";
    }
    catch (const HxException& error)
    {
        const auto quoted = [](const char* word, int first, int last)
        {
            std::string text;
            for (int k = first; k <= last; ++k)
                text += std::string(word) + " " + std::to_string(k) + "\n";
            return text;
        };
        const std::string text = error.what();
        EXPECT_EQ(text.substr(0, text.find("'\n") + 2) + "Output to stdout:\n" + quoted("out", 1, 20) +
                      "[60 lines left out]\n" + quoted("out", 81, 100) + "Output to stderr:\n" +
                      quoted("err", 1, 20) + "[10 lines left out]\n" + quoted("err", 31, 49) + "err 50",
                  text);
    }
}

// A program that writes faster than its lines are passed on waits for them: its output does not pile
// up in memory. The receiver holds the first line while the stand-in tries to write 16 MB of lines
// and would then leave its process id in a file; meanwhile the lines waiting grow until the reader
// waits for room, never past the bound and the lines of one more piece read from the pipe (a piece is
// shorter than the longest line), and the program has not written everything.
TEST_F(WrapperTest, AProgramThatWritesFasterThanItsLinesArePassedOnWaits)
{
    block.PostOnRead(ptime());
    const fs::path written = dir.Path() / "all written";
    const std::size_t bound = Wrapper::MaxWaitingLineBytes + Wrapper::MaxLineBytes;
    bool held = false;
    bool readerWaited = false;
    std::size_t mostWaiting = 0;
    bool writtenWhileHeld = true;
    LandweaveSDK::HxCallback::m_ReportMessage = [&](const std::string&, const std::string&)
    {
        if (held)
            return;
        held = true;
        // A reader without a bound ends past it, however slowly the machine runs; the deadline only
        // ends a wait that nothing would end.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!readerWaited && mostWaiting <= bound && std::chrono::steady_clock::now() < deadline)
        {
            const Wrapper::WaitingLines waiting = Wrapper::GetWaitingLinesForTesting();
            readerWaited = waiting.readerWaits;
            mostWaiting = std::max(mostWaiting, waiting.bytes);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        writtenWhileHeld = fs::exists(written);
    };
    try
    {
        Wrapper::RunProgram(
            block.executable,
            {"--stdout-repeat=262144," + std::string(63, 'y') + "\n", "--pid-file=" + written.string()},
            dir.Path());
    }
    catch (const HxException& error)
    {
        ADD_FAILURE() << error.what();
    }
    LandweaveSDK::HxCallback::m_ReportMessage = nullptr;
    EXPECT_TRUE(held);
    EXPECT_TRUE(readerWaited);
    EXPECT_LE(mostWaiting, bound);
    EXPECT_FALSE(writtenWhileHeld);
    EXPECT_TRUE(fs::exists(written));
}

TEST_F(WrapperTest, ProgramThatCannotBeStartedIsReported)
{
    block.PostOnRead(ptime());
    block.executable = dir.Path() / "missing program";
    block.arguments = {"a"};
    try
    {
        block.RunModel();
        FAIL() << "the missing program was not reported";
    }
    catch (const HxException& error)
    {
        ExpectCode(error, 1000);
        const std::string command = (dir.Path() / "missing program").string() + " a";
        EXPECT_EQ("Error while executing model with command '" + command +
                      "'\nOutput to stdout:\nUnable to start " + command + "\nOutput to stderr:\n",
                  std::string(error.what()));
    }
}

TEST_F(WrapperTest, ProgramIsNotStartedWithoutAWorkingFolder)
{
    WorkingDirectory() = HxFileName();
    block.PostOnRead(ptime());
    block.arguments = {"x"};
    try
    {
        block.RunModel();
        FAIL() << "the program ran without a working folder";
    }
    catch (const HxException& error)
    {
        ExpectCode(error, 1000);
        EXPECT_NE(std::string::npos,
                  std::string(error.what()).find("Unable to start " + FakeProgram().string()));
    }
    EXPECT_FALSE(fs::exists("fake_runs.txt"));
}

TEST(CopyDataFile, ReplacesFilesAndCreatesFolders)
{
    TempDir dir;
    WriteTextFile(dir.File("source.asc"), "new content");
    WriteTextFile(dir.File("target.asc"), "old content, somewhat longer");
    Wrapper::CopyDataFile(dir.File("source.asc"), dir.File("target.asc"));
    EXPECT_EQ("new content", ReadTextFile(dir.File("target.asc")));

    Wrapper::CopyDataFile(dir.File("source.asc"), dir.Path() / "a" / "b" / "copy.asc");
    EXPECT_EQ("new content", ReadTextFile((dir.Path() / "a" / "b" / "copy.asc").string()));

    // A copy onto itself changes nothing, rather than losing the file.
    Wrapper::CopyDataFile(dir.File("source.asc"), dir.Path() / "a" / ".." / "source.asc");
    EXPECT_EQ("new content", ReadTextFile(dir.File("source.asc")));
}

TEST(CopyDataFile, FailuresRaiseCodeSixAndLeaveTheDestination)
{
    TempDir dir;
    WriteTextFile(dir.File("source.asc"), "content");
    WriteTextFile((dir.Path() / "results" / "map.asc").string(), "a result");
    WriteTextFile(dir.File("blocker"), "a file where a folder should be");
    struct Case
    {
        fs::path source;
        fs::path destination;
    };
    const Case cases[] = {{dir.Path() / "missing.asc", dir.Path() / "copy.asc"},
                          {dir.Path() / "source.asc", dir.Path() / "results"},
                          {dir.Path() / "source.asc", dir.Path() / "blocker" / "copy.asc"},
                          {dir.Path() / "results", dir.Path() / "copy.asc"}};
    for (const Case& c : cases)
    {
        try
        {
            Wrapper::CopyDataFile(c.source, c.destination);
            ADD_FAILURE() << c.source << " was copied to " << c.destination;
        }
        catch (const HxException& error)
        {
            ExpectCode(error, 6);
            // The copy's reason follows the names.
            const std::string text = error.what();
            EXPECT_EQ(0u, text.rfind("Failed copying " + c.source.string() + " to " + c.destination.string() + ": ",
                                     0))
                << text;
            EXPECT_EQ('.', text.back()) << text;
        }
    }
    EXPECT_EQ("a result", ReadTextFile((dir.Path() / "results" / "map.asc").string()));
    EXPECT_EQ("a file where a folder should be", ReadTextFile(dir.File("blocker")));
    EXPECT_FALSE(fs::exists(dir.Path() / "copy.asc"));
}

} // namespace HxCommandLineModelWrapperBlockTests
