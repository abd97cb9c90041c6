/*
 * Writes the values of chosen model blocks into a workbook while a simulation runs. StartWriting
 * plans and creates the sheets, then connects to the step signal; a step travels through the relay
 * to OnStepDone and WritePass, where the base's step handling leads to LogModelBlockData, which
 * fills one column. m_PassMutex keeps passes, starts and stops apart, while m_Mutex guards the
 * settings and the active flag for short moments. Where both are held, m_PassMutex is taken first.
 * A stop clears the flag before it waits for the pass lock.
 */
#include "HxLinkToExcel.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxLandweaveProject.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem/operations.hpp>

#include <algorithm>

using boost::posix_time::ptime;

namespace
{
const char* const TitleText = "Landweave 'write to Excel' output file";
const char* const FileNameText = "Simulation file name";
const char* const StartedText = "Excel writing started on";
const char* const StoppedText = "Excel writing stopped on";

/// The local wall-clock time to the second, in the date-time library's text form.
std::string Now()
{
    return boost::posix_time::to_simple_string(boost::posix_time::second_clock::local_time());
}

HxElementaryModelBlock* FindBlock(HxLandweaveProject& project, const std::string& xmlId)
{
    for (HxElementaryModelBlock* block : project.GetModelController().GetElementaryModelBlocks())
    {
        if (block->GetXmlID() == xmlId)
            return block;
    }
    return nullptr;
}
} // namespace

HxLinkToExcel::HxLinkToExcel(HxLandweaveProject& project)
    : HxLogTextOutputBase(project), m_Project(project), m_Link(std::make_unique<HxExcelCOMLink>(true)),
      m_Relay(std::make_shared<Relay>())
{
    m_Relay->target = this;
}

HxLinkToExcel::~HxLinkToExcel()
{
    {
        // The slot holds this mutex during the whole step, so taking it waits for a running step;
        // later emissions then find no target.
        std::lock_guard<std::mutex> lock(m_Relay->mutex);
        m_Relay->target = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Active = false;
    }
    // WritePass can also be called directly, past the relay, so the pass lock is needed as well
    // before the link goes.
    std::lock_guard<std::mutex> pass(m_PassMutex);
    m_Layouts.clear();
    m_Link.reset();
}

HxLogTextOutputBase::HxSettings HxLinkToExcel::GetSettings() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Settings;
}

void HxLinkToExcel::SetSettings(const HxSettings& settings)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Only this copy changes here; the base's copy, which the passes work from, is refreshed by
    // StartWriting and WritePass.
    m_Settings = settings;
}

bool HxLinkToExcel::IsWriting() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Active;
}

std::map<std::string, int> HxLinkToExcel::GetNextColumns() const
{
    // Waits for a running pass, so the counters are not read halfway through one. After a stop the
    // map is empty.
    std::lock_guard<std::mutex> pass(m_PassMutex);
    std::map<std::string, int> columns;
    for (const auto& layout : m_Layouts)
        columns[layout.first] = layout.second.nextColumn;
    return columns;
}

std::vector<std::string> HxLinkToExcel::SheetNamesFor(const std::string& sheet, std::size_t rows)
{
    if (rows <= static_cast<std::size_t>(MaxRowsPerSheet))
        return {sheet};
    std::vector<std::string> names;
    // With 65535 rows the early return gives S alone. With 65536 rows, k = 1 tests 0 and k = 2
    // tests 65535, both below 65536, while k = 3 tests 131070 and ends the loop: S_1 and S_2.
    for (std::size_t k = 1; (k - 1) * MaxRowsPerSheet < rows; ++k)
        names.push_back(sheet + "_" + std::to_string(k));
    return names;
}

