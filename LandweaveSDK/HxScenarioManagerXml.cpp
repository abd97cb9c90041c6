// The "scenarios" element of the project file, and the files of stored values.

#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxXMLString.h"
#include "LandweaveLib/HxXmlNumber.h"
#include "LandweaveSDK/HxInterfacePortBase.h"
#include "LandweaveSDK/HxLandweaveSDKException.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxProjectXml.h"
#include "LandweaveSDK/HxScenarioManager.h"
#include "LandweaveSDK/HxVarMemento.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNodeList.hpp>

#include <algorithm>
#include <set>

using LandweaveLib::File::HxFileNameCollection;
using LandweaveLib::XML::HxXMLString;
using xercesc::DOMElement;

namespace
{
// Moves the scenario manager's state between memory and the "scenarios" element, and passes the
// external file names of stored values out and back in. Reading follows the references: first the
// deltas, whose position is their id, then the parameter groups that refer to those ids, then the
// master scenarios that point into the groups, and last the active name. A full save assigns the
// ids while it writes the groups and writes the collected values afterwards. Two smaller saves
// patch one master scenario or one active sub-scenario into an element that is already filled.
// Listing and setting file names must build the same prefixes, so the scenarios may not change
// between the two.
const char* const ScenarioXmlSourceFile = "ScenarioManager";

/// Every descendant element of `parent` named `name`, in document order.
std::vector<DOMElement*> Elements(const DOMElement* parent, const char* name)
{
    // The DOM's own list is live and changes with the tree. The copy lets callers append or
    // replace elements later without disturbing what they found.
    std::vector<DOMElement*> found;
    const xercesc::DOMNodeList* list = parent->getElementsByTagName(HxXMLString(name).GetUnicodeForm());
    for (XMLSize_t i = 0; i < list->getLength(); ++i)
        found.push_back(static_cast<DOMElement*>(list->item(i)));
    return found;
}

/// The child `name` of `parent`; a missing one is the project file's missing-element error, named by
/// its path from "scenarios".
const DOMElement* Required(const DOMElement* parent, const std::string& path, const char* name)
{
    // With the path "scenarios/Deltas/delta" and the name "port", the message reads "Missing XML
    // element 'scenarios/Deltas/delta/port'.".
    const DOMElement* child = FindChildElement(parent, name);
    if (child == nullptr)
        throw HxLandweaveLibException(ScenarioXmlSourceFile, __LINE__, 1004,
                                      "Missing XML element '" + path + "/" + name + "'.");
    return child;
}

std::string Text(const DOMElement* element)
{
    std::string text;
    GetElementText(element, text);
    return text;
}

/// A block name stored with a three-character prefix ("MB_").
std::string BlockName(const DOMElement* element)
{
    // "MB_Pump" gives "Pump". The three characters are cut off without being compared, and a text
    // of three characters or fewer gives an empty name. The writers put "MB_" in front again, so
    // both sides must change together.
    const std::string text = Text(element);
    return text.size() > 3 ? text.substr(3) : std::string();
}

/// Anything but exactly "0" reads as true, an absent attribute included.
bool Flag(const DOMElement* element, const char* name)
{
    // An empty text or "false" therefore reads as true as well. The writers store "1" or "0", and
    // "0" is the one text that survives as false.
    return GetAttributeText(element, name) != "0";
}

/// A text of the file as a message quotes it.
std::string Shown(const std::string& text)
{
    return LandweaveLib::EscapeControlCharacters(text);
}

/// A decimal integer as the whole text, white space around it allowed; false for anything else.
bool Number(const std::string& text, long long& value)
{
    return LandweaveLib::XML::ReadXmlNumber(text, value);
}

// Creates the element in the parent's own document, which owns its memory, and returns it attached
// and empty for the caller to fill.
DOMElement* Append(DOMElement* parent, const char* name)
{
    DOMElement* child = parent->getOwnerDocument()->createElement(HxXMLString(name).GetUnicodeForm());
    parent->appendChild(child);
    return child;
}

// An empty text gets no text node, so the element is written without content.
DOMElement* AppendElementWithText(DOMElement* parent, const char* name, const std::string& text)
{
    DOMElement* child = Append(parent, name);
    if (!text.empty())
        child->appendChild(child->getOwnerDocument()->createTextNode(HxXMLString(text).GetUnicodeForm()));
    return child;
}

void SetAttribute(DOMElement* element, const char* name, const std::string& value)
{
    element->setAttribute(HxXMLString(name).GetUnicodeForm(), HxXMLString(value).GetUnicodeForm());
}

/// Puts `replacement` in the place of `old` (which is released), or appends it to `parent`.
void ReplaceOrAppend(DOMElement* parent, DOMElement* old, DOMElement* replacement)
{
    if (old == nullptr)
    {
        parent->appendChild(replacement);
        return;
    }
    // The parent is taken from the old element itself, because `Elements` finds descendants at
    // every depth and `old` need not be a direct child of `parent`.
    old->getParentNode()->replaceChild(replacement, old);
    // replaceChild only detaches the old element; release hands its memory back to the document.
    // After this, pointers to it or to its children must not be used.
    old->release();
}

/// The first element of `elements` whose "name" attribute is `name`; null when there is none.
DOMElement* Named(const std::vector<DOMElement*>& elements, const std::string& name)
{
    for (DOMElement* element : elements)
    {
        if (GetAttributeText(element, "name") == name)
            return element;
    }
    return nullptr;
}

/// A stored value as `Deltas` holds it; false when the value cannot be written.
bool WriteDelta(DOMElement* deltas, std::size_t id, const HxScenarioManager::Delta& delta)
{
    // The port is dereferenced, so callers pass only values whose port still exists. When the
    // memento cannot be written, the element stays in the tree with its id, block and port;
    // nothing here takes it out again.
    DOMElement* element = Append(deltas, "delta");
    SetAttribute(element, "id", std::to_string(id));
    AppendElementWithText(element, "modelBlock", "MB_" + delta.port->GetModelBlockName());
    AppendElementWithText(element, "port", delta.port->GetName());
    return delta.memento->OnWrite(Append(element, "data"));
}

// These paths only serve the messages of `Required`; the elements themselves are found by name.
const std::string GroupPath = "scenarios/ParameterGroups/ParameterGroup";
const std::string DeltaPath = "scenarios/Deltas/delta";
const std::string MasterPath = "scenarios/MasterScenarios/masterScenario";
} // namespace

