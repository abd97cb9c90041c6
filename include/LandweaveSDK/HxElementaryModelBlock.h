#pragma once

#include "LandweaveLib/HxFileNameCollection.h"
#include "LandweaveSDK/HxModelBlock.h"
#include "LandweaveSDK/HxVarType.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <sigc++/functors/slot.h>

#include <map>
#include <string>
#include <vector>

class HxInterfacePortMediator;
class HxMapElement;
class HxVarBase;

/// The calculation interval of an elementary block: when it is due.
enum ECalculationInterval : int
{
    /// 1 January, 00:00.
    Yearly = 0,
    /// The first of every month, 00:00.
    Monthly = 1,
    /// Every day, 00:00.
    Daily = 2,
    /// Every whole hour.
    Hourly = 3
};

/// The computing block that a plug-in library implements.
///
/// It holds the registries that the plug-in's typed variables and ports fill while the block is
/// constructed, in declaration order: the variables and the input ports (members of the derived
/// block, not owned), the output and interface ports (owned) and the dependencies of the
/// transitory and accumulating variables on inputs. Its default operations do the bookkeeping
/// that is the same for every block (XML of the stored variables, external file names, map
/// elements, the exchange with the user interface, output-port signals); a plug-in block overrides
/// only the phases it computes, and supplies `GetVersion`, `GetTypeName` and `GetLibraryName`.
///
/// The engine calls the phases on the simulation worker thread. `ProcessUIChanges` runs while its
/// caller holds `HxInterfacePortBase::m_Mutex`; `InitialiseUIConnection` and `SetExternalFileNames`
/// run without it, because the ports' `RefreshCachedValue` takes it.
class HxElementaryModelBlock : public HxModelBlock
{
public:
    /// One variable of the block: stored variables are read from and written to the block's XML and
    /// take part in external file names and parameter comparison; timed ones follow a time line.
    struct VariableEntry
    {
        HxVarBase* variable;
        bool stored;
        bool timed;
    };

    /// An input that the transitory or accumulating variables read; lagged: the value of the previous
    /// calculation.
    struct Dependency
    {
        HxInputPortBase* inputPort;
        bool lagged;
    };

    HxElementaryModelBlock(const std::string& xmlId, ECalculationInterval interval);
    /// Not copyable: a copy would share the ports and map elements that the block deletes.
    HxElementaryModelBlock(const HxElementaryModelBlock&) = delete;
    HxElementaryModelBlock& operator=(const HxElementaryModelBlock&) = delete;
    /// Deletes the map elements, the output ports and the interface ports.
    ~HxElementaryModelBlock() override;

    /// The first calculation moment after `time` for `interval`; not-a-date-time for an interval
    /// outside the four values or for a time that is not a date. A year beyond the date library's
    /// range raises its range error.
    static boost::posix_time::ptime ComputeNextTime(boost::posix_time::ptime time, ECalculationInterval interval);
    /// The calculation moment at or before `time` for `interval`; not-a-date-time as for
    /// `ComputeNextTime`.
    static boost::posix_time::ptime ComputeLastTime(boost::posix_time::ptime time, ECalculationInterval interval);

    ECalculationInterval GetCalculationInterval() const { return m_CalculationInterval; }

    // Registration, for the typed variables and ports while the derived block is constructed.

    /// Appends `variable` to the variables; a parameter is stored and not timed.
    void RegisterVariable(HxVarBase& variable, bool stored, bool timed);
    void RegisterInputPort(HxInputPortBase& inputPort);
    /// Takes ownership of `outputPort`.
    void RegisterOutputPort(HxOutputPortBase* outputPort);
    /// Takes ownership of `interfacePort`.
    void RegisterInterfacePort(HxInterfacePortBase* interfacePort);
    /// The transitory variables read `inputPort`.
    void AddTransitoryDependency(HxInputPortBase& inputPort, bool lagged);
    /// The accumulating variables read `inputPort`.
    void AddAccumulatingDependency(HxInputPortBase& inputPort, bool lagged);

    const std::vector<VariableEntry>& GetVariables() const { return m_Variables; }
    const std::vector<Dependency>& GetTransitoryDependencies() const { return m_TransitoryDependencies; }
    const std::vector<Dependency>& GetAccumulatingDependencies() const { return m_AccumulatingDependencies; }
    const std::vector<HxMapElement*>& GetMaps() const { return m_Maps; }

    // Operations of every model block.

