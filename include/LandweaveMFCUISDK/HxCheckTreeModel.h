#pragma once

#include <vector>

/// The check states of the items of a check tree, as the trees and their rules number them.
enum class HxCheckTreeState : int
{
    None = 0,      ///< no box
    Crossed = 1,   ///< a cross, no box
    Unchecked = 2, ///< an empty box
    Checked = 3,   ///< a ticked box
    Mixed = 4      ///< a box over a subtree with checked and unchecked items
};

/// The little of a tree that the check rules need: items are opaque handles, null is no item.
class HxCheckTreeItems
{
public:
    using Item = void*;
    virtual ~HxCheckTreeItems() = default;

    /// The parent of `item`; null for a top item.
    virtual Item GetParent(Item item) const = 0;
    /// The direct children of `item`, in tree order.
    virtual std::vector<Item> GetChildren(Item item) const = 0;
    /// The check state of `item` (0 to 4).
    virtual int GetCheckState(Item item) const = 0;
    virtual void SetCheckState(Item item, int state) = 0;
};

/// The rules of the check trees, without a window.
namespace HxCheckTreeRules
{
/// Only unchecked and checked items take a tick or lose it.
bool IsCheckable(int state);
/// Checks a checkable item; answers false and changes nothing for any other.
bool CheckItem(HxCheckTreeItems& tree, HxCheckTreeItems::Item item);
/// Unchecks a checkable item; answers false and changes nothing for any other.
bool UncheckItem(HxCheckTreeItems& tree, HxCheckTreeItems::Item item);
/// The two-state toggle: checked becomes unchecked and unchecked checked; other states stay.
void ToggleSingle(HxCheckTreeItems& tree, HxCheckTreeItems::Item item);
/// The tri-state toggle: an unchecked or mixed item becomes checked, a checked one unchecked, with
/// its whole subtree; then its ancestors are brought up to date. Items in other states stay as they
/// are. Answers whether the item was toggled.
bool Toggle(HxCheckTreeItems& tree, HxCheckTreeItems::Item item);
/// Sets `state` on `item` and on every item below it, children in tree order.
void SetStatesInSubTree(HxCheckTreeItems& tree, HxCheckTreeItems::Item item, int state);
/// Recomputes the ancestors of `item` from their children (mixed, checked or unchecked; children
/// without a box or with a cross do not count), from the parent upwards, and stops at the first
/// ancestor that keeps its state or whose children all do not count.
void UpdateParent(HxCheckTreeItems& tree, HxCheckTreeItems::Item item);
} // namespace HxCheckTreeRules
