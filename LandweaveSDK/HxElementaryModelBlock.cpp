/*
 * Keeps the lists of variables, ports and dependencies that a block registers, and drives reading,
 * writing, maps, file names, time lines and the exchange with the user interface from them.
 * Registration must therefore come first, and its order sets the order of the XML. Variables and
 * input ports are held by reference and never deleted here, while output ports, interface ports
 * and maps are owned. Map rebuilding is tied to the interface ports, whose change signals call
 * RegisterMaps again.
 */
#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxXMLString.h"
#include "LandweaveLib/HxXmlReadFailure.h"
#include "LandweaveSDK/HxInputPortBase.h"
#include "LandweaveSDK/HxInterfacePortBase.h"
#include "LandweaveSDK/HxInterfacePortMediator.h"
#include "LandweaveSDK/HxInternalDependency.h"
#include "LandweaveSDK/HxMapElement.h"
#include "LandweaveSDK/HxOutputPortBase.h"
#include "LandweaveSDK/HxProjectXml.h"
#include "LandweaveSDK/HxVarBase.h"

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <sigc++/functors/mem_fun.h>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/util/XMLString.hpp>

#include <algorithm>

using boost::gregorian::date;
using boost::posix_time::hours;
using boost::posix_time::ptime;
using LandweaveLib::File::HxFileNameCollection;
using LandweaveLib::XML::HxXMLString;

namespace
{
// The source unit named in the block's XML errors.
const char* const ModelBlockSourceFile = "ModelBlock";

// Passed by address to the mediator, as ApplyPort is, so the mediator and not the block decides
// how the port is called.
void RefreshPort(HxInterfacePortBase* port)
{
    port->RefreshCachedValue();
}

bool ApplyPort(HxInterfacePortBase* port)
{
    return port->ApplyCachedValue();
}
} // namespace

// The signal flag starts true so that the first full run of RegisterMaps, and no later one,
// connects to the ports.
HxElementaryModelBlock::HxElementaryModelBlock(const std::string& xmlId, ECalculationInterval interval)
    : HxModelBlock(xmlId), m_ConnectMapSignals(true), m_CalculationInterval(interval)
{
}

HxElementaryModelBlock::~HxElementaryModelBlock()
{
    // Maps go before the ports that created them.
    DeleteMaps();
    for (HxOutputPortBase* port : m_OutputPorts)
        delete port;
    for (HxInterfacePortBase* port : m_InterfacePorts)
        delete port;
    // The remaining lists are only emptied. A derived block's members are already destroyed at
    // this point, so variables and input ports held there must not be touched.
    m_OutputPorts.clear();
    m_InterfacePorts.clear();
    m_InputPorts.clear();
    m_TransitoryDependencies.clear();
    m_AccumulatingDependencies.clear();
    m_Variables.clear();
}

namespace
{
// Gives the start of the next period, strictly later than the given time: with Monthly, 15
// December 2020 10:00 gives 1 January 2021 00:00, and that in turn gives 1 February. An interval
// outside the four cases gives not-a-date-time.
ptime CalendarNextTime(ptime time, ECalculationInterval interval)
{
    const date day = time.date();
    switch (interval)
    {
    case Yearly:
        return ptime(date(day.year() + 1, 1, 1));
    case Monthly:
        // December is handled apart because a month of 13 makes the date constructor throw.
        return day.month() == 12 ? ptime(date(day.year() + 1, 1, 1)) : ptime(date(day.year(), day.month() + 1, 1));
    case Daily:
        return ptime(day + boost::gregorian::days(1));
    case Hourly:
        // A time of day of 24 hours rolls over into the following day.
        return ptime(day, hours(time.time_of_day().hours() + 1));
    default:
        return ptime();
    }
}
} // namespace

