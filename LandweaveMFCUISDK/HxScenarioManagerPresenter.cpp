/*
 * Keeps the state behind the scenario page without touching a widget: list entries, selection,
 * description, group rows and which actions are enabled. Update recomputes all of it from the
 * manager, and the actions end in Update wherever their result must be read back. Dialogs are
 * reached through callbacks handed in by the page, while loading, saving and marking the project
 * as changed go through application messages. Signals from the manager may arrive on any thread;
 * they are moved to the thread that constructed the presenter before any state is touched.
 */
#include "LandweaveMFCUISDK/HxScenarioManagerPresenter.h"

#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveMFCUISDK/HxWxHostWindow.h"
#include "LandweaveSDK/HxScenarioManager.h"

#include <exception>

namespace LandweaveMFCUISDK
{

namespace
{

void ShowError(const std::string& text)
{
    LandweaveLib::UI::ShowMessageBox(text, "", LandweaveLib::UI::MB_OK | LandweaveLib::UI::MB_ICONERROR);
}

// The text "a\r\nb" becomes "a\nb", so a difference in line ends alone does not count as an edited
// description.
std::string WithoutCarriageReturns(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        if (c != '\r')
            out += c;
    }
    return out;
}

} // namespace

const std::string HxScenarioManagerPresenter::ModifiedEntry = "(modified)";

// The constructing thread is remembered as the window thread, so the presenter must be made on the
// thread that runs the page.
HxScenarioManagerPresenter::HxScenarioManagerPresenter() : m_WindowThread(std::this_thread::get_id()) {}

HxScenarioManagerPresenter::~HxScenarioManagerPresenter()
{
    // A slot already queued for the window thread or running on a worker must find nothing.
    m_Relay.Cut();
    Disconnect();
}

void HxScenarioManagerPresenter::SetListeners(std::function<void()> onChanged,
                                              std::function<void(int)> onGroupChanged)
{
    m_OnChanged = std::move(onChanged);
    m_OnGroupChanged = std::move(onGroupChanged);
}

// The old manager is disconnected first, so its signals cannot refresh a state that now describes
// another one. Null is accepted and leaves an empty state with everything disabled. The listeners
// are not called.
void HxScenarioManagerPresenter::SetManager(HxScenarioManager* manager)
{
    Disconnect();
    m_Manager = manager;
    Connect();
    Update();
}

void HxScenarioManagerPresenter::Connect()
{
    if (m_Manager == nullptr)
        return;
    // The slots hold only the relay's state; they may outlive the connection on a worker's emission.
    auto changed = [this]
    {
        // The presenter's state is renewed before the listener runs, because the listener reads
        // it.
        Update();
        if (m_OnChanged)
            m_OnChanged();
    };
    auto groupChanged = [this](int group)
    {
        UpdateSubScenarioDetails(group);
        if (m_OnGroupChanged)
            m_OnGroupChanged(group);
    };
    auto direct = m_Relay.Direct(changed);
    auto directGroup = m_Relay.DirectWith<int>(groupChanged);
    // Copied so that the slots can compare threads without reaching into the presenter, which may
    // be gone by then.
    const std::thread::id windowThread = m_WindowThread;
    m_ActiveConnection = m_Manager->m_SignalActiveScenarioChanged.connect(
        [direct, windowThread]
        {
            if (std::this_thread::get_id() == windowThread)
                direct();
            else
                HxWxHostWindow::CallOnWindowThread(direct);
        });
    m_SubConnection = m_Manager->m_SignalSubScenarioChanged.connect(
        [directGroup, windowThread](int group)
        {
            // On the window thread the change takes effect at once. From a worker it is queued,
            // with the group number captured by value because the call runs after the slot has
            // returned.
            if (std::this_thread::get_id() == windowThread)
                directGroup(group);
            else
                HxWxHostWindow::CallOnWindowThread([directGroup, group] { directGroup(group); });
        });
}

void HxScenarioManagerPresenter::Disconnect()
{
    m_ActiveConnection.disconnect();
    m_SubConnection.disconnect();
}

