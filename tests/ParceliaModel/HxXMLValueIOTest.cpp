/*
 * Pins how values pass between C++ variables and XML elements through the overloads of OnRead and
 * OnWrite: numbers, flags, strings, file names and nested lists. The tests build a document in
 * memory, write or read below one of its elements, and compare the value, the text or the
 * serialised document. ReadFrom and WrittenText do this for a single value in a document of its
 * own. The tests of failure messages also depend on a note that outlives the read that left it, so
 * they clear it before the read they want described.
 */
#include "LandweaveSDK/HxXMLValueIO.h"

#include "LandweaveLib/HxXMLString.h"
#include "LandweaveLocaleGuard.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>
#include <xercesc/dom/DOMComment.hpp>
#include <xercesc/dom/DOMNodeList.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace HxXMLValueIOTests
{

using LandweaveLib::File::HxFileName;
using LandweaveLib::XML::HxXMLString;
using LandweaveTest::XmlDocument;
using xercesc::DOMElement;

// An item type whose writing can be made to fail, found by argument-dependent lookup like the
// records of a plug-in. In a namespace of its own, so that its overload hides no other.
namespace TestItems
{
struct Unwritable
{
    // Writable by default, so that a vector of default items differs only where a test switches
    // one off.
    bool writable = true;
};

bool OnWrite(DOMElement* element, const Unwritable& value)
{
    // The flag is tested first, so an unwritable item fails before anything is appended and its
    // element stays empty. The leading :: is needed because an unqualified call would find this
    // function's own name and stop before the global overloads.
    return value.writable && ::OnWrite(element, std::string("ok"));
}
} // namespace TestItems

namespace
{

// Reads a T from an element that holds `text`, or no child at all when `text` is null.
template <class T> bool ReadFrom(const std::string* text, T& value)
{
    XmlDocument doc;
    DOMElement* element = doc.AddChild(doc.Root(), "value", text);
    // The type of `value` selects the overload, so the same helper serves int, bool and double.
    return OnRead(element, value);
}

// Returns the text that `value` leaves in a fresh element. The check for exactly one child makes
// sure that the compared text is all that was written.
template <class T> std::string WrittenText(const T& value)
{
    XmlDocument doc;
    DOMElement* element = doc.AddChild(doc.Root(), "value");
    // EXPECT rather than ASSERT, because the fatal macros of googletest return without a value and
    // so compile only in functions that return void.
    EXPECT_TRUE(OnWrite(element, value));
    EXPECT_EQ(1u, element->getChildNodes()->getLength());
    return XmlDocument::Text(element);
}

void AddComment(XmlDocument& doc, DOMElement* parent, const std::string& text)
{
    // The node is made by the same document that owns `parent`, since DOM refuses to append a node
    // of another document. The temporary HxXMLString lives until the end of the statement, so its
    // characters are there for the whole call.
    parent->appendChild(doc.Doc()->createComment(HxXMLString(text).GetUnicodeForm()));
}

void AddText(XmlDocument& doc, DOMElement* parent, const std::string& text)
{
    parent->appendChild(doc.Doc()->createTextNode(HxXMLString(text).GetUnicodeForm()));
}

} // namespace

// The value is compared only where the read should succeed, so the refused rows say nothing about
// what a failed read leaves in the variable.
TEST(HxXMLValueIO, ScalarTextsReadByStreamExtraction)
{
    struct Case
    {
        const char* text; // null: the element has no child
        bool ok;
        int value;
    };
    // A number is the whole text, white space around it allowed: text after it is refused.
    const Case ints[] = {
        {"12", true, 12},    {"12abc", false, 0},       {"   7", true, 7},    {"-1", true, -1},
        {"+5", true, 5},     {"abc", false, 0},         {"", false, 0},       {" ", false, 0},
        {nullptr, false, 0}, {"99999999999", false, 0}, {" 12abc", false, 0}, {"7 \t\r\n", true, 7},
        {"1.5", false, 0},   {"1 2", false, 0},
    };
    // 99999999999 does not fit an int of 32 bits and is refused, not clamped to the largest one.
    for (const Case& c : ints)
    {
        // A std::string must not be built from a null pointer, so the missing child becomes "" for
        // the message only. ReadFrom still gets null, which keeps "no child" apart from "empty
        // text".
        const std::string text = c.text != nullptr ? c.text : "";
        int value = 0;
        EXPECT_EQ(c.ok, ReadFrom(c.text != nullptr ? &text : nullptr, value)) << "int '" << text << "'";
        if (c.ok)
        {
            EXPECT_EQ(c.value, value) << "int '" << text << "'";
        }
    }

    // Only the numerals 1 and 0 are flags. "10" is refused although it starts with a valid one,
    // and so is the word "true".
    const Case bools[] = {
        {"1", true, 1},      {"0", true, 0},     {" 1", true, 1},  {"1 trailing", false, 0},
        {"true", false, 0},  {"\n0\n", true, 0}, {"1x", false, 0}, {"10", false, 0},
        {"yes", false, 0},   {"2", false, 0},    {"-1", false, 0}, {"", false, 0},
        {nullptr, false, 0},
    };
    for (const Case& c : bools)
    {
        const std::string text = c.text != nullptr ? c.text : "";
        bool value = false;
        EXPECT_EQ(c.ok, ReadFrom(c.text != nullptr ? &text : nullptr, value)) << "bool '" << text << "'";
        if (c.ok)
        {
            EXPECT_EQ(c.value != 0, value) << "bool '" << text << "'";
        }
    }

    struct DoubleCase
    {
        const char* text;
        bool ok;
        double value;
    };
    const DoubleCase doubles[] = {
        {"0.1", true, 0.1},  {"1e-20", true, 1e-20},  {" 2.5xyz", false, 0}, {"-3.25E+2", true, -325.0},
        {"1,5", false, 0},   {"abc", false, 0},       {"", false, 0},        {nullptr, false, 0},
        {"1e400", false, 0}, {"\t2.5 \n", true, 2.5}, {"0x10", false, 0},    {"2.5.1", false, 0},
    };
    // 1e400 lies above the largest double, about 1.8e308, and is refused instead of becoming
    // infinity. Hexadecimal text and a decimal comma are refused too.
    for (const DoubleCase& c : doubles)
    {
        const std::string text = c.text != nullptr ? c.text : "";
        double value = 0;
        EXPECT_EQ(c.ok, ReadFrom(c.text != nullptr ? &text : nullptr, value)) << "double '" << text << "'";
        if (c.ok)
        {
            // An exact comparison is right here: the text and the literal must both give the
            // double nearest to the same decimal number.
            EXPECT_EQ(c.value, value) << "double '" << text << "'";
        }
    }
}

TEST(HxXMLValueIO, ScalarTextsWrittenWithFifteenDigitsAndNoGrouping)
{
    EXPECT_EQ("0.1", WrittenText(0.1));
    EXPECT_EQ("1", WrittenText(1.0));
    EXPECT_EQ("0.333333333333333", WrittenText(1.0 / 3.0));
    EXPECT_EQ("1e-20", WrittenText(1e-20));
    EXPECT_EQ("-2.5", WrittenText(-2.5));
    EXPECT_EQ("1234567.875", WrittenText(1234567.875));
    // 1e15 has sixteen digits before the point, one more than the precision, so it is written with
    // an exponent. An int such as 1234567 is written in full.
    EXPECT_EQ("1e+15", WrittenText(1e15));
    EXPECT_EQ("-1", WrittenText(-1));
    EXPECT_EQ("1234567", WrittenText(1234567));
    EXPECT_EQ("1", WrittenText(true));
    EXPECT_EQ("0", WrittenText(false));

    // Fifteen digits do not hold every double: 0.1 + 0.2 comes back as 0.3.
    double sum = 0.1 + 0.2;
    const std::string text = WrittenText(sum);
    EXPECT_EQ("0.3", text);
    double back = 0;
    ASSERT_TRUE(ReadFrom(&text, back));
    // The sum is about 0.30000000000000004, which differs from 0.3 only in the seventeenth digit,
    // so fifteen digits lose the difference.
    EXPECT_NE(sum, back);
}

TEST(HxXMLValueIO, NumbersIgnoreTheProcessLocale)
{
    // Stays in scope to the end of the test, so that both the writing and the reading below run
    // under it. Text that followed a locale with grouping and a decimal comma could come out as
    // 1.234,5.
    LandweaveTest::LocaleGuard guard;
    EXPECT_EQ("1234.5", WrittenText(1234.5));
    EXPECT_EQ("1234567", WrittenText(1234567));
    const std::string text = "1234.5";
    double value = 0;
    ASSERT_TRUE(ReadFrom(&text, value));
    EXPECT_EQ(1234.5, value);
}

TEST(HxXMLValueIO, NonFiniteDoublesReadBackAsWritten)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double values[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             nan, -nan};
    // NaN is unequal to everything, itself included, so an ordinary comparison would fail even
    // after a correct read. The sign bit is compared separately because isnan does not tell nan
    // from -nan.
    for (double v : values)
    {
        const std::string text = WrittenText(v);
        double back = 0;
        ASSERT_TRUE(ReadFrom(&text, back)) << text;
        if (std::isnan(v))
        {
            EXPECT_TRUE(std::isnan(back)) << text;
            EXPECT_EQ(std::signbit(v), std::signbit(back)) << text;
        }
        else
        {
            EXPECT_EQ(v, back) << text;
        }
    }
}