ptime HxElementaryModelBlock::ComputeNextTime(ptime time, ECalculationInterval interval)
{
    // Infinities and not-a-date-time have no calendar fields to take apart.
    if (time.is_special())
        return ptime();
    // Every block of a step asks for the time after the same time: the calendar arithmetic is done
    // once per interval and time, and its answer given to the others.
    struct Answer
    {
        ptime time;
        ptime next;
    };
    // One slot per interval and thread, so no lock is needed. Unused slots hold not-a-date-time,
    // which no ordinary time equals, and special times have already returned, so an empty slot is
    // never taken for an answer.
    thread_local Answer last[4];
    // Guards the array index: Yearly to Hourly must number 0 to 3 to fit the four slots. Other
    // values skip the cache.
    const bool known = interval >= Yearly && interval <= Hourly;
    if (known && last[interval].time == time)
        return last[interval].next;
    const ptime next = CalendarNextTime(time, interval);
    if (known)
        last[interval] = Answer{time, next};
    return next;
}

// Rounds down to the start of the current period, so a time on a boundary is returned unchanged,
// unlike in ComputeNextTime. With Hourly, 14:45 gives 14:00, and 14:00 gives 14:00.
ptime HxElementaryModelBlock::ComputeLastTime(ptime time, ECalculationInterval interval)
{
    if (time.is_special())
        return ptime();
    const date day = time.date();
    switch (interval)
    {
    case Yearly:
        return ptime(date(day.year(), 1, 1));
    case Monthly:
        return ptime(date(day.year(), day.month(), 1));
    case Daily:
        return ptime(day);
    case Hourly:
        return ptime(day, hours(time.time_of_day().hours()));
    default:
        return ptime();
    }
}

// Keeps the variable's address, so it must live as long as the block. A stored variable takes part
// in XML, file names and comparison; a timed one is updated by UpdateTimeLines.
// CompareParameterValues pairs variables by position, so the order counts there too.
void HxElementaryModelBlock::RegisterVariable(HxVarBase& variable, bool stored, bool timed)
{
    m_Variables.push_back(VariableEntry{&variable, stored, timed});
}

void HxElementaryModelBlock::RegisterInputPort(HxInputPortBase& inputPort)
{
    m_InputPorts.push_back(&inputPort);
}

// Takes ownership, unlike RegisterInputPort: the port must come from new and be registered once,
// since the destructor deletes each entry.
void HxElementaryModelBlock::RegisterOutputPort(HxOutputPortBase* outputPort)
{
    m_OutputPorts.push_back(outputPort);
}

void HxElementaryModelBlock::RegisterInterfacePort(HxInterfacePortBase* interfacePort)
{
    m_InterfacePorts.push_back(interfacePort);
}

// The dependency is not tied to one variable: it holds for all transitory variables of the block,
// stateless ones included.
void HxElementaryModelBlock::AddTransitoryDependency(HxInputPortBase& inputPort, bool lagged)
{
    m_TransitoryDependencies.push_back(Dependency{&inputPort, lagged});
}

void HxElementaryModelBlock::AddAccumulatingDependency(HxInputPortBase& inputPort, bool lagged)
{
    m_AccumulatingDependencies.push_back(Dependency{&inputPort, lagged});
}

// Stops at the first stored variable that is missing or unreadable; those before it keep the
// values just read. With a null element the first stored variable fails.
void HxElementaryModelBlock::OnRead(const xercesc::DOMElement* element)
{
    for (const VariableEntry& entry : m_Variables)
    {
        if (!entry.stored)
            continue;
        const std::string& id = entry.variable->GetXmlID();
        const xercesc::DOMElement* child = element != nullptr ? FindChildElement(element, id) : nullptr;
        // The message names the element below the block's that failed, its text and why.
        LandweaveLib::XML::ClearXmlReadFailure();
        // Noted after the record was cleared, or the clearing would wipe it out.
        if (child == nullptr)
            LandweaveLib::XML::NoteMissingXmlElement(element, id);
        // The null test comes first, so a variable is never asked to read a missing element.
        if (child == nullptr || !entry.variable->OnRead(child))
            throw HxLandweaveLibException(ModelBlockSourceFile, __LINE__, 1006,
                                          LandweaveLib::XML::WithXmlReadFailure(
                                              "Cannot read XML for variable '" + id + "' in model block '" +
                                                  LandweaveLib::EscapeControlCharacters(GetXmlID()) + "'.",
                                              element));
    }
}

