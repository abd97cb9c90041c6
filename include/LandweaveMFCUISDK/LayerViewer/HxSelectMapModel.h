#pragma once

#include "LandweaveMFCUISDK/HxTreeCtrlMapVisitor.h"
#include "LandweaveSDK/HxMapElement.h"

#include <string>
#include <vector>

class HxModelController;

/// The tree of the select-map dialog without wx: the model's blocks and the maps that pass a filter,
/// and the choice of one map. Window thread, while the model's maps stay as they are between
/// filling and choosing, or are looked up again when they do not.
///
/// Filter bits: 0 raster maps, 1 network maps (the kind), 2 maps the model calculates, 3 editable
/// inputs, 4 fixed inputs (the origin); an element is shown when the bits of its kind and of its
/// origin are both set. The nodes are the items that `HxTreeCtrlMapVisitor` makes, so the dialog
/// shows the tree that every other map tree of the system shows.
class HxSelectMapModel : private HxMapTreeControl
{
public:
    static constexpr unsigned RasterMaps = HxTreeCtrlMapVisitor::RasterMaps;
    static constexpr unsigned NetworkMaps = HxTreeCtrlMapVisitor::NetworkMaps;
    static constexpr unsigned CalculatedMaps = HxTreeCtrlMapVisitor::CalculatedMaps;
    static constexpr unsigned EditableInputs = HxTreeCtrlMapVisitor::EditableMaps;
    static constexpr unsigned FixedInputs = HxTreeCtrlMapVisitor::OtherMaps;

    /// One item of the tree: a block (with children) or a map.
    struct Node
    {
        std::string text;
        /// The parent node; -1 under the root.
        int parent = -1;
        bool isBlock = false;
        /// The element a map item stands for: an address to look for among the model's elements,
        /// never read before it is found there.
        const HxMapElement* element = nullptr;
    };

    HxSelectMapModel(const HxModelController& controller, unsigned filter);

    /// Rebuilds the nodes from the model's maps, in traversal order: each shown element under the
    /// node of its block, block nodes under those of their parent blocks (the model's root has none),
    /// blocks of one name under one parent sharing a node.
    void Fill();
    const std::vector<Node>& GetNodes() const { return m_Nodes; }
    bool HasChildren(int node) const;

    /// Takes map node `node` as the choice; false, with `message`, for none (−1) or a block node.
    /// The node's element, when the model still has it, gives the block XML id and map id; when it
    /// is gone, the block is the parent's text with every space turned into "_" and the map the first
    /// of that block's elements with the node's text (neither when not found).
    bool Choose(int node, std::string& message);

    const std::string& GetBlockXmlId() const { return m_BlockXmlId; }
    const HxMapElement::MapID& GetMapId() const { return m_MapId; }

    /// The text of a block item: the XML id with every "_" shown as a space.
    static std::string BlockText(const std::string& xmlId);

private:
    std::vector<Item> GetChildren(Item parent) const override;
    std::string GetText(Item item) const override;
    Item AppendItem(Item parent, const std::string& text, const HxTreeItemTemplate& look,
                    HxMapElement* element) override;

    const HxModelController& m_Controller;
    unsigned m_Filter;
    std::vector<Node> m_Nodes;
    std::string m_BlockXmlId;
    HxMapElement::MapID m_MapId;
};
