#pragma once

#include "LandweaveLib/HxFileNameCollection.h"
#include "LandweaveSDK/HxInterfacePortMediator.h"

#include <sigc++/connection.h>
#include <sigc++/signal.h>
#include <sigc++/trackable.h>
#include <xercesc/dom/DOMElement.hpp>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class HxInterfacePortBase;
class HxModelController;
class HxVarMemento;

/// The scenarios of a project: alternative values of selected parameters, and the switching of the
/// model between them.
///
/// Interface ports are sorted into parameter groups by patterns of block and port names. Each group
/// has an ordered list of sub-scenarios, named sets of stored values (deltas) that differ from the
/// ports' base values; one sub-scenario per group is active, and values the user set since it was
/// loaded or saved are the group's unsaved changes. A master scenario (an "integrated scenario" in
/// every message) chooses one sub-scenario per group; one master scenario is active while a project
/// is loaded.
///
/// The model controller owns the manager, reads and writes it as the "scenarios" element of the
/// project file, clears it with the model and hands it to every block as the mediator of its
/// interface ports. Not safe for concurrent use: `Initialise` runs where the model is initialised,
/// everything else on the window thread; the signals are emitted on the thread of the operation.
///
/// Calls that would leave a pointer dangling (deleting the active sub-scenario of a group, one that a
/// master scenario chooses, or the last master scenario; asking for the active master scenario when
/// there is none) are refused with `std::logic_error` and change nothing. Indices are checked:
/// a group, sub-scenario or master scenario index out of range raises `std::out_of_range`.
class HxScenarioManager : public HxInterfacePortMediator, public sigc::trackable
{
public:
    /// A stored value of one interface port. Copies share the memento.
    struct Delta
    {
        Delta() = default;
        /// Takes ownership of `memento`.
        Delta(HxVarMemento& memento, HxInterfacePortBase& port);
        Delta(std::shared_ptr<HxVarMemento> memento, HxInterfacePortBase* port);

        /// True when this delta holds the memento object `other` (identity, never content).
        bool operator==(const std::shared_ptr<HxVarMemento>& other) const { return memento == other; }
        /// True when the delta belongs to `other`: the same port, or for a detached delta the same
        /// block and port name.
        bool operator==(const HxInterfacePortBase* other) const;
        /// True when `other`'s block XML id and name equal `portKey` exactly.
        bool IsEqualPort(const HxInterfacePortBase* other) const;
        /// Gives the memento to the port. `guard` (when given) holds the port during the call, so that
        /// the changed signal the port fires meanwhile is known as the manager's own.
        void Restore(HxInterfacePortBase** guard) const;
        /// Forgets the port, keeping its block XML id and name in `portKey`.
        void Detach();
        /// Binds a detached delta to `newPort`.
        void Bind(HxInterfacePortBase& newPort);

        std::shared_ptr<HxVarMemento> memento;
        /// Null while the port does not exist; `portKey` then names it.
        HxInterfacePortBase* port = nullptr;
        /// (block XML id, port name) of a detached delta; empty otherwise.
        std::pair<std::string, std::string> portKey;
    };

    /// A named set of stored values of one group, at most one per port, in insertion order.
    class SubScenario
    {
    public:
        SubScenario() = default;

        const std::string& GetName() const { return m_Name; }
        const std::string& GetDescription() const { return m_Description; }
        bool IsReadOnly() const { return m_ReadOnly; }
        /// Stored, read and written; it changes nothing in the manager.
        bool IsBaseline() const { return m_Baseline; }
        void SetName(const std::string& name) { m_Name = name; }
        void SetDescription(const std::string& description) { m_Description = description; }
        const std::vector<Delta>& GetDeltas() const { return m_Deltas; }

    private:
        friend class HxScenarioManager;
        SubScenario(bool readOnly, bool baseline) : m_ReadOnly(readOnly), m_Baseline(baseline) {}

        bool m_ReadOnly = false;
        bool m_Baseline = false;
        std::string m_Name;
        std::string m_Description;
        std::vector<Delta> m_Deltas;
    };

