/*
 * Groups model blocks into one block that can itself be nested, exposes its children's ports as
 * its own, and stores and restores the group as XML. Reading follows a fixed order: the children,
 * then the connections that look those children up by id, then the patch ports, which depend on
 * the inputs the connections already feed. Questions about maps, dependencies and contained blocks
 * are passed down the tree until elementary blocks answer them. The child list and both port lists
 * own their objects, while the connection list is merely emptied.
 */
#include "LandweaveSDK/HxCompositeModelBlock.h"
#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxXMLString.h"
#include "LandweaveSDK/HxInternalDependency.h"
#include "LandweaveSDK/HxLandweaveSDKException.h"
#include "LandweaveSDK/HxLibraryManager.h"
#include "LandweaveSDK/HxModelBlockLibrary.h"
#include "LandweaveSDK/HxPatchInputPort.h"
#include "LandweaveSDK/HxPatchOutputPort.h"
#include "LandweaveSDK/HxProjectXml.h"
#include "LandweaveSDK/HxVariableRelation.h"
#include "LandweaveSDK/HxXMLValueIO.h"

#include <xercesc/dom/DOMNodeList.hpp>

#include <algorithm>
#include <cstddef>

using LandweaveLib::XML::HxXMLString;
using LandweaveSDK::XMLValueIO::AppendChildElement;
using xercesc::DOMElement;

namespace
{
// The source unit named in the composite's errors.
const char* const CompositeBlockSourceFile = "CompositeModelBlock";
const char* const CompositeBlockTypeName = "CompositeModelBlock";
// Stored block ids carry this prefix, which readers drop whatever it is.
const char* const XmlIdPrefix = "MB_";

// The text goes in as a DOM text node, not as markup, so a port name holding '<' or '&' stays
// plain text.
void AppendTextChild(DOMElement* parent, const char* name, const std::string& text)
{
    DOMElement* child = AppendChildElement(parent, name);
    child->appendChild(parent->getOwnerDocument()->createTextNode(HxXMLString(text).GetUnicodeForm()));
}

// The lookup uses the name alone; the path serves the message, which then tells at which level of
// a connection the element is missing. The result is never null, so callers use it unchecked.
const DOMElement* RequireChild(const DOMElement* parent, const char* name, const std::string& path)
{
    const DOMElement* child = FindChildElement(parent, name);
    if (child == nullptr)
        throw HxLandweaveSDKException(CompositeBlockSourceFile, __LINE__, 1004,
                                      "Missing XML element '" + path + "'.");
    return child;
}

/// The block id and port name that one side of a stored connection names; a missing element of it is
/// an error, as `RequireChild` raises it.
void RequirePortReference(const DOMElement* connection, const char* side, std::string& blockId,
                          std::string& portName)
{
    const std::string path = std::string("connection/") + side;
    const DOMElement* port = RequireChild(connection, side, path);
    std::string blockText;
    GetElementText(RequireChild(port, "modelBlock", path + "/modelBlock"), blockText);
    GetElementText(RequireChild(port, "port", path + "/port"), portName);
    // The first three characters are dropped without comparison: "MB_12" gives "12". A text of
    // three characters or fewer gives an empty id, because substr(3) throws on a string shorter
    // than that.
    blockId = blockText.size() > 3 ? blockText.substr(3) : std::string();
}

// Counterpart of RequirePortReference: the element names and the three-character prefix must stay
// in step with what that function reads, or stored connections no longer load.
void WritePortReference(DOMElement* connection, const char* side, const std::string& blockId,
                        const std::string& portName)
{
    DOMElement* port = AppendChildElement(connection, side);
    AppendTextChild(port, "modelBlock", XmlIdPrefix + blockId);
    AppendTextChild(port, "port", portName);
}
} // namespace

HxCompositeModelBlock::HxCompositeModelBlock(const std::string& xmlId) : HxModelBlock(xmlId) {}

// Deletes the whole subtree, as a nested composite does the same for its own children. A block
// taken out with RemoveModelBlock is no longer listed and survives.
HxCompositeModelBlock::~HxCompositeModelBlock()
{
    DeletePortsAndChildren();
}

int HxCompositeModelBlock::GetVersion() const
{
    return 0;
}

