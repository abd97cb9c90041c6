#include "LandweaveSDK/HxModelBlockScheduler.h"
#include "LandweaveSDK/HxVariableRelation.h"
#include "SdkTestTypes.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace HxModelBlockSchedulerTests
{

using boost::posix_time::ptime;
using boost::posix_time::time_from_string;
using Node = HxModelBlockScheduler::Node;
using Incompatible = HxModelBlockScheduler::IncompatibleRelationError;

namespace
{

/// A block with one variable of each kind, each published by an output port of its name, that
/// records the phases it runs.
class PhaseBlock : public SdkTest::Block
{
public:
    PhaseBlock(const std::string& id, std::vector<std::string>* log = nullptr)
        : Block(id), p("p", Parameter), a("a", Accumulating), t("t", Transitory), s("s", StatelessTransitory),
          m_Log(log)
    {
        Declare(p, true, true);
        Declare(a, false, true);
        Declare(t, false, true);
        Declare(s, false, true);
    }

    void UpdateTimeLines(ptime time) override { Record("time lines", time); }
    void ComputeAccumulatingVariables(ptime time) override { Record("accumulating", time); }
    void ComputeTransitoryVariables(ptime time) override { Record("transitory", time); }
    void DoReset(ptime time) override { Record("reset", time); }

    SdkTest::IntVar p, a, t, s;

private:
    void Record(const char* phase, ptime time)
    {
        if (m_Log != nullptr)
            m_Log->push_back(GetXmlID() + " " + phase + " " + boost::posix_time::to_simple_string(time));
    }

    std::vector<std::string>* m_Log;
};

/// `consumer.variable` reads output `port` of `producer`.
HxVariableRelation Reads(const PhaseBlock& consumer, const SdkTest::IntVar& variable,
                         const PhaseBlock& producer, const char* port, bool lagged = false)
{
    return HxVariableRelation(&consumer, &variable, producer.GetOutputPort(port), lagged);
}

/// A few blocks and their scheduler.
struct Model
{
    explicit Model(int count)
    {
        for (int i = 0; i < count; ++i)
            blocks.emplace_back(new PhaseBlock(std::string(1, static_cast<char>('A' + i))));
        scheduler.reset(new HxModelBlockScheduler(List()));
    }

    std::vector<HxElementaryModelBlock*> List(std::initializer_list<int> indices) const
    {
        std::vector<HxElementaryModelBlock*> list;
        for (int i : indices)
            list.push_back(blocks[i].get());
        return list;
    }
    std::vector<HxElementaryModelBlock*> List() const
    {
        std::vector<HxElementaryModelBlock*> list;
        for (const auto& block : blocks)
            list.push_back(block.get());
        return list;
    }
    PhaseBlock& operator[](int i) { return *blocks[i]; }

    /// Hands out and finishes nodes until the pass is done; the node texts in the order handed out.
    std::vector<std::string> RunPass()
    {
        std::vector<std::string> texts;
        for (int guard = 0; !scheduler->IsPassDone() && guard < 1000; ++guard)
        {
            const Node node = scheduler->GetNextReadyNode();
            if (node.m_ModelBlock == nullptr)
            {
                texts.push_back("<stuck>");
                break;
            }
            texts.push_back(node.GetText());
            scheduler->NodeDone(node);
        }
        return texts;
    }

    std::vector<std::uint8_t> Matrix() const
    {
        std::vector<std::uint8_t> cells;
        const int n = 3 * static_cast<int>(blocks.size());
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b)
                cells.push_back(scheduler->GetOrdering(a, b));
        return cells;
    }

    std::vector<std::unique_ptr<PhaseBlock>> blocks;
    std::unique_ptr<HxModelBlockScheduler> scheduler;
};

std::string RejectionOf(HxModelBlockScheduler& scheduler, const HxVariableRelation& relation)
{
    try
    {
        scheduler.AddRelation(relation);
    }
    catch (const Incompatible& error)
    {
        return error.what();
    }
    return "<accepted>";
}

} // namespace

