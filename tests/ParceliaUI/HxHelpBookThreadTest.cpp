// The help book's generator as the build runs it, in a process of its own: every page of the main
// window has a topic with text, so a page without a help text makes no book.

#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace HxHelpBookThreadTests
{

namespace
{
/// Runs the generator over `strings` into `book`; its standard error goes to `errors`. Answers
/// the command's status.
int MakeBook(const std::string& strings, const std::string& book, const std::string& errors)
{
    const std::string command = "'" LANDWEAVE_BIN_DIR "/parcelia-help-book' '" + strings + "' '" + book +
                                "' > /dev/null 2> '" + errors + "'";
    return std::system(command.c_str());
}
} // namespace

TEST(HxHelpBookGenerator, APageWithoutHelpTextMakesNoBookAndIsNamed)
{
    LandweaveTest::TempDir folder;
    const std::string all = LandweaveTest::ReadTextFile(PARCELIA_HELP_FILE);
    const std::string book = folder.File("parcelia.htb");
    const std::string errors = folder.File("errors.txt");

    // Without the text of the land-use maps page.
    std::string missing = all;
    const std::size_t entry = missing.find("<string id=\"land_use_maps\"");
    ASSERT_NE(std::string::npos, entry);
    missing.erase(entry, missing.find("/>", entry) + 2 - entry);
    LandweaveTest::WriteTextFile(folder.File("missing.xml"), missing);
    EXPECT_NE(0, MakeBook(folder.File("missing.xml"), book, errors));
    EXPECT_THAT(LandweaveTest::ReadTextFile(errors),
                ::testing::HasSubstr("The page 'LandUseMapsDialog' has no help text in '" +
                                     folder.File("missing.xml") + "'."));
    EXPECT_FALSE(boost::filesystem::exists(book));
    EXPECT_FALSE(boost::filesystem::exists(book + ".new"));

    // With all texts: the book, and nothing to say.
    LandweaveTest::WriteTextFile(folder.File("all.xml"), all);
    EXPECT_EQ(0, MakeBook(folder.File("all.xml"), book, errors));
    EXPECT_TRUE(boost::filesystem::is_regular_file(book));
    EXPECT_EQ("", LandweaveTest::ReadTextFile(errors));
}

} // namespace HxHelpBookThreadTests
