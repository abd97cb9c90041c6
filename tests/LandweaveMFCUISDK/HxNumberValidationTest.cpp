/*
 * Checks the parsing, range checks and formatting of numbers typed into text fields. Parsing
 * reports success and writes the value only then; the checks add a message for the user on
 * refusal. Values that must stay untouched are preset and compared after each failure.
 */
#include "LandweaveMFCUISDK/HxNumberValidation.h"

#include <gtest/gtest.h>

namespace HxNumberValidationTests
{
using namespace LandweaveMFCUISDK::NumberValidation;

TEST(HxNumberValidation, ReadsWholeFieldsOnly)
{
    struct Case
    {
        const char* text;
        bool integer;
        int integerValue;
        bool number;
        double numberValue;
    };
    // Blanks around a number are accepted, but other text after it is not. "2.5" and "1e3" are
    // numbers without being integers, and "2147483648" is one above the largest 32-bit int, so it
    // is read only as a number. "nan" and "inf" are refused altogether.
    const Case cases[] = {
        {"12", true, 12, true, 12},
        {" -7 ", true, -7, true, -7},
        {"12abc", false, 0, false, 0},
        {"", false, 0, false, 0},
        {"   ", false, 0, false, 0},
        {"2.5", false, 0, true, 2.5},
        {"1e3", false, 0, true, 1000},
        {"abc", false, 0, false, 0},
        {"2147483648", false, 0, true, 2147483648.0},
        {"nan", false, 0, false, 0},
        {"inf", false, 0, false, 0},
        {"1 2", false, 0, false, 0},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.text);
        // No case parses to -99, so finding it afterwards proves that a failed parse left the
        // output alone.
        int i = -99;
        double d = -99;
        EXPECT_EQ(test.integer, ParseInteger(test.text, i));
        EXPECT_EQ(test.integer ? test.integerValue : -99, i);
        EXPECT_EQ(test.number, ParseNumber(test.text, d));
        EXPECT_EQ(test.number ? test.numberValue : -99, d);
    }
}

TEST(HxNumberValidation, RefusesWithTheTextsOfTheDataExchange)
{
    std::string message;
    int i = 3;
    EXPECT_FALSE(CheckInteger("x", i, message));
    EXPECT_EQ("Please enter an integer.", message);
    EXPECT_FALSE(CheckInteger("16", 0, 15, i, message));
    EXPECT_EQ("Please enter an integer between 0 and 15.", message);
    EXPECT_FALSE(CheckInteger("-1", 0, 15, i, message));
    EXPECT_FALSE(CheckInteger("x", 0, 15, i, message));
    EXPECT_EQ("Please enter an integer.", message) << "text that is no number gets the plain message";
    // Still the initial 3 after four refusals.
    EXPECT_EQ(3, i);
    // The limits belong to the range: 15 passes where 16 was refused.
    EXPECT_TRUE(CheckInteger("15", 0, 15, i, message));
    EXPECT_EQ(15, i);

    double d = 1;
    EXPECT_FALSE(CheckNumber("abc", d, message));
    EXPECT_EQ("Please enter a number.", message);
    EXPECT_FALSE(CheckNumber("100.5", 0, 100, d, message));
    EXPECT_EQ("Please enter a number between 0 and 100.", message);
    EXPECT_FALSE(CheckNumber("-1", 0.5, 1e6, d, message));
    // Limits appear in the message in short form, so 1e6 reads "1e+06".
    EXPECT_EQ("Please enter a number between 0.5 and 1e+06.", message);
    EXPECT_EQ(1, d);
    EXPECT_TRUE(CheckNumber(" 100 ", 0, 100, d, message));
    EXPECT_EQ(100, d);
    EXPECT_EQ("0.1", FormatNumber(0.1));
    EXPECT_EQ("-3", FormatInteger(-3));
}

} // namespace HxNumberValidationTests
