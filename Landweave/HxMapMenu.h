#pragma once

#include "LandweaveSDK/HxMapVisitor.h"

#include <memory>
#include <string>
#include <vector>

class HxMapElement;
class HxModelBlock;
class HxModelController;
class HxUIManager;

/// A popup menu without a window: items with command ids and texts, submenus, and whether an item
/// is enabled. The map menu is built in it and the frame copies it into its toolkit menu.
class HxMenuModel
{
public:
    struct Item
    {
        int id = 0;
        std::string text;
        bool enabled = true;
        bool separator = false;
        /// Set for a submenu.
        std::unique_ptr<HxMenuModel> submenu;
    };

    std::size_t GetItemCount() const { return m_Items.size(); }
    const Item& GetItem(std::size_t index) const { return m_Items[index]; }
    Item& GetItem(std::size_t index) { return m_Items[index]; }

    void Append(int id, const std::string& text, bool enabled = true);
    void AppendSeparator();
    /// Appends an empty submenu titled `text` and answers it.
    HxMenuModel& AppendSubmenu(const std::string& text);
    /// The first submenu whose text equals `text`; null when there is none.
    HxMenuModel* FindSubmenu(const std::string& text);
    /// Deletes every item after the first `count`.
    void DeleteItemsAfter(std::size_t count);
    /// The item with command `id` here or in a submenu; null when there is none.
    const Item* FindItem(int id) const;

private:
    std::vector<Item> m_Items;
};

/// The map menu's commands and texts.
namespace HxMapMenuCommands
{
constexpr int First = 6000;
constexpr int Last = 6999;
/// The fixed items at the top of the map popup, which the map items never replace.
constexpr std::size_t FixedItems = 2;
constexpr const char* NoMapsText = "No maps available";

inline bool IsMapCommand(int id)
{
    return id >= First && id <= Last;
}
/// The status prompt of command `id`: string 6000 ("Show this map") of the program's table for
/// every map command; empty for other ids, which keep the frame's default prompt.
std::string GetMessageString(int id);
} // namespace HxMapMenuCommands

/// Fills the map popup: on construction deletes every item after the popup's fixed items, then
/// appends every visited map element (raster or network) with the next command id, from 6000 in
/// visiting order, to the popup of its block. The root of the model is the popup itself; any other
/// block is the submenu of its parent's popup titled with the block's name, each "_" shown as a
/// blank, which is made at the end when there is none yet, so blocks of one name in one parent
/// share one submenu. Commands beyond 6999 are not added.
class HxCreateMapMenuVisitor : public HxMapVisitor
{
public:
    explicit HxCreateMapMenuVisitor(HxMenuModel& popup, int firstCommand = HxMapMenuCommands::First);

    void Visit(HxNetworkMapElement& element) override;
    void Visit(HxRasterMapElement& element) override;

    /// The number of map items appended.
    int GetAdded() const { return m_NextCommand - HxMapMenuCommands::First; }

private:
    void Add(HxMapElement& element);
    HxMenuModel& PopupOf(const HxModelBlock* block);

    HxMenuModel& m_Popup;
    int m_NextCommand;
};

/// Decides whether map command `command` is enabled: the element counted `command` (from 6000 in
/// visiting order) is enabled when its map holds data or names a map file.
class HxEnableMapMenuItemVisitor : public HxMapVisitor
{
public:
    explicit HxEnableMapMenuItemVisitor(int command) : m_Command(command) {}

    void Visit(HxNetworkMapElement& element) override;
    void Visit(HxRasterMapElement& element) override;

    /// Whether an element was counted `command`.
    bool IsFound() const { return m_Found; }
    bool IsEnabled() const { return m_Enabled; }

private:
    void Count(HxMapElement& element);

    int m_Command;
    int m_Counter = HxMapMenuCommands::First;
    bool m_Found = false;
    bool m_Enabled = false;
};

/// Shows the element counted `command` (from 6000 in visiting order) in a layer window through the
/// user-interface library's map display on `manager`.
class HxDisplayMapMenuItemVisitor : public HxMapVisitor
{
public:
    HxDisplayMapMenuItemVisitor(HxUIManager& manager, int command) : m_Manager(manager), m_Command(command) {}

    void Visit(HxNetworkMapElement& element) override;
    void Visit(HxRasterMapElement& element) override;

    bool IsFound() const { return m_Found; }

private:
    HxUIManager& m_Manager;
    int m_Command;
    int m_Counter = HxMapMenuCommands::First;
    bool m_Found = false;
};

/// The frame's map menu over its popup model: rebuilding it when the menu opens, enabling its
/// commands and showing the chosen map. A null controller means no project is open. Window
/// thread only.
class HxMapMenu
{
public:
    explicit HxMapMenu(HxMenuModel& popup) : m_Popup(popup) {}

    /// Rebuilds the popup from the model's maps; with no project, or when the model has no maps,
    /// the popup holds its fixed items and the disabled "No maps available" (command 6000).
    void Rebuild(const HxModelController* controller);
    /// Whether map command `id` is enabled.
    bool IsEnabled(int id, const HxModelController* controller) const;
    /// Shows the map of command `id`; false when no project is open or no element has that id.
    bool ShowMap(int id, const HxModelController* controller, HxUIManager* manager);

private:
    HxMenuModel& m_Popup;
};
