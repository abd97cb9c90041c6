/*
 * The wording, style and return values of the error functions in LandweaveLib::UI are compared
 * with texts spelled out here. ScriptedMessageBoxes stands in for the real message box: it records
 * text, caption and style of each box and hands out queued answers, so no user is needed. The
 * functions that report file errors read errno when they are called, so a test sets it, or
 * provokes a failing open, directly before the call. Several Error overloads also close the file
 * or stream they are given, which the tests check along with the text.
 */
#include "LandweaveLib/HxErrorMessages.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <iterator>

namespace HxErrorMessagesTests
{

using namespace LandweaveLib::UI;
using LandweaveTest::ScriptedMessageBoxes;
using LandweaveTest::XmlDocument;

namespace
{
std::string Cwd()
{
    return boost::filesystem::current_path().string();
}

// Builds the expected box text from an error number instead of errno, which may have changed by
// the time the comparison runs. The system text ends its line, so an extra text comes after two
// empty lines; without one the layout stops at that line end.
std::string LayoutA(const std::string& fileName, int error, const std::string& extra)
{
    std::string text = "File:\n\t" + fileName + "\n\nCurrent working directory:\n\t" + Cwd() +
                       "\n\nError:\n\t" + std::strerror(error) + "\n";
    if (!extra.empty())
        text += "\n\n" + extra;
    return text;
}
} // namespace

TEST(HxErrorMessages, FormatErrorGivesTheSystemTextWithALineEnd)
{
    // The file name has no influence on the result; the same kind of text comes back with an empty
    // one.
    EXPECT_EQ(std::string(std::strerror(ENOENT)) + "\n", FormatError("a.asc", ENOENT));
    EXPECT_EQ(std::string(std::strerror(EACCES)) + "\n", FormatError("", EACCES));
    EXPECT_EQ(std::string(std::strerror(0)) + "\n", FormatError("", 0));
    // The C library's strerror usually makes up a text such as "Unknown error 123456", so an empty
    // result means that FormatError treats unknown codes separately.
    EXPECT_EQ("", FormatError("a.asc", 123456)); // no text for the code
}

TEST(HxErrorMessages, FileErrorShowsLayoutAWithTheLastError)
{
    ScriptedMessageBoxes boxes;
    // Set after the script object has been created, so that nothing in between can change the
    // value the box reports.
    errno = ENOENT;
    EXPECT_FALSE(FileError("/data/a.asc", "Reading legend", ""));
    errno = EACCES;
    EXPECT_FALSE(FileError("/data/a.asc", "Reading legend", "Check the legend folder."));
    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_EQ(LayoutA("/data/a.asc", ENOENT, ""), boxes.boxes[0].text);
    EXPECT_EQ("Reading legend", boxes.boxes[0].caption);
    EXPECT_EQ(0x10u, boxes.boxes[0].style);
    EXPECT_EQ(LayoutA("/data/a.asc", EACCES, "Check the legend folder."), boxes.boxes[1].text);
}

TEST(HxErrorMessages, ShortcutsReportAFailedOpenRightAfterIt)
{
    LandweaveTest::TempDir dir;
    const std::string missing = dir.File("missing.asc");
    ScriptedMessageBoxes boxes;

    // The failed open leaves its reason in errno. The report has to follow at once, because
    // another library call could overwrite it.
    ASSERT_EQ(nullptr, std::fopen(missing.c_str(), "rb"));
    EXPECT_FALSE(NoSuchFile(missing));
    // Creating fails with the same code as opening above, here because the folder is missing. The
    // box shows "out.asc", the name handed to the function, and not the path that was tried.
    ASSERT_EQ(nullptr, std::fopen(dir.File("no/such/folder/out.asc").c_str(), "wb"));
    EXPECT_FALSE(CannotCreateFile("out.asc"));

    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_EQ(LayoutA(missing, ENOENT, ""), boxes.boxes[0].text);
    EXPECT_EQ("Error: Cannot open file", boxes.boxes[0].caption);
    EXPECT_EQ(0x10u, boxes.boxes[0].style);
    EXPECT_EQ(LayoutA("out.asc", ENOENT, ""), boxes.boxes[1].text);
    EXPECT_EQ("Error: Cannot create file", boxes.boxes[1].caption);
    EXPECT_EQ(0x10u, boxes.boxes[1].style);
}

TEST(HxErrorMessages, RetryBoxAnswersTrueOnlyForRetry)
{
    {
        // The answers are used up in the order they are queued, one per box: three answers serve
        // four calls. The block ends the script, so that the check after it runs without a host
        // for boxes.
        ScriptedMessageBoxes boxes;
        boxes.Answer(IDRETRY);
        boxes.Answer(IDCANCEL);
        boxes.Answer(IDRETRY);
        errno = ENOENT;
        EXPECT_TRUE(FileErrorWithRetry("a.asc", "Opening", "extra"));
        EXPECT_FALSE(FileErrorWithRetry("a.asc", "Opening", "extra"));
        EXPECT_TRUE(NoSuchFileWithRetry("b.asc"));
        EXPECT_FALSE(NoSuchFileWithRetry("b.asc")); // script used up: answered like a closed box
        ASSERT_EQ(4u, boxes.boxes.size());
        EXPECT_EQ(LayoutA("a.asc", ENOENT, "extra"), boxes.boxes[0].text);
        EXPECT_EQ("Opening", boxes.boxes[0].caption);
        EXPECT_EQ(0x35u, boxes.boxes[0].style);
        EXPECT_EQ("Error: Cannot open file", boxes.boxes[2].caption);
        EXPECT_EQ(0x35u, boxes.boxes[2].style);
    }
    // Without a host nobody can choose Retry: the box goes to stderr and the answer is Cancel.
    testing::internal::CaptureStderr();
    // The box sets nothing back, so errno is given again for the part without a script.
    errno = ENOENT;
    EXPECT_FALSE(NoSuchFileWithRetry("headless.asc"));
    const std::string written = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, written.find("Error: Cannot open file"));
    EXPECT_NE(std::string::npos, written.find("File:\n\theadless.asc"));
}

