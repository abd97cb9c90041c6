#pragma once

#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxTimeUtil.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxParam.h"
#include "LandweaveSDK/HxSimulationRunState.h"
#include "LandweaveSDK/HxTransitoryVar.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/filesystem/path.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

/// What every command-line model wrapper block shares whatever block class it extends: the
/// working-data modes and the work with files and the external program. Compiled into the framework
/// library once, so that the XML form of the mode is the framework's.
class HxCommandLineModelWrapperBlockBase
{
public:
    /// Which folder the external program works in. No other value is valid (`CheckWorkingDataMode`).
    enum EWorkingDataMode : int
    {
        /// The folder WorkingDirectory itself.
        SingleDirectory = 0,
        /// A new folder inside WorkingDirectory per preparation, named by the local time of preparation.
        TimeStampedSubdirectory = 1
    };

    /// Copies the file `source` to `destination`, replacing a file there and creating the missing
    /// folders above it. A folder at the destination is never removed: the copy fails instead. Copying
    /// a file onto itself changes nothing. Any failure raises `HxLandweaveLibException` code 6 with
    /// "Failed copying <source> to <destination>: " and the reason (`LandweaveLib::IO::HxCopyFile`);
    /// an existing destination is then left as it was.
    static void CopyDataFile(const boost::filesystem::path& source,
                             const boost::filesystem::path& destination);

    /// The name of the time-stamped folder for `time`: its date as "%Y-%m-%d", "_", and its time of
    /// day as "%H-%M-%S" ("2016-11-28_04-51-18").
    static std::string TimeStampedFolderName(const boost::posix_time::ptime& time);

    /// A new folder for `time` inside `workingDirectory`, made by this call: `TimeStampedFolderName(time)`,
    /// or, when anything stands at that name already (a folder, a file, a link, whoever put it
    /// there), the first of that name followed by "_2", "_3", … up to `MaxTimeStampedFolderTries` at
    /// which nothing stands. What stands at a name is never used: the run would write into a folder
    /// that someone else made or that a link leads elsewhere. `workingDirectory` is made with its
    /// missing parents when it is not a folder. A failure raises the file-system library's error
    /// (`CreateFolders`' text for a folder that cannot be made), and `HxLandweaveSDKException` 1000
    /// naming the folder when every name is taken.
    static boost::filesystem::path
    CreateTimeStampedFolder(const LandweaveLib::File::HxFileName& workingDirectory,
                            const boost::posix_time::ptime& time);

    /// How many names `CreateTimeStampedFolder` tries for one time before it gives up.
    static constexpr int MaxTimeStampedFolderTries = 100;

    /// Whether `name` is one that `CreateTimeStampedFolder` gives a folder: `TimeStampedFolderName`
    /// of a time in the years 0 to 9999, alone or followed by "_2" … "_100".
    static bool IsTimeStampedFolderName(const std::string& name);

    /// The command as messages show it: the executable's path, a blank, and the arguments joined by
    /// blanks.
    static std::string CommandText(const boost::filesystem::path& executable,
                                   const std::vector<std::string>& arguments);

    /// The longest line of a program that is passed on as one: a program that writes more without a
    /// line end has each piece of this many bytes (less the bytes of a character it would cut) passed
    /// on as a line of its own.
    static constexpr std::size_t MaxLineBytes = 4096;
    /// How many of the first and of the last lines of a program `RunProgram` answers.
    static constexpr std::size_t KeptHeadLines = 500;
    static constexpr std::size_t KeptTailLines = 500;
    /// How many of the first and of the last lines of each output stream the error of a failed
    /// program quotes.
    static constexpr std::size_t QuotedHeadLines = 20;
    static constexpr std::size_t QuotedTailLines = 20;
    /// How many bytes of a program's lines `RunProgram` holds waiting to be passed on before it stops
    /// reading the program's output, so that the program waits once the pipe is full: the lines of
    /// one more piece read from the pipe may pass this bound, no more.
    static constexpr std::size_t MaxWaitingLineBytes = 1024 * 1024;