TEST(HxXMLValueIO, NonFiniteDoublesAreExactlyTheWords)
{
    // The expected outcome is a kind and not a double, because NaN could not be compared with an
    // expected value.
    enum Kind
    {
        Refused,
        PlusInf,
        MinusInf,
        NaN
    };
    const struct
    {
        const char* text;
        Kind kind;
    } cases[] = {
        {"inf", PlusInf},     {"+inf", PlusInf},       {"-inf", MinusInf},    {"INF", PlusInf},
        {"-Inf", MinusInf},   {" inf\n", PlusInf},     {"nan", NaN},          {"NaN", NaN},
        {"-nan", NaN},        {"+NAN", NaN},           {"information", Refused}, {"infinity", Refused},
        {"-infinite", Refused}, {"nancy", Refused},    {"nan(1)", Refused},   {"inf x", Refused},
        {"in", Refused},      {"-", Refused},          {"+-inf", Refused},    {"nope", Refused},
    };
    // The words match in any case with at most one sign before them, and nothing but white space
    // may surround them. The longer forms "infinity" and "nan(1)", which the C library's strtod
    // accepts, are refused here.
    for (const auto& c : cases)
    {
        const std::string text = c.text;
        // 1 is none of the expected results, so a read that reports success without storing
        // anything is caught.
        double value = 1;
        EXPECT_EQ(c.kind != Refused, ReadFrom(&text, value)) << "'" << text << "'";
        switch (c.kind)
        {
        case Refused: break;
        case PlusInf: EXPECT_EQ(std::numeric_limits<double>::infinity(), value) << "'" << text << "'"; break;
        case MinusInf: EXPECT_EQ(-std::numeric_limits<double>::infinity(), value) << "'" << text << "'"; break;
        case NaN: EXPECT_TRUE(std::isnan(value)) << "'" << text << "'"; break;
        }
    }
}

