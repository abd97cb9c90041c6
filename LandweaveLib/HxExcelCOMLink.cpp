/*
 * Keeps a workbook in memory, fills it through tasks on a worker queue and writes it out as an
 * .xlsx file. HxWorkbook holds the sheets, whose cells lie in a sparse table sorted by row and
 * column. The public methods of HxExcelCOMLink check their arguments and queue the matching Do
 * methods, which work on the workbook in the queue; WaitForTask is used where a result is needed.
 * NewWorkbook has to succeed before sheets or cells are accepted. All links share one queue,
 * started by the first and stopped by the last.
 */
#include "LandweaveLib/HxExcelCOMLink.h"
#include "LandweaveLib/HxAtomicFile.h"
#include "LandweaveLib/HxDebugOutput.h"
#include "LandweaveLib/HxMessageBox.h"

#include "port/HxDesktopViewer.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include <xlsxwriter.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <future>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace
{
std::string Lower(const std::string& text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

/// A text that reads whole as a number becomes a number, as the spreadsheet program takes a text
/// assigned to a cell.
HxWorkbook::Cell WorkbookCellOf(const std::string& text)
{
    // A space at either end keeps the cell a text, because the stream would skip leading spaces
    // and read " 7" as a number.
    HxWorkbook::Cell cell;
    cell.text = text;
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())) ||
        std::isspace(static_cast<unsigned char>(text.back())))
        return cell;
    std::istringstream stream(text);
    // The classic locale fixes the point as decimal separator, whatever locale the program has
    // set.
    stream.imbue(std::locale::classic());
    double number = 0;
    // The number must use up the whole text: "1.5" becomes a number, "1.5 kg" stays a text. So
    // does "1e999", whose overflow makes the read fail. "007" turns into 7 and loses its zeros.
    if (stream >> number && stream.peek() == std::char_traits<char>::eof())
    {
        cell.isNumber = true;
        cell.number = number;
        cell.text.clear();
    }
    return cell;
}

HxWorkbook::Cell WorkbookCellOf(double number)
{
    HxWorkbook::Cell cell;
    cell.isNumber = true;
    cell.number = number;
    return cell;
}

const char* const SaveTitle = "Save Excel file";
// The file format library writes .xlsx only.
const char* const SaveFilter = "Excel files (*.xlsx)|*.xlsx|All files (*.*)|*.*||";
const char* const LoseDataQuestion = "Do you want to loose the data written to the Excel worksheet?";
const char* const CannotSaveText = "Cannot save file. Please try another file name.";
} // namespace

// Cells of a sheet

std::size_t HxWorkbook::CellTable::LocateRow(int row, bool& found) const
{
    const std::size_t count = m_Rows.size();
    // A column goes down row after row: the row found last and the one after it come first.
    for (std::size_t candidate : {m_Hint, m_Hint + 1})
    {
        // The hint may be out of date after changes to the table; the bounds check and the
        // comparison of the row number make that harmless. Even a const look-up moves the hint, so
        // threads that search the same table at once need a lock.
        if (candidate < count && m_Rows[candidate].number == row)
        {
            m_Hint = candidate;
            found = true;
            return candidate;
        }
    }
    std::size_t index = count;
    // A row beyond the last one skips the search, which makes appending rows cheap.
    if (count > 0 && m_Rows.back().number >= row)
        index = static_cast<std::size_t>(
            std::lower_bound(m_Rows.begin(), m_Rows.end(), row,
                             [](const Row& candidate, int number) { return candidate.number < number; }) -
            m_Rows.begin());
    found = index < count && m_Rows[index].number == row;
    if (found)
        m_Hint = index;
    return index;
}

namespace
{
// Finds the first cell at or after the column; the cells of a row are sorted by column. A column
// past the last cell gives the end at once, so filling a row from left to right needs no search.
// As a template it serves const and non-const cells alike.
template <class Cells> auto FindColumn(Cells& cells, int column)
{
    if (!cells.empty() && cells.back().first.second < column)
        return cells.end();
    return std::lower_bound(cells.begin(), cells.end(), column,
                            [](const HxWorkbook::CellTable::value_type& cell, int number)
                            { return cell.first.second < number; });
}
} // namespace

