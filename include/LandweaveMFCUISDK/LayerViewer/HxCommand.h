#pragma once

#include <xercesc/util/XercesDefs.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

namespace LandweaveMFCUISDK::LayerViewer
{

/// An undoable edit of the data behind a layer: a pen stroke, a flood fill, an added network node.
/// It can do the change, undo it, write itself into an XML element, read itself back and describe
/// itself in one line. Commands are shared: the history of a layer window and every command group
/// that lists a command hold it by `std::shared_ptr`, so a command lives as long as the last list
/// that refers to it. Window thread only.
class HxCommand
{
public:
    HxCommand() = default;
    HxCommand(const HxCommand&) = default;
    HxCommand& operator=(const HxCommand&) = default;
    virtual ~HxCommand();

    /// Makes the change; also used to redo it after an `Undo`.
    virtual void Do() = 0;
    /// Reverts the change that `Do` made.
    virtual void Undo() = 0;
    /// Takes the command's data from its XML element.
    virtual void OnRead(const xercesc::DOMElement* element) = 0;
    /// Writes the command's data into `element`.
    virtual void OnWrite(xercesc::DOMElement* element) = 0;
    /// One line for lists.
    virtual std::string GetDescription() const = 0;
};

/// Several commands done and undone as one, under a name. Groups are values: a copy has the same
/// name and shares the same commands and observers. The group keeps its commands alive (shared
/// ownership); the observers are not owned.
class HxCommandGroup : public HxCommand
{
public:
    /// Told after a command was appended to the group.
    class HxCommandGroupObserver
    {
    public:
        virtual ~HxCommandGroupObserver();
        virtual void OnCommandAdded() = 0;
    };

    using CommandList = std::vector<std::shared_ptr<HxCommand>>;
    using ObserverList = std::vector<HxCommandGroupObserver*>;

    /// An empty group named by language string 518, a blank and the next number of the process-wide
    /// group counter, which starts at 1; group numbers are unique across all windows of a process.
    HxCommandGroup();
    HxCommandGroup(const HxCommandGroup&) = default;
    HxCommandGroup& operator=(const HxCommandGroup&) = default;
    ~HxCommandGroup() override;

    /// Appends `command` without running it and tells every observer, in list order. A null
    /// command is refused with std::invalid_argument.
    void AddCommand(std::shared_ptr<HxCommand> command);

    /// Removes every command for which `drop` answers true, also from the groups it holds (a group
    /// member left empty goes too); the others keep their order. Answers how many it removed.
    std::size_t RemoveCommands(const std::function<bool(const HxCommand&)>& drop);

    /// Does every command, first to last.
    void Do() override;
    /// Undoes every command, last to first, so that a cell painted twice in one stroke gets back
    /// the value it had before the stroke.
    void Undo() override;
    /// The name becomes the element's attribute "name".
    void OnRead(const xercesc::DOMElement* element) override;
    /// Writes the name as the element's attribute "name".
    void OnWrite(xercesc::DOMElement* element) override;
    /// Language string 561, a blank, the number of commands and language string 520.
    std::string GetDescription() const override;

    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }

    const CommandList& GetCommands() const { return m_Commands; }
    /// The observers; the Commands panel makes itself the only observer of the group it shows.
    ObserverList& GetObservers() { return m_Observers; }
    const ObserverList& GetObservers() const { return m_Observers; }

private:
    std::string m_Name;
    CommandList m_Commands;
    ObserverList m_Observers;
};

} // namespace LandweaveMFCUISDK::LayerViewer
