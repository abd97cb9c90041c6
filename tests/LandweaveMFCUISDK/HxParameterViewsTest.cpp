/*
 * Exercises the views between a model and its controls without any window. Composites place
 * several matrix views side by side as one matrix, and an output view reports finished model
 * steps. A bridge holds one parameter view and one output view for a control. Changes travel
 * upwards through callbacks, from component to composite or from view to bridge, while ownership
 * runs downwards: composites and bridges delete the views given to them. Shared deletion counters
 * check that each view is deleted once.
 */
#include "HxTestViews.h"
#include "LandweaveMFCUISDK/HxUIBridgeControl.h"

#include <gtest/gtest.h>

#include <memory>

namespace HxParameterViewsTests
{
using namespace ViewTest;

namespace
{
struct Layout
{
    // Also becomes part of the generated test name, so it may hold only letters and digits.
    const char* name;
    bool withNull;
};

// Runs the call and returns the text of its std::invalid_argument, or "(no error)" if it returns
// normally. An exception of another type passes through and fails the test.
std::string Message(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const std::invalid_argument& error)
    {
        return error.what();
    }
    return "(no error)";
}

/// The same column walk for parameters and outputs: components of 2, 0 and 3 columns.
class CompositeLayout : public ::testing::TestWithParam<Layout>
{
protected:
    // Builds raw pointers that the receiving composite must take over and delete. Extra arguments
    // go between the column count and the deletion counter, which is where the outputs expect
    // their controller.
    template <class B, class V, class... Extra>
    std::vector<B*> Components(std::atomic<int>& deletions, Extra... extra)
    {
        std::vector<B*> components{new V("a", 4, 2, extra..., &deletions),
                                   new V("b", 7, 0, extra..., &deletions),
                                   new V("c", 9, 3, extra..., &deletions)};
        // The null goes between "a" and "b"; the expectations stay the same in both layouts, so a
        // null component must add no columns and cause no deletion.
        if (GetParam().withNull)
            components.insert(components.begin() + 1, nullptr);
        return components;
    }
};
} // namespace

TEST_P(CompositeLayout, ParameterColumnsFallIntoTheirComponents)
{
    std::atomic<int> deletions{0};
    {
        HxCompositeMatrixParameterInterface composite(
            Components<HxMatrixParameterInterface, NamedMatrixView>(deletions));
        // The components have 4, 7 and 9 rows, and the first one decides.
        EXPECT_EQ(4u, composite.NRows()) << "the first component's rows";
        EXPECT_EQ(5u, composite.NCols());
        EXPECT_EQ("a:3,1", composite.GetText(3, 1, false));
        // Composite column 2 lies behind the two columns of "a" and the none of "b", which makes
        // it column 0 of "c". The trailing "e" marks the editing text.
        EXPECT_EQ("c:1,0e", composite.GetText(1, 2, true));
        EXPECT_EQ("c:8,2", composite.GetText(8, 4, false)) << "the row is passed on unchecked";
        // The widths 2 + 0 + 3 leave 0 to 4 as valid columns, so 5 is the first one refused, for
        // reading and writing alike.
        EXPECT_EQ("col out of range", Message([&] { composite.GetText(0, 5, false); }));
        EXPECT_EQ("col out of range", Message([&] { composite.SetText(0, 5, "x"); }));
        composite.SetText(2, 4, "7");
        EXPECT_EQ(0, deletions.load());
    }
    // Counted after the inner scope has ended, because the composite deletes its components when
    // it is destroyed.
    EXPECT_EQ(3, deletions.load()) << "each component once";
}

TEST_P(CompositeLayout, OutputColumnsFallIntoTheirComponents)
{
    std::atomic<int> deletions{0};
    {
        HxCompositeMatrixOutputInterface composite(Components<HxMatrixOutputInterface, NamedMatrixOutput>(
            deletions, static_cast<HxModelController*>(nullptr)));
        EXPECT_EQ(4u, composite.NRows());
        EXPECT_EQ(5u, composite.NCols());
        EXPECT_EQ("c:1,0", composite.GetText(1, 2));
        // As with parameters, row 8 reaches "c" although the composite reports only 4 rows.
        EXPECT_EQ("c:8,2", composite.GetText(8, 4));
        EXPECT_EQ("col out of range", Message([&] { composite.GetText(0, 5); }));
    }
    EXPECT_EQ(3, deletions.load());
}

INSTANTIATE_TEST_SUITE_P(Layouts, CompositeLayout,
                         ::testing::Values(Layout{"plain", false}, Layout{"withNull", true}),
                         [](const ::testing::TestParamInfo<Layout>& info) { return info.param.name; });

TEST(HxCompositeMatrixInterfaces, AnEmptyCompositeHasNoCells)
{
    HxCompositeMatrixParameterInterface parameter({});
    HxCompositeMatrixOutputInterface output({});
    HxCompositeMatrixParameterInterface onlyNull({nullptr});
    EXPECT_EQ(0u, parameter.NRows());
    EXPECT_EQ(0u, parameter.NCols());
    EXPECT_EQ(0u, output.NRows());
    EXPECT_EQ(0u, output.NCols());
    EXPECT_EQ(0u, onlyNull.NRows());
    // With no component to fall into, even column 0 is refused. A list holding only a null behaves
    // like an empty one.
    for (unsigned int col : {0u, 1u, 100u})
    {
        EXPECT_EQ("col out of range", Message([&] { parameter.GetText(0, col, true); }));
        EXPECT_EQ("col out of range", Message([&] { parameter.SetText(0, col, "1"); }));
        EXPECT_EQ("col out of range", Message([&] { output.GetText(0, col); }));
        EXPECT_EQ("col out of range", Message([&] { onlyNull.GetText(0, col, false); }));
    }
}

