#include "LandweaveMFCUISDK/HxCheckTreeModel.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace HxCheckTreeModelTests
{
namespace
{
/// A tree of named items with their states, for the rules. Names are unique.
class NamedTree : public HxCheckTreeItems
{
public:
    /// Adds `name` under `parent` ("" for a top item) in `state`.
    void Add(const std::string& name, const std::string& parent, int state)
    {
        m_Nodes[name] = Node{parent, {}, state};
        if (!parent.empty())
            m_Nodes.at(parent).children.push_back(name);
    }
    Item operator[](const std::string& name) { return &m_Nodes.at(name); }
    int State(const std::string& name) const { return m_Nodes.at(name).state; }
    /// The states of `names`, joined, for one comparison per step.
    std::string States(const std::vector<std::string>& names) const
    {
        std::string text;
        for (const std::string& name : names)
            text += std::to_string(State(name));
        return text;
    }
    int writes = 0;

    Item GetParent(Item item) const override
    {
        const std::string& parent = Of(item).parent;
        return parent.empty() ? nullptr : const_cast<Node*>(&m_Nodes.at(parent));
    }
    std::vector<Item> GetChildren(Item item) const override
    {
        std::vector<Item> children;
        for (const std::string& child : Of(item).children)
            children.push_back(const_cast<Node*>(&m_Nodes.at(child)));
        return children;
    }
    int GetCheckState(Item item) const override { return Of(item).state; }
    void SetCheckState(Item item, int state) override
    {
        ++writes;
        static_cast<Node*>(item)->state = state;
    }

private:
    struct Node
    {
        std::string parent;
        std::vector<std::string> children;
        int state;
    };
    static const Node& Of(Item item) { return *static_cast<const Node*>(item); }
    std::map<std::string, Node> m_Nodes;
};

constexpr int None = 0, Crossed = 1, Unchecked = 2, Checked = 3, Mixed = 4;

/// R with children a, b, c; a has children a1 and a2; all unchecked.
NamedTree ThreeLevels()
{
    NamedTree tree;
    tree.Add("R", "", Unchecked);
    for (const char* child : {"a", "b", "c"})
        tree.Add(child, "R", Unchecked);
    tree.Add("a1", "a", Unchecked);
    tree.Add("a2", "a", Unchecked);
    return tree;
}
} // namespace

TEST(HxCheckTreeRules, ToggleCarriesTheSubtreeAndRecomputesTheAncestors)
{
    NamedTree tree = ThreeLevels();
    const std::vector<std::string> all = {"R", "a", "a1", "a2", "b", "c"};
    struct Step
    {
        const char* toggled;
        const char* states; // R a a1 a2 b c
    };
    const Step steps[] = {
        {"a", "433322"},  // a and its children checked, R mixed
        {"b", "433332"},  //
        {"c", "333333"},  // every child checked: R checked
        {"R", "222222"},  // R unchecks everything below it
        {"a1", "443222"}, // a deep toggle: a mixed, R mixed
        {"a", "433322"},  // a mixed parent becomes checked with all below; R recomputed
        {"a2", "443222"}, //
        {"R", "333333"},  // a mixed root checks everything
    };
    for (const Step& step : steps)
    {
        EXPECT_TRUE(HxCheckTreeRules::Toggle(tree, tree[step.toggled]));
        EXPECT_EQ(step.states, tree.States(all)) << "after toggling " << step.toggled;
    }
}

TEST(HxCheckTreeRules, TheClimbStopsAtTheFirstAncestorThatKeepsItsState)
{
    NamedTree tree = ThreeLevels();
    tree.Add("a3", "a", Unchecked);
    HxCheckTreeRules::Toggle(tree, tree["a1"]); // a mixed, R mixed
    ASSERT_EQ(Mixed, tree.State("a"));
    // A state of R that any climb up to it would correct.
    tree.SetCheckState(tree["R"], Checked);

    HxCheckTreeRules::Toggle(tree, tree["a3"]); // a stays mixed: the climb ends at a
    EXPECT_EQ(Mixed, tree.State("a"));
    EXPECT_EQ(Checked, tree.State("R"));

    HxCheckTreeRules::Toggle(tree, tree["a2"]); // a1 to a3 checked: a changes, R is recomputed
    EXPECT_EQ(Checked, tree.State("a"));
    EXPECT_EQ(Mixed, tree.State("R"));
}

TEST(HxCheckTreeRules, ItemsWithoutABoxOrWithACrossAreLeftAlone)
{
    NamedTree tree;
    tree.Add("R", "", Unchecked);
    tree.Add("x", "R", Crossed);
    tree.Add("n", "R", None);
    tree.Add("a", "R", Unchecked);
    tree.Add("Q", "", Checked);
    tree.Add("q1", "Q", None);
    tree.Add("q2", "Q", Crossed);

    for (const char* name : {"x", "n"})
    {
        EXPECT_FALSE(HxCheckTreeRules::CheckItem(tree, tree[name])) << name;
        EXPECT_FALSE(HxCheckTreeRules::UncheckItem(tree, tree[name])) << name;
        EXPECT_FALSE(HxCheckTreeRules::Toggle(tree, tree[name])) << name;
        HxCheckTreeRules::ToggleSingle(tree, tree[name]);
    }
    EXPECT_EQ("10", tree.States({"x", "n"}));
    EXPECT_EQ(Unchecked, tree.State("R"));

    // The parent rule counts only a: checking it checks R, whatever x and n show.
    HxCheckTreeRules::Toggle(tree, tree["a"]);
    EXPECT_EQ(Checked, tree.State("R"));
    // Children that do not count leave their parent as it is.
    HxCheckTreeRules::UpdateParent(tree, tree["q1"]);
    EXPECT_EQ(Checked, tree.State("Q"));
    tree.SetCheckState(tree["Q"], Unchecked);
    HxCheckTreeRules::UpdateParent(tree, tree["q2"]);
    EXPECT_EQ(Unchecked, tree.State("Q"));
}

TEST(HxCheckTreeRules, CheckingTakesOnlyCheckableItemsAndTheTwoStateToggleFlipsOne)
{
    struct Case
    {
        int before;
        bool checkAnswer;
        int afterCheck;
        bool uncheckAnswer;
        int afterUncheck;
        int afterSingleToggle;
    };
    const Case cases[] = {
        {None, false, None, false, None, None},
        {Crossed, false, Crossed, false, Crossed, Crossed},
        {Unchecked, true, Checked, true, Unchecked, Checked},
        {Checked, true, Checked, true, Unchecked, Unchecked},
        {Mixed, false, Mixed, false, Mixed, Mixed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.before);
        NamedTree tree;
        tree.Add("R", "", Unchecked);
        tree.Add("i", "R", c.before);
        EXPECT_EQ(c.checkAnswer, HxCheckTreeRules::CheckItem(tree, tree["i"]));
        EXPECT_EQ(c.afterCheck, tree.State("i"));
        tree.SetCheckState(tree["i"], c.before);
        EXPECT_EQ(c.uncheckAnswer, HxCheckTreeRules::UncheckItem(tree, tree["i"]));
        EXPECT_EQ(c.afterUncheck, tree.State("i"));
        tree.SetCheckState(tree["i"], c.before);
        HxCheckTreeRules::ToggleSingle(tree, tree["i"]);
        EXPECT_EQ(c.afterSingleToggle, tree.State("i"));
        EXPECT_EQ(Unchecked, tree.State("R")) << "the two-state rules never touch the parent";
        EXPECT_EQ(c.before == Unchecked || c.before == Checked, HxCheckTreeRules::IsCheckable(c.before));
    }
}

} // namespace HxCheckTreeModelTests
