/*
 * Undoable edits of a network: adding nodes and links, changing properties and moving nodes, each
 * of which can also be written to XML and read back. `Do` and `Undo` first check that the network
 * still exists, then lock it and change it. Added elements pass back and forth between command and
 * network, and `m_Out` records which of them has to free them. The edit and move commands only
 * point at elements of the network, and when read from XML they find them again by coordinates, so
 * the network must already hold a matching element.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxNetwork2Commands.h"

#include "LandweaveLib/HxFormatString.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"
#include "LandweaveMFCUISDK/LayerViewer/HxCommandHistory.h"

#include "LayerViewer/HxCommandXml.h"

#include "LandweaveLib/HxException.h"

#include <xercesc/dom/DOMElement.hpp>

#include <algorithm>

namespace LandweaveMFCUISDK::LayerViewer
{

namespace
{
constexpr unsigned MoveNodeString = 558;
constexpr unsigned EditNodePropertiesString = 559;
constexpr unsigned EditLinkPropertiesString = 560;
constexpr unsigned AddNodeString = 562;

using Node = HxNetwork2::HxNetworkNode;
using Link = HxNetwork2::HxNetworkLink;

constexpr const char* NetworkCommandClass = "networkcommand";

// Doubles as the descriptions write them: 17 significant digits in the C form.
std::string Number(double value)
{
    // 17 digits are enough for a double to survive the trip through text unchanged: 0.1 is written
    // as 0.10000000000000001.
    return FormatStringC("%.17g", value);
}

std::string Point(double x, double y)
{
    return Number(x) + "," + Number(y);
}

// Puts a node back unless it is in the network already.
void Enter(HxNetwork2& network, Node* node)
{
    // A node that belongs to any network, even another one, is left where it is.
    if (node->GetNetwork() == nullptr)
        network.AddNode(node);
}

// Detaching keeps the node object alive, so the caller can enter it again or delete it. A node
// outside this network is left alone, which makes a second call harmless.
void TakeOut(HxNetwork2& network, Node* node)
{
    if (node->GetNetwork() == &network)
        network.DetachNode(node);
}
} // namespace

void HxNetwork2Command::SetNetworkToken(std::weak_ptr<const void> token)
{
    m_Token = std::move(token);
    // Kept apart from the token because an empty `weak_ptr` also reports itself as expired.
    m_HasToken = true;
}

// A command that was never given a token counts its network as alive, so its owner must make sure
// that it is. Once a given token expires, `Do` and `Undo` do nothing.
bool HxNetwork2Command::IsNetworkAlive() const
{
    return !m_HasToken || !m_Token.expired();
}

// The node is created outside the network and enters it with `Do`.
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

// A redo enters the same node object again instead of a copy, so pointers to it held by later
// commands stay valid. Clearing `m_Out` hands the node over to the network.
void HxNetwork2AddNodeCommand::Do()
{
    if (!IsNetworkAlive())
        return;
    const HxNetwork2::Lock lock(m_Network);
    Enter(*m_Network, m_Node);
    m_Out = false;
}

// The node is detached but not deleted, and setting `m_Out` makes the command responsible for
// freeing it.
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
    // Only the closing bracket is added here, so the opening one has to come from the resource
    // text.
    return MFCUtils::LoadResourceString(AddNodeString) + Point(m_Node->GetX(), m_Node->GetY()) + ")";
}

// Replaces the command's node with a new one at the stored point. The new node stays outside the
// network until `Do` runs.
void HxNetwork2AddNodeCommand::OnRead(const xercesc::DOMElement* element)
{
    double x = 0.0;
    double y = 0.0;
    CommandXml::ReadPoint(element, "newnode", x, y);
    // A node in the network is the network's: the command only lets go of it.
    if (m_Out)
        HxNetwork2::DeleteUncontainedNode(m_Node);
    m_Node = new Node(x, y);
    m_Out = true;
}

void HxNetwork2AddNodeCommand::OnWrite(xercesc::DOMElement* element)
{
    CommandXml::SetKind(element, NetworkCommandClass, "addnode");
    // Writes where the node is now, so a node moved since it was added is stored at its later
    // position.
    CommandXml::AppendPoint(element, "newnode", m_Node->GetX(), m_Node->GetY());
}

// The end point comes before the start point in the parameters: 5, 6, 1, 2 makes a link from (1,
// 2) to (5, 6).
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
    // A node set by `StartAtNode` or `EndAtNode` was supplied by the caller and isn't this
    // command's to free, even while the link is out.
    if (m_OwnsNode1)
        HxNetwork2::DeleteUncontainedNode(m_Node1);
    if (m_OwnsNode2)
        HxNetwork2::DeleteUncontainedNode(m_Node2);
}

// Lets the link start at an existing node in place of the one the command made. Null or the
// present start node changes nothing. Clearing `m_OwnsNode1` makes `Do`, `Undo` and the destructor
// leave the given node alone.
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

// The counterpart of `StartAtNode` for the other end, with the same treatment of null and of the
// present node.
void HxNetwork2AddLinkCommand::EndAtNode(Node* node)
{
    if (node == nullptr || node == m_Node2)
        return;
    const HxNetwork2::Lock lock(m_Network);
    // A link in the network is joined to the new node before the old one is detached and deleted,
    // so it never points at a freed node.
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

// The nodes enter before the link, so both ends are in place when it is connected. Nodes the
// command doesn't own are expected to be in the network already. The ends are connected on each
// run, so a redo joins the link to the same two nodes again.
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

// Takes things out in the reverse order of `Do`: with the link gone first, no link of this command
// is left in the network without its nodes. Nodes supplied by the caller stay.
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

// Both ends become new nodes owned by the command, even if an existing node was set before. The
// result is a command that hasn't been done yet.
void HxNetwork2AddLinkCommand::OnRead(const xercesc::DOMElement* element)
{
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    CommandXml::ReadPoint(element, "newnode1", x1, y1);
    CommandXml::ReadPoint(element, "newnode2", x2, y2);
    // While the link is in the network, the old elements are the network's, and the command just
    // drops its pointers to them.
    if (m_Out)
    {
        HxNetwork2::DeleteUncontainedLink(m_Link);
        if (m_OwnsNode1)
            HxNetwork2::DeleteUncontainedNode(m_Node1);
        if (m_OwnsNode2)
            HxNetwork2::DeleteUncontainedNode(m_Node2);
    }
    m_Link = new Link();
    m_Node1 = new Node(x1, y1);
    m_Node2 = new Node(x2, y2);
    m_OwnsNode1 = true;
    m_OwnsNode2 = true;
    m_Out = true;
}

void HxNetwork2AddLinkCommand::OnWrite(xercesc::DOMElement* element)
{
    CommandXml::SetKind(element, NetworkCommandClass, "addlink");
    CommandXml::AppendPoint(element, "newnode1", m_Node1->GetX(), m_Node1->GetY());
    CommandXml::AppendPoint(element, "newnode2", m_Node2->GetX(), m_Node2->GetY());
}

// Position i in both lists is the value for field i of the element. The element itself stays the
// property of the network and isn't freed here.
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
    // The lists may be longer or shorter than the element's present properties. With 5 values and
    // 3 properties the first 3 are set; with 2 values the third property keeps what it has.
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

void HxNetwork2EditPropertiesCommand::WriteProperties(xercesc::DOMElement* element,
                                                      const std::vector<std::string>& fieldNames) const
{
    // Despite its name, this element holds both the old and the new values, one child per field.
    xercesc::DOMElement* list = CommandXml::AppendChild(element, "oldProperties");
    for (std::size_t field = 0; field < fieldNames.size(); ++field)
    {
        xercesc::DOMElement* property = CommandXml::AppendChild(list, "property");
        CommandXml::SetAttribute(property, "property", fieldNames[field]);
        // A field without a stored value is written as empty text. With 3 field names and 2 old
        // values, the third entry gets an empty `oldvalue`.
        CommandXml::SetAttribute(property, "oldvalue",
                                 field < m_OldProperties.size() ? m_OldProperties[field].GetStringValue()
                                                                : "");
        CommandXml::SetAttribute(property, "newvalue",
                                 field < m_NewProperties.size() ? m_NewProperties[field].GetStringValue()
                                                                : "");
    }
}

// Starts from the command's present values and overwrites the fields named in the XML, so fields
// not mentioned keep theirs. The results go to the output lists, not to the members, so an
// exception from `fieldIndex` leaves the command as it was.
void HxNetwork2EditPropertiesCommand::ReadProperties(
    const xercesc::DOMElement* element, const std::function<unsigned(const std::string&)>& fieldIndex,
    std::vector<HxProperty>& oldProperties, std::vector<HxProperty>& newProperties) const
{
    oldProperties = m_OldProperties;
    newProperties = m_NewProperties;
    for (const xercesc::DOMElement* property : CommandXml::FindAll(element, "property"))
    {
        const std::size_t index = fieldIndex(CommandXml::GetAttribute(property, "property"));
        // Fields can come in any order. Index 4 with a list of 2 grows it to 5, and the entries
        // between hold default values until their own field is read, if it is.
        if (oldProperties.size() <= index)
            oldProperties.resize(index + 1);
        if (newProperties.size() <= index)
            newProperties.resize(index + 1);
        oldProperties[index].SetValue(CommandXml::GetAttribute(property, "oldvalue"));
        newProperties[index].SetValue(CommandXml::GetAttribute(property, "newvalue"));
    }
}

// Element and values change together, because the values are only meaningful by field position on
// that element.
void HxNetwork2EditPropertiesCommand::Replace(HxNetwork2::HxNetworkElement* element,
                                              std::vector<HxProperty> oldProperties,
                                              std::vector<HxProperty> newProperties)
{
    m_Element = element;
    m_OldProperties = std::move(oldProperties);
    m_NewProperties = std::move(newProperties);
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

// Finds the link by the coordinates of its two ends. The search stops at the first match, so of
// several links between the same points the one with the lowest index is used. If there is none,
// an exception is thrown and the command stays unchanged.
void HxNetwork2EditLinkPropertiesCommand::OnRead(const xercesc::DOMElement* element)
{
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    CommandXml::ReadPoint(element, "beginnode", x1, y1);
    CommandXml::ReadPoint(element, "endnode", x2, y2);
    const HxNetwork2::Lock lock(m_Network);
    const HxNetwork2::HxLinkHasCoordinates atEnds(x1, y1, x2, y2);
    Link* link = nullptr;
    for (unsigned i = 0; i < m_Network->GetLinkCount() && link == nullptr; ++i)
        if (atEnds(m_Network->GetLink(i)))
            link = m_Network->GetLink(i);
    if (link == nullptr)
        throw HxTextException("No link runs from (" + Point(x1, y1) + ") to (" + Point(x2, y2) + ").");
    std::vector<HxProperty> oldProperties;
    std::vector<HxProperty> newProperties;
    ReadProperties(
        element,
        [this](const std::string& name)
        {
            int index = -1;
            // An unknown field name ends the read with an exception; no field is created for it.
            if (!m_Network->GetLinkPropertyFieldIndex(name, index) || index < 0)
                throw HxTextException("'" + name + "' is not a link field of the network.");
            return static_cast<unsigned>(index);
        },
        oldProperties, newProperties);
    // Done last, once the link and all the fields have been found.
    Replace(link, std::move(oldProperties), std::move(newProperties));
}

void HxNetwork2EditLinkPropertiesCommand::OnWrite(xercesc::DOMElement* element)
{
    // The cast holds because the constructor and `OnRead` both store nothing but links here.
    const auto* link = static_cast<const Link*>(GetElement());
    CommandXml::SetKind(element, NetworkCommandClass, "editlinkproperties");
    const Node* begin = link->GetNode1();
    const Node* end = link->GetNode2();
    // An end without a node is written as 0, 0.
    CommandXml::AppendPoint(element, "beginnode", begin != nullptr ? begin->GetX() : 0.0,
                            begin != nullptr ? begin->GetY() : 0.0);
    CommandXml::AppendPoint(element, "endnode", end != nullptr ? end->GetX() : 0.0,
                            end != nullptr ? end->GetY() : 0.0);
    std::vector<std::string> names;
    {
        // The lock covers just the reading of the field names, not the writing of the XML.
        const HxNetwork2::Lock lock(m_Network);
        for (unsigned field = 0; field < m_Network->GetLinkPropertyCount(); ++field)
            names.push_back(m_Network->GetLinkPropertyFieldName(field));
    }
    WriteProperties(element, names);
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

// The node must lie at the stored point when this runs, or an exception is thrown. The lock is
// held to the end because the field lookup below also works on the network.
void HxNetwork2EditNodePropertiesCommand::OnRead(const xercesc::DOMElement* element)
{
    double x = 0.0;
    double y = 0.0;
    CommandXml::ReadPoint(element, "node", x, y);
    const HxNetwork2::Lock lock(m_Network);
    Node* node = m_Network->FindNode(x, y);
    if (node == nullptr)
        throw HxTextException("No node lies at (" + Point(x, y) + ").");
    std::vector<HxProperty> oldProperties;
    std::vector<HxProperty> newProperties;
    ReadProperties(
        element,
        [this](const std::string& name)
        {
            // Here the name is passed to `AddNodeProperty`, where link fields are only looked up.
            // A negative index ends the read with an exception.
            const int index = m_Network->AddNodeProperty(name, true, HxPropertyInfo::EAuto, -1, -1);
            if (index < 0)
                throw HxTextException("'" + name + "' cannot be a node field of the network.");
            return static_cast<unsigned>(index);
        },
        oldProperties, newProperties);
    Replace(node, std::move(oldProperties), std::move(newProperties));
}

void HxNetwork2EditNodePropertiesCommand::OnWrite(xercesc::DOMElement* element)
{
    const auto* node = static_cast<const Node*>(GetElement());
    CommandXml::SetKind(element, NetworkCommandClass, "editnodeproperties");
    // The node's present position is what `OnRead` will search for, so it serves as the node's
    // identity in the XML.
    CommandXml::AppendPoint(element, "node", node->GetX(), node->GetY());
    std::vector<std::string> names;
    {
        const HxNetwork2::Lock lock(m_Network);
        for (unsigned field = 0; field < m_Network->GetNodePropertyCount(); ++field)
            names.push_back(m_Network->GetNodePropertyFieldName(field));
    }
    WriteProperties(element, names);
}

// The new position comes before the old one in the parameters: 5, 5, 1, 1 moves the node from (1,
// 1) to (5, 5).
HxNetwork2MoveNodeCommand::HxNetwork2MoveNodeCommand(HxNetwork2* network, Node* node, double newX,
                                                     double newY, double oldX, double oldY)
    : HxNetwork2Command(network), m_NewX(newX), m_NewY(newY), m_OldX(oldX), m_OldY(oldY), m_Node(node)
{
}

// Sets an absolute position instead of adding an offset, so running it twice has the same result
// as running it once.
void HxNetwork2MoveNodeCommand::Do()
{
    if (!IsNetworkAlive())
        return;
    const HxNetwork2::Lock lock(m_Network);
    m_Network->SetCoords(m_Node, m_NewX, m_NewY);
}

// Goes back to the stored old position, wherever the node is at that moment.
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

// Looks for the node at its old position, so the network must be in its state before the move. For
// a move from (1, 1) to (5, 5) a node has to lie at (1, 1).
void HxNetwork2MoveNodeCommand::OnRead(const xercesc::DOMElement* element)
{
    double oldX = 0.0;
    double oldY = 0.0;
    double newX = 0.0;
    double newY = 0.0;
    CommandXml::ReadPoint(element, "oldNode", oldX, oldY);
    CommandXml::ReadPoint(element, "newNode", newX, newY);
    Node* node = nullptr;
    {
        const HxNetwork2::Lock lock(m_Network);
        node = m_Network->FindNode(oldX, oldY);
    }
    if (node == nullptr)
        throw HxTextException("No node lies at (" + Point(oldX, oldY) + ").");
    // The members are set only after the node is found, so a failed read keeps the earlier move
    // intact.
    m_Node = node;
    m_OldX = oldX;
    m_OldY = oldY;
    m_NewX = newX;
    m_NewY = newY;
}

void HxNetwork2MoveNodeCommand::OnWrite(xercesc::DOMElement* element)
{
    CommandXml::SetKind(element, NetworkCommandClass, "movenode");
    // Element names in XML are case-sensitive: this command uses `oldNode` and `newNode`, while
    // the add commands write `newnode` in lower case. Each has to match its own `OnRead`.
    CommandXml::AppendPoint(element, "oldNode", m_OldX, m_OldY);
    CommandXml::AppendPoint(element, "newNode", m_NewX, m_NewY);
}

// Clears the history of commands that refer to one network and keeps those for other networks.
void RemoveNetworkCommands(HxCommandHistory& history, const HxNetwork2* network)
{
    history.RemoveCommands(
        [network](const HxCommand& command)
        {
            // The history can hold other kinds of command, for which the cast gives null. Networks
            // are compared by address only, so nothing is read from the network itself.
            const auto* networkCommand = dynamic_cast<const HxNetwork2Command*>(&command);
            return networkCommand != nullptr && networkCommand->GetNetwork() == network;
        });
}

} // namespace LandweaveMFCUISDK::LayerViewer
