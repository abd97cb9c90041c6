#include "HxGridsiftDlg.h"

#include "HxAnalysisMessage.h"
#include "HxSampleFiles.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxResourceManager.h"
#include "LandweaveMFCUISDK/HxFileBrowseCtrl.h"
#include "LandweaveMFCUISDK/HxNumberValidator.h"
#include "LandweaveMFCUISDK/HxPathText.h"
#include "LandweaveMFCUISDK/MFCUtils.h"

#include <boost/filesystem/operations.hpp>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/icon.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace Gridsift
{

namespace
{
constexpr int Gap = 5;
constexpr unsigned MB_OK_ICONEXCLAMATION = LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONEXCLAMATION;

// The full path of a name a prompt gave, against the current folder.
std::string FullPath(const std::string& name)
{
    return boost::filesystem::absolute(boost::filesystem::path(name)).lexically_normal().string();
}

// `name` in the folder of the map `map` ("folder/" for an empty name), for a prompt to start there;
// `name` alone without a map.
std::string BesideMap(const std::string& map, const std::string& name)
{
    const LandweaveLib::File::HxFileName file(map);
    if (map.empty() || file.IsNoFile())
        return name;
    return boost::filesystem::path(FullPath(file.GetNative())).parent_path().string() + "/" + name;
}
} // namespace

HxGridsiftDlg::HxGridsiftDlg(wxWindow* parent)
    : wxDialog(parent, IDD, "Gridsift", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      LandweaveMFCUISDK::HxWxHostWindow(this), m_PulseTimer(this)
{
    CreateControls();
    const wxBitmap image = LandweaveMFCUISDK::MFCUtils::LoadResourceImage(HxResourceIcon, IDI_MAINFRAME);
    if (image.IsOk())
    {
        wxIcon icon;
        icon.CopyFromBitmap(image);
        SetIcon(icon);
    }
    m_SaveButton->Disable();
    Layout9Rows();
    TransferDataToWindow();

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); }, IDC_ADD);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); }, IDC_REMOVE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnCalculate(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); }, IDC_SAVE);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnClose(); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW,
         [this](wxCloseEvent& event)
         {
             // Closing the window while a run goes on (the window manager, the program's end) waits
             // for the run's end in the sampler's destructor, after the stop request.
             if (m_Running && event.CanVeto())
             {
                 event.Veto();
                 OnClose();
                 return;
             }
             m_Sampler.SignalStop();
             event.Skip();
         });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_Progress->Pulse(); });
}

HxGridsiftDlg::~HxGridsiftDlg()
{
    m_PulseTimer.Stop();
    // The sampler's thread posts to this window until its end.
    m_Sampler.SignalStop();
    m_Sampler.Stop();
}

void HxGridsiftDlg::CreateControls()
{
    using LandweaveMFCUISDK::HxIntegerValidator;
    const auto size = [this](int width, int height)
    {
        return ConvertDialogToPixels(wxSize(width, height));
    };
    // Text labels and check boxes keep their width; their height is what the toolkit's font needs.
    const wxSize labelSize(size(87, 8).x, -1);
    const wxSize fieldSize = size(60, 12);
    const wxSize buttonSize = size(50, 14);

    // Created in the order of the tab stops; the fields are validated in this order too.
    m_CalculateButton = new wxButton(this, wxID_OK, "Calculate", wxDefaultPosition, buttonSize);
    m_CalculateButton->SetDefault();
    m_CloseButton = new wxButton(this, wxID_CANCEL, "Close", wxDefaultPosition, buttonSize);
    new wxStaticText(this, IDC_LAND_USE_LABEL, "Land use map:", wxDefaultPosition, labelSize);
    m_LandUseMap = new LandweaveMFCUISDK::Controls::HxFileBrowseCtrl(
        "Select land use map", LandweaveMFCUISDK::Controls::HxFileBrowsePresenter::OpenFile,
        LandweaveMFCUISDK::Controls::HxFileBrowsePresenter::AllFiles);
    m_LandUseMap->Create(this, IDC_LAND_USE_MAP, wxDefaultPosition, size(206, 14));
    new wxStaticText(this, IDC_PCT_LABEL, "Pct observations [0-100]:", wxDefaultPosition, labelSize);
    m_BalancedBox = new wxCheckBox(this, IDC_BALANCED_SAMPLE, "Balanced sample");
    new wxStaticText(this, IDC_BALANCE_LABEL, "Land use to balance for:", wxDefaultPosition, labelSize);
    m_PctEdit = new wxTextCtrl(this, IDC_PCT_OBSERVATIONS, wxEmptyString, wxDefaultPosition, fieldSize, 0,
                               HxIntegerValidator(&m_PctObservations, 0, 100));
    m_BalanceEdit = new wxTextCtrl(this, IDC_LAND_USE_TO_BALANCE, wxEmptyString, wxDefaultPosition, fieldSize,
                                   0, HxIntegerValidator(&m_LandUseToBalance));
    new wxStaticText(this, IDC_MAPS_LABEL, "Maps to sample:", wxDefaultPosition, labelSize);
    m_SaveButton = new wxButton(this, IDC_SAVE, "Save...", wxDefaultPosition, buttonSize);
    new wxStaticText(this, IDC_DISTANCE_LABEL, "Minimum distance:", wxDefaultPosition, labelSize);
    m_DistanceEdit = new wxTextCtrl(this, IDC_MINIMUM_DISTANCE, wxEmptyString, wxDefaultPosition, fieldSize,
                                    0, HxIntegerValidator(&m_MinimumDistance, 0, MaxMinimumDistance));
    m_MapList = new wxListBox(this, IDC_MAP_LIST, wxDefaultPosition, size(204, 20), 0, nullptr,
                              wxLB_SINGLE | wxLB_NEEDED_SB);
    new wxButton(this, IDC_ADD, "Add...", wxDefaultPosition, buttonSize);
    new wxButton(this, IDC_REMOVE, "Remove", wxDefaultPosition, buttonSize);
    m_ExcludeBox = new wxCheckBox(this, IDC_EXCLUDE_NODATA, "Exclude nodata values");
    m_BalancedBox->SetValue(m_BalancedSample == 1);
    m_ExcludeBox->SetValue(m_ExcludeNoData == 1);
    m_Progress = new wxGauge(this, IDC_PROGRESS, 100, wxDefaultPosition, size(100, 10));
    m_Progress->Hide();
}

