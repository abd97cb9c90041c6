#pragma once

#include "LandweaveSDK/HxModelController.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/filesystem/path.hpp>
#include <sigc++/connection.h>
#include <sigc++/trackable.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class HxElementaryModelBlock;
class HxLandweaveProject;

/// The abstract text-output logger of a run: at each chosen moment it fetches the row of numbers of
/// every chosen block (`GetTextOutputData`) and hands it to the output (`LogModelBlockData`).
///
/// `StartLogging` connects the logger to the controller's step signal and looks the blocks up in the
/// project's model; from then on each step signal whose time is a log moment logs every listed block
/// once, whatever the pass's phase, so a moment reported twice is logged twice. Settings, `Clear` and
/// `StartLogging` belong to the host's window thread while no simulation runs; `StepDone` runs on the
/// thread that emits the step signal (the simulation worker). No lock of its own. Destroying the
/// logger ends the connection.
class HxLogTextOutputBase : public sigc::trackable
{
public:
    struct HxSettings
    {
        /// The logged blocks in order: the block's XML id and the output name of its rows.
        std::vector<std::pair<std::string, std::string>> m_ModelBlocks;
        /// The moments at which rows are logged, in any order.
        std::vector<boost::posix_time::ptime> m_LogMoments;
        /// Where the output goes.
        boost::filesystem::path m_OutputPath;
    };

    /// The name under which outputs put general information about a run; the framework does not use it.
    static const std::string m_sInfoBlockName;

    explicit HxLogTextOutputBase(HxLandweaveProject& project);
    /// Copies settings, block cache, project and controller; the copy shares the connection handle.
    HxLogTextOutputBase(const HxLogTextOutputBase& other);
    HxLogTextOutputBase& operator=(const HxLogTextOutputBase&) = delete;
    /// Forgets the controller, empties the lists and ends the connection.
    virtual ~HxLogTextOutputBase();

    /// Remembers the controller, connects `StepDone` to `signal` (ending the connection of an earlier
    /// start) and looks every listed block up afresh in the project's model; the first block that is not
    /// found answers false (the connection stays). Then creates the output folder with its parents
    /// (a `boost::filesystem::filesystem_error` passes on) and answers true.
    [[nodiscard]] virtual bool StartLogging(const HxModelController& controller, HxModelController::StepSignal& signal);
    /// Forgets the controller; the connection stays.
    virtual void StopLogging();

    /// Replaces the settings; the block cache stays.
    void SetSettings(const HxSettings& settings);
    const HxSettings& GetSettings() const { return m_Settings; }
    bool IsLogging() const { return m_StepConnection.connected(); }
    /// `StopLogging`, then empties the block list and the moments; the path and the cache stay.
    void Clear();

    /// Logs every listed block when `t` is a log moment, reporting "Logging text output" on a copy of
    /// the controller's progress reporter. Without a controller (never started, or stopped) the moment
    /// is skipped; a block that was not found is skipped.
    void StepDone(boost::posix_time::ptime t, HxModelController::ComputationPhase phase);

protected:
    /// True when the cache holds the block; otherwise searches the elementary blocks of the project's
    /// model, in order, for the first with exactly this XML id and caches it.
    bool EnsureModelBlockFound(const std::string& xmlId);
    /// Writes one row of the block logged as `outputName` for the moment `t`.
    virtual bool LogModelBlockData(std::string outputName, boost::posix_time::ptime t,
                                   const std::vector<double>& row) = 0;

    sigc::connection m_StepConnection;

private:
    std::map<std::string, HxElementaryModelBlock*> m_ModelBlockCache;
    HxSettings m_Settings;
    HxLandweaveProject& m_Project;
    const HxModelController* m_Controller;
};

/// The CSV output: one comma-separated file per logged block, `m_OutputPath` / output name ".csv",
/// one line per logged moment: the date (2010-Jan-01) and the row's numbers with 17 significant
/// digits ("nan", "inf", signed), no header and no quoting.
class HxLogTextOutputCsv : public HxLogTextOutputBase
{
public:
    explicit HxLogTextOutputCsv(HxLandweaveProject& project);
    HxLogTextOutputCsv(const HxLogTextOutputCsv& other);
    ~HxLogTextOutputCsv() override;

    /// The base's start; when it succeeds every block's file is created empty (truncated), a file that
    /// cannot be made being left to the first line's report. A start begins a new run of reports.
    [[nodiscard]] bool StartLogging(const HxModelController& controller, HxModelController::StepSignal& signal) override;
    /// Does nothing.
    void StopLogging() override;

protected:
    /// `m_OutputPath` / (output name + ".csv"); the output name's separators and the other characters
    /// that a file name may not hold become "_", so that the file stays in the output folder.
    boost::filesystem::path GetPathForBlock(const std::string& outputName) const;
    /// Appends the line. A file that cannot be written answers false and is named with the system's
    /// reason in a message box (the seam), once for each file from one start to the next; the run goes
    /// on and the lines written before stay.
    bool LogModelBlockData(std::string outputName, boost::posix_time::ptime t,
                           const std::vector<double>& row) override;

private:
    std::set<std::string> m_Reported;
};
