/*
 * Builds the sampling page and carries values between its controls and m_Sampling, which holds the
 * settings, the layer ticks and the correlations. Edits of the settings and ticks are handed to
 * m_Sampling as they are made; its two signals lead back to RebuildGrid and UpdateSampleStatus, so
 * the page redraws from that state. The constructor makes the controls first, then binds
 * m_Sampling, connects the signals, fills the controls and only then binds the control events.
 * Window messages that reach the page are passed on to m_Sampling.
 */
#include "HxSamplingDialog.h"

#include "HxBCGPGridCtrl.h"
#include "HxPageHelp.h"
#include "HxParceliaUIManager.h"
#include "HxPushUIChanges.h"
#include "HxWorkingDialog.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/HxUIManager.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <climits>
#include <cstdlib>
#include <utility>

namespace Parcelia
{

namespace
{

// The same page name goes to each help button here; the control id beside it tells them apart.
const char* const PageName = "SamplingDialog";

// The integer a control holds; none for another text.
std::optional<int> IntegerOf(wxString text)
{
    const std::string trimmed = text.Trim(true).Trim(false).utf8_string();
    if (trimmed.empty())
        return std::nullopt;
    char* end = nullptr;
    const long value = std::strtol(trimmed.c_str(), &end, 10);
    // The whole text must be a number: " 12 " gives 12 after trimming, while "12a" and "1.5" leave
    // characters unread and give none. The range test keeps the cast below from changing the
    // value.
    if (*end != '\0' || value < INT_MIN || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

/// A group box whose own best size is its title's: the controls inside it are its children, and its
/// sizer sizes them; the toolkit's box would take their current extent as its best size, so a page
/// once widened by its window could never become narrower again.
class HxGroupBox : public wxStaticBox
{
public:
    HxGroupBox(wxWindow* parent, wxWindowID id, const wxString& label) : wxStaticBox(parent, id, label) {}

protected:
    wxSize DoGetBestSize() const override
    {
        const wxSize title = GetTextExtent(GetLabel());
        // A title of 200 by 15 pixels gives 230 by 30; the extra room follows the font's height,
        // and the children have no part in it.
        return wxSize(title.x + 2 * title.y, 2 * title.y);
    }
};

} // namespace

// m_Sampling gets this page as its host window and HxWorkingDialog::Run as the function for its
// long computations. The controls are children in the toolkit's window tree, which destroys them,
// so the member pointers are never deleted here.
HxSamplingDialog::HxSamplingDialog(wxWindow* parent, HxUIManager* manager, const wxString& name)
    : wxPanel(parent, DialogId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name),
      LandweaveMFCUISDK::HxWxHostWindow(this),
      m_Sampling(*this, HxParceliaUIManager::CurrentSampleOf(manager), HxWorkingDialog::Run,
                 &HxParceliaUIManager::CurrentSampleTypesOf(manager))
{
    auto* layersBox = new wxStaticBoxSizer(
        new HxGroupBox(this, IDC_LAYERS_GROUP, "Suitability layers to sample"), wxVERTICAL);
    // The box's controls are its children, as the toolkit places them below its title. The grid fills
    // the box's width and height; a fixed least size keeps its best size, which follows its columns,
    // from making the page wider than its window.
    wxWindow* layers = layersBox->GetStaticBox();
    m_Grid = new HxBCGPGridCtrl(layers);
    m_Grid->SetRowLabelSize(0);
    m_Grid->SetMinSize(wxSize(100, 80));
    auto* update = new wxButton(layers, IDC_UPDATE_CORRELATION, "Update correlation matrix");
    // The proportion of 1 gives the grid the box's spare height, while the button row below keeps
    // its own.
    layersBox->Add(m_Grid, 1, wxEXPAND | wxALL, 4);
    auto* updateRow = new wxBoxSizer(wxHORIZONTAL);
    updateRow->Add(update, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    updateRow->Add(MakePageHelpButton(layers, PageName, IDC_UPDATE_CORRELATION), 0, wxALIGN_CENTER_VERTICAL);
    layersBox->Add(updateRow, 0, wxALL, 4);

    auto* settingsBox =
        new wxStaticBoxSizer(new wxStaticBox(this, IDC_SETTINGS_GROUP, "Sample settings"), wxVERTICAL);
    wxWindow* box = settingsBox->GetStaticBox();
    auto* numbers = new wxFlexGridSizer(3, 4, 8);
    numbers->Add(new wxStaticText(box, IDC_PCT_LABEL, "% of all observations in final sample:"), 0,
                 wxALIGN_CENTER_VERTICAL);
    m_PctObservations = new wxTextCtrl(box, IDC_PCT, wxEmptyString, wxDefaultPosition, wxSize(70, -1));
    numbers->Add(m_PctObservations, 0);
    numbers->Add(MakePageHelpButton(box, PageName, IDC_PCT), 0, wxALIGN_CENTER_VERTICAL);
    numbers->Add(new wxStaticText(box, IDC_DISTANCE_LABEL, "Nr of cells distance between samples:"), 0,
                 wxALIGN_CENTER_VERTICAL);
    m_SampleDistance = new wxTextCtrl(box, IDC_DISTANCE, wxEmptyString, wxDefaultPosition, wxSize(70, -1));
    numbers->Add(m_SampleDistance, 0);
    numbers->Add(MakePageHelpButton(box, PageName, IDC_DISTANCE), 0, wxALIGN_CENTER_VERTICAL);
    settingsBox->Add(numbers, 0, wxALL, 4);
    m_ExcludeNoData = new wxCheckBox(box, IDC_EXCLUDE_NODATA, "Exclude No Data values");
    m_BalancedSample = new wxCheckBox(box, IDC_BALANCED, "Balanced sample");
    for (wxCheckBox* check : {m_ExcludeNoData, m_BalancedSample})
    {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(check, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        row->Add(MakePageHelpButton(box, PageName, check->GetId()), 0, wxALIGN_CENTER_VERTICAL);
        settingsBox->Add(row, 0, wxALL, 4);
    }
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(box, IDC_TAKE_SAMPLE, "Take sample"), 0, wxRIGHT, 8);
    m_SaveSample = new wxButton(box, IDC_SAVE_SAMPLE, "Save sample");
    buttons->Add(m_SaveSample, 0);
    settingsBox->Add(buttons, 0, wxALL, 4);
    m_Status = new wxStaticText(box, IDC_STATUS, "No sample taken yet");
    settingsBox->Add(m_Status, 0, wxALL, 4);

    auto* root = new wxBoxSizer(wxVERTICAL);
    root->Add(layersBox, 1, wxEXPAND | wxALL, 8);
    root->Add(settingsBox, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(root);

    // The controls must exist by now: the signals connected below lead to methods that use them
    // through the member pointers. Without a manager the controller is null.
    m_Sampling.Bind(manager != nullptr ? manager->GetModelController() : nullptr);
    m_Sampling.m_ProcessUIChanges =
        PushUIChangesOfHostEngine(manager != nullptr ? manager->GetModelController() : nullptr);
    // The folder is looked up at each call and not stored now, so a later change is seen. The
    // lambda keeps the bare manager pointer, which must stay valid as long as m_Sampling may call
    // it.
    m_Sampling.m_ProjectFolder = [manager]
    {
        return HxParceliaUIManager::ProjectFolderOf(manager);
    };
    m_Sampling.m_LayersChanged.connect(sigc::mem_fun(*this, &HxSamplingDialog::RebuildGrid));
    m_Sampling.m_SampleChanged.connect(sigc::mem_fun(*this, &HxSamplingDialog::UpdateSampleStatus));
    // A signal sent during Bind came before the connections above, so the page is filled once by
    // direct calls.
    ShowSettings();
    RebuildGrid();
    UpdateSampleStatus();

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnTakeSample(); }, IDC_TAKE_SAMPLE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSaveSample(); }, IDC_SAVE_SAMPLE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnUpdateCorrelationMatrix(); }, IDC_UPDATE_CORRELATION);
    // A number is taken when the field loses the focus, not at each key, so a half-typed value is
    // not judged. Skip lets the toolkit finish its own focus handling, which a text control needs.
    m_PctObservations->Bind(wxEVT_KILL_FOCUS,
                            [this](wxFocusEvent& event)
                            {
                                event.Skip();
                                OnNumberEdited(m_PctObservations, true);
                            });
    m_SampleDistance->Bind(wxEVT_KILL_FOCUS,
                           [this](wxFocusEvent& event)
                           {
                               event.Skip();
                               OnNumberEdited(m_SampleDistance, false);
                           });
    // The check boxes write at once. SetValue in ShowSettings raises no such event, so filling the
    // page does not write the settings back.
    m_ExcludeNoData->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&)
                          { m_Sampling.SetExcludeNoData(m_ExcludeNoData->GetValue()); });
    m_BalancedSample->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&)
                           { m_Sampling.SetBalancedSample(m_BalancedSample->GetValue()); });
    m_Grid->Bind(wxEVT_GRID_CELL_CHANGED,
                 [this](wxGridEvent& event)
                 {
                     // Only the tick column is input. RebuildGrid puts layer i in row i, so the
                     // row number is also the layer's index; a value that is no bool counts as
                     // unticked.
                     if (event.GetCol() != 0)
                         return;
                     const HxGridValue& value = m_Grid->GetItemValue(event.GetRow(), 0);
                     const bool* checked = std::get_if<bool>(&value);
                     m_Sampling.SetLayerChecked(static_cast<std::size_t>(event.GetRow()),
                                                checked && *checked);
                 });
}

