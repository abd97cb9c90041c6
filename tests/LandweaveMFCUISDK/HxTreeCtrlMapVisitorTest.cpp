/*
 * Runs a map visitor over a small hierarchy of blocks and checks the tree that results: which maps
 * the filter lets through, how block items nest and which items carry an element. Model supplies
 * the blocks with their maps, and TestTree stands in for the tree control by keeping its nodes in
 * memory. The tests hand the blocks to the visitor one at a time, so the visitor itself has to
 * find or create the parent items. The results are compared as one line of text printed from the
 * nodes.
 */
#include "LandweaveMFCUISDK/HxTreeCtrlMapVisitor.h"

#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveSDK/HxNetworkMapElement.h"
#include "LandweaveSDK/HxRasterMapElement.h"
#include "SdkTestTypes.h"

#include <gtest/gtest.h>

#include <memory>

namespace HxTreeCtrlMapVisitorTests
{
using LandweaveLib::MapData::EInMemory;
using LandweaveLib::MapData::HxRasterMap;

namespace
{
/// A tree in memory that prints itself as "text{children}" with each leaf's element noted.
class TestTree : public HxMapTreeControl
{
public:
    // The address of a node is the item handle given to the visitor. Children are held by
    // unique_ptr so that this address stays valid when the vector of siblings grows.
    struct Node
    {
        std::string text;
        HxTreeItemTemplate look;
        HxMapElement* element = nullptr;
        std::vector<std::unique_ptr<Node>> children;
    };

    // The parent must be the address of this tree's root or an item it handed out, because the
    // cast checks nothing. The tree keeps ownership of the nodes returned.
    std::vector<Item> GetChildren(Item parent) const override
    {
        std::vector<Item> children;
        for (const auto& child : static_cast<Node*>(parent)->children)
            children.push_back(child.get());
        return children;
    }
    std::string GetText(Item item) const override { return static_cast<Node*>(item)->text; }
    Item AppendItem(Item parent, const std::string& text, const HxTreeItemTemplate& look,
                    HxMapElement* element) override
    {
        auto node = std::make_unique<Node>();
        node->text = text;
        node->look = look;
        node->element = element;
        static_cast<Node*>(parent)->children.push_back(std::move(node));
        // The local pointer was emptied by the move, so the handle is taken from the stored child.
        return static_cast<Node*>(parent)->children.back().get();
    }

    // Recurses through the children and leaves out the node's own text. A star marks a bold item
    // and braces enclose children, so a bold A with the single leaf "a calc" prints as "A*{a
    // calc}". The space after the last entry is cut off.
    std::string Print(const Node& node) const
    {
        std::string text;
        for (const auto& child : node.children)
        {
            text += child->text + (child->look.bold ? "*" : "");
            if (!child->children.empty())
                text += "{" + Print(*child) + "}";
            text += " ";
        }
        return text.empty() ? text : text.substr(0, text.size() - 1);
    }
    std::string Print() const { return Print(root); }

    Node root;
};

/// A model: root, block A under it, A_B under A, and C under the root, each with maps of every kind.
struct Model
{
    // Gives the blocks maps that are calculated, editable, both or neither. "c calc" has both
    // flags set, which lets the filter test see under which class such a map is listed.
    Model()
    {
        a.SetParent(&root);
        ab.SetParent(&a);
        c.SetParent(&root);
        a.SetMaps({Raster("a calc", true, false), Raster("a edit", false, true)});
        ab.SetMaps(
            {Raster("ab calc", true, false), Raster("ab other", false, false),
             new HxNetworkMapElement(map, HxMapElement::MapID("net"), "ab net", std::vector<std::string>(),
                                     std::vector<std::string>(), true, false, true, true, "")});
        c.SetMaps({Raster("c calc", true, true)});
    }
    // Unlinks the blocks, the nested one first, so that none still has a parent when the members
    // are destroyed.
    ~Model()
    {
        ab.SetParent(nullptr);
        a.SetParent(nullptr);
        c.SetParent(nullptr);
    }
    HxRasterMapElement* Raster(const std::string& name, bool calculated, bool editable)
    {
        return new HxRasterMapElement(map, HxMapElement::MapID(name), name, "", calculated, editable, "");
    }

