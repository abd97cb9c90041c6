#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxStringUtil.h"
#include "LandweaveLib/HxXMLString.h"

#include <gtest/gtest.h>

namespace HxTextConversionTests
{

TEST(TextConversion, Utf16AndUtf8RoundTrip)
{
    EXPECT_EQ("\xC3\xBC", ConvertUtf16ToUtf8(u"\u00FC"));
    EXPECT_EQ(u"\u00FC", ConvertUtf8ToUtf16("\xC3\xBC"));
    const std::string mixed = "a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x97\xBA z"; // a, ü, €, a map emoji, blank, z
    EXPECT_EQ(mixed, ConvertUtf16ToUtf8(ConvertUtf8ToUtf16(mixed)));
    EXPECT_EQ(7u, ConvertUtf8ToUtf16(mixed).size()); // the emoji is a surrogate pair
    EXPECT_EQ("", ConvertUtf16ToUtf8(static_cast<const char16_t*>(nullptr)));
    EXPECT_EQ("ab", ConvertUtf16ToUtf8(std::u16string(u"ab\0cd", 5)));
    EXPECT_EQ(u"ab", ConvertUtf8ToUtf16(std::string("ab\0cd", 5)));
}

TEST(TextConversion, InvalidInputGivesReplacementCharacters)
{
    const std::u16string r = u"\uFFFD";
    const struct
    {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"\x80", r},                           // stray continuation byte
        {"a\xC3", u"a" + r},                   // cut-off sequence at the end
        {"\xC3(", r + u"("},                   // lead byte without continuation
        {"\xC0\xAF", r + r},                   // overlong '/' (C0 is never valid)
        {"\xE0\x80\xAF", r},                   // overlong three-byte form
        {"\xED\xA0\x80", r},                   // encoded surrogate
        {"\xF4\x90\x80\x80", r},               // above U+10FFFF
        {"\xFF\xFE", r + r},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.utf16, ConvertUtf8ToUtf16(c.utf8));

    const std::string replacement = "\xEF\xBF\xBD";
    EXPECT_EQ("a" + replacement, ConvertUtf16ToUtf8(std::u16string(u"a") + char16_t(0xD800)));
    EXPECT_EQ(replacement + "b", ConvertUtf16ToUtf8(std::u16string(1, char16_t(0xDC00)) + u"b"));
}

TEST(TextConversion, CurrentStringTypeIsIdentity)
{
    EXPECT_EQ("\xC3\xBC x", ConvertUtf8ToCurrentStringType("\xC3\xBC x"));
    EXPECT_EQ("\xC3\xBC x", ConvertCurrentStringTypeToUtf8("\xC3\xBC x"));
}

TEST(TextConversion, XmlStringAndLocalString)
{
    LandweaveLib::XML::HxXMLString xml("Landnutzung \xC3\xBC");
    HxLocalString local(xml.GetUnicodeForm());
    EXPECT_EQ("Landnutzung \xC3\xBC", local.GetLocalFormAsStlString());
    EXPECT_EQ(nullptr, LandweaveLib::XML::HxXMLString(static_cast<const char*>(nullptr)).GetUnicodeForm());
    // A byte that belongs to no UTF-8 sequence goes into the document as the character that stands
    // for it and comes back as the byte; next to it, UTF-8 stays as it is.
    const std::string latin1 = "/data/caf\xe9/\xc3\xa9t\xe9\xff";
    const LandweaveLib::XML::HxXMLString bytes(latin1);
    EXPECT_EQ(u"/data/caf\U001000E9/\u00E9t\U001000E9\U001000FF",
              std::u16string(reinterpret_cast<const char16_t*>(bytes.GetUnicodeForm())));
    EXPECT_EQ(latin1, HxLocalString(bytes.GetUnicodeForm()).GetLocalFormAsStlString());
    // Characters of that plane that stand for no byte, and the character of a lone surrogate, stay.
    EXPECT_EQ("\xf4\x80\x81\x81 \xf4\x80\x84\x80 \xef\xbf\xbd",
              HxLocalString(u"\U00100041 \U00100100 \xD800").GetLocalFormAsStlString());
    // A text that holds the UTF-8 of a character standing for a byte keeps it through a document too.
    const std::string standIn = "x\xf4\x80\x83\xa9y";
    EXPECT_EQ(standIn, HxLocalString(LandweaveLib::XML::HxXMLString(standIn).GetUnicodeForm()).GetLocalFormAsStlString());
    HxLocalString none(nullptr);
    EXPECT_EQ(nullptr, none.GetLocalForm());
    EXPECT_EQ("", none.GetLocalFormAsStlString());
}

} // namespace HxTextConversionTests
