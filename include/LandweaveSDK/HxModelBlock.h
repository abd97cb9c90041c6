#pragma once

#include <sigc++/trackable.h>
#include <xercesc/dom/DOMElement.hpp>

#include <string>
#include <vector>

class HxElementaryModelBlock;
class HxInputPortBase;
class HxInterfacePortBase;
class HxInternalDependency;
class HxMapVisitor;
class HxModelConnection;
class HxOutputPortBase;
class HxVariableRelation;

/// A node of the model tree: an XML id, a parent, ports, its XML form, its maps, optional text
/// output for the per-block logs and the dependencies of its variables on its inputs.
///
/// Elementary blocks compute; composite blocks contain blocks and the connections between their
/// ports; the model controller is the root. A block belongs to the composite that contains it.
/// Signal connections to members of a block end with the block (`sigc::trackable`). A block has no
/// lock of its own: the engine calls it on the simulation worker, the project and the user
/// interface while no simulation runs.
class HxModelBlock : public sigc::trackable
{
public:
    /// The parent starts null.
    explicit HxModelBlock(const std::string& xmlId);
    HxModelBlock(const HxModelBlock& other);
    HxModelBlock& operator=(const HxModelBlock& other);
    virtual ~HxModelBlock();

    const std::string& GetXmlID() const { return m_XmlId; }
    const HxModelBlock* GetParent() const { return m_Parent; }
    HxModelBlock* GetParent() { return m_Parent; }
    void SetParent(HxModelBlock* parent) { m_Parent = parent; }

    /// The version number of the block type.
    virtual int GetVersion() const = 0;
    /// Reads the block from its type element.
    virtual void OnRead(const xercesc::DOMElement* element) = 0;
    /// Writes the block into its type element.
    virtual void OnWrite(xercesc::DOMElement* element) const = 0;

    virtual const std::vector<HxInputPortBase*>& GetInputPorts() const = 0;
    virtual const std::vector<HxOutputPortBase*>& GetOutputPorts() const = 0;
    virtual const std::vector<HxInterfacePortBase*>& GetInterfacePorts() const = 0;
    /// The first port of `GetInputPorts()` whose name equals `name` byte by byte; null when none
    /// does or `name` is null. The same rule holds for the other two kinds.
    virtual HxInputPortBase* GetInputPort(const char* name) const;
    virtual HxOutputPortBase* GetOutputPort(const char* name) const;
    virtual HxInterfacePortBase* GetInterfacePort(const char* name) const;

    /// Hands every map element of the block (and of its children) to `visitor`, in order.
    virtual void TraverseMaps(HxMapVisitor& visitor) const = 0;
    /// Rebuilds the block's map elements; this base does nothing.
    virtual void RegisterMaps();

    /// Whether the block writes a per-block text log; this base has none.
    virtual bool HasTextOutput() const;
    virtual std::vector<std::string> GetTextOutputHeaderNames() const;
    virtual std::vector<std::vector<std::string>> GetTextOutputHeaders() const;
    virtual std::vector<double> GetTextOutputData() const;

    /// Makes every input port of the block (and of its children) unconnected.
    virtual void DisconnectInputPorts() = 0;
    /// Appends the dependencies of the block's variables on its inputs; composites also turn the
    /// dependencies on inputs they connect into relations.
    virtual void AppendInternalDependenciesAndContainedVariableRelations(
        std::vector<HxInternalDependency>& dependencies, std::vector<HxVariableRelation>& relations) const = 0;
    virtual void AppendContainedModelConnections(std::vector<HxModelConnection>& connections) const = 0;
    /// Appends the elementary blocks of the subtree, depth first, in order.
    virtual void AppendContainedModelBlocks(std::vector<HxElementaryModelBlock*>& blocks) = 0;
    /// The name under which the block's library registers the type; it names the block's type
    /// element in the project file.
    virtual const char* GetTypeName() const = 0;
    /// The file name of the plug-in library that holds the type (for example "ParceliaModel.dll").
    virtual const char* GetLibraryName() const = 0;

protected:
    /// Whether blocks publish all their maps; the root of the tree answers, every other block asks
    /// its parent. False without a parent.
    virtual bool ShowAllMaps() const;
    /// Tells the root of the tree that the maps of a block changed; nothing without a parent.
    virtual void UpdateMaps();

private:
    std::string m_XmlId;
    HxModelBlock* m_Parent;
};
