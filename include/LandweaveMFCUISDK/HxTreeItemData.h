#pragma once

#include <wx/treebase.h>

#include <cstdint>

/// The data that the library's trees keep with an item: one integer for the owner's use. A map leaf
/// that `HxTreeCtrlMapVisitor` adds holds its element's address; the check trees read and write it
/// as the item's value. The tree frees the record, never what the value points to.
class HxTreeItemData : public wxTreeItemData
{
public:
    explicit HxTreeItemData(std::intptr_t value) : m_Value(value) {}
    std::intptr_t m_Value;
};
