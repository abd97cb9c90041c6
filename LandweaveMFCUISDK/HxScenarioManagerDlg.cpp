/*
 * Shows the page on which integrated scenarios are chosen, described, created and deleted, and on
 * which each parameter group's sub-scenario is loaded or managed. User events go to m_Presenter,
 * which holds the state and talks to the scenario manager; Update then copies that state back into
 * the controls. Changes signalled by the manager come the other way, through the listeners set in
 * the constructor. The fixed controls must exist before the group rows, and the rows before the
 * layout, because each step uses the windows of the one before. Until m_Built is set, updates
 * return without touching a control.
 */
#include "LandweaveMFCUISDK/HxScenarioManagerDlg.h"

#include "LandweaveMFCUISDK/HxScenarioDialogs.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/HxSubScenarioDialogs.h"
#include "LandweaveMFCUISDK/HxSubScenarioSelectorDialogs.h"
#include "LandweaveMFCUISDK/MFCUtils.h"
#include "LandweaveSDK/HxModelController.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>

namespace
{
wxString FromUtf8(const std::string& text)
{
    return LandweaveMFCUISDK::ShownText(text);
}
} // namespace

// No window exists yet after construction. The listeners may already fire, and Update and
// UpdateSubScenarioDetails then return early because m_Built is not set.
HxScenarioManagerDlg::HxScenarioManagerDlg(wxWindow* parent) : m_Parent(parent)
{
    // A model user interface gets the same load flow as the sub-scenario strips.
    m_Loader = [this](int group, wxWindow* dialogParent)
    {
        // The manager is looked up when the button is pressed, not when the loader is made, so a
        // later SetScenarioManager is followed.
        if (HxScenarioManager* manager = m_Presenter.GetManager())
            LoadSubScenarioWithDialog(*manager, group, dialogParent);
    };
    m_Presenter.SetListeners([this] { Update(); }, [this](int group) { UpdateSubScenarioDetails(group); });
    // The presenter calls m_Loader through this wrapper, so a loader assigned to the member later
    // is used without registering it again.
    m_Presenter.SetSubScenarioLoader(
        [this](int group)
        {
            if (m_Loader)
                m_Loader(group, this);
        });
    // False means the user gave up, which ends the asking loop in the presenter's New.
    showNewDialog = [](HxScenarioNewDlg& dialog)
    {
        return dialog.ShowModal() == wxID_OK;
    };
}

HxScenarioManagerDlg::~HxScenarioManagerDlg() = default;

bool HxScenarioManagerDlg::Create(wxWindow* parent)
{
    // A null parent falls back on the one given to the constructor. If the panel cannot be
    // created, OnInitDialog is not run and there are no controls.
    if (!wxPanel::Create(parent != nullptr ? parent : m_Parent, IDD, wxDefaultPosition, wxDefaultSize,
                         wxTAB_TRAVERSAL | wxNO_BORDER))
        return false;
    return OnInitDialog();
}

void HxScenarioManagerDlg::SetModelController(HxModelController& controller)
{
    SetScenarioManager(controller.GetScenarioManager());
}

// SetManager refreshes the presenter's own state but does not call the listeners, so the page has
// to redraw itself here. Before the controls are built there is nothing to redraw, and
// OnInitDialog will read the new manager's state.
void HxScenarioManagerDlg::SetScenarioManager(HxScenarioManager& manager)
{
    m_Presenter.SetManager(&manager);
    if (!m_Built)
        return;
    // The page was made before the controller came: its rows follow the controller's groups.
    CreateSubScenarioControls();
    SetupLayout();
    Update();
}

