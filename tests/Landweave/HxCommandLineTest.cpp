#include "HxCommandLine.h"

#include <gtest/gtest.h>

namespace HxCommandLineTests
{

namespace
{
TEST(CommandLine, TheProjectFileIsTheLineWithoutBlanksAndQuotesAtItsEnds)
{
    const struct
    {
        const char* line;
        const char* file;
    } cases[] = {
        {"", ""},
        {"   \t ", ""},
        {" \"\" ' \" ", ""},
        {"\"/a b/x.weaveproj\" ", "/a b/x.weaveproj"},
        {"\t'/p/q.weaveproj'\r\n", "/p/q.weaveproj"},
        {"/p/it's here.weaveproj", "/p/it's here.weaveproj"},
        {"/p/one two.weaveproj", "/p/one two.weaveproj"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProjectFileFromCommandLine(c.line), c.file) << "line: [" << c.line << "]";
}

TEST(CommandLine, ArgumentsAreJoinedBySingleBlanks)
{
    const char* const arguments[] = {"Landweave", "/a", "b/x.weaveproj"};
    EXPECT_EQ(JoinCommandLine(3, arguments), "/a b/x.weaveproj");
    EXPECT_EQ(JoinCommandLine(1, arguments), "");
}
} // namespace

} // namespace HxCommandLineTests