TEST(HxXMLValueIO, StringsKeepTheirTextAndEmptinessAsIs)
{
    XmlDocument doc;
    DOMElement* padded = doc.AddChild(doc.Root(), "padded");
    ASSERT_TRUE(OnWrite(padded, std::string("  two words  ")));
    std::string back;
    ASSERT_TRUE(OnRead(padded, back));
    EXPECT_EQ("  two words  ", back);

    DOMElement* empty = doc.AddChild(doc.Root(), "empty");
    ASSERT_TRUE(OnWrite(empty, std::string()));
    // Even an empty string leaves a text node behind. That is why an empty item in a list is
    // serialised as <elem></elem> and not as <elem/>.
    ASSERT_NE(nullptr, empty->getFirstChild());
    EXPECT_EQ(xercesc::DOMNode::TEXT_NODE, empty->getFirstChild()->getNodeType());
    // The old content proves that the read overwrites the string instead of leaving it alone.
    back = "x";
    ASSERT_TRUE(OnRead(empty, back));
    EXPECT_EQ("", back);

    back = "x";
    // An element without a child reads as an empty string, whereas the number and flag overloads
    // refuse it.
    EXPECT_TRUE(OnRead(doc.AddChild(doc.Root(), "none"), back));
    EXPECT_EQ("", back);

    // The literal is split because a hexadecimal escape takes in every hex digit that follows:
    // without the break, the "c" of "che" would become part of \xA4.
    const std::string unicode = "Waldfl\xC3\xA4"
                                "che \xE2\x82\xAC";
    DOMElement* wide = doc.AddChild(doc.Root(), "wide");
    ASSERT_TRUE(OnWrite(wide, unicode));
    ASSERT_TRUE(OnRead(wide, back));
    EXPECT_EQ(unicode, back);
}

