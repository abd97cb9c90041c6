/*
 * Shows the contingency table of two maps in a grid and refreshes it when a setting, an input map
 * or a model step changes the count. Create finds the controls, sets them up and makes the first
 * count; after that, Recalculate counts directly, while OnModelStep counts and leaves the outcome
 * in m_Counting for a posted message to collect. Both ways end in Apply, which passes the cells to
 * Fill. The flags m_Pending and m_RecountQueued are shared between these paths: the first
 * remembers a count that could not be made yet, the second keeps recount requests from piling up.
 */
#include "LandweaveMFCUISDK/HxContingencyTableViewDlg.h"

#include "HxLibraryResources.h"
#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveSDK/HxInterfacePortBase.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxSimulationEngine.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <cstdint>

namespace
{
// The first asks for a new count; the second says that a finished outcome waits in m_Counting.
constexpr unsigned RecountMessage = LandweaveLib::WM_USER + 1;
constexpr unsigned ResultMessage = LandweaveLib::WM_USER + 2;

const wxColour TotalColour(224, 224, 224);

/// A 16 × 16 picture of a small table on white: a dark frame, the header row and column in the
/// header grey, the totals in a lighter grey and lines between the cells (the window's icon).
struct TableImage
{
    std::uint32_t pixels[16 * 16];
    HxImageResource image;

    // The order of the tests decides each pixel: frame, then lines, then header, then totals.
    // Pixel x=12, y=3 fails the first two and becomes header because y < 5, although x > 10 would
    // also make it a total; x=12, y=7 is a total.
    TableImage() : pixels{}, image{16, 16, pixels}
    {
        constexpr std::uint32_t Opaque = 0xFF000000u;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
            {
                std::uint32_t colour = 0xFFFFFFu;
                if (x == 0 || y == 0 || x == 15 || y == 15)
                    colour = 0x404040u;
                else if (x == 5 || x == 10 || y == 5 || y == 10)
                    colour = 0x808080u;
                else if (x < 5 || y < 5)
                    colour = 0xA0B4D0u;
                else if (x > 10 || y > 10)
                    colour = 0xE0E0E0u;
                pixels[y * 16 + x] = Opaque | colour;
            }
    }
};
} // namespace

HxContingencyTableViewDlg::HxContingencyTableViewDlg() = default;

// The callbacks handed out through m_Relay capture this, so the relay is cut while the members
// they use still exist.
HxContingencyTableViewDlg::~HxContingencyTableViewDlg()
{
    m_Relay.Cut();
}