// Reading

void HxScenarioManager::OnRead(const DOMElement* scenarios, const HxModelController& controller)
{
    // Clearing comes before the early return, so a project without scenarios also drops what an
    // earlier project left here.
    Clear();
    // Projects without scenarios have no element, or an empty one: they read as an empty manager.
    if (scenarios == nullptr || scenarios->getFirstElementChild() == nullptr)
        return;
    try
    {
        // The four children are looked up before any of them is read, so a missing one is reported
        // ahead of errors in the contents of the others.
        const DOMElement* active = Required(scenarios, "scenarios", "ActiveScenario");
        const DOMElement* masters = Required(scenarios, "scenarios", "MasterScenarios");
        const DOMElement* groups = Required(scenarios, "scenarios", "ParameterGroups");
        const DOMElement* deltasElement = Required(scenarios, "scenarios", "Deltas");

        // Needed only during this call: the sub-scenarios take copies of the entries they refer
        // to.
        std::vector<Delta> deltas;
        ReadDeltas(deltasElement, deltas, controller);
        ReadParameterGroups(groups, deltas);
        ReadMasterScenarios(masters);

        const std::string activeName = Text(active);
        // When several master scenarios share the active name, the first one becomes active.
        for (std::size_t m = 0; m < m_MasterScenarios.size(); ++m)
        {
            if (m_MasterScenarios[m].m_Name == activeName)
            {
                m_ActiveScenario = static_cast<int>(m);
                // Holds one chosen sub-scenario per parameter group, in the order of the groups;
                // the methods below index it by group number. The entries are pointers into the
                // groups' own lists.
                m_ActiveSubScenarios = m_MasterScenarios[m].m_SubScenarios;
                break;
            }
        }
        // This test relies on `Clear` leaving the index negative. An active name that matches no
        // master scenario fails the whole read.
        if (m_ActiveScenario < 0)
            throw HxLandweaveSDKException(ScenarioXmlSourceFile, __LINE__, 1006,
                                          "Active scenario '" + activeName +
                                              "' is not an integrated scenario.");
        // Stands inside the try block too, so a failure here also empties the manager.
        WatchStoredPorts();
    }
    catch (...)
    {
        // A half-read manager would break the one-entry-per-group rules; none is better.
        Clear();
        throw;
    }
}

