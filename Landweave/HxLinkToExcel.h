#pragma once

#include "LandweaveLib/HxExcelCOMLink.h"
#include "LandweaveSDK/HxLogTextOutput.h"
#include "LandweaveSDK/HxModelController.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <sigc++/connection.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

class HxLandweaveProject;

/// The text output of chosen blocks copied into a workbook while a run goes on: a sheet
/// "Information" about the run, one sheet per logged block named by its output name, with the
/// block's header names in row 1 and its header table below them, and one column per write moment
/// holding the moment's time text in row 1 and the block's values below it. A sheet holds at most
/// `MaxRowsPerSheet` value rows; a block with more header rows is spread over the sheets S_1,
/// S_2, ... of its sheet name S, which share one column counter, and no sheet S is made.
///
/// Passes run on the simulation worker in the controller's worker step signal (or on the worker
/// of a wait box while the window thread waits). The settings are guarded by a mutex of their own
/// and each pass takes the write moments from them at its start, so moments saved while writing
/// take effect at the next pass; the blocks and sheets stay as the workbook was made. Starting,
/// stopping, `Clear` and the settings belong to the window thread, which waits for a pass that
/// is running before it touches the workbook. The worker's slot is never cut while it may be
/// emitted, only made inactive.
class HxLinkToExcel : public HxLogTextOutputBase
{
public:
    static constexpr int MaxRowsPerSheet = 65535;

    /// The project outlives the writer.
    explicit HxLinkToExcel(HxLandweaveProject& project);
    /// Waits for a pass that is running; an open workbook is closed unsaved.
    ~HxLinkToExcel() override;
    HxLinkToExcel(const HxLinkToExcel&) = delete;
    HxLinkToExcel& operator=(const HxLinkToExcel&) = delete;

    /// The settings, guarded: these hide the base's, which the passes own while writing.
    HxSettings GetSettings() const;
    void SetSettings(const HxSettings& settings);
    /// Whether passes write into a workbook.
    bool IsWriting() const;

    /// Stops an earlier writing with saving, looks the logged blocks up in the project's model and
    /// makes the workbook; from then on the passes of `signal` write. False when a block is missing
    /// or the workbook cannot be made (nothing writes then).
    bool StartWriting(HxModelController& controller, HxModelController::StepSignal& signal);
    /// Makes the workbook of the logged blocks found; false (and the workbook closed) when there is
    /// no block, no workbook or a sheet the workbook would refuse.
    bool InitialiseWorkbook();
    /// Ends the passes' writing; an open workbook gets its stop time and, when `save`, is saved
    /// through the file prompt; then it is closed.
    void StopWriting(bool save);
    /// Ends the passes' writing; an open workbook gets its stop time and is handed to the desktop's
    /// viewer.
    void StopAndShowWorkbook();
    /// `StopWriting` without saving, then no block and no moment is logged.
    void Clear();
    /// One pass at `time`: when it is a write moment, every logged block's values fill its sheet's
    /// next column. Nothing happens while not writing. A block with more values than the rows of
    /// the sheets made for it at the start is named in one message box at the end of the pass, once
    /// for each start of writing; the run goes on with the values that fit.
    void WritePass(boost::posix_time::ptime time, HxModelController::ComputationPhase phase);

    /// The workbook link, for looking at what was written.
    HxExcelCOMLink& GetLink() { return *m_Link; }
    /// The next free column of each sheet name, from 1.
    std::map<std::string, int> GetNextColumns() const;

    /// The sheet names a block's data go to: S itself, or S_1 to S_n for `rows` above
    /// `MaxRowsPerSheet`.
    static std::vector<std::string> SheetNamesFor(const std::string& sheet, std::size_t rows);

protected:
    /// Writes one column of the sheet logged as `sheet`; false for a sheet the workbook lacks.
    bool LogModelBlockData(std::string sheet, boost::posix_time::ptime time,
                           const std::vector<double>& row) override;

private:
    struct Relay
    {
        std::mutex mutex;
        HxLinkToExcel* target = nullptr;
    };
    /// What the workbook holds for one sheet name.
    struct Layout
    {
        int nextColumn = 1;
        /// The sheets of the name in order: the name itself, or its overflow sheets.
        std::vector<std::string> sheets;
    };

    void OnStepDone(const HxModelController::StepSignal* source, boost::posix_time::ptime time,
                    HxModelController::ComputationPhase phase);
    /// Writes the stop time into "Information", when a workbook is open.
    void WriteStopTime();
    void Deactivate();

    HxLandweaveProject& m_Project;
    std::unique_ptr<HxExcelCOMLink> m_Link;

    /// Guards `m_Settings`, `m_Active`, `m_Source` and `m_Connections`.
    mutable std::mutex m_Mutex;
    HxSettings m_Settings;
    bool m_Active = false;
    const HxModelController::StepSignal* m_Source = nullptr;
    std::map<const HxModelController::StepSignal*, sigc::connection> m_Connections;

    /// One pass at a time; the window thread holds it while it starts or stops. Guards the link,
    /// `m_Layouts`, `m_Reported`, `m_Failures` and the base's state while writing.
    mutable std::mutex m_PassMutex;
    std::map<std::string, Layout> m_Layouts;
    /// The sheets whose lost values this writing has told, and the failures of the running pass.
    std::set<std::string> m_Reported;
    std::vector<std::string> m_Failures;
    /// The base's own connection goes here, a signal nobody emits: the worker reaches the writer
    /// through the relay instead, which is never cut under a running pass.
    HxModelController::StepSignal m_Unemitted;

    std::shared_ptr<Relay> m_Relay;
};
