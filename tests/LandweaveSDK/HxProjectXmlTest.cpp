/*
 * Moves project values between C++ and XML elements and checks both directions: finding children
 * by exact name, reading element texts and block ids, and the OnRead and OnWrite overloads for
 * flags, date-times and lists of date-times. Each test parses a small document from text or builds
 * one in memory, calls the functions on its elements and compares the returned bool as well as the
 * variable passed in. A failed read returns false, and a single value then stays as it was, so the
 * variable gets a recognisable start value first.
 */
#include "LandweaveSDK/HxProjectXml.h"
#include "LandweaveSDK/HxXMLValueIO.h"
#include "LandweaveLocaleGuard.h"
#include "LandweaveTestSupport.h"
#include "SdkTestXml.h"

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time_io.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <gtest/gtest.h>

#include <locale>

namespace HxProjectXmlTests
{

using boost::gregorian::date;
using boost::posix_time::ptime;
using LandweaveTest::XmlDocument;
using SdkTest::ParsedXml;

TEST(HxProjectXml, FindChildElementTakesTheFirstElementChildOfExactlyThatName)
{
    // Ahead of the match stand a text node, a comment holding the wanted name and an element that
    // differs only in case. A lookup that took the first node or ignored case would therefore not
    // arrive at id 1.
    const ParsedXml xml("<root>text<!--modelSettings--><ModelSettings/><modelSettings id='1'/>"
                        "<modelSettings id='2'/><inner><deep/></inner></root>");
    const xercesc::DOMElement* found = FindChildElement(xml.Root(), "modelSettings");
    ASSERT_NE(nullptr, found);
    EXPECT_EQ("1", GetAttributeText(found, "id"));
    EXPECT_EQ(found, FindChildElement(xml.Root(), std::string("modelSettings")));
    EXPECT_EQ(nullptr, FindChildElement(xml.Root(), "deep")); // children only
    EXPECT_EQ(nullptr, FindChildElement(xml.Root(), "modelsettings"));
    EXPECT_EQ(nullptr, FindChildElement(xml.Root(), static_cast<const char*>(nullptr)));
    EXPECT_EQ(nullptr, FindChildElement(nullptr, "modelSettings"));
    // The value readers use the same lookup.
    EXPECT_EQ(found, LandweaveSDK::XMLValueIO::FindChildElement(xml.Root(), "modelSettings"));
}

TEST(HxProjectXml, ElementAndAttributeTextsAndTheXmlIdOfAStoredBlock)
{
    const ParsedXml xml("<root><a> two words </a><b/><c><x/>after</c>"
                        "<modelBlock name='MB_7'/><modelBlock name='MB_'/><modelBlock name='AB'/>"
                        "<modelBlock name='XY_Land use'/><modelBlock/></root>");
    std::string text = "old";
    EXPECT_TRUE(GetElementText(FindChildElement(xml.Root(), "a"), text));
    EXPECT_EQ(" two words ", text);
    // An element without text is a successful read that empties the string; only a null element
    // fails.
    EXPECT_TRUE(GetElementText(FindChildElement(xml.Root(), "b"), text));
    EXPECT_EQ("", text);
    EXPECT_TRUE(GetElementText(FindChildElement(xml.Root(), "c"), text));
    EXPECT_EQ("", text); // the first child is an element
    EXPECT_FALSE(GetElementText(nullptr, text));
    EXPECT_EQ("", GetAttributeText(xml.Root(), "missing"));

    // The walk covers every sibling after the first modelBlock, which works because nothing else
    // follows it in the document. The prefix need not be MB: XY_Land use gives "Land use". A name
    // with nothing behind the prefix, or no name attribute, gives an empty id and not an error.
    std::vector<std::string> ids;
    for (const xercesc::DOMElement* block = FindChildElement(xml.Root(), "modelBlock"); block != nullptr;
         block = block->getNextElementSibling())
        ids.push_back(GetModelBlockXmlID(block));
    EXPECT_EQ((std::vector<std::string>{"7", "", "", "Land use", ""}), ids);
}

TEST(HxProjectXml, FlagsReadOnlyTheNumbersOneAndZero)
{
    struct Case
    {
        const char* text;
        // What OnRead must return; the value beside it counts only when this is true.
        bool read;
        bool value;
    };
    // White space around the digit is accepted, as in " 1" and "0\n", but other text after it is
    // not. 2 and -1 are numbers and still fail, because a flag is not "anything but zero".
    const Case cases[] = {{"1", true, true},        {"0", true, false},    {" 1", true, true},
                          {"1 rest", false, false}, {"2", false, false},   {"-1", false, false},
                          {"0\n", true, false},     {"1x", false, false},  {"0,0", false, false},
                          {"true", false, false},   {"yes", false, false}, {"", false, false}};
    for (const Case& c : cases)
    {
        // Both start values are needed: with one alone, a failed read that wrote that same value
        // into the variable would go unnoticed.
        for (const bool initial : {false, true})
        {
            XmlDocument doc;
            xercesc::DOMElement* element = doc.AddChild(doc.Root(), "flag", c.text);
            bool value = initial;
            EXPECT_EQ(c.read, OnRead(element, value)) << c.text;
            // A flag that does not read stays as it was.
            EXPECT_EQ(c.read ? c.value : initial, value) << c.text;
        }
    }
    XmlDocument doc;
    bool value = true;
    // This element has no text argument at all, in contrast to the empty text in the table.
    EXPECT_FALSE(OnRead(doc.AddChild(doc.Root(), "empty"), value));
    EXPECT_TRUE(value);
    EXPECT_FALSE(OnRead(static_cast<const xercesc::DOMElement*>(nullptr), value));

    EXPECT_TRUE(OnWrite(doc.AddChild(doc.Root(), "on"), true));
    EXPECT_TRUE(OnWrite(doc.AddChild(doc.Root(), "off"), false));
    EXPECT_EQ("1", XmlDocument::Text(FindChildElement(doc.Root(), "on")));
    EXPECT_EQ("0", XmlDocument::Text(FindChildElement(doc.Root(), "off")));
    EXPECT_FALSE(OnWrite(static_cast<xercesc::DOMElement*>(nullptr), true));
}

TEST(HxProjectXml, DateTimesUseTheStreamFormOfTheDateLibrary)
{
    struct Case
    {
        ptime time;
        const char* text;
    };
    const ptime newYear(date(2010, 1, 1));
    // A fraction of a second is written only where there is one: 250000 microseconds end in
    // .250000, while midnight ends in 00.
    const Case cases[] = {
        {newYear, "2010-Jan-01 00:00:00"},
        {ptime(date(1999, 12, 31), boost::posix_time::hours(23) + boost::posix_time::minutes(59)),
         "1999-Dec-31 23:59:00"},
        {newYear + boost::posix_time::microseconds(250000), "2010-Jan-01 00:00:00.250000"},
        {ptime(), "not-a-date-time"}};
    // A process locale with a decimal comma, digit grouping and its own date form changes nothing.
    std::locale local(std::locale(std::locale::classic(), new LandweaveTest::CommaNumpunct),
                      new boost::posix_time::time_facet("%d.%m.%Y"));
    // Output and input use separate facets, so this one is put on top of the locale that already
    // has the output facet. Without it only the writing half would meet a foreign date form. The
    // locale owns the facet made with new.
    local = std::locale(local, new boost::posix_time::time_input_facet("%d.%m.%Y"));
    {
        const LandweaveTest::LocaleGuard guard(local);
        for (const Case& c : cases)
        {
            XmlDocument doc;
            xercesc::DOMElement* element = doc.AddChild(doc.Root(), "time");
            ASSERT_TRUE(OnWrite(element, c.time));
            EXPECT_EQ(c.text, XmlDocument::Text(element));
            // Starts at a date that is in no row, so a read that returned true without storing
            // anything would show.
            ptime read(date(2000, 6, 6));
            ASSERT_TRUE(OnRead(element, read)) << c.text;
            // The special value is compared by asking both sides what they are, so its row does
            // not rest on how the library treats equality of special values.
            EXPECT_TRUE(read == c.time || (read.is_not_a_date_time() && c.time.is_not_a_date_time()))
                << c.text;
        }
    }

    // The form is strict: a numeric month and 30 February fail just as text that is no date, and
    // the earlier value has to survive each of them.
    for (const char* bad : {"", "garbage", "2010-01-01 00:00:00", "2010-Feb-30 00:00:00"})
    {
        XmlDocument doc;
        const ptime before(date(2000, 6, 6));
        ptime read = before;
        EXPECT_FALSE(OnRead(doc.AddChild(doc.Root(), "time", bad), read)) << bad;
        EXPECT_EQ(before, read) << bad;
    }
    ptime read;
    XmlDocument doc;
    EXPECT_FALSE(OnRead(doc.AddChild(doc.Root(), "missing"), read));
    EXPECT_FALSE(OnRead(FindChildElement(doc.Root(), "absent"), read)); // a missing child is a failed read
}

TEST(HxProjectXml, ListsOfDateTimesAreVectorsOfElems)
{
    const ptime first(date(2010, 1, 1));
    // The third pause lies before the second, so the list must keep the given order and not sort.
    // 2010 has 365 days, which makes the second one 2011-Jan-01.
    const std::vector<ptime> pauses{first, first + boost::posix_time::hours(24 * 365),
                                    first + boost::posix_time::seconds(1) +
                                        boost::posix_time::microseconds(5)};
    XmlDocument doc;
    xercesc::DOMElement* element = doc.AddChild(doc.Root(), "SimulationPauses");
    ASSERT_TRUE(OnWrite(element, pauses));
    EXPECT_EQ(
        "<root><SimulationPauses><vector><elem>2010-Jan-01 00:00:00</elem><elem>2011-Jan-01 00:00:00</elem>"
        "<elem>2010-Jan-01 00:00:01.000005</elem></vector></SimulationPauses></root>",
        doc.Serialise());
    // Starts with one entry, which would remain in front if the read appended.
    std::vector<ptime> read{ptime()};
    ASSERT_TRUE(OnRead(element, read));
    EXPECT_EQ(pauses, read);

    // Other children of "vector" are skipped; only the first "vector" counts; the list is emptied first.
    const ParsedXml xml(
        "<p><vector><elem>2010-Jan-01 00:00:00</elem>text<other>x</other>"
        "<elem>2012-Mar-04 05:06:07</elem></vector><vector><elem>2020-Jan-01 00:00:00</elem></vector></p>");
    ASSERT_TRUE(OnRead(xml.Root(), read));
    EXPECT_EQ((std::vector<ptime>{first, ptime(date(2012, 3, 4), boost::posix_time::hours(5) +
                                                                     boost::posix_time::minutes(6) +
                                                                     boost::posix_time::seconds(7))}),
              read);

    // An item that does not read fails the list and keeps the items before it.
    const ParsedXml bad("<p><vector><elem>2010-Jan-01 00:00:00</elem><elem>soon</elem></vector></p>");
    // The list held two dates before; finding just the first shows that it was emptied and filled
    // up to the failing item.
    EXPECT_FALSE(OnRead(bad.Root(), read));
    EXPECT_EQ(std::vector<ptime>{first}, read);
    // Without a "vector" the list stays as it was.
    const ParsedXml none("<p><elem>2010-Jan-01 00:00:00</elem></p>");
    // The missing "vector" is noticed before the list is emptied, unlike the failing item above.
    EXPECT_FALSE(OnRead(none.Root(), read));
    EXPECT_EQ(std::vector<ptime>{first}, read);
}

} // namespace HxProjectXmlTests
