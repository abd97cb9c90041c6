/*
 * Checks how the exceptions build their message text from a code, how that text and the origin
 * fields survive copying, prefixing and rethrowing, and which standard exception types catch them.
 */
#include "LandweaveLib/HxException.h"

#include <gtest/gtest.h>

namespace HxExceptionTests
{

TEST(HxException, CodesOneToFiveBuildFileSentences)
{
    // Codes 1 to 5 wrap the text as a file name in a sentence; the rows with 0, 6, 1002 and -1
    // expect the text unchanged, so 0 and 6 pin both ends of the range.
    const struct
    {
        int code;
        const char* message;
    } cases[] = {
        {1, "Cannot find file 'a.asc'."},
        {2, "Cannot open file 'a.asc'."},
        {3, "Cannot create file 'a.asc'."},
        {4, "Cannot save file 'a.asc'."},
        {5, "Cannot find directory 'a.asc'."},
        {0, "a.asc"},
        {6, "a.asc"},
        {1002, "a.asc"},
        {-1, "a.asc"},
    };
    for (const auto& c : cases)
    {
        HxLandweaveLibException e("File.cpp", 12, c.code, "a.asc");
        EXPECT_EQ(c.message, e.m_Message) << "code " << c.code;
        EXPECT_STREQ(c.message, e.what()) << "code " << c.code;
    }
}

TEST(HxException, CopyKeepsAllFieldsAndTheBuiltMessage)
{
    HxLandweaveLibException original("ParserBase.cpp", 42, 3, "out.tif");
    // The copy must take the built message as it is: applying code 3 to it a second time would
    // nest one sentence inside another.
    HxLandweaveLibException copy(original);
    EXPECT_EQ("LandweaveLib", copy.m_SourceLibrary);
    EXPECT_EQ("ParserBase.cpp", copy.m_SourceFile);
    EXPECT_EQ(42, copy.m_Line);
    EXPECT_EQ(3, copy.m_Code);
    EXPECT_EQ("Cannot create file 'out.tif'.", copy.m_Message);
}

TEST(HxException, PrependMessageKeepsTypeOriginAndCode)
{
    try
    {
        try
        {
            throw HxLandweaveLibException("Tile.cpp", 7, 7, "Cannot map view.");
        }
        catch (HxException& e)
        {
            e.PrependMessage("Block 'A': ");
            // A bare throw passes on the same object, prefix included, with its derived type;
            // "throw e;" would copy only the HxException part, and the outer handler would not
            // match.
            throw;
        }
    }
    catch (const HxLandweaveLibException& e)
    {
        EXPECT_STREQ("Block 'A': Cannot map view.", e.what());
        EXPECT_EQ("LandweaveLib", e.m_SourceLibrary);
        EXPECT_EQ("Tile.cpp", e.m_SourceFile);
        EXPECT_EQ(7, e.m_Line);
        EXPECT_EQ(7, e.m_Code);
        return;
    }
    FAIL() << "the rethrown exception lost its type";
}

TEST(HxException, CaughtAsStdException)
{
    EXPECT_THROW(throw HxLandweaveLibException("a.cpp", 1, 2, "x"), std::exception);
    EXPECT_THROW(throw HxTextException("plain text"), std::runtime_error);
    try
    {
        throw HxTextException("Action cancelled by the user");
    }
    catch (const std::exception& e)
    {
        EXPECT_STREQ("Action cancelled by the user", e.what());
    }
}

} // namespace HxExceptionTests
