#pragma once

#include "LandweaveLib/HxXmlFile.h"

#include <boost/function.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include <string>
#include <vector>

namespace LandweaveSDK
{

/// A project file opened to edit its model structure without loading any plug-in library.
///
/// `ReadModelStructure` turns the `model` element's blocks and connections into a light tree of
/// block descriptions: names, libraries, type names and, for elementary blocks, the block's stored
/// variables as the DOM elements themselves, taken out of the document. The tree is edited, written
/// back with `WriteModel` and the document saved with `SaveFile`; everything outside `modelBlocks`
/// and `modelConnections` stays as it was read. Saving after `ReadModelStructure` without
/// `WriteModel` stores empty `modelBlocks` and `modelConnections`.
///
/// The file owns the whole tree; the variable elements belong to the document and live as long as it
/// is open. Opening another file, `NewFile` and `CloseFile` drop the tree. Only one such file can be
/// edited at a time in a process (new variables are created in the document of the last
/// `ReadModelStructure`, see `HxElementaryModelBlock::s_DOMDoc`); one thread at a time.
class HxWeaveprojectFile : public LandweaveLib::IO::HxXmlFile
{
public:
    class HxCompositeModelBlock;

    /// A block as the project file stores it: "name" (written "MB_" followed by the block's id),
    /// "library" (empty for a nested composite) and the composite that contains it. Copies are
    /// shallow.
    class HxModelBlock
    {
    public:
        HxModelBlock(const std::string& name, const std::string& library, HxCompositeModelBlock* parent);
        HxModelBlock(const HxModelBlock&) = default;
        HxModelBlock& operator=(const HxModelBlock&) = default;
        virtual ~HxModelBlock();

        const std::string& GetName() const { return m_Name; }
        void SetName(const std::string& name) { m_Name = name; }
        /// The block's id: the name without its first three characters; empty for a name of three
        /// characters or fewer.
        std::string GetId() const;
        const std::string& GetLibrary() const { return m_Library; }
        void SetLibrary(const std::string& library) { m_Library = library; }
        /// The composite that holds the block; null for the top composite.
        HxCompositeModelBlock* GetParent() const { return m_Parent; }

    private:
        friend class HxCompositeModelBlock;

        std::string m_Name;
        std::string m_Library;
        HxCompositeModelBlock* m_Parent;
    };

    /// A block of a plug-in library: its type name and its stored variables, the child elements of its
    /// type element in document order. Copies share the variable elements.
    class HxElementaryModelBlock : public HxModelBlock
    {
    public:
        HxElementaryModelBlock(const std::string& name, const std::string& library,
                               const std::string& typeName, HxCompositeModelBlock* parent);

        const std::string& GetTypeName() const { return m_TypeName; }
        void SetTypeName(const std::string& typeName) { m_TypeName = typeName; }
        const std::vector<xercesc::DOMElement*>& GetVariables() const { return m_Variables; }

        /// A new, empty element named `name` in the document of `s_DOMDoc`, appended to the
        /// variables; null, and nothing added, when there is no such document or `name` is no valid
        /// tag name.
        xercesc::DOMElement* AddVariable(const std::string& name);
        /// The first variable whose tag equals `name` exactly; null when there is none.
        xercesc::DOMElement* GetVariable(const std::string& name) const;
        /// Takes `variable` out of the variables without releasing it; nothing when it is not one.
        void RemoveVariable(xercesc::DOMElement* variable);

        /// The document in which `AddVariable` creates elements: set by `ReadModelStructure`, reset
        /// when that file is closed or destroyed.
        static xercesc::DOMDocument* s_DOMDoc;

    private:
        friend class HxWeaveprojectFile;

        std::string m_TypeName;
        std::vector<xercesc::DOMElement*> m_Variables;
    };

    /// A connection as a composite stores it: the block whose input is fed and its port, then the
    /// block and port that feed it. Blocks are named as stored ("MB_" followed by the id).
    struct HxConnection
    {
        std::string inputModelBlock;
        std::string inputPort;
        std::string outputModelBlock;
        std::string outputPort;
    };

    /// A composite block: its children in order and the connections between them. The children are
    /// owned by the `HxWeaveprojectFile` whose tree holds them, not by the composite: copies share
    /// them, and the composite's destructor frees only its lists.
    class HxCompositeModelBlock : public HxModelBlock
    {
    public:
        explicit HxCompositeModelBlock(const std::string& name, HxCompositeModelBlock* parent = nullptr);

        const std::vector<HxModelBlock*>& GetChildren() const { return m_Children; }
        std::vector<HxConnection>& GetConnections() { return m_Connections; }
        const std::vector<HxConnection>& GetConnections() const { return m_Connections; }

        /// The direct child named exactly `name`; null when there is none.
        HxModelBlock* GetChild(const std::string& name) const;
        /// Appends `block` (nothing for null) and makes this composite its parent; the block becomes
        /// part of the tree and is deleted with it.
        void AddChild(HxModelBlock* block);
        /// Takes `block` out of the children without deleting it and without changing its parent;
        /// the caller owns it from then on. Nothing when it is not a child.
        void RemoveChild(HxModelBlock* block);
        HxElementaryModelBlock* AddElementaryModelBlock(const std::string& name, const std::string& library,
                                                        const std::string& typeName);
        /// A new composite child with an empty library.
        HxCompositeModelBlock* AddCompositeModelBlock(const std::string& name);

