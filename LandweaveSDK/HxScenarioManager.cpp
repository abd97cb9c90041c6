/*
 * Keeps alternative sets of port values per parameter group and switches the ports between them.
 * An initialised port that matches a group's patterns has a base value; the active sub-scenario's
 * value overrides it, and an unsaved change overrides both. Edits seen on connected ports gather
 * as unsaved changes until they are saved, discarded or replaced by a load. An integrated scenario
 * picks one sub-scenario per group by pointer into that group's list, so code that resizes such a
 * list must turn the pointers into indices before and back afterwards. Groups must exist before
 * their ports are initialised, or the ports stay unmanaged.
 */
#include "LandweaveSDK/HxScenarioManager.h"
#include "LandweaveSDK/HxInterfacePortBase.h"
#include "LandweaveSDK/HxLandweaveSDKException.h"
#include "LandweaveSDK/HxVarMemento.h"

#include <sigc++/adaptors/bind.h>
#include <sigc++/functors/mem_fun.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace
{
const char* const ScenarioManagerSourceFile = "ScenarioManager";

[[noreturn]] void ThrowScenarioError(int line, int code, const std::string& text)
{
    throw HxLandweaveSDKException(ScenarioManagerSourceFile, line, code, text);
}

/// The first delta of `deltas` that belongs to `port`; null when there is none.
template <class Deltas>
auto FindDelta(Deltas& deltas, const HxInterfacePortBase* port) -> decltype(&deltas[0])
{
    // Delta's own comparison decides: a live delta matches by address, a detached one by block and
    // port name. A null `port` matches neither kind. The result is const or not as the container
    // is, and holds only until the list moves its elements.
    for (auto& delta : deltas)
    {
        if (delta == port)
            return &delta;
    }
    return nullptr;
}

using PortKey = std::pair<std::string, std::string>;

PortKey KeyOf(const HxInterfacePortBase& port)
{
    return PortKey(port.GetModelBlockName(), port.GetName());
}
} // namespace

// Delta

HxScenarioManager::Delta::Delta(HxVarMemento& memento, HxInterfacePortBase& port)
    : memento(&memento), port(&port)
{
}

HxScenarioManager::Delta::Delta(std::shared_ptr<HxVarMemento> memento, HxInterfacePortBase* port)
    : memento(std::move(memento)), port(port)
{
}

// While a port is set only its address counts, so another port with the same block and name is not
// taken for it. A detached delta falls back to the names it kept.
bool HxScenarioManager::Delta::operator==(const HxInterfacePortBase* other) const
{
    return port != nullptr ? port == other : IsEqualPort(other);
}

bool HxScenarioManager::Delta::IsEqualPort(const HxInterfacePortBase* other) const
{
    return other != nullptr && other->GetModelBlockName() == portKey.first &&
           other->GetName() == portKey.second;
}

// Shows this value in its port. While SetMemento runs, `*guard` holds the port, which lets
// OnCachedValueChanged tell the manager's own change from an edit. `port` must not be null, so
// callers test it first; `guard` may be null.
void HxScenarioManager::Delta::Restore(HxInterfacePortBase** guard) const
{
    struct Reset
    {
        HxInterfacePortBase** guard;
        ~Reset()
        {
            // Done in a destructor so that the guard is cleared even when SetMemento throws; left
            // set, it would keep later edits of that port from being recorded.
            if (guard != nullptr)
                *guard = nullptr;
        }
    } reset{guard};
    if (guard != nullptr)
        *guard = port;
    port->SetMemento(*memento);
}

void HxScenarioManager::Delta::Detach()
{
    if (port == nullptr)
        return;
    portKey = KeyOf(*port);
    port = nullptr;
}

void HxScenarioManager::Delta::Bind(HxInterfacePortBase& newPort)
{
    port = &newPort;
    portKey = PortKey();
}

// Construction

HxScenarioManager::HxScenarioManager() : m_ActiveScenario(-1), m_PortBeingSet(nullptr) {}

sigc::signal<HxScenarioManager*>& HxScenarioManager::SignalGetScenarioManager()
{
    static sigc::signal<HxScenarioManager*> signal;
    return signal;
}

// Starts empty and lets CopyFrom fill it. The scenario signals are not copied, so listeners of
// `other` are not called by the copy.
HxScenarioManager::HxScenarioManager(const HxScenarioManager& other)
    : HxInterfacePortMediator(other), sigc::trackable(), m_ActiveScenario(-1), m_PortBeingSet(nullptr)
{
    CopyFrom(other);
}

