/*
 * Exercises the helpers that read and write a record as named child elements, using a small Probe
 * record. A reader or writer is set up with an element and a record name, and each member object
 * then transfers one value through it. Failures collect in that shared object: its success flag
 * drops and stays down, while its error text is replaced by each later failure. The tests check
 * layout, lookup by name, and that work goes on after a member fails.
 */
#include "LandweaveSDK/HxXMLStructIO.h"

#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace HxXMLStructIOTests
{

using LandweaveLib::File::HxFileName;
using LandweaveTest::XmlDocument;
using xercesc::DOMElement;

// A member type whose writing can be made to fail; in a namespace of its own, so that its overload
// hides no other.
namespace TestMembers
{
// Writable by default, so a test that does not care about failure can leave it alone.
struct Unwritable
{
    bool writable = true;
};

// When writing is refused, the && stops before anything is put into the element. Otherwise the
// value 1 is stored through the global overload; the leading :: is needed because this function
// hides the global ones inside its namespace.
bool OnWrite(DOMElement* element, const Unwritable& value)
{
    return value.writable && ::OnWrite(element, 1);
}
} // namespace TestMembers

using TestMembers::Unwritable;

namespace
{

// A record of every member type in use, read and written as the plug-ins' records are.
struct Probe
{
    int Count = 0;
    double Ratio = 0;
    bool Flag = false;
    std::string Label;
    HxFileName File;
};

// Carries the outcome out of the helpers, whose reader or writer is gone once they return.
struct ProbeResult
{
    bool ok;
    std::string error;
};

// Reads the members in a fixed order with File last. The order matters to the tests, because the
// error text names the last member that failed.
ProbeResult ReadProbe(const DOMElement* element, Probe& value)
{
    HxXMLStructReader reader(element, "Probe");
    const bool read = ReadXMLStructMembers(
        reader, MakeXMLStructMember("Count", value.Count), MakeXMLStructMember("Ratio", value.Ratio),
        MakeXMLStructMember("Flag", value.Flag), MakeXMLStructMember("Label", value.Label),
        MakeXMLStructMember("File", value.File));
    return {read, reader.m_ErrorText};
}

// Extra is written second, so when it fails there are members on both sides to show what happens
// before and after. ReadProbe does not ask for it, and its element is then simply ignored.
ProbeResult WriteProbe(DOMElement* element, const Probe& value, const Unwritable& extra = Unwritable())
{
    HxXMLStructWriter writer(element, "Probe");
    const bool written = WriteXMLStructMembers(
        writer, MakeXMLStructMember("Count", value.Count), MakeXMLStructMember("Extra", extra),
        MakeXMLStructMember("Ratio", value.Ratio), MakeXMLStructMember("Flag", value.Flag),
        MakeXMLStructMember("Label", value.Label), MakeXMLStructMember("File", value.File));
    return {written, writer.m_ErrorText};
}

// Every value differs from the defaults of Probe, so a member that was not transferred is noticed.
Probe Sample()
{
    Probe p;
    p.Count = 42;
    p.Ratio = 0.25;
    p.Flag = true;
    p.Label = " a label ";
    p.File = "/proj/maps/land.asc";
    return p;
}

// Fills a "Probe" element with members given as (name, text) pairs, in the given order.
DOMElement* ProbeElement(XmlDocument& doc, DOMElement* parent,
                         const std::vector<std::pair<std::string, std::string>>& members)
{
    // Members are added one by one without merging, so a test can repeat a name, leave one out or
    // add an unknown one.
    DOMElement* record = doc.AddChild(parent, "Probe");
    for (const auto& member : members)
        doc.AddChild(record, member.first, member.second);
    return record;
}

} // namespace

// An element already called Probe takes the members itself, while elem gets a Probe child around
// them. The file is stored relative to /proj and comes back absolute.
TEST(HxXMLStructIO, WritesMembersInCallOrderIntoTheRecordElement)
{
    XmlDocument doc("root", "/proj/p.weaveproj");
    DOMElement* own = doc.AddChild(doc.Root(), "Probe");
    ASSERT_TRUE(WriteProbe(own, Sample()).ok);
    DOMElement* elem = doc.AddChild(doc.Root(), "elem");
    ASSERT_TRUE(WriteProbe(elem, Sample()).ok);

    const std::string members = "<Count>42</Count><Extra>1</Extra><Ratio>0.25</Ratio><Flag>1</Flag>"
                                "<Label> a label </Label><File>maps/land.asc</File>";
    EXPECT_EQ("<root><Probe>" + members + "</Probe><elem><Probe>" + members + "</Probe></elem></root>",
              doc.Serialise());

    Probe fromOwn, fromElem;
    ASSERT_TRUE(ReadProbe(own, fromOwn).ok);
    ASSERT_TRUE(ReadProbe(elem, fromElem).ok);
    for (const Probe* p : {&fromOwn, &fromElem})
    {
        EXPECT_EQ(42, p->Count);
        EXPECT_EQ(0.25, p->Ratio);
        EXPECT_TRUE(p->Flag);
        EXPECT_EQ(" a label ", p->Label);
        EXPECT_EQ("/proj/maps/land.asc", p->File.GetString());
    }
}

TEST(HxXMLStructIO, ReadingFindsMembersByNameWhateverTheOrder)
{
    XmlDocument doc;
    DOMElement* reordered = ProbeElement(doc, doc.Root(),
                                         {{"File", "no_file"},
                                          {"Unknown", "x"},
                                          {"Label", "second"},
                                          {"Flag", "0"},
                                          {"Count", "7"},
                                          {"Count", "8"},
                                          {"Label", "third"},
                                          {"Ratio", "1e-3"}});
    // Starting from filled values shows that each one is really replaced, for instance Flag from
    // true to false and the file name to no file.
    Probe p = Sample();
    const ProbeResult result = ReadProbe(reordered, p);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ("", result.error);
    EXPECT_EQ(7, p.Count); // the first of two
    EXPECT_EQ(0.001, p.Ratio);
    EXPECT_FALSE(p.Flag);
    EXPECT_EQ("second", p.Label);
    EXPECT_TRUE(p.File.IsNoFile());
}

TEST(HxXMLStructIO, AFailingMemberDoesNotStopTheOthersAndTheLastFailureIsReported)
{
    XmlDocument doc;
    DOMElement* oneBad = ProbeElement(
        doc, doc.Root(),
        {{"Count", "many"}, {"Ratio", "2.5"}, {"Flag", "1"}, {"Label", "read"}, {"File", "no_file"}});
    Probe p;
    ProbeResult result = ReadProbe(oneBad, p);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ("Failed to read Count", result.error);
    EXPECT_EQ(2.5, p.Ratio);
    EXPECT_TRUE(p.Flag);
    EXPECT_EQ("read", p.Label);

    // Count, Flag and the absent Label fail in that order, each replacing the error text, and File
    // then succeeds without clearing it.
    DOMElement* twoBad =
        ProbeElement(doc, doc.Root(), {{"Count", "x"}, {"Ratio", "1"}, {"Flag", "yes"}, {"File", "no_file"}});
    result = ReadProbe(twoBad, p);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ("Failed to read Label", result.error); // the missing Label comes after the bad Flag
}

// An element that neither is a Probe nor contains one counts as having no record, just like a null
// pointer. Its loose Count of 1 must not be picked up, so the value stays 42.
TEST(HxXMLStructIO, NoRecordElementFailsEveryMember)
{
    XmlDocument doc;
    DOMElement* unrelated = doc.AddChild(doc.Root(), "Other");
    doc.AddChild(unrelated, "Count", "1");
    Probe p = Sample();
    for (const DOMElement* element :
         {static_cast<const DOMElement*>(unrelated), static_cast<const DOMElement*>(nullptr)})
    {
        const ProbeResult result = ReadProbe(element, p);
        EXPECT_FALSE(result.ok);
        // Every member is still tried, so the text names File, the last in the order.
        EXPECT_EQ("Failed to read File", result.error);
    }
    EXPECT_EQ(42, p.Count);

    const ProbeResult written = WriteProbe(nullptr, Sample());
    EXPECT_FALSE(written.ok);
    EXPECT_EQ("Failed to write File", written.error);
}

// The element for a member is created before its value is written and is not removed on failure,
// which leaves an empty Extra between its neighbours. This document has no project path, so the
// file name stays absolute.
TEST(HxXMLStructIO, AFailedWriteLeavesTheMembersElementAndGoesOn)
{
    XmlDocument doc;
    DOMElement* record = doc.AddChild(doc.Root(), "Probe");
    Unwritable extra;
    extra.writable = false;
    const ProbeResult result = WriteProbe(record, Sample(), extra);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ("Failed to write Extra", result.error);
    EXPECT_EQ("<root><Probe><Count>42</Count><Extra/><Ratio>0.25</Ratio><Flag>1</Flag>"
              "<Label> a label </Label><File>/proj/maps/land.asc</File></Probe></root>",
              doc.Serialise());
}

// Drives the member objects by hand to show the steps behind the grouped calls: make a member,
// bind it with SetIO, then read.
TEST(HxXMLStructIO, TheBaseHasNoElementsAndTheSuccessFlagNeverComesBack)
{
    HxXMLStructIO io("Probe");
    EXPECT_EQ(nullptr, io.GetReadElement());
    EXPECT_EQ(nullptr, io.GetWriteElement());
    EXPECT_TRUE(io.m_Success);
    EXPECT_EQ("Probe", io.m_RecordName);

    XmlDocument doc;
    DOMElement* record = ProbeElement(doc, doc.Root(), {{"Count", "x"}, {"Flag", "1"}});
    HxXMLStructReader reader(record, "Probe");
    int count = 0;
    bool flag = false;
    auto countMember = MakeXMLStructMember("Count", count);
    auto flagMember = MakeXMLStructMember("Flag", flag);
    EXPECT_FALSE(countMember.Read()); // not bound yet: nothing to report to
    EXPECT_TRUE(reader.m_Success);
    countMember.SetIO(reader);
    flagMember.SetIO(reader);
    // The failed Count lowers the reader's flag, and the successful Flag after it neither raises
    // it nor clears the error text.
    EXPECT_FALSE(countMember.Read());
    EXPECT_TRUE(flagMember.Read());
    EXPECT_FALSE(reader.m_Success);
    EXPECT_EQ("Failed to read Count", reader.m_ErrorText);
    EXPECT_TRUE(flag);
}

} // namespace HxXMLStructIOTests