TEST(HxErrorMessages, ThrowingFunctionsThrowLayoutBAsText)
{
    errno = ENOENT;
    try
    {
        // An exception has no caption, so the caption becomes the first paragraph of its text.
        // After that the layout is the same as in the box, including the two empty lines before
        // the extra text.
        ThrowFileErrorException("a.asc", "Cannot read the legend", "More text.");
        FAIL() << "no exception";
    }
    catch (const HxTextException& e)
    {
        EXPECT_EQ("Cannot read the legend\n\nFile:\n\ta.asc\n\nCurrent working directory:\n\t" + Cwd() +
                      "\n\nError:\n\t" + std::strerror(ENOENT) + "\n\n\nMore text.",
                  e.what());
    }
    errno = EACCES;
    try
    {
        ThrowNoSuchFileException("b.asc");
        FAIL() << "no exception";
    }
    catch (const std::exception& e) // seen by every handler of standard exceptions
    {
        EXPECT_EQ("Error: Cannot open file\n\nFile:\n\tb.asc\n\nCurrent working directory:\n\t" + Cwd() +
                      "\n\nError:\n\t" + std::strerror(EACCES) + "\n",
                  e.what());
    }
}

// An empty file name leaves out its heading together with the empty line below it, and an empty
// extra text adds no line end. The four cases are the combinations of both.
TEST(HxErrorMessages, ErrorWithFileNameAndExtra)
{
    const struct
    {
        const char* fileName;
        const char* extra;
        const char* text;
    } cases[] = {
        {"", "", "Bad line"},
        {"legend.leg", "", "File:\tlegend.leg\n\nBad line"},
        {"", "more", "Bad line\nmore"},
        {"legend.leg", "more", "File:\tlegend.leg\n\nBad line\nmore"},
    };
    ScriptedMessageBoxes boxes;
    // The overloads with four arguments differ in the second one: a file name, a C file or an XML
    // node. The explicit string selects the first.
    for (const auto& c : cases)
        EXPECT_FALSE(Error("Bad line", std::string(c.fileName), c.extra, 0x10));
    ASSERT_EQ(4u, boxes.boxes.size());
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(cases[i].text, boxes.boxes[i].text);
        EXPECT_EQ("", boxes.boxes[i].caption);
        EXPECT_EQ(0x10u, boxes.boxes[i].style);
    }
}

