#include "LandweaveLib/HxNetwork2.h"

#include <algorithm>
#include <locale>
#include <sstream>

using Element = HxNetwork2::HxNetworkElement;
using Node = HxNetwork2::HxNetworkNode;
using Link = HxNetwork2::HxNetworkLink;
using Group = HxNetwork2::HxNetworkGroup;

namespace
{
bool EraseFirst(std::vector<Link*>& links, const Link* link)
{
    const auto found = std::find(links.begin(), links.end(), link);
    if (found == links.end())
        return false;
    links.erase(found);
    return true;
}
} // namespace

// Elements are deleted only by their network or, detached, by the static DeleteUncontained operations,
// which refuse contained ones; so no element destructor has anything to refuse.
Element::~HxNetworkElement() = default;

void Element::CountChange()
{
    if (m_Network != nullptr)
        m_Network->CountChange();
}

void Element::SetProperties(const std::vector<HxProperty>& values)
{
    m_Properties = values;
    CountChange();
}

void Element::SetProperty(unsigned field, const HxProperty& value)
{
    m_Properties[field] = value;
    CountChange();
}

void Element::SetPropertyValue(unsigned field, const std::string& text)
{
    m_Properties[field].SetValue(text);
    CountChange();
}

void Element::SetPropertyValue(unsigned field, double number)
{
    m_Properties[field].SetValue(number);
    CountChange();
}

Node::HxNetworkNode() = default;

Node::HxNetworkNode(double x, double y) : m_X(x), m_Y(y) {}

Node::HxNetworkNode(double x, double y, HxNetwork2& network) : m_X(x), m_Y(y)
{
    network.AddNode(this);
}

Node::HxNetworkNode(double x, double y, HxNetwork2& network, const std::vector<HxProperty>& values)
    : HxNetworkElement(values), m_X(x), m_Y(y)
{
    network.AddNode(this);
}

Node::HxNetworkNode(const HxNetworkNode& other) : HxNetworkElement(other), m_X(other.m_X), m_Y(other.m_Y) {}

Node& Node::operator=(const HxNetworkNode& other)
{
    if (this == &other)
        return *this;
    m_Properties = other.m_Properties;
    if (m_Network != nullptr)
    {
        m_Network->SetCoords(this, other.m_X, other.m_Y); // counts the change
    }
    else
    {
        m_X = other.m_X;
        m_Y = other.m_Y;
    }
    return *this;
}

Node::~HxNetworkNode()
{
    for (Link* link : m_InLinks)
    {
        if (link->m_Node2 == this)
            link->m_Node2 = nullptr;
    }
    for (Link* link : m_OutLinks)
    {
        if (link->m_Node1 == this)
            link->m_Node1 = nullptr;
    }
}

void Node::SetCoords(double x, double y)
{
    m_X = x;
    m_Y = y;
    CountChange();
}

void Node::AddOutLink(HxNetworkLink* link)
{
    if (link->m_Node1 == this)
        return;
    if (link->m_Node1 != nullptr)
        link->m_Node1->RemoveOutLink(link);
    m_OutLinks.push_back(link);
    link->m_Node1 = this;
    CountChange();
}

void Node::AddInLink(HxNetworkLink* link)
{
    if (link->m_Node2 == this)
        return;
    if (link->m_Node2 != nullptr)
        link->m_Node2->RemoveInLink(link);
    m_InLinks.push_back(link);
    link->m_Node2 = this;
    CountChange();
}

void Node::RemoveOutLink(HxNetworkLink* link)
{
    // A link that is not among the out-links is left alone: unsetting its end would leave it in
    // another node's list.
    if (!EraseFirst(m_OutLinks, link))
        return;
    if (link->m_Node1 == this)
        link->m_Node1 = nullptr;
    CountChange();
}

void Node::RemoveInLink(HxNetworkLink* link)
{
    if (!EraseFirst(m_InLinks, link))
        return;
    if (link->m_Node2 == this)
        link->m_Node2 = nullptr;
    CountChange();
}

std::string Node::string() const
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << '[' << m_X << ',' << m_Y << ']';
    return text.str();
}

Link::HxNetworkLink() = default;

Link::HxNetworkLink(HxNetworkNode* node1, HxNetworkNode* node2)
{
    ConnectNode1(node1);
    ConnectNode2(node2);
}

