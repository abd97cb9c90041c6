/*
 * Checks help texts in three steps: where a help file is looked for, where a long text is broken
 * into lines, and what a lookup by id answers. The lookup test writes small XML files into a
 * temporary folder and asks each for an id twice, first without and then with the cache. Both
 * calls get the same map, so the check between them that it is still empty also guards the start
 * of the cached call.
 */
#include "LandweaveMFCUISDK/HxHelpText.h"

#include "LandweaveLib/HxFileUtil.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace HxHelpTextTests
{
using namespace LandweaveMFCUISDK::Controls;
using LandweaveTest::TempDir;
using LandweaveTest::WriteTextFile;

TEST(HxHelpText, ARelativeFileLiesInTheProgramsFolder)
{
    // The program's folder and a slash go in front of a relative name, subfolders included, while
    // an absolute path comes back unchanged.
    EXPECT_EQ(StdAppExecutableDir() + "/parcelia.xml", HxHelpText::ResolveFile("parcelia.xml"));
    EXPECT_EQ(StdAppExecutableDir() + "/help/a.xml", HxHelpText::ResolveFile("help/a.xml"));
    EXPECT_EQ("/data/help.xml", HxHelpText::ResolveFile("/data/help.xml"));
}

TEST(HxHelpText, LinesBreakAtTheFirstBlankAfterMoreThanTheLineLength)
{
    // 200 characters of words of nine letters and a blank.
    std::string words;
    for (int i = 0; i < 20; ++i)
        words += "abcdefghi ";
    const std::string broken = HxHelpText::InsertLineBreaks(words, 75);
    // After 76 characters the next blank breaks: the first line holds 8 words without the blank.
    std::string line;
    for (int i = 0; i < 8; ++i)
        line += i == 0 ? "abcdefghi" : " abcdefghi";
    // The blank itself turns into the line break, so the length stays 200. Eight words with their
    // inner blanks take 79 characters, so the blanks at index 79 and 159 are replaced. The last 40
    // characters are too few for another break and keep their trailing blank.
    EXPECT_EQ(line + "\n" + line + "\n" + "abcdefghi abcdefghi abcdefghi abcdefghi ", broken);

    const std::string noBlanks(200, 'x');
    // Without a blank there is nowhere to break, and a word is not cut.
    EXPECT_EQ(noBlanks, HxHelpText::InsertLineBreaks(noBlanks, 75));
    // A line break in the text does not restart the count.
    const std::string withBreak = std::string(40, 'a') + "\n" + std::string(40, 'b') + " c";
    // 40 letters, the line feed and 40 more letters make 81 characters, so the blank is replaced
    // although its own line is only 40 long.
    EXPECT_EQ(std::string(40, 'a') + "\n" + std::string(40, 'b') + "\nc",
              HxHelpText::InsertLineBreaks(withBreak, 75));
    // Characters, not bytes: 76 two-byte letters then a blank.
    std::string wide;
    for (int i = 0; i < 76; ++i)
        wide += "\xC3\xA9";
    EXPECT_EQ(wide + "\nz", HxHelpText::InsertLineBreaks(wide + " z", 75));
    EXPECT_EQ(std::string(60, 'e') + " z", HxHelpText::InsertLineBreaks(std::string(60, 'e') + " z", 75));
}

TEST(HxHelpText, LookupsInTheHelpStringFileWithAndWithoutTheCache)
{
    LandweaveTest::EnsureXmlPlatform();
    TempDir folder;
    const std::string good = folder.File("help.xml");
    // The order of the entries matters: the one without an id lies before "late", which the cached
    // lookup then misses while the uncached one still finds it.
    WriteTextFile(good, "<help><group><string id=\"Area\" text=\"The area.\"/></group>"
                        "<string id=\"twice\" text=\"first\"/><string id=\"twice\" text=\"second\"/>"
                        "<string text=\"no id\"/><string id=\"late\" text=\"after the gap\"/></help>");
    const std::string notXml = folder.File("broken.xml");
    WriteTextFile(notXml, "this is not <xml");
    const std::string entity = folder.File("entity.xml");
    const std::string secret = folder.File("secret.txt");
    WriteTextFile(secret, "SECRET");
    // The entity points to a file that exists, so the expected error comes from the entity itself
    // and not from a missing target.
    WriteTextFile(entity, "<?xml version=\"1.0\"?><!DOCTYPE help [<!ENTITY s SYSTEM \"file://" + secret +
                              "\">]><help><string id=\"Area\" text=\"&s;\"/></help>");
    const std::string missing = folder.File("missing.xml");

    struct Case
    {
        const char* what;
        std::string file;
        std::string id;
        std::string uncached;
        std::string cached;
    };
    // Without the cache an unknown or doubled id is explained in the answer. With it an unknown id
    // gives an empty text and the last of two equal ids wins.
    const Case cases[] = {
        {"found", good, "Area", "The area.", "The area."},
        {"letter case counts", good, "area", "Unknown id area", ""},
        {"unknown", good, "none", "Unknown id none", ""},
        {"twice", good, "twice", "Multiple strings found with id twice", "second"},
        {"after an entry without id", good, "late", "after the gap", ""},
        {"missing file", missing, "Area", "Can't find help string file " + missing,
         "Can't find help string file " + missing},
        {"not XML", notXml, "Area", "Can't open help string file " + notXml, ""},
        {"external entity", entity, "Area", "Can't open help string file " + entity, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::map<std::string, std::string> cache;
        EXPECT_EQ(c.uncached, HxHelpText::TipText(c.file, c.id, false, cache));
        EXPECT_TRUE(cache.empty());
        EXPECT_EQ(c.cached, HxHelpText::TipText(c.file, c.id, true, cache));
    }

    // A file that cannot be read keeps what an earlier read entered.
    std::map<std::string, std::string> cache;
    // Called only to fill the cache, so the answer is dropped.
    HxHelpText::TipText(good, "Area", true, cache);
    WriteTextFile(good, "broken <");
    EXPECT_EQ("The area.", HxHelpText::TipText(good, "Area", true, cache));
    // A path with a per-cent sign is shown as it is.
    const std::string percent = folder.File("100%s.xml");
    EXPECT_EQ("Can't find help string file " + percent, HxHelpText::TipText(percent, "x", false, cache));
}

} // namespace HxHelpTextTests
