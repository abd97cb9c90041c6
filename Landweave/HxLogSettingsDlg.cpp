/*
 * Puts the map log's choices into controls, reads them back when an action button is pressed and
 * lets a presenter check and store them. The tree is filled once from the model's maps, and
 * m_Leaves pairs each map's tree item with the values read from its element, so later steps need
 * the model no more. The moments live in the presenter's ordered set; the moment buttons change
 * that set and then rebuild the list box from it. The caller's settings stay as they are until the
 * presenter accepts a button.
 */
#include "HxLogSettingsDlg.h"

#include "HxHostDialogs.h"

#include "LandweaveLib/HxTimeUtil.h"
#include "LandweaveMFCUISDK/HxCheckTreeCtrl.h"
#include "LandweaveMFCUISDK/HxFileBrowseCtrl.h"
#include "LandweaveMFCUISDK/HxShownText.h"
#include "LandweaveMFCUISDK/HxTimeDialogs.h"
#include "LandweaveMFCUISDK/HxTreeCtrlMapVisitor.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveSDK/HxMapElement.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxSimulationEngine.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>

using LandweaveMFCUISDK::Controls::HxFileBrowseCtrl;
using Presenter = HxLogSettingsPresenter;

namespace
{
/// Every map the model publishes, of every kind and role, may be logged.
constexpr unsigned AllMaps = HxTreeCtrlMapVisitor::RasterMaps | HxTreeCtrlMapVisitor::NetworkMaps |
                             HxTreeCtrlMapVisitor::CalculatedMaps | HxTreeCtrlMapVisitor::EditableMaps |
                             HxTreeCtrlMapVisitor::OtherMaps;

// Visits `item` first and then its whole subtree, siblings from first to last. The cookie is the
// state of one level's iteration, so each recursion has its own. `f` must not add or delete items
// while the walk runs.
void ForEachItem(const wxTreeCtrl& tree, const wxTreeItemId& item,
                 const std::function<void(const wxTreeItemId&)>& f)
{
    f(item);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk();
         child = tree.GetNextChild(item, cookie))
        ForEachItem(tree, child, f);
}
} // namespace