bool HxScenarioManagerDlg::OnInitDialog()
{
    m_ScenarioLabel = new wxStaticText(this, IDC_STATIC_SCENARIO, "Integrated scenario:");
    m_ScenarioList = new wxComboBox(this, IDC_COMBO_SCENARIO, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                    nullptr, wxCB_READONLY);
    m_New = new wxButton(this, IDC_NEW, "New...");
    m_Delete = new wxButton(this, IDC_DELETE_MASTER, "Delete");
    m_Details = new wxStaticBox(this, IDC_DETAILS, "Scenario details");
    m_DescriptionLabel = new wxStaticText(this, IDC_STATIC_DESCRIPTION, "Integrated scenario description:");
    m_Description = new wxTextCtrl(this, IDC_EDIT_DESCRIPTION, wxString(), wxDefaultPosition, wxDefaultSize,
                                   wxTE_MULTILINE);
    m_Manage = new wxButton(this, IDC_MANAGE_SUB_SCENARIOS, "Manage sub-scenarios...");

    m_ScenarioList->Bind(wxEVT_COMBOBOX_DROPDOWN, [this](wxCommandEvent&) { OnDropDown(); });
    m_ScenarioList->Bind(wxEVT_COMBOBOX_CLOSEUP, [this](wxCommandEvent&) { OnCloseUp(); });
    m_ScenarioList->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { OnScenarioChosen(); });
    m_Description->Bind(wxEVT_KILL_FOCUS,
                        [this](wxFocusEvent& event)
                        {
                            // The text control needs the focus event for its own handling, so it
                            // is passed on before the description is stored.
                            event.Skip();
                            OnDescriptionLeft();
                        });
    m_New->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNew(); });
    m_Delete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeleteMaster(); });
    m_Manage->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnManageSubScenarios(); });
    // The page is never closed by Enter or Escape.
    Bind(wxEVT_CHAR_HOOK,
         [](wxKeyEvent& event)
         {
             if (event.GetKeyCode() != WXK_ESCAPE)
                 event.Skip();
         });

    // Set once the fixed controls exist and before the first Update, which would otherwise return
    // at once and leave the page empty.
    m_Built = true;
    CreateSubScenarioControls();
    SetupLayout();
    Update();
    return true;
}

// Replaces the group rows with one label, name field and load button for each group of the
// presenter. SetupLayout must follow, because the new windows belong to no sizer yet.
void HxScenarioManagerDlg::CreateSubScenarioControls()
{
    for (Row& row : m_Rows)
    {
        row.label->Destroy();
        row.name->Destroy();
        row.load->Destroy();
    }
    m_Rows.clear();
    // The ids belonged to the destroyed buttons; a stale entry could send a reused id to the wrong
    // group.
    m_GroupOfId.clear();

    const int groups = m_Presenter.GetGroupCount();
    // The label column is as wide as the widest group label or word of the description label.
    int width = 0;
    int height = 0;
    // Keeps the largest width and height seen so far, in the description label's font.
    auto measure = [&](const std::string& text)
    {
        const wxSize size = m_DescriptionLabel->GetTextExtent(FromUtf8(text));
        width = std::max(width, size.GetWidth());
        height = std::max(height, size.GetHeight());
    };
    // Measuring the single words makes the column wide enough for the three-line form of the
    // description label, even when there are no groups.
    for (const char* word : {"Integrated", "scenario", "description:"})
        measure(word);
    for (int group = 0; group < groups; ++group)
        measure(m_Presenter.GetGroupLabel(group));
    int lines = 1;
    // With a column width of 110, a full label of 160 and a two-word part of 100, the label takes
    // two lines; at a text height of 15 its minimum height becomes 30.
    const std::string label = LandweaveMFCUISDK::HxScenarioManagerPresenter::ChooseDescriptionLabel(
        width, m_DescriptionLabel->GetTextExtent("Integrated scenario description:").GetWidth(),
        m_DescriptionLabel->GetTextExtent("Integrated scenario").GetWidth(), lines);
    m_DescriptionLabel->SetLabel(FromUtf8(label));
    m_DescriptionLabel->SetMinSize(wxSize(width, height * lines));

    wxWindow* previous = m_Description;
    for (int group = 0; group < groups; ++group)
    {
        Row row;
        row.label = new wxStaticText(this, wxID_ANY, FromUtf8(m_Presenter.GetGroupLabel(group)));
        row.label->SetMinSize(wxSize(width, height));
        row.name = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(75, 23),
                                  wxTE_READONLY | wxBORDER_SUNKEN);
        row.load = new wxButton(this, wxID_ANY, "Load...", wxDefaultPosition, wxSize(60, 23));
        // The buttons get generated ids, so this map is the only link from a click back to its
        // group.
        m_GroupOfId[row.load->GetId()] = group;
        row.load->Bind(wxEVT_BUTTON,
                       [this](wxCommandEvent& event) { OnSubScenarioLoad(m_GroupOfId.at(event.GetId())); });
        // New windows come last in the tab order, after the Manage button on the page. Chaining
        // each one behind the previous gives description, then label, name and button of row 0,
        // then row 1 and so on.
        row.label->MoveAfterInTabOrder(previous);
        row.name->MoveAfterInTabOrder(row.label);
        row.load->MoveAfterInTabOrder(row.name);
        previous = row.load;
        // The row holds plain pointers; the panel owns the windows, and they go either with it or
        // through Destroy on the next build.
        m_Rows.push_back(row);
    }
    // Without groups, previous is still the description field, so the button follows that
    // directly.
    m_Manage->MoveAfterInTabOrder(previous);
}

