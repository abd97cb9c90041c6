#include "LandweaveMFCUISDK/HxContingencyTableViewDlg.h"

#include "HxIncompatibleMaskError.h"
#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxMapLegend.h"
#include "LandweaveSDK/HxInterfacePortBase.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxRasterMapElement.h"
#include "LandweaveSDK/HxSimulationEngine.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <stdexcept>

namespace
{
constexpr unsigned RecountMessage = LandweaveLib::WM_USER + 1;
constexpr unsigned ResultMessage = LandweaveLib::WM_USER + 2;

const wxColour TotalColour(224, 224, 224);

/// The map of one axis into `slot`; raises the axis's text when there is none.
void TakeMap(HxContingencyMapSlot& slot, const HxRasterMapElement& element, const char* axis,
             std::atomic<int>& state)
{
    const EMapAccess access = GetMapForElement(slot, element);
    state = access;
    if (access == ENoMap)
        throw std::runtime_error(std::string("Map on ") + axis +
                                 (element.GetMap().GetFileName().IsNoFile()
                                      ? " axis not specified."
                                      : " axis has unsupported data type."));
}
} // namespace

HxContingencyTableViewDlg::HxContingencyTableViewDlg() = default;

HxContingencyTableViewDlg::~HxContingencyTableViewDlg()
{
    m_Relay.Cut();
}

