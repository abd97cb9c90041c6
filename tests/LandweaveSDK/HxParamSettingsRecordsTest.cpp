// The parameter templates over the land-system model's settings records, as its block declares them.

#include "LandweaveSDK/HxParam.h"
#include "ParceliaModel/HxParceliaSettings.h"

#include "LandweaveTestSupport.h"
#include "ParamTestTypes.h"
#include "SdkTestTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace HxParamSettingsRecordsTests
{

using LandweaveLib::File::HxFileName;
using LandweaveTest::XmlDocument;
using ParamTest::TestBlock;
using namespace Parcelia;

namespace
{

// Every member passes *this to its HxParam constructor, so the block learns of the parameters in
// declaration order, and that order is also the order of the XML elements. All six have an
// interface port; the memento comparison in the last test relies on this, since a parameter
// without one would be missing there.
class SettingsBlock : public TestBlock
{
public:
    explicit SettingsBlock(const std::string& id = "Land") : TestBlock(id) {}

    HxParam<HxMainParceliaSettings> main{"MainSettings", *this, OutputPort, InterfacePort,
                                         HxMainParceliaSettings()};
    HxParam<HxSampleSettings> sample{"SampleSettings", *this, OutputPort, InterfacePort, HxSampleSettings()};
    HxParam<std::vector<HxLandSystemService>> services{
        "LandSystemServices", *this, OutputPort, InterfacePort, {}};
    HxParam<std::vector<HxSuitabilityLayer>> suitability{
        "SuitabilityLayers", *this, OutputPort, InterfacePort, {}};
    HxParam<std::vector<HxExclusionLayer>> exclusion{"ExclusionLayers", *this, OutputPort, InterfacePort, {}};
    HxParam<std::vector<HxAreaRestrictionLayer>> restriction{
        "AreaRestrictionLayers", *this, OutputPort, InterfacePort, {}};
};

// Wraps both values in parameters so that the comparison goes through HxParam::IsEqual rather than
// an operator of the record itself. The block is declared first because the parameters refer to it
// and must be destroyed before it.
template <class T> bool ParamsEqual(const T& a, const T& b)
{
    TestBlock block("b");
    HxParam<T> first("First", block, NoOutputPort, NoInterfacePort, a);
    HxParam<T> second("Second", block, NoOutputPort, NoInterfacePort, b);
    return first.IsEqual(second);
}

// Works for any layer type with Filename, Name and Legend members. The legend also goes through
// HxFileName, so passing NoFileGiven gives a layer that writes no_file as its legend.
template <class Layer>
Layer MakeLayer(const std::string& file, const std::string& name, const std::string& legend)
{
    Layer layer;
    layer.Filename = HxFileName(file);
    layer.Name = name;
    layer.Legend = HxFileName(legend);
    return layer;
}

// The two flags stand side by side and are easily swapped: excludeNoData comes first, then
// balanced.
HxSampleSettings MakeSample(int pct, int distance, bool excludeNoData, bool balanced, std::vector<bool> maps)
{
    HxSampleSettings sample;
    sample.PctObservations = pct;
    sample.SampleDistance = distance;
    sample.ExcludeNoData = excludeNoData;
    sample.BalancedSample = balanced;
    sample.SuitabilityMaps = maps;
    return sample;
}

// Varies one member of a single base layer at a time, so a wrong answer points to that member.
// Another legend file keeps the lists equal; another map file, another name or an empty list does
// not.
template <class Layer> void CheckLayerEquality()
{
    using Layers = std::vector<Layer>;
    const Layers base{MakeLayer<Layer>("/d/a.asc", "Slope", "/d/a.leg")};
    EXPECT_TRUE(ParamsEqual(base, Layers{MakeLayer<Layer>("/d/a.asc", "Slope", "/d/other.leg")}));
    EXPECT_FALSE(ParamsEqual(base, Layers{MakeLayer<Layer>("/d/b.asc", "Slope", "/d/a.leg")}));
    EXPECT_FALSE(ParamsEqual(base, Layers{MakeLayer<Layer>("/d/a.asc", "Height", "/d/a.leg")}));
    EXPECT_FALSE(ParamsEqual(base, Layers{}));
}

} // namespace

TEST(HxParamOfSettingsRecords, EqualityLeavesOutWhatOnlyDescribesTheDisplay)
{
    using Services = std::vector<HxLandSystemService>;
    HxLandSystemService forest("Forest");
    forest.Legend = "green";
    HxLandSystemService otherLegend("Forest");
    otherLegend.Legend = "dark green";
    EXPECT_TRUE(ParamsEqual(Services{forest}, Services{otherLegend}));
    EXPECT_FALSE(ParamsEqual(Services{forest}, Services{HxLandSystemService("Crops")}));
    // The length of the list counts: one service is not equal to the same service given twice.
    EXPECT_FALSE(ParamsEqual(Services{forest}, Services{forest, forest}));

    CheckLayerEquality<HxSuitabilityLayer>();
    CheckLayerEquality<HxExclusionLayer>();
    CheckLayerEquality<HxAreaRestrictionLayer>();

    const HxSampleSettings sample = MakeSample(10, 2, true, false, {true, false});
    // SuitabilityMaps does not take part: {true, false} equals an empty list. The four lines below
    // change one of the other members each, and every such change must be noticed.
    EXPECT_TRUE(ParamsEqual(sample, MakeSample(10, 2, true, false, {})));
    EXPECT_FALSE(ParamsEqual(sample, MakeSample(11, 2, true, false, {true, false})));
    EXPECT_FALSE(ParamsEqual(sample, MakeSample(10, 3, true, false, {true, false})));
    EXPECT_FALSE(ParamsEqual(sample, MakeSample(10, 2, false, false, {true, false})));
    EXPECT_FALSE(ParamsEqual(sample, MakeSample(10, 2, true, true, {true, false})));

    HxMainParceliaSettings main;
    main.NRegions = 2;
    main.LusConvMap = "conv";
    // Both variants are copied from main before it is changed below, so each differs from it in
    // exactly one member.
    HxMainParceliaSettings history = main;
    history.InitLandUseHistoryYears = 5;
    HxMainParceliaSettings conversion = main;
    // Text is compared exactly, without trimming: "conv" and "conv " are different values.
    conversion.LusConvMap = "conv ";
    EXPECT_TRUE(ParamsEqual(main, HxMainParceliaSettings(main)));
    EXPECT_FALSE(ParamsEqual(main, history));
    EXPECT_FALSE(ParamsEqual(main, conversion));
    // A NaN is unequal to itself, so even one record passed as both arguments compares unequal.
    // This comes last because it spoils main for the comparisons above.
    main.Cellsize = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(ParamsEqual(main, main));
}

// Looks at the members directly instead of asking IsEqual, because equality ignores the legend and
// the suitability maps and would not notice if a copy dropped them.
TEST(HxParamOfSettingsRecords, CopyingTakesEveryMember)
{
    SettingsBlock target("Target");
    SettingsBlock source("Source");
    HxLandSystemService service("Forest");
    service.Legend = "green";
    source.services.GetValue() = {service, HxLandSystemService("Crops")};
    source.sample.GetValue() = MakeSample(5, 1, false, true, {false, true, true});
    EXPECT_TRUE(target.CopyParameterValue(source, "LandSystemServices"));
    EXPECT_TRUE(target.CopyParameterValue(source, "SampleSettings"));
    // Stops the test here on a wrong length, as the next lines index the list. The target's list
    // started empty, so the copy has to grow it to two.
    ASSERT_EQ(2u, target.services.GetValue().size());
    EXPECT_EQ("green", target.services.GetValue()[0].Legend);
    EXPECT_EQ("Crops", target.services.GetValue()[1].Name);
    EXPECT_EQ((std::vector<bool>{false, true, true}), target.sample.GetValue().SuitabilityMaps);
}

// Writes a block, reads the document into a second block, then builds the same document from
// mementos and compares the two texts as a whole.
TEST(HxParamOfSettingsRecords, BlockXmlAndMementoXmlAgree)
{
    LandweaveTest::EnsureXmlPlatform();
    // The document's location is the base for file names: /data/project/maps/slope.asc is written
    // as maps/slope.asc and becomes absolute again on reading.
    const std::string uri = "/data/project/model.weaveproj";
    SettingsBlock written;
    written.main.GetValue().NRegions = 3;
    // An empty text must still give its element, with an opening and a closing tag, whereas an
    // empty list gives a vector element without content.
    written.main.GetValue().LusConvMap = "";
    written.sample.GetValue() = MakeSample(25, 4, true, false, {true, false});
    HxLandSystemService service("Forest");
    service.Legend = "1 green";
    written.services.GetValue() = {service};
    written.suitability.GetValue() = {
        MakeLayer<HxSuitabilityLayer>("/data/project/maps/slope.asc", "Slope", HxFileName::NoFileGiven)};

    XmlDocument doc("model", uri);
    written.OnWrite(doc.Root());
    const std::string xml = doc.Serialise();
    // Each fragment is searched for on its own. Those that join a parent's tag to a child's also
    // pin the position: NRegions comes first in MainSettings and LusConvMap last.
    for (const char* path :
         {"<MainSettings><NRegions>3</NRegions>", "<LusConvMap></LusConvMap></MainSettings>",
          "<SampleSettings><PctObservations>25</PctObservations>",
          "<BalancedSample>0</BalancedSample><SuitabilityMaps><vector><elem>1</elem>",
          "<LandSystemServices><vector><elem><LandSystemService><Name>Forest</Name>"
          "<Legend>1 green</Legend></LandSystemService></elem></vector></LandSystemServices>",
          "<Filename>maps/slope.asc</Filename><Name>Slope</Name><Legend>no_file</Legend>",
          "<ExclusionLayers><vector/></ExclusionLayers>"})
        EXPECT_NE(std::string::npos, xml.find(path)) << path << "\n" << xml;

    SettingsBlock read("Read");
    read.OnRead(doc.Root());
    for (const auto& [id, equal] : read.CompareParameterValues(written))
        EXPECT_TRUE(equal) << id;
    // The comparison above passes over legends and suitability maps, so these two are checked by
    // hand.
    EXPECT_EQ("1 green", read.services.GetValue()[0].Legend);
    EXPECT_EQ((std::vector<bool>{true, false}), read.sample.GetValue().SuitabilityMaps);
    EXPECT_EQ(HxFileName("/data/project/maps/slope.asc"), read.suitability.GetValue()[0].Filename);

    // A memento of each parameter writes exactly the parameter's element.
    SdkTest::RecordingMediator mediator;
    // The mementos made below must hold the values assigned above, not the defaults from the
    // declarations, or the final comparison fails.
    written.InitialiseUIConnection(mediator);
    XmlDocument mementos("model", uri);
    for (HxInterfacePortBase* port : written.GetInterfacePorts())
    {
        // The caller owns the memento that CreateMemento returns.
        std::unique_ptr<HxVarMemento> memento(port->CreateMemento());
        ASSERT_TRUE(memento->OnWrite(mementos.AddChild(mementos.Root(), port->GetName())));
    }
    // Equal texts need the same document location, for the relative file names, and ports listed
    // in the order in which the block writes its variables.
    EXPECT_EQ(xml, mementos.Serialise());
}

} // namespace HxParamSettingsRecordsTests