void HxScenarioManagerDlg::SetupLayout()
{
    // The outer sizers are made on the first call only, with m_RowsSizer as the mark. Later calls
    // replace just the row lines inside it.
    if (m_RowsSizer == nullptr)
    {
        auto* top = new wxBoxSizer(wxHORIZONTAL);
        top->Add(m_ScenarioLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
        top->Add(m_ScenarioList, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
        top->Add(m_New, 0, wxRIGHT, 5);
        top->Add(m_Delete, 0);

        auto* details = new wxStaticBoxSizer(m_Details, wxVERTICAL);
        auto* descriptionRow = new wxBoxSizer(wxHORIZONTAL);
        descriptionRow->Add(m_DescriptionLabel, 0, wxALIGN_TOP | wxRIGHT, 5);
        descriptionRow->Add(m_Description, 1, wxEXPAND);
        // The description row takes the spare height of the box, while the group rows below keep
        // their minimum height.
        details->Add(descriptionRow, 1, wxEXPAND | wxALL, 5);
        m_RowsSizer = new wxBoxSizer(wxVERTICAL);
        details->Add(m_RowsSizer, 0, wxEXPAND);

        auto* bottom = new wxBoxSizer(wxHORIZONTAL);
        bottom->AddStretchSpacer();
        bottom->Add(m_Manage, 0);

        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(top, 0, wxEXPAND | wxALL, 5);
        column->Add(details, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
        column->Add(bottom, 0, wxEXPAND | wxALL, 5);
        SetSizer(column);
    }
    // The rows of an earlier build have gone with their windows; their line sizers go now.
    m_RowsSizer->Clear(false);
    for (const Row& row : m_Rows)
    {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(row.label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
        line->Add(row.name, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
        line->Add(row.load, 0, wxALIGN_CENTER_VERTICAL);
        m_RowsSizer->Add(line, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    }
    Layout();
}

void HxScenarioManagerDlg::ShowList()
{
    LandweaveMFCUISDK::MFCUtils::FillComboBoxWithStrings(*m_ScenarioList, m_Presenter.GetItems(), true);
    // The index counts within the entries just filled in, so it is set last; -1 leaves the list
    // without a selection.
    m_ScenarioList->SetSelection(m_Presenter.GetSelection());
}

// Brings every control in line with the presenter. It changes no scenario, so handlers call it
// after each action, whether that action succeeded or was refused.
void HxScenarioManagerDlg::Update()
{
    if (!m_Built)
        return;
    // The presenter's rows follow the manager's groups; the page's rows follow them on the next build.
    if (GetRowCount() != m_Presenter.GetGroupCount())
    {
        CreateSubScenarioControls();
        SetupLayout();
    }
    ShowList();
    m_ScenarioList->Enable(m_Presenter.GetManager() != nullptr);
    m_New->Enable(m_Presenter.IsNewEnabled());
    m_Delete->Enable(m_Presenter.IsDeleteEnabled());
    m_Manage->Enable(m_Presenter.IsManageEnabled());
    LandweaveMFCUISDK::ShowInField(*m_Description, m_Presenter.GetDescription());
    m_Description->SetEditable(!m_Presenter.IsDescriptionReadOnly());
    for (int group = 0; group < GetRowCount(); ++group)
        UpdateSubScenarioDetails(group);
}

void HxScenarioManagerDlg::UpdateSubScenarioDetails(int group)
{
    // The page's rows and the presenter's groups can differ in number until the next Update
    // rebuilds them, so the index must lie within both.
    if (!m_Built || group < 0 || group >= GetRowCount() || group >= m_Presenter.GetGroupCount())
        return;
    Row& row = m_Rows[static_cast<std::size_t>(group)];
    // ChangeValue sends no text event, unlike SetValue.
    row.name->ChangeValue(FromUtf8(m_Presenter.GetRowName(group)));
    row.name->SetToolTip(FromUtf8(m_Presenter.GetRowTip(group)));
}

void HxScenarioManagerDlg::OnDropDown()
{
    // While the list is open, the presenter takes the "(modified)" entry out, as it is no scenario
    // one could load. The list is refilled only if something was removed.
    if (m_Presenter.OnDropDown())
        ShowList();
}

void HxScenarioManagerDlg::OnCloseUp()
{
    // A selection of -1 means the list was closed without a pick, and the presenter then puts the
    // "(modified)" entry back.
    if (m_Presenter.OnCloseUp(m_ScenarioList->GetSelection()))
        ShowList();
}

void HxScenarioManagerDlg::OnScenarioChosen()
{
    m_Presenter.Select(m_ScenarioList->GetSelection());
    // After a refused load this moves the list back to the scenario that is still active.
    Update();
}

void HxScenarioManagerDlg::OnDescriptionLeft()
{
    m_Presenter.DescriptionLeft(LandweaveMFCUISDK::FieldText(*m_Description));
}

void HxScenarioManagerDlg::OnNew()
{
    HxScenarioManager* manager = m_Presenter.GetManager();
    if (manager == nullptr)
        return;
    // Made once, outside the asking callback: after a failed creation the same dialog object is
    // shown again.
    HxScenarioNewDlg dialog(*manager, this);
    m_Presenter.New(
        [&](LandweaveMFCUISDK::HxScenarioManagerPresenter::NewScenario& input)
        {
            // The busy cursor of a previous failed try must go before the dialog waits for the
            // user again.
            m_Busy.reset();
            if (!showNewDialog(dialog))
                return false;
            input = {dialog.GetScenarioName(), dialog.GetScenarioDescription(), dialog.GetSubScenarioNames()};
            // Stays until the next question or until New returns, so it covers creating and saving
            // the scenario.
            m_Busy = std::make_unique<wxBusyCursor>();
            return true;
        });
    m_Busy.reset();
    Update();
}

void HxScenarioManagerDlg::OnDeleteMaster()
{
    m_Presenter.Delete();
    Update();
}

void HxScenarioManagerDlg::OnSubScenarioLoad(int group)
{
    m_Presenter.LoadSubScenario(group);
}

void HxScenarioManagerDlg::OnManageSubScenarios()
{
    m_Presenter.Manage(
        [this](const HxScenarioManager& manager)
            -> std::optional<LandweaveMFCUISDK::HxSubScenariosManagePresenter>
        {
            // The dialog makes the library's module current while it lives.
            HxSubScenariosManageDlg dialog(manager, this);
            if (dialog.ShowModal() != wxID_OK)
                return std::nullopt;
            // The result leaves as a value, since the dialog is destroyed when this callback
            // returns. An empty optional tells the presenter to change nothing.
            return dialog.GetPresenter();
        });
    Update();
}