TEST(HxXMLValueIO, OnlyTheFirstChildNodeIsRead)
{
    XmlDocument doc;
    // The comment keeps "12" and "34" apart as two text nodes. The result is 12 and not 1234, so a
    // comment placed inside a number cuts off the rest without an error.
    DOMElement* number = doc.AddChild(doc.Root(), "number", "12");
    AddComment(doc, number, "note");
    AddText(doc, number, "34");
    int value = 0;
    ASSERT_TRUE(OnRead(number, value));
    EXPECT_EQ(12, value);

    DOMElement* text = doc.AddChild(doc.Root(), "text", "first");
    AddComment(doc, text, "note");
    AddText(doc, text, "second");
    std::string s;
    ASSERT_TRUE(OnRead(text, s));
    EXPECT_EQ("first", s);

    DOMElement* commentFirst = doc.AddChild(doc.Root(), "commentFirst");
    AddComment(doc, commentFirst, "7");
    AddText(doc, commentFirst, "8");
    EXPECT_TRUE(OnRead(commentFirst, value)); // a comment's value is its text
    EXPECT_EQ(7, value);

    // The 9 sits one level deeper, in the text of the inner element, and the read does not descend
    // to it.
    DOMElement* elementFirst = doc.AddChild(doc.Root(), "elementFirst");
    doc.AddChild(elementFirst, "inner", "9");
    EXPECT_FALSE(OnRead(elementFirst, value)); // an element has no value
}

TEST(HxXMLValueIO, NullElementIsAFailureNotACrash)
{
    // The variables start with recognisable values. The string and the size of the list are
    // checked afterwards, to show that a null element leaves them as they were.
    int i = 5;
    double d = 2.5;
    bool b = true;
    std::string s = "kept";
    HxFileName f("/a/b.asc");
    std::vector<int> list{1, 2};
    std::vector<bool> flags{true};
    EXPECT_FALSE(OnRead(nullptr, i));
    EXPECT_FALSE(OnRead(nullptr, d));
    EXPECT_FALSE(OnRead(nullptr, b));
    EXPECT_FALSE(OnRead(nullptr, s));
    EXPECT_FALSE(OnRead(nullptr, f));
    EXPECT_FALSE(OnRead(nullptr, list));
    EXPECT_FALSE(OnRead(nullptr, flags));
    EXPECT_EQ("kept", s);
    EXPECT_EQ(2u, list.size());
    EXPECT_FALSE(OnWrite(nullptr, i));
    EXPECT_FALSE(OnWrite(nullptr, d));
    EXPECT_FALSE(OnWrite(nullptr, b));
    EXPECT_FALSE(OnWrite(nullptr, s));
    EXPECT_FALSE(OnWrite(nullptr, f));
    EXPECT_FALSE(OnWrite(nullptr, list));
    EXPECT_FALSE(OnWrite(nullptr, flags));
}

TEST(HxXMLValueIO, FileNamesRelativeToTheDocumentFolder)
{
    // The second argument is the path of the document, and its folder, /proj, is the base against
    // which file names are shortened and resolved.
    XmlDocument doc("LandweaveSimulation", "/proj/run.weaveproj");
    DOMElement* map = doc.AddChild(doc.Root(), "map");
    ASSERT_TRUE(OnWrite(map, HxFileName("/proj/maps/soil.asc")));
    EXPECT_EQ("maps/soil.asc", XmlDocument::Text(map));
    DOMElement* none = doc.AddChild(doc.Root(), "none");
    // "No file" is written as a word of its own, so it cannot be confused with an empty path.
    ASSERT_TRUE(OnWrite(none, HxFileName()));
    EXPECT_EQ("no_file", XmlDocument::Text(none));

    HxFileName back;
    ASSERT_TRUE(OnRead(map, back));
    EXPECT_EQ("/proj/maps/soil.asc", back.GetString());
    // Set to another path first, so that the read of "no_file" has to reset it.
    back = "/elsewhere.asc";
    ASSERT_TRUE(OnRead(none, back));
    EXPECT_TRUE(back.IsNoFile());
    // Backslashes count as separators and ".." is resolved: from /proj, the text ..\shared\dem.asc
    // leads to /shared/dem.asc.
    ASSERT_TRUE(OnRead(doc.AddChild(doc.Root(), "windows", "..\\shared\\dem.asc"), back));
    EXPECT_EQ("/shared/dem.asc", back.GetString());

    // The items of a list go through the same conversion as a single file name, the one without a
    // file included.
    std::vector<HxFileName> files{HxFileName("/proj/a.asc"), HxFileName()};
    DOMElement* list = doc.AddChild(doc.Root(), "list");
    ASSERT_TRUE(OnWrite(list, files));
    std::vector<HxFileName> filesBack;
    ASSERT_TRUE(OnRead(list, filesBack));
    ASSERT_EQ(2u, filesBack.size());
    EXPECT_EQ("/proj/a.asc", filesBack[0].GetString());
    EXPECT_TRUE(filesBack[1].IsNoFile());
}