HxWorkbook::CellTable::iterator HxWorkbook::CellTable::find(const key_type& key)
{
    bool found = false;
    const std::size_t row = LocateRow(key.first, found);
    if (!found)
        return end();
    auto& cells = m_Rows[row].cells;
    const auto cell = FindColumn(cells, key.second);
    if (cell == cells.end() || cell->first.second != key.second)
        return end();
    return iterator(&m_Rows, row, static_cast<std::size_t>(cell - cells.begin()));
}

HxWorkbook::CellTable::const_iterator HxWorkbook::CellTable::find(const key_type& key) const
{
    // The cast is sound because the non-const find changes nothing but the hint.
    return const_cast<CellTable*>(this)->find(key);
}

HxWorkbook::Cell& HxWorkbook::CellTable::at(const key_type& key)
{
    const iterator found = find(key);
    if (found == end())
        throw std::out_of_range("no such cell");
    return found->second;
}

const HxWorkbook::Cell& HxWorkbook::CellTable::at(const key_type& key) const
{
    return const_cast<CellTable*>(this)->at(key);
}

// Creates the row and the cell if they are missing, both at their sorted place. The reference
// returned may become invalid with the next insertion or erasure, since the elements behind it
// move.
HxWorkbook::Cell& HxWorkbook::CellTable::operator[](const key_type& key)
{
    bool found = false;
    const std::size_t row = LocateRow(key.first, found);
    if (!found)
    {
        Row added;
        added.number = key.first;
        m_Rows.insert(m_Rows.begin() + static_cast<std::ptrdiff_t>(row), std::move(added));
        // The hint is set to the new row, so that the next cell of this row, or of the row after
        // it, is found without a search.
        m_Hint = row;
    }
    auto& cells = m_Rows[row].cells;
    auto cell = FindColumn(cells, key.second);
    if (cell == cells.end() || cell->first.second != key.second)
    {
        cell = cells.insert(cell, value_type(key, Cell()));
        ++m_Size;
    }
    return cell->second;
}

std::size_t HxWorkbook::CellTable::erase(const key_type& key)
{
    const iterator found = find(key);
    if (found == end())
        return 0;
    auto& cells = m_Rows[found.m_Row].cells;
    cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(found.m_Cell));
    // A row goes together with its last cell, so erasing leaves no empty rows behind. The rows
    // after it move up by one, which is why the hint starts over.
    if (cells.empty())
    {
        m_Rows.erase(m_Rows.begin() + static_cast<std::ptrdiff_t>(found.m_Row));
        m_Hint = 0;
    }
    --m_Size;
    return 1;
}

void HxWorkbook::CellTable::clear()
{
    m_Rows.clear();
    m_Size = 0;
    m_Hint = 0;
}