Link::HxNetworkLink(HxNetworkNode* node1, HxNetworkNode* node2, HxNetwork2& network)
{
    network.AddLink(this);
    ConnectNode1(node1);
    ConnectNode2(node2);
}

Link::HxNetworkLink(HxNetworkNode* node1, HxNetworkNode* node2, HxNetwork2& network,
                    const std::vector<HxProperty>& values)
    : HxNetworkElement(values)
{
    network.AddLink(this);
    ConnectNode1(node1);
    ConnectNode2(node2);
}

Link::HxNetworkLink(const HxNetworkLink& other) : HxNetworkElement(other), m_WayPoints(other.m_WayPoints) {}

Link& Link::operator=(const HxNetworkLink& other)
{
    if (this == &other)
        return *this;
    std::vector<HxWorldPoint> wayPoints(other.m_WayPoints);
    m_Properties = other.m_Properties;
    if (m_Network != nullptr)
    {
        SetWayPoints(wayPoints); // counts the change
    }
    else
    {
        m_WayPoints.swap(wayPoints);
    }
    return *this;
}

Link::~HxNetworkLink()
{
    // An end still set is a node of another network or none (a network unsets the ends its own nodes
    // hold before deleting its links); leaving that node's list is a change of the node's network.
    if (m_Node1 != nullptr && EraseFirst(m_Node1->m_OutLinks, this))
        m_Node1->CountChange();
    if (m_Node2 != nullptr && EraseFirst(m_Node2->m_InLinks, this))
        m_Node2->CountChange();
}

void Link::ConnectNode1(HxNetworkNode* node)
{
    if (node == m_Node1)
        return;
    if (m_Node1 != nullptr)
        m_Node1->RemoveOutLink(this);
    if (node != nullptr)
        node->AddOutLink(this);
}

void Link::ConnectNode2(HxNetworkNode* node)
{
    if (node == m_Node2)
        return;
    if (m_Node2 != nullptr)
        m_Node2->RemoveInLink(this);
    if (node != nullptr)
        node->AddInLink(this);
}

void Link::SetWayPoints(const std::vector<HxWorldPoint>& wayPoints)
{
    std::vector<HxWorldPoint> old(wayPoints);
    m_WayPoints.swap(old);
    if (m_Network != nullptr)
    {
        // The list is replaced first, so that a recomputed extent no longer holds the old points.
        m_Network->RemoveFromExtent(old);
        m_Network->AddToExtent(m_WayPoints);
        m_Network->CountChange();
    }
}

void Link::ClearWayPoints()
{
    if (m_WayPoints.empty())
        return;
    std::vector<HxWorldPoint> old;
    m_WayPoints.swap(old);
    if (m_Network != nullptr)
    {
        m_Network->RemoveFromExtent(old);
        m_Network->CountChange();
    }
}

Group::HxNetworkGroup() = default;

Group::HxNetworkGroup(HxNetwork2& network)
{
    network.AddGroup(this);
}

Group::HxNetworkGroup(HxNetwork2& network, const std::vector<HxProperty>& values) : HxNetworkElement(values)
{
    network.AddGroup(this);
}

Group::HxNetworkGroup(const HxNetworkGroup& other) : HxNetworkElement(other), m_Members(other.m_Members) {}

Group& Group::operator=(const HxNetworkGroup& other)
{
    if (this == &other)
        return *this;
    m_Members = other.m_Members;
    SetProperties(other.m_Properties);
    return *this;
}

Group::~HxNetworkGroup() = default;

int Group::AddElement(HxNetworkElement* element)
{
    m_Members.push_back(element);
    return static_cast<int>(m_Members.size() - 1);
}

bool HxNetwork2::HxNodeHasCoordinates::operator()(const HxNetworkNode* node) const
{
    return node->GetX() == m_X && node->GetY() == m_Y;
}

bool HxNetwork2::HxLinkHasCoordinates::operator()(const HxNetworkLink* link) const
{
    const HxNetworkNode* node1 = link->GetNode1();
    const HxNetworkNode* node2 = link->GetNode2();
    return node1 != nullptr && node2 != nullptr && node1->GetX() == m_X1 && node1->GetY() == m_Y1 &&
           node2->GetX() == m_X2 && node2->GetY() == m_Y2;
}
