/*
 * Checks how the program gets its project file from the command line: joining the arguments into
 * one line, stripping that line to a file name, and finding which of the given arguments remain
 * once the toolkit has taken its own options. Tables of inputs and expected results drive the
 * first and last of these.
 */
#include "HxCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace HxCommandLineTests
{

namespace
{
TEST(CommandLine, TheProjectFileIsTheLineWithoutBlanksAndQuotesAtItsEnds)
{
    // Blanks, tabs, line ends and both kinds of quotes go from the ends in any mix and number, so
    // a line of nothing else gives an empty name. Those inside the name stay, as in "it's here".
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
    // The program's name is left out. A path with a blank that arrived as two arguments becomes
    // one again: "/a" and "b/x.weaveproj" give "/a b/x.weaveproj".
    const char* const arguments[] = {"Landweave", "/a", "b/x.weaveproj"};
    EXPECT_EQ(JoinCommandLine(3, arguments), "/a b/x.weaveproj");
    EXPECT_EQ(JoinCommandLine(1, arguments), "");
}

// The toolkit's start reads the arguments in the environment's encoding and takes its own options
// (--display and the like) out: what is left is taken from the arguments as given, as bytes.
TEST(CommandLine, TheArgumentsLeftAreTheGivenBytesLessTheToolkitsOptions)
{
    // The byte e9 followed by a slash is not valid UTF-8, which stands for a name the toolkit
    // cannot read.
    const std::string latin1 = "/data/caf\xe9/p.weaveproj";
    const std::string greek = "/data/\xce\x95\xce\xbb\xce\xbb\xce\xac\xce\xb4\xce\xb1.weaveproj";
    const struct
    {
        const char* what;
        std::vector<std::string> given;
        // Whether the toolkit was given the argument at that index. One never handed over stays in
        // the result, although no kept text matches it; one handed over but not kept was taken as
        // an option, such as "--display" and ":7".
        std::vector<bool> handed;
        std::vector<std::string> kept; // the toolkit's texts, here each given one with a mark
        std::vector<std::string> left;
    } cases[] = {
        {"nothing taken",
         {"Landweave", greek},
         {true, true},
         {"Landweave'", greek + "'"},
         {"Landweave", greek}},
        {"a name the toolkit could not read",
         {"Landweave", latin1},
         {true, false},
         {"Landweave'"},
         {"Landweave", latin1}},
        {"the toolkit's options",
         {"Landweave", "--display", ":7", greek, "--sync"},
         {true, true, true, true, true},
         {"Landweave'", greek + "'"},
         {"Landweave", greek}},
        {"an option's value like the name",
         {"Landweave", "--name", "x", "x"},
         {true, true, true, true},
         {"Landweave'", "x'"},
         {"Landweave", "x"}},
        {"options around a name never handed",
         {"Landweave", "--display", ":7", latin1},
         {true, true, true, false},
         {"Landweave'"},
         {"Landweave", latin1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto handed = [&c](std::size_t i)
        {
            return static_cast<bool>(c.handed[i]);
        };
        // Matches a given argument to a kept text by index. Because of the mark the two differ, so
        // a result built from the kept texts instead of the given bytes would fail.
        const auto same = [&c](std::size_t i, std::size_t k)
        {
            return c.given[i] + "'" == c.kept[k];
        };
        EXPECT_EQ(c.left, ArgumentsLeftByToolkit(c.given, handed, c.kept.size(), same));
    }
}
} // namespace

} // namespace HxCommandLineTests