bool operator==(const HxWorkbook::CellTable& a, const HxWorkbook::CellTable& b)
{
    // The sizes are compared first, because std::equal with three iterators would run past the end
    // of a shorter second table.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// Workbook

HxWorkbook::HxWorkbook() : m_Sheets(1), m_Active(0), m_NextNumber(2)
{
    m_Sheets[0].name = "Sheet1";
}

void HxWorkbook::AddSheet()
{
    std::string name;
    // The number goes up with each try and is not given back, so a deleted sheet's number is not
    // used again. Names already taken, for example by a renamed sheet, are skipped.
    do
        name = "Sheet" + std::to_string(m_NextNumber++);
    while (FindSheet(name) != nullptr);
    Sheet sheet;
    sheet.name = name;
    // The new sheet is inserted in front of the active one. As m_Active stays the same, the new
    // sheet becomes the active one.
    m_Sheets.insert(m_Sheets.begin() + m_Active, sheet);
}

bool HxWorkbook::DeleteSheet(int index)
{
    if (index < 1 || index > static_cast<int>(m_Sheets.size()) || m_Sheets.size() == 1)
        return false;
    m_Sheets.erase(m_Sheets.begin() + (index - 1));
    // Deleting a sheet before the active one shifts that one down by one place. Deleting the
    // active sheet at the end makes the one before it active: with three sheets and m_Active 2,
    // deleting sheet 3 leaves two and gives 1. Elsewhere the next sheet takes over the place of a
    // deleted active one.
    if (index - 1 < m_Active || m_Active >= static_cast<int>(m_Sheets.size()))
        --m_Active;
    return true;
}

bool HxWorkbook::IsValidSheetName(const std::string& name, int index) const
{
    // The length counts characters: every byte that does not continue a UTF-8 sequence.
    const auto length = std::count_if(name.begin(), name.end(),
                                      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    // The test for an empty name has to come first, since front and back must not be called on an
    // empty string.
    if (name.empty() || length > 31 || name.find_first_of("[]:*?/\\") != std::string::npos ||
        name.front() == '\'' || name.back() == '\'')
        return false;
    const std::string lower = Lower(name);
    for (std::size_t i = 0; i < m_Sheets.size(); ++i)
    {
        // The sheet with the given index is left out of the comparison, so a sheet can be renamed
        // to its own name in another case.
        if (static_cast<int>(i) + 1 != index && Lower(m_Sheets[i].name) == lower)
            return false;
    }
    return true;
}

bool HxWorkbook::NameSheet(int index, const std::string& name)
{
    if (index < 1 || index > static_cast<int>(m_Sheets.size()) || !IsValidSheetName(name, index))
        return false;
    m_Sheets[index - 1].name = name;
    return true;
}

// Sheet names are matched without regard to case. The pointer leads into m_Sheets, so it must not
// be kept over adding or deleting a sheet.
HxWorkbook::Sheet* HxWorkbook::FindSheet(const std::string& sheet)
{
    const std::string lower = Lower(sheet);
    for (Sheet& candidate : m_Sheets)
    {
        if (Lower(candidate.name) == lower)
            return &candidate;
    }
    return nullptr;
}

// Rows and columns count from 1. An empty text removes the cell instead of storing it, so the
// table stays sparse. An unknown sheet or a place outside the limits changes nothing and gives
// false.
bool HxWorkbook::SetCell(const std::string& sheet, int row, int column, const Cell& cell)
{
    Sheet* found = FindSheet(sheet);
    if (found == nullptr || row < 1 || row > MaxRows || column < 1 || column > MaxColumns)
        return false;
    if (!cell.isNumber && cell.text.empty())
        found->cells.erase({row, column});
    else
        found->cells[{row, column}] = cell;
    return true;
}

// Base

namespace
{
// The one queue for all links, with the number of links that use it. The mutex guards that number
// together with starting and stopping.
struct SharedWorker
{
    std::mutex mutex;
    int refCount = 0;
    LandweaveLib::Thread::HxSingleProcessorQueue queue;
};

SharedWorker& Worker()
{
    static SharedWorker worker;
    return worker;
}
} // namespace

HxExcelCOMLinkBase::HxExcelCOMLinkBase()
{
    SharedWorker& worker = Worker();
    std::lock_guard<std::mutex> lock(worker.mutex);
    if (worker.refCount == 0)
        worker.queue.Start();
    ++worker.refCount;
}

HxExcelCOMLinkBase::~HxExcelCOMLinkBase()
{
    SharedWorker& worker = Worker();
    std::lock_guard<std::mutex> lock(worker.mutex);
    // The lock is held during the stop, so a link created meanwhile waits and then starts the
    // queue anew.
    if (--worker.refCount == 0)
        worker.queue.Stop(true);
}

LandweaveLib::Thread::HxSingleProcessorQueue& HxExcelCOMLinkBase::GetQueue()
{
    return Worker().queue;
}

void HxExcelCOMLinkBase::AddTaskToQueue(const boost::function<void()>& task)
{
    GetQueue().AddTask(task);
}

// Runs the task in the queue and blocks until it has finished. False can mean that the task said
// so, that it threw, that it was discarded or that the queue is not running. It must not be called
// from within a queued task, which would then wait for one behind it.
bool HxExcelCOMLinkBase::WaitForTask(const std::function<bool()>& task)
{
    if (!GetQueue().IsRunning())
        return false;
    // A packaged_task can be moved but not copied, while boost::function needs a copyable target,
    // so the task is held by a shared pointer.
    auto packaged = std::make_shared<std::packaged_task<bool()>>(task);
    std::future<bool> result = packaged->get_future();
    AddTaskToQueue([packaged] { (*packaged)(); });
    try
    {
        // A task discarded without running breaks its promise.
        return result.get();
    }
    catch (...)
    {
        return false;
    }
}

std::string HxExcelCOMLinkBase::ConvertToA1Index(int row, int column)
{
    if (row < 1 || column < 1)
        return std::string();
    std::string letters;
    // Columns have no digit zero: A to Z stand for 1 to 26, hence the c - 1. Column 28 gives 27 %
    // 26 = 1, so "B", then 27 / 26 = 1, so "A" in front: row 3 of it is "AB3".
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(row);
}

// Reads "AB3" back as row 3 and column 1 * 26 + 2 = 28. Small letters are taken too. The pair {0,
// 0} marks a name that is no cell, such as one without letters, without digits or with further
// characters.
std::pair<int, int> HxExcelCOMLinkBase::ConvertToR1C1Index(const std::string& name)
{
    std::size_t i = 0;
    long column = 0;
    for (; i < name.size() && std::isalpha(static_cast<unsigned char>(name[i])); ++i)
    {
        column = column * 26 + (std::toupper(static_cast<unsigned char>(name[i])) - 'A' + 1);
        // Testing the limit after each letter, and below after each digit, also keeps a long name
        // from overflowing the number.
        if (column > HxWorkbook::MaxColumns)
            return {0, 0};
    }
    if (column == 0 || i == name.size())
        return {0, 0};
    long row = 0;
    for (; i < name.size(); ++i)
    {
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return {0, 0};
        row = row * 10 + (name[i] - '0');
        if (row > HxWorkbook::MaxRows)
            return {0, 0};
    }
    // Rows count from 1: "A0" names no cell.
    if (row == 0)
        return {0, 0};
    return {static_cast<int>(row), static_cast<int>(column)};
}

bool HxExcelCOMLinkBase::NewFile(HxWorkbook& workbook)
{
    workbook = HxWorkbook();
    return true;
}

// Reading a file is not supported: the answer is false for all arguments and the workbook stays as
// it was.
bool HxExcelCOMLinkBase::OpenFile(HxWorkbook&, const std::string&, bool, const std::string&)
{
    return false;
}

bool HxExcelCOMLinkBase::OpenFile(HxWorkbook& workbook, const std::string& fileName, bool readOnly)
{
    return OpenFile(workbook, fileName, readOnly, std::string());
}

bool HxExcelCOMLinkBase::CloseFile(HxWorkbook& workbook)
{
    workbook = HxWorkbook();
    return true;
}

namespace
{
// The most characters a cell holds, counted as the spreadsheet program counts them: in UTF-16 units.
constexpr std::size_t MaxCellText = 32767;

/// The bytes of the longest start of the UTF-8 `text` that a cell holds, ending before a character.
std::size_t CellTextLength(const std::string& text)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        // Continuation bytes are skipped, so a cut falls in front of a whole character. After
        // 32766 characters of one unit, a character of two units would make 32768, so the text
        // ends before it.
        if ((byte & 0xC0) == 0x80)
            continue;
        // A character beyond the basic plane takes two units.
        units += byte >= 0xF0 ? 2 : 1;
        if (units > MaxCellText)
            return i;
    }
    return text.size();
}

/// The text that a number without a value in a cell (NaN, an infinity) is written as, since no
/// spreadsheet cell holds such a number.
const char* NonFiniteText(double number)
{
    if (std::isnan(number))
        return "NaN";
    return number > 0 ? "Infinity" : "-Infinity";
}

/// Writes `workbook` as .xlsx to `fileName`, created or truncated. Texts too long for a cell are cut
/// to the limit, and the cuts reported once as made in the workbook `savedAs`.
bool WriteWorkbook(const HxWorkbook& workbook, const std::string& fileName, const std::string& savedAs)
{
    // The library gathers the cells and writes the file in workbook_close.
    lxw_workbook* file = workbook_new(fileName.c_str());
    if (file == nullptr)
        return false;
    bool written = true;
    std::size_t cutTexts = 0;
    std::string firstCut;
    const std::vector<HxWorkbook::Sheet>& sheets = workbook.GetSheets();
    for (std::size_t i = 0; i < sheets.size() && written; ++i)
    {
        lxw_worksheet* sheet = workbook_add_worksheet(file, sheets[i].name.c_str());
        if (sheet == nullptr)
        {
            written = false;
            break;
        }
        for (const auto& entry : sheets[i].cells)
        {
            // The library counts rows and columns from 0, the workbook from 1.
            const lxw_row_t row = static_cast<lxw_row_t>(entry.first.first - 1);
            const lxw_col_t column = static_cast<lxw_col_t>(entry.first.second - 1);
            const HxWorkbook::Cell& cell = entry.second;
            lxw_error error = LXW_NO_ERROR;
            if (cell.isNumber && std::isfinite(cell.number))
                error = worksheet_write_number(sheet, row, column, cell.number, nullptr);
            else if (cell.isNumber)
                error = worksheet_write_string(sheet, row, column, NonFiniteText(cell.number), nullptr);
            else
            {
                const std::size_t length = CellTextLength(cell.text);
                // The counter rises with each cut text, but just the first one has its place
                // recorded, for example 'Sheet1'!B2.
                if (length < cell.text.size() && cutTexts++ == 0)
                    firstCut = "'" + sheets[i].name + "'!" +
                               HxExcelCOMLinkBase::ConvertToA1Index(entry.first.first, entry.first.second);
                error =
                    worksheet_write_string(sheet, row, column, cell.text.substr(0, length).c_str(), nullptr);
            }
            // After an error the remaining cells of this sheet are still tried; the loop over the
            // sheets then ends and the result is false.
            if (error != LXW_NO_ERROR)
                written = false;
        }
        if (static_cast<int>(i) + 1 == workbook.GetActiveSheet())
            worksheet_activate(sheet);
    }
    // Closing writes the file and frees the workbook in every case.
    const bool closed = workbook_close(file) == LXW_NO_ERROR;
    if (written && closed && cutTexts > 0)
    {
        const std::string limit = std::to_string(MaxCellText);
        LandweaveLib::OutputDebugText(
            "Workbook '" + savedAs + "': " +
            (cutTexts == 1 ? "a text longer than " + limit + " characters was cut to that length in cell "
                           : std::to_string(cutTexts) + " texts longer than " + limit +
                                 " characters were cut to that length, the first in cell ") +
            firstCut + ".");
    }
    return written && closed;
}

} // namespace

