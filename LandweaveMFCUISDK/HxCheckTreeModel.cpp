/*
 * Works out which check states follow from a user's action, on a tree seen only through the
 * HxCheckTreeItems interface. A tri-state toggle runs down first, giving the whole subtree one
 * state, and then up, deriving each ancestor from its direct children. Nothing is stored here:
 * states are read and written through the interface each time.
 */
#include "LandweaveMFCUISDK/HxCheckTreeModel.h"

namespace
{
constexpr int Unchecked = static_cast<int>(HxCheckTreeState::Unchecked);
constexpr int Checked = static_cast<int>(HxCheckTreeState::Checked);
constexpr int Mixed = static_cast<int>(HxCheckTreeState::Mixed);
} // namespace

namespace HxCheckTreeRules
{
// Mixed is excluded, so CheckItem and UncheckItem refuse a mixed item, while Toggle accepts it.
bool IsCheckable(int state)
{
    return state == Unchecked || state == Checked;
}

bool CheckItem(HxCheckTreeItems& tree, HxCheckTreeItems::Item item)
{
    if (!IsCheckable(tree.GetCheckState(item)))
        return false;
    tree.SetCheckState(item, Checked);
    return true;
}

bool UncheckItem(HxCheckTreeItems& tree, HxCheckTreeItems::Item item)
{
    if (!IsCheckable(tree.GetCheckState(item)))
        return false;
    tree.SetCheckState(item, Unchecked);
    return true;
}

void ToggleSingle(HxCheckTreeItems& tree, HxCheckTreeItems::Item item)
{
    const int state = tree.GetCheckState(item);
    if (state == Checked)
        tree.SetCheckState(item, Unchecked);
    else if (state == Unchecked)
        tree.SetCheckState(item, Checked);
}

bool Toggle(HxCheckTreeItems& tree, HxCheckTreeItems::Item item)
{
    // A mixed item becomes checked, as an unchecked one does; states without a normal box are
    // refused before anything changes.
    const int state = tree.GetCheckState(item);
    int next;
    if (state == Unchecked || state == Mixed)
        next = Checked;
    else if (state == Checked)
        next = Unchecked;
    else
        return false;
    // The subtree goes first, because UpdateParent reads the states that this call writes.
    SetStatesInSubTree(tree, item, next);
    UpdateParent(tree, item);
    return true;
}

void SetStatesInSubTree(HxCheckTreeItems& tree, HxCheckTreeItems::Item item, int state)
{
    // The state is written without a look at the old one, so descendants that had no box get one
    // too.
    tree.SetCheckState(item, state);
    for (HxCheckTreeItems::Item child : tree.GetChildren(item))
        SetStatesInSubTree(tree, child, state);
}

void UpdateParent(HxCheckTreeItems& tree, HxCheckTreeItems::Item item)
{
    for (HxCheckTreeItems::Item parent = tree.GetParent(item); parent != nullptr; parent = tree.GetParent(parent))
    {
        const std::vector<HxCheckTreeItems::Item> children = tree.GetChildren(parent);
        if (children.empty())
            return;
        bool anyChecked = false;
        bool anyUnchecked = false;
        bool mixed = false;
        for (HxCheckTreeItems::Item child : children)
        {
            // Children in other states, such as those without a box, have no say. Checked and
            // unchecked together give mixed, and one mixed child is enough for mixed.
            const int state = tree.GetCheckState(child);
            if (state == Mixed)
                mixed = true;
            else if (state == Checked)
                anyChecked = true;
            else if (state == Unchecked)
                anyUnchecked = true;
        }
        mixed = mixed || (anyChecked && anyUnchecked);
        int combined;
        if (mixed)
            combined = Mixed;
        else if (anyChecked)
            combined = Checked;
        else if (anyUnchecked)
            combined = Unchecked;
        else
            return;
        // Higher ancestors depend on this parent only through its state, so once it is unchanged
        // the walk can stop.
        if (tree.GetCheckState(parent) == combined)
            return;
        tree.SetCheckState(parent, combined);
    }
}
} // namespace HxCheckTreeRules