// Starts from the empty, disabled state, so an early return without a manager leaves nothing of
// the previous one behind.
void HxScenarioManagerPresenter::Update()
{
    m_Items.clear();
    m_Selection = -1;
    m_Modified = false;
    m_DeleteEnabled = false;
    m_Description.clear();
    m_DescriptionReadOnly = true;
    m_Rows.clear();
    if (m_Manager == nullptr)
        return;

    const int count = m_Manager->GetMasterScenarioCount();
    const HxScenarioManager::MasterScenario* active = nullptr;
    for (int i = 0; i < count; ++i)
    {
        const auto& master = m_Manager->GetMasterScenario(i);
        m_Items.push_back(master.GetName());
        // The active scenario is recognised by its address, not by its name, so GetMasterScenario
        // and GetActiveScenario must refer to the same stored object.
        if (count > 0 && &master == &m_Manager->GetActiveScenario())
        {
            m_Selection = i;
            active = &master;
        }
    }
    m_Modified = m_Manager->IsActiveScenarioModified(false);
    // The extra entry stands behind the real scenarios: with three of them it gets index 3 and is
    // selected. A selection at or above the scenario count therefore means "modified".
    if (m_Modified)
    {
        m_Items.push_back(ModifiedEntry);
        m_Selection = static_cast<int>(m_Items.size()) - 1;
    }
    const bool readOnly = active != nullptr && active->IsReadOnly();
    // Deleting needs an unmodified, writable active scenario and at least one other, so the last
    // one cannot be removed.
    m_DeleteEnabled = !m_Modified && active != nullptr && !readOnly && count > 1;
    if (active != nullptr && !m_Modified)
        m_Description = active->GetDescription();
    m_DescriptionReadOnly = active == nullptr || m_Modified || readOnly;

    m_Rows.resize(static_cast<std::size_t>(m_Manager->GetParameterGroupCount()));
    for (int group = 0; group < GetGroupCount(); ++group)
        UpdateSubScenarioDetails(group);
}

void HxScenarioManagerPresenter::UpdateSubScenarioDetails(int group)
{
    if (m_Manager == nullptr || group < 0 || group >= GetGroupCount())
        return;
    Row& row = m_Rows[static_cast<std::size_t>(group)];
    const auto& active = m_Manager->GetActiveSubScenario(group);
    // The row shows "(modified)" in place of the name, while the tip still tells which
    // sub-scenario the changes started from.
    row.name = m_Manager->IsActiveSubScenarioModified(group) ? ModifiedEntry : active.GetName();
    row.tip = active.GetName() + ":\n" + active.GetDescription();
}

// Needs a manager to be set and a valid group number.
std::string HxScenarioManagerPresenter::GetGroupLabel(int group) const
{
    return m_Manager->GetParameterGroupName(group) + " sub-scenario:";
}

// Picks the form with the fewest lines that fits the width and reports the line count for the
// label's height. The last form is not checked, so the caller must make the column at least as
// wide as the longest word.
std::string HxScenarioManagerPresenter::ChooseDescriptionLabel(int width, int oneLineWidth, int twoLineWidth,
                                                               int& lines)
{
    if (width >= oneLineWidth)
    {
        lines = 1;
        return "Integrated scenario description:";
    }
    if (width >= twoLineWidth)
    {
        lines = 2;
        return "Integrated scenario\ndescription:";
    }
    lines = 3;
    return "Integrated\nscenario\ndescription:";
}

bool HxScenarioManagerPresenter::OnDropDown()
{
    // With three scenarios, only a selection of 3 or more can be the extra entry; a lower one is a
    // real scenario and stays. m_Modified is left set, as OnCloseUp needs it to restore the entry.
    if (m_Manager == nullptr || m_Selection < m_Manager->GetMasterScenarioCount() || m_Items.empty() ||
        m_Items.back() != ModifiedEntry)
        return false;
    m_Items.pop_back();
    m_Selection = -1;
    return true;
}

