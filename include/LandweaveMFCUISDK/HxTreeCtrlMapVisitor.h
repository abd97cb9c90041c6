#pragma once

#include "LandweaveSDK/HxMapVisitor.h"

#include <set>
#include <string>
#include <vector>

class HxMapElement;
class HxModelBlock;
class wxTreeCtrl;

/// How a new tree item looks: its images (-1: none), whether its text is bold and whether it shows
/// its children.
struct HxTreeItemTemplate
{
    int image = -1;
    int selectedImage = -1;
    bool bold = false;
    bool expanded = false;
};

/// The little of a tree control that filling it with maps needs. Items are opaque handles; null is
/// no item.
class HxMapTreeControl
{
public:
    using Item = void*;
    virtual ~HxMapTreeControl() = default;

    /// The direct children of `parent`, in order.
    virtual std::vector<Item> GetChildren(Item parent) const = 0;
    virtual std::string GetText(Item item) const = 0;
    /// Appends an item under `parent` as `look` says, carrying `element` (not owned; null for none).
    virtual Item AppendItem(Item parent, const std::string& text, const HxTreeItemTemplate& look,
                            HxMapElement* element) = 0;
};

/// `HxMapTreeControl` over a `wxTreeCtrl` (a check tree too): an item's data is an `HxTreeItemData` holding
/// the element's address (none for a block) and the text given for the item, which `GetText` answers.
/// Window thread only.
class HxWxMapTreeControl : public HxMapTreeControl
{
public:
    explicit HxWxMapTreeControl(wxTreeCtrl& tree) : m_Tree(tree) {}

    std::vector<Item> GetChildren(Item parent) const override;
    std::string GetText(Item item) const override;
    Item AppendItem(Item parent, const std::string& text, const HxTreeItemTemplate& look,
                    HxMapElement* element) override;

    /// The element of a tree item, or null.
    static HxMapElement* GetElement(const wxTreeCtrl& tree, Item item);
    /// The text a tree item stands for, as it was appended (`HxTreeItemData::m_Key`), whatever it
    /// shows; an item appended otherwise gives the text it shows.
    static std::string GetKey(const wxTreeCtrl& tree, Item item);

private:
    wxTreeCtrl& m_Tree;
    std::set<Item> m_Expanded;
};

/// Fills a tree with the maps that the model's blocks publish, each map a leaf under the item of its
/// block: hand it to the model controller's `TraverseMaps`. Blocks appear once, in the order their
/// first map is visited, nested as in the model, named by their XML id with each "_" shown as a
/// blank; two blocks of one name under one parent share an item; the model's root block has none (its
/// children go under the root item). A map visited twice appears twice. Each leaf carries its element.
class HxTreeCtrlMapVisitor : public HxMapVisitor
{
public:
    /// Filter bits: a map is shown when its kind bit and its class bit are both set.
    enum : unsigned
    {
        RasterMaps = 1,
        NetworkMaps = 2,
        CalculatedMaps = 4,
        /// Editable and not calculated.
        EditableMaps = 8,
        /// Neither calculated nor editable.
        OtherMaps = 16
    };

    HxTreeCtrlMapVisitor(HxMapTreeControl& tree, HxMapTreeControl::Item rootItem,
                         const HxTreeItemTemplate& blockLook, const HxTreeItemTemplate& mapLook,
                         unsigned filter);

    unsigned GetFilter() const { return m_Filter; }
    void SetFilter(unsigned filter) { m_Filter = filter; }

    void Visit(HxRasterMapElement& element) override;
    void Visit(HxNetworkMapElement& element) override;

protected:
    /// The item of `block`, made when there is none yet.
    HxMapTreeControl::Item AddModelBlock(const HxModelBlock& block);

private:
    void Add(HxMapElement& element, unsigned kindBit);

    HxMapTreeControl* m_Tree;
    HxMapTreeControl::Item m_RootItem;
    HxTreeItemTemplate m_BlockLook;
    HxTreeItemTemplate m_MapLook;
    unsigned m_Filter;
};