    /// Runs `executable` with `arguments` (each passed to the program as one argument, no shell
    /// involved) in the folder `workingFolder`, and waits for its end, looking at a stop request every
    /// 100 ms. The process's own current folder never changes. A program that cannot be started (also
    /// for lack of a working folder) or that ends with an exit code other than 0 raises
    /// `HxLandweaveLibException` code 1000:
    /// "Error while executing model with command '<command>'", then "Output to stdout:" and the lines
    /// the program wrote there, then "Output to stderr:" and the lines it wrote there, each heading
    /// and each line on a line of its own. Of each stream the error quotes the first and the last
    /// `QuotedHeadLines` and `QuotedTailLines` lines that hold more than blanks, with
    /// `LandweaveSDK::HxKeptLines::LeftOutLine` between them when lines were left out, each line with
    /// its control characters and the bytes that belong to no UTF-8 sequence escaped
    /// (`LandweaveLib::EscapeControlCharacters`). A program that could not be started has
    /// "Unable to start <command>" as its output.
    /// What the program writes to standard output is passed on to the user line by line while it
    /// runs (`OutputLines`, `ReportProgramOutput`), each line as soon as the program has ended it and
    /// it is read, every byte of it (a NUL too): its warnings do not stop the run, but must not go
    /// unseen, and a program that runs for minutes shows how far it is. A program that fails has every
    /// line it wrote passed on before its error is raised. Answers the first `KeptHeadLines` and the last
    /// `KeptTailLines` of the lines passed on, in order, with `LandweaveSDK::HxKeptLines::LeftOutLine`
    /// between them when lines were left out. Whatever the program writes, the memory its output takes
    /// here stays bounded: a program that writes faster than its lines are passed on waits.
    /// When the run that computes this block is asked to stop (`HxRunStop::IsRequested`), the program
    /// is not started, or is ended through the child-process class's terminate while it runs, and
    /// `HxRunStopped` is raised.
    static std::vector<std::string> RunProgram(const boost::filesystem::path& executable,
                                               const std::vector<std::string>& arguments,
                                               const boost::filesystem::path& workingFolder);

    /// Test hook: what the reader of a program's output holds for `RunProgram` to pass on, as the
    /// reader that changed it last left it (with one program running, that program's): the bytes of
    /// the lines waiting, and whether the reader waits for room before it reads on. Nothing waits
    /// before a program has started.
    struct WaitingLines
    {
        std::size_t bytes = 0;
        bool readerWaits = false;
    };
    static WaitingLines GetWaitingLinesForTesting();

    /// The lines of `output` that hold more than blanks, without their line ends (LF, CR or CR LF),
    /// in the order written; a line longer than `MaxLineBytes` comes as pieces of at most that many
    /// bytes, none of which splits a UTF-8 sequence.
    static std::vector<std::string> OutputLines(const std::string& output);

    /// Passes every line of `output` (`OutputLines`) to `LandweaveSDK::HxCallback::ReportMessage`
    /// with the file name of `executable` (without folder) as its source, in the order written.
    static void ReportProgramOutput(const boost::filesystem::path& executable, const std::string& output);

    /// The description of the working folder among the block's external file names, after the
    /// variable's XML id and "_".
    static constexpr const char* WorkingFolderDescription = "folder";

    /// Raises `HxLandweaveSDKException` 1013 naming `mode` and the allowed values when `mode` is
    /// neither `SingleDirectory` nor `TimeStampedSubdirectory`; does nothing otherwise.
    static void CheckWorkingDataMode(int mode);

    /// The folder that WorkingDirectory names: the external program works in it, or in time-stamped
    /// folders inside it. A run of the model claims it, so that no other run works there meanwhile
    /// (`HxProjectRunLock`). No file when it names none.
    virtual LandweaveLib::File::HxFileName GetWorkFolder() const = 0;

protected:
    HxCommandLineModelWrapperBlockBase() = default;
    virtual ~HxCommandLineModelWrapperBlockBase();

    /// The time-stamped folder of a preparation at `time`: the folder that this block made last
    /// when `time` gives the name it was made for and it is still that folder (not removed, not
    /// replaced by a link or another folder), so that preparations within one second share it; else
    /// a new one (`CreateTimeStampedFolder`), which the block then remembers.
    boost::filesystem::path TimeStampedFolderFor(const LandweaveLib::File::HxFileName& workingDirectory,
                                                 const boost::posix_time::ptime& time);

    /// The time-stamped folders in `workingDirectory` whose steps have ended: the folders (never a
    /// link) named as `IsTimeStampedFolderName` says, less the folder that each block of this process
    /// made last (`TimeStampedFolderFor`), in which it may work still, this block's included. Runs
    /// of other processes are kept out of `workingDirectory` by the run's claim on it
    /// (`HxProjectRunLock`), which the programs a run started hold as long as they live. In the
    /// listing's order; nothing when the folder cannot be listed.
    std::vector<boost::filesystem::path>
    EndedStepFolders(const LandweaveLib::File::HxFileName& workingDirectory) const;

private:
    // The folder that `TimeStampedFolderFor` made last, the name of the time it was made for, and
    // the device and inode it had then.
    boost::filesystem::path m_MadeFolder;
    std::string m_MadeFolderTimeName;
    std::uint64_t m_MadeFolderDevice = 0;
    std::uint64_t m_MadeFolderInode = 0;