// The file pointer is passed by reference: Error closes the file and sets the caller's variable to
// null, so it cannot be closed a second time by mistake.
TEST(HxErrorMessages, ErrorClosesTheCFile)
{
    LandweaveTest::TempDir dir;
    LandweaveTest::WriteTextFile(dir.File("a.txt"), "x\n");
    FILE* file = std::fopen(dir.File("a.txt").c_str(), "r");
    ASSERT_NE(nullptr, file);
    ScriptedMessageBoxes boxes;
    EXPECT_FALSE(Error("Bad value", file, "extra", 0x30));
    EXPECT_EQ(nullptr, file);
    // With five arguments the first two are the expected and the found text, from which the
    // message is put together. The pointer is still null from the call before.
    EXPECT_FALSE(Error("abc", "abd", file, "", 0x10)); // a null file is left alone
    file = std::fopen(dir.File("a.txt").c_str(), "r");
    EXPECT_FALSE(Error("abc", "abd", file, "extra", 0x10));
    EXPECT_EQ(nullptr, file);
    ASSERT_EQ(3u, boxes.boxes.size());
    EXPECT_EQ("Bad value\nextra", boxes.boxes[0].text);
    EXPECT_EQ(0x30u, boxes.boxes[0].style);
    EXPECT_EQ("Expected 'abc' instead of 'abd'", boxes.boxes[1].text);
    EXPECT_EQ("Expected 'abc' instead of 'abd'\nextra", boxes.boxes[2].text);
}

TEST(HxErrorMessages, ErrorWithAStreamNamesTheLineAndClosesIt)
{
    LandweaveTest::TempDir dir;
    LandweaveTest::WriteTextFile(dir.File("legend.leg"), "Version 2\nNClasses x\nrest\n");
    ScriptedMessageBoxes boxes;

    std::ifstream stream(dir.File("legend.leg"));
    std::string line;
    std::getline(stream, line);
    std::getline(stream, line);
    EXPECT_FALSE(Error("Bad class count", stream, "legend.leg", "extra", 0x10));
    EXPECT_FALSE(stream.is_open());

    std::ifstream noFileName(dir.File("legend.leg"));
    std::getline(noFileName, line);
    // Without a file name the heading consists of the line number alone.
    EXPECT_FALSE(Error("Bad", noFileName, "", "", 0x10));

    // A stream that is not open has no position, so the line entry stays empty and leaves an
    // additional empty line in the text.
    std::ifstream notOpen;
    EXPECT_FALSE(Error("Bad", notOpen, "legend.leg", "", 0x10));
    EXPECT_TRUE(notOpen.good()); // left as it was

    ASSERT_EQ(3u, boxes.boxes.size());
    EXPECT_EQ("File:\tlegend.leg\nLine:\t2\n\nBad class count\nextra", boxes.boxes[0].text);
    EXPECT_EQ("Line:\t1\n\nBad", boxes.boxes[1].text);
    EXPECT_EQ("File:\tlegend.leg\n\n\nBad", boxes.boxes[2].text);
}