    // Declared first and therefore destroyed last, after the blocks whose map elements were
    // constructed with it.
    HxRasterMap<short> map{EInMemory};
    HxModelController root;
    SdkTest::Block a{"A"};
    SdkTest::Block ab{"A_B"};
    SdkTest::Block c{"C"};
};
} // namespace

TEST(HxTreeCtrlMapVisitor, TheFilterPicksMapsByKindAndClass)
{
    using V = HxTreeCtrlMapVisitor;
    struct Case
    {
        unsigned filter;
        const char* tree;
    };
    // A map needs both its kind and its class in the filter. "c calc" is calculated and editable
    // but shows up only with the calculated maps. A block without a matching map gets no item,
    // unless a block below it has one: with OtherMaps, A appears just to hold "A B". A filter
    // without any kind, or with a pair that no map has, leaves the tree empty.
    const Case cases[] = {
        {V::RasterMaps | V::CalculatedMaps, "A*{a calc A B*{ab calc}} C*{c calc}"},
        {V::RasterMaps | V::EditableMaps, "A*{a edit}"},
        {V::RasterMaps | V::OtherMaps, "A*{A B*{ab other}}"},
        {V::NetworkMaps | V::CalculatedMaps, "A*{A B*{ab net}}"},
        {V::NetworkMaps | V::EditableMaps, ""},
        {V::CalculatedMaps | V::EditableMaps | V::OtherMaps, ""},
        {31, "A*{a calc a edit A B*{ab calc ab other ab net}} C*{c calc}"},
    };
    for (const Case& c : cases)
    {
        Model model;
        TestTree tree;
        HxTreeItemTemplate blockLook;
        blockLook.bold = true;
        HxTreeCtrlMapVisitor visitor(tree, &tree.root, blockLook, HxTreeItemTemplate(), c.filter);
        for (SdkTest::Block* block : {&model.a, &model.ab, &model.c})
            block->TraverseMaps(visitor);
        EXPECT_EQ(c.tree, tree.Print()) << c.filter;
    }
}

TEST(HxTreeCtrlMapVisitor, BlocksAppearOnceInTheOrderOfTheirFirstMapAndLeavesCarryTheirElements)
{
    Model model;
    // A separate block with the same name and parent as A_B, to show that the two end up under one
    // item.
    SdkTest::Block twin("A_B");
    twin.SetParent(&model.a);
    twin.SetMaps({model.Raster("twin calc", true, false)});
    TestTree tree;
    HxTreeCtrlMapVisitor visitor(tree, &tree.root, HxTreeItemTemplate(), HxTreeItemTemplate(), 31);

    HxMapElement* abCalc = nullptr;
    // Fetches the element of "ab calc" through a plain visitor, so the pointers stored in the tree
    // can be compared with one obtained independently.
    struct Find : HxMapVisitor
    {
        HxMapElement** found;
        void Visit(HxRasterMapElement& element) override
        {
            if (element.GetDisplayName() == "ab calc")
                *found = &element;
        }
        void Visit(HxNetworkMapElement&) override {}
    } find;
    find.found = &abCalc;
    model.ab.TraverseMaps(find);
    ASSERT_NE(nullptr, abCalc);

    // C first, then A's child before A's own maps; the twin shares A B's item; A B twice.
    model.c.TraverseMaps(visitor);
    model.ab.TraverseMaps(visitor);
    twin.TraverseMaps(visitor);
    model.a.TraverseMaps(visitor);
    model.ab.TraverseMaps(visitor);
    EXPECT_EQ("C{c calc} A{A B{ab calc ab other ab net twin calc ab calc ab other ab net} a calc a edit}",
              tree.Print());
    // A is the second item because C was visited first, and "A B" precedes A's own maps because it
    // was visited before them. Its children are three maps from the first visit at 0 to 2, the
    // twin's at 3 and the repeated visit from 4 on.
    TestTree::Node& ab = *tree.root.children[1]->children[0];
    EXPECT_EQ(abCalc, ab.children[0]->element);
    EXPECT_EQ(abCalc, ab.children[4]->element) << "a map visited twice appears twice, with its element";
    EXPECT_EQ(nullptr, tree.root.children[1]->element) << "block items carry no element";
    // Model's destructor unlinks just its own blocks, so the twin has to be detached here.
    twin.SetParent(nullptr);

    // The copy has its own filter: setting it to 2 leaves the source at 31.
    HxTreeCtrlMapVisitor copy(visitor);
    copy.SetFilter(2);
    EXPECT_EQ(31u, visitor.GetFilter());
    EXPECT_EQ(2u, copy.GetFilter());
}

} // namespace HxTreeCtrlMapVisitorTests
