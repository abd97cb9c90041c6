#pragma once

#include "LandweaveSDK/HxModelBlock.h"
#include "LandweaveSDK/HxModelConnection.h"

#include <xercesc/dom/DOMDocument.hpp>

#include <string>
#include <vector>

/// An inner node of the model tree: child blocks, the connections between their ports, and patch
/// ports that show the children's unconnected inputs and all their outputs as its own.
///
/// It owns its children, its connections and its patch ports. Reading its type element creates the
/// children through their plug-in libraries (`HxLibraryManager`) or, for the type
/// "CompositeModelBlock" without a library, as nested composites; each child reads its own element
/// before the next sibling is read. Connections may name ports anywhere in the subtree; they are
/// recorded, not coupled: the model controller couples the whole tree once it is read. A composite
/// has no lock; it is changed only while no simulation runs.
class HxCompositeModelBlock : public HxModelBlock
{
public:
    /// An empty composite without parent.
    explicit HxCompositeModelBlock(const std::string& xmlId);
    /// Not copyable: a copy would share the children and ports that both would delete.
    HxCompositeModelBlock(const HxCompositeModelBlock&) = delete;
    HxCompositeModelBlock& operator=(const HxCompositeModelBlock&) = delete;
    /// Deletes the patch ports and the children.
    ~HxCompositeModelBlock() override;

    int GetVersion() const override;
    /// Reads "modelBlocks", then "modelConnections", then adds the patch ports. Errors: 1001 for a
    /// library that cannot be loaded or does not know a type, 1002 for a connection naming a missing
    /// block or port, 1004 for a block or connection element that lacks a required child and for a
    /// block whose id one of the composite's children already has ("Duplicate model block id
    /// '<id>'."); the blocks
    /// and connections read before stay in the composite. A missing "modelBlocks" or
    /// "modelConnections" reads as an empty list.
    void OnRead(const xercesc::DOMElement* element) override;
    /// Appends a "modelBlocks" and a "modelConnections" element.
    void OnWrite(xercesc::DOMElement* element) const override;
    const std::vector<HxInputPortBase*>& GetInputPorts() const override { return m_InputPorts; }
    const std::vector<HxOutputPortBase*>& GetOutputPorts() const override { return m_OutputPorts; }
    const std::vector<HxInterfacePortBase*>& GetInterfacePorts() const override { return m_InterfacePorts; }
    void TraverseMaps(HxMapVisitor& visitor) const override;
    void RegisterMaps() override;

    /// Empties the connections and deletes the children and the patch ports.
    virtual void Clear();
    /// The first block of the subtree, depth first in children order, whose XML id equals `xmlId`;
    /// the composite itself is not compared. Null when none does.
    virtual const HxModelBlock* FindModelBlock(const std::string& xmlId) const;
    virtual HxModelBlock* FindModelBlock(const std::string& xmlId);

    /// Makes this composite the block's parent and appends it; the composite owns it from then on.
    void AddModelBlock(HxModelBlock& block);
    /// Appends the connection without checking or coupling it.
    void AddModelConnection(HxModelConnection connection);
    const std::vector<HxModelBlock*>& GetChildModelBlocks() const { return m_Children; }
    const std::vector<HxModelConnection>& GetModelConnections() const { return m_Connections; }
    /// Takes a direct child out (by identity); the caller owns it again and its parent is null.
    /// Connections that name its ports stay. False when it is no child.
    bool RemoveModelBlock(HxModelBlock& block);
    /// Puts `replacement` in the place of the direct child `old`, which is not deleted and whose
    /// parent becomes null; connections and patch ports are not updated. False when `old` is no child.
    bool ReplaceModelBlock(HxModelBlock& old, HxModelBlock& replacement);
    /// Removes the first equal connection without disconnecting its ports; false when there is none.
    bool RemoveModelConnection(HxModelConnection connection);
    /// Appends a patch input port for every input of a child that none of this composite's
    /// connections feeds, and a patch output port for every output of a child. The lists are not
    /// emptied first.
    void InitializeInputOutputPorts();

    static const char* GetXSDTypeName();
    void WriteXSDOfType(xercesc::DOMDocument* document) const;

protected:
    void DisconnectInputPorts() override;
    /// The children's dependencies and relations, then every dependency on an input that one of this
    /// composite's connections feeds becomes a relation.
    void AppendInternalDependenciesAndContainedVariableRelations(
        std::vector<HxInternalDependency>& dependencies,
        std::vector<HxVariableRelation>& relations) const override;
    void AppendContainedModelConnections(std::vector<HxModelConnection>& connections) const override;
    void AppendContainedModelBlocks(std::vector<HxElementaryModelBlock*>& blocks) override;
    /// "CompositeModelBlock".
    const char* GetTypeName() const override;
    /// "": a composite comes from no library.
    const char* GetLibraryName() const override;

    /// A new block of `typeName` from the library `libraryName`, owned by the caller; raises 1001
    /// when the library cannot be loaded or does not know the type.
    HxModelBlock* CreateModelBlock(const char* xmlId, const char* typeName, const char* libraryName) const;
    void ReadModelBlocks(const xercesc::DOMElement* modelBlocks);
    void WriteModelBlocks(xercesc::DOMElement* modelBlocks) const;
    void ReadConnections(const xercesc::DOMElement* modelConnections);
    void WriteConnections(xercesc::DOMElement* modelConnections) const;
    void ClearModelConnections();

private:
    void DeletePortsAndChildren();

    std::vector<HxModelConnection> m_Connections;
    std::vector<HxModelBlock*> m_Children;
    std::vector<HxInputPortBase*> m_InputPorts;
    std::vector<HxOutputPortBase*> m_OutputPorts;
    std::vector<HxInterfacePortBase*> m_InterfacePorts;
};
