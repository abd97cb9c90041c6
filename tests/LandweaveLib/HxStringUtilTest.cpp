#include "LandweaveLib/HxStringUtil.h"

#include "LandweaveLib/HxControlCharacters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace HxStringUtilTests
{

TEST(HxStringUtil, StrNcpyAlwaysTerminates)
{
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(buffer, strNcpy(buffer, "abcdef", 4));
    EXPECT_STREQ("abc", buffer);
    EXPECT_EQ('x', buffer[4]); // nothing written past the given size

    EXPECT_STREQ("ab", strNcpy(buffer, "ab", 8));
    EXPECT_STREQ("", strNcpy(buffer, "abc", 1));
    std::strcpy(buffer, "keep");
    EXPECT_STREQ("keep", strNcpy(buffer, "abc", 0));
}

TEST(HxStringUtil, RemoveSpacesEtcKeepsLettersAndDigits)
{
    std::string text = "Land use (2010)";
    RemoveSpacesEtc(text);
    EXPECT_EQ("Landuse2010", text);
    text = "\t_a-b.c\xC3\xBC 9\n";
    RemoveSpacesEtc(text);
    EXPECT_EQ("abc9", text);
}

TEST(HxStringUtil, WhiteSpaceIsSpaceAndTabOnly)
{
    const struct
    {
        const char* text;
        const char* trailingRemoved;
        const char* surroundingRemoved;
    } cases[] = {
        {"  a b \t ", "  a b", "a b"},
        {"\ta\n", "\ta\n", "a\n"}, // a line end is not white space here
        {" \t ", "", ""},
        {"", "", ""},
        {"abc", "abc", "abc"},
    };
    for (const auto& c : cases)
    {
        std::string text = c.text;
        RemoveTrailingWhiteSpace(text);
        EXPECT_EQ(c.trailingRemoved, text) << '"' << c.text << '"';

        char buffer[32];
        std::strcpy(buffer, c.text);
        RemoveTrailingWhiteSpace(buffer);
        EXPECT_STREQ(c.trailingRemoved, buffer) << '"' << c.text << '"';

        std::strcpy(buffer, c.text);
        RemoveSurroundingWhiteSpace(buffer);
        EXPECT_STREQ(c.surroundingRemoved, buffer) << '"' << c.text << '"';
    }
}

TEST(HxStringUtil, RemoveSurroundingQuotes)
{
    const struct
    {
        const char* text;
        const char* result;
    } cases[] = {
        {"\"a b\"", "a b"}, {"\"\"", ""},   {"\"", "\""},         // a single quote stays
        {"\"a", "\"a"},     {"a\"", "a\""}, {"\"a\"b\"", "a\"b"}, // only the outer pair goes
        {"", ""},
    };
    for (const auto& c : cases)
    {
        char buffer[16];
        std::strcpy(buffer, c.text);
        RemoveSurroundingQuotes(buffer);
        EXPECT_STREQ(c.result, buffer) << c.text;
    }
}

TEST(HxStringUtil, ReplaceWorksOnTextsOfAnyLength)
{
    EXPECT_EQ("a/b/c", Replace("a\\b\\c", '\\', '/'));
    EXPECT_EQ("", Replace("", 'a', 'b'));
    std::string longText(10000, 'a');
    longText[9999] = 'b';
    const std::string replaced = Replace(longText, 'a', 'c');
    ASSERT_EQ(10000u, replaced.size());
    EXPECT_EQ(std::string(9999, 'c') + "b", replaced);
    EXPECT_EQ('a', longText[0]); // the argument is a copy
}

TEST(HxStringUtil, SplitStringGivesNoEmptyPieces)
{
    using Pieces = std::vector<std::string>;
    EXPECT_EQ((Pieces{"a", "b"}), SplitString(",a,,b,", ","));
    EXPECT_EQ(Pieces{}, SplitString("", ","));
    EXPECT_EQ(Pieces{}, SplitString(",;,", ",;"));
    EXPECT_EQ((Pieces{"x", "y z", "w"}), SplitString("x\ty z;w", "\t;"));
    EXPECT_EQ(Pieces{"abc"}, SplitString("abc", ","));
    EXPECT_EQ(Pieces{"a,b"}, SplitString("a,b", ""));
}

TEST(HxStringUtil, CaretJoinsPathTextsWithOneSlash)
{
    const struct
    {
        const char* a;
        const char* b;
        const char* joined;
    } cases[] = {
        {"maps", "a.asc", "maps/a.asc"},
        {"maps/", "/a.asc", "maps/a.asc"},
        {"maps\\", "\\a.asc", "maps/a.asc"},
        {".", "a.asc", "a.asc"},
        {".\\", ".\\a.asc", "a.asc"},
        {"./", "./a.asc", "a.asc"},
        {"maps", "", "maps/"},
        {"C:", "a.asc", "C:a.asc"}, // a drive joins to a drive-relative name
        {"", "a.asc", "a.asc"},
        {"", "", ""},
        {"/data/legends", "sub\\default.leg", "/data/legends/sub/default.leg"},
        {"C:\\data", "legends", "C:/data/legends"},
        {"..", "a.asc", "../a.asc"},
        {"maps", "../a.asc", "maps/../a.asc"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.joined, std::string(c.a) ^ std::string(c.b)) << c.a << " ^ " << c.b;
        std::string a = c.a;
        std::string& result = (a ^= c.b);
        EXPECT_EQ(&a, &result);
        EXPECT_EQ(c.joined, a) << c.a << " ^= " << c.b;
    }
}

TEST(HxStringUtil, EscapeXmlReplacesTheFiveMarkupCharacters)
{
    const struct
    {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"", ""},
        {"plain text", "plain text"},
        {"a<b>c", "a&lt;b&gt;c"},
        {"&amp;", "&amp;amp;"}, // an entity already there is escaped again
        {"say \"it's\"", "say &quot;it&apos;s&quot;"},
        {"Gr\xc3\xbcnland", "Gr\xc3\xbcnland"}, // UTF-8 bytes stay
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.escaped, EscapeXml(c.text)) << c.text;
}