TEST(HxXMLValueIO, WritingAppendsAfterExistingChildren)
{
    XmlDocument doc;
    DOMElement* element = doc.AddChild(doc.Root(), "value", "old");
    // The new text follows the old instead of replacing it. Since a read takes the first child
    // only, a value written into an element that already has text does not come back.
    ASSERT_TRUE(OnWrite(element, 3));
    EXPECT_EQ("<root><value>old3</value></root>", doc.Serialise());
}

TEST(HxXMLValueIO, ListsAsVectorOfElem)
{
    XmlDocument doc;
    DOMElement* empty = doc.AddChild(doc.Root(), "Empty");
    // An empty list still writes its <vector/>. Without it the list could not be read back,
    // because a missing vector is a failure.
    ASSERT_TRUE(OnWrite(empty, std::vector<double>()));
    DOMElement* elasticity = doc.AddChild(doc.Root(), "ElasticityParameters");
    ASSERT_TRUE(OnWrite(elasticity, std::vector<double>{0.5, 1.0 / 3.0}));
    DOMElement* matrix = doc.AddChild(doc.Root(), "ConversionMatrix");
    // The rows differ in length and one is empty. Each row becomes a vector inside an elem, so no
    // row length has to be stored or shared.
    const std::vector<std::vector<int>> ragged{{1, 2, 3}, {}, {-4}};
    ASSERT_TRUE(OnWrite(matrix, ragged));
    DOMElement* names = doc.AddChild(doc.Root(), "Names");
    const std::vector<std::string> texts{" padded ", "", "plain"};
    ASSERT_TRUE(OnWrite(names, texts));

    EXPECT_EQ("<root><Empty><vector/></Empty>"
              "<ElasticityParameters><vector><elem>0.5</elem><elem>0.333333333333333</elem></vector>"
              "</ElasticityParameters>"
              "<ConversionMatrix><vector>"
              "<elem><vector><elem>1</elem><elem>2</elem><elem>3</elem></vector></elem>"
              "<elem><vector/></elem>"
              "<elem><vector><elem>-4</elem></vector></elem>"
              "</vector></ConversionMatrix>"
              "<Names><vector><elem> padded </elem><elem></elem><elem>plain</elem></vector></Names></root>",
              doc.Serialise());

    // The 9.0 must disappear: reading replaces the content of the list and does not append to it.
    std::vector<double> doubles{9.0};
    ASSERT_TRUE(OnRead(empty, doubles));
    EXPECT_TRUE(doubles.empty());
    ASSERT_TRUE(OnRead(elasticity, doubles));
    // One third comes back with fifteen digits, so it is compared with the shortened number. The
    // extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((std::vector<double>{0.5, 0.333333333333333}), doubles);
    std::vector<std::vector<int>> matrixBack{{7}};
    ASSERT_TRUE(OnRead(matrix, matrixBack));
    EXPECT_EQ(ragged, matrixBack);
    std::vector<std::string> textsBack;
    ASSERT_TRUE(OnRead(names, textsBack));
    EXPECT_EQ(texts, textsBack);
}