bool HxExcelCOMLinkBase::SaveFile(const HxWorkbook& workbook, const std::string& fileName,
                                  const std::string& password)
{
    // A password is refused rather than ignored, so that no unprotected file is written for a
    // caller who asked for protection.
    if (!password.empty() || fileName.empty())
        return false;
    // The workbook goes to a new file beside the one it replaces, so that a save that fails leaves
    // the former file as it was.
    const std::optional<std::string> target = LandweaveLib::IO::ReplacementTarget(fileName);
    if (!target)
        return false;
    const std::string temporary = LandweaveLib::IO::TemporarySiblingName(*target);
    boost::system::error_code error;
    // The permissions are set before the rename, so the file never stands under its final name
    // without them. Lying in the same folder, the new file can take the old one's place by a plain
    // rename.
    if (WriteWorkbook(workbook, temporary, fileName) && LandweaveLib::IO::KeepPermissions(temporary, *target))
    {
        boost::filesystem::rename(temporary, *target, error);
        if (!error)
            return true;
    }
    // Reached when writing, setting the permissions or renaming failed. An error in removing the
    // temporary file is ignored, since the save has failed already.
    boost::filesystem::remove(temporary, error);
    return false;
}

bool HxExcelCOMLinkBase::SaveFile(const HxWorkbook& workbook, const std::string& fileName)
{
    return SaveFile(workbook, fileName, std::string());
}

