#pragma once

#include "LandweaveMFCUISDK/HxCheckTreeModel.h"

#include <wx/imaglist.h>
#include <wx/treectrl.h>

#include <cstdint>
#include <functional>

/// The five check images (bitmap 8037 of the library, 9 x 14 each): image n shows state n; image 0
/// is never shown, since an item in state 0 has no state image. One list per tree.
class HxCheckImageList : public wxImageList
{
public:
    HxCheckImageList();
};

/// A tree whose items show a check state as their state image. A new item reads `CheckStateNone`
/// and shows no box. Item data is an `HxTreeItemData` value (`GetLParam`, `SetLParam`), as the map
/// tree's adapter stores it. Window thread only.
class HxBaseCheckTreeCtrl : public wxTreeCtrl
{
public:
    enum HxCheckState
    {
        CheckStateNone = 0,
        CheckStateCrossed = 1,
        CheckStateUnchecked = 2,
        CheckStateChecked = 3,
        CheckStateMixed = 4
    };

    /// Makes the window and installs the check images.
    HxBaseCheckTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize, long style = wxTR_DEFAULT_STYLE);

    HxCheckState GetItemCheckState(const wxTreeItemId& item) const;
    bool IsChecked(const wxTreeItemId& item) const;
    bool IsCheckable(const wxTreeItemId& item) const;
    /// The item's value; 0 when it has none.
    std::intptr_t GetLParam(const wxTreeItemId& item) const;
    /// Answers false and changes nothing for a state without an image (outside 0 to 4).
    bool SetItemCheckState(const wxTreeItemId& item, int state);
    bool SetLParam(const wxTreeItemId& item, std::intptr_t value);
    /// Checks or unchecks a checkable item; false and no change for any other.
    bool CheckItem(const wxTreeItemId& item);
    bool UncheckItem(const wxTreeItemId& item);

protected:
    /// The tree as the check rules see it.
    class Items : public HxCheckTreeItems
    {
    public:
        explicit Items(HxBaseCheckTreeCtrl& tree) : m_Tree(tree) {}
        Item GetParent(Item item) const override;
        std::vector<Item> GetChildren(Item item) const override;
        int GetCheckState(Item item) const override;
        void SetCheckState(Item item, int state) override;

    private:
        HxBaseCheckTreeCtrl& m_Tree;
    };

    /// The item under `point` (client coordinates) when the hit lies in one of `flags`; else an
    /// invalid id.
    wxTreeItemId HitItem(const wxPoint& point, int flags);
    /// The item with the caret when it is selected; else an invalid id.
    wxTreeItemId SelectedCaretItem() const;
    /// Toggles items through `toggle` on the space key (the selected item), a click on an item's box
    /// and a double click whose hit lies in `doubleClickFlags` on an item `doubleClickToggles` accepts.
    void BindToggles(std::function<void(const wxTreeItemId&)> toggle, int doubleClickFlags,
                     std::function<bool(const wxTreeItemId&)> doubleClickToggles);

private:
    HxCheckImageList m_Images;
};

/// A check tree whose items toggle one by one: a click on the box, a double click anywhere on the
/// item or the space key on the selected item. Window thread only.
class HxCheckTreeCtrl : public HxBaseCheckTreeCtrl
{
public:
    HxCheckTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxTR_DEFAULT_STYLE);

private:
    void ToggleItem(const wxTreeItemId& item);
};

/// A check tree whose toggle takes the subtree along and shows mixed parents: a click on the box, a
/// double click on a leaf's label or the space key on the selected item. Window thread only.
class HxTriStateCheckTreeCtrl : public HxBaseCheckTreeCtrl
{
public:
    HxTriStateCheckTreeCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position = wxDefaultPosition,
                            const wxSize& size = wxDefaultSize, long style = wxTR_DEFAULT_STYLE);

    /// An unchecked or mixed item becomes checked, a checked one unchecked, with its subtree; its
    /// ancestors follow. Items without a box or with a cross stay as they are. The item is taken by
    /// value so that this does not replace the toolkit's virtual `Toggle`, with which the tree opens
    /// and closes an item (`wxTreeCtrl::Toggle` still does that).
    void Toggle(wxTreeItemId item);

protected:
    void SetStatesInSubTree(const wxTreeItemId& item, int state);
    void UpdateParent(const wxTreeItemId& item);
};