// Turns each "delta" element into a memento filled from its data and paired with its port in the
// model. The result is ordered so that a delta's id is its index in `out`, which is how
// `ReadParameterGroups` looks it up.
void HxScenarioManager::ReadDeltas(const DOMElement* deltas, std::vector<Delta>& out,
                                   const HxModelController& controller) const
{
    for (const DOMElement* element : Elements(deltas, "delta"))
    {
        long long id = 0;
        // Ids must run 0, 1, 2 and so on in document order. With two values read, the next id must
        // be 2; a 3 there is refused as "delta number 3", since the message counts from one.
        if (!Number(GetAttributeText(element, "id"), id) || id != static_cast<long long>(out.size()))
            throw HxLandweaveLibException(ScenarioXmlSourceFile, __LINE__, 1006,
                                          "Invalid 'id' attribute in delta number " +
                                              std::to_string(out.size() + 1) + ".");
        const std::string blockName = BlockName(Required(element, DeltaPath, "modelBlock"));
        const std::string portName = Text(Required(element, DeltaPath, "port"));
        const DOMElement* data = Required(element, DeltaPath, "data");
        HxInterfacePortBase* port = controller.FindInterfacePort(portName, blockName);
        if (port == nullptr)
            throw HxLandweaveSDKException(ScenarioXmlSourceFile, __LINE__, 1012,
                                          "Cannot find interface port '" + Shown(blockName) + "." +
                                              Shown(portName) + "' in model.");
        // The port makes the memento that then reads the data, so the port has to be found first.
        // A port that the model lacks stops the read instead of dropping the value.
        std::shared_ptr<HxVarMemento> memento(port->CreateMemento());
        if (!memento->OnRead(data))
            throw HxLandweaveLibException(ScenarioXmlSourceFile, __LINE__, 1006,
                                          "Error reading data in scenario delta " + std::to_string(id) + ".");
        // Appending only after success keeps the size of the list equal to the next id expected.
        out.emplace_back(memento, port);
    }
}