bool HxLinkToExcel::StartWriting(HxModelController& controller, HxModelController::StepSignal& signal)
{
    // StopWriting takes both mutexes itself and neither is recursive, so it has to run before the
    // pass lock is taken below.
    if (IsLogging() || IsWriting())
        StopWriting(true);

    std::lock_guard<std::mutex> pass(m_PassMutex);
    HxSettings settings = GetSettings();
    // The base makes its output folder; this writer has none and names one that exists.
    if (settings.m_OutputPath.empty())
        settings.m_OutputPath = boost::filesystem::temp_directory_path();
    // InitialiseWorkbook reads the blocks from the base's settings, so they must be in place
    // before it is called.
    HxLogTextOutputBase::SetSettings(settings);
    m_Reported.clear();
    if (!HxLogTextOutputBase::StartLogging(controller, m_Unemitted) || !InitialiseWorkbook())
    {
        // m_Active is still false here, so undoing the base's start is enough to keep passes from
        // writing.
        m_StepConnection.disconnect();
        HxLogTextOutputBase::StopLogging();
        return false;
    }

    std::lock_guard<std::mutex> lock(m_Mutex);
    // Ended connections are dropped first. A live one for the same signal is reused below, since a
    // second slot would write each step twice.
    for (auto it = m_Connections.begin(); it != m_Connections.end();)
        it = it->second.connected() ? std::next(it) : m_Connections.erase(it);
    sigc::connection& connection = m_Connections[&signal];
    if (!connection.connected())
    {
        // The slot may outlive the writer, so it holds only a weak pointer. If the lock succeeds,
        // the local shared pointer keeps the relay and its mutex alive until the step is done.
        std::weak_ptr<Relay> weak = m_Relay;
        const HxModelController::StepSignal* source = &signal;
        connection = signal.connect(
            [weak, source](ptime time, HxModelController::ComputationPhase phase)
            {
                if (auto relay = weak.lock())
                {
                    std::lock_guard<std::mutex> relayLock(relay->mutex);
                    if (relay->target != nullptr)
                        relay->target->OnStepDone(source, time, phase);
                }
            });
    }
    // Slots on signals of earlier starts may still be connected; OnStepDone ignores them because
    // their source differs from this one.
    m_Source = &signal;
    m_Active = connection.connected();
    return m_Active;
}

// Expects the caller to hold m_PassMutex, as StartWriting does. It first collects the headers of
// all blocks and tries the sheet names, and only then creates and fills the real workbook.
bool HxLinkToExcel::InitialiseWorkbook()
{
    const HxSettings& settings = HxLogTextOutputBase::GetSettings();
    if (settings.m_ModelBlocks.empty())
        return false;

    struct Planned
    {
        std::string sheet;
        std::vector<std::string> names;
        std::vector<std::vector<std::string>> table;
        std::size_t columns;
    };
    std::vector<Planned> planned;
    // The workbook's own rules tried first: a sheet it would refuse stops the start before anything
    // is written, since the link's sheet operations do not answer.
    HxWorkbook probe;
    bool accepted = probe.NameSheet(1, m_sInfoBlockName);
    for (const auto& entry : settings.m_ModelBlocks)
    {
        const HxElementaryModelBlock* block = FindBlock(m_Project, entry.first);
        if (block == nullptr || !accepted)
            continue;
        Planned plan{entry.second, block->GetTextOutputHeaderNames(), block->GetTextOutputHeaders(), 0};
        plan.columns = plan.names.size();
        // The overflow names are tried too, so a refused S_2 stops the start just as a refused S
        // does.
        for (const std::string& name : SheetNamesFor(plan.sheet, plan.table.size()))
        {
            probe.AddSheet();
            accepted = accepted && probe.NameSheet(1, name);
        }
        planned.push_back(std::move(plan));
    }
    if (!accepted || !m_Link->NewWorkbook())
        return false;

    const std::string info = m_sInfoBlockName;
    m_Link->NameSheet(info, 1);
    m_Link->WriteData(info, 1, 1, TitleText);
    m_Link->WriteData(info, 2, 1, FileNameText);
    m_Link->WriteData(info, 2, 2, m_Project.GetFileName().GetDisplayName());
    m_Link->WriteData(info, 3, 1, StartedText);
    m_Link->WriteData(info, 3, 2, Now());
    // Only the label is written now; WriteStopTime fills the cell beside it, row 4, column 2.
    m_Link->WriteData(info, 4, 1, StoppedText);

    m_Layouts.clear();
    for (const Planned& plan : planned)
    {
        Layout& layout = m_Layouts[plan.sheet];
        // Values start right after the header names: three names take columns 1 to 3, so the first
        // moment goes to column 4.
        layout.nextColumn = static_cast<int>(plan.columns) + 1;
        layout.sheets = SheetNamesFor(plan.sheet, plan.table.size());
        for (std::size_t k = 0; k < layout.sheets.size(); ++k)
        {
            const std::string& sheet = layout.sheets[k];
            m_Link->AddSheet(sheet);
            m_Link->WriteRow(sheet, 1, plan.names, 1);
            // With 70000 header rows, S_1 takes indices 0 to 65534 and S_2 takes 65535 to 69999,
            // which is 4465 rows, both starting at sheet row 2. An empty table gives first = last
            // = 0 and no rows.
            const std::size_t first = k * MaxRowsPerSheet;
            const std::size_t last = std::min(plan.table.size(), first + MaxRowsPerSheet);
            m_Link->WriteTable(sheet, plan.table.begin() + static_cast<std::ptrdiff_t>(first),
                               plan.table.begin() + static_cast<std::ptrdiff_t>(last), 2, 1);
        }
    }
    return true;
}

