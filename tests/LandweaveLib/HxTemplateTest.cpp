/*
 * Tests a text template engine: values, lists, tables and nested dictionaries are put into an
 * HxTemplate, and ApplyTemplate expands a template file with them into an output file. Plain
 * values fill a marker of the same name, while lists and tables fill sections whose names are
 * formed from the value's name. Most tests go through Expand, which handles the files; the last
 * four call ApplyTemplate themselves to check repeated use, replacement of output, and failure
 * with and without the force flag.
 */
#include "LandweaveLib/HxTemplate.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <clocale>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace HxTemplateTests
{

using LandweaveTest::ReadTextFile;
using LandweaveTest::TempDir;
using LandweaveTest::WriteTextFile;

namespace
{
// Expands `templateText` with `values`; every test writes its own template file, so the library's
// process-wide cache never hands out a template of another test.
class HxTemplateTest : public ::testing::Test
{
protected:
    // The counter gives each call its own pair of files, so one test can expand several templates
    // without reusing a cached one. A failed expansion is recorded but does not stop the helper.
    std::string Expand(const HxTemplate& values, const std::string& templateText)
    {
        const std::string templateFile = m_Dir.File("t" + std::to_string(m_Count) + ".tpl");
        const std::string outputFile = m_Dir.File("out" + std::to_string(m_Count) + ".txt");
        ++m_Count;
        WriteTextFile(templateFile, templateText);
        EXPECT_TRUE(values.ApplyTemplate(templateFile, outputFile, false));
        return ReadTextFile(outputFile);
    }

    TempDir m_Dir;
    int m_Count = 0;
};
} // namespace

TEST(HxTemplateText, NumbersAndFlags)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The texts have up to 17 significant digits, enough to read the same double back, with no
    // trailing zeros: 0.1 becomes 0.10000000000000001, but 2 stays 2. The signs of zero and of NaN
    // are kept.
    const struct
    {
        double value;
        const char* text;
    } doubles[] = {
        {0.1, "0.10000000000000001"}, {2, "2"}, {-2.5, "-2.5"}, {1e21, "1e+21"}, {1e-7, "9.9999999999999995e-08"},
        {0, "0"}, {-0.0, "-0"}, {123456789012345678.0, "1.2345678901234568e+17"}, {nan, "nan"},
        {std::copysign(nan, -1.0), "-nan"}, {inf, "inf"}, {-inf, "-inf"},
    };
    for (const auto& c : doubles)
        EXPECT_EQ(c.text, HxTemplate::ToText(c.value)) << c.text;

    EXPECT_EQ("-2147483648", HxTemplate::ToText(INT_MIN));
    EXPECT_EQ("4294967295", HxTemplate::ToText(UINT_MAX));
    EXPECT_EQ("1000000", HxTemplate::ToText(1000000));
    EXPECT_EQ("1", HxTemplate::ToText(true));
    EXPECT_EQ("0", HxTemplate::ToText(false));
}

TEST(HxTemplateText, NumbersIgnoreTheEnvironmentsDecimalComma)
{
    // Copied into a string because the buffer that setlocale returns may be overwritten by the
    // calls below.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const char* candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"};
    bool changed = false;
    for (const char* name : candidates)
        if (std::setlocale(LC_NUMERIC, name))
        {
            changed = true;
            break;
        }
    if (!changed)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    const std::string text = HxTemplate::ToText(0.5);
    // The locale is process-wide, so it is put back before the check and later tests do not run
    // with a decimal comma.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ("0.5", text);
}

TEST_F(HxTemplateTest, SingleValuesReplaceEarlierOnes)
{
    HxTemplate t;
    t.SetValue("NAME", "first");
    t.SetValue("NAME", std::string("second"));
    t.SetValue("I", -42);
    t.SetValue("U", 7u);
    t.SetValue("D", 0.1);
    t.SetValue("B", true);
    t.SetValue("b", false); // names are case-sensitive
    EXPECT_EQ("second -42 7 0.10000000000000001 1 0 []",
              Expand(t, "{{NAME}} {{I}} {{U}} {{D}} {{B}} {{b}} [{{MISSING}}]"));
}