// Builds each group completely in local variables and adds it to the manager only then. It needs
// the finished list of deltas, because sub-scenarios name their values by index.
void HxScenarioManager::ReadParameterGroups(const DOMElement* parameterGroups,
                                            const std::vector<Delta>& deltas)
{
    for (const DOMElement* element : Elements(parameterGroups, "ParameterGroup"))
    {
        std::vector<ParameterPattern> patterns;
        for (const DOMElement* parameter : Elements(element, "Parameter"))
        {
            const std::string block = BlockName(Required(parameter, GroupPath + "/Parameter", "modelBlock"));
            // Patterns are gathered in file order first and sorted into the group further down.
            patterns.emplace_back(block, Text(Required(parameter, GroupPath + "/Parameter", "port")));
        }
        const DOMElement* subScenarios = Required(element, GroupPath, "SubScenarios");
        std::vector<SubScenario> read;
        for (const DOMElement* sub : Elements(subScenarios, "subScenario"))
        {
            SubScenario subScenario(Flag(sub, "readOnly"), Flag(sub, "baseline"));
            subScenario.m_Name = GetAttributeText(sub, "name");
            subScenario.m_Description =
                Text(Required(sub, GroupPath + "/SubScenarios/subScenario", "description"));
            for (const DOMElement* reference : Elements(sub, "delta"))
            {
                const std::string text = GetAttributeText(reference, "id");
                long long id = 0;
                const bool isNumber = Number(text, id);
                // With three deltas the valid ids are 0 to 2. An id of 3 is quoted as a number and
                // a text such as "x" as it stands in the file. The range check also makes the cast
                // to an unsigned index below valid.
                if (!isNumber || id < 0 || id >= static_cast<long long>(deltas.size()))
                    throw HxLandweaveLibException(ScenarioXmlSourceFile, __LINE__, 1006,
                                                  "Invalid delta id " +
                                                      (isNumber ? std::to_string(id) : Shown(text)) +
                                                      " in sub-scenario " + Shown(subScenario.m_Name) + ".");
                // Several sub-scenarios may name the same id; each then gets its own copy of that
                // entry.
                subScenario.m_Deltas.push_back(deltas[static_cast<std::size_t>(id)]);
            }
            read.push_back(std::move(subScenario));
        }
        // The pattern order is built as AddParameterGroup builds it; the group starts with no
        // sub-scenario of its own, and the list read replaces it before any pointer is taken.
        ParameterGroup group;
        group.groupName = GetAttributeText(element, "name");
        for (const ParameterPattern& pattern : patterns)
        {
            // Each pattern goes in front of the first one already placed that `IsWildcardBefore`
            // ranks behind it, or at the end if there is none. Only the block names are compared,
            // so patterns that the comparison does not separate keep their file order.
            auto at = std::find_if(group.parameterPatterns.begin(), group.parameterPatterns.end(),
                                   [&pattern](const ParameterPattern& existing)
                                   { return IsWildcardBefore(pattern.first, existing.first); });
            group.parameterPatterns.insert(at, pattern);
        }
        group.subScenarios = std::move(read);
        m_ParameterGroups.push_back(std::move(group));
    }
}

// Resolves each master scenario's choices to pointers into the groups' lists of sub-scenarios. The
// groups must therefore be complete before this runs, and a later change that moves the elements
// of those lists would leave the pointers dangling.
void HxScenarioManager::ReadMasterScenarios(const DOMElement* masterScenarios)
{
    for (const DOMElement* element : Elements(masterScenarios, "masterScenario"))
    {
        MasterScenario master;
        master.m_Name = GetAttributeText(element, "name");
        master.m_ReadOnly = Flag(element, "readOnly");
        master.m_Description = Text(Required(element, MasterPath, "description"));
        const std::vector<DOMElement*> choices = Elements(element, "subScenario");
        // Choices carry no group name: the first belongs to the first group, the second to the
        // second. With three groups and two choices the pairing would be undefined, so the read
        // fails with "has 2 sub-scenarios, but should have 3".
        if (choices.size() != m_ParameterGroups.size())
            throw HxLandweaveLibException(
                ScenarioXmlSourceFile, __LINE__, 1006,
                "Master scenario '" + Shown(master.m_Name) + "' has " + std::to_string(choices.size()) +
                    " sub-scenarios, but should have " + std::to_string(m_ParameterGroups.size()) + ".");
        for (std::size_t g = 0; g < choices.size(); ++g)
        {
            ParameterGroup& group = m_ParameterGroups[g];
            const std::string wanted = GetAttributeText(choices[g], "name");
            // The name is searched in this one group only, so different groups may use the same
            // sub-scenario name. Within a group the first match counts.
            auto found = std::find_if(group.subScenarios.begin(), group.subScenarios.end(),
                                      [&wanted](const SubScenario& s) { return s.m_Name == wanted; });
            if (found == group.subScenarios.end())
                throw HxLandweaveSDKException(ScenarioXmlSourceFile, __LINE__, 1009,
                                              "Cannot find " + Shown(group.groupName) +
                                                  " sub-scenario with name '" + Shown(wanted) + "'.");
            // Stores the address of the group's own element, not of a copy. `GetExternalFileNames`
            // and `BaseValueLender` recognise the active sub-scenario by comparing such addresses.
            master.m_SubScenarios.push_back(&*found);
        }
        m_MasterScenarios.push_back(master);
    }
}