// Link

HxExcelCOMLink::HxExcelCOMLink(bool autoClose)
    : m_AutoClose(autoClose), m_SheetCount(0), m_Open(false), m_WorkerSheetCount(0), m_ExcelActive(false),
      m_WorkbookActive(false)
{
}

HxExcelCOMLink::~HxExcelCOMLink()
{
    // Tasks are queued only while a workbook is open, and they use the link: they must all have run
    // before it goes, also with auto-close cleared, since another link may keep the worker going.
    // There is no program to leave the workbook in, so it goes unsaved either way.
    if (m_Open)
        WaitForTask([this] { return DoDeactivate(); });
}

bool HxExcelCOMLink::NewWorkbook()
{
    if (!WaitForTask([this] { return DoNewWorkbook(); }))
        return false;
    // Reading the worker's count here is in order because WaitForTask has returned and nothing of
    // this link is queued behind it yet. Sheet 2 is deleted again and again, as the later ones
    // move up. A new HxWorkbook has one sheet, so the loop then queues nothing.
    for (int i = 1; i < m_WorkerSheetCount; ++i)
        AddTaskToQueue([this] { DoDeleteSheet(2); });
    m_SheetCount = 1;
    m_Open = true;
    return true;
}

void HxExcelCOMLink::AddSheet(const std::string& name)
{
    if (!m_Open)
        return;
    AddTaskToQueue([this] { DoAddSheet(); });
    // The new sheet lands in front of the active one, which in a new workbook is the first, so it
    // is sheet 1 that gets the name. Adding "A" and then "B" gives the order B, A, Sheet1. If the
    // name is refused, the sheet keeps its numbered name and the caller is not told.
    AddTaskToQueue([this, name] { DoNameSheet(1, name); });
    ++m_SheetCount;
}