TEST(HxXMLValueIO, ListReadingSkipsStrangersAndStopsAtTheFirstBadItem)
{
    XmlDocument doc;
    DOMElement* mixed = doc.AddChild(doc.Root(), "mixed");
    doc.AddChild(mixed, "before", "100"); // not "vector": ignored
    DOMElement* vector = doc.AddChild(mixed, "vector");
    // White space between the items, as in an indented document, is a child node too and must not
    // count as an item.
    AddText(doc, vector, "\n  ");
    doc.AddChild(vector, "elem", "1");
    AddComment(doc, vector, "between");
    // Neither name is an item: "item" is another word, and "Elem" shows that case matters.
    doc.AddChild(vector, "item", "99");
    doc.AddChild(vector, "Elem", "98");
    doc.AddChild(vector, "elem", "2");
    // Only the first vector is read, so the 3 must not turn up in the result.
    DOMElement* second = doc.AddChild(mixed, "vector");
    doc.AddChild(second, "elem", "3");

    std::vector<int> values;
    ASSERT_TRUE(OnRead(mixed, values));
    EXPECT_EQ((std::vector<int>{1, 2}), values);

    DOMElement* bad = doc.AddChild(doc.Root(), "bad");
    DOMElement* badVector = doc.AddChild(bad, "vector");
    doc.AddChild(badVector, "elem", "1");
    doc.AddChild(badVector, "elem", "x");
    doc.AddChild(badVector, "elem", "3");
    // Longer than the bad list, so that leftovers would show. The old items go, 1 is stored, "x"
    // stops the read, and the 3 after it is never reached.
    values = {7, 8, 9, 10};
    EXPECT_FALSE(OnRead(bad, values));
    EXPECT_EQ((std::vector<int>{1}), values);

    // Text in place of a vector fails before the list is touched, so the 5 survives, unlike the
    // old items in the case above.
    DOMElement* noVector = doc.AddChild(doc.Root(), "noVector", "1");
    values = {5};
    EXPECT_FALSE(OnRead(noVector, values));
    EXPECT_EQ((std::vector<int>{5}), values);
}

// A read that fails notes the first element that failed, its text and why, for the message of the
// reader's caller; a read that succeeds after a fallback (the words of the non-finite doubles) notes
// nothing.
TEST(HxXMLValueIO, AFailedReadNotesTheFirstElementThatFailedWithItsTextAndWhy)
{
    using LandweaveLib::XML::ClearXmlReadFailure;
    using LandweaveLib::XML::DescribeXmlReadFailure;
    XmlDocument doc;
    DOMElement* list = doc.AddChild(doc.Root(), "list");
    DOMElement* vector = doc.AddChild(list, "vector");
    // Two of the three items are bad. The read stops at "x", so 1e400 is never reached and the
    // message names elem[2], counted from 1.
    for (const char* text : {"1", "x", "1e400"})
        doc.AddChild(vector, "elem", text);
    DOMElement* numbers = doc.AddChild(doc.Root(), "numbers");
    DOMElement* bigDouble = doc.AddChild(numbers, "double", "-1e400");
    DOMElement* infinite = doc.AddChild(numbers, "double", "-inf");
    DOMElement* flag = doc.AddChild(numbers, "flag", "2");
    DOMElement* empty = doc.AddChild(numbers, "int");
    const std::string wholeNumber = "which is not a whole number from -2147483648 to 2147483647.";

    std::vector<int> values;
    ClearXmlReadFailure();
    EXPECT_FALSE(OnRead(list, values));
    // The path starts below the element passed in, which is why "root" is missing here and present
    // when null is passed.
    EXPECT_EQ("The element 'list/vector/elem[2]' holds 'x', " + wholeNumber,
              DescribeXmlReadFailure(doc.Root()));
    // Without an ancestor to start from, the path starts at the root element.
    EXPECT_EQ("The element 'root/list/vector/elem[2]' holds 'x', " + wholeNumber,
              DescribeXmlReadFailure(nullptr));
    // The first failure stays until the note is cleared.
    EXPECT_FALSE(OnRead(numbers, values));
    // The failed read of `numbers` would be described as a missing vector, but the note still
    // holds the earlier "x". Starting from `list` shortens the path once more.
    EXPECT_EQ("The element 'vector/elem[2]' holds 'x', " + wholeNumber, DescribeXmlReadFailure(list));

    const struct
    {
        // Returns false in every case, so that one loop can check them all.
        std::function<bool()> read;
        std::string description;
    } cases[] = {
        {[&] { return OnRead(numbers, values); }, "The element 'numbers/vector' is missing."},
        {[&]
         {
             // The index in double[1] appears because `numbers` has two children of that name; the
             // single "flag" below gets none.
             double d = 0;
             return OnRead(bigDouble, d);
         },
         "The element 'numbers/double[1]' holds '-1e400', which is not a number from -1.79769e+308 to "
         "1.79769e+308."},
        {[&]
         {
             bool b = false;
             return OnRead(flag, b);
         },
         "The element 'numbers/flag' holds '2', which is not 1 or 0."},
        {[&]
         {
             int i = 0;
             return OnRead(empty, i);
         },
         "The element 'numbers/int' holds '', " + wholeNumber},
        {[&]
         {
             double d = 0;
             // This read succeeds, and the result is negated to suit the loop's EXPECT_FALSE. The
             // empty description shows that a successful read leaves no note.
             return !OnRead(infinite, d);
         },
         ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.description);
        // Without this, each case would be described by the failure of the case before it.
        ClearXmlReadFailure();
        EXPECT_FALSE(c.read());
        EXPECT_EQ(c.description, DescribeXmlReadFailure(doc.Root()));
    }
}