    /// Reads each stored variable from the child element named by its XML id; raises
    /// `HxLandweaveLibException` 1006 for a missing element or a variable that cannot read it.
    void OnRead(const xercesc::DOMElement* element) override;
    /// Appends one child element per stored variable, named by its XML id, and lets the variable
    /// write into it; raises `HxLandweaveLibException` 1007 when that fails.
    void OnWrite(xercesc::DOMElement* element) const override;
    const std::vector<HxInputPortBase*>& GetInputPorts() const override { return m_InputPorts; }
    const std::vector<HxOutputPortBase*>& GetOutputPorts() const override { return m_OutputPorts; }
    const std::vector<HxInterfacePortBase*>& GetInterfacePorts() const override { return m_InterfacePorts; }
    void TraverseMaps(HxMapVisitor& visitor) const override;
    /// When all maps are shown, rebuilds the map elements from the interface ports and the output
    /// ports (a parameter's map once, from its interface port) and tells the root when they changed.
    void RegisterMaps() override;
    void DisconnectInputPorts() override;
    void AppendInternalDependenciesAndContainedVariableRelations(
        std::vector<HxInternalDependency>& dependencies, std::vector<HxVariableRelation>& relations) const override;
    void AppendContainedModelConnections(std::vector<HxModelConnection>& connections) const override;
    void AppendContainedModelBlocks(std::vector<HxElementaryModelBlock*>& blocks) override;

    // Operations of elementary blocks.

    /// The stored variables' files, each description prefixed by the variable's XML id and "_".
    virtual LandweaveLib::File::HxFileNameCollection GetExternalFileNames() const;
    /// Offers each stored variable its files (the descriptions with its XML id and "_" in front);
    /// when it takes them, the interface port of the same name is brought up to date through
    /// `mediator`.
    virtual void SetExternalFileNames(const LandweaveLib::File::HxFileNameCollection& files,
                                      HxInterfacePortMediator& mediator);
    /// The block reads its data files here, for its last calculation moment at or before the start
    /// time.
    virtual void PostOnRead(boost::posix_time::ptime time);
    virtual void ResizeTransitoryVariables();
    virtual void CheckDimensionsForTransitory() const;
    virtual void CheckDimensionsForAccumulating() const;
    /// Called before the block is written.
    virtual void PreOnWrite() const;
    virtual void DoReset(boost::posix_time::ptime time);
    /// Lets every timed variable take its value for `time`, in registration order.
    virtual void UpdateTimeLines(boost::posix_time::ptime time);
    virtual void ComputeTransitoryVariables(boost::posix_time::ptime time);
    virtual void ComputeAccumulatingVariables(boost::posix_time::ptime time);
    /// `ComputeNextTime` with the block's own interval.
    virtual boost::posix_time::ptime ComputeNextTime(boost::posix_time::ptime time) const;
    /// `ComputeLastTime` with the block's own interval.
    virtual boost::posix_time::ptime ComputeLastTime(boost::posix_time::ptime time) const;
    /// Has `mediator` bring every interface port's cached copy up to date, in order.
    virtual void InitialiseUIConnection(HxInterfacePortMediator& mediator);
    /// The same, and connects `slot` to every interface port's cached-value-changed signal.
    virtual void InitialiseUIConnection(const sigc::slot<void>& slot, HxInterfacePortMediator& mediator);
    /// Has `mediator` take over the pending change of every interface port; answers whether any port
    /// had one. The caller holds `HxInterfacePortBase::m_Mutex`.
    virtual bool ProcessUIChanges(HxInterfacePortMediator& mediator);
    /// Fires the value-changed signal of every output port of `type`, in order; `Transitory` also
    /// fires the `StatelessTransitory` ports.
    virtual void FireOutputPortSignals(HxVarType type) const;
    /// For each stored variable, whether its value equals that of the variable at the same position
    /// in `other`, a block of the same type; keyed by XML id.
    virtual std::map<std::string, bool> CompareParameterValues(const HxElementaryModelBlock& other) const;
    /// Copies the value of `other`'s first variable named `xmlId` into this block's; false when
    /// either block lacks it or the copy throws.
    virtual bool CopyParameterValue(const HxElementaryModelBlock& other, const std::string& xmlId);

protected:
    /// Replaces the map elements by `maps` (the block owns them from now on; an element without a
    /// block gets this one) and tells the root unless both the old and the new list were empty.
    void SetMaps(const std::vector<HxMapElement*>& maps);
    /// Brings the block's interface port named `name`, when there is one, up to date through
    /// `mediator`: what `SetExternalFileNames` does for a variable that took new files, for the
    /// variables whose files a block hands over itself.
    void RefreshInterfacePort(const std::string& name, HxInterfacePortMediator& mediator);

private:
    void DeleteMaps();

    bool m_ConnectMapSignals;
    ECalculationInterval m_CalculationInterval;
    std::vector<HxInputPortBase*> m_InputPorts;
    std::vector<HxOutputPortBase*> m_OutputPorts;
    std::vector<HxInterfacePortBase*> m_InterfacePorts;
    std::vector<Dependency> m_TransitoryDependencies;
    std::vector<Dependency> m_AccumulatingDependencies;
    std::vector<VariableEntry> m_Variables;
    std::vector<HxMapElement*> m_Maps;
};