void HxElementaryModelBlock::OnWrite(xercesc::DOMElement* element) const
{
    for (const VariableEntry& entry : m_Variables)
    {
        if (!entry.stored)
            continue;
        const std::string& id = entry.variable->GetXmlID();
        bool written = false;
        // A DOM error and a plain false from the variable end in the same exception, so callers
        // meet one kind of failure, and it names the variable.
        try
        {
            xercesc::DOMElement* child = element->getOwnerDocument()->createElement(HxXMLString(id).GetUnicodeForm());
            element->appendChild(child);
            written = entry.variable->OnWrite(child);
        }
        catch (const xercesc::DOMException&)
        {
            // An id that is no XML name cannot become an element.
            written = false;
        }
        if (!written)
            throw HxLandweaveLibException(ModelBlockSourceFile, __LINE__, 1007,
                                          "Cannot write XML for variable '" + id + "' in model block '" +
                                              LandweaveLib::EscapeControlCharacters(GetXmlID()) + "'.");
    }
}

void HxElementaryModelBlock::TraverseMaps(HxMapVisitor& visitor) const
{
    for (HxMapElement* map : m_Maps)
        map->Accept(visitor);
}

// Throws away the current maps and builds new ones from the ports. When ShowAllMaps says no, it
// returns before anything is deleted, so maps set by other means stay.
void HxElementaryModelBlock::RegisterMaps()
{
    if (!ShowAllMaps())
        return;

    // Losing old maps is a change in itself, so UpdateMaps runs even if no port gives a new one.
    bool changed = !m_Maps.empty();
    DeleteMaps();

    for (HxInterfacePortBase* port : m_InterfacePorts)
    {
        const std::vector<HxMapElement*> maps = port->CreateMapElements();
        m_Maps.insert(m_Maps.end(), maps.begin(), maps.end());
        if (!maps.empty())
        {
            // The user may change the parameter behind the maps: rebuild them then.
            if (m_ConnectMapSignals)
                port->ConnectToCachedValueChanged(
                    sigc::mem_fun(*this, &HxElementaryModelBlock::RegisterMaps));
            changed = true;
        }
    }
    // RegisterMaps is itself the connected slot. Connecting on each run would add one more call
    // per change, so the second change would rebuild twice, the third more often still.
    m_ConnectMapSignals = false;

    for (HxOutputPortBase* port : m_OutputPorts)
    {
        // A parameter can be offered by both an interface port and an output port. The match goes
        // by name against the maps gathered so far, which is why interface ports are handled
        // first.
        if (port->GetVarType() == Parameter &&
            std::any_of(m_Maps.begin(), m_Maps.end(),
                        [port](const HxMapElement* map) { return map->GetID().name == port->GetName(); }))
            continue; // the parameter's interface port gave its maps
        const std::vector<HxMapElement*> maps = port->CreateMapElements();
        m_Maps.insert(m_Maps.end(), maps.begin(), maps.end());
        if (!maps.empty())
            changed = true;
    }

    // Each map knows its block before UpdateMaps is called.
    for (HxMapElement* map : m_Maps)
        map->SetModelBlock(this);

    if (changed)
        UpdateMaps();
}