// A typo in a number (a letter O for a zero, a decimal comma) is refused with the element, its text
// and why, instead of reading as the number before it; white space around a number still reads.
TEST(HxXMLValueIO, NumbersWithTextAfterThemAreRefusedNamingTheElement)
{
    using LandweaveLib::XML::ClearXmlReadFailure;
    using LandweaveLib::XML::DescribeXmlReadFailure;
    const std::string wholeNumber = "which is not a whole number from -2147483648 to 2147483647.";
    const std::string number = "which is not a number from -1.79769e+308 to 1.79769e+308.";
    const struct
    {
        const char* element;
        const char* text;
        bool isDouble;
        /// Empty when the text reads as `value`.
        std::string description;
        // Compared only when the text is accepted; the refused rows just fill it with 0.
        double value;
    } cases[] = {
        {"Demand", "34O68", true, "The element 'Demand' holds '34O68', " + number, 0},
        {"Seed", "2O100101", false, "The element 'Seed' holds '2O100101', " + wholeNumber, 0},
        {"Share", "0,5", true, "The element 'Share' holds '0,5', " + number, 0},
        {"NRows", "1OO", false, "The element 'NRows' holds '1OO', " + wholeNumber, 0},
        {"NRows", "100 rows", false, "The element 'NRows' holds '100 rows', " + wholeNumber, 0},
        {"Demand", "34068", true, "", 34068},
        {"Seed", "  2100101\n", false, "", 2100101},
        {"Share", "\t0.5\r\n", true, "", 0.5},
        {"NRows", "\n100 ", false, "", 100},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.element) + " '" + c.text + "'");
        // A new document for each case keeps the element the only one of its name, so the expected
        // path needs no index.
        XmlDocument doc;
        DOMElement* element = doc.AddChild(doc.Root(), c.element, c.text);
        ClearXmlReadFailure();
        // No accepted row holds -1, so finding it afterwards means that the read stored nothing.
        double read = -1;
        bool ok = false;
        if (c.isDouble)
            ok = OnRead(element, read);
        else
        {
            int whole = -1;
            ok = OnRead(element, whole);
            // Copies the int even after a refusal, so that the check for an unchanged value covers
            // both types.
            read = whole;
        }
        EXPECT_EQ(c.description.empty(), ok);
        EXPECT_EQ(c.description, DescribeXmlReadFailure(doc.Root()));
        if (ok)
        {
            EXPECT_EQ(c.value, read);
        }
        else
        {
            EXPECT_EQ(-1, read) << "a refused text changes the value";
        }
    }
}