// Writing

void HxScenarioManager::OnWrite(DOMElement* scenarios)
{
    // The four children need a master scenario to name as active; without one (a project without
    // scenarios) the element stays empty and reads back as an empty manager.
    if (scenarios == nullptr || m_MasterScenarios.empty())
        return;
    Rebase();
    AppendElementWithText(scenarios, "ActiveScenario", GetActiveScenario().m_Name);
    WriteMasterScenarios(Append(scenarios, "MasterScenarios"));
    // A value's position in this list is its id in the file. `WriteParameterGroups` fills the list
    // while it writes the references, so `WriteDeltas` can only follow it.
    std::vector<Delta> collected;
    WriteParameterGroups(Append(scenarios, "ParameterGroups"), collected);
    // A value that cannot be written would leave its sub-scenarios pointing at no delta: the save
    // fails as it does for a block's variable.
    if (!WriteDeltas(Append(scenarios, "Deltas"), collected))
        throw HxLandweaveSDKException(ScenarioXmlSourceFile, __LINE__, 1007,
                                      "Cannot write XML for the scenario deltas.");
}

// Builds the element without attaching it, so that the full save can append it and the save of one
// scenario can put it in place of an old one. An index out of range throws std::out_of_range.
DOMElement* HxScenarioManager::CreateMasterScenarioElement(xercesc::DOMDocument& document,
                                                           std::size_t index) const
{
    const MasterScenario& master = m_MasterScenarios.at(index);
    DOMElement* element = document.createElement(HxXMLString("masterScenario").GetUnicodeForm());
    SetAttribute(element, "name", master.m_Name);
    SetAttribute(element, "readOnly", master.m_ReadOnly ? "1" : "0");
    AppendElementWithText(element, "description", master.m_Description);
    // Only names are written, and reading matches them to the groups by position, so their order
    // must stay that of the groups.
    for (const SubScenario* chosen : master.m_SubScenarios)
        SetAttribute(Append(element, "subScenario"), "name", chosen->m_Name);
    return element;
}

void HxScenarioManager::WriteMasterScenarios(DOMElement* masterScenarios) const
{
    for (std::size_t m = 0; m < m_MasterScenarios.size(); ++m)
        masterScenarios->appendChild(CreateMasterScenarioElement(*masterScenarios->getOwnerDocument(), m));
}