void HxGridsiftDlg::Layout9Rows()
{
    const auto labelled = [this](int label, wxWindow* field, int proportion)
    {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(FindWindow(label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, Gap);
        row->Add(field, proportion, wxALIGN_CENTER_VERTICAL);
        return row;
    };
    auto* column = new wxBoxSizer(wxVERTICAL);
    const int rowFlags = wxLEFT | wxRIGHT | wxTOP;
    column->Add(labelled(IDC_LAND_USE_LABEL, m_LandUseMap, 1), 0, rowFlags | wxEXPAND, Gap);
    column->Add(FindWindow(IDC_MAPS_LABEL), 0, rowFlags, Gap);

    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(FindWindow(IDC_ADD), 0, wxBOTTOM, Gap);
    buttons->Add(FindWindow(IDC_REMOVE));
    auto* listRow = new wxBoxSizer(wxHORIZONTAL);
    listRow->Add(m_MapList, 1, wxEXPAND | wxRIGHT, Gap);
    listRow->Add(buttons, 0, wxALIGN_TOP);
    column->Add(listRow, 1, rowFlags | wxEXPAND, Gap);

    column->Add(labelled(IDC_PCT_LABEL, m_PctEdit, 0), 0, rowFlags, Gap);
    column->Add(labelled(IDC_DISTANCE_LABEL, m_DistanceEdit, 0), 0, rowFlags, Gap);
    column->Add(m_BalancedBox, 0, rowFlags, Gap);
    column->Add(m_ExcludeBox, 0, rowFlags, Gap);
    column->Add(labelled(IDC_BALANCE_LABEL, m_BalanceEdit, 0), 0, rowFlags, Gap);

    auto* commands = new wxBoxSizer(wxHORIZONTAL);
    commands->Add(m_SaveButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, Gap);
    commands->Add(m_Progress, 0, wxALIGN_CENTER_VERTICAL);
    commands->AddStretchSpacer();
    commands->Add(m_CalculateButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, Gap);
    commands->Add(m_CloseButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, Gap);
    column->Add(commands, 0, wxALL | wxEXPAND, Gap);

    SetSizerAndFit(column);
}

HxGridsiftFields HxGridsiftDlg::GetFields() const
{
    HxGridsiftFields fields;
    fields.landUseMap = m_LandUseMap->GetFileName().GetString();
    for (unsigned k = 0; k < m_MapList->GetCount(); ++k)
        fields.maps.push_back(LandweaveMFCUISDK::PathFromWx(m_MapList->GetString(k)));
    fields.pctObservations = m_PctEdit->GetValue().utf8_string();
    fields.landUseToBalance = m_BalanceEdit->GetValue().utf8_string();
    fields.minimumDistance = m_DistanceEdit->GetValue().utf8_string();
    fields.balancedSample = m_BalancedBox->GetValue();
    fields.excludeNoData = m_ExcludeBox->GetValue();
    return fields;
}

void HxGridsiftDlg::OnAdd()
{
    LandweaveLib::UI::HxFilePrompt prompt;
    prompt.open = true;
    prompt.title = "Add map to sample";
    prompt.defaultExtension = "asc";
    // The maps of a sampling usually lie together: the prompt starts where the last one was.
    const unsigned count = m_MapList->GetCount();
    prompt.initialName = BesideMap(count > 0 ? LandweaveMFCUISDK::PathFromWx(m_MapList->GetString(count - 1))
                                             : m_LandUseMap->GetFileName().GetString(),
                                   std::string());
    std::string name;
    int filterIndex = 1;
    if (!LandweaveLib::UI::GetMessageBoxHandler().PromptForFile(prompt, name, filterIndex))
        return;
    m_MapList->Append(LandweaveMFCUISDK::PathToWx(FullPath(name)));
}

void HxGridsiftDlg::OnRemove()
{
    const int selected = m_MapList->GetSelection();
    if (selected != wxNOT_FOUND)
        m_MapList->Delete(static_cast<unsigned>(selected));
}

void HxGridsiftDlg::OnCalculate()
{
    if (m_Running)
        return;
    // The previous run has posted its completion message: its thread is ending, and is waited for
    // here before its sample goes. Whether or not a run starts now, that sample no longer belongs to
    // the inputs the dialog shows, so it can no longer be saved.
    m_Sampler.Stop();
    m_Sampler.m_Samples.clear();
    m_Sampler.m_ColumnTypes.clear();
    m_SaveButton->Disable();
    // The validators show their message and keep the values held before.
    if (!Validate() || !TransferDataFromWindow())
        return;
    m_BalancedSample = m_BalancedBox->GetValue() ? 1 : 0;
    m_ExcludeNoData = m_ExcludeBox->GetValue() ? 1 : 0;
    const HxGridsiftFields fields = GetFields();
    const std::string problem = CheckMaps(fields);
    if (!problem.empty())
    {
        LandweaveLib::UI::ShowMessageBox(problem, std::string(), MB_OK_ICONEXCLAMATION);
        return;
    }
    HxGridsiftValues values;
    values.pctObservations = m_PctObservations;
    values.landUseToBalance = m_LandUseToBalance;
    values.minimumDistance = m_MinimumDistance;
    ApplyToSampler(fields, values, m_Sampler);
    m_Sampler.m_NotifyWindow = this;

    m_Running = true;
    m_CalculateButton->SetLabel("Calculating...");
    m_CalculateButton->Disable();
    m_SaveButton->Disable();
    m_CloseButton->SetLabel("Cancel");
    m_Progress->Show();
    m_Progress->Pulse();
    m_PulseTimer.Start(100);
    Layout();
    if (m_Sampler.Start() == 0)
        m_Sampler.Run(); // no thread: on this one, as a run without a thread would go
}

void HxGridsiftDlg::OnDone()
{
    m_Running = false;
    m_PulseTimer.Stop();
    m_Progress->Hide();
    m_CalculateButton->SetLabel("Calculate");
    m_CalculateButton->Enable();
    m_CloseButton->SetLabel("Close");
    m_SaveButton->Enable();
    Layout();
    ++m_RunsFinished;
}

std::intptr_t HxGridsiftDlg::HandleMessage(LandweaveLib::HxWindowMessage& message)
{
    if (message.m_Id == Parcelia::WM_ANALYSIS_FINISHED)
    {
        OnDone();
        return 1;
    }
    return 0;
}

bool HxGridsiftDlg::OnSave()
{
    if (m_Running)
        return false;
    LandweaveLib::UI::HxFilePrompt prompt;
    prompt.open = false;
    prompt.title = "Save sample";
    prompt.filter = "Comma Separated Values (*.csv)|*.csv||";
    prompt.defaultExtension = "csv";
    // Beside the land-use map the sample was drawn from.
    prompt.initialName = BesideMap(
        m_Sampler.m_MapFiles.empty() ? std::string() : m_Sampler.m_MapFiles.front(), "map_samples.csv");
    prompt.flags = LandweaveLib::UI::OFN_HIDEREADONLY;
    std::string name;
    int filterIndex = 1;
    if (!LandweaveLib::UI::GetMessageBoxHandler().PromptForFile(prompt, name, filterIndex))
        return false;
    if (m_Sampler.m_Samples.empty())
    {
        LandweaveLib::UI::ShowMessageBox(NoSamplesMessage(), std::string(), MB_OK_ICONEXCLAMATION);
        return false;
    }
    const std::vector<std::string> problems =
        Gridsift::SaveSampleFiles(FullPath(name), m_Sampler.m_Samples, m_Sampler.m_ColumnTypes);
    if (!problems.empty())
        LandweaveLib::UI::ShowMessageBox(Parcelia::JoinSampleFileMessages(problems), std::string(),
                                         MB_OK_ICONEXCLAMATION);
    return true;
}

void HxGridsiftDlg::OnClose()
{
    if (m_Running)
    {
        // The completion message that ends every run puts the dialog back into its ready state.
        m_Sampler.SignalStop();
        return;
    }
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Hide();
}

} // namespace Gridsift
