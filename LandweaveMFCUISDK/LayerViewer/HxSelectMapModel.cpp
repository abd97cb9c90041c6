#include "LandweaveMFCUISDK/LayerViewer/HxSelectMapModel.h"

#include "LandweaveSDK/HxElementaryModelBlock.h"
#include "LandweaveSDK/HxMapVisitor.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxNetworkMapElement.h"
#include "LandweaveSDK/HxRasterMapElement.h"

#include <algorithm>
#include <functional>

namespace
{
/// Calls `visit` with every element of the model and whether it is a raster map.
class ElementVisitor : public HxMapVisitor
{
public:
    explicit ElementVisitor(std::function<void(HxMapElement&, bool)> visit) : m_Visit(std::move(visit)) {}
    void Visit(HxNetworkMapElement& element) override { m_Visit(element, false); }
    void Visit(HxRasterMapElement& element) override { m_Visit(element, true); }

private:
    std::function<void(HxMapElement&, bool)> m_Visit;
};

bool Shown(const HxMapElement& element, bool raster, unsigned filter)
{
    const unsigned kind = raster ? HxSelectMapModel::RasterMaps : HxSelectMapModel::NetworkMaps;
    const unsigned origin = element.IsCalculated() ? HxSelectMapModel::CalculatedMaps
                            : element.IsEditable() ? HxSelectMapModel::EditableInputs
                                                   : HxSelectMapModel::FixedInputs;
    return (filter & kind) != 0 && (filter & origin) != 0;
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

int HxSelectMapModel::BlockNode(const HxModelBlock* block)
{
    if (block == nullptr || block == &m_Controller || block->GetParent() == nullptr)
        return -1;
    for (std::size_t i = 0; i < m_Nodes.size(); ++i)
        if (m_Nodes[i].isBlock && m_Nodes[i].block == block)
            return static_cast<int>(i);
    const int parent = BlockNode(block->GetParent());
    Node node;
    node.text = BlockText(block->GetXmlID());
    node.parent = parent;
    node.isBlock = true;
    node.block = block;
    m_Nodes.push_back(node);
    return static_cast<int>(m_Nodes.size()) - 1;
}

void HxSelectMapModel::Fill()
{
    m_Nodes.clear();
    ElementVisitor visitor(
        [this](HxMapElement& element, bool raster)
        {
            if (!Shown(element, raster, m_Filter))
                return;
            Node node;
            node.text = element.GetDisplayName();
            node.parent = BlockNode(element.GetModelBlock());
            node.element = &element;
            m_Nodes.push_back(node);
        });
    m_Controller.TraverseMaps(visitor);
}

bool HxSelectMapModel::HasChildren(int node) const
{
    return std::any_of(m_Nodes.begin(), m_Nodes.end(),
                       [node](const Node& other) { return other.parent == node; });
}

bool HxSelectMapModel::Choose(int node, std::string& message)
{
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
        [&](HxMapElement& element, bool)
        {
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