HxScenarioManager& HxScenarioManager::operator=(const HxScenarioManager& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

HxScenarioManager::~HxScenarioManager()
{
    DisconnectPorts();
}

// Takes over the scenario data of `other` for the same live ports. Deltas copy a shared pointer,
// so both managers refer to the same memento objects until one of them puts a new memento in its
// delta.
void HxScenarioManager::CopyFrom(const HxScenarioManager& other)
{
    DisconnectPorts();
    m_BaseDeltas = other.m_BaseDeltas;
    m_ParameterGroups = other.m_ParameterGroups;
    m_MasterScenarios = other.m_MasterScenarios;
    m_ActiveSubScenarios = other.m_ActiveSubScenarios;
    m_ActiveScenario = other.m_ActiveScenario;
    m_PortBeingSet = nullptr;
    // The copied pointers still point into the lists of `other`. Turning them into positions there
    // and back into pointers here makes them refer to this manager's own sub-scenarios.
    for (std::size_t g = 0; g < m_ParameterGroups.size(); ++g)
        RestoreSubScenarioPointers(static_cast<int>(g), other.StoreSubScenarioIndices(static_cast<int>(g)));
    for (const Delta& base : m_BaseDeltas)
    {
        if (base.port == nullptr)
            continue;
        const int group = GetParameterGroupIndex(*base.port);
        if (group >= 0)
            Connect(*base.port, group);
    }
    WatchStoredPorts();
}

// A stored value may point at a port that has no base value and so got no connection from Connect.
// Its destruction must be noticed too, or the delta would keep a dangling pointer.
void HxScenarioManager::WatchStoredPorts()
{
    for (ParameterGroup& group : m_ParameterGroups)
    {
        for (SubScenario& subScenario : group.subScenarios)
        {
            for (Delta& delta : subScenario.m_Deltas)
            {
                if (delta.port != nullptr)
                    Watch(*delta.port);
            }
        }
        for (Delta& delta : group.unsavedChanges)
        {
            if (delta.port != nullptr)
                Watch(*delta.port);
        }
    }
}

void HxScenarioManager::Watch(HxInterfacePortBase& port)
{
    if (!m_WatchedPorts.insert(&port).second)
        return;
    m_PortConnections.push_back(
        port.m_Destroyed.connect(sigc::mem_fun(*this, &HxScenarioManager::OnInterfacePortDestroyed)));
}

// The group index is bound into the slot and fixed for the life of the connection. It stays right
// because groups are appended at the end, or replaced only after DisconnectPorts.
void HxScenarioManager::Connect(HxInterfacePortBase& port, int group)
{
    Watch(port);
    m_ValueConnections.emplace_back(
        &port, port.ConnectToCachedValueChanged(
                   sigc::bind(sigc::mem_fun(*this, &HxScenarioManager::OnCachedValueChanged), &port, group)));
}

void HxScenarioManager::DisconnectPorts()
{
    // A connection whose port is gone has already ended; disconnecting it again does nothing.
    for (auto& [port, connection] : m_ValueConnections)
    {
        // Membership in the watched set shows that the port still exists, since
        // OnInterfacePortDestroyed takes it out. Only then may `port` be dereferenced, which is
        // why the set is cleared last.
        if (m_WatchedPorts.count(port) != 0)
            port->DisconnectCachedValueChanged(connection);
        else
            connection.disconnect();
    }
    m_ValueConnections.clear();
    for (sigc::connection& connection : m_PortConnections)
        connection.disconnect();
    m_PortConnections.clear();
    m_WatchedPorts.clear();
}

// A negative value cast to size_t would become a huge position, which `operator[]` does not check.
// The upper bound is not tested here.
std::size_t HxScenarioManager::Index(int index)
{
    if (index < 0)
        throw std::out_of_range("Negative scenario index.");
    return static_cast<std::size_t>(index);
}

// Queries

const HxScenarioManager::MasterScenario& HxScenarioManager::GetActiveScenario() const
{
    if (m_ActiveScenario < 0 || m_ActiveScenario >= GetMasterScenarioCount())
        throw std::logic_error("There is no active integrated scenario.");
    return m_MasterScenarios[static_cast<std::size_t>(m_ActiveScenario)];
}

HxScenarioManager::MasterScenario& HxScenarioManager::GetActiveScenario()
{
    return const_cast<MasterScenario&>(static_cast<const HxScenarioManager&>(*this).GetActiveScenario());
}

const HxScenarioManager::SubScenario& HxScenarioManager::GetActiveSubScenario(int group) const
{
    return *m_ActiveSubScenarios.at(Index(group));
}

bool HxScenarioManager::IsActiveSubScenarioModified(int group) const
{
    return !Group(group).unsavedChanges.empty();
}

// Compares which sub-scenarios are chosen, by address and not by value. If the active integrated
// scenario chooses {A, C} and {A, D} are in use, the second group differs and the result is true.
// Without groups or integrated scenarios the answer is false, before GetActiveScenario could
// throw.
bool HxScenarioManager::IsActiveScenarioModified(bool ignoreUnsavedChanges) const
{
    if (m_ParameterGroups.empty() || m_MasterScenarios.empty())
        return false;
    const MasterScenario& active = GetActiveScenario();
    for (std::size_t g = 0; g < m_ParameterGroups.size(); ++g)
    {
        if (active.m_SubScenarios[g] != m_ActiveSubScenarios[g])
            return true;
        if (!ignoreUnsavedChanges && !m_ParameterGroups[g].unsavedChanges.empty())
            return true;
    }
    return false;
}

const HxScenarioManager::SubScenario& HxScenarioManager::GetSubScenario(int group, int index) const
{
    return Group(group).subScenarios.at(Index(index));
}

HxScenarioManager::SubScenario& HxScenarioManager::GetSubScenario(int group, int index)
{
    return Group(group).subScenarios.at(Index(index));
}

// The pointers refer to elements of the group's list, so they stop being valid when
// SaveSubScenario adds a sub-scenario or DeleteSubScenario removes one.
std::vector<HxScenarioManager::SubScenario*> HxScenarioManager::GetSubScenarios(int group)
{
    std::vector<SubScenario*> result;
    for (SubScenario& subScenario : Group(group).subScenarios)
        result.push_back(&subScenario);
    return result;
}

std::vector<const HxScenarioManager::SubScenario*> HxScenarioManager::GetSubScenarios(int group) const
{
    std::vector<const SubScenario*> result;
    for (const SubScenario& subScenario : Group(group).subScenarios)
        result.push_back(&subScenario);
    return result;
}

// Compares up to the first `*` on either side and ignores whatever follows it: "Pump*" matches
// "Pump12", and so does "Pu*x". Without a star both must be equal in full. A final star may also
// stand for nothing, as in "Pump" and "Pump*".
bool HxScenarioManager::IsWildcardMatch(const std::string& a, const std::string& b)
{
    std::size_t i = 0;
    for (;; ++i)
    {
        const bool aEnds = i == a.size();
        const bool bEnds = i == b.size();
        if (aEnds && bEnds)
            return true;
        if (aEnds)
            return b[i] == '*';
        if (bEnds)
            return a[i] == '*';
        if (a[i] == '*' || b[i] == '*')
            return true;
        if (a[i] != b[i])
            return false;
    }
}

// Strings that meet a `*` before they differ count as equal, so neither "Pump" nor "Pump*" comes
// before the other, while "Pa" comes before "Pu*". Characters compare as signed, which puts bytes
// from 0x80 up before ASCII.
bool HxScenarioManager::IsWildcardBefore(const std::string& a, const std::string& b)
{
    for (std::size_t i = 0;; ++i)
    {
        const bool aEnds = i == a.size();
        const bool bEnds = i == b.size();
        if (aEnds)
            return !bEnds && b[i] != '*';
        if (bEnds)
            return false;
        const auto ca = static_cast<signed char>(a[i]);
        const auto cb = static_cast<signed char>(b[i]);
        if (ca == '*' || cb == '*')
            return false;
        if (ca != cb)
            return ca < cb;
    }
}

// Block and port name must both match within the same pattern. Groups are searched in order, so a
// port that fits several belongs to the first; -1 means that no group covers it.
int HxScenarioManager::GetParameterGroupIndex(const HxInterfacePortBase& port) const
{
    const std::string& blockName = port.GetModelBlockName();
    const std::string& portName = port.GetName();
    for (std::size_t g = 0; g < m_ParameterGroups.size(); ++g)
    {
        for (const ParameterPattern& pattern : m_ParameterGroups[g].parameterPatterns)
        {
            // Equivalence under the wildcard order is the wildcard match of the block name.
            if (IsWildcardMatch(pattern.first, blockName) && IsWildcardMatch(pattern.second, portName))
                return static_cast<int>(g);
        }
    }
    return -1;
}

// Refuses the word "modified" in any letter case and with surrounding brackets, quotes or blanks:
// "(Modified)" is trimmed and lowered to "modified" and fails, while "Modified 2" passes. A name
// with nothing left after trimming is accepted.
bool HxScenarioManager::IsValidScenarioName(const std::string& name)
{
    static const std::string trimmed = "(){}[]<>'\" \t";
    const std::size_t first = name.find_first_not_of(trimmed);
    if (first == std::string::npos)
        return true;
    const std::size_t last = name.find_last_not_of(trimmed);
    std::string core = name.substr(first, last - first + 1);
    for (char& c : core)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return core != "modified";
}

// Keeping sub-scenario references

std::vector<int> HxScenarioManager::StoreSubScenarioIndices(int group) const
{
    // The result has one position per integrated scenario, in their order, and the active
    // sub-scenario's position last. A pointer that is not in the list becomes -1. With
    // sub-scenarios A and B, two integrated scenarios on B and A, and B active, it is {1, 0, 1}.
    const std::vector<SubScenario>& list = Group(group).subScenarios;
    auto indexOf = [&list](const SubScenario* subScenario)
    {
        for (std::size_t i = 0; i < list.size(); ++i)
        {
            if (&list[i] == subScenario)
                return static_cast<int>(i);
        }
        return -1;
    };
    std::vector<int> indices;
    for (const MasterScenario& master : m_MasterScenarios)
        indices.push_back(indexOf(master.m_SubScenarios.at(Index(group))));
    indices.push_back(indexOf(m_ActiveSubScenarios.at(Index(group))));
    return indices;
}

// Counterpart of StoreSubScenarioIndices, to be called once the list has its final storage. No
// integrated scenario may be added or removed in between, since `indices` is matched to them by
// position. An index of -1 becomes a null pointer.
void HxScenarioManager::RestoreSubScenarioPointers(int group, const std::vector<int>& indices)
{
    std::vector<SubScenario>& list = Group(group).subScenarios;
    auto at = [&list](int index)
    {
        return index >= 0 ? &list.at(static_cast<std::size_t>(index)) : nullptr;
    };
    for (std::size_t m = 0; m < m_MasterScenarios.size(); ++m)
        m_MasterScenarios[m].m_SubScenarios[Index(group)] = at(indices.at(m));
    m_ActiveSubScenarios[Index(group)] = at(indices.back());
}

// Changes

bool HxScenarioManager::AddParameterGroup(const std::string& name,
                                          const std::vector<ParameterPattern>& parameters,
                                          const std::string& subScenarioName,
                                          const std::string& subScenarioDescription, bool readOnly,
                                          bool baseline)
{
    // Group names are unique; a repeated name is refused before anything is changed.
    for (const ParameterGroup& group : m_ParameterGroups)
    {
        if (group.groupName == name)
            return false;
    }
    ParameterGroup group;
    group.groupName = name;
    for (const ParameterPattern& pattern : parameters)
    {
        // Inserted after every pattern it does not come before, as a multimap inserts equal keys.
        auto at = std::find_if(group.parameterPatterns.begin(), group.parameterPatterns.end(),
                               [&pattern](const ParameterPattern& existing)
                               { return IsWildcardBefore(pattern.first, existing.first); });
        group.parameterPatterns.insert(at, pattern);
    }
    SubScenario subScenario(readOnly, baseline);
    subScenario.m_Name = subScenarioName;
    subScenario.m_Description = subScenarioDescription;
    group.subScenarios.push_back(subScenario);

    // Growing the list of groups moves each group's sub-scenario list with its buffer, so pointers
    // into the lists stay valid.
    m_ParameterGroups.push_back(std::move(group));
    SubScenario* first = &m_ParameterGroups.back().subScenarios.front();
    // The new group's only sub-scenario is its active one and every master scenario's choice, so that
    // each group keeps one entry per master scenario and one active sub-scenario.
    m_ActiveSubScenarios.push_back(first);
    for (MasterScenario& master : m_MasterScenarios)
        master.m_SubScenarios.push_back(first);
    return true;
}

// Moves the group's ports from what they show now to `target`, setting only those that differ. `a`
// holds the present overrides of base, `b` the wanted ones. With a = {X: 5, Y: 2} and b = {Y: 2,
// Z: 7}, X goes back to its base value, Y is left alone and Z is set to 7. The active pointer is
// not changed here; callers do that afterwards, because the old one is needed to build `a`.
void HxScenarioManager::LoadSubScenario(int group, SubScenario& target)
{
    ParameterGroup& parameterGroup = Group(group);
    using Ordered = std::map<PortKey, const Delta*>;
    // Detached values have no port to be shown in; they are left alone.
    auto add = [](Ordered& set, const std::vector<Delta>& deltas)
    {
        for (const Delta& delta : deltas)
        {
            if (delta.port != nullptr)
                set.emplace(KeyOf(*delta.port), &delta);
        }
    };
    // Unsaved changes go in first: emplace keeps an entry that is already there, so they win over
    // the active sub-scenario's value for the same port.
    Ordered a;
    add(a, parameterGroup.unsavedChanges);
    add(a, m_ActiveSubScenarios.at(Index(group))->m_Deltas);
    Ordered b;
    add(b, target.m_Deltas);

    auto restoreBase = [this](const Delta& delta)
    {
        if (const Delta* base = FindDelta(m_BaseDeltas, delta.port); base != nullptr && base->port != nullptr)
            base->Restore(&m_PortBeingSet);
    };
    auto ia = a.begin();
    auto ib = b.begin();
    while (ia != a.end() || ib != b.end())
    {
        // Both maps are sorted by the same key, so the smaller key in front is missing from the
        // other map. Here that is a port which `target` does not override.
        if (ib == b.end() || (ia != a.end() && ia->first < ib->first))
        {
            restoreBase(*ia->second);
            ++ia;
        }
        else if (ia == a.end() || ib->first < ia->first)
        {
            ib->second->Restore(&m_PortBeingSet);
            ++ib;
        }
        else
        {
            if (!(*ib->second == ia->second->memento))
                ib->second->Restore(&m_PortBeingSet);
            ++ia;
            ++ib;
        }
    }
    // Cleared only now, as `a` points into this list during the merge.
    parameterGroup.unsavedChanges.clear();
}

void HxScenarioManager::LoadSubScenario(int group, int index)
{
    SubScenario& target = GetSubScenario(group, index);
    LoadSubScenario(group, target);
    m_ActiveSubScenarios[Index(group)] = &target;
    UpdateActiveScenario();
    m_SignalSubScenarioChanged.emit(group);
}

// Puts each changed port back to the active sub-scenario's value or, where that has none with a
// live port, to the base value. A detached change has no port to reset and is just dropped. No
// signal is emitted here.
void HxScenarioManager::DiscardUnsavedChanges(int group)
{
    ParameterGroup& parameterGroup = Group(group);
    const SubScenario& active = *m_ActiveSubScenarios.at(Index(group));
    for (const Delta& unsaved : parameterGroup.unsavedChanges)
    {
        if (unsaved.port == nullptr)
            continue;
        const Delta* stored = FindDelta(active.m_Deltas, unsaved.port);
        if (stored == nullptr || stored->port == nullptr)
            stored = FindDelta(m_BaseDeltas, unsaved.port);
        if (stored != nullptr && stored->port != nullptr)
            stored->Restore(&m_PortBeingSet);
    }
    parameterGroup.unsavedChanges.clear();
}

HxScenarioManager::SubScenario* HxScenarioManager::SaveSubScenario(int group, const std::string& name,
                                                                   const std::string& description,
                                                                   bool makeActive)
{
    // Stores the active sub-scenario's values overlaid with the unsaved changes under `name`. If a
    // read-only sub-scenario has that name the result is null and nothing has changed. The unsaved
    // changes are used up even when `makeActive` is false; such a caller sets the active pointer
    // itself, as SaveMasterScenario does.
    ParameterGroup& parameterGroup = Group(group);
    std::vector<SubScenario>& list = parameterGroup.subScenarios;
    SubScenario* target = nullptr;
    for (SubScenario& subScenario : list)
    {
        if (subScenario.m_Name == name)
        {
            if (subScenario.m_ReadOnly)
                return nullptr;
            target = &subScenario;
            break;
        }
    }
    if (target == nullptr)
    {
        // push_back may move the list's elements, so the pointers held by integrated scenarios and
        // by the active list are carried across as indices. `target` and `active` are read only
        // afterwards for the same reason.
        const std::vector<int> indices = StoreSubScenarioIndices(group);
        list.push_back(SubScenario(false, false));
        RestoreSubScenarioPointers(group, indices);
        target = &list.back();
    }
    target->m_Name = name;
    target->m_Description = description;
    const SubScenario* active = m_ActiveSubScenarios[Index(group)];
    // Saving under another name replaces all that an existing target held by the active values.
    // Saving onto the active one keeps its values and only merges in the changes.
    if (target != active)
        target->m_Deltas = active->m_Deltas;
    for (const Delta& unsaved : parameterGroup.unsavedChanges)
    {
        if (Delta* stored = FindDelta(target->m_Deltas, unsaved.port);
            stored != nullptr && unsaved.port != nullptr)
            stored->memento = unsaved.memento;
        else
            target->m_Deltas.push_back(unsaved);
    }
    parameterGroup.unsavedChanges.clear();
    if (makeActive)
    {
        m_ActiveSubScenarios[Index(group)] = target;
        UpdateActiveScenario();
        m_SignalSubScenarioChanged.emit(group);
    }
    return target;
}

void HxScenarioManager::DeleteSubScenario(int group, int index)
{
    std::vector<SubScenario>& list = Group(group).subScenarios;
    const SubScenario* doomed = &list.at(Index(index));
    // This check and the next ensure that no pointer refers to the doomed element, so none of the
    // stored indices equals `index`.
    if (doomed == m_ActiveSubScenarios[Index(group)])
        throw std::logic_error("Cannot delete the active sub-scenario '" + doomed->m_Name + "'.");
    for (const MasterScenario& master : m_MasterScenarios)
    {
        if (master.m_SubScenarios[Index(group)] == doomed)
            throw std::logic_error("Cannot delete sub-scenario '" + doomed->m_Name +
                                   "': integrated scenario '" + master.m_Name + "' chooses it.");
    }
    std::vector<int> indices = StoreSubScenarioIndices(group);
    // Elements behind the erased one move down one place. Deleting index 1 turns stored {0, 2, 3}
    // into {0, 1, 2}, which keeps each pointer on the same sub-scenario.
    for (int& i : indices)
    {
        if (i > index)
            --i;
    }
    list.erase(list.begin() + index);
    RestoreSubScenarioPointers(group, indices);
}

// Looks for the first integrated scenario whose choices equal the active sub-scenarios. If none
// fits, the index stays and IsActiveScenarioModified reports that scenario as modified. The signal
// is sent either way, since the modified state may have changed though the index did not.
void HxScenarioManager::UpdateActiveScenario()
{
    for (std::size_t m = 0; m < m_MasterScenarios.size(); ++m)
    {
        if (m_MasterScenarios[m].m_SubScenarios == m_ActiveSubScenarios)
        {
            m_ActiveScenario = static_cast<int>(m);
            break;
        }
    }
    m_SignalActiveScenarioChanged.emit();
}

void HxScenarioManager::CreateMasterScenario(const std::string& name, const std::string& description,
                                             const std::vector<std::string>& subScenarioNames)
{
    for (const MasterScenario& master : m_MasterScenarios)
    {
        if (master.m_Name == name)
            ThrowScenarioError(__LINE__, 1007, "Integrated scenario name '" + name + "' already exists.");
    }
    // Built aside and appended only when a sub-scenario was found for each group, so an exception
    // leaves the manager as it was.
    MasterScenario created;
    created.m_Name = name;
    created.m_Description = description;
    for (std::size_t g = 0; g < m_ParameterGroups.size(); ++g)
    {
        ParameterGroup& group = m_ParameterGroups[g];
        const std::string wanted = g < subScenarioNames.size() ? subScenarioNames[g] : std::string();
        auto found = std::find_if(group.subScenarios.begin(), group.subScenarios.end(),
                                  [&wanted](const SubScenario& s) { return s.m_Name == wanted; });
        // The position is tested besides the search because a missing entry gives an empty
        // `wanted`, which could match a sub-scenario with an empty name.
        if (found == group.subScenarios.end() || g >= subScenarioNames.size())
            ThrowScenarioError(__LINE__, 1009,
                               "Cannot find " + group.groupName + " sub-scenario with name '" + wanted +
                                   "'.");
        created.m_SubScenarios.push_back(&*found);
    }
    m_MasterScenarios.push_back(created);
    // The first integrated scenario defines what is active. A later one leaves the active choice
    // alone, but if the present scenario does not fit that choice the new one may, so the search
    // is run again.
    if (m_MasterScenarios.size() == 1)
    {
        m_ActiveScenario = 0;
        m_ActiveSubScenarios = created.m_SubScenarios;
    }
    else if (GetActiveScenario().m_SubScenarios != m_ActiveSubScenarios)
        UpdateActiveScenario();
}

void HxScenarioManager::SaveMasterScenario(
    const std::string& name, const std::string& description,
    const std::vector<std::pair<std::string, std::string>>& subScenarios)
{
    // The checks come before the first change, so a refusal leaves scenarios and unsaved changes
    // untouched. For each group an empty or missing name discards the unsaved changes, the active
    // sub-scenario's name updates it, and an unused name creates a new one.
    for (const MasterScenario& master : m_MasterScenarios)
    {
        if (master.m_Name == name && master.m_ReadOnly)
            ThrowScenarioError(__LINE__, 1008,
                               "Cannot overwrite read-only integrated scenario '" + name + "'.");
    }
    auto nameOf = [&subScenarios](std::size_t g)
    {
        return g < subScenarios.size() ? subScenarios[g].first : std::string();
    };
    for (std::size_t g = 0; g < m_ParameterGroups.size(); ++g)
    {
        const std::string wanted = nameOf(g);
        if (wanted.empty())
            continue;
        const ParameterGroup& group = m_ParameterGroups[g];
        for (const SubScenario& subScenario : group.subScenarios)
        {
            if (subScenario.m_Name != wanted)
                continue;
            if (&subScenario != m_ActiveSubScenarios[g])
                ThrowScenarioError(__LINE__, 1010,
                                   group.groupName + " sub-scenario name '" + wanted + "' already exists.");
            if (subScenario.m_ReadOnly)
                ThrowScenarioError(__LINE__, 1011,
                                   "Cannot save changes to read-only " + group.groupName + " sub-scenario '" +
                                       wanted + "'.");
        }
    }

    std::vector<int> saved;
    for (std::size_t g = 0; g < m_ParameterGroups.size(); ++g)
    {
        const int group = static_cast<int>(g);
        const std::string wanted = nameOf(g);
        if (wanted.empty())
            DiscardUnsavedChanges(group);
        else
        {
            // The checks above have already refused a read-only sub-scenario of this name, so the
            // result is not null. Passing false holds the signals back until the other groups are
            // saved too.
            m_ActiveSubScenarios[g] = SaveSubScenario(group, wanted, subScenarios[g].second, false);
            saved.push_back(group);
        }
    }
    auto existing = std::find_if(m_MasterScenarios.begin(), m_MasterScenarios.end(),
                                 [&name](const MasterScenario& m) { return m.m_Name == name; });
    if (existing == m_MasterScenarios.end())
    {
        MasterScenario created;
        created.m_Name = name;
        m_MasterScenarios.push_back(created);
        // push_back invalidates the iterators, so `existing` is taken anew.
        existing = m_MasterScenarios.end() - 1;
    }
    existing->m_Description = description;
    existing->m_SubScenarios = m_ActiveSubScenarios;
    m_ActiveScenario = static_cast<int>(existing - m_MasterScenarios.begin());

    m_SignalActiveScenarioChanged.emit();
    for (int group : saved)
        m_SignalSubScenarioChanged.emit(group);
}

void HxScenarioManager::LoadMasterScenario(const std::string& name)
{
    auto found = std::find_if(m_MasterScenarios.begin(), m_MasterScenarios.end(),
                              [&name](const MasterScenario& m) { return m.m_Name == name; });
    if (found == m_MasterScenarios.end())
        ThrowScenarioError(__LINE__, 1006, "Cannot find integrated scenario with name '" + name + "'.");
    std::vector<int> changed;
    for (std::size_t g = 0; g < m_ParameterGroups.size(); ++g)
    {
        // Must be tested before LoadSubScenario, which clears the unsaved changes. Only groups
        // that had such changes or get a different sub-scenario are announced at the end.
        if (!m_ParameterGroups[g].unsavedChanges.empty() ||
            found->m_SubScenarios[g] != m_ActiveSubScenarios[g])
            changed.push_back(static_cast<int>(g));
        LoadSubScenario(static_cast<int>(g), *found->m_SubScenarios[g]);
    }
    m_ActiveSubScenarios = found->m_SubScenarios;
    m_ActiveScenario = static_cast<int>(found - m_MasterScenarios.begin());
    m_SignalActiveScenarioChanged.emit();
    for (int group : changed)
        m_SignalSubScenarioChanged.emit(group);
}

void HxScenarioManager::DeleteMasterScenario(int index)
{
    const std::size_t at = Index(index);
    if (at >= m_MasterScenarios.size())
        throw std::out_of_range("No integrated scenario of that index.");
    if (m_MasterScenarios.size() == 1)
        throw std::logic_error("Cannot delete the last integrated scenario.");
    m_MasterScenarios.erase(m_MasterScenarios.begin() + index);
    // Positions behind the erased one drop by one: with scenario 3 active, deleting 1 makes it 2.
    // Deleting the active one falls back to 0 and then looks for one that fits the active
    // sub-scenarios; port values are not touched.
    if (index < m_ActiveScenario)
        --m_ActiveScenario;
    else if (index == m_ActiveScenario)
    {
        m_ActiveScenario = 0;
        UpdateActiveScenario();
    }
}

void HxScenarioManager::ChangeScenarioData(const HxInterfacePortBase& port,
                                           const std::function<void(HxVarMemento&)>& change)
{
    // Lets `change` edit stored mementos in place, at one delta per sub-scenario at most,
    // including a detached one whose block and name fit `port`. The lists of base values and
    // unsaved changes are not searched, and the port is not set again.
    for (ParameterGroup& group : m_ParameterGroups)
    {
        for (SubScenario& subScenario : group.subScenarios)
        {
            if (Delta* delta = FindDelta(subScenario.m_Deltas, &port))
                change(*delta->memento);
        }
    }
}

void HxScenarioManager::Clear()
{
    DisconnectPorts();
    m_ActiveScenario = -1;
    m_MasterScenarios.clear();
    m_ActiveSubScenarios.clear();
    m_ParameterGroups.clear();
    m_BaseDeltas.clear();
}

// Ports

void HxScenarioManager::Initialise(HxInterfacePortBase* port,
                                   const boost::function<void(HxInterfacePortBase*)>& refresh)
{
    {
        // The guard covers `refresh`, so value changes it causes on this port are not recorded as
        // unsaved. The inner scope ends the guard before the rest runs.
        struct Reset
        {
            HxInterfacePortBase*& guard;
            ~Reset() { guard = nullptr; }
        } reset{m_PortBeingSet};
        m_PortBeingSet = port;
        refresh(port);
    }
    const int g = GetParameterGroupIndex(*port);
    if (g < 0)
        return;
    std::shared_ptr<HxVarMemento> memento(port->CreateMemento());
    ParameterGroup& group = m_ParameterGroups[static_cast<std::size_t>(g)];
    // Null means that the port, by address or by block and name, is initialised for the first
    // time. The pointer stays null after a base value is added below, and the later test relies on
    // that.
    Delta* base = FindDelta(m_BaseDeltas, port);
    if (base != nullptr)
    {
        // The port's fresh value replaces the value that governs what it shows.
        if (Delta* unsaved = FindDelta(group.unsavedChanges, port))
            unsaved->memento = memento;
        else if (Delta* active = FindDelta(m_ActiveSubScenarios[static_cast<std::size_t>(g)]->m_Deltas, port))
            active->memento = memento;
        else
            base->memento = memento;
        // A live base belongs to a port that is already connected; a second connection would
        // handle each change twice.
        if (base->port != nullptr)
            return;
        // A port of the same block and name was destroyed before: its values belong to this one.
        base->Bind(*port);
    }
    else
        m_BaseDeltas.emplace_back(memento, port);
    // Values kept for a destroyed port of the same block and name belong to this one.
    for (SubScenario& subScenario : group.subScenarios)
    {
        if (Delta* delta = FindDelta(subScenario.m_Deltas, port); delta != nullptr && delta->port == nullptr)
            delta->Bind(*port);
    }
    if (Delta* unsaved = FindDelta(group.unsavedChanges, port);
        unsaved != nullptr && unsaved->port == nullptr)
        unsaved->Bind(*port);
    // Only a port seen for the first time takes the active sub-scenario's value. For a known one
    // the fresh value has just replaced the stored one, so there is nothing to restore.
    if (base == nullptr)
    {
        if (const Delta* active =
                FindDelta(m_ActiveSubScenarios[static_cast<std::size_t>(g)]->m_Deltas, port))
            active->Restore(&m_PortBeingSet);
    }
    Connect(*port, g);
}

void HxScenarioManager::OnCachedValueChanged(HxInterfacePortBase* port, int group)
{
    if (port == m_PortBeingSet || group < 0 || group >= GetParameterGroupCount())
        return;
    std::shared_ptr<HxVarMemento> memento(port->CreateMemento());
    std::vector<Delta>& unsaved = m_ParameterGroups[static_cast<std::size_t>(group)].unsavedChanges;
    // A port keeps one entry with its latest value. An entry detached from a destroyed port of the
    // same block and name matches too, hence the Bind.
    if (Delta* existing = FindDelta(unsaved, port))
    {
        existing->memento = memento;
        existing->Bind(*port);
        return;
    }
    unsaved.emplace_back(memento, port);
    // Only the first entry turns the group from unmodified to modified, so later edits send no
    // signal.
    if (unsaved.size() == 1)
    {
        m_SignalActiveScenarioChanged.emit();
        m_SignalSubScenarioChanged.emit(group);
    }
}

void HxScenarioManager::OnInterfacePortDestroyed(const HxInterfacePortBase& port)
{
    // Once it is out of the set, DisconnectPorts no longer dereferences it, and a new port at the
    // same address can be watched again.
    m_WatchedPorts.erase(&port);
    // Every value that points at the port is detached, the unsaved change included: an unsaved change
    // is of no use without its port, but detached nothing points at the destroyed port and a re-created
    // port takes it over. Values read for a port that is destroyed before it was initialised are
    // detached as well.
    auto detach = [&port](std::vector<Delta>& deltas)
    {
        for (Delta& delta : deltas)
        {
            if (delta.port == &port)
                delta.Detach();
        }
    };
    detach(m_BaseDeltas);
    for (ParameterGroup& group : m_ParameterGroups)
    {
        for (SubScenario& subScenario : group.subScenarios)
            detach(subScenario.m_Deltas);
        detach(group.unsavedChanges);
    }
}

// Re-basing

void HxScenarioManager::Rebase()
{
    // Makes the active sub-scenarios' values the new base while the others keep their meaning.
    // With base 1 and active 2, a sub-scenario without its own value gets 1, one that holds 2
    // drops it and one that holds 3 keeps it; then the base becomes 2 and the active entry goes.
    // No port is set, and unsaved changes stay as they are.
    for (std::size_t g = 0; g < m_ParameterGroups.size(); ++g)
    {
        ParameterGroup& group = m_ParameterGroups[g];
        SubScenario* active = m_ActiveSubScenarios[g];
        // Values without a live, initialised port have no base to move; they stay where they are.
        std::vector<Delta> kept;
        for (const Delta& d : active->m_Deltas)
        {
            Delta* base = d.port != nullptr ? FindDelta(m_BaseDeltas, d.port) : nullptr;
            if (base == nullptr || base->port == nullptr)
            {
                kept.push_back(d);
                continue;
            }
            for (SubScenario& other : group.subScenarios)
            {
                if (&other == active)
                    continue;
                auto found = std::find_if(other.m_Deltas.begin(), other.m_Deltas.end(),
                                          [&d](const Delta& s) { return s == d.port; });
                // The old base must be copied before the base takes the new memento below. The
                // copy keeps the old memento, because only the pointer in `base` is exchanged.
                if (found == other.m_Deltas.end())
                    other.m_Deltas.push_back(*base);
                else if (*found == d.memento)
                    other.m_Deltas.erase(found);
            }
            base->memento = d.memento;
        }
        active->m_Deltas = kept;
    }
}
