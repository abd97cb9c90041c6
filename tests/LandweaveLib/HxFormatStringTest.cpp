/*
 * Checks the printf-style formatting and scanning functions against literal results, both for
 * direct calls and for calls that hand over a va_list. Lengths around 256 and far above it show
 * that no text is cut. The last test needs a decimal comma locale in the process and skips without
 * one; under it, plain formatting writes commas while the C forms and the scope keep the point.
 */
#include "LandweaveLib/HxFormatString.h"
#include "LandweaveLocaleGuard.h"

#include <gtest/gtest.h>

#include <string>

namespace HxFormatStringTests
{

namespace
{

// The attribute lets the compiler check callers' arguments: parameter 1 is the format, the values
// start at 2.
std::string FormatThroughList(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatThroughList(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatStringV(format, arguments);
    va_end(arguments);
    return text;
}

} // namespace

TEST(HxFormatString, FormatsLikePrintf)
{
    EXPECT_EQ("2010", FormatString("%d", 2010));
    EXPECT_EQ("-7|abc|  3.14|0x1f|%", FormatString("%d|%s|%6.2f|%#x|%%", -7, "abc", 3.14159, 31));
    EXPECT_EQ("", FormatString("%s", ""));
    EXPECT_EQ("plain", FormatString("plain"));
    EXPECT_EQ("1.5 and 2", FormatThroughList("%.1f and %u", 1.5, 2u));
}

TEST(HxFormatString, TextsOfAnyLengthAreComplete)
{
    // Around the size of the first pass's buffer and far beyond it.
    for (std::size_t length : {254u, 255u, 256u, 257u, 100000u})
    {
        const std::string long_text(length, 'x');
        const std::string text = FormatString("<%s|%d>", long_text.c_str(), 42);
        // The 5 are '<', '|', '>' and the two digits of 42.
        ASSERT_EQ(length + 5, text.size()) << length;
        EXPECT_EQ("<" + long_text + "|42>", text);
        EXPECT_EQ(text, FormatThroughList("<%s|%d>", long_text.c_str(), 42));
    }
}

TEST(HxFormatString, CFormsIgnoreADecimalCommaLocale)
{
    const LandweaveTest::LocaleGuard guard;
    if (!LandweaveTest::LocaleGuard::CHasDecimalComma())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/test installs it)";
    // The process-locale form follows the comma; the C forms do not, also for long texts.
    EXPECT_EQ("1,5", FormatString("%.1f", 1.5));
    // 1234567.250000 has 14 characters, so width 17 puts three spaces before it.
    EXPECT_EQ("   1234567.250000 -0.5", FormatStringC("%17.6lf %g", 1234567.25, -0.5));
    const std::string wide = FormatStringC("%300.1f", 2.5);
    EXPECT_EQ(300u, wide.size());
    EXPECT_EQ("2.5", wide.substr(297));

    double x = 0, y = 0;
    // Under a comma locale the first %lf would stop at 12 and the second fail on '.', returning 1.
    EXPECT_EQ(2, ScanStringC(" 12.5 -3.25", " %lf %lf", &x, &y));
    EXPECT_EQ(12.5, x);
    EXPECT_EQ(-3.25, y);
    {
        const HxCLocaleScope scope;
        // Destroyed before the outer scope, so the locale must survive two restores in reverse
        // order.
        const HxCLocaleScope nested;
        EXPECT_EQ("0.25", FormatString("%.2f", 0.25));
    }
    EXPECT_EQ("0,25", FormatString("%.2f", 0.25)) << "the scope gives the thread its locale back";
}

} // namespace HxFormatStringTests