// Writes each group with its patterns and sub-scenarios. Sub-scenarios hold only delta ids; the
// values behind them go to `collected`, one entry for all that compare equal.
void HxScenarioManager::WriteParameterGroups(DOMElement* parameterGroups, std::vector<Delta>& collected) const
{
    for (const ParameterGroup& group : m_ParameterGroups)
    {
        DOMElement* groupElement = Append(parameterGroups, "ParameterGroup");
        SetAttribute(groupElement, "name", group.groupName);
        for (const ParameterPattern& pattern : group.parameterPatterns)
        {
            DOMElement* parameter = Append(groupElement, "Parameter");
            AppendElementWithText(parameter, "modelBlock", "MB_" + pattern.first);
            AppendElementWithText(parameter, "port", pattern.second);
        }
        DOMElement* subScenarios = Append(groupElement, "SubScenarios");
        for (const SubScenario& subScenario : group.subScenarios)
        {
            DOMElement* element = Append(subScenarios, "subScenario");
            SetAttribute(element, "name", subScenario.m_Name);
            SetAttribute(element, "readOnly", subScenario.m_ReadOnly ? "1" : "0");
            SetAttribute(element, "baseline", subScenario.m_Baseline ? "1" : "0");
            AppendElementWithText(element, "description", subScenario.m_Description);
            for (const Delta& delta : subScenario.m_Deltas)
            {
                // A value whose port is gone cannot name it; it is left out.
                if (delta.port == nullptr)
                    continue;
                // Searches the values collected so far and adds this one only if none matches. If
                // one sub-scenario holds A and B and the next holds B and C, the list becomes A,
                // B, C, and the references are 0, 1 and then 1, 2.
                std::size_t id = 0;
                while (id < collected.size() && !(collected[id] == delta.memento))
                    ++id;
                if (id == collected.size())
                    collected.push_back(delta);
                SetAttribute(Append(element, "delta"), "id", std::to_string(id));
            }
        }
    }
}

bool HxScenarioManager::WriteDeltas(DOMElement* deltas, const std::vector<Delta>& collected) const
{
    bool written = true;
    // `WriteDelta` stands to the left of the && so that it runs for each value even after one has
    // failed; the result is false if one or more failed.
    for (std::size_t id = 0; id < collected.size(); ++id)
        written = WriteDelta(deltas, id, collected[id]) && written;
    return written;
}

// Saves one master scenario into an element that is already filled, leaving its other children
// alone. A null element, an index out of range or a missing "MasterScenarios" gives false before
// the tree is changed.
bool HxScenarioManager::WriteMasterScenario(DOMElement* scenarios, int masterScenario) const
{
    if (scenarios == nullptr || masterScenario < 0 || masterScenario >= GetMasterScenarioCount())
        return false;
    DOMElement* masters = FindChildElement(scenarios, "MasterScenarios");
    if (masters == nullptr)
        return false;
    const MasterScenario& master = m_MasterScenarios[static_cast<std::size_t>(masterScenario)];
    // The old element is found by the current name. A scenario whose name is not yet in the file
    // is appended as a new one.
    DOMElement* old = Named(Elements(masters, "masterScenario"), master.m_Name);
    ReplaceOrAppend(masters, old,
                    CreateMasterScenarioElement(*scenarios->getOwnerDocument(),
                                                static_cast<std::size_t>(masterScenario)));
    return true;
}

// Saves the active sub-scenario of one group into a filled element. Its values are added as new
// deltas and its own element is replaced; the existing deltas stay, because other sub-scenarios
// may refer to them and `ReadDeltas` accepts no gap in the ids. The checks that return false early
// come before the first change to the tree.
bool HxScenarioManager::WriteActiveSubScenario(DOMElement* scenarios, int parameterGroup) const
{
    if (scenarios == nullptr || parameterGroup < 0 || parameterGroup >= GetParameterGroupCount())
        return false;
    DOMElement* deltas = FindChildElement(scenarios, "Deltas");
    DOMElement* groups = FindChildElement(scenarios, "ParameterGroups");
    if (deltas == nullptr || groups == nullptr)
        return false;
    const ParameterGroup& group = m_ParameterGroups[static_cast<std::size_t>(parameterGroup)];
    DOMElement* groupElement = Named(Elements(groups, "ParameterGroup"), group.groupName);
    if (groupElement == nullptr)
        return false;
    DOMElement* subScenarios = FindChildElement(groupElement, "SubScenarios");
    if (subScenarios == nullptr)
        return false;
    const SubScenario& active = *m_ActiveSubScenarios[static_cast<std::size_t>(parameterGroup)];
    DOMElement* old = Named(Elements(subScenarios, "subScenario"), active.m_Name);

    // New ids continue after the existing ones: with five deltas, numbered 0 to 4, the first new
    // value gets 5. Since `WriteDelta` appends at the end, id and position still agree when the
    // file is read.
    std::size_t next = Elements(deltas, "delta").size();
    DOMElement* element =
        scenarios->getOwnerDocument()->createElement(HxXMLString("subScenario").GetUnicodeForm());
    SetAttribute(element, "name", active.m_Name);
    SetAttribute(element, "readOnly", active.m_ReadOnly ? "1" : "0");
    SetAttribute(element, "baseline", active.m_Baseline ? "1" : "0");
    AppendElementWithText(element, "description", active.m_Description);
    bool written = true;
    for (const Delta& delta : active.m_Deltas)
    {
        // As in a full save, a value whose port is gone is left out.
        if (delta.port == nullptr)
            continue;
        // The value is written before the && is evaluated, and `next` advances even after a
        // failure, so the reference and the delta keep the same id.
        written = WriteDelta(deltas, next, delta) && written;
        SetAttribute(Append(element, "delta"), "id", std::to_string(next));
        ++next;
    }
    // The element goes into place even when a value failed. The false result then tells the caller
    // that the tree already holds an incomplete delta.
    ReplaceOrAppend(subScenarios, old, element);
    return written;
}