// A quoted value shows its control characters escaped: an escape sequence in a project value must not
// reach the terminal that prints the message.
TEST(HxXMLValueIO, AQuotedValueShowsItsControlCharactersEscaped)
{
    using LandweaveLib::XML::ClearXmlReadFailure;
    using LandweaveLib::XML::DescribeXmlReadFailure;
    XmlDocument doc;
    // Holds controls of several kinds: escape, bell, a newline, and the two bytes C2 9B, which are
    // the UTF-8 form of the single control character U+009B.
    DOMElement* element = doc.AddChild(doc.Root(), "Seed", "7\x1b[2J\x1b]0;title\x07\nx\xc2\x9b");
    ClearXmlReadFailure();
    int value = 0;
    EXPECT_FALSE(OnRead(element, value));
    EXPECT_EQ("The element 'Seed' holds '7\\x1b[2J\\x1b]0;title\\x07\\nx\\u009b', which is not a whole "
              "number from -2147483648 to 2147483647.",
              DescribeXmlReadFailure(doc.Root()));
}

TEST(HxXMLValueIO, ListWritingGoesOnAfterAFailedItem)
{
    XmlDocument doc;
    DOMElement* element = doc.AddChild(doc.Root(), "items");
    std::vector<TestItems::Unwritable> items(3);
    items[1].writable = false;
    // One failed item makes the whole result false, yet the third is still written and the second
    // leaves an empty elem, so the positions are kept. A false result therefore does not mean that
    // the document is unchanged.
    EXPECT_FALSE(OnWrite(element, items));
    EXPECT_EQ("<root><items><vector><elem>ok</elem><elem/><elem>ok</elem></vector></items></root>",
              doc.Serialise());
}

TEST(HxXMLValueIO, WritingAListTwiceLeavesTwoVectorsAndTheFirstIsRead)
{
    XmlDocument doc;
    DOMElement* element = doc.AddChild(doc.Root(), "twice");
    ASSERT_TRUE(OnWrite(element, std::vector<int>{1}));
    // Appends a second vector beside the first. A read still returns the old {1}, so a list has to
    // be written into an element that has no vector yet.
    ASSERT_TRUE(OnWrite(element, std::vector<int>{2, 3}));
    EXPECT_EQ("<root><twice><vector><elem>1</elem></vector><vector><elem>2</elem><elem>3</elem></vector></"
              "twice></root>",
              doc.Serialise());
    std::vector<int> values;
    ASSERT_TRUE(OnRead(element, values));
    EXPECT_EQ((std::vector<int>{1}), values);
}

TEST(HxXMLValueIO, FlagListsAsListsOfInts)
{
    XmlDocument doc;
    DOMElement* written = doc.AddChild(doc.Root(), "SuitabilityMaps");
    ASSERT_TRUE(OnWrite(written, std::vector<bool>{true, false, true}));
    EXPECT_EQ("<root><SuitabilityMaps><vector><elem>1</elem><elem>0</elem><elem>1</elem></vector>"
              "</SuitabilityMaps></root>",
              doc.Serialise());

    DOMElement* numbers = doc.AddChild(doc.Root(), "numbers");
    DOMElement* vector = doc.AddChild(numbers, "vector");
    doc.AddChild(vector, "elem", "0");
    doc.AddChild(vector, "elem", "5");
    doc.AddChild(vector, "elem", "-1");
    // Items are read as ints and anything but 0 is true, so 5 and -1 pass here although a single
    // flag would refuse both.
    std::vector<bool> flags{true};
    ASSERT_TRUE(OnRead(numbers, flags));
    EXPECT_EQ((std::vector<bool>{false, true, true}), flags);

    DOMElement* words = doc.AddChild(doc.Root(), "words");
    DOMElement* wordVector = doc.AddChild(words, "vector");
    doc.AddChild(wordVector, "elem", "1");
    doc.AddChild(wordVector, "elem", "true");
    // Differs from the result that a partial read would give. A list of ints keeps the items
    // before the bad one, but a list of flags changes only when every item could be read.
    flags = {false, false};
    EXPECT_FALSE(OnRead(words, flags));
    EXPECT_EQ((std::vector<bool>{false, false}), flags); // untouched, not partly read

    // The rows of a nested list are flag lists themselves, an empty one included, and must use the
    // same form in both directions.
    std::vector<std::vector<bool>> nested{{true}, {}, {false, true}};
    DOMElement* nestedElement = doc.AddChild(doc.Root(), "nested");
    ASSERT_TRUE(OnWrite(nestedElement, nested));
    std::vector<std::vector<bool>> nestedBack;
    ASSERT_TRUE(OnRead(nestedElement, nestedBack));
    EXPECT_EQ(nested, nestedBack);
}

} // namespace HxXMLValueIOTests