// True means that the deletion was queued, not that it has been carried out. NameSheet below
// answers in the same way.
bool HxExcelCOMLink::DeleteSheet(int index)
{
    if (!m_Open || index < 1 || index > m_SheetCount)
        return false;
    AddTaskToQueue([this, index] { DoDeleteSheet(static_cast<short>(index)); });
    --m_SheetCount;
    return true;
}

bool HxExcelCOMLink::NameSheet(const std::string& name, int index)
{
    if (!m_Open || index < 1 || index > m_SheetCount)
        return false;
    AddTaskToQueue([this, index, name] { DoNameSheet(static_cast<short>(index), name); });
    return true;
}

void HxExcelCOMLink::Clear()
{
    if (!m_Open)
        return;
    // The new sheet has to come first, because a workbook does not give up its last sheet. With
    // three sheets there are four after the addition, and three deletions of sheet 2 leave the new
    // one. The name "Sheet1" is set at the end, when no old sheet can still hold it.
    AddTaskToQueue([this] { DoAddSheet(); });
    for (int i = 0; i < m_SheetCount; ++i)
        AddTaskToQueue([this] { DoDeleteSheet(2); });
    AddTaskToQueue([this] { DoNameSheet(1, "Sheet1"); });
    m_SheetCount = 1;
}

// Waits until the workbook has been saved to a temporary file and passed to the desktop viewer.
// The link is closed afterwards even if that failed, so NewWorkbook is needed before further
// writing.
void HxExcelCOMLink::DisplayExcel()
{
    WaitForTask([this] { return DoLeaveExcelOpen(); });
    m_SheetCount = 0;
    m_Open = false;
}

void HxExcelCOMLink::Deactivate()
{
    WaitForTask([this] { return DoDeactivate(); });
    m_SheetCount = 0;
    m_Open = false;
}

// Asks for a file name until a save succeeds or the user gives up. A failed save shows a message
// and asks again; a cancelled prompt leads to the question about losing the data, where Yes ends
// with false and No returns to the prompt.
bool HxExcelCOMLink::SaveAs()
{
    using namespace LandweaveLib::UI;
    HxMessageBoxHandler& handler = GetMessageBoxHandler();
    HxFilePrompt prompt;
    prompt.open = false;
    prompt.title = SaveTitle;
    prompt.filter = SaveFilter;
    prompt.filterIndex = 1;
    prompt.defaultExtension = "xlsx";
    prompt.flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_ENABLESIZING;
    // Nobody to answer: asking again would never end.
    if (!handler.IsInteractive())
        return false;
    for (;;)
    {
        std::string fileName;
        int filterIndex = prompt.filterIndex;
        if (handler.PromptForFile(prompt, fileName, filterIndex))
        {
            if (WaitForTask([this, fileName] { return DoSaveAs(fileName); }))
                return true;
            handler.ShowMessageBox(CannotSaveText, std::string(), MB_OK);
        }
        else if (handler.ShowMessageBox(LoseDataQuestion, std::string(), MB_YESNO) == IDYES)
        {
            return false;
        }
        if (!handler.IsInteractive())
            return false;
    }
}

bool HxExcelCOMLink::GetWorkbook(HxWorkbook& workbook)
{
    // The copy is made in the queue, so it contains what this link queued before. The reference to
    // the caller's workbook stays valid because the call blocks until the task is done.
    return WaitForTask(
        [this, &workbook]
        {
            if (!m_Workbook)
                return false;
            workbook = *m_Workbook;
            return true;
        });
}

