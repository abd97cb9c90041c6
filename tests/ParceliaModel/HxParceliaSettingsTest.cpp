/*
 * Checks how the Parcelia settings records travel between memory and the project's XML, and that
 * the model library exports their special members. Tests build a record, pass it through OnWrite
 * into a DOM element, compare the element's children or serialised text, then read it back with
 * OnRead into a fresh or deliberately stale object. An element that already bears the record's
 * name receives the members directly, and an element with another name receives a child record.
 * Layer records also go through GetExternalFileNames and SetExternalFileNames, which work on real
 * files in a temporary directory. The last tests run several records through a saved project file
 * and look symbols up with dlsym.
 */
#include "ParceliaModel/HxParceliaSettings.h"

#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxXMLString.h"
#include "LandweaveLib/HxXmlFile.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>
#include <xercesc/dom/DOMNode.hpp>

#include <dlfcn.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace HxParceliaSettingsTests
{

using LandweaveLib::File::HxFileName;
using LandweaveTest::XmlDocument;
using xercesc::DOMElement;
using namespace Parcelia;

namespace
{

// The expected element names, in the order in which the members are stored. The storage test
// compares this list with the children actually written, so a new, renamed or moved member has to
// be changed here as well.
const char* const kMainMembers[] = {"NRegions",
                                    "MaxIndependentVariables",
                                    "NRows",
                                    "NCols",
                                    "Cellsize",
                                    "XllCoordinate",
                                    "YllCoordinate",
                                    "IterationMode",
                                    "MaxAvgDiffDemandAllowed",
                                    "MaxIndividualDiffDemandAllowed",
                                    "StartYear",
                                    "EndYear",
                                    "OutputType",
                                    "RegionSpecificRegressionChoice",
                                    "InitLandUseHistory",
                                    "InitLandUseHistoryYears",
                                    "NeighbourhoodCalculationMode",
                                    "StartAge",
                                    "NeighbourhoodFunctionsEnabled",
                                    "LocationSpecificAddition",
                                    "DynamicLusmatrix",
                                    "WriteOutputs",
                                    "Seed",
                                    "LusConvMap"};

// Builds the record that the main settings tests share. Several values exercise a particular text
// form: a fraction, a negative coordinate, a file name with a space, and a third that has no exact
// decimal form. Changing a value means changing the literals expected in the tests, such as 80 for
// NCols and 17 for Seed.
HxMainParceliaSettings SampleMainSettings()
{
    HxMainParceliaSettings s;
    s.NRegions = 3;
    s.MaxIndependentVariables = 12;
    s.NRows = 100;
    s.NCols = 80;
    s.Cellsize = 1000;
    s.XllCoordinate = 400000.5;
    s.YllCoordinate = -12.25;
    s.IterationMode = 1;
    s.MaxAvgDiffDemandAllowed = 0.05;
    // One third cannot survive the trip through fifteen digits of text, so a record read back
    // differs from this one in this member.
    s.MaxIndividualDiffDemandAllowed = 1.0 / 3.0;
    s.StartYear = 2000;
    s.EndYear = 2030;
    s.OutputType = 2;
    s.RegionSpecificRegressionChoice = 1;
    s.InitLandUseHistory = 1;
    s.InitLandUseHistoryYears = 5;
    s.NeighbourhoodCalculationMode = 2;
    s.StartAge = 4;
    s.NeighbourhoodFunctionsEnabled = 1;
    s.LocationSpecificAddition = 1;
    s.DynamicLusmatrix = 1;
    s.WriteOutputs = true;
    s.Seed = 17;
    s.LusConvMap = "conv map.asc";
    return s;
}

// Returns the names of the direct child elements in document order. Text and other node kinds are
// skipped, so character data between the elements would not disturb a comparison, and
// grandchildren are not visited.
std::vector<std::string> ChildNames(const DOMElement* element)
{
    std::vector<std::string> names;
    for (const xercesc::DOMNode* child = element->getFirstChild(); child != nullptr;
         child = child->getNextSibling())
        if (child->getNodeType() == xercesc::DOMNode::ELEMENT_NODE)
            names.push_back(HxLocalString(child->getNodeName()).GetLocalFormAsStlString());
    return names;
}

// Shortens the lookup of a child by name. Callers mostly use the result without a check, so they
// ask for children that the preceding steps have just created.
DOMElement* Child(const DOMElement* element, const char* name)
{
    return LandweaveSDK::XMLValueIO::FindChildElement(element, name);
}

} // namespace

// Covers both places a record can be stored: directly in an element named MainSettings, and in a
// MainSettings child of an element named otherwise. The two are read back separately and must give
// the same record.
TEST(HxMainParceliaSettings, StoredAsOneChildPerMemberInMemberOrder)
{
    XmlDocument doc;
    DOMElement* element = doc.AddChild(doc.Root(), "MainSettings");
    const HxMainParceliaSettings written = SampleMainSettings();
    ASSERT_TRUE(OnWrite(element, written));
    // Comparing whole lists checks names, order and number at once, so an extra child fails as
    // surely as a missing one.
    EXPECT_EQ(std::vector<std::string>(std::begin(kMainMembers), std::end(kMainMembers)),
              ChildNames(element));
    // A whole-number double is stored without a decimal point, a third is cut to fifteen digits,
    // and true becomes 1.
    EXPECT_EQ("1000", XmlDocument::Text(Child(element, "Cellsize")));
    EXPECT_EQ("400000.5", XmlDocument::Text(Child(element, "XllCoordinate")));
    EXPECT_EQ("0.333333333333333", XmlDocument::Text(Child(element, "MaxIndividualDiffDemandAllowed")));
    EXPECT_EQ("1", XmlDocument::Text(Child(element, "WriteOutputs")));
    EXPECT_EQ("conv map.asc", XmlDocument::Text(Child(element, "LusConvMap")));

    HxMainParceliaSettings read;
    ASSERT_TRUE(OnRead(element, read));
    HxMainParceliaSettings expected = written;
    expected.MaxIndividualDiffDemandAllowed = 0.333333333333333; // fifteen digits
    EXPECT_TRUE(read == expected);

    // Any other element gets a "MainSettings" child.
    DOMElement* value = doc.AddChild(doc.Root(), "value");
    ASSERT_TRUE(OnWrite(value, written));
    EXPECT_EQ(std::vector<std::string>{"MainSettings"}, ChildNames(value));
    HxMainParceliaSettings fromValue;
    ASSERT_TRUE(OnRead(value, fromValue));
    EXPECT_TRUE(fromValue == read);
}

// One unreadable member makes OnRead return false, yet the remaining members still receive their
// stored values. Callers therefore cannot take false to mean that the record is unchanged.
TEST(HxMainParceliaSettings, ABadMemberFailsTheRecordButTheOthersAreRead)
{
    XmlDocument doc;
    DOMElement* element = doc.AddChild(doc.Root(), "MainSettings");
    ASSERT_TRUE(OnWrite(element, SampleMainSettings()));
    DOMElement* nrows = Child(element, "NRows");
    // In Xerces, removeChild detaches the node and hands it back, and release gives it up. The old
    // text 100 must go first, because the new text is appended as a further node and would
    // otherwise read as 100many.
    nrows->removeChild(nrows->getFirstChild())->release();
    doc.AddChild(element, "Unused", "1"); // extra children do not matter
    nrows->appendChild(doc.Doc()->createTextNode(LandweaveLib::XML::HxXMLString("many").GetUnicodeForm()));

    HxMainParceliaSettings read;
    read.NRows = -5;
    EXPECT_FALSE(OnRead(element, read));
    // NCols, Seed and LusConvMap are all stored after the broken NRows, so their values show that
    // reading went on past the failure.
    EXPECT_EQ(80, read.NCols);
    EXPECT_EQ(17, read.Seed);
    EXPECT_EQ("conv map.asc", read.LusConvMap);

    // This element has the right name but no children, so the failure comes from the missing
    // members and not from a missing record.
    DOMElement* empty = doc.AddChild(doc.Root(), "MainSettings");
    EXPECT_FALSE(OnRead(empty, read));
    EXPECT_FALSE(OnRead(nullptr, read));
    EXPECT_FALSE(OnWrite(nullptr, read));
}

// Starts from equal records and changes one member at a time, so a member left out of the
// comparison shows up as one failing change. A new member of the record needs its own entry in the
// list.
TEST(HxMainParceliaSettings, EqualOnlyWhenEveryMemberIsEqual)
{
    const HxMainParceliaSettings base = SampleMainSettings();
    EXPECT_TRUE(base == SampleMainSettings());
    EXPECT_FALSE(base != SampleMainSettings());

    // LusConvMap has two entries, one making the text longer and one making it shorter. A
    // comparison that only looked at a common prefix would miss one of them.
    const std::vector<std::function<void(HxMainParceliaSettings&)>> changes = {
        [](HxMainParceliaSettings& s) { s.NRegions++; },
        [](HxMainParceliaSettings& s) { s.MaxIndependentVariables++; },
        [](HxMainParceliaSettings& s) { s.NRows++; },
        [](HxMainParceliaSettings& s) { s.NCols++; },
        [](HxMainParceliaSettings& s) { s.Cellsize += 0.5; },
        [](HxMainParceliaSettings& s) { s.XllCoordinate += 0.5; },
        [](HxMainParceliaSettings& s) { s.YllCoordinate += 0.5; },
        [](HxMainParceliaSettings& s) { s.IterationMode++; },
        [](HxMainParceliaSettings& s) { s.MaxAvgDiffDemandAllowed += 0.5; },
        [](HxMainParceliaSettings& s) { s.MaxIndividualDiffDemandAllowed += 0.5; },
        [](HxMainParceliaSettings& s) { s.StartYear++; },
        [](HxMainParceliaSettings& s) { s.EndYear++; },
        [](HxMainParceliaSettings& s) { s.OutputType++; },
        [](HxMainParceliaSettings& s) { s.RegionSpecificRegressionChoice++; },
        [](HxMainParceliaSettings& s) { s.InitLandUseHistory++; },
        [](HxMainParceliaSettings& s) { s.InitLandUseHistoryYears++; },
        [](HxMainParceliaSettings& s) { s.NeighbourhoodCalculationMode++; },
        [](HxMainParceliaSettings& s) { s.StartAge++; },
        [](HxMainParceliaSettings& s) { s.NeighbourhoodFunctionsEnabled++; },
        [](HxMainParceliaSettings& s) { s.LocationSpecificAddition++; },
        [](HxMainParceliaSettings& s) { s.DynamicLusmatrix++; },
        [](HxMainParceliaSettings& s) { s.WriteOutputs = !s.WriteOutputs; },
        [](HxMainParceliaSettings& s) { s.Seed++; },
        [](HxMainParceliaSettings& s) { s.LusConvMap += "x"; },
        [](HxMainParceliaSettings& s) { s.LusConvMap = "conv map.as"; },
    };
    // Each round begins from a new copy of base, so changes do not add up. Both operand orders are
    // tried to catch a comparison that is not symmetric, and the index in the message identifies
    // the entry.
    for (std::size_t i = 0; i < changes.size(); ++i)
    {
        HxMainParceliaSettings changed = base;
        changes[i](changed);
        EXPECT_FALSE(base == changed) << "change " << i;
        EXPECT_FALSE(changed == base) << "change " << i;
    }

    // NaN is unequal to itself, so a record holding one is unequal to its copy and even to itself.
    // An equality operator that compared bytes or returned early for the same address would break
    // this.
    HxMainParceliaSettings withNaN = base;
    withNaN.Cellsize = std::numeric_limits<double>::quiet_NaN();
    const HxMainParceliaSettings copy = withNaN;
    EXPECT_FALSE(withNaN == copy);
    EXPECT_FALSE(withNaN == withNaN);
}

// Assigning a string replaces the name only, whereas copying or assigning a whole record takes the
// legend along too.
TEST(HxLandSystemService, NameConstructionAndAssignmentKeepTheLegend)
{
    HxLandSystemService empty;
    EXPECT_EQ("", empty.Name);
    EXPECT_EQ("", empty.Legend);

    HxLandSystemService forest("Forest");
    EXPECT_EQ("Forest", forest.Name);
    EXPECT_EQ("", forest.Legend);
    forest.Legend = "green";
    // Assignment from a string must return the object itself, not a copy, so the address of the
    // result is compared with that of forest.
    HxLandSystemService& self = (forest = std::string("Woodland"));
    EXPECT_EQ(&forest, &self);
    EXPECT_EQ("Woodland", forest.Name);
    EXPECT_EQ("green", forest.Legend);

    HxLandSystemService copy(forest);
    HxLandSystemService assigned;
    assigned = forest;
    for (const HxLandSystemService* s : {&copy, &assigned})
    {
        EXPECT_EQ("Woodland", s->Name);
        EXPECT_EQ("green", s->Legend);
    }
}

// Lists nest three levels: a vector element, one elem for each item, and inside it an element
// named after the record. Reading expects the same nesting.
TEST(HxLandSystemService, ListStoredAsElemWithRecordElement)
{
    XmlDocument doc;
    DOMElement* element = doc.AddChild(doc.Root(), "LandSystemServices");
    std::vector<HxLandSystemService> services{HxLandSystemService("Forest"), HxLandSystemService("Crops")};
    services[0].Legend = "1 0 128 0";
    ASSERT_TRUE(OnWrite(element, services));
    // The empty legend of Crops still gets its element, written with an opening and a closing tag,
    // so the member is present when the record is read.
    EXPECT_EQ(
        "<root><LandSystemServices><vector>"
        "<elem><LandSystemService><Name>Forest</Name><Legend>1 0 128 0</Legend></LandSystemService></elem>"
        "<elem><LandSystemService><Name>Crops</Name><Legend></Legend></LandSystemService></elem>"
        "</vector></LandSystemServices></root>",
        doc.Serialise());

    std::vector<HxLandSystemService> read;
    ASSERT_TRUE(OnRead(element, read));
    ASSERT_EQ(2u, read.size());
    EXPECT_EQ("Forest", read[0].Name);
    EXPECT_EQ("1 0 128 0", read[0].Legend);
    EXPECT_EQ("Crops", read[1].Name);
    EXPECT_EQ("", read[1].Legend);

    // An item without its record element fails the list; the items before it stay.
    DOMElement* broken = doc.AddChild(doc.Root(), "Broken");
    DOMElement* vector = doc.AddChild(broken, "vector");
    // The first item is complete, while the second has a Name placed directly in elem without a
    // LandSystemService around it.
    OnWrite(doc.AddChild(vector, "elem"), services[0]);
    doc.AddChild(doc.AddChild(vector, "elem"), "Name", "loose");
    EXPECT_FALSE(OnRead(broken, read));
    // The vector held two items from the earlier read. One remaining item shows that a failing
    // read replaces the old contents instead of keeping or extending them.
    ASSERT_EQ(1u, read.size());
    EXPECT_EQ("Forest", read[0].Name);
}

// An empty fixture that lets GoogleTest run the tests below once for each layer type. The three
// types share member names, which is what allows a single test body to serve them.
template <class Layer> class LayerRecord : public ::testing::Test
{
};

// Gives the element name expected for a layer type. The general template has no body, so a type
// added to the list without its own specialisation fails when the program is linked.
template <class Layer> const char* RecordName();
template <> const char* RecordName<HxSuitabilityLayer>()
{
    return "SuitabilityLayer";
}
template <> const char* RecordName<HxExclusionLayer>()
{
    return "ExclusionLayer";
}
template <> const char* RecordName<HxAreaRestrictionLayer>()
{
    return "AreaRestrictionLayer";
}

using LayerTypes = ::testing::Types<HxSuitabilityLayer, HxExclusionLayer, HxAreaRestrictionLayer>;
// Binds the type list to the fixture, and has to come before the first TYPED_TEST that uses it.
TYPED_TEST_SUITE(LayerRecord, LayerTypes);

// A new layer refers to no file for either its map or its legend. Copies are made while the legend
// is still unset, so that state has to be carried over just like the values.
TYPED_TEST(LayerRecord, StartsWithoutFilesAndCopiesMemberWise)
{
    TypeParam layer;
    EXPECT_TRUE(layer.Filename.IsNoFile());
    EXPECT_TRUE(layer.Legend.IsNoFile());
    EXPECT_EQ("", layer.Name);

    layer.Filename = "/proj/maps/soil.asc";
    layer.Name = "Soil";
    TypeParam copy(layer);
    TypeParam assigned;
    assigned = layer;
    for (const TypeParam* l : {&copy, &assigned})
    {
        EXPECT_EQ("/proj/maps/soil.asc", l->Filename.GetString());
        EXPECT_TRUE(l->Legend.IsNoFile());
        EXPECT_EQ("Soil", l->Name);
    }
}

// File names are stored relative to the directory of the project file and become absolute again on
// reading. In the XML the name stands between the two file names.
TYPED_TEST(LayerRecord, FileNamesRelativeToTheProjectAndInFilenameNameLegendOrder)
{
    // The document's path sets the base directory, /proj. A map below it is stored as
    // maps/soil.asc, while /data/slope.asc needs a step up and becomes ../data/slope.asc.
    XmlDocument doc("LandweaveSimulation", "/proj/model.weaveproj");
    DOMElement* element = doc.AddChild(doc.Root(), "Layers");
    std::vector<TypeParam> layers(2);
    layers[0].Filename = "/proj/maps/soil.asc";
    layers[0].Legend = "/proj/Legends/soil.txt";
    layers[0].Name = "Soil";
    layers[1].Filename = "/data/slope.asc";
    layers[1].Name = "Slope";
    ASSERT_TRUE(OnWrite(element, layers));

    const std::string record = RecordName<TypeParam>();
    EXPECT_EQ("<LandweaveSimulation><Layers><vector>"
              "<elem><" +
                  record +
                  "><Filename>maps/soil.asc</Filename><Name>Soil</Name>"
                  "<Legend>Legends/soil.txt</Legend></" +
                  record +
                  "></elem>"
                  "<elem><" +
                  record +
                  "><Filename>../data/slope.asc</Filename><Name>Slope</Name>"
                  "<Legend>no_file</Legend></" +
                  record +
                  "></elem>"
                  "</vector></Layers></LandweaveSimulation>",
              doc.Serialise());

    std::vector<TypeParam> read;
    ASSERT_TRUE(OnRead(element, read));
    ASSERT_EQ(2u, read.size());
    EXPECT_EQ(HxFileName("/proj/maps/soil.asc"), read[0].Filename);
    EXPECT_EQ(HxFileName("/proj/Legends/soil.txt"), read[0].Legend);
    EXPECT_EQ("Soil", read[0].Name);
    EXPECT_EQ(HxFileName("/data/slope.asc"), read[1].Filename);
    EXPECT_TRUE(read[1].Legend.IsNoFile());

    // A record element of another layer kind is not this kind's.
    DOMElement* own =
        doc.AddChild(doc.Root(), record == "ExclusionLayer" ? "SuitabilityLayer" : "ExclusionLayer");
    // All three members are present and readable, so only the name of the surrounding element can
    // make the read fail.
    doc.AddChild(own, "Filename", "a.asc");
    doc.AddChild(own, "Name", "A");
    doc.AddChild(own, "Legend", "no_file");
    TypeParam other;
    EXPECT_FALSE(OnRead(own, other));
}

// Follows one layer through listing its files and giving them new names. SetExternalFileNames
// returns true when it changed a name, and outside the in-place mode it also copies an existing
// legend file. The steps build on each other, since each starts from the names left by the one
// before.
TYPED_TEST(LayerRecord, ListsItsMapAndItsLegendAndTakesNewNames)
{
    using LandweaveLib::File::HxFileNameCollection;
    LandweaveTest::TempDir dir;
    TypeParam layer;
    layer.Name = "Soil";
    // A layer without files lists its map only: the row of a file never set.
    HxFileNameCollection files = GetExternalFileNames(layer);
    ASSERT_EQ(1, files.GetCount());
    EXPECT_EQ("map", files.GetDescription(0));
    EXPECT_TRUE(files.GetFileName(0).IsNoFile());

    layer.Filename = HxFileName(dir.File("maps/soil.asc"));
    layer.Legend = HxFileName(dir.File("Legends/Soil.txt"));
    // Only the legend is created on disk. The map is listed although its file does not exist, so
    // listing relies on the names held by the layer.
    LandweaveTest::WriteTextFile(dir.File("Legends/Soil.txt"), "the legend");
    files = GetExternalFileNames(layer);
    ASSERT_EQ(2, files.GetCount());
    EXPECT_EQ("map", files.GetDescription(0));
    EXPECT_EQ(layer.Filename, files.GetFileName(0));
    EXPECT_EQ("legend", files.GetDescription(1));
    EXPECT_EQ(layer.Legend, files.GetFileName(1));

    // The legend alone: copied byte for byte to its new name, the map untouched.
    EXPECT_TRUE(
        SetExternalFileNames(HxFileNameCollection("legend", HxFileName(dir.File("new/Soil.txt"))), layer));
    // The directory new is not created by the test, so the call has to make it before copying. The
    // old legend file must still be there afterwards, because this is a copy and not a move.
    EXPECT_EQ(HxFileName(dir.File("new/Soil.txt")), layer.Legend);
    EXPECT_EQ(HxFileName(dir.File("maps/soil.asc")), layer.Filename);
    EXPECT_EQ("the legend", LandweaveTest::ReadTextFile(dir.File("new/Soil.txt")));
    EXPECT_EQ("the legend", LandweaveTest::ReadTextFile(dir.File("Legends/Soil.txt")));
    // The same names again, and names of no file, change nothing.
    EXPECT_FALSE(SetExternalFileNames(GetExternalFileNames(layer), layer));
    EXPECT_FALSE(SetExternalFileNames(HxFileNameCollection("legend", HxFileName()), layer));

    // In place: only the names, nothing written, also for a legend that does not exist.
    HxFileNameCollection back("map", HxFileName(dir.File("elsewhere/soil.asc")));
    back.AddItem("legend", HxFileName(dir.File("elsewhere/Soil.txt")));
    // The flag has to be set before the collection is passed on, as it decides whether files are
    // copied or only names are replaced.
    back.SetInPlace(true);
    EXPECT_TRUE(SetExternalFileNames(back, layer));
    EXPECT_EQ(HxFileName(dir.File("elsewhere/soil.asc")), layer.Filename);
    EXPECT_EQ(HxFileName(dir.File("elsewhere/Soil.txt")), layer.Legend);
    // The target directory must not appear either, so in-place mode leaves the disk alone
    // entirely.
    EXPECT_FALSE(boost::filesystem::exists(dir.File("elsewhere")));
    // A legend file that does not exist has nothing to carry: it only gives its name.
    EXPECT_TRUE(
        SetExternalFileNames(HxFileNameCollection("legend", HxFileName(dir.File("third/Soil.txt"))), layer));
    EXPECT_EQ(HxFileName(dir.File("third/Soil.txt")), layer.Legend);
    EXPECT_FALSE(boost::filesystem::exists(dir.File("third")));

    // A legend that cannot be copied raises the copy's error and keeps its name.
    layer.Legend = HxFileName(dir.File("Legends/Soil.txt"));
    // A regular file stands where the target path needs a directory, so the copy is bound to fail.
    LandweaveTest::WriteTextFile(dir.File("blocker"), "a file");
    // The exception is caught by hand because its text is checked too. ADD_FAILURE reports the
    // case where the call returns normally.
    try
    {
        SetExternalFileNames(HxFileNameCollection("legend", HxFileName(dir.File("blocker/Soil.txt"))), layer);
        ADD_FAILURE() << "no error";
    }
    catch (const std::exception& error)
    {
        // Searching backwards from position 0 can only match at the start, so this tests for a
        // prefix. What follows the colon is left open, and is printed if the check fails.
        EXPECT_EQ(std::string(error.what())
                      .rfind("Failed copying " + dir.File("Legends/Soil.txt") + " to " +
                                 dir.File("blocker/Soil.txt") + ": ",
                             0),
                  0u)
            << error.what();
    }
    EXPECT_EQ(HxFileName(dir.File("Legends/Soil.txt")), layer.Legend);
}

// The four plain members belong to the record element, but the suitability flags are written
// separately. In an element named SampleSettings they follow the members inside it; in any other
// element they become a sibling of the SampleSettings child.
TEST(HxSampleSettings, StoredWithTheFlagsBesideTheRecordElement)
{
    HxSampleSettings sample;
    EXPECT_TRUE(sample.SuitabilityMaps.empty());
    sample.PctObservations = 30;
    sample.SampleDistance = 2;
    sample.ExcludeNoData = true;
    sample.BalancedSample = false;
    sample.SuitabilityMaps = {true, false, true};

    XmlDocument doc;
    DOMElement* own = doc.AddChild(doc.Root(), "SampleSettings");
    ASSERT_TRUE(OnWrite(own, sample));
    DOMElement* value = doc.AddChild(doc.Root(), "value");
    ASSERT_TRUE(OnWrite(value, sample));
    // The two pieces are kept apart because the expected text joins them differently: members then
    // flags for the first form, with the closing record tag between them for the second.
    const std::string members = "<PctObservations>30</PctObservations><SampleDistance>2</SampleDistance>"
                                "<ExcludeNoData>1</ExcludeNoData><BalancedSample>0</BalancedSample>";
    const std::string flags =
        "<SuitabilityMaps><vector><elem>1</elem><elem>0</elem><elem>1</elem></vector></SuitabilityMaps>";
    EXPECT_EQ("<root><SampleSettings>" + members + flags +
                  "</SampleSettings>"
                  "<value><SampleSettings>" +
                  members + "</SampleSettings>" + flags + "</value></root>",
              doc.Serialise());

    // Both layouts must read back to the same sample, including the order of the flags, since
    // their position is all that tells them apart.
    for (const DOMElement* element : {own, value})
    {
        HxSampleSettings read;
        ASSERT_TRUE(OnRead(element, read));
        EXPECT_EQ(30, read.PctObservations);
        EXPECT_EQ(2, read.SampleDistance);
        EXPECT_TRUE(read.ExcludeNoData);
        EXPECT_FALSE(read.BalancedSample);
        EXPECT_EQ(sample.SuitabilityMaps, read.SuitabilityMaps);

        HxSampleSettings copy(read), assigned;
        assigned = read;
        EXPECT_EQ(sample.SuitabilityMaps, copy.SuitabilityMaps);
        EXPECT_EQ(30, assigned.PctObservations);
    }
}

// Separates an empty selection, which is valid and stored as an empty vector element, from a
// missing one, which makes the read fail.
TEST(HxSampleSettings, EmptySelectionAndMissingOrBadParts)
{
    XmlDocument doc;
    HxSampleSettings sample;
    sample.PctObservations = 10;
    DOMElement* empty = doc.AddChild(doc.Root(), "SampleSettings");
    ASSERT_TRUE(OnWrite(empty, sample));
    const DOMElement* flags = Child(empty, "SuitabilityMaps");
    ASSERT_NE(nullptr, flags);
    ASSERT_EQ(std::vector<std::string>{"vector"}, ChildNames(flags));
    EXPECT_EQ(nullptr, Child(flags, "vector")->getFirstChild());
    HxSampleSettings read;
    // A flag is put in first, so an empty result proves that reading clears the old selection.
    read.SuitabilityMaps = {true};
    ASSERT_TRUE(OnRead(empty, read));
    EXPECT_TRUE(read.SuitabilityMaps.empty());

    // The four members alone do not make a sample.
    DOMElement* noFlags = doc.AddChild(doc.Root(), "SampleSettings");
    doc.AddChild(noFlags, "PctObservations", "5");
    doc.AddChild(noFlags, "SampleDistance", "1");
    doc.AddChild(noFlags, "ExcludeNoData", "0");
    doc.AddChild(noFlags, "BalancedSample", "1");
    EXPECT_FALSE(OnRead(noFlags, read));

    // A bad member fails before the flags are touched.
    DOMElement* badMember = doc.AddChild(doc.Root(), "SampleSettings");
    doc.AddChild(badMember, "PctObservations", "5");
    doc.AddChild(badMember, "SampleDistance", "1");
    doc.AddChild(badMember, "ExcludeNoData", "no");
    doc.AddChild(badMember, "BalancedSample", "1");
    // These flags are readable, so the failure comes from the text no in ExcludeNoData. The
    // selection held before the call, a single false, has to survive.
    OnWrite(doc.AddChild(badMember, "SuitabilityMaps"), std::vector<bool>{true, true});
    read.SuitabilityMaps = {false};
    EXPECT_FALSE(OnRead(badMember, read));
    EXPECT_EQ(std::vector<bool>{false}, read.SuitabilityMaps);

    EXPECT_FALSE(OnRead(nullptr, read));
    EXPECT_FALSE(OnWrite(nullptr, read));
}

// Writes four kinds of settings into one project file, saves it, and reads them back through a
// second file object. Values are picked to compare exactly after being turned into text.
TEST(HxParceliaSettings, RoundTripThroughAProjectFile)
{
    // Xerces must be initialised before its DOM is used, and this test works through HxXmlFile
    // without creating an XmlDocument.
    LandweaveTest::EnsureXmlPlatform();
    LandweaveTest::TempDir dir;
    const std::string file = dir.File("model.weaveproj");
    HxMainParceliaSettings main = SampleMainSettings();
    main.LusConvMap.clear();
    // A quarter is exact in both binary and decimal, so the record can be compared with ==
    // afterwards, which one third would not allow.
    main.MaxIndividualDiffDemandAllowed = 0.25;
    std::vector<HxSuitabilityLayer> layers(1);
    layers[0].Filename = dir.File("maps/soil.asc");
    layers[0].Name = "Soil";
    HxSampleSettings sample;
    sample.PctObservations = 50;
    sample.SuitabilityMaps = {true};
    // The spaces around the name must survive saving and parsing.
    std::vector<HxLandSystemService> services{HxLandSystemService(" Forest ")};
    {
        // The inner scope ends the life of the writing object before the file is opened again, so
        // the second half depends on what was saved.
        LandweaveLib::IO::HxXmlFile xml;
        ASSERT_TRUE(xml.NewFile(HxFileName(file), "LandweaveSimulation", ""));
        DOMElement* root = xml.GetRoot();
        auto add = [&](const char* name)
        {
            return LandweaveSDK::XMLValueIO::AppendChildElement(root, name);
        };
        ASSERT_TRUE(OnWrite(add("MainSettings"), main));
        ASSERT_TRUE(OnWrite(add("SuitabilityLayers"), layers));
        ASSERT_TRUE(OnWrite(add("SampleSettings"), sample));
        ASSERT_TRUE(OnWrite(add("LandSystemServices"), services));
        ASSERT_TRUE(xml.SaveFile());
    }
    // The map lies below the directory of the project file, so the saved text must hold the
    // relative name and not the temporary directory.
    EXPECT_NE(std::string::npos,
              LandweaveTest::ReadTextFile(file).find("<Filename>maps/soil.asc</Filename>"));

    LandweaveLib::IO::HxXmlFile xml;
    std::string error;
    ASSERT_TRUE(xml.OpenFile(HxFileName(file), &error)) << error;
    const DOMElement* root = xml.GetRoot();
    HxMainParceliaSettings mainBack;
    // The stored value is empty, so this text has to be overwritten; a reader that skipped empty
    // elements would leave it in place.
    mainBack.LusConvMap = "stale";
    ASSERT_TRUE(OnRead(Child(root, "MainSettings"), mainBack));
    EXPECT_TRUE(mainBack == main);
    std::vector<HxSuitabilityLayer> layersBack;
    ASSERT_TRUE(OnRead(Child(root, "SuitabilityLayers"), layersBack));
    ASSERT_EQ(1u, layersBack.size());
    EXPECT_EQ(HxFileName(dir.File("maps/soil.asc")), layersBack[0].Filename);
    EXPECT_TRUE(layersBack[0].Legend.IsNoFile());
    HxSampleSettings sampleBack;
    ASSERT_TRUE(OnRead(Child(root, "SampleSettings"), sampleBack));
    EXPECT_EQ(50, sampleBack.PctObservations);
    EXPECT_EQ(std::vector<bool>{true}, sampleBack.SuitabilityMaps);
    std::vector<HxLandSystemService> servicesBack;
    ASSERT_TRUE(OnRead(Child(root, "LandSystemServices"), servicesBack));
    ASSERT_EQ(1u, servicesBack.size());
    EXPECT_EQ(" Forest ", servicesBack[0].Name);
    EXPECT_EQ("", servicesBack[0].Legend);
}

// Loads the model library at run time and looks up constructors, destructors and operators by
// their linker names. Code built separately can link against these only if the library really
// emits and exports them.
TEST(HxParceliaSettings, SpecialMembersAreExportedByTheModelLibrary)
{
    const boost::filesystem::path library(LANDWEAVE_PARCELIA_MODEL_LIBRARY);
    EXPECT_EQ("ParceliaModel.so", library.filename().string());
    // RTLD_NOW resolves undefined functions while loading, so an unresolved one fails here with
    // the text from dlerror. RTLD_LOCAL keeps the symbols out of later lookups by other libraries.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, handle) << dlerror();
    // The names follow the Itanium C++ mangling: C1 marks a constructor, D1 a destructor, aS an
    // assignment and eq an equality operator. The number before a class name is its length, 19 for
    // HxLandSystemService, so renaming a class changes both. The string parameters carry the
    // __cxx11 namespace of libstdc++, which ties the list to that library's newer string type.
    const char* const symbols[] = {
        "_ZN8Parcelia19HxLandSystemServiceC1Ev",
        "_ZN8Parcelia19HxLandSystemServiceC1ERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE",
        "_ZN8Parcelia19HxLandSystemServiceC1ERKS0_",
        "_ZN8Parcelia19HxLandSystemServiceD1Ev",
        "_ZN8Parcelia19HxLandSystemServiceaSERKS0_",
        "_ZN8Parcelia19HxLandSystemServiceaSERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE",
        "_ZN8Parcelia18HxSuitabilityLayerC1Ev",
        "_ZN8Parcelia18HxSuitabilityLayerC1ERKS0_",
        "_ZN8Parcelia18HxSuitabilityLayerD1Ev",
        "_ZN8Parcelia18HxSuitabilityLayeraSERKS0_",
        "_ZN8Parcelia16HxExclusionLayerC1Ev",
        "_ZN8Parcelia16HxExclusionLayerC1ERKS0_",
        "_ZN8Parcelia16HxExclusionLayerD1Ev",
        "_ZN8Parcelia16HxExclusionLayeraSERKS0_",
        "_ZN8Parcelia22HxAreaRestrictionLayerC1Ev",
        "_ZN8Parcelia22HxAreaRestrictionLayerC1ERKS0_",
        "_ZN8Parcelia22HxAreaRestrictionLayerD1Ev",
        "_ZN8Parcelia22HxAreaRestrictionLayeraSERKS0_",
        "_ZN8Parcelia16HxSampleSettingsC1Ev",
        "_ZN8Parcelia16HxSampleSettingsC1ERKS0_",
        "_ZN8Parcelia16HxSampleSettingsD1Ev",
        "_ZN8Parcelia16HxSampleSettingsaSERKS0_",
        "_ZNK8Parcelia22HxMainParceliaSettingseqERKS0_",
    };
    // EXPECT lets the loop continue after a failure, so one run names all the missing symbols.
    for (const char* symbol : symbols)
        EXPECT_NE(nullptr, dlsym(handle, symbol)) << symbol;
    dlclose(handle);
}

} // namespace HxParceliaSettingsTests