// The presenter is made before the controls, because the button states and the moments come from
// it. The body creates and lays out the controls, binds the handlers, fills the tree and puts the
// stored values in last.
HxLogSettingsDlg::HxLogSettingsDlg(wxWindow* parent, HxXvcLogMapVisitor::Settings& settings, bool logging,
                                   HxLandweaveProject& project)
    : wxDialog(parent, IDD, "Log settings"), m_Presenter(settings, logging), m_Project(project)
{
    auto* maps = new wxBoxSizer(wxVERTICAL);
    maps->Add(new wxStaticText(this, wxID_ANY, "Maps to log:"), 0, wxBOTTOM, 4);
    m_Tree = new HxTriStateCheckTreeCtrl(this, IDC_MAPS, wxDefaultPosition, wxSize(300, 340),
                                         wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE);
    maps->Add(m_Tree, 1, wxEXPAND);

    auto* namesBox = new wxStaticBoxSizer(wxVERTICAL, this, "File names");
    wxWindow* names = namesBox->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    // This control is made in two steps: the constructor takes the caption and the file filter,
    // and Create makes the window. Create has to run before the control goes into the sizer or
    // gets a file name.
    m_LogFile = new HxFileBrowseCtrl("Select XVC log file", HxFileBrowseCtrl::SaveFile,
                                     "XVC log files (*.log)|*.log||");
    m_LogFile->Create(names, IDC_LOG_FILE, wxDefaultPosition, wxSize(260, -1));
    m_SimulationName = new wxTextCtrl(names, IDC_SIMULATION_NAME);
    m_TimeFormat = new wxChoice(names, IDC_TIME_FORMAT);
    // The position in this list is the value that is stored: 0 is "Year", 1 is "Date" and 2 is
    // "Date and time". A new format belongs at the end, and the range test further down must grow
    // with it.
    for (const char* format : {"Year", "Date", "Date and time"})
        m_TimeFormat->Append(format);
    grid->Add(new wxStaticText(names, wxID_ANY, "XVC log file:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_LogFile, 1, wxEXPAND);
    grid->Add(new wxStaticText(names, wxID_ANY, "Simulation name:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_SimulationName, 1, wxEXPAND);
    grid->Add(new wxStaticText(names, wxID_ANY, "Time format:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_TimeFormat, 0);
    namesBox->Add(grid, 0, wxEXPAND | wxALL, 4);

    auto* momentsBox = new wxStaticBoxSizer(wxVERTICAL, this, "Log moments");
    wxWindow* moments = momentsBox->GetStaticBox();
    m_Moments =
        new wxListBox(moments, IDC_MOMENTS, wxDefaultPosition, wxSize(200, 150), 0, nullptr, wxLB_EXTENDED);
    auto* momentButtons = new wxBoxSizer(wxVERTICAL);
    momentButtons->Add(new wxButton(moments, IDC_ADD, "Add..."), 0, wxEXPAND | wxBOTTOM, 4);
    momentButtons->Add(new wxButton(moments, IDC_GENERATE, "Generate..."), 0, wxEXPAND | wxBOTTOM, 4);
    momentButtons->Add(new wxButton(moments, IDC_DELETE, "Delete"), 0, wxEXPAND | wxBOTTOM, 4);
    momentButtons->Add(new wxButton(moments, IDC_RESET, "Reset"), 0, wxEXPAND);
    auto* momentRow = new wxBoxSizer(wxHORIZONTAL);
    momentRow->Add(m_Moments, 1, wxEXPAND | wxRIGHT, 8);
    momentRow->Add(momentButtons, 0);
    momentsBox->Add(momentRow, 1, wxEXPAND | wxALL, 4);
    m_TurnOffAfterLast =
        new wxCheckBox(moments, IDC_TURN_OFF_AFTER_LAST, "Turn logging off after last log moment");
    momentsBox->Add(m_TurnOffAfterLast, 0, wxALL, 4);

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(namesBox, 0, wxEXPAND | wxBOTTOM, 8);
    right->Add(momentsBox, 1, wxEXPAND);

    auto* content = new wxBoxSizer(wxHORIZONTAL);
    content->Add(maps, 1, wxEXPAND | wxRIGHT, 10);
    content->Add(right, 0, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* turnOn = new wxButton(this, IDC_TURN_ON, "Turn logging on");
    auto* turnOff = new wxButton(this, IDC_TURN_OFF, "Turn logging off");
    auto* save = new wxButton(this, IDC_SAVE, "Save settings");
    // Both buttons follow the logging flag the presenter was given. "Turn logging on" has to wait
    // until FillTree has found out whether there are maps.
    turnOff->Enable(m_Presenter.IsTurnOffEnabled());
    save->Enable(m_Presenter.IsSaveEnabled());
    buttons->AddStretchSpacer();
    buttons->Add(turnOn, 0, wxLEFT, 6);
    buttons->Add(turnOff, 0, wxLEFT, 6);
    buttons->Add(save, 0, wxLEFT, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxLEFT, 6);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(content, 1, wxEXPAND | wxALL, 10);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    CentreOnParent();

    // One handler serves the three action buttons and tells them apart by their ids.
    for (int id : {IDC_TURN_ON, IDC_TURN_OFF, IDC_SAVE})
        Bind(wxEVT_BUTTON, &HxLogSettingsDlg::OnAction, this, id);
    Bind(wxEVT_BUTTON, &HxLogSettingsDlg::OnAdd, this, IDC_ADD);
    Bind(wxEVT_BUTTON, &HxLogSettingsDlg::OnGenerate, this, IDC_GENERATE);
    Bind(wxEVT_BUTTON, &HxLogSettingsDlg::OnDelete, this, IDC_DELETE);
    Bind(wxEVT_BUTTON, &HxLogSettingsDlg::OnReset, this, IDC_RESET);

    // This must come before "Turn logging on" is enabled, since it fills m_Leaves.
    FillTree(project);
    // Without a map to log, turning logging on could only end in the question that turns it off.
    turnOn->Enable(m_Presenter.IsTurnOnEnabled() && !m_Leaves.empty());

    if (!settings.logFile.empty())
        m_LogFile->SetFileName(LandweaveLib::File::HxFileName::FromLocalName(settings.logFile));
    LandweaveMFCUISDK::ShowInField(*m_SimulationName, settings.simulationName);
    // A stored value outside 0 to 2, for example 7 or -1, selects index 1. OnAction falls back to
    // the same index when nothing is selected.
    m_TimeFormat->SetSelection(settings.timeFormat >= 0 && settings.timeFormat <= 2 ? settings.timeFormat
                                                                                    : 1);
    m_TurnOffAfterLast->SetValue(settings.turnOffAfterLastMoment);
    RefillMoments();
}

// Works in a fixed order: add the maps, collect the leaves, tick the stored ones, expand, and last
// bind the guard on the root. It is meant to run once, from the constructor, as a second call
// would add further entries to m_Leaves.
void HxLogSettingsDlg::FillTree(HxLandweaveProject& project)
{
    const wxTreeItemId root = m_Tree->AddRoot("Entire model");
    HxWxMapTreeControl control(*m_Tree);
    HxTreeCtrlMapVisitor visitor(control, root.GetID(), HxTreeItemTemplate(), HxTreeItemTemplate(), AllMaps);
    project.GetModelController().TraverseMaps(visitor);

    // The element behind a leaf is read here, once: the tree keeps its address only.
    ForEachItem(*m_Tree, root,
                [this](const wxTreeItemId& item)
                {
                    // Each item, the root and the blocks included, gets a defined unchecked state
                    // before the stored maps are ticked, so that the states brought along start
                    // from the same point.
                    m_Tree->SetItemCheckState(item, HxBaseCheckTreeCtrl::CheckStateUnchecked);
                    const HxMapElement* element = HxWxMapTreeControl::GetElement(*m_Tree, item.GetID());
                    // Items without an element, such as the root, keep their check box but get no
                    // entry in m_Leaves.
                    if (element == nullptr)
                        return;
                    // The first part of the entry comes from the parent item and the rest from the
                    // element, so the leaves can be collected only after the traversal has hung
                    // them in the tree.
                    const wxTreeItemId parent = m_Tree->GetItemParent(item);
                    m_Leaves.emplace_back(
                        item, Presenter::MapItem{HxWxMapTreeControl::GetKey(*m_Tree, parent.GetID()),
                                                 element->GetID(), element->GetDisplayName()});
                });
    // A model without maps: one line that says so, without a box.
    if (m_Leaves.empty())
    {
        // This also removes the root that `root` refers to, so the function has to return here.
        // With m_Leaves empty nothing can count as ticked, and the constructor keeps "Turn logging
        // on" disabled.
        m_Tree->DeleteAllItems();
        m_Tree->AddRoot(NoMapsText);
        return;
    }
    // Ticking a map brings its block's and the root's states along.
    for (const auto& leaf : m_Leaves)
        if (m_Presenter.IsTicked(leaf.second) && !m_Tree->IsChecked(leaf.first))
            m_Tree->Toggle(leaf.first);

    ForEachItem(*m_Tree, root,
                [this](const wxTreeItemId& item)
                {
                    if (m_Tree->ItemHasChildren(item))
                        m_Tree->Expand(item);
                });
    // The root stays open: it is the tree's only way to its blocks.
    m_Tree->Bind(wxEVT_TREE_ITEM_COLLAPSING,
                 [this](wxTreeEvent& event)
                 {
                     if (event.GetItem() == m_Tree->GetRootItem())
                         event.Veto();
                 });
}

// Asks the tree for the present state of each leaf, so the result follows the tree's order and
// holds maps only. A ticked block or root counts through its maps and is not listed itself.
std::vector<HxLogSettingsPresenter::MapItem> HxLogSettingsDlg::GetTickedMaps() const
{
    std::vector<Presenter::MapItem> ticked;
    for (const auto& leaf : m_Leaves)
        if (m_Tree->IsChecked(leaf.first))
            ticked.push_back(leaf.second);
    return ticked;
}

// Writes the set in its ascending order, so that line n of the list is the n-th moment of the set.
// OnDelete relies on this match.
void HxLogSettingsDlg::RefillMoments()
{
    m_Moments->Clear();
    for (const boost::posix_time::ptime& moment : m_Presenter.Moments())
        m_Moments->Append(LandweaveMFCUISDK::ShownText(
            LandweaveLib::TimeUtil::ConvertTimeToString(moment, LandweaveLib::TimeUtil::TimeFormatDefault)));
}

// Takes all controls into one Input and leaves the verdict to the presenter. When Press answers
// true the settings are already stored, and the dialog only has to end. After a refusal the
// controls keep their content and just the focus may move.
void HxLogSettingsDlg::OnAction(wxCommandEvent& event)
{
    // "Save" is the remaining case, because the constructor binds just these three ids to the
    // handler.
    const Presenter::Button button = event.GetId() == IDC_TURN_ON    ? Presenter::TurnOn
                                     : event.GetId() == IDC_TURN_OFF ? Presenter::TurnOff
                                                                     : Presenter::Save;
    Presenter::Input input;
    const LandweaveLib::File::HxFileName logFile = m_LogFile->GetFileName();
    // A control without a file is passed on as an empty string, which is what the presenter tests
    // for.
    input.logFile = logFile.IsNoFile() ? std::string() : logFile.GetString();
    input.simulationName = LandweaveMFCUISDK::FieldText(*m_SimulationName);
    // With no selection wxChoice answers -1; index 1 is stored in its place.
    input.timeFormat = m_TimeFormat->GetSelection() >= 0 ? m_TimeFormat->GetSelection() : 1;
    input.turnOffAfterLastMoment = m_TurnOffAfterLast->GetValue();
    input.ticked = GetTickedMaps();
    Presenter::Focus focus = Presenter::NoFocus;
    if (m_Presenter.Press(button, input, focus))
    {
        EndModal(wxID_OK);
        return;
    }
    // NoFocus, as after a declined question, leaves the focus where it is.
    if (focus == Presenter::LogFileFocus)
        m_LogFile->GetEdit()->SetFocus();
    else if (focus == Presenter::SimulationNameFocus)
        m_SimulationName->SetFocus();
}

// Asks for a single time, limited to the simulation's start and end. A special value such as
// not_a_date_time is no moment and is dropped, and a time already in the set changes nothing.
void HxLogSettingsDlg::OnAdd(wxCommandEvent&)
{
    const HxSimulationEngine& engine = m_Project.GetSimulationEngine();
    LandweaveMFCUISDK::Dialogs::HxSetTimeDlg dialog(
        engine.GetSimulationStartTime(), engine.GetSimulationEndTime(), engine.GetSimulationTime(), this);
    dialog.Caption = "Add log moment";
    // The time is read only after wxID_OK, because the first test ends the condition for any other
    // result.
    if (HxHostDialogs::ShowModal(dialog) != wxID_OK || dialog.GetTime().is_special())
        return;
    m_Presenter.Moments().insert(dialog.GetTime());
    RefillMoments();
}

void HxLogSettingsDlg::OnGenerate(wxCommandEvent&)
{
    const HxSimulationEngine& engine = m_Project.GetSimulationEngine();
    LandweaveMFCUISDK::Dialogs::HxGenerateTimesDlg dialog(
        engine.GetSimulationStartTime(), engine.GetSimulationEndTime(), engine.GetSimulationTime(), this);
    dialog.Caption = "Generate log moments";
    if (HxHostDialogs::ShowModal(dialog) != wxID_OK)
        return;
    // Special values are skipped one by one, so the other times of the batch still go in. Times
    // the set already holds are not doubled.
    for (const boost::posix_time::ptime& time : dialog.GetTimes())
        if (!time.is_special())
            m_Presenter.Moments().insert(time);
    RefillMoments();
}

// Turns list positions into moments by counting along the ordered set, whose order the list shows.
void HxLogSettingsDlg::OnDelete(wxCommandEvent&)
{
    wxArrayInt selected;
    m_Moments->GetSelections(selected);
    // The moments are copied first and erased in a second loop, because erasing the element a
    // range-based loop stands on would invalidate its iterator. With positions 0 and 2 of four
    // moments selected, the first and third are copied, then erased, and two remain.
    std::vector<boost::posix_time::ptime> doomed;
    int index = 0;
    for (const boost::posix_time::ptime& moment : m_Presenter.Moments())
    {
        if (selected.Index(index) != wxNOT_FOUND)
            doomed.push_back(moment);
        ++index;
    }
    for (const boost::posix_time::ptime& moment : doomed)
        m_Presenter.Moments().erase(moment);
    RefillMoments();
}

// Drops the additions and deletions made since the dialog opened.
void HxLogSettingsDlg::OnReset(wxCommandEvent&)
{
    m_Presenter.ResetMoments();
    RefillMoments();
}
