#pragma once

#include <wx/treebase.h>

#include <cstdint>
#include <string>

/// The data that the library's trees keep with an item: one integer for the owner's use, and the
/// item's key. A map leaf that `HxTreeCtrlMapVisitor` adds holds its element's address; the check
/// trees read and write it as the item's value. The key is the text the item stands for (a map's or
/// a block's name as the model holds it), which the item shows through `ShownText`: read the key,
/// never the shown text, which does not give a name that is not UTF-8 back. The tree frees the
/// record, never what the value points to.
class HxTreeItemData : public wxTreeItemData
{
public:
    explicit HxTreeItemData(std::intptr_t value, std::string key = std::string())
        : m_Value(value), m_Key(std::move(key))
    {
    }
    std::intptr_t m_Value;
    std::string m_Key;
};
