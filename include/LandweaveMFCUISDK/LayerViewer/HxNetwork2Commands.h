#pragma once

#include "LandweaveMFCUISDK/LayerViewer/HxCommand.h"

#include "LandweaveLib/HxNetwork2.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace LandweaveMFCUISDK::LayerViewer
{

class HxCommandHistory;

/// An edit of a network. The network is not owned and must outlive the command, unless the command
/// leaves every history first (`RemoveNetworkCommands`). `Do` and `Undo` hold the network's lock,
/// since the drawing worker reads the network while the window thread edits it. Window thread.
///
/// Each command writes its element with "class" "networkcommand" and its own "type"; reading an
/// element takes the command's data from it, or throws `HxTextException` and leaves the command as
/// it was when a number does not convert or the element names no element of the network.
class HxNetwork2Command : public HxCommand
{
public:
    explicit HxNetwork2Command(HxNetwork2* network) : m_Network(network) {}
    HxNetwork2* GetNetwork() const { return m_Network; }

    /// Ties the command to a token that lives as long as the network: once the token is gone, `Do`
    /// and `Undo` do nothing and the command touches the network no more.
    void SetNetworkToken(std::weak_ptr<const void> token);
    /// False once the token that the command was tied to is gone.
    bool IsNetworkAlive() const;

protected:
    HxNetwork2* m_Network;

private:
    std::weak_ptr<const void> m_Token;
    bool m_HasToken = false;
};

/// Adds one node. `Undo` takes the node out of the network and keeps it; `Do` puts the same node back
/// under the next index (so a redone node comes last). The command owns the node while it is out
/// and deletes it then when it is destroyed.
class HxNetwork2AddNodeCommand : public HxNetwork2Command
{
public:
    /// A new node at (x, y), not yet in the network.
    HxNetwork2AddNodeCommand(double x, double y, HxNetwork2* network);
    ~HxNetwork2AddNodeCommand() override;

    void Do() override;
    void Undo() override;
    /// A new node, out of the network, at "newnode" "X", "Y" replaces the command's node.
    void OnRead(const xercesc::DOMElement* element) override;
    /// "addnode": "newnode" with "X", "Y".
    void OnWrite(xercesc::DOMElement* element) override;
    /// Language string 562, then x, ",", y and ")", the numbers with 17 significant digits.
    std::string GetDescription() const override;

    HxNetwork2::HxNetworkNode* GetNode() const { return m_Node; }

private:
    HxNetwork2::HxNetworkNode* m_Node;
    // Whether the node is out of the network (and so the command's to free).
    bool m_Out = true;
};

/// Adds one link with a new node at each end, or with an existing node at an end that
/// `StartAtNode` or `EndAtNode` named. `Undo` takes the link and the new nodes out of the network
/// and keeps them; `Do` puts the same objects back under the next indices (so a redone link and
/// its new nodes come last) and connects the link again. The command owns the link and its new
/// nodes while they are out and deletes them then when it is destroyed; existing nodes are never
/// taken out or deleted.
class HxNetwork2AddLinkCommand : public HxNetwork2Command
{
public:
    /// New nodes at the first point (x1, y1) and the second point (x2, y2), and an unconnected link.
    HxNetwork2AddLinkCommand(HxNetwork2* network, double x2, double y2, double x1, double y1);
    ~HxNetwork2AddLinkCommand() override;

    /// Before the first `Do`: the link starts at `node`, a node of the network, instead of a new one.
    void StartAtNode(HxNetwork2::HxNetworkNode* node);
    /// After `Do`: the link ends at `node`, a node of the network, and the new second node goes.
    void EndAtNode(HxNetwork2::HxNetworkNode* node);

    void Do() override;
    void Undo() override;
    /// New nodes at "newnode1" and "newnode2" and a new unconnected link, all out of the network,
    /// replace the command's link and nodes.
    void OnRead(const xercesc::DOMElement* element) override;
    /// "addlink": "newnode1" and "newnode2" with "X", "Y".
    void OnWrite(xercesc::DOMElement* element) override;
    /// "add link from (" x1 "," y1 ") to (" x2 "," y2 ")", the numbers with 17 significant digits.
    std::string GetDescription() const override;

    HxNetwork2::HxNetworkLink* GetLink() const { return m_Link; }
    HxNetwork2::HxNetworkNode* GetNode1() const { return m_Node1; }
    HxNetwork2::HxNetworkNode* GetNode2() const { return m_Node2; }

private:
    HxNetwork2::HxNetworkLink* m_Link;
    HxNetwork2::HxNetworkNode* m_Node1;
    HxNetwork2::HxNetworkNode* m_Node2;
    bool m_OwnsNode1 = true;
    bool m_OwnsNode2 = true;
    // Whether the link and the new nodes are out of the network (and so the command's to free).
    bool m_Out = true;
};

/// Sets every value of one element: `Do` the new list, `Undo` the old one, by position. Values
/// beyond the element's own are not written.
class HxNetwork2EditPropertiesCommand : public HxNetwork2Command
{
public:
    HxNetwork2EditPropertiesCommand(HxNetwork2* network, HxNetwork2::HxNetworkElement* element,
                                    const std::vector<HxProperty>& oldProperties,
                                    const std::vector<HxProperty>& newProperties);

    void Do() override;
    void Undo() override;

    HxNetwork2::HxNetworkElement* GetElement() const { return m_Element; }
    const std::vector<HxProperty>& GetOldProperties() const { return m_OldProperties; }
    const std::vector<HxProperty>& GetNewProperties() const { return m_NewProperties; }

protected:
    /// Appends "oldProperties" with one "property" ("property", "oldvalue", "newvalue") per field
    /// of `fieldNames`, in field order, changed or not.
    void WriteProperties(xercesc::DOMElement* element, const std::vector<std::string>& fieldNames) const;
    /// The old and new lists with the values of every "property" below `element` put at the index
    /// that `fieldIndex` gives for its name (which throws for a name it does not know).
    void ReadProperties(const xercesc::DOMElement* element,
                        const std::function<unsigned(const std::string&)>& fieldIndex,
                        std::vector<HxProperty>& oldProperties, std::vector<HxProperty>& newProperties) const;
    void Replace(HxNetwork2::HxNetworkElement* element, std::vector<HxProperty> oldProperties,
                 std::vector<HxProperty> newProperties);

private:
    void Apply(const std::vector<HxProperty>& values);

    std::vector<HxProperty> m_OldProperties;
    std::vector<HxProperty> m_NewProperties;
    HxNetwork2::HxNetworkElement* m_Element;
};

class HxNetwork2EditLinkPropertiesCommand : public HxNetwork2EditPropertiesCommand
{
public:
    HxNetwork2EditLinkPropertiesCommand(HxNetwork2* network, HxNetwork2::HxNetworkLink* link,
                                        const std::vector<HxProperty>& oldProperties,
                                        const std::vector<HxProperty>& newProperties);
    /// The first link of the network, in link order, from "beginnode" to "endnode" becomes the
    /// edited link, with the values of the "property" elements at the fields of their names. No
    /// such link, or a name that is no link field, throws and changes nothing.
    void OnRead(const xercesc::DOMElement* element) override;
    /// "editlinkproperties": "beginnode", "endnode" and "oldProperties".
    void OnWrite(xercesc::DOMElement* element) override;
    /// A blank and language string 560.
    std::string GetDescription() const override;
};

class HxNetwork2EditNodePropertiesCommand : public HxNetwork2EditPropertiesCommand
{
public:
    HxNetwork2EditNodePropertiesCommand(HxNetwork2* network, HxNetwork2::HxNetworkNode* node,
                                        const std::vector<HxProperty>& oldProperties,
                                        const std::vector<HxProperty>& newProperties);
    /// The first node at exactly "node" "X", "Y" becomes the edited node; each "property" name
    /// becomes a node field (added when missing) holding its values. No such node throws and
    /// changes nothing.
    void OnRead(const xercesc::DOMElement* element) override;
    /// "editnodeproperties": "node" and "oldProperties".
    void OnWrite(xercesc::DOMElement* element) override;
    /// A blank and language string 559.
    std::string GetDescription() const override;
};

/// Moves one node: `Do` to the new position, `Undo` back to the old one; the network's extent
/// follows.
class HxNetwork2MoveNodeCommand : public HxNetwork2Command
{
public:
    HxNetwork2MoveNodeCommand(HxNetwork2* network, HxNetwork2::HxNetworkNode* node, double newX, double newY,
                              double oldX, double oldY);

    void Do() override;
    void Undo() override;
    /// "oldNode" and "newNode" become the old and new coordinates, and the first node at the old
    /// ones the node moved; no node there throws and changes nothing.
    void OnRead(const xercesc::DOMElement* element) override;
    /// "movenode": "oldNode" and "newNode" with "X", "Y".
    void OnWrite(xercesc::DOMElement* element) override;
    /// Language string 558, then old x, ",", old y, ") to (", new x, ",", new y and ")".
    std::string GetDescription() const override;

private:
    double m_NewX;
    double m_NewY;
    double m_OldX;
    double m_OldY;
    HxNetwork2::HxNetworkNode* m_Node;
};

/// Drops from the history every network command of `network` (`HxCommandHistory::RemoveCommands`):
/// after a change outside the history (a deletion, a merge, a new network) they could reach
/// elements that are gone.
void RemoveNetworkCommands(HxCommandHistory& history, const HxNetwork2* network);

} // namespace LandweaveMFCUISDK::LayerViewer