bool HxContingencyTableViewDlg::Create(unsigned dialogId, wxWindow* parent)
{
    if (!wxPanel::Create(parent, static_cast<wxWindowID>(dialogId), wxDefaultPosition, wxDefaultSize,
                         wxTAB_TRAVERSAL))
        return false;
    SetEnabledWindow(this);
    m_Units = new wxChoice(this, IDC_UNITS);
    m_IncludeOutside = new wxCheckBox(this, IDC_INCLUDE_OUTSIDE, "Include cells outside modelling area");
    m_Grid = new wxGrid(this, IDC_GRID, wxDefaultPosition, wxSize(300, 150));
    m_Grid->CreateGrid(1, 1);
    m_Grid->SetRowLabelSize(0);
    m_Grid->SetColLabelSize(0);
    m_Grid->FreezeTo(1, 1);
    m_Grid->EnableEditing(false);
    m_Grid->SetSelectionMode(wxGrid::wxGridSelectCells);
    m_Grid->SetTabBehaviour(wxGrid::Tab_Leave);

    auto* options = new wxBoxSizer(wxHORIZONTAL);
    options->Add(new wxStaticText(this, IDC_UNITS_LABEL, "Display values in:"), 0, wxALIGN_CENTER_VERTICAL);
    options->Add(m_Units, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    options->AddSpacer(5);
    options->Add(m_IncludeOutside, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(options, 0, wxALL, 10);
    all->Add(m_Grid, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(all);

    m_Units->Append("cells");
    m_Units->SetSelection(0);
    if (m_Data == nullptr || m_Data->m_RegionMap == nullptr)
    {
        m_IncludeOutside->SetValue(true);
        m_IncludeOutside->Disable();
    }
    else
    {
        m_Units->Append("ha");
        m_Units->Append(wxString::FromUTF8("km\xC2\xB2"));
        if (g_ContingencyTableUnitIndex >= 0 && g_ContingencyTableUnitIndex < 3)
            m_Units->SetSelection(g_ContingencyTableUnitIndex);
    }
    m_IncludeOutsideFlag = m_IncludeOutside->GetValue();
    m_UnitSelection = m_Units->GetSelection();

    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnBnClickedIncludeOutside(); }, IDC_INCLUDE_OUTSIDE);
    Bind(
        wxEVT_CHOICE, [this](wxCommandEvent&) { OnCbnSelchangeUnits(); }, IDC_UNITS);
    Bind(wxEVT_IDLE,
         [this](wxIdleEvent& event)
         {
             event.Skip();
             if (m_Pending.exchange(false))
                 Recalculate();
         });

    Recalculate();
    if (m_Data != nullptr && m_Data->m_ModelController != nullptr)
        m_Data->m_ModelController->m_StepDone.connect(
            m_Relay.DirectWith<boost::posix_time::ptime, HxModelController::ComputationPhase>(
                [this](boost::posix_time::ptime, HxModelController::ComputationPhase) { OnModelStep(); }));
    return true;
}

void HxContingencyTableViewDlg::ConnectPorts()
{
    // Made once, from the first count that found the maps; an input map's port recounts.
    if (m_PortsConnected || m_Data == nullptr || m_Data->m_ModelController == nullptr)
        return;
    if (m_State1 == ENoMap && m_State2 == ENoMap)
        return;
    m_PortsConnected = true;
    auto connect = [this](const HxMapElement::MapID& id, const std::string& block)
    {
        if (HxInterfacePortBase* port = m_Data->m_ModelController->FindInterfacePort(id.name, block))
            port->m_CachedValueChanged.connect(m_Relay.Direct(
                [this]
                {
                    if (!m_RecountQueued.exchange(true))
                        Post(LandweaveLib::HxWindowMessage{RecountMessage, 0, 0, {}});
                }));
    };
    if (m_State1 == EOwnCopy)
        connect(m_Data->m_MapID1, m_Data->m_ModelBlock1);
    if (m_State2 == EOwnCopy)
        connect(m_Data->m_MapID2, m_Data->m_ModelBlock2);
}

void HxContingencyTableViewDlg::Recalculate()
{
    wxBusyCursor wait;
    const bool ownCopiesOnly = m_State1 == EOwnCopy && m_State2 == EOwnCopy;
    HxSimulationEngine* engine = HxSendLandweaveMessage::GetSimulationEngine();
    if (engine == nullptr || ownCopiesOnly)
    {
        Apply(Count());
    }
    else
    {
        bool counted = false;
        {
            HxRunStateHold hold(engine->m_RunState);
            if (hold.IsHeld())
            {
                Apply(Count());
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
    m_IncludeOutsideFlag = m_IncludeOutside->GetValue();
    Recalculate();
}

void HxContingencyTableViewDlg::OnCbnSelchangeUnits()
{
    g_ContingencyTableUnitIndex = m_Units->GetSelection();
    m_UnitSelection = m_Units->GetSelection();
    Recalculate();
}

void HxContingencyTableViewDlg::OnModelStep()
{
    const bool modelMap = m_State1 == EModelMap || m_State2 == EModelMap;
    if (!m_Pending.exchange(false) && !modelMap)
        return;
    Outcome outcome = Count();
    {
        std::lock_guard<std::mutex> lock(m_ResultLock);
        m_Result = std::move(outcome);
    }
    // One message waits at most: it shows the latest count, and a fast run must not flood the queue.
    if (!m_ResultQueued.exchange(true))
        Post(LandweaveLib::HxWindowMessage{ResultMessage, 0, 0, {}});
}

std::intptr_t HxContingencyTableViewDlg::HandleMessage(LandweaveLib::HxWindowMessage& message)
{
    if (message.m_Id == RecountMessage)
    {
        m_RecountQueued = false;
        Recalculate();
    }
    else if (message.m_Id == ResultMessage)
    {
        m_ResultQueued = false;
        std::optional<Outcome> outcome;
        {
            std::lock_guard<std::mutex> lock(m_ResultLock);
            outcome.swap(m_Result);
        }
        if (outcome)
            Apply(*outcome);
    }
    return 0;
}

HxContingencyTableViewDlg::Outcome HxContingencyTableViewDlg::Count()
{
    std::lock_guard<std::mutex> lock(m_CountLock);
    Outcome outcome;
    std::string error;
    HxContingencyCountMatrix matrix;
    HxMapLegend legend1;
    HxMapLegend legend2;
    const auto* region = m_Data != nullptr ? m_Data->m_RegionMap : nullptr;
    const bool includeOutside = m_IncludeOutsideFlag || region == nullptr || m_MaskUnfit;
    const HxRasterMapElement* element1 = nullptr;
    const HxRasterMapElement* element2 = nullptr;
    if (m_Data != nullptr && m_Data->m_ModelController != nullptr)
    {
        element1 = dynamic_cast<const HxRasterMapElement*>(
            FindMapElement(*m_Data->m_ModelController, m_Data->m_ModelBlock1, m_Data->m_MapID1));
        element2 = dynamic_cast<const HxRasterMapElement*>(
            FindMapElement(*m_Data->m_ModelController, m_Data->m_ModelBlock2, m_Data->m_MapID2));
    }
    // Nothing leaves a count: whatever fails shows as a text in the grid.
    try
    {
        if (element1 != nullptr && element2 != nullptr)
        {
            if (!legend1.Read(element1->GetLegendFile().c_str()))
                error = "Cannot read legend for map on vertical axis.";
            else if (!legend2.Read(element2->GetLegendFile().c_str()))
                error = "Cannot read legend for map on horizontal axis.";
            else
            {
                try
                {
                    TakeMap(m_Slot1, *element1, "vertical", m_State1);
                    TakeMap(m_Slot2, *element2, "horizontal", m_State2);
                    matrix = CalculateContingencyTable(*m_Slot1.map, legend1, *m_Slot2.map, legend2,
                                                       includeOutside ? nullptr : region);
                }
                catch (const HxIncompatibleMaskError&)
                {
                    outcome.maskUnfit = true;
                    m_MaskUnfit = true;
                    matrix = CalculateContingencyTable(*m_Slot1.map, legend1, *m_Slot2.map, legend2, nullptr);
                }
            }
        }
    }
    catch (const std::exception& exception)
    {
        matrix.clear();
        error = exception.what();
    }
    catch (...)
    {
        matrix.clear();
        error.clear();
    }
    const double cellSize = region != nullptr ? region->GetExtentInfo().GetCellSize() : 0.0;
    outcome.grid = HxContingencyGridContent::Table(
        matrix, legend2.GetNClasses(), legend1.GetNameItems(), legend2.GetNameItems(),
        ContingencyUnitFor(region != nullptr, cellSize, m_UnitSelection), error);
    return outcome;
}

void HxContingencyTableViewDlg::Apply(const Outcome& outcome)
{
    if (outcome.maskUnfit)
    {
        m_IncludeOutside->SetValue(true);
        m_IncludeOutside->Disable();
        m_IncludeOutsideFlag = true;
    }
    Fill(outcome.grid);
}

void HxContingencyTableViewDlg::Fill(const HxContingencyGridContent& content)
{
    m_Grid->BeginBatch();
    if (!content.IsFailure() && m_Grid->GetNumberCols() == 1)
        m_Grid->SetColSize(0, m_Grid->GetDefaultColSize());
    const int rows = content.GetRows();
    const int columns = content.GetColumns();
    // Frozen cells cannot be deleted: unfreeze while the shape changes.
    m_Grid->FreezeTo(0, 0);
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
            m_Grid->SetCellValue(row, column, wxString::FromUTF8(cell.text));
            m_Grid->SetCellAlignment(row, column, cell.rightAligned ? wxALIGN_RIGHT : wxALIGN_LEFT,
                                     wxALIGN_CENTRE);
            m_Grid->SetCellBackgroundColour(row, column,
                                            cell.background == HxContingencyGridContent::EHeader ? header
                                            : cell.background == HxContingencyGridContent::ETotal
                                                ? TotalColour
                                                : plain);
        }
    }
    if (rows > 1 && columns > 1)
        m_Grid->FreezeTo(1, 1);
    if (content.IsFailure())
        m_Grid->AutoSizeColumn(0, false);
    m_Grid->EndBatch();
    m_Grid->ForceRefresh();
}