// Takes ownership of the elements, so each must appear once and none may be null. Old elements not
// in the new list are deleted.
void HxElementaryModelBlock::SetMaps(const std::vector<HxMapElement*>& maps)
{
    const bool hadMaps = !m_Maps.empty();
    // An element handed back in the new list must survive the deletion of the old one.
    for (HxMapElement* map : m_Maps)
    {
        if (std::find(maps.begin(), maps.end(), map) == maps.end())
            delete map;
    }
    m_Maps = maps;
    for (HxMapElement* map : m_Maps)
    {
        // An element that already names a block keeps it; deletion follows the list, not this
        // pointer.
        if (map->GetModelBlock() == nullptr)
            map->SetModelBlock(this);
    }
    // Going from no maps to no maps is not reported.
    if (hadMaps || !m_Maps.empty())
        UpdateMaps();
}

void HxElementaryModelBlock::DeleteMaps()
{
    for (HxMapElement* map : m_Maps)
        delete map;
    m_Maps.clear();
}

void HxElementaryModelBlock::DisconnectInputPorts()
{
    for (HxInputPortBase* port : m_InputPorts)
        port->Disconnect();
}

// The relations list is left unused: an elementary block has no connections through which a
// dependency could be resolved.
void HxElementaryModelBlock::AppendInternalDependenciesAndContainedVariableRelations(
    std::vector<HxInternalDependency>& dependencies, std::vector<HxVariableRelation>&) const
{
    for (const VariableEntry& entry : m_Variables)
    {
        const std::vector<Dependency>* inputs = nullptr;
        switch (entry.variable->GetVarType())
        {
        case Transitory:
        case StatelessTransitory:
            inputs = &m_TransitoryDependencies;
            break;
        case Accumulating:
            inputs = &m_AccumulatingDependencies;
            break;
        default:
            // Skips to the next variable; other types, such as parameters, depend on no input.
            continue;
        }
        // Every variable of the kind is paired with every dependency registered for it: two
        // transitory variables and three inputs give six entries.
        for (const Dependency& dependency : *inputs)
            dependencies.emplace_back(this, entry.variable, dependency.inputPort, dependency.lagged);
    }
}

void HxElementaryModelBlock::AppendContainedModelConnections(std::vector<HxModelConnection>&) const {}

// Ends the recursion that a composite starts: the block names itself.
void HxElementaryModelBlock::AppendContainedModelBlocks(std::vector<HxElementaryModelBlock*>& blocks)
{
    blocks.push_back(this);
}

HxFileNameCollection HxElementaryModelBlock::GetExternalFileNames() const
{
    HxFileNameCollection files;
    for (const VariableEntry& entry : m_Variables)
    {
        if (!entry.stored)
            continue;
        HxFileNameCollection variableFiles = entry.variable->GetExternalFileNames();
        // The variable's id in front keeps the files of different variables apart and lets
        // SetExternalFileNames hand each variable its own.
        variableFiles.PrefixDescriptions(entry.variable->GetXmlID() + "_");
        files.Add(variableFiles);
    }
    return files;
}

void HxElementaryModelBlock::SetExternalFileNames(const HxFileNameCollection& files, HxInterfacePortMediator& mediator)
{
    for (const VariableEntry& entry : m_Variables)
    {
        if (!entry.stored)
            continue;
        const std::string& id = entry.variable->GetXmlID();
        // The port shown to the user is refreshed only when the variable reports that it took over
        // new names.
        if (entry.variable->SetExternalFileNames(files.GetPrefixedFiles(id + "_")))
            RefreshInterfacePort(id, mediator);
    }
}

void HxElementaryModelBlock::RefreshInterfacePort(const std::string& name, HxInterfacePortMediator& mediator)
{
    // Ports are sought under the variable's id. A variable without an interface port is normal,
    // and nothing happens then.
    if (HxInterfacePortBase* port = GetInterfacePort(name.c_str()))
        mediator.Initialise(port, &RefreshPort);
}

// Does nothing at this level, like the other empty steps below; a block without such work keeps
// them as they are.
void HxElementaryModelBlock::PostOnRead(ptime) {}

void HxElementaryModelBlock::ResizeTransitoryVariables() {}

void HxElementaryModelBlock::CheckDimensionsForTransitory() const {}

void HxElementaryModelBlock::CheckDimensionsForAccumulating() const {}

