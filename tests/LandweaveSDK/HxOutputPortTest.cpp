/*
 * Checks how a model block's output ports expose its variables: which phase signals which port,
 * that a port reads the variable in place, and which map elements a value yields. OutputBlock
 * supplies published and unpublished variables plus one hand-made port, and its declaration order
 * is the order the tests expect. Maps takes over the raw elements a port creates and hands them
 * back as raster elements. The last test does the same for an interface port, whose elements refer
 * to a cached copy instead.
 */
#include "LandweaveSDK/HxOutputPort.h"
#include "LandweaveSDK/HxParam.h"
#include "LandweaveSDK/HxTransitoryVar.h"

#include "LandweaveLib/HxRasterMap.h"
#include "ParamTestTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace HxOutputPortTests
{

using LandweaveLib::MapData::HxRasterMap;
using ParamTest::TestBlock;

namespace
{

using FloatMap = HxRasterMap<float>;
using DoubleTable = std::vector<std::vector<double>>;

class OutputBlock : public TestBlock
{
public:
    // Nothing here deletes the port; it goes with the block, as the destroyed signal expected for
    // Stateless in a later test shows.
    OutputBlock() : TestBlock("Outputs")
    {
        // A stateless transitory output made by hand: registered after the members.
        RegisterOutputPort(new HxOutputPort<int>(*this, "Stateless", StatelessTransitory, &stateless));
    }

    int stateless = 0;
    // Moving a member changes the port order First, Flow, Second, Result that the firing and
    // destruction tests compare against.
    HxParam<int> first{"First", *this, OutputPort, NoInterfacePort, 1};
    HxTransitoryVar<double> flow{"Flow", *this, 0.0};
    // Has no output port, so its name must be missing from the output port lists, but it still
    // counts among the interface ports.
    HxParam<std::string> hidden{"Hidden", *this, NoOutputPort, InterfacePort, "h"};
    HxParam<DoubleTable> second{"Second", *this, OutputPort, InterfacePort, {{1, 2}}};
    HxTransitoryVar<std::string> result{"Result", *this, ""};
};

struct Maps
{
    // CreateMapElements returns raw pointers; holding them here deletes them even when an
    // assertion leaves the test early.
    std::vector<std::unique_ptr<HxMapElement>> owned;

    explicit Maps(const std::vector<HxMapElement*>& elements)
    {
        for (HxMapElement* element : elements)
            owned.emplace_back(element);
    }

    const HxRasterMapElement& Raster(std::size_t i) const
    {
        // The cast to a reference throws std::bad_cast for an element that is not a raster, and
        // at() throws std::out_of_range for a bad index, so there is no null to check.
        return dynamic_cast<const HxRasterMapElement&>(*owned.at(i));
    }
};

/// A memento mediator for a port made by hand; mementos are not used here.
class NoMementos : public HxInterfacePortBase::HxMementoMediator
{
public:
    HxVarMemento* CreateMemento(const HxInterfacePortBase&) override { return nullptr; }
    void SetMemento(HxInterfacePortBase&, HxVarMemento&) override {}
};

} // namespace

TEST(HxOutputPort, FiresPerPhaseInDeclarationOrder)
{
    OutputBlock block;
    std::vector<std::string> fired;
    for (HxOutputPortBase* port : block.GetOutputPorts())
        port->m_ValueChanged.connect([&fired](const HxOutputPortBase& p) { fired.push_back(p.GetName()); });

    struct Case
    {
        HxVarType phase;
        std::vector<std::string> fired;
    };
    // Transitory also fires the stateless port, while StatelessTransitory fires that one alone.
    // Accumulating matches no variable here and must fire nothing.
    const Case cases[] = {
        {Parameter, {"First", "Second"}},
        {Transitory, {"Flow", "Result", "Stateless"}},
        {StatelessTransitory, {"Stateless"}},
        {Accumulating, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.phase);
        fired.clear();
        block.FireOutputPortSignals(c.phase);
        EXPECT_EQ(c.fired, fired);
    }
}

TEST(HxOutputPort, PublishesTheVariablesValueWithoutCopying)
{
    OutputBlock block;
    auto* second = dynamic_cast<HxOutputPort<DoubleTable>*>(block.GetOutputPort("Second"));
    auto* flow = dynamic_cast<HxOutputPort<double>*>(block.GetOutputPort("Flow"));
    ASSERT_NE(nullptr, second);
    ASSERT_NE(nullptr, flow);
    // Equal addresses show that the port points at the parameter's own value, so even a large
    // table is not duplicated.
    EXPECT_EQ(&block.second.GetValue(), &second->GetValue());
    EXPECT_EQ(Parameter, second->GetVarType());
    EXPECT_EQ(Transitory, flow->GetVarType());
    EXPECT_EQ("Outputs", flow->GetModelBlockName());
    // No signal is fired here: the port sees 2.5 because it reads the variable's storage.
    block.flow.GetValue() = 2.5;
    EXPECT_EQ(2.5, flow->GetValue());
}

TEST(HxOutputPort, DestroyingTheBlockSignalsEveryPortOnce)
{
    // Lives outside the inner scope because the slots still write to it while the block is being
    // destroyed.
    std::vector<std::string> destroyed;
    {
        OutputBlock block;
        for (HxOutputPortBase* port : block.GetOutputPorts())
            port->m_Destroyed.connect([&destroyed](const HxOutputPortBase& gone)
                                      { destroyed.push_back(gone.GetName()); });
    }
    EXPECT_EQ((std::vector<std::string>{"First", "Flow", "Second", "Result", "Stateless"}), destroyed);
}

TEST(HxOutputPort, ValuesWithoutMapsGiveNoElements)
{
    OutputBlock block;
    // A regular table of 50 rows by 20 columns could be taken for a raster, yet it must give no
    // element.
    block.second.GetValue().assign(50, std::vector<double>(20, 1.0));
    for (const HxOutputPortBase* port : block.GetOutputPorts())
        EXPECT_TRUE(port->CreateMapElements().empty()) << port->GetName();
    for (HxInterfacePortBase* port : block.GetInterfacePorts())
        EXPECT_TRUE(port->CreateMapElements().empty()) << port->GetName();
}

TEST(HxOutputPort, ARasterMapGivesOneCalculatedElementOverTheValue)
{
    TestBlock block("b");
    HxTransitoryVar<FloatMap> landUse("LandUse", block, FloatMap());
    const Maps maps(block.GetOutputPort("LandUse")->CreateMapElements());
    ASSERT_EQ(1u, maps.owned.size());
    const HxRasterMapElement& element = maps.Raster(0);
    EXPECT_EQ(&landUse.GetValue(), &element.GetMap());
    // Index -1 marks a single map outside a list; list entries count from 0.
    EXPECT_EQ(HxMapElement::MapID("LandUse", -1), element.GetID());
    EXPECT_TRUE(element.GetID().time.is_not_a_date_time());
    EXPECT_EQ("LandUse", element.GetDisplayName());
    EXPECT_EQ("LandUse.txt", element.GetLegendFile());
    EXPECT_TRUE(element.IsCalculated());
    EXPECT_FALSE(element.IsEditable());
    EXPECT_EQ("", element.GetStandardLayersGroup());
    EXPECT_EQ(nullptr, element.GetModelBlock());
}

TEST(HxOutputPort, ListsLabelTheirMapsWithThePortNameAndTheIndex)
{
    TestBlock block("b");
    HxTransitoryVar<std::vector<FloatMap>> layers("Layers", block, std::vector<FloatMap>(3));
    const Maps maps(block.GetOutputPort("Layers")->CreateMapElements());
    ASSERT_EQ(3u, maps.owned.size());
    for (std::size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        const HxRasterMapElement& element = maps.Raster(i);
        // For i = 2 this expects the name "Layers 2" and the ID index 2, while the legend file
        // stays Layers.txt for the whole list.
        EXPECT_EQ("Layers " + std::to_string(i), element.GetDisplayName());
        EXPECT_EQ(HxMapElement::MapID("Layers", static_cast<int>(i)), element.GetID());
        // The elements refer into the vector, so they hold only as long as it does not reallocate.
        EXPECT_EQ(&layers.GetValue()[i], &element.GetMap());
        EXPECT_EQ("Layers.txt", element.GetLegendFile());
        EXPECT_TRUE(element.IsCalculated());
    }
}

TEST(HxParamInterfacePort, MapsAreEditableCopiesOfTheCachedValue)
{
    TestBlock block("b");
    std::vector<FloatMap> published(2);
    auto* port =
        new HxParamInterfacePort<std::vector<FloatMap>>(block, "Inputs", new NoMementos(), &published);
    block.RegisterInterfacePort(port);

    const Maps maps(port->CreateMapElements());
    ASSERT_EQ(2u, maps.owned.size());
    for (std::size_t i = 0; i < 2; ++i)
    {
        const HxRasterMapElement& element = maps.Raster(i);
        EXPECT_EQ("Inputs " + std::to_string(i), element.GetDisplayName());
        EXPECT_EQ(static_cast<int>(i), element.GetID().index);
        EXPECT_FALSE(element.IsCalculated());
        EXPECT_TRUE(element.IsEditable());
        // The user interface shows and edits its own copy, not the parameter.
        EXPECT_EQ(&port->GetValue()[i], &element.GetMap());
        EXPECT_NE(&published[i], &element.GetMap());
    }
}

} // namespace HxOutputPortTests