// Expects an empty composite: nothing is cleared first, so a second read would add to the children
// and ports already there. Either list element may be absent, which counts as an empty list.
void HxCompositeModelBlock::OnRead(const DOMElement* element)
{
    ReadModelBlocks(FindChildElement(element, "modelBlocks"));
    ReadConnections(FindChildElement(element, "modelConnections"));
    InitializeInputOutputPorts();
}

// Both list elements are written even when they are empty. Patch ports are not stored, since
// reading rebuilds them from the children and connections.
void HxCompositeModelBlock::OnWrite(DOMElement* element) const
{
    WriteModelBlocks(AppendChildElement(element, "modelBlocks"));
    WriteConnections(AppendChildElement(element, "modelConnections"));
}

void HxCompositeModelBlock::TraverseMaps(HxMapVisitor& visitor) const
{
    for (const HxModelBlock* child : m_Children)
        child->TraverseMaps(visitor);
}

void HxCompositeModelBlock::RegisterMaps()
{
    for (HxModelBlock* child : m_Children)
        child->RegisterMaps();
}

// Connections refer to ports of the children, so they are dropped before those children are
// deleted. Afterwards the composite can be read again under the same id.
void HxCompositeModelBlock::Clear()
{
    m_Connections.clear();
    DeletePortsAndChildren();
}

// Searches depth first and tests a child before its contents; the composite itself is not tested.
// Reading rejects equal ids among siblings only, so order decides between levels: with children A
// (a composite holding X) and X, a search for X returns the one inside A. Returns null when
// nothing matches.
const HxModelBlock* HxCompositeModelBlock::FindModelBlock(const std::string& xmlId) const
{
    for (const HxModelBlock* child : m_Children)
    {
        if (child->GetXmlID() == xmlId)
            return child;
        if (const auto* composite = dynamic_cast<const HxCompositeModelBlock*>(child))
        {
            if (const HxModelBlock* found = composite->FindModelBlock(xmlId))
                return found;
        }
    }
    return nullptr;
}

HxModelBlock* HxCompositeModelBlock::FindModelBlock(const std::string& xmlId)
{
    // The cast to const picks the other overload; without it this method would call itself
    // endlessly. Casting the result back is allowed because the child list holds non-const
    // pointers.
    return const_cast<HxModelBlock*>(static_cast<const HxCompositeModelBlock*>(this)->FindModelBlock(xmlId));
}

// Takes ownership: the block must come from new and belong to no other composite, because it is
// deleted with this one. Its id is not compared with those of the other children.
void HxCompositeModelBlock::AddModelBlock(HxModelBlock& block)
{
    block.SetParent(this);
    m_Children.push_back(&block);
}

// Neither duplicates nor the origin of the ports are checked. Patch ports built earlier are not
// revised, so connections belong in the list before InitializeInputOutputPorts runs.
void HxCompositeModelBlock::AddModelConnection(HxModelConnection connection)
{
    m_Connections.push_back(connection);
}

// Looks for the object itself, not its id, and among direct children only. On success the caller
// owns the block again; connections and patch ports that refer to it stay, so they must be dealt
// with before the block is deleted.
bool HxCompositeModelBlock::RemoveModelBlock(HxModelBlock& block)
{
    const auto found = std::find(m_Children.begin(), m_Children.end(), &block);
    if (found == m_Children.end())
        return false;
    block.SetParent(nullptr);
    m_Children.erase(found);
    return true;
}

// The replacement takes the same position, which keeps the order of traversal and of the written
// XML. Ownership of the old block passes to the caller and that of the replacement to the
// composite.
bool HxCompositeModelBlock::ReplaceModelBlock(HxModelBlock& old, HxModelBlock& replacement)
{
    const auto found = std::find(m_Children.begin(), m_Children.end(), &old);
    if (found == m_Children.end())
        return false;
    // The old parent is cleared before the new one is set, so replacing a block by itself still
    // leaves it with this composite as parent.
    old.SetParent(nullptr);
    replacement.SetParent(this);
    *found = &replacement;
    return true;
}

// Removes the first equal connection only; one that was added twice remains once.
bool HxCompositeModelBlock::RemoveModelConnection(HxModelConnection connection)
{
    const auto found = std::find(m_Connections.begin(), m_Connections.end(), connection);
    if (found == m_Connections.end())
        return false;
    m_Connections.erase(found);
    return true;
}