// The void pointer is cast straight back to wxWindow, so the caller must have converted it from a
// wxWindow pointer, not from a pointer to another base. The ids given here are the ones Create
// searches for.
void LandweaveMFCUISDK::Resources::BuildContingencyTableViewDialog(void* window)
{
    using Dlg = HxContingencyTableViewDlg;
    auto* dialog = static_cast<wxWindow*>(window);
    auto* units = new wxChoice(dialog, Dlg::IDC_UNITS);
    auto* includeOutside =
        new wxCheckBox(dialog, Dlg::IDC_INCLUDE_OUTSIDE, "Include cells outside modelling area");
    auto* grid = new wxGrid(dialog, Dlg::IDC_GRID, wxDefaultPosition, wxSize(300, 150));
    auto* options = new wxBoxSizer(wxHORIZONTAL);
    options->Add(new wxStaticText(dialog, Dlg::IDC_UNITS_LABEL, "Display values in:"), 0,
                 wxALIGN_CENTER_VERTICAL);
    options->Add(units, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    options->AddSpacer(5);
    options->Add(includeOutside, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(options, 0, wxALL, 10);
    // Proportion 1 gives the grid the spare height; the row of options keeps its own.
    all->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    dialog->SetSizer(all);
}

const HxImageResource* LandweaveMFCUISDK::Resources::ContingencyTableWindowIcon()
{
    // Built on the first call and kept until the program ends, so the returned pointer stays valid
    // and the caller must not delete it.
    static const TableImage image;
    return &image.image;
}

bool HxContingencyTableViewDlg::Create(unsigned dialogId, wxWindow* parent)
{
    {
        // The handle is held just while the base class builds the dialog, hence the inner block.
        const LandweaveMFCUISDK::MFCUtils::HxResourceHandle library;
        if (!HxChildDialog::Create(dialogId, parent))
            return false;
    }
    // The cast gives null both for a missing control and for one of another class, so the single
    // test below covers both.
    m_Units = wxDynamicCast(FindWindow(IDC_UNITS), wxChoice);
    m_IncludeOutside = wxDynamicCast(FindWindow(IDC_INCLUDE_OUTSIDE), wxCheckBox);
    m_Grid = wxDynamicCast(FindWindow(IDC_GRID), wxGrid);
    if (m_Units == nullptr || m_IncludeOutside == nullptr || m_Grid == nullptr)
        return false;
    SetEnabledWindow(this);
    // CreateGrid may run only once per grid; Fill later changes the shape by adding and deleting
    // rows and columns.
    m_Grid->CreateGrid(1, 1);
    // The grid's own labels are hidden because the headings are written into the first row and
    // column, which the freeze keeps in view.
    m_Grid->SetRowLabelSize(0);
    m_Grid->SetColLabelSize(0);
    m_Grid->FreezeTo(1, 1);
    m_Grid->EnableEditing(false);
    m_Grid->DisableDragColMove();
    // Row 0 and column 0 are ordinary cells, so a selection may take them; Tab and Enter move the
    // grid's cursor and never leave the grid.
    m_Grid->SetSelectionMode(wxGrid::wxGridSelectCells);
    m_Grid->SetTabBehaviour(wxGrid::Tab_Wrap);

    const HxContingencyTableData* data = m_Counting.GetData();
    m_Units->Clear();
    m_Units->Append("cells");
    m_Units->SetSelection(0);
    // Without a region map the choice is fixed: values are shown in cells and outside cells are
    // included.
    if (data == nullptr || data->m_RegionMap == nullptr)
    {
        m_IncludeOutside->SetValue(true);
        m_IncludeOutside->Disable();
    }
    else
    {
        m_Units->Append("ha");
        m_Units->Append(LandweaveMFCUISDK::ShownText("km\xC2\xB2"));
        // Restores the unit chosen last time. The index must match the order of the three entries,
        // so 2 selects the square kilometres; a value outside 0 to 2 leaves "cells" selected.
        if (g_ContingencyTableUnitIndex >= 0 && g_ContingencyTableUnitIndex < 3)
            m_Units->SetSelection(g_ContingencyTableUnitIndex);
    }
    // Setting a control from code sends no event, so the counting is told the starting values
    // here, before the first count.
    m_Counting.SetIncludeOutside(m_IncludeOutside->GetValue());
    m_Counting.SetUnitSelection(m_Units->GetSelection());

    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnBnClickedIncludeOutside(); }, IDC_INCLUDE_OUTSIDE);
    Bind(
        wxEVT_CHOICE, [this](wxCommandEvent&) { OnCbnSelchangeUnits(); }, IDC_UNITS);
    Bind(wxEVT_IDLE,
         [this](wxIdleEvent& event)
         {
             event.Skip();
             // The flag is cleared before the count, because Recalculate sets it again if the
             // engine still cannot be held; the next idle event then retries.
             if (m_Pending.exchange(false))
                 Recalculate();
         });

    // The first table is in place before model steps can start to deliver results.
    Recalculate();
    if (data != nullptr && data->m_ModelController != nullptr)
        data->m_ModelController->m_StepDone.connect(
            m_Relay.DirectWith<boost::posix_time::ptime, HxModelController::ComputationPhase>(
                [this](boost::posix_time::ptime, HxModelController::ComputationPhase) { OnModelStep(); }));
    return true;
}

// Runs after each Recalculate and returns early until a count has found at least one map.
void HxContingencyTableViewDlg::ConnectPorts()
{
    // Made once, from the first count that found the maps; an input map's port recounts.
    const HxContingencyTableData* data = m_Counting.GetData();
    if (m_PortsConnected || data == nullptr || data->m_ModelController == nullptr)
        return;
    const EMapAccess state1 = m_Counting.GetState1();
    const EMapAccess state2 = m_Counting.GetState2();
    if (state1 == ENoMap && state2 == ENoMap)
        return;
    m_PortsConnected = true;
    auto connect = [this, data](const HxMapElement::MapID& id, const std::string& block)
    {
        if (HxInterfacePortBase* port = data->m_ModelController->FindInterfacePort(id.name, block))
            port->ConnectToCachedValueChanged(m_Relay.Direct(
                [this]
                {
                    // exchange returns the old value, so of five changes that arrive before the
                    // message is handled, the first posts and the other four find the flag set.
                    if (!m_RecountQueued.exchange(true))
                        Post(LandweaveLib::HxWindowMessage{RecountMessage, 0, 0, {}});
                }));
    };
    if (state1 == EOwnCopy)
        connect(data->m_MapID1, data->m_ModelBlock1);
    if (state2 == EOwnCopy)
        connect(data->m_MapID2, data->m_ModelBlock2);
}

// Counts at once when there is no engine or when only own copies are read. Otherwise it needs the
// engine's run state held; if the hold fails, the old table stays and m_Pending leaves the count
// to the next idle event or model step.
void HxContingencyTableViewDlg::Recalculate()
{
    wxBusyCursor wait;
    HxSimulationEngine* engine = HxSendLandweaveMessage::GetSimulationEngine();
    if (engine == nullptr || m_Counting.ReadsOwnCopiesOnly())
    {
        Apply(m_Counting.Count());
    }
    else
    {
        bool counted = false;
        {
            // The hold ends with this block, before the engine it refers to is released below.
            HxRunStateHold hold(engine->m_RunState);
            if (hold.IsHeld())
            {
                Apply(m_Counting.Count());
                counted = true;
            }
        }
        if (!counted)
            m_Pending = true;
    }
    if (engine != nullptr)
        HxSendLandweaveMessage::ReleaseSimulationEngine(*engine);
    ConnectPorts();
}

