#pragma once

#include "LandweaveLib/HxSingleProcessorQueue.h"

#include <boost/function.hpp>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

/// A workbook held in memory: worksheets in order, each with its cells, and the active sheet. It
/// follows the spreadsheet program's rules: a new sheet goes before the active one and becomes
/// active, sheet names are unique (ignoring case), 1 to 31 characters long and free of []:*?/\, a
/// workbook keeps at least one sheet, and cells lie within 1,048,576 rows and 16,384 columns
/// (A1 to XFD1048576). An operation that breaks a rule answers false and changes nothing.
class HxWorkbook
{
public:
    /// A text, or a number when `isNumber`.
    struct Cell
    {
        bool isNumber = false;
        double number = 0;
        std::string text;
    };
    struct Sheet
    {
        std::string name;
        /// By (row, column), both from 1.
        std::map<std::pair<int, int>, Cell> cells;
    };

    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;

    /// One sheet, "Sheet1", active.
    HxWorkbook();

    /// Inserts a sheet named "Sheet<n>" (the next unused number) before the active sheet and makes
    /// it active; it is then sheet 1 when the first sheet was active.
    void AddSheet();
    /// Deletes sheet `index` (from 1); false for an index out of range or the last sheet left.
    bool DeleteSheet(int index);
    /// Names sheet `index` (from 1); false for an index out of range or a name the rules refuse.
    bool NameSheet(int index, const std::string& name);
    /// Sets a cell of the sheet named `sheet` (ignoring case); false for no such sheet or a cell
    /// outside the sheet.
    bool SetCell(const std::string& sheet, int row, int column, const Cell& cell);
    /// The sheet named `sheet` (ignoring case); null when there is none.
    Sheet* FindSheet(const std::string& sheet);

    const std::vector<Sheet>& GetSheets() const { return m_Sheets; }
    /// The active sheet's index, from 1.
    int GetActiveSheet() const { return m_Active + 1; }
    /// Whether the rules accept `name` for sheet `index` (from 1; 0 for a new sheet).
    bool IsValidSheetName(const std::string& name, int index) const;

private:
    std::vector<Sheet> m_Sheets;
    int m_Active;
    int m_NextNumber;
};

/// The base of every workbook link: owns the one worker thread, shared by all links of the process,
/// that runs every workbook operation in the order queued. The worker starts with the first link
/// and stops with the last, discarding the tasks still pending.
class HxExcelCOMLinkBase
{
public:
    virtual ~HxExcelCOMLinkBase();

    /// The cell name of (`row`, `column`), both from 1: the column in letters (A to Z, AA to ZZ,
    /// AAA to XFD) then the row: (10, 27) gives AA10. Empty for a row or column below 1.
    static std::string ConvertToA1Index(int row, int column);
    /// Reads a cell name back as (row, column), letters in either case: b12 gives (12, 2). (0, 0)
    /// for a name without letters or row.
    static std::pair<int, int> ConvertToR1C1Index(const std::string& name);

protected:
    HxExcelCOMLinkBase();
    HxExcelCOMLinkBase(const HxExcelCOMLinkBase&) = delete;
    HxExcelCOMLinkBase& operator=(const HxExcelCOMLinkBase&) = delete;

    /// Appends `task` to the shared worker's queue without waiting.
    virtual void AddTaskToQueue(const boost::function<void()>& task);
    /// Runs `task` on the worker after everything queued before it and answers its result; false
    /// when the worker has ended or the task was discarded without running.
    bool WaitForTask(const std::function<bool()>& task);
    /// The shared worker's queue.
    static LandweaveLib::Thread::HxSingleProcessorQueue& GetQueue();

    /// A new workbook of one sheet.
    static bool NewFile(HxWorkbook& workbook);
    /// Reading workbooks is not supported: answers false.
    static bool OpenFile(HxWorkbook& workbook, const std::string& fileName, bool readOnly,
                         const std::string& password);
    static bool OpenFile(HxWorkbook& workbook, const std::string& fileName, bool readOnly);
    /// Drops the workbook's content without saving; a new workbook of one sheet remains.
    static bool CloseFile(HxWorkbook& workbook);
    /// Writes `workbook` to `fileName` as .xlsx, its sheets in order and the active sheet active.
    /// The file is written beside the one it replaces and renamed over it, as every rewritten file
    /// of the system is: a save that fails leaves a former file as it was, a link is followed to its
    /// file, and a read-only file or a folder is not replaced. No cell holds a number without a
    /// value: NaN and the infinities are saved as the texts "NaN", "Infinity" and "-Infinity". A
    /// text beyond the 32,767 characters of a cell (UTF-16 units) is cut before the first character
    /// past the limit, and the cuts of one save are reported in one line of debug output.
    /// A password is refused with false: the file format library cannot protect a file, and saving
    /// it unprotected would not be what the caller asked for.
    static bool SaveFile(const HxWorkbook& workbook, const std::string& fileName,
                         const std::string& password);
    static bool SaveFile(const HxWorkbook& workbook, const std::string& fileName);
};

