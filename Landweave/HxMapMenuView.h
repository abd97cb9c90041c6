#pragma once

#include <cstddef>

class HxMenuModel;
class wxMenu;

/// Makes the toolkit menu `menu` show `model`: keeps the first `fixedItems` items of `menu`,
/// replaces the rest with the model's items after its own first `fixedItems` (submenus as
/// submenus, disabled items disabled, each text as it stands, an ampersand included), and gives
/// every map command the map menu's status prompt.
void HxShowMenuModel(const HxMenuModel& model, wxMenu& menu, std::size_t fixedItems);