void HxLinkToExcel::OnStepDone(const HxModelController::StepSignal* source, ptime time,
                               HxModelController::ComputationPhase phase)
{
    {
        // The inner block releases m_Mutex before WritePass, which locks it again.
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_Active || m_Source != source)
            return;
    }
    WritePass(time, phase);
}

void HxLinkToExcel::WritePass(ptime time, HxModelController::ComputationPhase phase)
{
    // A stop on the window thread may hold the pass lock while the user picks a file: a pass that
    // finds writing ended returns without waiting for it.
    if (!IsWriting())
        return;
    std::vector<std::string> failures;
    {
        std::lock_guard<std::mutex> pass(m_PassMutex);
        std::vector<ptime> moments;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Asked again under the pass lock, because a stop may have come through between the
            // first check and here.
            if (!m_Active)
                return;
            moments = m_Settings.m_LogMoments;
        }
        // Only the moments are replaced; blocks and output path stay as they were at the start,
        // matching the sheets already made.
        HxSettings current = HxLogTextOutputBase::GetSettings();
        current.m_LogMoments = std::move(moments);
        HxLogTextOutputBase::SetSettings(current);
        m_Failures.clear();
        // LogModelBlockData runs inside this call, with the pass lock held, and collects its
        // messages in m_Failures.
        HxLogTextOutputBase::StepDone(time, phase);
        failures.swap(m_Failures);
    }
    // Told without the pass lock: a stop that the window thread starts meanwhile must not wait
    // for the answer.
    if (!failures.empty())
    {
        std::string text = "These blocks have more values than their sheets hold:";
        for (const std::string& failure : failures)
            text += "\n" + failure;
        text += "\nThe run goes on; the values past those rows are not written, and the cells written "
                "before stay.";
        LandweaveLib::UI::ShowMessageBox(text, std::string(),
                                         LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONEXCLAMATION);
    }
}

