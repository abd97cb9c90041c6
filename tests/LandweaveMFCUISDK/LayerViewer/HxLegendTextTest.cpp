#include "LandweaveMFCUISDK/LayerViewer/HxLegendText.h"

#include "LandweaveLib/HxMapLegend.h"

#include <gtest/gtest.h>

#include <string>

namespace HxLegendTextTests
{

TEST(HxLegendText, ATextThatIsNoUtf8IsShownAsLatin1AndEveryOtherAsItIs)
{
    const struct
    {
        std::string stored;
        std::string shown;
    } cases[] = {
        {"", ""},
        {"Forest", "Forest"},
        {"For\xc3\xaat", "For\xc3\xaat"},
        {"\xe6\xa3\xae\xe6\x9e\x97", "\xe6\xa3\xae\xe6\x9e\x97"},
        {"For\xeat", "For\xc3\xaat"},
        {"Prairie \xe0 foin", "Prairie \xc3\xa0 foin"},
        {"m\xb2 \xff", "m\xc2\xb2 \xc3\xbf"},
        // One byte that is no UTF-8 makes the whole text Latin-1.
        {"\xc3\xa9t\xe9", "\xc3\x83\xc2\xa9t\xc3\xa9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, HxShownLegendText(c.stored)) << c.stored;
}

TEST(HxLegendText, ATypedTextIsStoredInLatin1OnlyInALatin1LegendAndWhereItReadsBackAsTyped)
{
    const struct
    {
        std::string typed;
        bool latin1Legend;
        std::string stored;
    } cases[] = {
        {"For\xc3\xaat", false, "For\xc3\xaat"},
        {"For\xc3\xaat", true, "For\xeat"},
        {"Forest", true, "Forest"},
        {"m\xc2\xb2", true, "m\xb2"},
        // Outside Latin-1: UTF-8, which reads back as typed.
        {"\xe6\xa3\xae\xe6\x9e\x97", true, "\xe6\xa3\xae\xe6\x9e\x97"},
        {"For\xc3\xaat \xe2\x82\xac", true, "For\xc3\xaat \xe2\x82\xac"},
        // Latin-1 bytes that would read as UTF-8 of another text: UTF-8 as typed.
        {"\xc3\x82\xc2\xa9", true, "\xc3\x82\xc2\xa9"},
    };
    for (const auto& c : cases)
    {
        const std::string stored = HxStoredLegendText(c.typed, c.latin1Legend);
        EXPECT_EQ(c.stored, stored) << c.typed << " " << c.latin1Legend;
        EXPECT_EQ(c.typed, HxShownLegendText(stored)) << c.typed << " " << c.latin1Legend;
    }

    // A text still shown as it was keeps its bytes, in whichever form; a changed one is stored anew.
    EXPECT_EQ("For\xeat", HxEditedLegendText("For\xc3\xaat", "For\xeat", false));
    EXPECT_EQ("For\xc3\xaat", HxEditedLegendText("For\xc3\xaat", "For\xc3\xaat", true));
    EXPECT_EQ("For\xeats", HxEditedLegendText("For\xc3\xaats", "For\xeat", true));
}

TEST(HxLegendText, ALegendHoldsLatin1WhenALabelOrItsUnitIsNoUtf8)
{
    HxMapLegend legend;
    legend.CreateLegend({"Forest", "For\xc3\xaat"}, {0u, 0u});
    EXPECT_FALSE(HxLegendHoldsLatin1(legend));
    legend.SetUnits("m\xb2");
    EXPECT_TRUE(HxLegendHoldsLatin1(legend));
    legend.SetUnits("m\xc2\xb2");
    legend.SetItemName(0, "Prairie \xe0 foin");
    EXPECT_TRUE(HxLegendHoldsLatin1(legend));
}

} // namespace HxLegendTextTests
