/*
 * Keeps the list of executed commands for undo and redo, and loads groups of commands from XML
 * files. m_CurrentPosition is the index of the last command in effect, or -1 when there is none;
 * entries after it are undone and wait for Redo. While m_RecordingGroup is set, new commands go
 * into that group instead of the list, but they still run and the observers are still told. Loaded
 * groups are kept apart in m_CommandGroups and are not run by loading.
 */
#include "LandweaveMFCUISDK/LayerViewer/HxCommandHistory.h"
#include "LandweaveLib/HxControlCharacters.h"

#include "LayerViewer/HxCommandXml.h"

#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxXMLString.h"
#include "LandweaveLib/HxXmlFile.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/util/XMLString.hpp>

#include <stdexcept>
#include <vector>

namespace LandweaveMFCUISDK::LayerViewer
{

HxCommandHistory::HxCommandHistoryObserver::~HxCommandHistoryObserver() = default;

HxCommandHistory::HxCommandHistory() = default;

HxCommandHistory::~HxCommandHistory()
{
    // Releases the commands newest first, the reverse of the order in which they were added.
    while (!m_Commands.empty())
        m_Commands.pop_back();
}

void HxCommandHistory::AddCommand(std::shared_ptr<HxCommand> command)
{
    if (!command)
        throw std::invalid_argument("The command history cannot run a null command.");
    // Held while it runs: an observer may drop the group or the commands that store it.
    const std::shared_ptr<HxCommand> added = command;
    // A recorded command leaves the undo list and its position untouched, so Undo does not reach
    // it through this list.
    if (m_RecordingGroup != nullptr)
        m_RecordingGroup->AddCommand(std::move(command));
    else
    {
        // The undone commands cannot be redone after a new one: drop them, last first.
        while (static_cast<std::int32_t>(m_Commands.size()) > m_CurrentPosition + 1)
            m_Commands.pop_back();
        // With five commands and position 2, the loop has dropped indexes 4 and 3; the new command
        // lands at index 3, which becomes the position.
        m_Commands.push_back(std::move(command));
        m_CurrentPosition = static_cast<std::int32_t>(m_Commands.size()) - 1;
    }

    // Observers are not removed, but one may add another while being told.
    const std::vector<HxCommandHistoryObserver*> observers = m_Observers;
    for (HxCommandHistoryObserver* observer : observers)
        observer->OnBeforeCommand();
    // Runs only after the command is stored and the position set, so code called from Do already
    // sees it as the current one.
    added->Do();
    for (HxCommandHistoryObserver* observer : observers)
        observer->OnAfterCommand();
}

void HxCommandHistory::Undo()
{
    if (m_CurrentPosition < 0)
        return;
    // Hold the command while it runs: its Undo may reach the history again.
    const std::shared_ptr<HxCommand> command = m_Commands[static_cast<std::size_t>(m_CurrentPosition)];
    // The position moves after the call here but before it in Redo, so in both cases it names the
    // command that is running.
    command->Undo();
    --m_CurrentPosition;
}

void HxCommandHistory::Redo()
{
    if (m_CurrentPosition + 1 >= static_cast<std::int32_t>(m_Commands.size()))
        return;
    ++m_CurrentPosition;
    const std::shared_ptr<HxCommand> command = m_Commands[static_cast<std::size_t>(m_CurrentPosition)];
    command->Do();
}

// Forgets matching commands without undoing them, in the undo list and in the stored groups,
// nested groups included.
void HxCommandHistory::RemoveCommands(const std::function<bool(const HxCommand&)>& drop)
{
    std::vector<std::shared_ptr<HxCommand>> kept;
    std::int32_t position = -1;
    for (std::size_t i = 0; i < m_Commands.size(); ++i)
    {
        std::shared_ptr<HxCommand>& command = m_Commands[i];
        bool gone = drop(*command);
        if (!gone)
        {
            if (auto* group = dynamic_cast<HxCommandGroup*>(command.get()))
                gone = group->RemoveCommands(drop) > 0 && group->GetCommands().empty();
        }
        if (gone)
            continue;
        kept.push_back(std::move(command));
        // The position follows the last surviving command that was in effect. With A, B, C, D and
        // position 2, dropping B and C leaves A, D and position 0: A is next to undo, D next to
        // redo. If no such command survives, it stays -1.
        if (static_cast<std::int32_t>(i) <= m_CurrentPosition)
            position = static_cast<std::int32_t>(kept.size()) - 1;
    }
    m_Commands = std::move(kept);
    m_CurrentPosition = position;

    for (auto group = m_CommandGroups.begin(); group != m_CommandGroups.end();)
    {
        const bool emptied = group->RemoveCommands(drop) > 0 && group->GetCommands().empty();
        // The recording group stays even when emptied, because m_RecordingGroup still points at it
        // and AddCommand would write through that pointer.
        if (emptied && &*group != m_RecordingGroup)
            group = m_CommandGroups.erase(group);
        else
            ++group;
    }
}

void HxCommandHistory::AddObserver(HxCommandHistoryObserver* observer)
{
    // AddCommand calls the pointer without a check, so it must not be null and must stay valid
    // while commands are added.
    m_Observers.push_back(observer);
}

namespace
{
// Every element named `name` from `element` down, in document order; the walk takes no call per
// level of nesting, however deep the document.
void CollectElements(const xercesc::DOMElement* element, const XMLCh* name,
                     std::vector<const xercesc::DOMElement*>& found)
{
    const xercesc::DOMElement* node = element;
    while (node != nullptr)
    {
        if (xercesc::XMLString::equals(node->getTagName(), name))
            found.push_back(node);
        if (const xercesc::DOMElement* child = node->getFirstElementChild())
        {
            node = child;
            continue;
        }
        // Climbs from a finished branch to the nearest ancestor with a next sibling. The start
        // element is tested first, so the walk never moves on to the start's own siblings.
        while (node != element && node->getNextElementSibling() == nullptr)
            node = static_cast<const xercesc::DOMElement*>(node->getParentNode());
        node = node == element ? nullptr : node->getNextElementSibling();
    }
}
} // namespace

bool HxCommandHistory::LoadCommandGroup(HxLayer* layer, const std::string& fileName)
{
    const std::string failure =
        "Cannot load command file '" + LandweaveLib::EscapeControlCharacters(fileName) + "': ";
    LandweaveLib::IO::HxXmlFile file;
    std::string error;
    if (!file.OpenFile(LandweaveLib::File::HxFileName(fileName), &error))
        throw HxTextException(failure + error);

    // These point into the document held by `file`, so they are used only while it is alive.
    // Matches inside other matches are collected too, which puts nested commands into the same
    // flat group.
    std::vector<const xercesc::DOMElement*> elements;
    const LandweaveLib::XML::HxXMLString commandTag("command");
    if (const xercesc::DOMElement* root = file.GetRoot())
        CollectElements(root, commandTag.GetUnicodeForm(), elements);

    // Filled locally and stored only after the last command has been read, so a failure leaves
    // m_CommandGroups as it was.
    HxCommandGroup group;
    std::size_t number = 0;
    try
    {
        for (const xercesc::DOMElement* element : elements)
        {
            // Counted before the command is made, so the error text numbers the failing command
            // from 1.
            ++number;
            std::unique_ptr<HxCommand> command = m_CommandFactory.Create(element, layer);
            if (!command)
                throw HxTextException("No command is made of class '" +
                                      CommandXml::GetAttribute(element, "class") + "' and type '" +
                                      CommandXml::GetAttribute(element, "type") + "'.");
            // The command reads its own data before it joins the group; an exception here abandons
            // the whole load.
            command->OnRead(element);
            group.AddCommand(std::move(command));
        }
    }
    catch (const std::exception& e)
    {
        throw HxTextException(failure + "command " + std::to_string(number) + ": " + e.what());
    }
    m_CommandGroups.push_back(group);
    return true;
}

} // namespace LandweaveMFCUISDK::LayerViewer