void HxExcelCOMLink::WriteData(const std::string& sheet, int row, int column, const std::string& text)
{
    if (!m_Open)
        return;
    // The arguments are captured by value, since the task may run after this call has returned.
    AddTaskToQueue([this, sheet, row, column, text] { DoPasteData(sheet, row, column, text); });
}

void HxExcelCOMLink::QueueMatrix(const std::string& sheet, int firstRow, int firstColumn, Matrix values)
{
    if (!m_Open || values.rows == 0 || values.columns == 0)
        return;
    // The block travels as its two corner cells: 4 rows by 2 columns from row 2, column 3 become
    // "C2" and "D5". A start below 1 gives an empty name, which DoWriteMatrix refuses. The test
    // for an empty matrix above keeps the last corner from falling before the first.
    const std::string first = ConvertToA1Index(firstRow, firstColumn);
    const std::string last = ConvertToA1Index(firstRow + static_cast<int>(values.rows) - 1,
                                              firstColumn + static_cast<int>(values.columns) - 1);
    // Shared, so that queuing the task does not copy every cell again.
    auto shared = std::make_shared<const Matrix>(std::move(values));
    AddTaskToQueue([this, sheet, first, last, shared] { DoWriteMatrix(sheet, first, last, *shared); });
}

// Texts are turned into cells here, on the caller's side, and an empty text will empty its cell in
// the sheet.
void HxExcelCOMLink::WriteRow(const std::string& sheet, int row, const std::vector<std::string>& texts,
                              int firstColumn)
{
    Matrix values;
    values.rows = 1;
    values.columns = texts.size();
    values.cells.reserve(texts.size());
    for (const std::string& text : texts)
        values.cells.push_back(WorkbookCellOf(text));
    QueueMatrix(sheet, row, firstColumn, std::move(values));
}

void HxExcelCOMLink::WriteColumn(const std::string& sheet, int column, const std::vector<std::string>& texts,
                                 int firstRow)
{
    Matrix values;
    values.rows = texts.size();
    values.columns = 1;
    values.cells.reserve(texts.size());
    for (const std::string& text : texts)
        values.cells.push_back(WorkbookCellOf(text));
    QueueMatrix(sheet, firstRow, column, std::move(values));
}

void HxExcelCOMLink::WriteColumn(const std::string& sheet, int column, const std::vector<double>& values,
                                 int firstRow)
{
    WriteColumn(sheet, column, values.begin(), values.end(), firstRow);
}

void HxExcelCOMLink::WriteColumn(const std::string& sheet, int column,
                                 std::vector<double>::const_iterator begin,
                                 std::vector<double>::const_iterator end, int firstRow)
{
    Matrix values;
    values.rows = static_cast<std::size_t>(end - begin);
    values.columns = 1;
    values.cells.reserve(values.rows);
    for (auto value = begin; value != end; ++value)
        values.cells.push_back(WorkbookCellOf(*value));
    QueueMatrix(sheet, firstRow, column, std::move(values));
}

void HxExcelCOMLink::WriteTable(const std::string& sheet, const std::vector<std::vector<std::string>>& rows,
                                int firstRow, int firstColumn)
{
    WriteTable(sheet, rows.begin(), rows.end(), firstRow, firstColumn);
}

void HxExcelCOMLink::WriteTable(const std::string& sheet,
                                std::vector<std::vector<std::string>>::const_iterator begin,
                                std::vector<std::vector<std::string>>::const_iterator end, int firstRow,
                                int firstColumn)
{
    if (begin == end)
        return;
    Matrix values;
    values.rows = static_cast<std::size_t>(end - begin);
    // The first row sets the width of the table. Longer rows are cut to it, and shorter ones leave
    // default cells, which empty their places in the sheet. If the first row is empty, QueueMatrix
    // drops the table.
    values.columns = begin->size();
    values.cells.resize(values.rows * values.columns);
    std::size_t i = 0;
    for (auto row = begin; row != end; ++row, ++i)
        for (std::size_t j = 0; j < values.columns && j < row->size(); ++j)
            values.cells[i * values.columns + j] = WorkbookCellOf((*row)[j]);
    QueueMatrix(sheet, firstRow, firstColumn, std::move(values));
}

// Worker side