TEST_F(HxTemplateTest, ListsRepeatOneRowSectionPerElement)
{
    // A list named A fills the section A_ROW once per element, with the element as A_VAL. Unlike
    // single values, a second call for the same name adds to the list, and an empty list leaves
    // its section out.
    HxTemplate t;
    t.SetValue("A", std::vector<int>{1, -2});
    t.SetValue("D", std::vector<double>{0.1, 1e21});
    t.SetValue("E", std::vector<int>{});
    t.SetValue("A", std::vector<int>{3}); // appends a third repetition
    EXPECT_EQ("[1][-2][3] (0.10000000000000001)(1e+21) <>",
              Expand(t, "{{#A_ROW}}[{{A_VAL}}]{{/A_ROW}} {{#D_ROW}}({{D_VAL}}){{/D_ROW}} <{{#E_ROW}}x{{/E_ROW}}>"));
}

TEST_F(HxTemplateTest, TablesRepeatRowsAndColumns)
{
    // Each inner vector is one S_ROW and each of its elements one S_COL. Rows may differ in
    // length, and an empty row still prints its frame, here as <>.
    HxTemplate t;
    t.SetValue("S", std::vector<std::vector<std::string>>{{}, {"x"}, {"y", "z"}});
    t.SetValue("I", std::vector<std::vector<int>>{{1, 2}, {3}});
    t.SetValue("D", std::vector<std::vector<double>>{{0.25}});
    EXPECT_EQ("<><x><yz>\n<12><3>\n<0.25>\n",
              Expand(t, "{{#S_ROW}}<{{#S_COL}}{{S_VAL}}{{/S_COL}}>{{/S_ROW}}\n"
                        "{{#I_ROW}}<{{#I_COL}}{{I_VAL}}{{/I_COL}}>{{/I_ROW}}\n"
                        "{{#D_ROW}}<{{#D_COL}}{{D_VAL}}{{/D_COL}}>{{/D_ROW}}\n"));
}

TEST_F(HxTemplateTest, SubTemplatesAndShownSections)
{
    HxTemplate t;
    t.SetValue("TOP", "t");
    // Each call adds another repetition of BLOCK instead of replacing the first, and values set
    // later through the returned pointer still reach the output. The test does not delete these
    // pointers.
    HxTemplate* first = t.CreateSubTemplate("BLOCK");
    first->SetValue("NAME", "one");
    first->SetValue("L", std::vector<int>{1, 2});
    HxTemplate* second = t.CreateSubTemplate("BLOCK");
    // This block has no list L and the first has no INNER, so those sections come out empty
    // between their colons.
    second->SetValue("NAME", "two");
    second->CreateSubTemplate("INNER")->SetValue("X", 5);
    t.ShowSection("SHOWN");
    // A section sees the values of the dictionaries around it.
    EXPECT_EQ("[one:t:12:][two:t::5]{yes}",
              Expand(t, "{{#BLOCK}}[{{NAME}}:{{TOP}}:{{#L_ROW}}{{L_VAL}}{{/L_ROW}}:{{#INNER}}{{X}}{{/INNER}}]"
                        "{{/BLOCK}}{{#SHOWN}}{yes}{{/SHOWN}}{{#HIDDEN}}{no}{{/HIDDEN}}"));
}