    [[noreturn]] static void ThrowExecutionError(const std::string& command,
                                                 const std::vector<std::string>& standardOutput,
                                                 const std::vector<std::string>& standardError);
};

/// The working-data mode as its integer value in decimal. Reading takes the number at the start of the
/// element's text, whatever its value; a text that does not begin with a number answers false and
/// leaves the mode as it was. The block refuses a value other than 0 and 1 when it takes up the
/// data it has read (`PostOnRead`).
bool OnRead(const xercesc::DOMElement* element, HxCommandLineModelWrapperBlockBase::EWorkingDataMode& mode);
bool OnWrite(xercesc::DOMElement* element, const HxCommandLineModelWrapperBlockBase::EWorkingDataMode& mode);

/// A model block whose computation an external program does.
///
/// At every computation the block prepares its working folder, writes the program's input files
/// there, runs the program in that folder and reads its output back, through virtual hooks that a
/// subclass supplies: the input files, the program, its arguments and the reading of its output. The
/// block holds the parameters every such block shares (WorkingDirectory, ModelExecutablePath,
/// KeepWorkingData, WorkingDataMode) and publishes the folder in use as CurrentWorkingDirectory; they
/// register ahead of any subclass member. ModelExecutablePath and KeepWorkingData are stored and
/// offered to the user interface only: the program is the one `GetExecutablePath` names, and working
/// data are never deleted.
///
/// `Base` is the framework block class extended, constructible from an XML id and a calculation
/// interval. All operations run on the thread that computes the model; the block takes no lock.
template <class Base>
class HxCommandLineModelWrapperBlock : public Base, public HxCommandLineModelWrapperBlockBase
{
public:
    using Clock = std::function<boost::posix_time::ptime()>;

    /// A yearly block; the working-data mode starts as `SingleDirectory`, the folders as no file.
    explicit HxCommandLineModelWrapperBlock(const std::string& xmlId)
        : Base(xmlId, Yearly), m_WorkingDirectory("WorkingDirectory", *this, OutputPort, InterfacePort,
                                                  LandweaveLib::File::HxFileName()),
          m_ModelExecutablePath("ModelExecutablePath", *this, OutputPort, InterfacePort,
                                LandweaveLib::File::HxFileName()),
          m_KeepWorkingData("KeepWorkingData", *this, OutputPort, InterfacePort, false),
          m_WorkingDataMode("WorkingDataMode", *this, OutputPort, InterfacePort, SingleDirectory),
          m_CurrentWorkingDirectory("CurrentWorkingDirectory", *this, LandweaveLib::File::HxFileName()),
          m_Clock(&LandweaveLib::TimeUtil::GetCurrentDateTime)
    {
    }

    ~HxCommandLineModelWrapperBlock() override = default;

    /// The base's files, then WorkingDirectory (when set) as a folder described
    /// "WorkingDirectory_folder": where the program writes, not data that go with a new name.
    LandweaveLib::File::HxFileNameCollection GetExternalFileNames() const override
    {
        LandweaveLib::File::HxFileNameCollection files = Base::GetExternalFileNames();
        if (!m_WorkingDirectory.GetValue().IsNoFile())
            files.AddFolder(m_WorkingDirectory.GetXmlID() + "_" + WorkingFolderDescription,
                            m_WorkingDirectory.GetValue());
        return files;
    }

    /// The base's rule, then WorkingDirectory takes the folder "WorkingDirectory_folder" when one is
    /// given; nothing is copied or created for it. The folder in use changes at the next preparation.
    void SetExternalFileNames(const LandweaveLib::File::HxFileNameCollection& files,
                              HxInterfacePortMediator& mediator) override
    {
        Base::SetExternalFileNames(files, mediator);
        const LandweaveLib::File::HxFileName& folder =
            files.GetFileName(m_WorkingDirectory.GetXmlID() + "_" + WorkingFolderDescription);
        if (folder.IsNoFile() || folder == m_WorkingDirectory.GetValue())
            return;
        m_WorkingDirectory.GetValue() = folder;
        this->RefreshInterfacePort(m_WorkingDirectory.GetXmlID(), mediator);
    }