HxSamplingDialog::~HxSamplingDialog() = default;

std::intptr_t HxSamplingDialog::HandleMessage(LandweaveLib::HxWindowMessage& message)
{
    // m_Sampling is offered every message, and the answer is 0 whichever it was.
    m_Sampling.HandleMessage(message);
    return 0;
}

void HxSamplingDialog::ShowSettings()
{
    // Without stored settings the defaults of HxSampleSettings are shown. ChangeValue, unlike a
    // text control's SetValue, sends no text event.
    const HxSampleSettings settings = m_Sampling.GetSettings().value_or(HxSampleSettings());
    m_PctObservations->ChangeValue(wxString::Format("%d", settings.PctObservations));
    m_SampleDistance->ChangeValue(wxString::Format("%d", settings.SampleDistance));
    m_ExcludeNoData->SetValue(settings.ExcludeNoData);
    m_BalancedSample->SetValue(settings.BalancedSample);
}

HxSampleControls HxSamplingDialog::PullControls() const
{
    HxSampleControls controls;
    // An unreadable text and a typed -1 look the same to the receiver. With "5" and "abc" in the
    // two fields the result holds 5 and -1, and no message is shown from here.
    controls.pctObservations = IntegerOf(m_PctObservations->GetValue()).value_or(-1);
    controls.sampleDistance = IntegerOf(m_SampleDistance->GetValue()).value_or(-1);
    controls.excludeNoData = m_ExcludeNoData->GetValue();
    controls.balancedSample = m_BalancedSample->GetValue();
    return controls;
}