TEST(HxModelBlockScheduler, OneBlockRunsTimeLinesThenAccumulatingThenTransitory)
{
    Model model(1);
    model.scheduler->ClearReasons();
    model.scheduler->PrepareStep(model.List({0}));
    EXPECT_EQ(3, model.scheduler->GetPassNodeCount());

    Node node = model.scheduler->GetNextReadyNode();
    EXPECT_EQ(&model[0], node.m_ModelBlock);
    EXPECT_EQ(2, node.m_Kind);
    EXPECT_EQ("A (update time lines)", node.GetText());
    // Only one node is ready at a time: the implicit rules order the three phases.
    EXPECT_EQ(nullptr, model.scheduler->GetNextReadyNode().m_ModelBlock);
    model.scheduler->NodeDone(node);

    node = model.scheduler->GetNextReadyNode();
    EXPECT_EQ(1, node.m_Kind);
    EXPECT_EQ("A (accumulating)", node.GetText());
    model.scheduler->NodeDone(node);
    node = model.scheduler->GetNextReadyNode();
    EXPECT_EQ(0, node.m_Kind);
    EXPECT_EQ("A (transitory)", node.GetText());
    // Once the last node is handed out, nothing of the pass waits or is ready.
    EXPECT_TRUE(model.scheduler->IsPassDone());
    model.scheduler->NodeDone(node);
    EXPECT_TRUE(model.scheduler->IsPassDone());
    EXPECT_EQ(0, model.scheduler->GetPassNodeCount());

    // The implicit rules are direct orderings.
    EXPECT_EQ(1, model.scheduler->GetOrdering(0, 1));
    EXPECT_EQ(1, model.scheduler->GetOrdering(0, 2));
    EXPECT_EQ(1, model.scheduler->GetOrdering(1, 2));
    EXPECT_EQ(0, model.scheduler->GetOrdering(2, 0));
}