/// Writes model output into a workbook while a simulation runs. Operations that answer something wait
/// for the worker; writes and sheet operations are queued and return at once. The caller counts the
/// sheets itself to check sheet indices; writes and sheet operations while no workbook is open are
/// dropped at once. `DisplayExcel` saves the workbook to a temporary .xlsx and opens it in the
/// desktop's viewer. No operation throws to the caller.
///
/// Threads: one calling thread per link; the worker owns the workbook.
class HxExcelCOMLink : public virtual HxExcelCOMLinkBase
{
public:
    explicit HxExcelCOMLink(bool autoClose = true);
    /// With a workbook open, waits for the link's queued tasks and closes it unsaved.
    ~HxExcelCOMLink() override;

    /// Opens a new workbook of one sheet; the caller-side count becomes 1.
    bool NewWorkbook();
    /// Queues a new sheet before the active one, named `name`, which becomes sheet 1.
    void AddSheet(const std::string& name);
    /// False for an index outside 1 to the caller-side count, without queuing anything.
    bool DeleteSheet(int index);
    bool NameSheet(const std::string& name, int index);
    /// Queues a workbook of one empty sheet named "Sheet1".
    void Clear();
    /// Saves the workbook to a temporary .xlsx and opens it in the desktop's viewer (xdg-open, when
    /// there is one); the link lets the workbook go either way.
    void DisplayExcel();
    /// Closes the workbook without saving.
    void Deactivate();
    /// Asks for a file name and saves, asking again after a failed save; cancelling asks whether
    /// the data may be lost. False when the user gives up, at once when nobody can answer.
    bool SaveAs();

    void WriteData(const std::string& sheet, int row, int column, const std::string& text);
    void WriteRow(const std::string& sheet, int row, const std::vector<std::string>& texts, int firstColumn);
    void WriteColumn(const std::string& sheet, int column, const std::vector<std::string>& texts,
                     int firstRow);
    void WriteColumn(const std::string& sheet, int column, const std::vector<double>& values, int firstRow);
    void WriteColumn(const std::string& sheet, int column, std::vector<double>::const_iterator begin,
                     std::vector<double>::const_iterator end, int firstRow);
    /// Rows shorter than the first are padded with empty cells; longer ones are cut to its length.
    void WriteTable(const std::string& sheet, const std::vector<std::vector<std::string>>& rows, int firstRow,
                    int firstColumn);
    void WriteTable(const std::string& sheet, std::vector<std::vector<std::string>>::const_iterator begin,
                    std::vector<std::vector<std::string>>::const_iterator end, int firstRow, int firstColumn);

    bool GetAutoCloseExcelOnDestruction() const { return m_AutoClose; }
    void SetAutoCloseExcelOnDestruction(bool autoClose) { m_AutoClose = autoClose; }
    bool IsWorkbookActive() const { return m_WorkbookActive; }
    bool IsExcelActive() const { return m_ExcelActive; }
    /// The caller-side sheet count.
    int GetSheetCount() const { return m_SheetCount; }
    /// A copy of the workbook as the worker holds it after everything queued before; false when no
    /// workbook is open.
    bool GetWorkbook(HxWorkbook& workbook);

protected:
    using Matrix = std::vector<std::vector<HxWorkbook::Cell>>;

    bool DoNewWorkbook();
    bool DoAddSheet();
    bool DoDeleteSheet(short index);
    bool DoNameSheet(short index, std::string name);
    bool DoLeaveExcelOpen();
    bool DoPasteData(std::string sheet, long row, long column, std::string text);
    bool DoWriteMatrix(std::string sheet, std::string firstCell, std::string lastCell, const Matrix& values);
    bool DoSaveAs(std::string fileName);
    bool DoDeactivate();

private:
    void QueueMatrix(const std::string& sheet, int firstRow, int firstColumn, Matrix values);

    bool m_AutoClose;
    // Caller side.
    int m_SheetCount;
    bool m_Open;
    // Worker side; the flags are read from the caller's thread too.
    std::unique_ptr<HxWorkbook> m_Workbook;
    int m_WorkerSheetCount;
    std::atomic<bool> m_ExcelActive;
    std::atomic<bool> m_WorkbookActive;
};