// Serves both number fields; `percentage` chooses the setter. A text that is no integer brings a
// message and reaches no setter, while a number is judged by the setter, whose false means that it
// was not taken.
void HxSamplingDialog::OnNumberEdited(wxTextCtrl* edit, bool percentage)
{
    const std::optional<int> value = IntegerOf(edit->GetValue());
    bool taken = false;
    if (!value)
        LandweaveLib::UI::ShowMessageBox("Please enter an integer.", std::string(), LandweaveLib::UI::MB_OK);
    else
        taken = percentage ? m_Sampling.SetPctObservations(*value) : m_Sampling.SetSampleDistance(*value);
    // The stored settings replace an entry that was not taken, so the field does not go on showing
    // it. ShowSettings rewrites all four controls, not just the edited one.
    if (!taken)
        ShowSettings();
}

void HxSamplingDialog::OnTakeSample()
{
    // The values go in as the controls hold them at this moment. The status is then redrawn
    // whether or not a sample came of it.
    m_Sampling.TakeSample(PullControls());
    UpdateSampleStatus();
}

void HxSamplingDialog::OnSaveSample()
{
    // Every failure has been told in a message box; the dialog stays as it is.
    static_cast<void>(m_Sampling.SaveSample());
}

void HxSamplingDialog::OnUpdateCorrelationMatrix()
{
    // On false the grid is left alone and goes on showing the figures it had.
    if (m_Sampling.UpdateCorrelationMatrix())
        RebuildGrid();
}

