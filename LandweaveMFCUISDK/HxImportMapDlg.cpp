/*
 * Shows the modal dialog that imports a raster map together with an existing or a newly made
 * legend. The controls live here and the rules in m_Presenter: ShowModal copies the presenter's
 * values into the controls, ReadFields collects them again, and OnOK closes the dialog only when
 * Accept passes. The map is loaded as soon as its field changes or loses the focus, so that the
 * legend editor can be given a provider of the map's data. m_Loading and m_Accepting keep that
 * load from starting while another one runs or while OK is being handled.
 */
#include "LandweaveMFCUISDK/HxImportMapDlg.h"

#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxMap.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxFileBrowseCtrl.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/HxWaitDlg.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendDataProvider.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendEditing.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace LandweaveMFCUISDK::Dialogs
{
namespace
{
void ShowMessage(const std::string& text)
{
    LandweaveLib::UI::ShowMessageBox(text, wxTheApp->GetAppDisplayName().utf8_string(),
                                     LandweaveLib::UI::MB_OK);
}
} // namespace

/// The map field: leaving its edit asks the dialog to load the map.
class HxImportMapDlg::MapBrowseCtrl : public Controls::HxFileBrowseCtrl
{
public:
    explicit MapBrowseCtrl(HxImportMapDlg& dialog)
        : Controls::HxFileBrowseCtrl("Open map", OpenFile, RasterMapFiles | AllFiles), m_Dialog(dialog)
    {
    }

protected:
    void OnEditFocusLost(wxFocusEvent& event) override
    {
        // A focus event must be skipped, or the native edit misses its own focus handling.
        event.Skip();
        // After the focus has moved: loading runs a modal wait box.
        m_Dialog.CallAfter([this] { m_Dialog.OnKillFocusEditMap(); });
    }

private:
    HxImportMapDlg& m_Dialog;
};

HxImportMapDlg::HxImportMapDlg(wxWindow* parent)
    : wxDialog(parent, IDD, "Import map", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    SetupLayout();
}

HxImportMapDlg::~HxImportMapDlg() = default;

// Nothing created here is deleted by hand: wxWidgets destroys child windows with their parent and
// a sizer with the window that owns it.
void HxImportMapDlg::SetupLayout()
{
    m_NameEdit = new wxTextCtrl(this, IDC_NAME, wxEmptyString, wxDefaultPosition, wxSize(280, -1));
    m_MapBrowse = new MapBrowseCtrl(*this);
    m_MapBrowse->Create(this, IDC_MAP, wxDefaultPosition, wxSize(280, -1));
    auto* fields = new wxFlexGridSizer(2, wxSize(8, 6));
    fields->AddGrowableCol(1);
    fields->Add(new wxStaticText(this, IDC_NAME_LABEL, "Name:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(m_NameEdit, 1, wxEXPAND);
    fields->Add(new wxStaticText(this, IDC_MAP_LABEL, "Map:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(m_MapBrowse, 1, wxEXPAND);

    auto* group = new wxStaticBoxSizer(new wxStaticBox(this, IDC_LEGEND_GROUP, "Legend"), wxVERTICAL);
    wxWindow* box = group->GetStaticBox();
    // wxRB_GROUP opens a group that the next radio button joins, so m_NewRadio must be created
    // directly after this one for the two to exclude each other.
    m_ExistingRadio = new wxRadioButton(box, IDC_EXISTING, "Use existing legend:", wxDefaultPosition,
                                        wxDefaultSize, wxRB_GROUP);
    m_NewRadio = new wxRadioButton(box, IDC_NEW, "Create new legend:");
    // In the presenter's order of the names' bytes; each entry keeps its name beside it.
    m_LegendCombo = new wxChoice(box, IDC_EXISTING_LEGEND);
    m_NewLegendEdit = new wxTextCtrl(box, IDC_NEW_LEGEND);
    m_EditLegendButton = new wxButton(box, IDC_EDIT_LEGEND, "Edit legend...");
    auto* choices = new wxFlexGridSizer(2, wxSize(8, 6));
    choices->AddGrowableCol(1);
    choices->Add(m_ExistingRadio, 0, wxALIGN_CENTER_VERTICAL);
    choices->Add(m_LegendCombo, 1, wxEXPAND);
    choices->Add(m_NewRadio, 0, wxALIGN_CENTER_VERTICAL);
    choices->Add(m_NewLegendEdit, 1, wxEXPAND);
    group->Add(choices, 0, wxEXPAND | wxALL, 6);
    group->Add(m_EditLegendButton, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 6);

    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(fields, 0, wxEXPAND | wxALL, 10);
    all->Add(group, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    all->AddStretchSpacer();
    all->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    // The fitted size also becomes the minimum size, so the resize border can enlarge the dialog
    // but not cut off its controls.
    SetSizerAndFit(all);

    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnBnClickedRadioLegendType(); }, IDC_EXISTING);
    Bind(
        wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnBnClickedRadioLegendType(); }, IDC_NEW);
    Bind(
        wxEVT_CHOICE, [this](wxCommandEvent&) { EnableControls(); }, IDC_EXISTING_LEGEND);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedEditLegend(); }, IDC_EDIT_LEGEND);
    // The handler does not skip the event, so the stock wxID_OK handling does not close the dialog
    // when a check fails.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    // A change reported by the browse control takes the same path as a lost focus. When both occur
    // for the file of the loaded map, NeedsLoad ends the second call.
    m_MapBrowse->m_SignalChanged.connect([this] { OnKillFocusEditMap(); });
}

// The presenter must hold its values before this call. The order inside matters as well: the
// legend list needs the folder set first, and EnableControls needs the selection made while the
// list is filled.
int HxImportMapDlg::ShowModal()
{
    SetTitle(LandweaveMFCUISDK::ShownText(m_Title));
    m_Presenter.SetLegendsFolder(HxSendLandweaveMessage::GetLegendsDirectory());
    LandweaveMFCUISDK::ShowInField(*m_NameEdit, m_Presenter.GetName());
    FillExistingLegendCombo();
    if (!m_Presenter.GetMapFile().IsNoFile())
        m_MapBrowse->SetFileName(m_Presenter.GetMapFile());
    EnableControls();
    // Drops a map left from an earlier showing, so that without a preset file the dialog starts
    // with none.
    m_Presenter.SetLoadedMap(nullptr);
    if (!m_Presenter.GetMapFile().IsNoFile())
    {
        // A preset map is loaded at once, without a wait box; a failure leaves no map and says nothing.
        std::string error;
        m_Presenter.SetLoadedMap(HxImportMapPresenter::LoadMap(m_Presenter.GetMapFile(), error));
    }
    return wxDialog::ShowModal();
}

void HxImportMapDlg::FillExistingLegendCombo()
{
    // This runs at each showing, so without clearing, the names would pile up twice.
    m_LegendCombo->Clear();
    const std::vector<std::string> legends = m_Presenter.ListLegends();
    for (const std::string& legend : legends)
        LandweaveMFCUISDK::AppendKeyed(*m_LegendCombo, legend);
    // Without a preset legend the first one is chosen: OK takes it, and "Edit legend..." shows it.
    const int initial = m_Presenter.InitialLegendIndex(legends);
    // An index of -1 leaves nothing selected. It comes from an empty list or from a preset legend
    // that is not in it, and EnableControls then disables the edit button while the existing
    // legend is chosen.
    if (initial >= 0)
        m_LegendCombo->SetSelection(initial);
}

void HxImportMapDlg::EnableControls()
{
    const bool existing = m_ExistingRadio->GetValue();
    m_LegendCombo->Enable(existing);
    m_NewLegendEdit->Enable(!existing);
    // A new legend can be edited at any time, while an existing one must first be selected.
    m_EditLegendButton->Enable(!existing || m_LegendCombo->GetSelection() != wxNOT_FOUND);
}

void HxImportMapDlg::OnBnClickedRadioLegendType()
{
    EnableControls();
}

HxImportMapPresenter::Fields HxImportMapDlg::ReadFields() const
{
    HxImportMapPresenter::Fields fields;
    fields.name = LandweaveMFCUISDK::FieldText(*m_NameEdit);
    fields.mapFile = m_MapBrowse->GetFileName();
    fields.legendChoice =
        m_NewRadio->GetValue() ? HxImportMapPresenter::ENewLegend : HxImportMapPresenter::EExistingLegend;
    // The entry's key is taken and not its shown text, because the presenter builds a file path
    // from this name.
    fields.existingLegend = LandweaveMFCUISDK::KeyOf(*m_LegendCombo, m_LegendCombo->GetSelection());
    fields.newLegendName = LandweaveMFCUISDK::FieldText(*m_NewLegendEdit);
    return fields;
}

// IsModal is false until wxDialog::ShowModal runs, so filling the map field during the preparation
// in ShowModal loads nothing through this path.
void HxImportMapDlg::OnKillFocusEditMap()
{
    // Leaving the field for OK or Cancel loads nothing: OK checks the map itself and says what is
    // wrong, once, and a closed dialog needs no map.
    if (m_Loading || m_Accepting || !IsModal())
        return;
    const LandweaveLib::File::HxFileName file = m_MapBrowse->GetFileName();
    // For an emptied field NeedsLoad also drops the held map, so the legend editor no longer gets
    // data from it.
    if (!m_Presenter.NeedsLoad(file))
        return;
    // The wait box runs an event loop of its own, in which this handler can be called again; the
    // flag turns such a call away.
    m_Loading = true;
    std::shared_ptr<HxMap> map;
    std::string error;
    {
        // The inner scope destroys the wait box before the map is stored and before an error is
        // shown. The function below writes through references to map and error, which outlive the
        // box.
        HxWaitDlg wait(this);
        wait.m_Title = "Loading map";
        wait.m_Message = "Please wait while the map is loaded.";
        wait.m_Function = [&map, &error, file]
        {
            map = HxImportMapPresenter::LoadMap(file, error);
        };
        wait.DoModal();
    }
    // A null map is stored too, so that after a failed load the previous file's map does not stay
    // behind under the new file name.
    m_Presenter.SetLoadedMap(std::move(map));
    m_Loading = false;
    if (!error.empty())
        ShowMessage(error);
}

void HxImportMapDlg::OnBnClickedEditLegend()
{
    const HxImportMapPresenter::Fields fields = ReadFields();
    if (fields.legendChoice == HxImportMapPresenter::ENewLegend)
    {
        // The editor works on a copy, and the presenter's legend is replaced only when Edit
        // returns true. No file is written here; Accept does that on OK.
        HxMapLegend legend(m_Presenter.GetNewLegend());
        if (HxLegendEditing::Edit(this, legend, m_Presenter.MakeDataProvider()))
            m_Presenter.GetNewLegend() = legend;
        return;
    }
    HxMapLegend legend;
    if (!m_Presenter.ReadExistingLegend(fields.existingLegend, legend))
    {
        ShowMessage("Cannot read selected legend.");
        return;
    }
    // The edited legend goes back to its file at once, whatever becomes of the dialog; a write
    // that fails has told the user and left the file as it was.
    if (HxLegendEditing::Edit(this, legend, m_Presenter.MakeDataProvider()) &&
        !HxLegendEditing::WriteEdited(legend, m_Presenter.ExistingLegendPath(fields.existingLegend)))
        return;
}

// FindWindow searches nested children as well, so it reaches the legend controls inside the static
// box. An id that is not found leaves the focus where it is.
void HxImportMapDlg::Fail(const HxImportMapPresenter::Check& check)
{
    ShowMessage(check.message);
    if (wxWindow* control = FindWindow(check.focus))
        control->SetFocus();
}

void HxImportMapDlg::OnOK()
{
    // The flag also covers Fail. Its message box runs an event loop that can deliver a queued
    // OnKillFocusEditMap, which would then load the map and report a second error.
    m_Accepting = true;
    const HxImportMapPresenter::Check check = m_Presenter.Accept(ReadFields());
    if (!check.Passed())
        Fail(check);
    m_Accepting = false;
    if (check.Passed())
        EndModal(wxID_OK);
}
} // namespace LandweaveMFCUISDK::Dialogs