    /// A choice of one sub-scenario per group, pointing into the groups of the manager that holds it.
    class MasterScenario
    {
    public:
        MasterScenario() = default;

        const std::string& GetName() const { return m_Name; }
        const std::string& GetDescription() const { return m_Description; }
        bool IsReadOnly() const { return m_ReadOnly; }
        void SetName(const std::string& name) { m_Name = name; }
        void SetDescription(const std::string& description) { m_Description = description; }
        /// The sub-scenario chosen in `group`.
        const SubScenario& GetSubScenario(unsigned group) const { return *m_SubScenarios.at(group); }
        /// `subScenario` must belong to the group `group` of the manager that holds this master scenario.
        void SetSubScenario(unsigned group, SubScenario& subScenario)
        {
            m_SubScenarios.at(group) = &subScenario;
        }

    private:
        friend class HxScenarioManager;

        bool m_ReadOnly = false;
        std::string m_Name;
        std::string m_Description;
        std::vector<SubScenario*> m_SubScenarios;
    };

    /// A (block pattern, port pattern) pair; `*` stands for any rest of a name.
    using ParameterPattern = std::pair<std::string, std::string>;

    HxScenarioManager();
    /// The copy points only into its own sub-scenarios and listens to the same ports; it starts without
    /// slots on its signals.
    HxScenarioManager(const HxScenarioManager& other);
    HxScenarioManager& operator=(const HxScenarioManager& other);
    virtual ~HxScenarioManager();

    // Queries.

    /// The active master scenario; refused with `std::logic_error` when there is none (callers check
    /// `GetMasterScenarioCount` first).
    const MasterScenario& GetActiveScenario() const;
    MasterScenario& GetActiveScenario();
    const SubScenario& GetActiveSubScenario(int group) const;
    /// True when the group has unsaved changes.
    bool IsActiveSubScenarioModified(int group) const;
    /// False without groups or without a master scenario; otherwise true when some group's active
    /// sub-scenario is not the active master scenario's choice or (unless ignored) has unsaved changes.
    bool IsActiveScenarioModified(bool ignoreUnsavedChanges) const;
    int GetMasterScenarioCount() const { return static_cast<int>(m_MasterScenarios.size()); }
    const MasterScenario& GetMasterScenario(int index) const { return m_MasterScenarios.at(Index(index)); }
    MasterScenario& GetMasterScenario(int index) { return m_MasterScenarios.at(Index(index)); }
    int GetParameterGroupCount() const { return static_cast<int>(m_ParameterGroups.size()); }
    const std::string& GetParameterGroupName(int group) const { return Group(group).groupName; }
    /// The group's patterns in the wildcard order (`IsWildcardBefore`).
    const std::vector<ParameterPattern>& GetParameterPatterns(int group) const
    {
        return Group(group).parameterPatterns;
    }
    const SubScenario& GetSubScenario(int group, int index) const;
    SubScenario& GetSubScenario(int group, int index);
    std::vector<SubScenario*> GetSubScenarios(int group);
    std::vector<const SubScenario*> GetSubScenarios(int group) const;
    /// The group's unsaved changes, in the order they were first made.
    const std::vector<Delta>& GetUnsavedChanges(int group) const { return Group(group).unsavedChanges; }
    /// The base value of every grouped port that has been initialised.
    const std::vector<Delta>& GetBaseDeltas() const { return m_BaseDeltas; }
    /// The lowest index of a group the port belongs to, or -1.
    int GetParameterGroupIndex(const HxInterfacePortBase& port) const;
    /// False when `name`, without the brackets, quotes, blanks and tabs at both ends, is "modified" in
    /// any letter case. The empty name passes; callers refuse it themselves.
    static bool IsValidScenarioName(const std::string& name);
    /// `a` and `b` match when they agree up to a `*` in either, or up to the end of both.
    static bool IsWildcardMatch(const std::string& a, const std::string& b);
    /// The order of a group's patterns: `a` before `b` by signed characters, where a `*` in either
    /// ends the comparison with "not before". Two names are equivalent in it exactly when they match.
    static bool IsWildcardBefore(const std::string& a, const std::string& b);