TEST(HxErrorMessages, ErrorNearAnXmlNode)
{
    // The XML library stores a path given as document URI as a "file://" URI; the box shows the URI.
    XmlDocument doc("Project", "/proj/p.xml");
    // The name ends in a letter of two bytes in UTF-8. It must come back unchanged from the XML
    // library, which works with UTF-16 inside.
    xercesc::DOMElement* element = doc.AddChild(doc.Root(), "Legend\xC3\xBC");
    ScriptedMessageBoxes boxes;
    EXPECT_FALSE(Error("Unknown legend type", element, "", 0x10));
    EXPECT_FALSE(Error("Unknown legend type", element, "extra", 0x10));
    // The cast is needed to choose the overload, as a bare nullptr fits the file pointer's type as
    // well. A null node gives empty entries instead of a crash.
    EXPECT_FALSE(Error("No document", static_cast<const xercesc::DOMNode*>(nullptr), "", 0x10));
    // "#document" is the name the DOM standard gives to a document node.
    EXPECT_FALSE(Error("At the top", doc.Doc(), "", 0x10));
    ASSERT_EQ(4u, boxes.boxes.size());
    EXPECT_EQ("File:\tfile:///proj/p.xml\nNear:\tLegend\xC3\xBC\n\nError:\tUnknown legend type",
              boxes.boxes[0].text);
    EXPECT_EQ("File:\tfile:///proj/p.xml\nNear:\tLegend\xC3\xBC\n\nError:\tUnknown legend type\nextra",
              boxes.boxes[1].text);
    EXPECT_EQ("File:\t\nNear:\t\n\nError:\tNo document", boxes.boxes[2].text);
    EXPECT_EQ("File:\tfile:///proj/p.xml\nNear:\t#document\n\nError:\tAt the top", boxes.boxes[3].text);
}

// A part of more than 16 bytes moves to a tabbed line of its own. If both parts are short enough
// for that rule, their sum decides: 16 + 8 = 24 stays on one line, 16 + 9 = 25 breaks before
// "instead of".
TEST(HxErrorMessages, ExpectationTextBreaksLongParts)
{
    const std::string s16(16, 'e');
    const std::string s17(17, 'e');
    // Eight letters of two bytes and an x make 17 bytes, one over the limit, although a count of
    // letters would give 9 and no break.
    const std::string umlauts = "\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC"
                                "x"; // 9 letters, 17 bytes
    const struct
    {
        std::string expected;
        std::string found;
        std::string text;
    } cases[] = {
        {"abc", "abd", "Expected 'abc' instead of 'abd'"},
        {s16, "12345678", "Expected '" + s16 + "' instead of '12345678'"},    // 24 together
        {s16, "123456789", "Expected '" + s16 + "'\ninstead of '123456789'"}, // 25 together
        {s17, "ab", "Expected\n\t'" + s17 + "' instead of 'ab'"},
        {"ab", s17, "Expected 'ab' instead of\n\t'" + s17 + "'"},
        {s17, s17, "Expected\n\t'" + s17 + "'\ninstead of\n\t'" + s17 + "'"},
        {umlauts, "", "Expected\n\t'" + umlauts + "' instead of ''"}, // bytes are counted
    };
    ScriptedMessageBoxes boxes;
    for (const auto& c : cases)
        EXPECT_FALSE(ExpectedError(c.expected, c.found, "", "", 0x10));
    // Here the file heading is followed directly by the message, without the empty line that Error
    // puts between them.
    EXPECT_FALSE(ExpectedError("abc", "abd", "legend.leg", "extra", 0x30));
    // Each case shows one box, and the call with file name and extra text adds the last.
    ASSERT_EQ(std::size(cases) + 1, boxes.boxes.size());
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].text, boxes.boxes[i].text) << i;
    EXPECT_EQ("File:\tlegend.leg\nExpected 'abc' instead of 'abd'\nextra", boxes.boxes.back().text);
    EXPECT_EQ(0x30u, boxes.boxes.back().style);
}