        // The visits. An empty function raises boost::bad_function_call ("call to empty
        // boost::function") before anything is visited.

        /// Every child in order; when `recursive`, a composite child's own children right after it.
        void ForEachModelBlock(const boost::function<void(const HxModelBlock&)>& function,
                               bool recursive) const;
        /// Every elementary child in order; when `recursive`, composite children are descended into
        /// at their place in the order.
        void ForEachElementaryModelBlock(const boost::function<void(HxElementaryModelBlock&)>& function,
                                         bool recursive);
        /// This composite, then, when `recursive`, the same for every composite child in order.
        void ForEachCompositeModelBlock(const boost::function<void(const HxCompositeModelBlock&)>& function,
                                        bool recursive) const;

    private:
        std::vector<HxModelBlock*> m_Children;
        std::vector<HxConnection> m_Connections;
    };

    HxWeaveprojectFile();
    ~HxWeaveprojectFile() override;

    using LandweaveLib::IO::HxXmlFile::OpenFile;
    /// Parses the file; false when it cannot be opened or parsed.
    [[nodiscard]] bool OpenFile(const LandweaveLib::File::HxFileName& name);
    /// Drops the tree, then closes the document.
    void CloseFile() override;

    /// Reads the blocks and connections of the root's `model` element into a new tree (the previous
    /// tree is deleted) and empties `modelBlocks` and `modelConnections` in the document. False
    /// without a document or a `model` element, or when `ReadModel` fails.
    [[nodiscard]] bool ReadModelStructure();

    /// The top composite. Raises std::logic_error before `ReadModelStructure` made one.
    HxCompositeModelBlock& GetModel();
    const HxCompositeModelBlock& GetModel() const;

    /// `FindModelBlock`, then null unless the block is of that kind.
    HxCompositeModelBlock* FindCompositeModelBlock(const std::string& name) const;
    HxElementaryModelBlock* FindElementaryModelBlock(const std::string& name) const;

    /// Records the connection "input port of `input` is fed by output port of `output`" in the
    /// deepest composite that holds both blocks, naming each side from that composite: a block in
    /// it by its own name and port; a block further down by the composite's child that contains it
    /// and the name under which that child publishes the inner port (the ids of the composites on
    /// the way, outermost first, then the block's id and the port, joined by full stops). False,
    /// and nothing recorded, when a block is null or not in this file's tree.
    bool AddModelConnection(HxModelBlock* input, const std::string& inputPort, HxModelBlock* output,
                            const std::string& outputPort);

    /// The top composite's visits of the same name; nothing before `ReadModelStructure`.
    void ForEachModelBlock(const boost::function<void(const HxModelBlock&)>& function, bool recursive) const;
    void ForEachElementaryModelBlock(const boost::function<void(HxElementaryModelBlock&)>& function,
                                     bool recursive);
    void ForEachCompositeModelBlock(const boost::function<void(const HxCompositeModelBlock&)>& function,
                                    bool recursive) const;

protected:
    /// The first block named exactly `name` in depth-first order from the top: each child in
    /// order, a composite child searched right after it is compared. Null when there is none or no
    /// tree.
    HxModelBlock* FindModelBlock(const std::string& name) const;

    /// Adds the blocks and connections stored under `element` to `composite`, moves each elementary
    /// block's variable elements out of the document into the block, and empties `modelBlocks` and
    /// `modelConnections`. A missing `modelBlocks` or `modelConnections` counts as an empty one.
    /// False when a child of `modelBlocks` is not a `modelBlock` with a type element and the
    /// attributes "name" and "library", or a child of `modelConnections` is not a `connection`
    /// with both port references; then neither the tree nor the document has changed.
    [[nodiscard]] bool ReadModel(HxCompositeModelBlock& composite, xercesc::DOMElement* element) const;
    /// Writes the tree below `composite` into new `modelBlocks` and `modelConnections` elements that
    /// replace those of `element` (or are appended), each variable followed by one line break. False
    /// when a name cannot be written (an invalid type name, a variable of another document); the
    /// elements of `element` are then left as they were.
    [[nodiscard]] bool WriteModel(HxCompositeModelBlock& composite, xercesc::DOMElement* element) const;

    /// The `model` element of the last `ReadModelStructure`; null before.
    xercesc::DOMElement* GetModelElement() const { return m_ModelElement; }

private:
    void DeleteModel();
    [[nodiscard]] bool ReadChecked(HxCompositeModelBlock& composite, xercesc::DOMElement* element) const;
    struct WrittenLists;
    bool BuildLists(const HxCompositeModelBlock& composite, xercesc::DOMDocument& document,
                    WrittenLists& lists) const;

    HxCompositeModelBlock* m_Model;
    xercesc::DOMElement* m_ModelElement;
};

} // namespace LandweaveSDK
