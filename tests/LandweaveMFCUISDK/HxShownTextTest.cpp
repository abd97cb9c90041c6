/*
 * Checks that ShownText keeps valid UTF-8 and line ends as they are and spells out each byte that
 * belongs to no valid sequence, so E9 becomes the four characters \xe9.
 */
#include "LandweaveMFCUISDK/HxShownText.h"

#include <gtest/gtest.h>

#include <string>

namespace HxShownTextTests
{

TEST(ShownText, ShowsEveryTextWithTheBytesOfNoUtf8SequenceAsTheirValues)
{
    const struct
    {
        std::string text;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"Forest\nGrassland\r\n", "Forest\nGrassland\r\n"},
        {"ncols 100\xe9", "ncols 100\\xe9"},
        {"caf\xe9\nFor\xeat", "caf\\xe9\nFor\\xeat"},
        {"\xce\xa7\xce\xac\xcf\x81\xcf\x84\xce\xb5\xcf\x82 \xe5\x9c\x9f\xe5\x9c\xb0 "
         "\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a",
         "\xce\xa7\xce\xac\xcf\x81\xcf\x84\xce\xb5\xcf\x82 \xe5\x9c\x9f\xe5\x9c\xb0 "
         "\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a"},
        {"cut \xe4\xb8", "cut \\xe4\\xb8"},
        {"lone \x9b and overlong \xc0\xaf", "lone \\x9b and overlong \\xc0\\xaf"},
        {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
    };
    for (const auto& c : cases)
    {
        const wxString shown = LandweaveMFCUISDK::ShownText(c.text);
        // The length is passed along because the last case holds a zero byte: built from the
        // pointer alone, the string would stop after "nul", 3 of its 8 bytes.
        EXPECT_EQ(c.shown, std::string(shown.utf8_str().data(), shown.utf8_str().length())) << c.text;
    }
}

} // namespace HxShownTextTests