// Files of stored values

namespace
{
// The port "Inflow" in the sub-scenario "Wet" gives "Inflow_Wet_". `GetExternalFileNames` puts
// this in front of the descriptions and `SetExternalFileNames` searches by it, so both must use
// this function. The port must not be null.
std::string Prefix(const HxScenarioManager::Delta& delta, const std::string& subScenarioName)
{
    return delta.port->GetName() + "_" + subScenarioName + "_";
}
} // namespace

std::map<std::string, HxFileNameCollection> HxScenarioManager::GetExternalFileNames() const
{
    // Keyed by model block name; the values of all ports of a block are added to the same
    // collection.
    std::map<std::string, HxFileNameCollection> files;
    auto list = [&files](const Delta& delta, const std::string& subScenarioName)
    {
        HxFileNameCollection own = delta.memento->GetExternalFileNames();
        own.PrefixDescriptions(Prefix(delta, subScenarioName));
        files[delta.port->GetModelBlockName()].Add(own);
    };
    for (std::size_t g = 0; g < m_ParameterGroups.size(); ++g)
    {
        const ParameterGroup& group = m_ParameterGroups[g];
        const SubScenario* active = m_ActiveSubScenarios[g];
        // One memento may belong to several sub-scenarios. Within a group it is listed once, under
        // the first sub-scenario that holds it.
        std::set<const HxVarMemento*> seen;
        // Entering the active values first keeps them off the list even where an inactive
        // sub-scenario shares the same memento.
        for (const Delta& delta : active->m_Deltas)
            seen.insert(delta.memento.get());
        for (const SubScenario& subScenario : group.subScenarios)
        {
            if (&subScenario == active)
                continue;
            for (const Delta& delta : subScenario.m_Deltas)
            {
                // A value whose port is gone has no name to be listed under.
                if (delta.port == nullptr || !seen.insert(delta.memento.get()).second)
                    continue;
                list(delta, subScenario.m_Name);
            }
        }
        // A value of the active sub-scenario stands in for the port's base value, which belongs to
        // no sub-scenario. That base value is listed here under the name of a sub-scenario that
        // stores nothing for the port. Without such a name, or without a base value, the port is
        // passed over.
        for (const Delta& overriding : active->m_Deltas)
        {
            if (overriding.port == nullptr)
                continue;
            const SubScenario* lender = BaseValueLender(static_cast<int>(g), *overriding.port);
            const Delta* base = FindBaseDelta(*overriding.port);
            if (lender == nullptr || base == nullptr || !seen.insert(base->memento.get()).second)
                continue;
            list(*base, lender->m_Name);
        }
    }
    // `list` creates an entry for the block even when the memento has no files, so the empty ones
    // are taken out here. Going on from the iterator that erase returns is needed, since the
    // erased one is no longer valid.
    for (auto it = files.begin(); it != files.end();)
    {
        if (it->second.GetCount() == 0)
            it = files.erase(it);
        else
            ++it;
    }
    return files;
}