TEST(HxCompositeMatrixInterfaces, AComponentChangeReachesTheCompositeUnlessSuppressed)
{
    auto* first = new NamedMatrixView("a", 1, 1);
    auto* second = new NamedMatrixView("b", 1, 1);
    int calls = 0;
    // The composite must replace this callback when it takes the view over; were it still in
    // place, firing would add 100 and the count could not be 2.
    first->m_ChangedCallback = [&calls]
    {
        calls += 100;
    };
    HxCompositeMatrixParameterInterface composite({first, nullptr, second});
    // No callback yet: nothing happens.
    second->Fire();
    composite.SetChangedCallback([&calls] { ++calls; });
    first->Fire();
    second->Fire();
    EXPECT_EQ(2, calls) << "the component's own callback is replaced";
    // Suppression works at the composite, whose component still fires.
    composite.SetSuppressChangedCallback(true);
    first->Fire();
    EXPECT_EQ(2, calls);

    auto* output = new NamedMatrixOutput("o", 1, 1);
    HxCompositeMatrixOutputInterface outputs({nullptr, output});
    // Fired before a callback is set, which must do nothing; only the second firing counts.
    output->Fire();
    int outputCalls = 0;
    outputs.m_ChangedCallback = [&outputCalls]
    {
        ++outputCalls;
    };
    output->Fire();
    EXPECT_EQ(1, outputCalls);
}

TEST(HxOutputInterface, TheStepSignalReachesTheViewWhileItLives)
{
    // Declared before the views, so the signal they connect to outlives them.
    HxModelController controller;
    std::atomic<double> value{1.5};
    auto view = std::make_unique<NumberOutput>(value, controller);
    // No callback: nothing happens.
    controller.m_UIStepDone.emit(Year(2000), HxModelController::EStep);
    int calls = 0;
    view->m_ChangedCallback = [&calls]
    {
        ++calls;
    };
    controller.m_UIStepDone.emit(Year(2001), HxModelController::EStep);
    EXPECT_EQ(1, calls);
    EXPECT_EQ("1.500", view->GetText(false));

    // A copy takes the callback, not the connection; an assignment cuts the assigned-to view's.
    NumberOutput copy(*view);
    int copyCalls = 0;
    copy.m_ChangedCallback = [&copyCalls]
    {
        ++copyCalls;
    };
    controller.m_UIStepDone.emit(Year(2002), HxModelController::EStep);
    EXPECT_EQ(2, calls);
    EXPECT_EQ(0, copyCalls);
    // The cast assigns only the base part. Afterwards the view holds the callback of the copy but
    // no connection, so the next step raises neither counter.
    static_cast<HxOutputInterface&>(*view) = copy;
    controller.m_UIStepDone.emit(Year(2003), HxModelController::EStep);
    EXPECT_EQ(2, calls);
    EXPECT_EQ(0, copyCalls);

    // A new view with its own connection, so that the last step tests destruction apart from the
    // assignment above.
    auto other = std::make_unique<NumberOutput>(value, controller);
    other->m_ChangedCallback = [&calls]
    {
        ++calls;
    };
    other.reset();
    controller.m_UIStepDone.emit(Year(2004), HxModelController::EStep);
    EXPECT_EQ(2, calls) << "a destroyed view is reached no more";
}

namespace
{
/// A control side without a window: notes its refreshes.
class CountingBridge : public HxUIBridgeControl<HxMatrixParameterInterface, HxMatrixOutputInterface>
{
public:
    void UpdateWindowState() override { ++states; }
    void UpdateFromInterface() override { ++updates; }
    int states = 0;
    int updates = 0;
};
} // namespace

TEST(HxUIBridgeControl, OwnsItsViewsAndRefreshesOnTheirChanges)
{
    std::atomic<int> deletions{0};
    {
        CountingBridge bridge;
        auto* first = new NamedMatrixView("a", 1, 1, &deletions);
        bridge.SetParameterInterface(first);
        // Setting a view updates the window state at once; the content is refreshed when the view
        // fires.
        EXPECT_EQ(1, bridge.states);
        first->Fire();
        EXPECT_EQ(1, bridge.updates);
        bridge.SetParameterInterface(first);
        EXPECT_EQ(0, deletions.load()) << "setting the same view again keeps it";
        bridge.SetParameterInterface(new NamedMatrixView("b", 1, 1, &deletions));
        // Only "a" has gone; "b" is now held.
        EXPECT_EQ(1, deletions.load()) << "the replaced view once";
        bridge.SetParameterInterface(nullptr);
        EXPECT_EQ(2, deletions.load());
        // One state update for each of the four calls, including the one that set the same view
        // again.
        EXPECT_EQ(4, bridge.states);

        auto* output = new NamedMatrixOutput("o", 1, 1, nullptr, &deletions);
        bridge.SetOutputInterface(output);
        output->Fire();
        // One refresh came from the parameter view "a" and one from this output.
        EXPECT_EQ(2, bridge.updates);
        // Leaves the bridge holding a parameter and an output view together when the scope ends.
        bridge.SetParameterInterface(new NamedMatrixView("c", 1, 1, &deletions));
    }
    // "a" and "b" went while the bridge lived, "o" and "c" with it.
    EXPECT_EQ(4, deletions.load()) << "the bridge deletes both views it holds";
}

} // namespace HxParameterViewsTests