    void PostOnRead(boost::posix_time::ptime) override { PrepareWorkingDirectory(); }
    void DoReset(boost::posix_time::ptime) override { PrepareWorkingDirectory(); }

    /// Prepares the working folder, writes the input files, runs the program and reads its output, in
    /// this order. When the program fails, the output is not read and the transitory variables keep
    /// their values. When the run is stopped meanwhile (`HxRunStopped`), the block is left as it was
    /// before, the folder in use included.
    void ComputeTransitoryVariables(boost::posix_time::ptime) override
    {
        const LandweaveLib::File::HxFileName folderBefore = m_CurrentWorkingDirectory.GetValue();
        try
        {
            PrepareWorkingDirectory();
            PreWriteInputFiles();
            WriteInputFiles();
            RunModel();
        }
        catch (const HxRunStopped&)
        {
            m_CurrentWorkingDirectory.GetValue() = folderBefore;
            throw;
        }
        ReadOutput();
    }

    /// Called before `WriteInputFiles`; does nothing here.
    virtual void PreWriteInputFiles() {}
    /// Writes the program's input files into `GetWorkingDirectory`; does nothing here.
    virtual void WriteInputFiles() {}
    /// Takes the program's results over into the block's variables; does nothing here.
    virtual void ReadOutput() {}
    /// Runs the program `GetExecutablePath` with `GetArguments` in `GetWorkingDirectory` and waits for
    /// it (`RunProgram`).
    virtual void RunModel() { RunProgram(GetExecutablePath(), GetArguments(), GetWorkingDirectory()); }
    LandweaveLib::File::HxFileName GetWorkFolder() const override { return m_WorkingDirectory.GetValue(); }

    /// The folder of the latest preparation (CurrentWorkingDirectory); empty when it names no folder.
    virtual boost::filesystem::path GetWorkingDirectory() const
    {
        const LandweaveLib::File::HxFileName& folder = m_CurrentWorkingDirectory.GetValue();
        return folder.IsNoFile() ? boost::filesystem::path() : boost::filesystem::path(folder.GetNative());
    }
    virtual boost::filesystem::path GetTemplateDirectory() const { return boost::filesystem::path(); }
    virtual boost::filesystem::path GetInputTemplateDirectory() const { return boost::filesystem::path(); }
    virtual boost::filesystem::path GetExecutablePath() const { return boost::filesystem::path(); }
    /// The program's arguments, one entry per argument.
    virtual std::vector<std::string> GetArguments() const { return std::vector<std::string>(); }

    /// Sets CurrentWorkingDirectory by the working-data mode. `SingleDirectory`: WorkingDirectory
    /// itself, neither created nor checked. `TimeStampedSubdirectory`: a new folder named by the
    /// clock's time inside WorkingDirectory (`TimeStampedFolderFor`: made by the block, never one that
    /// stood there before; a failure raises the file-system library's error); two preparations within
    /// one second share the folder; without a WorkingDirectory no folder is made and
    /// CurrentWorkingDirectory names none. Any other mode raises the error of `CheckWorkingDataMode`
    /// and changes nothing: a project file with such a mode fails where its data are taken up
    /// (`PostOnRead`), not at a later step with an error about the folder.
    void PrepareWorkingDirectory()
    {
        const LandweaveLib::File::HxFileName& workingDirectory = m_WorkingDirectory.GetValue();
        CheckWorkingDataMode(m_WorkingDataMode.GetValue());
        switch (m_WorkingDataMode.GetValue())
        {
        case SingleDirectory:
            m_CurrentWorkingDirectory.GetValue() = workingDirectory;
            break;
        case TimeStampedSubdirectory:
            if (workingDirectory.IsNoFile())
                m_CurrentWorkingDirectory.GetValue() = LandweaveLib::File::HxFileName();
            else
                m_CurrentWorkingDirectory.GetValue() =
                    LandweaveLib::File::HxFileName(TimeStampedFolderFor(workingDirectory, m_Clock()));
            break;
        default:
            break;
        }
    }

    /// Replaces the clock that names time-stamped folders (the current local time to the second).
    void SetClock(Clock clock) { m_Clock = std::move(clock); }

protected:
    HxParam<LandweaveLib::File::HxFileName> m_WorkingDirectory;
    HxParam<LandweaveLib::File::HxFileName> m_ModelExecutablePath;
    HxParam<bool> m_KeepWorkingData;
    HxParam<EWorkingDataMode> m_WorkingDataMode;
    HxTransitoryVar<LandweaveLib::File::HxFileName> m_CurrentWorkingDirectory;

private:
    Clock m_Clock;
};
