#include "LandweaveMFCUISDK/LayerViewer/HxNetwork2Commands.h"

#include "LandweaveLib/HxFormatString.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCommandHistory.h"

namespace LandweaveMFCUISDK::LayerViewer
{

namespace
{
constexpr unsigned MoveNodeString = 558;
constexpr unsigned EditNodePropertiesString = 559;
constexpr unsigned EditLinkPropertiesString = 560;
constexpr unsigned AddNodeString = 562;

using Node = HxNetwork2::HxNetworkNode;

// Doubles as the descriptions write them: 17 significant digits in the C form.
std::string Number(double value)
{
    return FormatStringC("%.17g", value);
}

std::string Point(double x, double y)
{
    return Number(x) + "," + Number(y);
}

// Puts a node back unless it is in the network already.
void Enter(HxNetwork2& network, Node* node)
{
    if (node->GetNetwork() == nullptr)
        network.AddNode(node);
}

void TakeOut(HxNetwork2& network, Node* node)
{
    if (node->GetNetwork() == &network)
        network.DetachNode(node);
}
} // namespace

void HxNetwork2Command::SetNetworkToken(std::weak_ptr<const void> token)
{
    m_Token = std::move(token);
    m_HasToken = true;
}

bool HxNetwork2Command::IsNetworkAlive() const
{
    return !m_HasToken || !m_Token.expired();
}

void HxNetwork2Command::OnRead(const xercesc::DOMElement* /*element*/) {}

void HxNetwork2Command::OnWrite(xercesc::DOMElement* /*element*/) {}

HxNetwork2AddNodeCommand::HxNetwork2AddNodeCommand(double x, double y, HxNetwork2* network)
    : HxNetwork2Command(network), m_Node(new Node(x, y))
{
}

HxNetwork2AddNodeCommand::~HxNetwork2AddNodeCommand()
{
    // A node in the network is the network's, which may be gone by now: it is not looked at.
    if (m_Out)
        HxNetwork2::DeleteUncontainedNode(m_Node);
}

void HxNetwork2AddNodeCommand::Do()
{
    if (!IsNetworkAlive())
        return;
    const HxNetwork2::Lock lock(m_Network);
    Enter(*m_Network, m_Node);
    m_Out = false;
}

void HxNetwork2AddNodeCommand::Undo()
{
    if (!IsNetworkAlive())
        return;
    const HxNetwork2::Lock lock(m_Network);
    TakeOut(*m_Network, m_Node);
    m_Out = true;
}

std::string HxNetwork2AddNodeCommand::GetDescription() const
{
    return MFCUtils::LoadResourceString(AddNodeString) + Point(m_Node->GetX(), m_Node->GetY()) + ")";
}

HxNetwork2AddLinkCommand::HxNetwork2AddLinkCommand(HxNetwork2* network, double x2, double y2, double x1,
                                                   double y1)
    : HxNetwork2Command(network), m_Link(new HxNetwork2::HxNetworkLink()), m_Node1(new Node(x1, y1)),
      m_Node2(new Node(x2, y2))
{
}

HxNetwork2AddLinkCommand::~HxNetwork2AddLinkCommand()
{
    // Elements in the network are the network's, which may be gone by now: they are not looked at.
    if (!m_Out)
        return;
    HxNetwork2::DeleteUncontainedLink(m_Link);
    if (m_OwnsNode1)
        HxNetwork2::DeleteUncontainedNode(m_Node1);
    if (m_OwnsNode2)
        HxNetwork2::DeleteUncontainedNode(m_Node2);
}

void HxNetwork2AddLinkCommand::StartAtNode(Node* node)
{
    if (node == nullptr || node == m_Node1)
        return;
    const HxNetwork2::Lock lock(m_Network);
    if (m_OwnsNode1 && m_Node1->GetNetwork() == nullptr)
        HxNetwork2::DeleteUncontainedNode(m_Node1);
    else if (m_OwnsNode1)
    {
        m_Network->DetachNode(m_Node1);
        HxNetwork2::DeleteUncontainedNode(m_Node1);
    }
    m_Node1 = node;
    m_OwnsNode1 = false;
    if (m_Link->GetNetwork() == m_Network)
        m_Link->ConnectNode1(node);
}

void HxNetwork2AddLinkCommand::EndAtNode(Node* node)
{
    if (node == nullptr || node == m_Node2)
        return;
    const HxNetwork2::Lock lock(m_Network);
    if (m_Link->GetNetwork() == m_Network)
        m_Link->ConnectNode2(node);
    if (m_OwnsNode2)
    {
        TakeOut(*m_Network, m_Node2);
        HxNetwork2::DeleteUncontainedNode(m_Node2);
    }
    m_Node2 = node;
    m_OwnsNode2 = false;
}

void HxNetwork2AddLinkCommand::Do()
{
    if (!IsNetworkAlive())
        return;
    const HxNetwork2::Lock lock(m_Network);
    if (m_OwnsNode1)
        Enter(*m_Network, m_Node1);
    if (m_OwnsNode2)
        Enter(*m_Network, m_Node2);
    if (m_Link->GetNetwork() == nullptr)
        m_Network->AddLink(m_Link);
    m_Link->ConnectNode1(m_Node1);
    m_Link->ConnectNode2(m_Node2);
    m_Out = false;
}

void HxNetwork2AddLinkCommand::Undo()
{
    if (!IsNetworkAlive())
        return;
    const HxNetwork2::Lock lock(m_Network);
    if (m_Link->GetNetwork() == m_Network)
        m_Network->DetachLink(m_Link);
    if (m_OwnsNode2)
        TakeOut(*m_Network, m_Node2);
    if (m_OwnsNode1)
        TakeOut(*m_Network, m_Node1);
    m_Out = true;
}

std::string HxNetwork2AddLinkCommand::GetDescription() const
{
    return "add link from (" + Point(m_Node1->GetX(), m_Node1->GetY()) + ") to (" +
           Point(m_Node2->GetX(), m_Node2->GetY()) + ")";
}

HxNetwork2EditPropertiesCommand::HxNetwork2EditPropertiesCommand(HxNetwork2* network,
                                                                 HxNetwork2::HxNetworkElement* element,
                                                                 const std::vector<HxProperty>& oldProperties,
                                                                 const std::vector<HxProperty>& newProperties)
    : HxNetwork2Command(network), m_OldProperties(oldProperties), m_NewProperties(newProperties),
      m_Element(element)
{
}

void HxNetwork2EditPropertiesCommand::Apply(const std::vector<HxProperty>& values)
{
    if (!IsNetworkAlive())
        return;
    const HxNetwork2::Lock lock(m_Network);
    const std::size_t count = std::min(values.size(), m_Element->GetProperties().size());
    for (std::size_t i = 0; i < count; ++i)
        m_Element->SetProperty(static_cast<unsigned>(i), values[i]);
}

void HxNetwork2EditPropertiesCommand::Do()
{
    Apply(m_NewProperties);
}

void HxNetwork2EditPropertiesCommand::Undo()
{
    Apply(m_OldProperties);
}

HxNetwork2EditLinkPropertiesCommand::HxNetwork2EditLinkPropertiesCommand(
    HxNetwork2* network, HxNetwork2::HxNetworkLink* link, const std::vector<HxProperty>& oldProperties,
    const std::vector<HxProperty>& newProperties)
    : HxNetwork2EditPropertiesCommand(network, link, oldProperties, newProperties)
{
}

std::string HxNetwork2EditLinkPropertiesCommand::GetDescription() const
{
    return " " + MFCUtils::LoadResourceString(EditLinkPropertiesString);
}

HxNetwork2EditNodePropertiesCommand::HxNetwork2EditNodePropertiesCommand(
    HxNetwork2* network, Node* node, const std::vector<HxProperty>& oldProperties,
    const std::vector<HxProperty>& newProperties)
    : HxNetwork2EditPropertiesCommand(network, node, oldProperties, newProperties)
{
}

std::string HxNetwork2EditNodePropertiesCommand::GetDescription() const
{
    return " " + MFCUtils::LoadResourceString(EditNodePropertiesString);
}

HxNetwork2MoveNodeCommand::HxNetwork2MoveNodeCommand(HxNetwork2* network, Node* node, double newX,
                                                     double newY, double oldX, double oldY)
    : HxNetwork2Command(network), m_NewX(newX), m_NewY(newY), m_OldX(oldX), m_OldY(oldY), m_Node(node)
{
}

void HxNetwork2MoveNodeCommand::Do()
{
    if (!IsNetworkAlive())
        return;
    const HxNetwork2::Lock lock(m_Network);
    m_Network->SetCoords(m_Node, m_NewX, m_NewY);
}

void HxNetwork2MoveNodeCommand::Undo()
{
    if (!IsNetworkAlive())
        return;
    const HxNetwork2::Lock lock(m_Network);
    m_Network->SetCoords(m_Node, m_OldX, m_OldY);
}

std::string HxNetwork2MoveNodeCommand::GetDescription() const
{
    return MFCUtils::LoadResourceString(MoveNodeString) + Point(m_OldX, m_OldY) + ") to (" +
           Point(m_NewX, m_NewY) + ")";
}

void RemoveNetworkCommands(HxCommandHistory& history, const HxNetwork2* network)
{
    history.RemoveCommands(
        [network](const HxCommand& command)
        {
            const auto* networkCommand = dynamic_cast<const HxNetwork2Command*>(&command);
            return networkCommand != nullptr && networkCommand->GetNetwork() == network;
        });
}

} // namespace LandweaveMFCUISDK::LayerViewer
