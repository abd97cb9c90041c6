/*
 * Turns the model part of a project document into a tree of composite and elementary blocks with
 * their connections, and writes such a tree back. ReadModelStructure checks the stored form,
 * builds the tree and moves the variable elements out of the document's lists into the blocks;
 * WriteModel builds fresh lists and moves the variables into them. The file object owns the tree,
 * while the variables remain memory of the DOM document, so the tree has to go before the document
 * does. Connections name blocks and ports by text, as seen from the composite that holds them.
 */
#include "LandweaveSDK/HxWeaveprojectFile.h"

#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxXMLString.h"
#include "LandweaveSDK/HxProjectXml.h"

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/util/XMLException.hpp>

#include <algorithm>
#include <stdexcept>
#include <utility>

using LandweaveLib::File::HxFileName;
using LandweaveLib::XML::HxXMLString;
using xercesc::DOMDocument;
using xercesc::DOMElement;
using xercesc::DOMNode;

namespace LandweaveSDK
{

namespace
{
// This tag below a modelBlock entry marks a composite; any other tag is taken as the type name of
// an elementary block.
const char* const CompositeTypeName = "CompositeModelBlock";

std::string TagName(const DOMElement* element)
{
    return HxLocalString(element->getTagName()).GetLocalFormAsStlString();
}

/// The element's `side` reference ("inputPort" or "outputPort"): its `modelBlock` and `port` texts.
bool ReadPortReference(const DOMElement* connection, const char* side, std::string& block, std::string& port)
{
    const DOMElement* reference = FindChildElement(connection, side);
    const DOMElement* blockElement = FindChildElement(reference, "modelBlock");
    const DOMElement* portElement = FindChildElement(reference, "port");
    return blockElement != nullptr && portElement != nullptr && GetElementText(blockElement, block) &&
           GetElementText(portElement, port);
}

/// Whether the blocks and connections stored under `element`, at every depth, have the form the
/// reader takes; checked before anything is moved, so that a refused file stays as it was.
bool IsReadableModel(const DOMElement* element)
{
    // A missing list counts as an empty one here and in ReadChecked; only the entries of a list
    // that exists can make the model unreadable.
    const DOMElement* blocks = FindChildElement(element, "modelBlocks");
    for (const DOMElement* entry = blocks != nullptr ? blocks->getFirstElementChild() : nullptr;
         entry != nullptr; entry = entry->getNextElementSibling())
    {
        // ReadChecked uses the first child element of an entry without testing it, and relies on
        // this check for that. The attributes must be present but may be empty.
        if (TagName(entry) != "modelBlock" || entry->getFirstElementChild() == nullptr ||
            !entry->hasAttribute(HxXMLString("library").GetUnicodeForm()) ||
            !entry->hasAttribute(HxXMLString("name").GetUnicodeForm()))
            return false;
        const DOMElement* typeElement = entry->getFirstElementChild();
        if (TagName(typeElement) == CompositeTypeName && !IsReadableModel(typeElement))
            return false;
    }
    const DOMElement* connections = FindChildElement(element, "modelConnections");
    for (const DOMElement* entry = connections != nullptr ? connections->getFirstElementChild() : nullptr;
         entry != nullptr; entry = entry->getNextElementSibling())
    {
        // The texts are thrown away; only whether they can be read matters here.
        std::string block, port;
        if (TagName(entry) != "connection" || !ReadPortReference(entry, "inputPort", block, port) ||
            !ReadPortReference(entry, "outputPort", block, port))
            return false;
    }
    return true;
}

// Accepts null because either list may be absent. Each child is detached before its release, since
// Xerces throws on releasing a node that has a parent.
void RemoveAndReleaseChildren(DOMElement* element)
{
    if (element == nullptr)
        return;
    while (DOMNode* child = element->getFirstChild())
        element->removeChild(child)->release();
}

// Throws a DOMException when the name is not a valid XML name; AddVariable and WriteModel turn
// that into null and false.
DOMElement* CreateElement(DOMDocument& document, const std::string& name)
{
    return document.createElement(HxXMLString(name).GetUnicodeForm());
}

DOMElement* AppendElement(DOMElement* parent, const std::string& name)
{
    DOMElement* child = CreateElement(*parent->getOwnerDocument(), name);
    parent->appendChild(child);
    return child;
}

/// An empty text adds no text node, so that the element reads back as it was read.
void AppendTextElement(DOMElement* parent, const std::string& name, const std::string& text)
{
    DOMElement* child = AppendElement(parent, name);
    if (!text.empty())
        child->appendChild(parent->getOwnerDocument()->createTextNode(HxXMLString(text).GetUnicodeForm()));
}

/// The ancestors of `block` from its parent up to the top.
std::vector<HxWeaveprojectFile::HxCompositeModelBlock*>
Ancestors(const HxWeaveprojectFile::HxModelBlock& block)
{
    // A block without a parent gives an empty list, which AddModelConnection takes as not
    // belonging to the tree.
    std::vector<HxWeaveprojectFile::HxCompositeModelBlock*> ancestors;
    for (HxWeaveprojectFile::HxCompositeModelBlock* parent = block.GetParent(); parent != nullptr;
         parent = parent->GetParent())
        ancestors.push_back(parent);
    return ancestors;
}

/// The block and port under which `common` sees `port` of `block`, whose ancestors are `ancestors`
/// (parent first) and of which `common` is one: the port is published by each composite on the way
/// under its child's id, a full stop and the child's port name.
std::pair<std::string, std::string>
NameFromComposite(const HxWeaveprojectFile::HxModelBlock& block,
                  const std::vector<HxWeaveprojectFile::HxCompositeModelBlock*>& ancestors,
                  const HxWeaveprojectFile::HxCompositeModelBlock* common, const std::string& port)
{
    // No composite lies between the block and the common one, so its own name and port serve
    // unchanged. This return also ensures that commonAt below is not the first entry, so that
    // stepping back by one is valid.
    if (block.GetParent() == common)
        return {block.GetName(), port};
    const auto commonAt = std::find(ancestors.begin(), ancestors.end(), common);
    // commonAt - 1 is the child of the common composite that contains the block; the ancestors below
    // it come before it in the list, innermost first.
    const auto topAncestor = commonAt - 1;
    // Example: MB_Q with port p lies in MB_In, which lies in MB_Out, a child of the common
    // composite. The text starts as "Q.p", the loop adds only MB_In and gives "In.Q.p", and the
    // result is the pair MB_Out and "In.Q.p". The outermost id is left out because that composite
    // is named as the block.
    std::string published = block.GetId() + "." + port;
    for (auto it = ancestors.begin(); it != topAncestor; ++it)
        published = (*it)->GetId() + "." + published;
    return {(*topAncestor)->GetName(), published};
}
} // namespace

// Blocks.

HxWeaveprojectFile::HxModelBlock::HxModelBlock(const std::string& name, const std::string& library,
                                               HxCompositeModelBlock* parent)
    : m_Name(name), m_Library(library), m_Parent(parent)
{
}

HxWeaveprojectFile::HxModelBlock::~HxModelBlock() = default;

std::string HxWeaveprojectFile::HxModelBlock::GetId() const
{
    // The id is the name without its first three characters, so MB_Wind gives Wind. A name of
    // three characters or fewer gives an empty id.
    return m_Name.size() > 3 ? m_Name.substr(3) : std::string();
}

// Shared by the elementary blocks of all open files: it is the document whose structure was read
// last. A variable added to a block of another file is therefore created in this document, and
// WriteModel refuses it when it writes to the other one.
DOMDocument* HxWeaveprojectFile::HxElementaryModelBlock::s_DOMDoc = nullptr;

HxWeaveprojectFile::HxElementaryModelBlock::HxElementaryModelBlock(const std::string& name,
                                                                   const std::string& library,
                                                                   const std::string& typeName,
                                                                   HxCompositeModelBlock* parent)
    : HxModelBlock(name, library, parent), m_TypeName(typeName)
{
}

// The new element has no parent until WriteModel places it, and its memory belongs to the
// document. The result is null when no structure has been read or when the name is not a valid XML
// name.
DOMElement* HxWeaveprojectFile::HxElementaryModelBlock::AddVariable(const std::string& name)
{
    if (s_DOMDoc == nullptr)
        return nullptr;
    try
    {
        DOMElement* variable = CreateElement(*s_DOMDoc, name);
        m_Variables.push_back(variable);
        return variable;
    }
    catch (const xercesc::DOMException&)
    {
        return nullptr;
    }
    catch (const xercesc::XMLException&)
    {
        return nullptr;
    }
}

DOMElement* HxWeaveprojectFile::HxElementaryModelBlock::GetVariable(const std::string& name) const
{
    // Tag names are compared with case, and the first of several equal ones wins.
    for (DOMElement* variable : m_Variables)
        if (TagName(variable) == name)
            return variable;
    return nullptr;
}

// Only the list entry goes: the element is not released and stays memory of its document. A
// pointer that is not in the list is ignored.
void HxWeaveprojectFile::HxElementaryModelBlock::RemoveVariable(DOMElement* variable)
{
    const auto found = std::find(m_Variables.begin(), m_Variables.end(), variable);
    if (found != m_Variables.end())
        m_Variables.erase(found);
}

HxWeaveprojectFile::HxCompositeModelBlock::HxCompositeModelBlock(const std::string& name,
                                                                 HxCompositeModelBlock* parent)
    : HxModelBlock(name, std::string(), parent)
{
}

// Looks at direct children only; FindModelBlock of the file searches every depth.
HxWeaveprojectFile::HxModelBlock*
HxWeaveprojectFile::HxCompositeModelBlock::GetChild(const std::string& name) const
{
    for (HxModelBlock* child : m_Children)
        if (child->GetName() == name)
            return child;
    return nullptr;
}

// The tree takes ownership, and DeleteModel will delete the block, so it must come from new. The
// block is not taken out of a former parent's list: call RemoveChild there first, or it would be
// deleted twice.
void HxWeaveprojectFile::HxCompositeModelBlock::AddChild(HxModelBlock* block)
{
    if (block == nullptr)
        return;
    block->m_Parent = this;
    m_Children.push_back(block);
}

// The caller becomes the owner of the removed block. Its parent pointer still leads here until
// AddChild sets another, and connections that name the block are left as they are.
void HxWeaveprojectFile::HxCompositeModelBlock::RemoveChild(HxModelBlock* block)
{
    const auto found = std::find(m_Children.begin(), m_Children.end(), block);
    if (found != m_Children.end())
        m_Children.erase(found);
}

HxWeaveprojectFile::HxElementaryModelBlock*
HxWeaveprojectFile::HxCompositeModelBlock::AddElementaryModelBlock(const std::string& name,
                                                                   const std::string& library,
                                                                   const std::string& typeName)
{
    auto* block = new HxElementaryModelBlock(name, library, typeName, this);
    m_Children.push_back(block);
    return block;
}

HxWeaveprojectFile::HxCompositeModelBlock*
HxWeaveprojectFile::HxCompositeModelBlock::AddCompositeModelBlock(const std::string& name)
{
    auto* block = new HxCompositeModelBlock(name, this);
    m_Children.push_back(block);
    return block;
}

// The visits index the children, so that a function that appends blocks does not invalidate them.

void HxWeaveprojectFile::HxCompositeModelBlock::ForEachModelBlock(
    const boost::function<void(const HxModelBlock&)>& function, bool recursive) const
{
    // Tested before the loop, so that an empty function throws even when there are no children to
    // visit.
    if (function.empty())
        throw boost::bad_function_call();
    // The size is read again on each turn, so blocks appended to this list during the visit are
    // visited too. Removing an earlier child would shift the rest and skip one.
    for (std::size_t i = 0; i < m_Children.size(); ++i)
    {
        const HxModelBlock* child = m_Children[i];
        // A composite is passed to the function before its own children.
        function(*child);
        if (recursive)
            if (const auto* composite = dynamic_cast<const HxCompositeModelBlock*>(child))
                composite->ForEachModelBlock(function, recursive);
    }
}

void HxWeaveprojectFile::HxCompositeModelBlock::ForEachElementaryModelBlock(
    const boost::function<void(HxElementaryModelBlock&)>& function, bool recursive)
{
    if (function.empty())
        throw boost::bad_function_call();
    for (std::size_t i = 0; i < m_Children.size(); ++i)
    {
        HxModelBlock* child = m_Children[i];
        // Composites are not passed to the function; they are only descended into, and only when
        // recursive is set.
        if (auto* elementary = dynamic_cast<HxElementaryModelBlock*>(child))
            function(*elementary);
        else if (auto* composite = dynamic_cast<HxCompositeModelBlock*>(child);
                 composite != nullptr && recursive)
            composite->ForEachElementaryModelBlock(function, recursive);
    }
}

void HxWeaveprojectFile::HxCompositeModelBlock::ForEachCompositeModelBlock(
    const boost::function<void(const HxCompositeModelBlock&)>& function, bool recursive) const
{
    if (function.empty())
        throw boost::bad_function_call();
    // Unlike ForEachModelBlock, this visit begins with the composite itself, so without recursive
    // it is the only one visited.
    function(*this);
    if (!recursive)
        return;
    for (std::size_t i = 0; i < m_Children.size(); ++i)
        if (const auto* composite = dynamic_cast<const HxCompositeModelBlock*>(m_Children[i]))
            composite->ForEachCompositeModelBlock(function, recursive);
}

// The file.

HxWeaveprojectFile::HxWeaveprojectFile() : m_Model(nullptr), m_ModelElement(nullptr) {}

HxWeaveprojectFile::~HxWeaveprojectFile()
{
    DeleteModel();
    // Another file may have read its structure since: its document stays the one to create in.
    if (m_Document != nullptr && HxElementaryModelBlock::s_DOMDoc == m_Document)
        HxElementaryModelBlock::s_DOMDoc = nullptr;
}

bool HxWeaveprojectFile::OpenFile(const HxFileName& name)
{
    return HxXmlFile::OpenFile(name, nullptr);
}

void HxWeaveprojectFile::CloseFile()
{
    // The tree holds elements of the document that is about to go.
    DeleteModel();
    // Cleared before the document closes, so that a later AddVariable returns null instead of
    // creating an element in a document that is gone.
    if (m_Document != nullptr && HxElementaryModelBlock::s_DOMDoc == m_Document)
        HxElementaryModelBlock::s_DOMDoc = nullptr;
    HxXmlFile::CloseFile();
}

void HxWeaveprojectFile::DeleteModel()
{
    if (m_Model == nullptr)
        return;
    // Children first, depth first; a composite's destructor frees only its lists.
    struct Deleter
    {
        static void DeleteChildren(HxCompositeModelBlock& composite)
        {
            for (HxModelBlock* child : composite.GetChildren())
            {
                if (auto* inner = dynamic_cast<HxCompositeModelBlock*>(child))
                    DeleteChildren(*inner);
                delete child;
            }
        }
    };
    // The top composite is in no child list, so the recursion does not reach it and it is deleted
    // on its own.
    Deleter::DeleteChildren(*m_Model);
    delete m_Model;
    m_Model = nullptr;
    m_ModelElement = nullptr;
}

// Without a root, no tree exists afterwards. When the model element is missing or its form is
// refused, the result is also false, but an empty top composite remains and GetModel works.
// Reading empties the lists in the document, so a second call with no WriteModel in between yields
// an empty tree.
bool HxWeaveprojectFile::ReadModelStructure()
{
    DeleteModel();
    DOMElement* root = GetRoot();
    if (root == nullptr)
        return false;
    HxElementaryModelBlock::s_DOMDoc = root->getOwnerDocument();
    m_Model = new HxCompositeModelBlock(std::string());
    m_ModelElement = FindChildElement(root, "model");
    if (m_ModelElement == nullptr)
        return false;
    return ReadModel(*m_Model, m_ModelElement);
}

HxWeaveprojectFile::HxCompositeModelBlock& HxWeaveprojectFile::GetModel()
{
    // The model exists once ReadModelStructure has found a root element, and until DeleteModel
    // runs.
    if (m_Model == nullptr)
        throw std::logic_error("The model structure of the project file has not been read.");
    return *m_Model;
}

const HxWeaveprojectFile::HxCompositeModelBlock& HxWeaveprojectFile::GetModel() const
{
    if (m_Model == nullptr)
        throw std::logic_error("The model structure of the project file has not been read.");
    return *m_Model;
}

// Searches depth first in list order and returns the first match, so a block nested in the first
// composite is found before a later sibling of that composite with the same name. The top
// composite itself is not a candidate.
HxWeaveprojectFile::HxModelBlock* HxWeaveprojectFile::FindModelBlock(const std::string& name) const
{
    if (m_Model == nullptr)
        return nullptr;
    struct Search
    {
        static HxModelBlock* In(const HxCompositeModelBlock& composite, const std::string& name)
        {
            for (HxModelBlock* child : composite.GetChildren())
            {
                if (child->GetName() == name)
                    return child;
                if (const auto* inner = dynamic_cast<const HxCompositeModelBlock*>(child))
                    if (HxModelBlock* found = In(*inner, name))
                        return found;
            }
            return nullptr;
        }
    };
    return Search::In(*m_Model, name);
}

HxWeaveprojectFile::HxCompositeModelBlock*
HxWeaveprojectFile::FindCompositeModelBlock(const std::string& name) const
{
    // The cast lets null through. It looks only at the first block of that name: if that one is
    // elementary, the result is null even when a composite of the same name follows.
    return dynamic_cast<HxCompositeModelBlock*>(FindModelBlock(name));
}

HxWeaveprojectFile::HxElementaryModelBlock*
HxWeaveprojectFile::FindElementaryModelBlock(const std::string& name) const
{
    return dynamic_cast<HxElementaryModelBlock*>(FindModelBlock(name));
}

// Stores the connection in the innermost composite that contains both blocks, with each end named
// as that composite sees it. The port names are not checked against the blocks, and a repeated
// call adds an equal second entry.
bool HxWeaveprojectFile::AddModelConnection(HxModelBlock* input, const std::string& inputPort,
                                            HxModelBlock* output, const std::string& outputPort)
{
    if (input == nullptr || output == nullptr || m_Model == nullptr)
        return false;
    const std::vector<HxCompositeModelBlock*> inputAncestors = Ancestors(*input);
    const std::vector<HxCompositeModelBlock*> outputAncestors = Ancestors(*output);
    // Both blocks must hang below this file's top composite; anything else has no name here.
    if (inputAncestors.empty() || inputAncestors.back() != m_Model || outputAncestors.empty() ||
        outputAncestors.back() != m_Model)
        return false;

    // Walk both lists from the top end while they agree.
    HxCompositeModelBlock* common = m_Model;
    // Example: with input ancestors C, B, top and output ancestors D, B, top, the walk passes top
    // and B and stops at C against D, so B is the common composite. The first pair agrees because
    // both lists were just found to end in m_Model.
    for (auto in = inputAncestors.rbegin(), out = outputAncestors.rbegin();
         in != inputAncestors.rend() && out != outputAncestors.rend() && *in == *out; ++in, ++out)
        common = *in;

    const auto inputName = NameFromComposite(*input, inputAncestors, common, inputPort);
    const auto outputName = NameFromComposite(*output, outputAncestors, common, outputPort);
    common->GetConnections().push_back(
        {inputName.first, inputName.second, outputName.first, outputName.second});
    return true;
}

void HxWeaveprojectFile::ForEachModelBlock(const boost::function<void(const HxModelBlock&)>& function,
                                           bool recursive) const
{
    if (m_Model != nullptr)
        m_Model->ForEachModelBlock(function, recursive);
}

void HxWeaveprojectFile::ForEachElementaryModelBlock(
    const boost::function<void(HxElementaryModelBlock&)>& function, bool recursive)
{
    if (m_Model != nullptr)
        m_Model->ForEachElementaryModelBlock(function, recursive);
}

void HxWeaveprojectFile::ForEachCompositeModelBlock(
    const boost::function<void(const HxCompositeModelBlock&)>& function, bool recursive) const
{
    if (m_Model != nullptr)
        m_Model->ForEachCompositeModelBlock(function, recursive);
}

// The whole depth is checked before ReadChecked moves the first variable, so a refusal leaves both
// the document and the composite untouched.
bool HxWeaveprojectFile::ReadModel(HxCompositeModelBlock& composite, DOMElement* element) const
{
    if (element == nullptr || !IsReadableModel(element))
        return false;
    return ReadChecked(composite, element);
}

bool HxWeaveprojectFile::ReadChecked(HxCompositeModelBlock& composite, DOMElement* element) const
{
    DOMElement* blocks = FindChildElement(element, "modelBlocks");
    DOMElement* connections = FindChildElement(element, "modelConnections");
    for (DOMElement* entry = blocks != nullptr ? blocks->getFirstElementChild() : nullptr; entry != nullptr;
         entry = entry->getNextElementSibling())
    {
        DOMElement* typeElement = entry->getFirstElementChild();
        const std::string typeName = TagName(typeElement);
        const std::string name = GetAttributeText(entry, "name");
        const std::string library = GetAttributeText(entry, "library");
        if (typeName == CompositeTypeName)
        {
            HxCompositeModelBlock* child = composite.AddCompositeModelBlock(name);
            // AddCompositeModelBlock starts with an empty library; the stored one is kept so that
            // BuildLists can write it back.
            child->SetLibrary(library);
            if (!ReadChecked(*child, typeElement))
                return false;
        }
        else
        {
            HxElementaryModelBlock* child = composite.AddElementaryModelBlock(name, library, typeName);
            // The variables leave the document; text between them stays behind and goes with it.
            DOMElement* variable = typeElement->getFirstElementChild();
            while (variable != nullptr)
            {
                // Fetched before the removal, because a detached element no longer has siblings.
                DOMElement* next = variable->getNextElementSibling();
                typeElement->removeChild(variable);
                child->m_Variables.push_back(variable);
                variable = next;
            }
        }
    }
    for (DOMElement* entry = connections != nullptr ? connections->getFirstElementChild() : nullptr;
         entry != nullptr; entry = entry->getNextElementSibling())
    {
        HxConnection connection;
        // The results can be ignored: IsReadableModel has already read the same references with
        // success.
        ReadPortReference(entry, "inputPort", connection.inputModelBlock, connection.inputPort);
        ReadPortReference(entry, "outputPort", connection.outputModelBlock, connection.outputPort);
        composite.GetConnections().push_back(connection);
    }
    // This must follow the loops: releasing an entry also releases what is still inside it, and by
    // now the variables have been detached. The two list elements themselves stay, empty, until
    // WriteModel replaces them.
    RemoveAndReleaseChildren(blocks);
    RemoveAndReleaseChildren(connections);
    return true;
}

/// The lists written for one composite, and for every elementary block below it the type element
/// that takes its variables.
struct HxWeaveprojectFile::WrittenLists
{
    DOMElement* blocks = nullptr;
    DOMElement* connections = nullptr;
    std::vector<std::pair<DOMElement*, const HxElementaryModelBlock*>> typeElements;
};

bool HxWeaveprojectFile::BuildLists(const HxCompositeModelBlock& composite, DOMDocument& document,
                                    WrittenLists& lists) const
{
    // The lists are built without a parent, so a failure on the way leaves the element being
    // written unchanged.
    lists.blocks = CreateElement(document, "modelBlocks");
    for (const HxModelBlock* child : composite.GetChildren())
    {
        DOMElement* entry = AppendElement(lists.blocks, "modelBlock");
        entry->setAttribute(HxXMLString("library").GetUnicodeForm(),
                            HxXMLString(child->GetLibrary()).GetUnicodeForm());
        entry->setAttribute(HxXMLString("name").GetUnicodeForm(),
                            HxXMLString(child->GetName()).GetUnicodeForm());
        if (const auto* inner = dynamic_cast<const HxCompositeModelBlock*>(child))
        {
            DOMElement* typeElement = AppendElement(entry, CompositeTypeName);
            WrittenLists innerLists;
            if (!BuildLists(*inner, document, innerLists))
                return false;
            typeElement->appendChild(innerLists.blocks);
            typeElement->appendChild(innerLists.connections);
            // Inner pairs are handed upwards, so that the outermost call ends with the elementary
            // blocks of every depth and WriteModel can move their variables in one pass.
            lists.typeElements.insert(lists.typeElements.end(), innerLists.typeElements.begin(),
                                      innerLists.typeElements.end());
        }
        else if (const auto* elementary = dynamic_cast<const HxElementaryModelBlock*>(child))
        {
            lists.typeElements.emplace_back(AppendElement(entry, elementary->GetTypeName()), elementary);
        }
    }
    lists.connections = CreateElement(document, "modelConnections");
    for (const HxConnection& connection : composite.GetConnections())
    {
        DOMElement* entry = AppendElement(lists.connections, "connection");
        DOMElement* inputPort = AppendElement(entry, "inputPort");
        AppendTextElement(inputPort, "modelBlock", connection.inputModelBlock);
        AppendTextElement(inputPort, "port", connection.inputPort);
        DOMElement* outputPort = AppendElement(entry, "outputPort");
        AppendTextElement(outputPort, "modelBlock", connection.outputModelBlock);
        AppendTextElement(outputPort, "port", connection.outputPort);
    }
    return true;
}

bool HxWeaveprojectFile::WriteModel(HxCompositeModelBlock& composite, DOMElement* element) const
{
    if (element == nullptr)
        return false;
    DOMDocument& document = *element->getOwnerDocument();
    WrittenLists lists;
    try
    {
        // Everything that can fail happens before a variable moves: a refused write leaves the
        // variables where they were.
        if (!BuildLists(composite, document, lists))
            return false;
        // Appending a node of another document throws. Testing every variable first keeps such a
        // case from stopping the move halfway, with some variables in the new lists and some not.
        for (const auto& [typeElement, block] : lists.typeElements)
            for (const DOMElement* variable : block->GetVariables())
                if (variable->getOwnerDocument() != &document)
                    return false;
        const HxXMLString lineBreak("\n");
        for (const auto& [typeElement, block] : lists.typeElements)
            for (DOMElement* variable : block->GetVariables())
            {
                // appendChild moves the element from wherever it hangs, and the block keeps its
                // pointer, so the tree stays usable after a write. The line breaks do not pile up,
                // because ReadChecked takes only elements and leaves text behind.
                typeElement->appendChild(variable);
                typeElement->appendChild(document.createTextNode(lineBreak.GetUnicodeForm()));
            }
    }
    catch (const xercesc::DOMException&)
    {
        // One way to get here is a block type name that is not a valid XML tag, which makes
        // createElement throw.
        return false;
    }
    catch (const xercesc::XMLException&)
    {
        return false;
    }

    for (DOMElement* written : {lists.blocks, lists.connections})
    {
        DOMElement* old = FindChildElement(element, TagName(written));
        // Releasing the old list frees everything still in it. After an earlier write the
        // variables hung there, but the move above has already taken them into the new list, so
        // the blocks' pointers remain valid. Other children of the element are not touched.
        if (old != nullptr)
            element->replaceChild(written, old)->release();
        else
            element->appendChild(written);
    }
    return true;
}

} // namespace LandweaveSDK