TEST_F(HxTemplateTest, BlanksAndLineEndsAreKeptExactly)
{
    HxTemplate t;
    t.SetValue("V", "a\r\nb");
    t.SetValue("L", std::vector<int>{1, 2});
    // Line ends are neither converted nor trimmed, and a CRLF inside a value stays as it is even
    // in an LF template. Blanks before an opening section marker lie outside the section, so they
    // appear once and not per repetition.
    const struct
    {
        const char* templateText;
        const char* expected;
    } cases[] = {
        {"x = {{V}}\r\n\r\n  {{#L_ROW}}{{L_VAL}}\r\n{{/L_ROW}}end  \r\n",
         "x = a\r\nb\r\n\r\n  1\r\n2\r\nend  \r\n"},
        {"\tx = {{V}}\n\n  {{#L_ROW}}{{L_VAL}}\n{{/L_ROW}}end  \n", "\tx = a\r\nb\n\n  1\n2\nend  \n"},
        {"no line end at all", "no line end at all"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Expand(t, c.templateText)) << c.templateText;
}

TEST_F(HxTemplateTest, OneTemplateAppliesToSeveralFiles)
{
    HxTemplate t;
    t.SetValue("A", std::vector<int>{4});
    const std::string templateFile = m_Dir.File("once.tpl");
    WriteTextFile(templateFile, "{{#A_ROW}}{{A_VAL}}{{/A_ROW}}");
    ASSERT_TRUE(t.ApplyTemplate(templateFile, m_Dir.File("a.txt"), false));
    // The second run must give the same text: applying a template does not use up the values.
    ASSERT_TRUE(t.ApplyTemplate(templateFile, m_Dir.File("b.txt"), false));
    EXPECT_EQ("4", ReadTextFile(m_Dir.File("a.txt")));
    EXPECT_EQ("4", ReadTextFile(m_Dir.File("b.txt")));
}

TEST_F(HxTemplateTest, ExistingOutputIsReplacedAndNoTemporaryFileStays)
{
    HxTemplate t;
    t.SetValue("V", "new");
    const std::string output = m_Dir.File("out.txt");
    // Longer than the new text, so a leftover tail would show.
    WriteTextFile(output, "old content that is longer");
    WriteTextFile(m_Dir.File("r.tpl"), "{{V}}");
    ASSERT_TRUE(t.ApplyTemplate(m_Dir.File("r.tpl"), output, false));
    EXPECT_EQ("new", ReadTextFile(output));
    int files = 0;
    for (boost::filesystem::directory_iterator it(m_Dir.Path()), end; it != end; ++it)
        ++files;
    // Just the template and the output remain; a leftover temporary file in this folder would
    // raise the count.
    EXPECT_EQ(2, files);
}

TEST_F(HxTemplateTest, MissingOrBrokenTemplateLeavesTheOutputUntouched)
{
    HxTemplate t;
    const std::string output = m_Dir.File("out.txt");
    WriteTextFile(output, "keep");
    WriteTextFile(m_Dir.File("broken.tpl"), "{{#OPEN}} never closed");
    // One template cannot be read and the other has a section that is never closed; without force,
    // both must fail before the output is touched.
    for (const std::string& templateFile : {m_Dir.File("missing.tpl"), m_Dir.File("broken.tpl")})
    {
        EXPECT_FALSE(t.ApplyTemplate(templateFile, output, false)) << templateFile;
        EXPECT_EQ("keep", ReadTextFile(output));
    }
    // Forced, whatever was produced is written: here nothing.
    EXPECT_TRUE(t.ApplyTemplate(m_Dir.File("missing.tpl"), output, true));
    EXPECT_TRUE(boost::filesystem::exists(output));
    EXPECT_EQ("", ReadTextFile(output));
}

TEST_F(HxTemplateTest, UnwritableOutputFailsForcedOrNot)
{
    HxTemplate t;
    WriteTextFile(m_Dir.File("w.tpl"), "text");
    const std::string output = m_Dir.File("no such folder/out.txt");
    EXPECT_FALSE(t.ApplyTemplate(m_Dir.File("w.tpl"), output, false));
    // Force overrides a failed template, not a failed write: the output's folder does not exist,
    // so the call still returns false.
    EXPECT_FALSE(t.ApplyTemplate(m_Dir.File("w.tpl"), output, true));
    EXPECT_FALSE(t.ApplyTemplate(m_Dir.File("missing.tpl"), output, true));
}

} // namespace HxTemplateTests