// Runs under the pass lock held by WritePass and takes no lock itself. Values beyond the prepared
// rows are cut off and reported, while the column is still written.
bool HxLinkToExcel::LogModelBlockData(std::string sheet, ptime time, const std::vector<double>& row)
{
    const auto found = m_Layouts.find(sheet);
    if (found == m_Layouts.end())
        return false;
    Layout& layout = found->second;
    const std::string text = boost::posix_time::to_simple_string(time);
    const bool plain = layout.sheets.size() == 1 && layout.sheets.front() == sheet;
    // The rows that the sheets made at the start hold below their time row.
    const std::size_t rows = plain ? static_cast<std::size_t>(HxWorkbook::MaxRows - 1)
                                   : layout.sheets.size() * static_cast<std::size_t>(MaxRowsPerSheet);
    // The insert succeeds only the first time for a sheet, so later passes stay quiet until
    // StartWriting clears m_Reported. Two overflow sheets hold 2 * 65535 = 131070 values, so
    // 131071 would be reported.
    if (row.size() > rows && m_Reported.insert(sheet).second)
    {
        std::string block = sheet;
        // The settings map block ids to sheet names, so the id is searched by sheet; the sheet
        // name itself serves when none matches.
        for (const auto& entry : HxLogTextOutputBase::GetSettings().m_ModelBlocks)
            if (entry.second == sheet)
                block = entry.first;
        std::replace(block.begin(), block.end(), '_', ' ');
        m_Failures.push_back(
            "'" + block + "': " + std::to_string(row.size()) + " values, " +
            (plain ? "its sheet '" + sheet + "' holds "
                   : "its sheets '" + layout.sheets.front() + "' to '" + layout.sheets.back() + "' hold ") +
            std::to_string(rows) + " rows");
    }
    if (plain)
    {
        m_Link->WriteData(sheet, 1, layout.nextColumn, text);
        m_Link->WriteColumn(sheet, layout.nextColumn, row.begin(),
                            row.begin() + static_cast<std::ptrdiff_t>(std::min(row.size(), rows)), 2);
    }
    else
    {
        // The values follow the rows of the header table, on the sheets made for it.
        for (std::size_t k = 0; k < layout.sheets.size() && k * MaxRowsPerSheet < row.size(); ++k)
        {
            const std::size_t first = k * MaxRowsPerSheet;
            const std::size_t last = std::min(row.size(), first + MaxRowsPerSheet);
            m_Link->WriteData(layout.sheets[k], 1, layout.nextColumn, text);
            m_Link->WriteColumn(layout.sheets[k], layout.nextColumn,
                                row.begin() + static_cast<std::ptrdiff_t>(first),
                                row.begin() + static_cast<std::ptrdiff_t>(last), 2);
        }
    }
    // Counted once for all sheets of the name, so a moment has the same column on each of them.
    ++layout.nextColumn;
    return true;
}

void HxLinkToExcel::WriteStopTime()
{
    if (m_Link->IsWorkbookActive())
        m_Link->WriteData(m_sInfoBlockName, 4, 2, Now());
}

void HxLinkToExcel::Deactivate()
{
    if (m_Link->IsExcelActive() || m_Link->IsWorkbookActive())
        m_Link->Deactivate();
}

void HxLinkToExcel::StopWriting(bool save)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Cleared before waiting for the pass lock, so that new passes return early. m_Mutex is
        // released first, as holding it while waiting would deadlock with a pass that takes the
        // two in the opposite order.
        m_Active = false;
    }
    std::lock_guard<std::mutex> pass(m_PassMutex);
    m_StepConnection.disconnect();
    if (m_Link->IsWorkbookActive() && save)
    {
        // Written before saving, so the saved file contains the stop time.
        WriteStopTime();
        m_Link->SaveAs();
    }
    Deactivate();
    m_Layouts.clear();
    HxLogTextOutputBase::StopLogging();
}

void HxLinkToExcel::StopAndShowWorkbook()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Active = false;
    }
    std::lock_guard<std::mutex> pass(m_PassMutex);
    m_StepConnection.disconnect();
    // An open workbook goes to the viewer and is not deactivated here, unlike in StopWriting; only
    // the case without a workbook cleans up the link.
    if (m_Link->IsWorkbookActive())
    {
        WriteStopTime();
        m_Link->DisplayExcel();
    }
    else
        Deactivate();
    m_Layouts.clear();
    HxLogTextOutputBase::StopLogging();
}

void HxLinkToExcel::Clear()
{
    // Called before any lock is taken, since it locks both mutexes itself. The base's copy and the
    // guarded copy of the settings are then cleared, each under its own mutex.
    StopWriting(false);
    {
        std::lock_guard<std::mutex> pass(m_PassMutex);
        HxLogTextOutputBase::Clear();
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Settings.m_ModelBlocks.clear();
    m_Settings.m_LogMoments.clear();
}