    // Changes.

    /// Adds a group with one sub-scenario (no deltas), which becomes the group's active one and the
    /// choice of every existing master scenario. False, and nothing changed, when the name exists.
    bool AddParameterGroup(const std::string& name, const std::vector<ParameterPattern>& parameters,
                           const std::string& subScenarioName, const std::string& subScenarioDescription,
                           bool readOnly, bool baseline);
    /// Moves the group's ports to the values of sub-scenario `index` and makes it active.
    void LoadSubScenario(int group, int index);
    /// Stores the group's current values under `name` (a new sub-scenario or the one of that name) and
    /// clears the unsaved changes; null, and nothing changed, when that sub-scenario is read-only.
    SubScenario* SaveSubScenario(int group, const std::string& name, const std::string& description,
                                 bool makeActive);
    /// Refused for the group's active sub-scenario and for one that a master scenario chooses.
    void DeleteSubScenario(int group, int index);
    /// Raises 1007 for an existing name and 1009 for a sub-scenario name a group lacks.
    void CreateMasterScenario(const std::string& name, const std::string& description,
                              const std::vector<std::string>& subScenarioNames);
    /// Saves every group's current values under the (name, description) given for it (an empty name
    /// discards the group's unsaved changes) and stores the choices under `name`, which becomes
    /// active. Raises 1008, 1010 or 1011 before changing anything.
    void SaveMasterScenario(const std::string& name, const std::string& description,
                            const std::vector<std::pair<std::string, std::string>>& subScenarios);
    /// Raises 1006 when there is no master scenario of that name.
    void LoadMasterScenario(const std::string& name);
    /// Refused for the last master scenario. Nothing is loaded into the ports.
    void DeleteMasterScenario(int index);
    /// Calls `change` with every stored sub-scenario value of `port` (base values and unsaved changes
    /// are not visited). An empty function raises `std::bad_function_call` at the first value.
    void ChangeScenarioData(const HxInterfacePortBase& port,
                            const std::function<void(HxVarMemento&)>& change);
    /// Forgets everything and ends the connections to the ports of the forgotten model.
    void Clear();
    /// Refreshes the port (`refresh`), takes its base value when it belongs to a group, shows the active
    /// sub-scenario's value in it and from then on records its changes.
    void Initialise(HxInterfacePortBase* port,
                    const boost::function<void(HxInterfacePortBase*)>& refresh) override;

    // The "scenarios" element of the project file.

    /// Reads a "scenarios" element; null, or one without child elements, gives an empty manager. On
    /// an error the manager is left empty and the error passes on.
    void OnRead(const xercesc::DOMElement* scenarios, const HxModelController& controller);
    /// Re-bases, then appends the four children to the empty `scenarios`; nothing without a master
    /// scenario. Throws `HxLandweaveSDKException` when a stored value cannot be written.
    void OnWrite(xercesc::DOMElement* scenarios);
    /// Replaces or appends the master scenario `masterScenario` in a stored "scenarios" element; false
    /// when the element lacks "MasterScenarios" or the index is out of range.
    [[nodiscard]] bool WriteMasterScenario(xercesc::DOMElement* scenarios, int masterScenario) const;
    /// Replaces or appends the active sub-scenario of `parameterGroup`, with its values, in a stored
    /// "scenarios" element; false when it lacks "Deltas", "ParameterGroups" or the group's element,
    /// or a value cannot be written.
    [[nodiscard]] bool WriteActiveSubScenario(xercesc::DOMElement* scenarios, int parameterGroup) const;

    // Files of stored values, by block XML id.

    /// The files of the stored values the model does not show, described by port name, "_",
    /// sub-scenario name, "_" and the value's own description.
    std::map<std::string, LandweaveLib::File::HxFileNameCollection> GetExternalFileNames() const;
    /// Gives the stored values the files found under their descriptions.
    void SetExternalFileNames(const std::map<std::string, LandweaveLib::File::HxFileNameCollection>& files);

