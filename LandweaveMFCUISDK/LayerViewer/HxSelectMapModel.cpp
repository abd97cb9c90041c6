/*
 * Holds the tree of blocks and maps from which a user picks one map, as a flat vector of nodes
 * that name their parent by index. Fill empties the vector and sends a tree visitor over the
 * controller's maps, handing it this model as the tree to append to. Choose then turns a node
 * index into a block id and a map id. Item handles and parent links are positions in the vector,
 * so they hold only until the next Fill.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxSelectMapModel.h"

#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxMapVisitor.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxNetworkMapElement.h"
#include "LandweaveSDK/HxRasterMapElement.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace
{
/// Calls `visit` with every element of the model.
class ElementVisitor : public HxMapVisitor
{
public:
    explicit ElementVisitor(std::function<void(HxMapElement&)> visit) : m_Visit(std::move(visit)) {}
    void Visit(HxNetworkMapElement& element) override { m_Visit(element); }
    void Visit(HxRasterMapElement& element) override { m_Visit(element); }

private:
    std::function<void(HxMapElement&)> m_Visit;
};

// An item is its node's index + 1, so that the root (no node) is null.
int NodeOf(HxMapTreeControl::Item item)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(item)) - 1;
}

HxMapTreeControl::Item ItemOf(int node)
{
    return reinterpret_cast<HxMapTreeControl::Item>(static_cast<std::intptr_t>(node) + 1);
}
} // namespace

HxSelectMapModel::HxSelectMapModel(const HxModelController& controller, unsigned filter)
    : m_Controller(controller), m_Filter(filter)
{
}

std::string HxSelectMapModel::BlockText(const std::string& xmlId)
{
    std::string text = xmlId;
    std::replace(text.begin(), text.end(), '_', ' ');
    return text;
}

std::vector<HxMapTreeControl::Item> HxSelectMapModel::GetChildren(Item parent) const
{
    std::vector<Item> children;
    // A null parent gives index -1, the parent value of the top nodes. Siblings come out in the
    // order in which they were appended.
    for (std::size_t i = 0; i < m_Nodes.size(); ++i)
        if (m_Nodes[i].parent == NodeOf(parent))
            children.push_back(ItemOf(static_cast<int>(i)));
    return children;
}

// The item must stand for a node, not the root: the index is used without a check.
std::string HxSelectMapModel::GetText(Item item) const
{
    return m_Nodes[static_cast<std::size_t>(NodeOf(item))].text;
}

HxMapTreeControl::Item HxSelectMapModel::AppendItem(Item parent, const std::string& text,
                                                    const HxTreeItemTemplate&, HxMapElement* element)
{
    Node node;
    node.text = text;
    node.parent = NodeOf(parent);
    node.isBlock = element == nullptr;
    node.element = element;
    m_Nodes.push_back(node);
    return ItemOf(static_cast<int>(m_Nodes.size()) - 1);
}

void HxSelectMapModel::Fill()
{
    m_Nodes.clear();
    HxTreeCtrlMapVisitor visitor(*this, nullptr, HxTreeItemTemplate(), HxTreeItemTemplate(), m_Filter);
    m_Controller.TraverseMaps(visitor);
}

bool HxSelectMapModel::HasChildren(int node) const
{
    return std::any_of(m_Nodes.begin(), m_Nodes.end(),
                       [node](const Node& other) { return other.parent == node; });
}

bool HxSelectMapModel::Choose(int node, std::string& message)
{
    // The range tests come first because the later ones index the vector.
    if (node < 0 || node >= static_cast<int>(m_Nodes.size()) || m_Nodes[node].isBlock || HasChildren(node))
    {
        message = "Please select a map.";
        return false;
    }
    const Node& chosen = m_Nodes[node];
    // The item's own element decides while the model still has it: two maps of one block may
    // share a display name.
    const HxMapElement* live = nullptr;
    ElementVisitor finder(
        [&](HxMapElement& element)
        {
            // Only the address is compared. The stored pointer is not followed, since its element
            // may have gone after Fill.
            if (&element == chosen.element)
                live = &element;
        });
    m_Controller.TraverseMaps(finder);
    if (live != nullptr && live->GetModelBlock() != nullptr)
    {
        m_BlockXmlId = live->GetModelBlock()->GetXmlID();
        m_MapId = live->GetID();
        return true;
    }
    // Without a live element the texts decide: a parent shown as "north area" gives the block id
    // "north_area", and the first map there with the node's display name gives the map id. With no
    // match the map id stays default-constructed and the choice still succeeds.
    m_BlockXmlId = chosen.parent >= 0 ? m_Nodes[static_cast<std::size_t>(chosen.parent)].text : std::string();
    std::replace(m_BlockXmlId.begin(), m_BlockXmlId.end(), ' ', '_');
    m_MapId = HxMapElement::MapID();
    const auto* block =
        dynamic_cast<const HxElementaryModelBlock*>(m_Controller.FindModelBlock(m_BlockXmlId));
    if (block != nullptr)
        for (const HxMapElement* element : block->GetMaps())
            if (element->GetDisplayName() == chosen.text)
            {
                m_MapId = element->GetID();
                break;
            }
    return true;
}
