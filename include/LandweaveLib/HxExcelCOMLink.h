#pragma once

#include "LandweaveLib/HxSingleProcessorQueue.h"

#include <boost/function.hpp>

#include <atomic>
#include <cstddef>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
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

        friend bool operator==(const Cell& a, const Cell& b)
        {
            return a.isNumber == b.isNumber && a.number == b.number && a.text == b.text;
        }
    };
    /// The cells of a sheet by (row, column), both from 1, in row and then column order, with the
    /// look-ups of an ordered map. A row keeps its cells side by side: a cell costs no allocation of
    /// its own, and a column written row by row adds a cell at the end of each row. Iterators and
    /// references stay valid until the next cell is added or removed.
    class CellTable
    {
        struct Row;

    public:
        using key_type = std::pair<int, int>;
        using value_type = std::pair<key_type, Cell>;

        template <bool Const> class Iterator
        {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = CellTable::value_type;
            using difference_type = std::ptrdiff_t;
            using reference = std::conditional_t<Const, const value_type&, value_type&>;
            using pointer = std::conditional_t<Const, const value_type*, value_type*>;

            Iterator() = default;
            /// A mutable iterator passes for a constant one.
            template <bool OtherConst, class = std::enable_if_t<Const && !OtherConst>>
            Iterator(const Iterator<OtherConst>& other) : m_Rows(other.m_Rows), m_Row(other.m_Row), m_Cell(other.m_Cell)
            {
            }
            reference operator*() const { return (*m_Rows)[m_Row].cells[m_Cell]; }
            pointer operator->() const { return &**this; }
            Iterator& operator++()
            {
                if (++m_Cell == (*m_Rows)[m_Row].cells.size())
                {
                    ++m_Row;
                    m_Cell = 0;
                }
                return *this;
            }
            Iterator operator++(int)
            {
                Iterator before = *this;
                ++*this;
                return before;
            }
            friend bool operator==(const Iterator& a, const Iterator& b)
            {
                return a.m_Row == b.m_Row && a.m_Cell == b.m_Cell;
            }
            friend bool operator!=(const Iterator& a, const Iterator& b) { return !(a == b); }

        private:
            friend class CellTable;
            template <bool> friend class Iterator;
            using Rows = std::conditional_t<Const, const std::vector<Row>, std::vector<Row>>;
            Iterator(Rows* rows, std::size_t row, std::size_t cell) : m_Rows(rows), m_Row(row), m_Cell(cell) {}
            Rows* m_Rows = nullptr;
            std::size_t m_Row = 0;
            std::size_t m_Cell = 0;
        };
        using iterator = Iterator<false>;
        using const_iterator = Iterator<true>;

        std::size_t size() const { return m_Size; }
        bool empty() const { return m_Size == 0; }
        iterator begin() { return iterator(&m_Rows, 0, 0); }
        iterator end() { return iterator(&m_Rows, m_Rows.size(), 0); }
        const_iterator begin() const { return const_iterator(&m_Rows, 0, 0); }
        const_iterator end() const { return const_iterator(&m_Rows, m_Rows.size(), 0); }
        iterator find(const key_type& key);
        const_iterator find(const key_type& key) const;
        std::size_t count(const key_type& key) const { return find(key) != end() ? 1 : 0; }
        /// Throws `std::out_of_range` for a cell that is not there.
        Cell& at(const key_type& key);
        const Cell& at(const key_type& key) const;
        /// The cell, added empty when it is not there.
        Cell& operator[](const key_type& key);
        /// Removes the cell; answers how many were removed (0 or 1).
        std::size_t erase(const key_type& key);
        void clear();
        friend bool operator==(const CellTable& a, const CellTable& b);
        friend bool operator!=(const CellTable& a, const CellTable& b) { return !(a == b); }

    private:
        /// A row of cells in column order; a row without cells is not kept.
        struct Row
        {
            int number = 0;
            std::vector<value_type> cells;
        };
        /// The index of `row` in `m_Rows`, or where it would go; `found` tells which.
        std::size_t LocateRow(int row, bool& found) const;

        std::vector<Row> m_Rows;
        std::size_t m_Size = 0;
        /// The row found last: a column is written row after row.
        mutable std::size_t m_Hint = 0;
    };

    struct Sheet
    {
        std::string name;
        CellTable cells;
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
    /// A block of cells, row after row.
    struct Matrix
    {
        std::size_t rows = 0;
        std::size_t columns = 0;
        std::vector<HxWorkbook::Cell> cells;

        const HxWorkbook::Cell& At(std::size_t row, std::size_t column) const { return cells[row * columns + column]; }
    };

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