void HxSamplingDialog::UpdateSampleStatus()
{
    const std::uint32_t colour = m_Sampling.GetStatusColour();
    // The colour is packed as 0xRRGGBB: 0x336699 gives red 51, green 102 and blue 153. It is split
    // here because wxColour reads a whole number with red in the lowest byte, which would swap red
    // and blue.
    m_Status->SetForegroundColour(wxColour((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
    m_Status->SetLabel(LandweaveMFCUISDK::ShownText(m_Sampling.GetStatusText()));
    m_SaveSample->Enable(m_Sampling.HasSample());
    // Repaints with the new colour even when the text has stayed the same.
    m_Status->Refresh();
}

// Rebuilds the grid from nothing, as the numbers of both rows and columns follow the layers.
// Columns 0 and 1 hold the tick and the layer's name, column 2 + j the squared correlation with
// layer j: three layers make 3 rows and 5 columns. The ticks are read back from m_Sampling, so
// they outlast the rebuild.
void HxSamplingDialog::RebuildGrid()
{
    const std::vector<HxSuitabilityLayer> layers = m_Sampling.GetLayers();
    const int count = static_cast<int>(layers.size());
    m_Grid->ClearGrid();
    // After a rebuild without layers there are no rows, and the deletion is skipped.
    if (m_Grid->GetNumberRows() > 0)
        m_Grid->DeleteRows(0, m_Grid->GetNumberRows());
    if (m_Grid->GetNumberCols() > 0)
        m_Grid->DeleteCols(0, m_Grid->GetNumberCols());
    m_Grid->AppendCols(2 + count);
    m_Grid->AppendRows(count);
    m_Grid->SetColLabelValue(0, "");
    m_Grid->SetColLabelValue(1, "");
    m_Grid->SetColSize(0, 25);
    m_Grid->SetColSize(1, 100);
    for (int j = 0; j < count; ++j)
    {
        m_Grid->SetColLabelValue(2 + j, LandweaveMFCUISDK::ShownText(layers[j].Name));
        m_Grid->SetColSize(2 + j, 100);
    }
    for (int i = 0; i < count; ++i)
    {
        m_Grid->SetItemValue(i, 0, m_Sampling.IsLayerChecked(static_cast<std::size_t>(i)));
        m_Grid->SetItemValue(i, 1, layers[i].Name);
        m_Grid->SetReadOnly(i, 1);
        for (int j = 0; j < count; ++j)
        {
            // Comes before the skip below, so that the blank upper half is locked as well.
            m_Grid->SetReadOnly(i, 2 + j);
            // Correlation is symmetric, so only pairs with j up to i are filled, the diagonal
            // included: with three layers, row 1 gets columns 2 and 3, and column 4 stays blank.
            if (j > i)
                continue;
            const auto squared =
                m_Sampling.SquaredCorrelation(static_cast<std::size_t>(i), static_cast<std::size_t>(j));
            // "N/A" keeps a pair without a value apart from a correlation of 0.
            m_Grid->SetItemValue(i, 2 + j, squared ? HxGridValue(*squared) : HxGridValue(std::string("N/A")));
        }
    }
    m_Grid->FitColumnsToWidth();
    m_Grid->ForceRefresh();
    Layout();
}

} // namespace Parcelia