// Hands each stored value the files described with its prefix, walking the same groups and base
// values as `GetExternalFileNames`. Blocks and prefixes without files in `files` leave their
// values unchanged.
void HxScenarioManager::SetExternalFileNames(const std::map<std::string, HxFileNameCollection>& files)
{
    auto give = [&files](const Delta& delta, const std::string& subScenarioName)
    {
        auto entry = files.find(delta.port->GetModelBlockName());
        if (entry == files.end())
            return;
        const HxFileNameCollection own = entry->second.GetPrefixedFiles(Prefix(delta, subScenarioName));
        // A memento shared by "Wet" and "Dry" is listed only under the first of them. The search
        // under the other name finds nothing, and this check keeps that empty result from
        // replacing the files.
        if (own.GetCount() > 0)
            delta.memento->SetExternalFileNames(own);
    };
    for (std::size_t g = 0; g < m_ParameterGroups.size(); ++g)
    {
        for (const SubScenario& subScenario : m_ParameterGroups[g].subScenarios)
        {
            for (const Delta& delta : subScenario.m_Deltas)
            {
                if (delta.port != nullptr)
                    give(delta, subScenario.m_Name);
            }
        }
        // Finds the base values by the same two calls as the listing. The lender depends on which
        // sub-scenario is active and which values are stored, so a change in between could lead to
        // another name and the files would not be found.
        for (const Delta& overriding : m_ActiveSubScenarios[g]->m_Deltas)
        {
            if (overriding.port == nullptr)
                continue;
            const SubScenario* lender = BaseValueLender(static_cast<int>(g), *overriding.port);
            const Delta* base = FindBaseDelta(*overriding.port);
            if (lender != nullptr && base != nullptr)
                give(*base, lender->m_Name);
        }
    }
}

// Picks the sub-scenario under whose name a port's base value is listed: the first in the group
// that is not active and stores no value for the port. If the active "Wet" and also "Dry" store
// one but "Normal" does not, the result is "Normal".
const HxScenarioManager::SubScenario*
HxScenarioManager::BaseValueLender(int group, const HxInterfacePortBase& port) const
{
    const ParameterGroup& parameterGroup = Group(group);
    const SubScenario* active = m_ActiveSubScenarios.at(Index(group));
    auto hasValue = [&port](const SubScenario& subScenario)
    {
        return std::any_of(subScenario.m_Deltas.begin(), subScenario.m_Deltas.end(),
                           [&port](const Delta& delta) { return delta == &port; });
    };
    // The group's order decides between several candidates, so repeated calls on unchanged
    // scenarios give the same one.
    for (const SubScenario& candidate : parameterGroup.subScenarios)
    {
        if (&candidate == active || hasValue(candidate))
            continue;
        // Its name must not also name a sub-scenario that stores a value of the port, or the files of
        // the two values would be described alike.
        const bool sharedName = std::any_of(
            parameterGroup.subScenarios.begin(), parameterGroup.subScenarios.end(),
            [&](const SubScenario& other) { return other.m_Name == candidate.m_Name && hasValue(other); });
        if (!sharedName)
            return &candidate;
    }
    // Null means that no name is free; both callers then leave the base value out.
    return nullptr;
}

// Compares ports by address, not by name. The result points into `m_BaseDeltas` and holds only as
// long as that list is unchanged; null means that no base value is kept for the port.
const HxScenarioManager::Delta* HxScenarioManager::FindBaseDelta(const HxInterfacePortBase& port) const
{
    for (const Delta& delta : m_BaseDeltas)
    {
        if (delta.port == &port)
            return &delta;
    }
    return nullptr;
}