bool HxExcelCOMLink::DoNewWorkbook()
{
    // Replaces a workbook that is still held, without saving it.
    m_Workbook.reset(new HxWorkbook);
    m_ExcelActive = true;
    m_WorkbookActive = true;
    m_WorkerSheetCount = static_cast<int>(m_Workbook->GetSheets().size());
    return true;
}

bool HxExcelCOMLink::DoAddSheet()
{
    if (!m_Workbook)
        return false;
    m_Workbook->AddSheet();
    ++m_WorkerSheetCount;
    return true;
}

bool HxExcelCOMLink::DoDeleteSheet(short index)
{
    // The count goes down just when the workbook really deleted the sheet, which it refuses for
    // the last one.
    if (!m_Workbook || !m_Workbook->DeleteSheet(index))
        return false;
    --m_WorkerSheetCount;
    return true;
}

bool HxExcelCOMLink::DoNameSheet(short index, std::string name)
{
    return m_Workbook && m_Workbook->NameSheet(index, name);
}

bool HxExcelCOMLink::DoLeaveExcelOpen()
{
    bool shown = false;
    if (m_Workbook)
    {
        // The random part of the name keeps exports from overwriting one another. The file is not
        // removed here, since the viewer opens it on its own.
        const boost::filesystem::path file = boost::filesystem::temp_directory_path() /
                                             boost::filesystem::unique_path("landweave-%%%%-%%%%-%%%%.xlsx");
        shown =
            SaveFile(*m_Workbook, file.string()) && LandweaveLib::Port::OpenInDesktopViewer(file.string());
    }
    m_Workbook.reset();
    m_WorkerSheetCount = 0;
    m_WorkbookActive = false;
    m_ExcelActive = false;
    return shown;
}

bool HxExcelCOMLink::DoPasteData(std::string sheet, long row, long column, std::string text)
{
    return m_Workbook &&
           m_Workbook->SetCell(sheet, static_cast<int>(row), static_cast<int>(column), WorkbookCellOf(text));
}

bool HxExcelCOMLink::DoWriteMatrix(std::string sheet, std::string firstCell, std::string lastCell,
                                   const Matrix& values)
{
    // The sheet is looked up once for the block, not for every cell: a look-up lowers the case of
    // every sheet's name.
    HxWorkbook::Sheet* target = m_Workbook ? m_Workbook->FindSheet(sheet) : nullptr;
    if (target == nullptr)
        return false;
    const std::pair<int, int> first = ConvertToR1C1Index(firstCell);
    const std::pair<int, int> last = ConvertToR1C1Index(lastCell);
    // A corner outside the sheet's limits reads as {0, 0}. Testing both before the first write is
    // what makes a block that does not fit leave the sheet untouched.
    if (first.first == 0 || last.first == 0)
        return false;
    // The block is written whole or not at all.
    for (int row = first.first; row <= last.first; ++row)
    {
        const std::size_t i = static_cast<std::size_t>(row - first.first);
        // QueueMatrix derives the corners from the size of the matrix, so for its tasks this test
        // and the one on the columns do not trigger. They keep At within the matrix if the corners
        // span more than it holds.
        if (i >= values.rows)
            break;
        for (int column = first.second; column <= last.second; ++column)
        {
            const std::size_t j = static_cast<std::size_t>(column - first.second);
            if (j >= values.columns || row > HxWorkbook::MaxRows || column > HxWorkbook::MaxColumns)
                continue;
            // As `HxWorkbook::SetCell`: an empty text empties the cell.
            const HxWorkbook::Cell& cell = values.At(i, j);
            if (!cell.isNumber && cell.text.empty())
                target->cells.erase({row, column});
            else
                target->cells[{row, column}] = cell;
        }
    }
    return true;
}

bool HxExcelCOMLink::DoSaveAs(std::string fileName)
{
    if (!m_Workbook)
        return false;
    // An empty name counts as success without a file being written. Otherwise the workbook is
    // saved and stays open for further changes.
    return fileName.empty() || SaveFile(*m_Workbook, fileName);
}

// Drops the workbook without saving. It is also what the destructor waits for, and it does no harm
// when no workbook is held.
bool HxExcelCOMLink::DoDeactivate()
{
    m_Workbook.reset();
    m_WorkbookActive = false;
    m_ExcelActive = false;
    m_WorkerSheetCount = 0;
    return true;
}