// Makes the composite's own ports from what its children leave open. If child A's output o feeds
// input p of child B, which also has an input q, the composite gets an input for q and an output
// for o. Nested composites have finished their own OnRead by now, so their patch ports are there
// to be wrapped again one level up.
void HxCompositeModelBlock::InitializeInputOutputPorts()
{
    for (HxModelBlock* child : m_Children)
    {
        for (HxInputPortBase* port : child->GetInputPorts())
        {
            // Ports are compared by address. An input that is already fed inside gets no patch
            // port, as it takes its value from a sibling.
            const bool connected = std::any_of(m_Connections.begin(), m_Connections.end(),
                                               [port](const HxModelConnection& connection)
                                               { return connection.GetInputPort() == port; });
            if (!connected)
                m_InputPorts.push_back(new HxPatchInputPort(*this, *port));
        }
        // Outputs are exposed whether connected or not, since one output can feed several inputs.
        for (HxOutputPortBase* port : child->GetOutputPorts())
            m_OutputPorts.push_back(new HxPatchOutputPort(*this, *port));
    }
}

const char* HxCompositeModelBlock::GetXSDTypeName()
{
    return CompositeBlockTypeName;
}

void HxCompositeModelBlock::WriteXSDOfType(xercesc::DOMDocument*) const {}

// Goes through the composite's own patch ports, then down to the inputs inside. The connection
// list is left as it is; ClearModelConnections empties that.
void HxCompositeModelBlock::DisconnectInputPorts()
{
    for (HxInputPortBase* port : m_InputPorts)
        port->Disconnect();
    for (HxModelBlock* child : m_Children)
        child->DisconnectInputPorts();
}