TEST(HxStringUtil, CutAtCharacterNeverSplitsAUtf8Character)
{
    struct Case
    {
        std::string text;
        std::size_t limit;
        std::string cut;
    };
    // "\xC3\xA9" is e acute (two bytes), "\xE2\x82\xAC" the euro sign (three).
    const Case cases[] = {
        {"", 0, ""},
        {"abc", 3, "abc"},
        {"abc", 10, "abc"},
        {"abcd", 3, "abc"},
        {"ab\xC3\xA9", 3, "ab"},
        {"ab\xC3\xA9", 4, "ab\xC3\xA9"},
        {"\xE2\x82\xAC\xE2\x82\xAC", 5, "\xE2\x82\xAC"},
        {"\xE2\x82\xAC", 2, ""},
        {"abc", 0, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.cut, CutAtCharacter(c.text, c.limit)) << c.text << " at " << c.limit;
        // A shortened text says that it was cut; one that fits stays as it is.
        EXPECT_EQ(c.text.size() <= c.limit ? c.text : c.cut + "...", ShortenedAtCharacter(c.text, c.limit))
            << c.text << " at " << c.limit;
    }
}

// A quoted text must not drive the terminal that shows it: control characters read as escapes.
TEST(HxStringUtil, QuotedTextsShowControlCharactersEscaped)
{
    struct Case
    {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"plain text", "plain text"},
        {"\x1b[2J\x1b]0;owned\x07", "\\x1b[2J\\x1b]0;owned\\x07"}, // clear the screen, set the title
        {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"\x7f\x01\x1f", "\\x7f\\x01\\x1f"},
        {"csi\xc2\x9b"
         "2J",
         "csi\\u009b2J"},                                                 // C1 control in UTF-8
        {"\xc2\xa0\xc3\xa9\xe2\x82\xac", "\xc2\xa0\xc3\xa9\xe2\x82\xac"}, // other characters stay
        {"C:\\maps\\new.asc", "C:\\maps\\new.asc"},                       // backslashes stay as typed
        // Bytes of no UTF-8 sequence (Latin-1 text, a sequence cut short, overlong, surrogate, past
        // U+10FFFF, a lone C1 byte) show as their values; the characters around them stay.
        {"\xc2", "\\xc2"},
        {"caf\xe9 ok", "caf\\xe9 ok"},
        {"\x9b"
         "2J",
         "\\x9b2J"},
        {"\xe2\x82", "\\xe2\\x82"},
        {"\xc0\xaf", "\\xc0\\xaf"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"\xf0\x9f\x8c\x8d\xff", "\xf0\x9f\x8c\x8d\\xff"},
        // The bidirectional controls, which make a text display as another ("exe.txt" as "txt.exe"),
        // show as their code points; the characters beside them in the tables stay.
        {"report\xe2\x80\xaetxt.exe", "report\\u202etxt.exe"},
        {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae",
         "\\u202a\\u202b\\u202c\\u202d\\u202e"},
        {"\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "\\u2066\\u2067\\u2068\\u2069"},
        {"\xd8\x9c \xe2\x80\x8e \xe2\x80\x8f", "\\u061c \\u200e \\u200f"},
        // Joiners that scripts need, and the neighbours of the controls, stay.
        {"\xd9\x84\xe2\x80\x8c\xd8\xa7\xe2\x80\x8d", "\xd9\x84\xe2\x80\x8c\xd8\xa7\xe2\x80\x8d"},
        {"\xd8\x9b\xd8\x9d\xe2\x80\x8b\xe2\x80\x90\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xe3\x80"
         "\xae",
         "\xd8\x9b\xd8\x9d\xe2\x80\x8b\xe2\x80\x90\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xe3\x80"
         "\xae"},
        // An escape found late in a text keeps what stands before it.
        {"plain \x01", "plain \\x01"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.shown, LandweaveLib::EscapeControlCharacters(c.text)) << c.shown;
        EXPECT_EQ(c.shown, ShortenedAtCharacter(c.text, 80)) << c.shown;
    }
    // The limit counts the text's own characters; an escape is never cut.
    EXPECT_EQ("ab\\x1b...", ShortenedAtCharacter("ab\x1b"
                                                 "cdef",
                                                 3));
    EXPECT_EQ("\\n\\n...", ShortenedAtCharacter("\n\n\n", 2));
}

// A text shown where line breaks belong keeps them; only the bytes that no UTF-8 reader can take are
// written as their values, so that the text is never shown empty.
TEST(HxStringUtil, TextsShownInWindowsShowTheBytesOfNoUtf8SequenceAsTheirValues)
{
    EXPECT_EQ("For\\xeat\nline 2\t\xc3\xa9", LandweaveLib::EscapeNonUtf8("For\xeat\nline 2\t\xc3\xa9"));
    EXPECT_EQ("\\xe9", LandweaveLib::EscapeNonUtf8("\xe9"));
    EXPECT_EQ("\xe4\xb8\xad\xce\xb1\xd8\xb9", LandweaveLib::EscapeNonUtf8("\xe4\xb8\xad\xce\xb1\xd8\xb9"));
    EXPECT_EQ(0u, LandweaveLib::Utf8SequenceLength("\xe4\xb8", 0));
    EXPECT_EQ(3u, LandweaveLib::Utf8SequenceLength("\xe4\xb8\xad", 0));
}

} // namespace HxStringUtilTests