bool HxScenarioManagerPresenter::OnCloseUp(int selection)
{
    // An index of 0 or more is a real pick and is left to Select.
    if (m_Manager == nullptr || selection >= 0 || !m_Modified)
        return false;
    // The entry may still be there if OnDropDown did not remove it; it must not appear twice.
    if (m_Items.empty() || m_Items.back() != ModifiedEntry)
        m_Items.push_back(ModifiedEntry);
    m_Selection = static_cast<int>(m_Items.size()) - 1;
    return true;
}

void HxScenarioManagerPresenter::Select(int index)
{
    if (m_Manager == nullptr)
        return;
    // An index outside the scenarios, such as that of the "(modified)" entry, and a refused load
    // both end in Update, which restores the true selection. After a successful load nothing is
    // recomputed here.
    if (index < 0 || index >= m_Manager->GetMasterScenarioCount() ||
        !HxSendLandweaveMessage::LoadMasterScenario(index))
        Update();
}

void HxScenarioManagerPresenter::DescriptionLeft(const std::string& text)
{
    if (m_Manager == nullptr || m_DescriptionReadOnly || m_Manager->GetMasterScenarioCount() == 0)
        return;
    const std::string description = WithoutCarriageReturns(text);
    auto& active = m_Manager->GetActiveScenario();
    // Leaving the field without an edit must not mark the project as changed.
    if (description == active.GetDescription())
        return;
    active.SetDescription(description);
    m_Description = description;
    HxSendLandweaveMessage::SetModified();
    HxPostLandweaveMessage::UpdateScenarioList();
}

// Asks again after each failed creation, until a scenario is made or the user cancels. A cancel
// changes nothing.
void HxScenarioManagerPresenter::New(const NewAsker& ask)
{
    if (m_Manager == nullptr)
        return;
    NewScenario input;
    while (ask(input))
    {
        try
        {
            // Taken before the creation: with three scenarios, the new one is saved as position 3.
            // This relies on new scenarios being appended.
            const int position = m_Manager->GetMasterScenarioCount();
            m_Manager->CreateMasterScenario(input.name, input.description, input.subScenarioNames);
            // A failed save does not undo the creation. The user is told, and the scenario stays
            // in the manager and counts as a change.
            if (!HxSendLandweaveMessage::SaveMasterScenario(position))
                ShowError("Cannot write integrated scenario to project file.\nPlease save your project by "
                          "pressing the 'Save' button in the tool bar.");
            HxSendLandweaveMessage::SetModified();
            HxPostLandweaveMessage::UpdateScenarioList();
            Update();
            return;
        }
        catch (const std::exception& error)
        {
            ShowError(error.what());
        }
        catch (...)
        {
            ShowError("Error: unhandled exception.");
        }
    }
}

void HxScenarioManagerPresenter::Delete()
{
    // The state may be stale when a signal is still on its way: the enabling rule is checked again.
    Update();
    if (!m_DeleteEnabled)
        return;
    try
    {
        // The rule just checked guarantees a manager and no "(modified)" entry, so the selection
        // is the index of the active scenario.
        m_Manager->DeleteMasterScenario(m_Selection);
    }
    catch (const std::exception& error)
    {
        ShowError(error.what());
        Update();
        return;
    }
    HxSendLandweaveMessage::SetModified();
    HxPostLandweaveMessage::UpdateScenarioList();
    Update();
}

void HxScenarioManagerPresenter::LoadSubScenario(int group)
{
    if (m_Manager != nullptr && group >= 0 && group < GetGroupCount() && m_Loader)
        m_Loader(group);
}

void HxScenarioManagerPresenter::Manage(const ManageAsker& ask)
{
    if (!IsManageEnabled())
        return;
    // The callback sees the manager as const; the edits are only collected there and are applied
    // after the user has confirmed.
    const std::optional<HxSubScenariosManagePresenter> result = ask(*m_Manager);
    if (!result)
        return;
    try
    {
        result->Apply(*m_Manager);
    }
    catch (const std::exception& error)
    {
        ShowError(error.what());
    }
    // Also reached when Apply threw, so the project is marked as changed and the state read again
    // in either case.
    HxSendLandweaveMessage::SetModified();
    Update();
}

} // namespace LandweaveMFCUISDK