    /// Emitted when the active master scenario or its modified state may have changed.
    sigc::signal<void> m_SignalActiveScenarioChanged;
    /// Emitted with a group index when the group's active sub-scenario or its modified state may have
    /// changed.
    sigc::signal<void, int> m_SignalSubScenarioChanged;
    /// Asks the listeners for the scenario manager to use (the host answers the open project's one):
    /// the answer is that of the last connected slot, null when none is connected. Window thread.
    static sigc::signal<HxScenarioManager*>& SignalGetScenarioManager();

protected:
    struct ParameterGroup
    {
        std::string groupName;
        /// Kept in the wildcard order; duplicates allowed.
        std::vector<ParameterPattern> parameterPatterns;
        std::vector<SubScenario> subScenarios;
        std::vector<Delta> unsavedChanges;
    };

    void LoadSubScenario(int group, SubScenario& target);
    void DiscardUnsavedChanges(int group);
    void OnCachedValueChanged(HxInterfacePortBase* port, int group);
    void OnInterfacePortDestroyed(const HxInterfacePortBase& port);
    void UpdateActiveScenario();
    std::vector<int> StoreSubScenarioIndices(int group) const;
    void RestoreSubScenarioPointers(int group, const std::vector<int>& indices);

    void ReadDeltas(const xercesc::DOMElement* deltas, std::vector<Delta>& out,
                    const HxModelController& controller) const;
    void ReadParameterGroups(const xercesc::DOMElement* parameterGroups, const std::vector<Delta>& deltas);
    void ReadMasterScenarios(const xercesc::DOMElement* masterScenarios);
    /// False when a value cannot be written.
    [[nodiscard]] bool WriteDeltas(xercesc::DOMElement* deltas, const std::vector<Delta>& collected) const;
    void WriteParameterGroups(xercesc::DOMElement* parameterGroups, std::vector<Delta>& collected) const;
    void WriteMasterScenarios(xercesc::DOMElement* masterScenarios) const;

private:
    static std::size_t Index(int index);
    const ParameterGroup& Group(int group) const { return m_ParameterGroups.at(Index(group)); }
    ParameterGroup& Group(int group) { return m_ParameterGroups.at(Index(group)); }
    /// Makes the active sub-scenarios the base values (the first step of writing).
    void Rebase();
    /// Copies everything but the signals and connections of `other`, re-pointing the choices into the
    /// own sub-scenarios, and listens to the ports of the copied base values.
    void CopyFrom(const HxScenarioManager& other);
    /// Listens to the port's destroyed signal, once per port.
    void Watch(HxInterfacePortBase& port);
    /// Watches the port and records its changes as unsaved changes of `group`.
    void Connect(HxInterfacePortBase& port, int group);
    /// Watches the port of every stored value and unsaved change.
    void WatchStoredPorts();
    void DisconnectPorts();
    /// The sub-scenario of `group` under whose name the base value of `port` (overridden by the active
    /// sub-scenario) is listed with its files: the first non-active one that has no value of the port
    /// and whose name names no sub-scenario that has one; null when there is none.
    const SubScenario* BaseValueLender(int group, const HxInterfacePortBase& port) const;
    const Delta* FindBaseDelta(const HxInterfacePortBase& port) const;
    /// The `masterScenario` element of master scenario `index`, as `OnWrite` writes it.
    xercesc::DOMElement* CreateMasterScenarioElement(xercesc::DOMDocument& document, std::size_t index) const;

    std::vector<Delta> m_BaseDeltas;
    std::vector<ParameterGroup> m_ParameterGroups;
    std::vector<MasterScenario> m_MasterScenarios;
    std::vector<SubScenario*> m_ActiveSubScenarios;
    int m_ActiveScenario;
    HxInterfacePortBase* m_PortBeingSet;
    /// The manager's connections to port signals, ended by `Clear`.
    std::vector<sigc::connection> m_PortConnections;
    /// The cached-value connections with their ports, cut under the port's emission lock: a
    /// simulation thread may be firing the port meanwhile.
    std::vector<std::pair<HxInterfacePortBase*, sigc::connection>> m_ValueConnections;
    /// The ports whose destroyed signal the manager listens to.
    std::set<const HxInterfacePortBase*> m_WatchedPorts;
};