TEST(HxModelBlockScheduler, RelationsOrderProducerAndConsumer)
{
    struct Case
    {
        const char* name;
        bool lagged;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        // The consumer waits for the producer although its index is lower.
        {"not lagged",
         false,
         {"A (update time lines)", "B (update time lines)", "A (accumulating)", "B (accumulating)",
          "B (transitory)", "A (transitory)"}},
        // The consumer reads the old value first.
        {"lagged",
         true,
         {"A (update time lines)", "B (update time lines)", "A (accumulating)", "B (accumulating)",
          "A (transitory)", "B (transitory)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Model model(2);
        model.scheduler->AddRelation(Reads(model[0], model[0].t, model[1], "t", c.lagged));
        model.scheduler->ClearReasons();
        model.scheduler->PrepareAll();
        EXPECT_EQ(6, model.scheduler->GetPassNodeCount());
        EXPECT_EQ(c.order, model.RunPass());
    }

    // A lagged read of an accumulating output puts the consumer's transitory phase before the
    // producer's accumulating phase.
    Model model(2);
    model.scheduler->AddRelation(Reads(model[0], model[0].t, model[1], "a", true));
    model.scheduler->PrepareStep(model.List({0, 1}));
    EXPECT_EQ((std::vector<std::string>{"A (update time lines)", "B (update time lines)", "A (accumulating)",
                                        "A (transitory)", "B (accumulating)", "B (transitory)"}),
              model.RunPass());
}

TEST(HxModelBlockScheduler, ClosureIsKeptAsRelationsArrive)
{
    Model model(3);
    const int n = 3;
    // C.t <-- B.t and B.t <-- A.t: A's transitory before B's before C's.
    model.scheduler->AddRelation(Reads(model[2], model[2].t, model[1], "t"));
    model.scheduler->AddRelation(Reads(model[1], model[1].t, model[0], "t"));
    EXPECT_EQ(1, model.scheduler->GetOrdering(2 * n + 0, 2 * n + 1));
    EXPECT_EQ(1, model.scheduler->GetOrdering(2 * n + 1, 2 * n + 2));
    EXPECT_EQ(2, model.scheduler->GetOrdering(2 * n + 0, 2 * n + 2));
    // A's time lines come before C's transitory variables by way of A's transitory variables.
    EXPECT_EQ(2, model.scheduler->GetOrdering(0, 2 * n + 2));

    // Entering an implied ordering directly makes it direct as well.
    const std::vector<std::uint8_t> before = model.Matrix();
    model.scheduler->AddRelation(Reads(model[2], model[2].t, model[0], "t"));
    EXPECT_EQ(3, model.scheduler->GetOrdering(2 * n + 0, 2 * n + 2));
    std::vector<std::uint8_t> after = model.Matrix();
    after[(2 * n + 0) * 3 * n + 2 * n + 2] = 2;
    EXPECT_EQ(before, after);

    // Closing the circle names every relation and rule on the way, the rejected one first.
    EXPECT_EQ("Set of variable relations is incompatible:\n\n"
              "A.a <-- C.t\n"
              "B.t <-- A.t\n"
              "A: compute accumulating variables before transitory variables\n"
              "C.t <-- B.t\n",
              RejectionOf(*model.scheduler, Reads(model[0], model[0].a, model[2], "t")));
}

TEST(HxModelBlockScheduler, MatrixIsTheClosureOfTheAcceptedRelations)
{
    // Random relations among four blocks, checked against a plain closure of the direct orderings:
    // a relation is rejected exactly when it would close a circle.
    const int blocks = 4;
    const int n = 3 * blocks;
    using Cells = std::vector<std::vector<bool>>;
    const auto closureOf = [](Cells cells)
    {
        for (int k = 0; k < n; ++k)
            for (int a = 0; a < n; ++a)
                for (int b = 0; b < n; ++b)
                    cells[a][b] = cells[a][b] || (cells[a][k] && cells[k][b]);
        return cells;
    };
    const char* const ports[] = {"p", "a", "t"};
    int rejections = 0;
    for (unsigned seed = 1; seed <= 40; ++seed)
    {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        Model model(blocks);
        Cells direct(n, std::vector<bool>(n, false));
        for (int i = 0; i < blocks; ++i)
            direct[i][blocks + i] = direct[i][2 * blocks + i] = direct[blocks + i][2 * blocks + i] = true;
        std::vector<HxVariableRelation> accepted;

        for (int r = 0; r < 12; ++r)
        {
            const int consumer = random() % blocks;
            const int producer = random() % blocks;
            const int kind = random() % 2 + 1; // 1 accumulating, 2 transitory
            const int port = random() % 3;     // the node row of "p", "a", "t"
            const bool lagged = random() % 3 == 0;
            PhaseBlock& c = model[consumer];
            const HxVariableRelation relation =
                Reads(c, kind == 1 ? c.a : c.t, model[producer], ports[port], lagged);
            const int consumerNode = kind * blocks + consumer;
            const int producerNode = port * blocks + producer;
            const int from = lagged ? consumerNode : producerNode;
            const int to = lagged ? producerNode : consumerNode;

            const bool circle = from == to ? !lagged : closureOf(direct)[to][from];
            const std::string answer = RejectionOf(*model.scheduler, relation);
            if (circle)
            {
                ++rejections;
                EXPECT_EQ(0u, answer.find("Set of variable relations is incompatible:\n\n" +
                                          relation.AsStr() + "\n"))
                    << answer;
                // Start afresh with what was accepted: a rejection may leave orderings behind.
                model.scheduler.reset(new HxModelBlockScheduler(model.List()));
                for (const HxVariableRelation& earlier : accepted)
                    model.scheduler->AddRelation(earlier);
                continue;
            }
            EXPECT_EQ("<accepted>", answer);
            if (from != to)
            {
                direct[from][to] = true;
                accepted.push_back(relation);
            }
            const Cells closure = closureOf(direct);
            for (int a = 0; a < n; ++a)
            {
                for (int b = 0; b < n; ++b)
                {
                    const std::uint8_t cell = model.scheduler->GetOrdering(a, b);
                    ASSERT_EQ(closure[a][b], cell != 0) << a << " before " << b;
                    ASSERT_EQ(direct[a][b], (cell & 1) != 0) << a << " before " << b;
                }
            }
        }
        // A pass over the accepted orderings finishes, in an order that respects them.
        model.scheduler->ClearReasons();
        model.scheduler->PrepareAll();
        std::vector<int> position(n, -1);
        int handed = 0;
        while (!model.scheduler->IsPassDone())
        {
            const Node node = model.scheduler->GetNextReadyNode();
            ASSERT_NE(nullptr, node.m_ModelBlock);
            const int row = node.m_Kind == 2 ? 0 : node.m_Kind == 1 ? 1 : 2;
            position[row * blocks + model.scheduler->GetModelBlockIndex(node.m_ModelBlock)] = handed++;
            model.scheduler->NodeDone(node);
        }
        ASSERT_EQ(n, handed);
        for (int a = 0; a < n; ++a)
        {
            for (int b = 0; b < n; ++b)
            {
                if (direct[a][b])
                {
                    EXPECT_LT(position[a], position[b]) << a << " before " << b;
                }
            }
        }
    }
    EXPECT_GT(rejections, 20);
}

TEST(HxModelBlockScheduler, ContradictionsAreExplained)
{
    {
        SCOPED_TRACE("mutual dependency");
        Model model(2);
        model.scheduler->AddRelation(Reads(model[0], model[0].t, model[1], "t"));
        EXPECT_EQ("Set of variable relations is incompatible:\n\n"
                  "B.t <-- A.t\n"
                  "A.t <-- B.t\n",
                  RejectionOf(*model.scheduler, Reads(model[1], model[1].t, model[0], "t")));
        // The pass still works with the orderings entered before the rejected relation.
        model.scheduler->ClearReasons();
        model.scheduler->PrepareAll();
        EXPECT_EQ("A (transitory)", model.RunPass().back());
    }
    {
        SCOPED_TRACE("implicit rule");
        Model model(1);
        EXPECT_EQ("Set of variable relations is incompatible:\n\n"
                  "A.a <-- A.t\n"
                  "A: compute accumulating variables before transitory variables\n",
                  RejectionOf(*model.scheduler, Reads(model[0], model[0].a, model[0], "t")));
    }
    {
        SCOPED_TRACE("lagged and not lagged on the same pair");
        Model model(2);
        model.scheduler->AddRelation(Reads(model[0], model[0].t, model[1], "t"));
        EXPECT_EQ("Set of variable relations is incompatible:\n\n"
                  "A.t <-- B.t[-1]\n"
                  "A.t <-- B.t\n",
                  RejectionOf(*model.scheduler, Reads(model[0], model[0].t, model[1], "t", true)));
    }
    {
        SCOPED_TRACE("thrown as a runtime error");
        Model model(1);
        EXPECT_THROW(model.scheduler->AddRelation(Reads(model[0], model[0].a, model[0], "t")),
                     std::runtime_error);
    }
}

TEST(HxModelBlockScheduler, EachRuleOfALaterBlockExplainsARejection)
{
    // A's transitory variables feed one phase of C; C's later phase feeding A back closes a circle
    // through one of C's rules.
    struct Case
    {
        const char* consumerVariable;
        const char* rejectedPort;
        const char* rule;
    };
    const Case cases[] = {
        {"p", "a", "C: update time lines before computing accumulating variables"},
        {"p", "t", "C: update time lines before computing transitory variables"},
        {"a", "t", "C: compute accumulating variables before transitory variables"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.consumerVariable) + " then " + c.rejectedPort);
        Model model(3);
        const SdkTest::IntVar& variable = std::string(c.consumerVariable) == "p" ? model[2].p : model[2].a;
        const HxVariableRelation accepted = Reads(model[2], variable, model[0], "t");
        model.scheduler->AddRelation(accepted);
        const HxVariableRelation rejected = Reads(model[0], model[0].t, model[2], c.rejectedPort);
        EXPECT_EQ("Set of variable relations is incompatible:\n\n" + rejected.AsStr() + "\n" +
                      accepted.AsStr() + "\n" + c.rule + "\n",
                  RejectionOf(*model.scheduler, rejected));
    }
}

TEST(HxModelBlockScheduler, ALongCircleNamesEveryStepAndEachRejectionExplainsItself)
{
    const int count = 20;
    Model model(count);
    for (int i = 1; i < count; ++i)
        model.scheduler->AddRelation(Reads(model[i], model[i].t, model[i - 1], "t"));
    std::vector<std::string> steps;
    for (int i = 1; i < count; ++i)
        steps.push_back(Reads(model[i], model[i].t, model[i - 1], "t").AsStr());
    steps.push_back("A: compute accumulating variables before transitory variables");

    const HxVariableRelation closing = Reads(model[0], model[0].a, model[count - 1], "t");
    const std::string text = RejectionOf(*model.scheduler, closing);
    ASSERT_EQ(0u, text.find("Set of variable relations is incompatible:\n\n" + closing.AsStr() + "\n")) << text;
    std::vector<std::string> lines;
    std::istringstream stream(text.substr(text.find(closing.AsStr()) + closing.AsStr().size() + 1));
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    std::sort(steps.begin(), steps.end());
    EXPECT_EQ(steps, lines);

    // A later rejection explains its own circle, not the first one.
    const HxVariableRelation second = Reads(model[1], model[1].p, model[2], "t");
    EXPECT_EQ("Set of variable relations is incompatible:\n\n" + second.AsStr() + "\n" +
                  Reads(model[2], model[2].t, model[1], "t").AsStr() + "\n" +
                  "B: update time lines before computing transitory variables\n",
              RejectionOf(*model.scheduler, second));
}

TEST(HxModelBlockScheduler, LaggedStatelessTransitoryIsRejectedBeforeAnyOrdering)
{
    Model model(2);
    const std::vector<std::uint8_t> before = model.Matrix();
    EXPECT_EQ("Cannot use the lagged value of a stateless transitory variable:\n\nA.t <-- B.s[-1]",
              RejectionOf(*model.scheduler, Reads(model[0], model[0].t, model[1], "s", true)));
    EXPECT_EQ(before, model.Matrix());
    // Without lag the stateless port orders like a transitory one.
    model.scheduler->AddRelation(Reads(model[0], model[0].t, model[1], "s"));
    EXPECT_EQ(1, model.scheduler->GetOrdering(2 * 2 + 1, 2 * 2 + 0));
}

TEST(HxModelBlockScheduler, RepeatedRelationChangesNothing)
{
    Model model(3);
    model.scheduler->AddRelation(Reads(model[0], model[0].t, model[1], "t"));
    model.scheduler->AddRelation(Reads(model[1], model[1].a, model[2], "p"));
    const std::vector<std::uint8_t> before = model.Matrix();
    model.scheduler->AddRelation(Reads(model[0], model[0].t, model[1], "t"));
    model.scheduler->AddRelation(Reads(model[1], model[1].a, model[2], "p"));
    EXPECT_EQ(before, model.Matrix());
}

TEST(HxModelBlockScheduler, RelationOfANodeOnItselfNeverHangs)
{
    // A transitory variable reading a transitory output of its own block falls on one node.
    Model model(1);
    EXPECT_EQ("Set of variable relations is incompatible:\n\nA.t <-- A.s\n",
              RejectionOf(*model.scheduler, Reads(model[0], model[0].t, model[0], "s")));
    // Lagged, the phase reads its own old value before computing the new one: nothing to order.
    EXPECT_EQ("<accepted>", RejectionOf(*model.scheduler, Reads(model[0], model[0].t, model[0], "t", true)));
    EXPECT_EQ(0, model.scheduler->GetOrdering(2, 2));
    model.scheduler->ClearReasons();
    model.scheduler->PrepareAll();
    EXPECT_EQ((std::vector<std::string>{"A (update time lines)", "A (accumulating)", "A (transitory)"}),
              model.RunPass());
    // Once the reasons are gone, relations are refused.
    EXPECT_THROW(model.scheduler->AddRelation(Reads(model[0], model[0].a, model[0], "p")), std::logic_error);
}

TEST(HxModelBlockScheduler, RelationsFindTheProducerByXmlIdAndTheConsumerByIdentity)
{
    Model model(2);
    // Another object with B's id publishes the port: it stands for B.
    PhaseBlock twin("B");
    model.scheduler->AddRelation(Reads(model[0], model[0].t, twin, "t"));
    EXPECT_EQ(1, model.scheduler->GetOrdering(2 * 2 + 1, 2 * 2 + 0));

    // A consumer or producer outside the scheduler orders nothing.
    const std::vector<std::uint8_t> before = model.Matrix();
    PhaseBlock stranger("X");
    model.scheduler->AddRelation(Reads(stranger, stranger.t, model[1], "t"));
    model.scheduler->AddRelation(Reads(model[1], model[1].t, stranger, "t"));
    EXPECT_EQ(before, model.Matrix());

    // Of blocks that share an id the first stands for all; a block listed twice is found at its
    // first place.
    PhaseBlock a("A"), b("B"), otherB("B");
    HxModelBlockScheduler shared({&a, &b, &otherB, &a});
    EXPECT_EQ(0, shared.GetModelBlockIndex(&a));
    EXPECT_EQ(2, shared.GetModelBlockIndex(&otherB));
    shared.AddRelation(Reads(a, a.t, otherB, "t"));
    EXPECT_EQ(1, shared.GetOrdering(2 * 4 + 1, 2 * 4 + 0));
    EXPECT_EQ(0, shared.GetOrdering(2 * 4 + 2, 2 * 4 + 0));
    shared.AddRelation(Reads(otherB, otherB.t, a, "a"));
    EXPECT_EQ(1, shared.GetOrdering(4 + 0, 2 * 4 + 2));
}

TEST(HxModelBlockScheduler, StepPassCoversTheGivenBlocksOnly)
{
    Model model(3);
    model.scheduler->AddRelation(Reads(model[0], model[0].t, model[2], "t"));
    model.scheduler->ClearReasons();

    // A's transitory phase waits for C's only when C is in the pass.
    model.scheduler->PrepareStep(model.List({0}));
    EXPECT_EQ(3, model.scheduler->GetPassNodeCount());
    EXPECT_EQ((std::vector<std::string>{"A (update time lines)", "A (accumulating)", "A (transitory)"}),
              model.RunPass());

    PhaseBlock stranger("X");
    model.scheduler->PrepareStep({&model[2], &stranger, &model[0], &model[2]});
    EXPECT_EQ(6, model.scheduler->GetPassNodeCount());
    EXPECT_EQ((std::vector<std::string>{"A (update time lines)", "C (update time lines)", "A (accumulating)",
                                        "C (accumulating)", "C (transitory)", "A (transitory)"}),
              model.RunPass());

    // Every node, handed out together where the orderings allow.
    model.scheduler->PrepareAll();
    std::vector<Node> ready = model.scheduler->TakeReadyNodes();
    ASSERT_EQ(3u, ready.size());
    EXPECT_EQ("A (update time lines)", ready[0].GetText());
    EXPECT_EQ("C (update time lines)", ready[2].GetText());
    EXPECT_TRUE(model.scheduler->TakeReadyNodes().empty());
    for (const Node& node : ready)
        model.scheduler->NodeDone(node);
    ready = model.scheduler->TakeReadyNodes();
    ASSERT_EQ(3u, ready.size());
    EXPECT_EQ("B (accumulating)", ready[1].GetText());
}

TEST(HxModelBlockScheduler, UpdatePassComputesTheChangedAndWhatDependsOnThem)
{
    // B.t <-- A.t, C.t <-- B.t, D.t <-- A.p (a parameter read directly), E stands apart.
    Model model(5);
    model.scheduler->AddRelation(Reads(model[1], model[1].t, model[0], "t"));
    model.scheduler->AddRelation(Reads(model[2], model[2].t, model[1], "t"));
    model.scheduler->AddRelation(Reads(model[3], model[3].t, model[0], "p"));
    model.scheduler->ClearReasons();

    struct Case
    {
        const char* name;
        std::vector<int> changed;
        std::vector<int> listed;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"feeds nothing", {4}, {0, 1, 2, 3, 4}, {"E (update time lines)", "E (transitory)"}},
        {"chain", {1}, {0, 1, 2, 3, 4}, {"B (update time lines)", "B (transitory)", "C (transitory)"}},
        {"parameter and chain",
         {0},
         {0, 1, 2, 3, 4},
         {"A (update time lines)", "A (transitory)", "B (transitory)", "C (transitory)", "D (transitory)"}},
        // Only transitory nodes of listed blocks are recomputed: C is not due, so the chain stops at B.
        {"listed blocks only",
         {0},
         {0, 1, 3},
         {"A (update time lines)", "A (transitory)", "B (transitory)", "D (transitory)"}},
        // A changed block that is not listed only updates its time lines.
        {"changed but not listed", {0}, {1, 2}, {"A (update time lines)"}},
        {"two changed",
         {4, 2},
         {0, 1, 2, 3, 4},
         {"C (update time lines)", "E (update time lines)", "C (transitory)", "E (transitory)"}},
        {"nothing changed", {}, {0, 1, 2, 3, 4}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<HxElementaryModelBlock*> changed, listed;
        for (int i : c.changed)
            changed.push_back(&model[i]);
        for (int i : c.listed)
            listed.push_back(&model[i]);
        model.scheduler->PrepareUpdate(changed, listed);
        EXPECT_EQ(static_cast<int>(c.order.size()), model.scheduler->GetPassNodeCount());
        EXPECT_EQ(c.order, model.RunPass());
    }
}

TEST(HxModelBlockScheduler, NodesComputeTheirPhase)
{
    std::vector<std::string> log;
    PhaseBlock block("A", &log);
    const ptime t = time_from_string("2010-01-01 00:00:00");
    Node(&block, 2, 0).Compute(t, false);
    Node(&block, 1, 0).Compute(t, false);
    Node(&block, 1, 0).Compute(t, true);
    Node(&block, 0, 0).Compute(t, true);
    Node(&block, 7, 0).Compute(t, false);
    Node().Compute(t, false);
    EXPECT_EQ(
        (std::vector<std::string>{"A time lines 2010-Jan-01 00:00:00", "A accumulating 2010-Jan-01 00:00:00",
                                  "A reset 2010-Jan-01 00:00:00", "A transitory 2010-Jan-01 00:00:00",
                                  "A accumulating 2010-Jan-01 00:00:00"}),
        log);
    EXPECT_EQ("A", Node(&block, 7, 0).GetText());
    EXPECT_EQ("", Node().GetText());
}

TEST(HxModelBlockScheduler, FinishedNodesUpdateCostEstimates)
{
    Model model(2);
    model.scheduler->AddRelation(Reads(model[0], model[0].t, model[1], "t"));
    model.scheduler->ClearReasons();
    model.scheduler->PrepareAll();
    const int bTransitory = 2 * 2 + 1;

    model.scheduler->NodeDone(Node(&model[1], 0, 100));
    EXPECT_EQ(100, model.scheduler->GetCost(bTransitory));
    // The direct predecessors of B's transitory node (its accumulating and time-line nodes) carry
    // its cost too; the successor (A's transitory node) does not.
    EXPECT_EQ(100, model.scheduler->GetCost(1));
    EXPECT_EQ(100, model.scheduler->GetCost(2 + 1));
    EXPECT_EQ(0, model.scheduler->GetCost(2 * 2 + 0));
    // Older measurements count half.
    model.scheduler->NodeDone(Node(&model[1], 0, 10));
    EXPECT_EQ(60, model.scheduler->GetCost(bTransitory));
    // The estimate is handed out with the node.
    model.scheduler->PrepareStep(model.List({1}));
    for (Node node = model.scheduler->GetNextReadyNode(); node.m_ModelBlock != nullptr;
         node = model.scheduler->GetNextReadyNode())
    {
        if (node.m_Kind == 0)
        {
            EXPECT_EQ(60, node.m_Cost);
        }
        model.scheduler->NodeDone(Node(node.m_ModelBlock, node.m_Kind, 0));
    }
    EXPECT_TRUE(model.scheduler->IsPassDone());
}

TEST(HxModelBlockScheduler, ACostAddedAfterTheNodeIsDoneCountsAsIfItHadComeWithIt)
{
    // Two schedulers over the same model: one told the costs with the nodes, the other told 0 and
    // the costs afterwards. Their estimates must agree at every node, after older costs halved too.
    Model model(2);
    model.scheduler->AddRelation(Reads(model[0], model[0].t, model[1], "t"));
    model.scheduler->ClearReasons();
    HxModelBlockScheduler later(model.List({0, 1}));
    later.AddRelation(Reads(model[0], model[0].t, model[1], "t"));
    later.ClearReasons();
    for (const int cost : {100, 10, 0, 7})
    {
        SCOPED_TRACE(cost);
        model.scheduler->PrepareAll();
        later.PrepareAll();
        model.scheduler->NodeDone(Node(&model[1], 0, cost));
        later.NodeDone(Node(&model[1], 0, 0));
        later.AddCost(Node(&model[1], 0, 0), cost);
        for (int node = 0; node < 6; ++node)
            EXPECT_EQ(model.scheduler->GetCost(node), later.GetCost(node)) << node;
    }
    // A node of no block changes nothing.
    later.AddCost(Node(), 50);
    for (int node = 0; node < 6; ++node)
        EXPECT_EQ(model.scheduler->GetCost(node), later.GetCost(node)) << node;
}

TEST(HxModelBlockScheduler, AHandedOutNodeIsFoundByItsBlockAndKindEvenWhenChanged)
{
    Model model(2);
    model.scheduler->ClearReasons();
    model.scheduler->PrepareAll();
    const Node handedOut = model.scheduler->GetNextReadyNode();
    ASSERT_EQ(&model[0], handedOut.m_ModelBlock);
    EXPECT_EQ(0, model.scheduler->GetModelBlockIndex(handedOut));
    Node otherBlock = handedOut;
    otherBlock.m_ModelBlock = &model[1];
    EXPECT_EQ(1, model.scheduler->GetModelBlockIndex(otherBlock));

    // A node handed out for A, changed to name B's node of another kind, is B's node of that kind.
    Node changed = handedOut;
    changed.m_ModelBlock = &model[1];
    changed.m_Kind = 0;
    changed.m_Cost = 8;
    EXPECT_EQ(1, model.scheduler->GetModelBlockIndex(changed));
    model.scheduler->NodeDone(changed);
    // B's transitory node and its predecessors, B's other nodes (the odd numbers), carry the cost;
    // none of A's nodes does.
    for (int node = 0; node < 6; ++node)
        EXPECT_EQ(node % 2 == 1 ? 8 : 0, model.scheduler->GetCost(node)) << node;
    // A node of a block the scheduler does not have is not found, whatever it was handed out as.
    PhaseBlock stranger("X");
    changed.m_ModelBlock = &stranger;
    EXPECT_EQ(-1, model.scheduler->GetModelBlockIndex(changed));
}

TEST(HxModelBlockScheduler, EmptySchedulerHasNoNodes)
{
    HxModelBlockScheduler scheduler{std::vector<HxElementaryModelBlock*>()};
    PhaseBlock stranger("X");
    scheduler.AddRelation(HxVariableRelation(&stranger, &stranger.t, stranger.GetOutputPort("a"), false));
    scheduler.ClearReasons();
    for (int pass = 0; pass < 3; ++pass)
    {
        if (pass == 0)
            scheduler.PrepareAll();
        else if (pass == 1)
            scheduler.PrepareStep({&stranger});
        else
            scheduler.PrepareUpdate({&stranger}, {&stranger});
        EXPECT_TRUE(scheduler.IsPassDone());
        EXPECT_EQ(0, scheduler.GetPassNodeCount());
        EXPECT_EQ(nullptr, scheduler.GetNextReadyNode().m_ModelBlock);
        scheduler.NodeDone(Node(&stranger, 0, 5));
    }
}

TEST(HxModelBlockScheduler, LongChainsAgainstTheBlockOrderKeepOrderingsRejectionsAndPassOrder)
{
    // 300 blocks, each reading the next one's transitory output, so that every ordering of the chain
    // runs against the block order; entered from the first block on and from the last one on, then
    // random relations. Rejections, orderings and the exact pass order are checked against a plain
    // search over the direct orderings.
    const int blocks = 300;
    const int n = 3 * blocks;
    const char* const ports[] = {"p", "a", "t"};
    for (const bool fromTheLast : {false, true})
    {
        SCOPED_TRACE(fromTheLast ? "from the last block" : "from the first block");
        std::vector<std::unique_ptr<PhaseBlock>> owned;
        std::vector<HxElementaryModelBlock*> list;
        for (int i = 0; i < blocks; ++i)
        {
            owned.emplace_back(new PhaseBlock("B" + std::to_string(i)));
            list.push_back(owned.back().get());
        }
        HxModelBlockScheduler scheduler(list);
        std::vector<std::vector<int>> after(n);
        std::vector<std::vector<bool>> direct(n, std::vector<bool>(n, false));
        const auto enter = [&](int from, int to)
        {
            if (!direct[from][to])
                after[from].push_back(to);
            direct[from][to] = true;
        };
        for (int i = 0; i < blocks; ++i)
        {
            enter(i, blocks + i);
            enter(i, 2 * blocks + i);
            enter(blocks + i, 2 * blocks + i);
        }
        const auto reaches = [&](int from, int to)
        {
            std::vector<bool> seen(n, false);
            std::vector<int> open{from};
            while (!open.empty())
            {
                const int a = open.back();
                open.pop_back();
                for (int b : after[a])
                {
                    if (b == to)
                        return true;
                    if (!seen[b])
                    {
                        seen[b] = true;
                        open.push_back(b);
                    }
                }
            }
            return false;
        };
        // Enters a relation in both; false when the scheduler rejected it.
        const auto relate = [&](int consumer, int kind, int producer, int port, bool lagged)
        {
            PhaseBlock& c = *owned[consumer];
            const int consumerNode = kind * blocks + consumer;
            const int producerNode = port * blocks + producer;
            const int from = lagged ? consumerNode : producerNode;
            const int to = lagged ? producerNode : consumerNode;
            const bool circle = from == to ? !lagged : reaches(to, from);
            const std::string answer = RejectionOf(
                scheduler, Reads(c, kind == 1 ? c.a : c.t, *owned[producer], ports[port], lagged));
            EXPECT_EQ(circle ? std::string::npos : 0u, answer.find("<accepted>")) << answer;
            if (!circle && from != to)
                enter(from, to);
            return !circle;
        };
        for (int k = 0; k + 1 < blocks; ++k)
        {
            const int i = fromTheLast ? blocks - 2 - k : k;
            ASSERT_TRUE(relate(i, 2, i + 1, 2, false)) << i;
        }
        EXPECT_EQ(2, scheduler.GetOrdering(2 * blocks + blocks - 1, 2 * blocks));
        EXPECT_FALSE(relate(blocks - 1, 2, 0, 2, false)) << "the chain closed into a circle";
        std::mt19937 random(fromTheLast ? 7 : 3);
        int rejected = 0;
        for (int r = 0; r < 300; ++r)
        {
            const int consumer = random() % blocks;
            const int producer = random() % blocks;
            rejected += relate(consumer, random() % 2 + 1, producer, random() % 3, random() % 4 == 0) ? 0 : 1;
        }
        EXPECT_GT(rejected, 0);
        for (int q = 0; q < 3000; ++q)
        {
            const int a = random() % n;
            const int b = random() % n;
            const std::uint8_t cell = scheduler.GetOrdering(a, b);
            ASSERT_EQ(reaches(a, b), cell != 0) << a << " before " << b;
            ASSERT_EQ(direct[a][b], (cell & 1) != 0) << a << " before " << b;
        }

        // The pass hands out the lowest ready node each time.
        scheduler.ClearReasons();
        scheduler.PrepareAll();
        std::vector<int> waiting(n, 0);
        for (int a = 0; a < n; ++a)
            for (int b : after[a])
                ++waiting[b];
        std::vector<bool> done(n, false);
        for (int handed = 0; handed < n; ++handed)
        {
            int expected = 0;
            while (done[expected] || waiting[expected] != 0)
                ++expected;
            const Node node = scheduler.GetNextReadyNode();
            ASSERT_NE(nullptr, node.m_ModelBlock);
            const int row = node.m_Kind == 2 ? 0 : node.m_Kind == 1 ? 1 : 2;
            ASSERT_EQ(expected, row * blocks + scheduler.GetModelBlockIndex(node.m_ModelBlock)) << handed;
            done[expected] = true;
            for (int b : after[expected])
                --waiting[b];
            scheduler.NodeDone(node);
        }
        EXPECT_TRUE(scheduler.IsPassDone());
    }
}

} // namespace HxModelBlockSchedulerTests
