/*
 * Shows how the value of one raster cell develops in several maps: column 0 of the grid holds the
 * time and column i + 1 the map at position i of the model. Signals of the controller write into
 * the model directly and post a message; HandleMessage then brings the grid up to date from the
 * model. Create must run before SetModelController, which already fills the grid. Two atomic-style
 * flags keep at most one message of each kind waiting, and changes made by the user go to the
 * model first and to the grid after it.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxRasterMapCellOutputDlg.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxNumberValidator.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/LayerViewer/HxSelectMapDlg.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <set>

namespace UI = LandweaveLib::UI;

namespace
{
constexpr unsigned MapsUpdatedMessage = LandweaveLib::WM_USER + 1;
constexpr unsigned NewRecordsMessage = LandweaveLib::WM_USER + 2;

// Title for the message boxes; it is empty when no application object exists.
std::string Caption()
{
    return wxTheApp != nullptr ? wxTheApp->GetAppDisplayName().utf8_string() : std::string();
}
} // namespace

HxRasterMapCellOutputDlg::HxRasterMapCellOutputDlg() : m_Model(std::make_shared<HxRasterMapCellOutputModel>())
{
}

HxRasterMapCellOutputDlg::~HxRasterMapCellOutputDlg()
{
    // Cut first, while all members still exist, because the handlers connected through the relay
    // use this object.
    m_Relay.Cut();
}

// Builds the controls and binds their events. It fails before any child is made if the panel
// itself can't be created, so the control pointers are set only after success.
bool HxRasterMapCellOutputDlg::Create(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                      const wxSize& size)
{
    if (!wxPanel::Create(parent, id, position, size, wxTAB_TRAVERSAL))
        return false;
    SetEnabledWindow(this);
    m_RowEdit = new wxTextCtrl(this, IDC_ROW, "0", wxDefaultPosition, wxSize(80, -1));
    m_ColumnEdit = new wxTextCtrl(this, IDC_COLUMN, "0", wxDefaultPosition, wxSize(80, -1));
    wxArrayString frequencies;
    for (const std::string& text : HxRasterMapCellOutputModel::FrequencyTexts())
        frequencies.Add(LandweaveMFCUISDK::ShownText(text));
    m_Frequency = new wxChoice(this, IDC_FREQUENCY, wxDefaultPosition, wxDefaultSize, frequencies);
    m_Frequency->SetSelection(0);
    m_Grid = new wxGrid(this, IDC_GRID, wxDefaultPosition, wxSize(360, 200));
    // Starts with the time column alone; RebuildTable and AddMap add a column for each map.
    m_Grid->CreateGrid(0, 1);
    m_Grid->SetRowLabelSize(0);
    m_Grid->SetColLabelValue(0, "Time");
    m_Grid->SetColSize(0, 150);
    m_Grid->EnableEditing(false);

    auto* cell = new wxBoxSizer(wxHORIZONTAL);
    cell->Add(new wxStaticText(this, IDC_ROW_LABEL, "Row:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    cell->Add(m_RowEdit, 0, wxRIGHT, 10);
    cell->Add(new wxStaticText(this, IDC_COLUMN_LABEL, "Column:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    cell->Add(m_ColumnEdit, 0);
    auto* options = new wxBoxSizer(wxHORIZONTAL);
    options->Add(new wxStaticText(this, IDC_FREQUENCY_LABEL, "Limiting frequency:"), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    options->Add(m_Frequency, 0, wxRIGHT, 10);
    options->AddStretchSpacer();
    options->Add(new wxButton(this, IDC_ADD_MAP, "Add map..."), 0, wxRIGHT, 6);
    options->Add(new wxButton(this, IDC_REMOVE_MAP, "Remove map"), 0);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(cell, 0, wxEXPAND | wxALL, 8);
    all->Add(options, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    all->Add(m_Grid, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(all);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAddMap(); }, IDC_ADD_MAP);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemoveMap(); }, IDC_REMOVE_MAP);
    Bind(
        wxEVT_CHOICE, [this](wxCommandEvent&) { OnFrequencyChanged(); }, IDC_FREQUENCY);
    for (wxTextCtrl* edit : {m_RowEdit, m_ColumnEdit})
        edit->Bind(wxEVT_KILL_FOCUS,
                   [this](wxFocusEvent& event)
                   {
                       event.Skip();
                       // Reading the cell waits until the focus change is over, so that whatever
                       // validation does with windows or focus does not happen inside the focus
                       // event.
                       CallAfter([this] { OnCellChanged(); });
                   });
    return true;
}

// Takes the first controller that is not null and keeps it; later calls do nothing, so the signals
// are connected once.
void HxRasterMapCellOutputDlg::SetModelController(HxModelController* controller)
{
    if (m_Controller != nullptr || controller == nullptr)
        return;
    m_Controller = controller;
    OnResolve();
    // OnResolve rebuilds only if there was something to resolve, so this call makes the grid match
    // the model in the other case too.
    RebuildTable(true);
    controller->m_StepDone.connect(
        m_Relay.DirectWith<boost::posix_time::ptime, HxModelController::ComputationPhase>(
            [this](boost::posix_time::ptime time, HxModelController::ComputationPhase phase)
            {
                // One message waits at most: the handler reads every record there is, and a run
                // stepping faster than the window thread must not flood its queue.
                if (m_Model->Record(time, phase) && !m_RecordsQueued.exchange(true))
                    Post(LandweaveLib::HxWindowMessage{NewRecordsMessage, 0, 0, {}});
            }));
    controller->m_MapsUpdated.connect(m_Relay.Direct(
        [this]
        {
            // The model drops its element pointers within the signal itself. If that waited for
            // the message, a step recorded in between could read maps that have been replaced.
            m_Model->MapsUpdated();
            if (!m_ResolveQueued.exchange(true))
                Post(LandweaveLib::HxWindowMessage{MapsUpdatedMessage, 0, 0, {}});
        }));
}

std::intptr_t HxRasterMapCellOutputDlg::HandleMessage(LandweaveLib::HxWindowMessage& message)
{
    // The flag drops before the model is read, so a step recorded meanwhile posts again.
    if (message.m_Id == MapsUpdatedMessage)
    {
        m_ResolveQueued = false;
        OnResolve();
    }
    else if (message.m_Id == NewRecordsMessage)
    {
        m_RecordsQueued = false;
        OnNewRecords();
    }
    return 0;
}

// Looks the maps up again after an update. The headers come from the elements found, so a
// successful search also renews the column labels.
void HxRasterMapCellOutputDlg::OnResolve()
{
    if (m_Controller != nullptr && m_Model->Resolve(*m_Controller))
        RebuildTable(true);
}

// Adds one grid row for each record at the end and leaves existing rows alone.
void HxRasterMapCellOutputDlg::AppendRows(const std::vector<HxRasterMapCellOutputModel::Row>& rows)
{
    for (const HxRasterMapCellOutputModel::Row& record : rows)
    {
        const int row = m_Grid->GetNumberRows();
        m_Grid->AppendRows(1);
        m_Grid->SetCellValue(row, 0,
                             LandweaveMFCUISDK::ShownText(boost::posix_time::to_simple_string(record.first)));
        // Value i belongs in column i + 1, and values without a column are left out: with three
        // values and three columns, i = 0 and 1 fill columns 1 and 2, and i = 2 stops the loop.
        for (std::size_t i = 0; i < record.second.size() && static_cast<int>(i) + 1 < m_Grid->GetNumberCols();
             ++i)
        {
            m_Grid->SetCellValue(row, static_cast<int>(i) + 1,
                                 LandweaveMFCUISDK::ShownText(record.second[i]));
            m_Grid->SetCellAlignment(row, static_cast<int>(i) + 1, wxALIGN_RIGHT, wxALIGN_CENTRE);
        }
    }
}

// Fills the grid anew from the model. Pass true for headers when the maps or their names may have
// changed; with false the labels of the remaining columns stay as they are.
void HxRasterMapCellOutputDlg::RebuildTable(bool headers)
{
    m_Grid->BeginBatch();
    if (m_Grid->GetNumberRows() > 0)
        m_Grid->DeleteRows(0, m_Grid->GetNumberRows());
    const std::vector<std::string> names = m_Model->GetHeaders();
    // One more than the maps because of the time column: three maps need four columns.
    const int columns = static_cast<int>(names.size()) + 1;
    if (m_Grid->GetNumberCols() < columns)
        m_Grid->AppendCols(columns - m_Grid->GetNumberCols());
    else if (m_Grid->GetNumberCols() > columns)
        m_Grid->DeleteCols(columns, m_Grid->GetNumberCols() - columns);
    if (headers)
        for (std::size_t i = 0; i < names.size(); ++i)
            m_Grid->SetColLabelValue(static_cast<int>(i) + 1, LandweaveMFCUISDK::ShownText(names[i]));
    AppendRows(m_Model->GetRecords());
    m_Grid->EndBatch();
    m_Grid->ForceRefresh();
}

// Brings the grid up to the model's record count, appending where possible so that a long table is
// not rebuilt at every step.
void HxRasterMapCellOutputDlg::OnNewRecords()
{
    const std::size_t shown = static_cast<std::size_t>(m_Grid->GetNumberRows());
    const std::size_t records = m_Model->GetRecordCount();
    if (shown == records)
        return;
    // Fewer records than rows: a reset or a new cell dropped some.
    if (shown > records)
    {
        RebuildTable(false);
        return;
    }
    // The rows shown stand for the first records, so their number is also the position of the
    // first missing one: with 5 rows and 8 records, positions 5, 6 and 7 are added.
    AppendRows(m_Model->GetRecords(shown));
    m_Grid->ForceRefresh();
}

void HxRasterMapCellOutputDlg::OnAddMap()
{
    if (m_Controller == nullptr)
        return;
    HxSelectMapDlg select(*m_Controller, HxSelectMapModel::RasterMaps | HxSelectMapModel::CalculatedMaps,
                          this);
    if (select.ShowModal() == wxID_OK)
        AddMap(select.m_BlockXmlId, select.m_MapId);
}

// Adds the map to the model and then a column at the right edge. Both append at the end, which
// keeps grid column and model position in step, and the new map's name is the last header.
void HxRasterMapCellOutputDlg::AddMap(const std::string& blockXmlId, const HxMapElement::MapID& mapId)
{
    if (m_Controller == nullptr)
        return;
    m_Model->AddMap(blockXmlId, mapId, *m_Controller);
    const std::vector<std::string> names = m_Model->GetHeaders();
    m_Grid->AppendCols(1);
    const int column = m_Grid->GetNumberCols() - 1;
    m_Grid->SetColLabelValue(column,
                             LandweaveMFCUISDK::ShownText(names.empty() ? std::string() : names.back()));
    m_Grid->SetColSize(column, 110);
    m_Grid->ForceRefresh();
}

// Removes the maps whose columns are selected, after asking the user. A selected column and a
// selected cell within it both count, and the set names each column once.
void HxRasterMapCellOutputDlg::OnRemoveMap()
{
    std::set<int> columns;
    for (int column : m_Grid->GetSelectedCols())
        columns.insert(column);
    for (int column = 1; column < m_Grid->GetNumberCols(); ++column)
        for (int row = 0; row < m_Grid->GetNumberRows(); ++row)
            if (m_Grid->IsInSelection(row, column))
                columns.insert(column);
    // Column 0 is the time and belongs to no map, so selecting it alone counts as selecting
    // nothing.
    columns.erase(0);
    if (columns.empty())
    {
        UI::ShowMessageBox("Please select the maps to remove from the table.", Caption(),
                           UI::MB_OK | UI::MB_ICONINFORMATION);
        return;
    }
    std::vector<std::string> headers;
    std::vector<int> positions;
    for (int column : columns)
    {
        headers.push_back(m_Grid->GetColLabelValue(column).utf8_string());
        // Grid column 3 is model position 2, as the time column has no entry in the model.
        positions.push_back(column - 1);
    }
    if (UI::ShowMessageBox(HxRasterMapCellOutputModel::RemoveQuestion(headers), Caption(),
                           UI::MB_YESNO | UI::MB_ICONQUESTION) != UI::IDYES)
        return;
    m_Model->RemoveMaps(positions);
    m_Grid->ClearSelection();
    // From right to left, so that a deletion does not shift columns still to be deleted: for
    // columns 1 and 3, deleting 1 first would turn 3 into 2.
    for (auto column = columns.rbegin(); column != columns.rend(); ++column)
        m_Grid->DeleteCols(*column, 1);
    // The model drops its records when the last map goes, and the rows, which would show only
    // times, go with them.
    if (m_Model->GetRecordCount() == 0 && m_Grid->GetNumberRows() > 0)
        m_Grid->DeleteRows(0, m_Grid->GetNumberRows());
    m_Grid->ForceRefresh();
}

// Reads one edit field as a whole number from 0 to MaxCell. It returns false if the field is
// missing or its text is not valid, and the caller must then not use the value.
bool HxRasterMapCellOutputDlg::ReadCell(int id, int& value)
{
    LandweaveMFCUISDK::HxIntegerValidator validator(&value, 0, MaxCell);
    validator.SetWindow(FindWindow(id));
    return validator.GetWindow() != nullptr && validator.Validate(this) && validator.TransferFromWindow();
}

void HxRasterMapCellOutputDlg::OnCellChanged()
{
    int row = 0;
    int column = 0;
    // The row is checked first, and a bad row ends the method before the column is looked at, so
    // the model never gets half a cell.
    if (!ReadCell(IDC_ROW, row) || !ReadCell(IDC_COLUMN, column))
        return;
    // SetCell returns true only for a different cell and has then dropped the records of the old
    // one, so their rows must go as well. Leaving a field unchanged keeps the table.
    if (m_Model->SetCell(row, column) && m_Grid->GetNumberRows() > 0)
    {
        m_Grid->DeleteRows(0, m_Grid->GetNumberRows());
        m_Grid->ForceRefresh();
    }
}

void HxRasterMapCellOutputDlg::OnFrequencyChanged()
{
    m_Model->SetFrequency(m_Frequency->GetSelection());
}
