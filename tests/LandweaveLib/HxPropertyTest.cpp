/*
 * Checks a property that holds either text or a number and can be turned from one form into the
 * other. IsNumeric tells the current form, ConvertNumeric changes it, and the getters answer in
 * both forms. The parse switch is static and so shared by all properties, which is why the case
 * that turns it on turns it off again.
 */
#include "LandweaveLib/HxProperty.h"

#include <gtest/gtest.h>

namespace HxPropertyTests
{


TEST(HxProperty, TextToNumberConversions)
{
    // Conversion reads the longest number at the start and ignores the rest, so "12.5abc" gives
    // 12.5. "0x1A" gives 0 because reading stops at the x, and it still counts as converted.
    // Without a number at the start the conversion fails.
    const struct
    {
        const char* text;
        bool converts;
        double number;
    } cases[] = {
        {"12.5abc", true, 12.5}, {"  -3e2", true, -300.0}, {"abc", false, 0.0},
        {"", false, 0.0},        {"0x1A", true, 0.0},      {".5", true, 0.5},
    };
    for (const auto& c : cases)
    {
        HxProperty p(std::string(c.text));
        EXPECT_EQ(c.converts, p.ConvertNumeric(true)) << c.text;
        EXPECT_EQ(c.converts, p.IsNumeric()) << c.text;
        if (c.converts)
        {
            EXPECT_EQ(c.number, p.GetDoubleValue()) << c.text;
        }
        else
        {
            EXPECT_EQ(c.text, p.GetStringValue()) << "a failed conversion keeps the text";
            EXPECT_EQ(0.0, p.GetDoubleValue());
        }
    }
}

TEST(HxProperty, NumbersFormatWithSixSignificantDigits)
{
    const struct
    {
        double number;
        const char* text;
    } cases[] = {{0.1, "0.1"}, {0.5, "0.5"}, {3.0, "3"}, {1234567.891, "1.23457e+06"}, {-2.5e-7, "-2.5e-07"}};
    for (const auto& c : cases)
    {
        HxProperty p(c.number);
        EXPECT_EQ(c.text, p.GetStringValue());
        // Passing false makes text the current form, and that text equals what GetStringValue gave
        // for the number.
        EXPECT_TRUE(p.ConvertNumeric(false));
        EXPECT_FALSE(p.IsNumeric());
        EXPECT_EQ(c.text, p.GetStringValue());
        EXPECT_TRUE(p.ConvertNumeric(false)) << "already text";
    }
}

TEST(HxProperty, EmptinessAndForms)
{
    EXPECT_TRUE(HxProperty().IsEmpty());
    EXPECT_TRUE(HxProperty(std::string()).IsEmpty());
    HxProperty p(std::string("x"));
    EXPECT_FALSE(p.IsEmpty());
    p.SetValue(2.0);
    EXPECT_TRUE(p.IsNumeric());
    EXPECT_FALSE(p.IsEmpty()) << "a numeric property is never empty";
    EXPECT_EQ(2.0, p.GetDoubleValue());
    // Storing text leaves the old number in place, so the 2 read below comes from the earlier call
    // and not from parsing.
    p.SetValue(std::string());
    EXPECT_TRUE(p.IsEmpty());
    EXPECT_EQ(2.0, p.GetDoubleValue()) << "the number member stays";
    HxProperty copy = p;
    // Assigning through this reference makes the object its own source, which must leave its value
    // as it was.
    const auto& itself = copy;
    copy = itself;
    EXPECT_TRUE(copy.IsEmpty());
}

TEST(HxProperty, ParseSwitchIsOffAtStartAndConvertsWhenOn)
{
    EXPECT_FALSE(HxProperty::GetParseStringAsDouble());
    HxProperty p;
    p.SetValue(std::string("42"));
    EXPECT_FALSE(p.IsNumeric());
    HxProperty::SetParseStringAsDouble(true);
    // The same text as before now ends up as a number, because the switch acts while a value is
    // being stored.
    p.SetValue(std::string("42"));
    EXPECT_TRUE(p.IsNumeric());
    EXPECT_EQ(42.0, p.GetDoubleValue());
    EXPECT_EQ("42", p.GetStringValue());
    p.SetValue(std::string("forty-two"));
    EXPECT_FALSE(p.IsNumeric());
    EXPECT_EQ("forty-two", p.GetStringValue());
    // Left on, the static switch would carry over into later cases and fail the first check above
    // on a repeated run.
    HxProperty::SetParseStringAsDouble(false);
}

} // namespace HxPropertyTests
