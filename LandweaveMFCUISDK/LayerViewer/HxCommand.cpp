/*
 * Runs and undoes commands in groups: a group does its entries in order and undoes them in
 * reverse, and as a group is itself a command, groups can nest. AddCommand stores an entry and
 * then tells the observers, without running it. Do and Undo walk a copy of the entry list, so a
 * running command may change the group.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxCommand.h"

#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxXMLString.h"
#include "LandweaveMFCUISDK/HxResourceHandle.h"

#include <xercesc/dom/DOMElement.hpp>

#include <atomic>
#include <stdexcept>

namespace LandweaveMFCUISDK::LayerViewer
{

namespace
{
// Numbers the groups of all windows, so that their names stay unique within a process.
std::atomic<unsigned> g_NextGroupNumber{1};

constexpr unsigned GroupNameString = 518;
constexpr unsigned CommandsSuffixString = 520;
constexpr unsigned GroupDescriptionString = 561;
} // namespace

HxCommand::~HxCommand() = default;

HxCommandGroup::HxCommandGroupObserver::~HxCommandGroupObserver() = default;

HxCommandGroup::HxCommandGroup()
    : m_Name(MFCUtils::LoadResourceString(GroupNameString) + " " + std::to_string(g_NextGroupNumber++))
{
}

HxCommandGroup::~HxCommandGroup() = default;

void HxCommandGroup::AddCommand(std::shared_ptr<HxCommand> command)
{
    // Do, Undo and RemoveCommands call through the entries without a check, so null is refused on
    // the way in.
    if (!command)
        throw std::invalid_argument("A command group cannot hold a null command.");
    m_Commands.push_back(std::move(command));
    // An observer may add or remove observers of its own; go through the ones present now.
    const ObserverList observers = m_Observers;
    for (HxCommandGroupObserver* observer : observers)
        observer->OnCommandAdded();
}

std::size_t HxCommandGroup::RemoveCommands(const std::function<bool(const HxCommand&)>& drop)
{
    // Nested groups are filtered in place, but the result counts only entries lost at this level.
    // With entries A and G, where G holds B and C, dropping A and B returns 1 and leaves G with C.
    const std::size_t before = m_Commands.size();
    CommandList kept;
    for (std::shared_ptr<HxCommand>& command : m_Commands)
    {
        if (drop(*command))
            continue;
        if (auto* group = dynamic_cast<HxCommandGroup*>(command.get()))
        {
            // A group emptied by this call goes too; one that was empty before returns 0 and
            // stays.
            if (group->RemoveCommands(drop) > 0 && group->GetCommands().empty())
                continue;
        }
        kept.push_back(std::move(command));
    }
    m_Commands = std::move(kept);
    return before - m_Commands.size();
}

void HxCommandGroup::Do()
{
    // A command may change the group (a recording panel appends): go through the commands present now.
    const CommandList commands = m_Commands;
    for (const std::shared_ptr<HxCommand>& command : commands)
        command->Do();
}

void HxCommandGroup::Undo()
{
    const CommandList commands = m_Commands;
    // Last first, so that each command is undone on the state it left behind.
    for (auto it = commands.rbegin(); it != commands.rend(); ++it)
        (*it)->Undo();
}

void HxCommandGroup::OnRead(const xercesc::DOMElement* element)
{
    const LandweaveLib::XML::HxXMLString name("name");
    m_Name = HxLocalString(element->getAttribute(name.GetUnicodeForm())).GetLocalFormAsStlString();
}

void HxCommandGroup::OnWrite(xercesc::DOMElement* element)
{
    const LandweaveLib::XML::HxXMLString name("name");
    const LandweaveLib::XML::HxXMLString value(m_Name);
    element->setAttribute(name.GetUnicodeForm(), value.GetUnicodeForm());
}

std::string HxCommandGroup::GetDescription() const
{
    // A nested group counts as one command here, whatever it holds.
    return MFCUtils::LoadResourceString(GroupDescriptionString) + " " + std::to_string(m_Commands.size()) +
           MFCUtils::LoadResourceString(CommandsSuffixString);
}

} // namespace LandweaveMFCUISDK::LayerViewer