// The state of the stream decides who closes it. One that is still good is closed by Error, while
// one whose read has failed stays open and is left to its owner.
TEST(HxErrorMessages, ExpectedErrorClosesAStreamUnlessItFailed)
{
    LandweaveTest::TempDir dir;
    LandweaveTest::WriteTextFile(dir.File("a.txt"), "1 2\n");
    ScriptedMessageBoxes boxes;

    std::ifstream good(dir.File("a.txt"));
    EXPECT_FALSE(Error("number", "x", good, "", 0x10));
    EXPECT_FALSE(good.is_open());

    std::ifstream failed(dir.File("a.txt"));
    int value = 0;
    // The file holds two numbers, so the third read meets the end and sets the fail state that the
    // next check relies on.
    failed >> value >> value >> value; // the third read fails at the end
    ASSERT_TRUE(failed.fail());
    EXPECT_FALSE(Error("number", "", failed, "", 0x10));
    EXPECT_TRUE(failed.is_open());
    EXPECT_EQ("Expected 'number' instead of ''", boxes.boxes.back().text);
}

// Unlike the functions that answer false, this one passes on the button chosen in the box.
TEST(HxErrorMessages, ValidationErrorMessageAnswersTheButton)
{
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDOK);
    EXPECT_EQ(IDOK, ValidationErrorMessage("The project file is not valid."));
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ("The project file is not valid.", boxes.boxes[0].text);
    EXPECT_EQ(0x30u, boxes.boxes[0].style);
}

TEST(HxErrorMessages, GetLineNumberCountsLineEndsBeforeThePosition)
{
    LandweaveTest::TempDir dir;
    LandweaveTest::WriteTextFile(dir.File("lf.txt"), "ab\ncd\nef");
    LandweaveTest::WriteTextFile(dir.File("crlf.txt"), "ab\r\ncd\r\nef");
    LandweaveTest::WriteTextFile(dir.File("cr.txt"), "ab\rcd\r\r\nef");
    const struct
    {
        const char* file;
        int position;
        int line;
    } cases[] = {
        {"lf.txt", 0, 1}, {"lf.txt", 1, 1}, {"lf.txt", 3, 1}, // right after a line end: the line it ended
        {"lf.txt", 4, 2}, {"lf.txt", 6, 2}, {"lf.txt", 7, 3}, {"lf.txt", 8, 3},
        // CR LF is one line end; between its two characters is still the line it ends.
        {"crlf.txt", 3, 1}, {"crlf.txt", 4, 1}, {"crlf.txt", 5, 2}, {"crlf.txt", 8, 2}, {"crlf.txt", 9, 3},
        {"crlf.txt", 10, 3},
        // A CR alone ends a line too, and so does a CR before a CR LF.
        {"cr.txt", 3, 1}, {"cr.txt", 4, 2}, {"cr.txt", 6, 2}, {"cr.txt", 7, 3}, {"cr.txt", 8, 3},
        {"cr.txt", 9, 4},
    };
    for (const auto& c : cases)
    {
        // Binary mode keeps CR characters and makes positions plain byte offsets.
        std::ifstream stream(dir.File(c.file), std::ios::binary);
        stream.seekg(c.position);
        EXPECT_EQ(c.line, GetLineNumber(stream)) << c.file << " " << c.position;
        EXPECT_EQ(c.position, static_cast<std::streamoff>(stream.tellg()))
            << c.file << " " << c.position; // left where it was
    }

    // A stream that failed at the end reports its last line and stays failed.
    std::ifstream stream(dir.File("lf.txt"));
    std::string line;
    while (std::getline(stream, line))
    {
    }
    EXPECT_EQ(3, GetLineNumber(stream));
    // The count must not clear the error state for good, or the caller's own checks after the call
    // would see a healthy stream.
    EXPECT_TRUE(stream.fail());
    EXPECT_TRUE(stream.eof());

    std::ifstream notOpen;
    // Called directly, the function answers 1 for a stream that is not open, whereas the error box
    // above leaves the line entry empty in that situation.
    EXPECT_EQ(1, GetLineNumber(notOpen));
}

} // namespace HxErrorMessagesTests