// Gathers what the children's variables depend on, then turns each dependency whose input is fed
// by a connection of this composite into a relation to the feeding output.
void HxCompositeModelBlock::AppendInternalDependenciesAndContainedVariableRelations(
    std::vector<HxInternalDependency>& dependencies, std::vector<HxVariableRelation>& relations) const
{
    for (const HxModelBlock* child : m_Children)
        child->AppendInternalDependenciesAndContainedVariableRelations(dependencies, relations);

    // Runs from the back so that an erase does not shift entries still to be visited: after
    // erasing index 2 of three, indexes 1 and 0 are unchanged. The test comes before the
    // decrement, so an empty list ends at once and the unsigned index never wraps inside the body.
    // Entries the caller had already gathered are checked too.
    for (std::size_t i = dependencies.size(); i-- > 0;)
    {
        const auto connection = std::find_if(m_Connections.begin(), m_Connections.end(),
                                             [&](const HxModelConnection& candidate)
                                             { return CanBeCombined(candidate, dependencies[i]); });
        // An unmatched dependency stays in the list for the enclosing composite, whose connections
        // may feed it.
        if (connection == m_Connections.end())
            continue;
        // Combined before the erase, which would destroy the entry being read. Because of the
        // backward walk, relations come out in the reverse order of their dependencies.
        relations.push_back(Combine(*connection, dependencies[i]));
        dependencies.erase(dependencies.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Appends copies of this level's connections ahead of those of nested composites.
void HxCompositeModelBlock::AppendContainedModelConnections(std::vector<HxModelConnection>& connections) const
{
    connections.insert(connections.end(), m_Connections.begin(), m_Connections.end());
    for (const HxModelBlock* child : m_Children)
        child->AppendContainedModelConnections(connections);
}

// Flattens the tree in child order: children A, a composite of B and C, and D give A, B, C, D.
// Composites do not appear, and the pointers carry no ownership.
void HxCompositeModelBlock::AppendContainedModelBlocks(std::vector<HxElementaryModelBlock*>& blocks)
{
    for (HxModelBlock* child : m_Children)
        child->AppendContainedModelBlocks(blocks);
}

const char* HxCompositeModelBlock::GetTypeName() const
{
    return CompositeBlockTypeName;
}

const char* HxCompositeModelBlock::GetLibraryName() const
{
    return "";
}

// Never returns null: an unknown library or type throws. The caller must take ownership of the new
// block, as ReadModelBlocks does through AddModelBlock.
HxModelBlock* HxCompositeModelBlock::CreateModelBlock(const char* xmlId, const char* typeName,
                                                      const char* libraryName) const
{
    std::string error;
    const HxModelBlockLibrary* library = HxLibraryManager::Instance().GetLibrary(libraryName, error);
    if (library == nullptr)
    {
        // A reason given by the library manager is kept; the general text is used only when it
        // gave none.
        if (error.empty())
            error = "Cannot load model block library '" + LandweaveLib::EscapeControlCharacters(libraryName) +
                    "'.";
        throw HxLandweaveSDKException(CompositeBlockSourceFile, __LINE__, 1001, error);
    }
    // The library takes the type before the id, the reverse of this method's own order. Both are C
    // strings, so a swap would compile.
    HxModelBlock* block = library->CreateMbb(typeName, xmlId);
    if (block == nullptr)
        throw HxLandweaveSDKException(CompositeBlockSourceFile, __LINE__, 1001,
                                      std::string("Cannot find model block type '") + typeName +
                                          "' in model block library '" +
                                          LandweaveLib::EscapeControlCharacters(libraryName) + "'.");
    return block;
}

void HxCompositeModelBlock::ReadModelBlocks(const DOMElement* modelBlocks)
{
    if (modelBlocks == nullptr)
        return;
    // Each child element counts as a block entry, whatever its tag.
    for (const DOMElement* entry = modelBlocks->getFirstElementChild(); entry != nullptr;
         entry = entry->getNextElementSibling())
    {
        const std::string xmlId = GetModelBlockXmlID(entry);
        // Connections and lookups find a block by its id: a second block of the same id could never
        // be reached.
        if (std::any_of(m_Children.begin(), m_Children.end(),
                        [&xmlId](const HxModelBlock* child) { return child->GetXmlID() == xmlId; }))
            throw HxLandweaveSDKException(CompositeBlockSourceFile, __LINE__, 1004,
                                          "Duplicate model block id '" +
                                              LandweaveLib::EscapeControlCharacters(xmlId) + "'.");
        const std::string library = GetAttributeText(entry, "library");
        // The first child element does double duty: its tag names the type and its content is what
        // the new block reads.
        const DOMElement* typeElement = entry->getFirstElementChild();
        // The type element names the block type; without it there is nothing to create.
        if (typeElement == nullptr)
            throw HxLandweaveSDKException(
                CompositeBlockSourceFile, __LINE__, 1004,
                "Missing type element in XML element 'modelBlock' of model block '" +
                    LandweaveLib::EscapeControlCharacters(xmlId) + "'.");
        const std::string typeName = HxLocalString(typeElement->getTagName()).GetLocalFormAsStlString();

        // Both conditions are needed: a library may have a type of the same name, and that one
        // must come from the library. A nested composite is built here directly and reads its own
        // contents by recursion.
        HxModelBlock* block = library.empty() && typeName == CompositeBlockTypeName
                                  ? new HxCompositeModelBlock(xmlId)
                                  : CreateModelBlock(xmlId.c_str(), typeName.c_str(), library.c_str());
        // Owned before it reads: a failing child is deleted with the composite.
        AddModelBlock(*block);
        block->OnRead(typeElement);
    }
}

void HxCompositeModelBlock::WriteModelBlocks(DOMElement* modelBlocks) const
{
    xercesc::DOMDocument* document = modelBlocks->getOwnerDocument();
    for (const HxModelBlock* child : m_Children)
    {
        DOMElement* entry = document->createElement(HxXMLString("modelBlock").GetUnicodeForm());
        entry->setAttribute(HxXMLString("name").GetUnicodeForm(),
                            HxXMLString(XmlIdPrefix + child->GetXmlID()).GetUnicodeForm());
        entry->setAttribute(HxXMLString("library").GetUnicodeForm(),
                            HxXMLString(child->GetLibraryName()).GetUnicodeForm());
        // The type name becomes the tag, which is where ReadModelBlocks looks for it.
        DOMElement* typeElement = document->createElement(HxXMLString(child->GetTypeName()).GetUnicodeForm());
        // The child writes into an element that is still detached. If it throws, the half-written
        // entry never enters the tree, and the document frees it later.
        child->OnWrite(typeElement);
        entry->appendChild(typeElement);
        modelBlocks->appendChild(entry);
    }
}

// The children must be in place, as each connection is resolved to live port pointers here. The
// first name that cannot be resolved throws; connections read before it stay in the list.
void HxCompositeModelBlock::ReadConnections(const DOMElement* modelConnections)
{
    if (modelConnections == nullptr)
        return;
    // Connections are found at any depth, in document order.
    const xercesc::DOMNodeList* found =
        modelConnections->getElementsByTagName(HxXMLString("connection").GetUnicodeForm());
    const XMLSize_t count = found->getLength();
    for (XMLSize_t i = 0; i < count; ++i)
    {
        // The cast holds because a search by tag name yields only elements.
        const auto* connection = static_cast<const DOMElement*>(found->item(i));

        std::string inputBlockId, inputPortName, outputBlockId, outputPortName;
        RequirePortReference(connection, "inputPort", inputBlockId, inputPortName);
        RequirePortReference(connection, "outputPort", outputBlockId, outputPortName);

        // The search goes into nested composites, so a connection may end at a block several
        // levels down. The input side is resolved first, so it is the one reported when both are
        // wrong.
        const HxModelBlock* inputBlock = FindModelBlock(inputBlockId);
        if (inputBlock == nullptr)
            throw HxLandweaveSDKException(
                CompositeBlockSourceFile, __LINE__, 1002,
                "Model block '" + LandweaveLib::EscapeControlCharacters(inputBlockId) + "' does not exist.");
        HxInputPortBase* inputPort = inputBlock->GetInputPort(inputPortName.c_str());
        if (inputPort == nullptr)
            throw HxLandweaveSDKException(CompositeBlockSourceFile, __LINE__, 1002,
                                          "Model block '" +
                                              LandweaveLib::EscapeControlCharacters(inputBlockId) +
                                              "' does not have an input port '" +
                                              LandweaveLib::EscapeControlCharacters(inputPortName) + "'.");

        const HxModelBlock* outputBlock = FindModelBlock(outputBlockId);
        if (outputBlock == nullptr)
            throw HxLandweaveSDKException(
                CompositeBlockSourceFile, __LINE__, 1002,
                "Model block '" + LandweaveLib::EscapeControlCharacters(outputBlockId) + "' does not exist.");
        const HxOutputPortBase* outputPort = outputBlock->GetOutputPort(outputPortName.c_str());
        if (outputPort == nullptr)
            throw HxLandweaveSDKException(CompositeBlockSourceFile, __LINE__, 1002,
                                          "Model block '" +
                                              LandweaveLib::EscapeControlCharacters(outputBlockId) +
                                              "' does not have an output port '" +
                                              LandweaveLib::EscapeControlCharacters(outputPortName) + "'.");

        m_Connections.emplace_back(inputPort, outputPort);
    }
}

// Names are asked of each connection at the time of writing, so a renamed port is stored under its
// present name. List order is kept and becomes the order on the next read.
void HxCompositeModelBlock::WriteConnections(DOMElement* modelConnections) const
{
    for (const HxModelConnection& connection : m_Connections)
    {
        DOMElement* element = AppendChildElement(modelConnections, "connection");
        WritePortReference(element, "inputPort", connection.GetInputModelBlockName(),
                           connection.GetInputPortName());
        WritePortReference(element, "outputPort", connection.GetOutputModelBlockName(),
                           connection.GetOutputPortName());
    }
}

void HxCompositeModelBlock::ClearModelConnections()
{
    m_Connections.clear();
}

// Leaves the connections alone; whoever goes on using the composite must drop them first, as Clear
// does.
void HxCompositeModelBlock::DeletePortsAndChildren()
{
    // Patch ports point into the children: they go first.
    for (HxInputPortBase* port : m_InputPorts)
        delete port;
    for (HxOutputPortBase* port : m_OutputPorts)
        delete port;
    // Emptying the lists makes a repeated call harmless, as when the destructor runs after Clear.
    m_InputPorts.clear();
    m_OutputPorts.clear();
    for (HxModelBlock* child : m_Children)
        delete child;
    m_Children.clear();
}