void HxContingencyTableViewDlg::OnBnClickedIncludeOutside()
{
    m_Counting.SetIncludeOutside(m_IncludeOutside->GetValue());
    Recalculate();
}

void HxContingencyTableViewDlg::OnCbnSelchangeUnits()
{
    // Kept outside the dialog so that the next one opens with the same unit.
    g_ContingencyTableUnitIndex = m_Units->GetSelection();
    m_Counting.SetUnitSelection(m_Units->GetSelection());
    Recalculate();
}

// Does not touch the controls: the outcome is offered to m_Counting and shown when HandleMessage
// takes it.
void HxContingencyTableViewDlg::OnModelStep()
{
    // The exchange comes first so that a pending count is claimed here even if no map comes from
    // the model. The step is ignored only when nothing is pending and there is no model map.
    if (!m_Pending.exchange(false) && !m_Counting.HasModelMap())
        return;
    // One message waits at most: it shows the latest count, and a fast run must not flood the queue.
    if (m_Counting.Offer(m_Counting.Count()))
        Post(LandweaveLib::HxWindowMessage{ResultMessage, 0, 0, {}});
}

std::intptr_t HxContingencyTableViewDlg::HandleMessage(LandweaveLib::HxWindowMessage& message)
{
    if (message.m_Id == RecountMessage)
    {
        // Cleared before the recount, so a change that arrives during it can post a new message
        // instead of being lost.
        m_RecountQueued = false;
        Recalculate();
    }
    else if (message.m_Id == ResultMessage)
    {
        // Nothing to take leaves the table as it is.
        if (std::optional<HxContingencyTableCounting::Outcome> outcome = m_Counting.Take())
            Apply(*outcome);
    }
    return 0;
}

void HxContingencyTableViewDlg::Apply(const HxContingencyTableCounting::Outcome& outcome)
{
    // A mask that does not fit cannot exclude cells, so the box is ticked and locked. The counting
    // is told separately, since SetValue raises no click event, and later counts then agree with
    // the box.
    if (outcome.maskUnfit)
    {
        m_IncludeOutside->SetValue(true);
        m_IncludeOutside->Disable();
        m_Counting.SetIncludeOutside(true);
    }
    Fill(outcome.grid);
}

// Reshapes the existing grid to the content and rewrites text, alignment and colour of each cell,
// since reused cells still carry their old look.
void HxContingencyTableViewDlg::Fill(const HxContingencyGridContent& content)
{
    m_Grid->BeginBatch();
    // A single column may still have the width of a failure message. This looks at the old shape,
    // so it must come before the columns change.
    if (!content.IsFailure() && m_Grid->GetNumberCols() == 1)
        m_Grid->SetColSize(0, m_Grid->GetDefaultColSize());
    const int rows = content.GetRows();
    const int columns = content.GetColumns();
    // Frozen cells cannot be deleted: unfreeze while the shape changes.
    m_Grid->FreezeTo(0, 0);
    // Going from 5 rows to 3 deletes 2 rows starting at index 3.
    if (m_Grid->GetNumberRows() > rows)
        m_Grid->DeleteRows(rows, m_Grid->GetNumberRows() - rows);
    else if (m_Grid->GetNumberRows() < rows)
        m_Grid->AppendRows(rows - m_Grid->GetNumberRows());
    if (m_Grid->GetNumberCols() > columns)
        m_Grid->DeleteCols(columns, m_Grid->GetNumberCols() - columns);
    else if (m_Grid->GetNumberCols() < columns)
        m_Grid->AppendCols(columns - m_Grid->GetNumberCols());
    const wxColour header = m_Grid->GetLabelBackgroundColour();
    const wxColour plain = m_Grid->GetDefaultCellBackgroundColour();
    for (int row = 0; row < rows; ++row)
    {
        for (int column = 0; column < columns; ++column)
        {
            const HxContingencyGridContent::Cell& cell = content.At(row, column);
            m_Grid->SetCellValue(row, column, LandweaveMFCUISDK::ShownText(cell.text));
            m_Grid->SetCellAlignment(row, column, cell.rightAligned ? wxALIGN_RIGHT : wxALIGN_LEFT,
                                     wxALIGN_CENTRE);
            m_Grid->SetCellBackgroundColour(row, column,
                                            cell.background == HxContingencyGridContent::EHeader ? header
                                            : cell.background == HxContingencyGridContent::ETotal
                                                ? TotalColour
                                                : plain);
        }
    }
    // Freezing needs at least one row and column left to scroll.
    if (rows > 1 && columns > 1)
        m_Grid->FreezeTo(1, 1);
    // Widens the column to the message; false keeps that width from becoming the column's minimum.
    if (content.IsFailure())
        m_Grid->AutoSizeColumn(0, false);
    m_Grid->EndBatch();
    m_Grid->ForceRefresh();
}