void HxElementaryModelBlock::PreOnWrite() const {}

void HxElementaryModelBlock::DoReset(ptime) {}

void HxElementaryModelBlock::UpdateTimeLines(ptime time)
{
    for (const VariableEntry& entry : m_Variables)
    {
        if (entry.timed)
            entry.variable->UpdateValue(time);
    }
}

void HxElementaryModelBlock::ComputeTransitoryVariables(ptime) {}

void HxElementaryModelBlock::ComputeAccumulatingVariables(ptime) {}

// Applies the shared calendar rule with the block's own interval, as the ComputeLastTime overload
// below does.
ptime HxElementaryModelBlock::ComputeNextTime(ptime time) const
{
    return ComputeNextTime(time, m_CalculationInterval);
}

ptime HxElementaryModelBlock::ComputeLastTime(ptime time) const
{
    return ComputeLastTime(time, m_CalculationInterval);
}

void HxElementaryModelBlock::InitialiseUIConnection(HxInterfacePortMediator& mediator)
{
    for (HxInterfacePortBase* port : m_InterfacePorts)
        mediator.Initialise(port, &RefreshPort);
}

void HxElementaryModelBlock::InitialiseUIConnection(const sigc::slot<void>& slot, HxInterfacePortMediator& mediator)
{
    for (HxInterfacePortBase* port : m_InterfacePorts)
    {
        mediator.Initialise(port, &RefreshPort);
        // Connected after initialising, so signals fired while the port is first filled do not
        // reach the slot.
        port->ConnectToCachedValueChanged(slot);
    }
}

bool HxElementaryModelBlock::ProcessUIChanges(HxInterfacePortMediator& mediator)
{
    bool changed = false;
    for (HxInterfacePortBase* port : m_InterfacePorts)
    {
        // The update is called before the flag is looked at, so each port takes over its change
        // even when an earlier one has already changed.
        if (mediator.Update(port, &ApplyPort))
            changed = true;
    }
    return changed;
}

void HxElementaryModelBlock::FireOutputPortSignals(HxVarType type) const
{
    for (HxOutputPortBase* port : m_OutputPorts)
    {
        const HxVarType portType = port->GetVarType();
        // Asking for Transitory also fires stateless transitory ports; asking for
        // StatelessTransitory fires only those.
        if (portType == type || (type == Transitory && portType == StatelessTransitory))
            port->m_ValueChanged.emit(*port);
    }
}

// Pairs variables by position and names the results by this block's ids. Further variables in the
// other block are not reported: two stored here against three there give two entries.
std::map<std::string, bool> HxElementaryModelBlock::CompareParameterValues(const HxElementaryModelBlock& other) const
{
    std::map<std::string, bool> equal;
    for (std::size_t i = 0; i < m_Variables.size(); ++i)
    {
        const VariableEntry& entry = m_Variables[i];
        if (!entry.stored)
            continue;
        // A block of another layout has no counterpart at this position: never equal.
        equal[entry.variable->GetXmlID()] =
            i < other.m_Variables.size() && entry.variable->IsEqual(*other.m_Variables[i].variable);
    }
    return equal;
}

// Finds the variable by id in both blocks, so their layouts may differ. The stored flag plays no
// part.
bool HxElementaryModelBlock::CopyParameterValue(const HxElementaryModelBlock& other, const std::string& xmlId)
{
    const auto hasId = [&xmlId](const VariableEntry& entry) { return entry.variable->GetXmlID() == xmlId; };
    const auto mine = std::find_if(m_Variables.begin(), m_Variables.end(), hasId);
    const auto theirs = std::find_if(other.m_Variables.begin(), other.m_Variables.end(), hasId);
    if (mine == m_Variables.end() || theirs == other.m_Variables.end())
        return false;
    try
    {
        mine->variable->CopyValue(*theirs->variable);
    }
    catch (...)
    {
        return false;
    }
    return true;
}
