#include "LandweaveLib/HxXmlFile.h"

#include "LandweaveFileSystemFixtures.h"
#include "LandweaveLib/HxControlCharacters.h"
#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxXMLString.h"
#include "LandweaveTestSupport.h"
#include "LoopbackListener.h"

#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNodeList.hpp>
#include <xercesc/dom/DOMText.hpp>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>

#include <sys/stat.h>

namespace HxXmlFileTests
{

using namespace xercesc;
using LandweaveLib::File::HxFileName;
using LandweaveLib::IO::HxXmlFile;
using LandweaveLib::XML::HxXMLString;
using LandweaveTest::ReadTextFile;
using LandweaveTest::TempDir;
using LandweaveTest::WriteTextFile;
using LandweaveTest::XmlDocument;

namespace fs = boost::filesystem;

namespace
{
class HxXmlFileTest : public ::testing::Test
{
protected:
    void SetUp() override { LandweaveTest::EnsureXmlPlatform(); }
    TempDir dir;
};

std::string Name(const DOMElement* e)
{
    return HxLocalString(e->getNodeName()).GetLocalFormAsStlString();
}

bool OpenText(HxXmlFile& file, const std::string& text, std::string* error)
{
    return file.OpenFileFromMemory(reinterpret_cast<const unsigned char*>(text.data()),
                                   static_cast<unsigned>(text.size()), error);
}

/// The declarations of the entities a0 ("lol") to a<levels>, each made of ten references to the one
/// before: a<levels> expands to 3 * 10^levels characters.
std::string NestedEntities(int levels)
{
    std::string text = "<!ENTITY a0 \"lol\">";
    for (int i = 1; i <= levels; ++i)
    {
        text += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            text += "&a" + std::to_string(i - 1) + ";";
        text += "\">";
    }
    return text;
}

std::size_t FilesIn(const fs::path& folder)
{
    std::size_t n = 0;
    for (fs::directory_iterator it(folder), end; it != end; ++it)
        ++n;
    return n;
}
} // namespace

TEST_F(HxXmlFileTest, OpensAFileAndConvertsIndentationTabsOnly)
{
    const std::string path = dir.File("model.xml");
    WriteTextFile(path, "<?xml version=\"1.0\"?>\n<root>\n\t<a>x\ty</a>\n\t<b>\n\t\t<c/>\n\t</b>\n</root>\n");
    HxXmlFile file;
    std::string error;
    ASSERT_TRUE(file.OpenFile(HxFileName(path), &error)) << error;
    ASSERT_NE(nullptr, file.GetRoot());
    EXPECT_EQ("root", Name(file.GetRoot()));
    const DOMNode* indent = file.GetRoot()->getFirstChild();
    EXPECT_EQ("\n  ", HxLocalString(indent->getNodeValue()).GetLocalFormAsStlString());
    const DOMElement* a = file.GetRoot()->getFirstElementChild();
    EXPECT_EQ("x\ty", LandweaveTest::XmlDocument::Text(a));
    const DOMElement* b = a->getNextElementSibling();
    EXPECT_EQ("\n    ", HxLocalString(b->getFirstChild()->getNodeValue()).GetLocalFormAsStlString());
    EXPECT_EQ(HxFileName(path), file.GetFileName());
}

TEST_F(HxXmlFileTest, ParseErrorsGiveKindFileLineAndChar)
{
    const std::string path = dir.File("broken.xml");
    WriteTextFile(path, "<root>\n  <a>\n  </b>\n</root>\n");
    HxXmlFile file;
    std::string error;
    EXPECT_FALSE(file.OpenFile(HxFileName(path), &error));
    EXPECT_EQ(nullptr, file.GetRoot());
    EXPECT_EQ(0u, error.find("Fatal error in file '")) << error;
    EXPECT_NE(std::string::npos, error.find(path + "'\nat line 3, char ")) << error;
    EXPECT_NE(std::string::npos, error.find("\nMessage:\n")) << error;
    EXPECT_EQ('\n', error.back());

    EXPECT_FALSE(OpenText(file, "<root><a></root>", &error));
    EXPECT_NE(std::string::npos,
              error.find("in file 'LandweaveLib::HxXmlFile::OpenFileFromMemory'\nat line 1"))
        << error;
}

// The parser decodes ahead of where it reads and would place a byte that the encoding cannot decode
// where its block began ("line 1, char 39" for a byte on line 94); the report gives the byte's own
// line and column, counted as the parser counts them elsewhere (a character beyond 16 bits takes two
// columns), in a file and in memory alike.
TEST_F(HxXmlFileTest, AByteTheEncodingCannotDecodeIsPlacedWhereItIs)
{
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    /// `lines` lines of an element each, then `before` and the byte 0xE9 on the next line.
    const auto document = [](const std::string& head, const char* end, int lines, const std::string& before)
    {
        std::string text = head + end + "<root>" + end;
        for (int i = 0; i < lines; ++i)
            text += "  <a>line " + std::to_string(i) + "</a>" + end;
        return text + before + "\xe9</b>" + end + "</root>" + end;
    };
    const struct
    {
        const char* what;
        std::string text;
        int line;
        int column;
    } cases[] = {
        {"line 94 of a project", document(utf8, "\n", 91, "  <b>caf"), 94, 9},
        {"CR LF line ends", document(utf8, "\r\n", 91, "  <b>caf"), 94, 9},
        {"CR line ends", document(utf8, "\r", 91, "  <b>caf"), 94, 9},
        {"first line, in an attribute", utf8 + "<root a=\"caf\xe9\"/>", 1, 51},
        {"second line", document(utf8, "\n", 0, "<b>"), 3, 4},
        {"after characters of two and four bytes", document(utf8, "\n", 3, "\t<b>\xc3\xa9t\xc3\xa9 \xf0\x9f\x8c\xb2 "),
         6, 12},
        {"past the parser's first blocks", document(utf8, "\n", 5000, "<b>"), 5003, 4},
        {"without a declaration", document("", "\n", 2, "<b>"), 5, 4},
        {"after a byte-order mark", document("\xef\xbb\xbf" + utf8, "\n", 2, "<b>"), 5, 4},
        {"an unfinished sequence at the end", utf8 + "\n<root/>\n<!-- \xc3", 3, 6},
        {"US-ASCII", document("<?xml version=\"1.0\" encoding=\"US-ASCII\"?>", "\n", 7, "<b>"), 10, 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string place = "\nat line " + std::to_string(c.line) + ", char " + std::to_string(c.column) + "\n";
        const std::string path = dir.File("project.weaveproj");
        WriteTextFile(path, c.text);
        HxXmlFile file;
        std::string error;
        EXPECT_FALSE(file.OpenFile(HxFileName(path), &error));
        EXPECT_EQ(error.rfind("Fatal error in file '" + path + "'" + place, 0), 0u) << error;
        EXPECT_FALSE(OpenText(file, c.text, &error));
        EXPECT_NE(error.find(place), std::string::npos) << error;
    }
    // A document that decodes keeps the parser's own place for its other faults.
    std::string error;
    HxXmlFile file;
    EXPECT_FALSE(OpenText(file, utf8 + "\n<root>\n<b>caf\xc3\xa9</c>\n</root>\n", &error));
    EXPECT_NE(error.find("\nat line 3, char "), std::string::npos) << error;
}

TEST_F(HxXmlFileTest, MissingFileFailsWithAReason)
{
    HxXmlFile file;
    std::string error;
    EXPECT_FALSE(file.OpenFile(HxFileName(dir.File("absent.xml")), &error));
    EXPECT_EQ("The file '" + dir.File("absent.xml") + "' does not exist.", error);
    EXPECT_FALSE(file.OpenFile(HxFileName(dir.File("absent.xml")), nullptr));
}

// What is no file to read is refused before anything opens it, saying what it is: a folder read as
// no data at all, and a FIFO would hold the parser in its open.
TEST_F(HxXmlFileTest, AFolderOrASpecialFileIsRefusedSayingWhatItIs)
{
    const std::string folder = dir.File("project.weaveproj");
    fs::create_directories(folder);
    const std::string fifo = dir.File("fifo.weaveproj");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    const struct
    {
        std::string path;
        std::string what;
    } cases[] = {
        {folder, "a folder, not a file"},
        {fifo, "a named pipe (FIFO), not a regular file"},
        {"/dev/zero", "a character device, not a regular file"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        HxXmlFile file;
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(file.OpenFile(HxFileName(c.path), &error));
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  LandweaveTest::TimeBound(std::chrono::seconds(5)));
        EXPECT_EQ("Cannot read XML file '" + HxFileName(c.path).GetDisplayName() + "': it is " + c.what + ".",
                  error);
        EXPECT_EQ(nullptr, file.GetRoot());
    }
}

// The parser's report quotes the document's own text, and the file's name may hold anything: their
// control characters are shown escaped.
TEST_F(HxXmlFileTest, ReportsShowControlCharactersEscaped)
{
    const std::string path = dir.File("a\x1b[2Jb.xml");
    WriteTextFile(path, "<r>");
    HxXmlFile file;
    std::string error;
    EXPECT_FALSE(file.OpenFile(HxFileName(path), &error));
    EXPECT_EQ(std::string::npos, error.find('\x1b')) << error;
    EXPECT_NE(std::string::npos, error.find("a\\x1b[2Jb.xml")) << error;

    // A name in a refusal.
    const std::string text = "<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"x\xc2\x9b"
                             "2J.dtd\"><r/>";
    EXPECT_FALSE(OpenText(file, text, &error));
    EXPECT_EQ("The XML stream is refused. External entities are not allowed: 'x\\u009b2J.dtd'.", error);
}

TEST_F(HxXmlFileTest, MemoryDocumentHasNoFolder)
{
    HxXmlFile file;
    std::string error;
    ASSERT_TRUE(OpenText(file, "<root><x>1</x></root>", &error)) << error;
    EXPECT_EQ("LandweaveLib::HxXmlFile::OpenFileFromMemory",
              HxLocalString(file.GetDocument()->getDocumentURI()).GetLocalFormAsStlString());
    EXPECT_TRUE(file.GetFileName().IsNoFile());
    file.CloseFile();
    EXPECT_EQ(nullptr, file.GetRoot());
    EXPECT_FALSE(file.SaveFile());
    EXPECT_EQ("", file.GetSaveError());
}

TEST_F(HxXmlFileTest, NothingIsWrittenForADocumentWithoutAFile)
{
    // "no_file" is what the no-file value is spelt as; it must never turn up as a file.
    const fs::path strayFile = fs::current_path() / "no_file";
    ASSERT_FALSE(fs::exists(strayFile)) << "left over from an earlier run";
    HxXmlFile fromMemory;
    std::string error;
    ASSERT_TRUE(OpenText(fromMemory, "<root><x>1</x></root>", &error)) << error;
    HxXmlFile unnamed;
    ASSERT_TRUE(unnamed.NewFile(HxFileName(), "root", ""));

    const struct
    {
        const char* what;
        std::function<bool()> save;
        HxXmlFile& file;
    } cases[] = {
        {"memory document, own name", [&] { return fromMemory.SaveFile(); }, fromMemory},
        {"memory document, no-file name", [&] { return fromMemory.SaveFile(HxFileName()); }, fromMemory},
        {"new document without a name", [&] { return unnamed.SaveFile(); }, unnamed},
        {"new document, no-file name", [&] { return unnamed.SaveFile(HxFileName("")); }, unnamed},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(c.save()) << c.what;
        EXPECT_EQ("Cannot create file '-'.", c.file.GetSaveError()) << c.what;
        EXPECT_FALSE(fs::exists(strayFile)) << c.what;
        fs::remove(strayFile);
    }

    // A later success clears the reason.
    ASSERT_TRUE(unnamed.SaveFile(HxFileName(dir.File("named.xml"))));
    EXPECT_EQ("", unnamed.GetSaveError());
    EXPECT_FALSE(unnamed.SaveFile(HxFileName(dir.File("missing/named.xml"))));
    const std::string saveError = unnamed.GetSaveError();
    EXPECT_EQ(0u, saveError.rfind("Cannot create file '" + dir.File("missing/.named.xml."), 0)) << saveError;
    EXPECT_EQ(".tmp': No such file or directory.", saveError.substr(saveError.size() - 33)) << saveError;
}

// A name opens and saves as the file it names: "%41" is an 'A' once percent-decoded, "%20" a blank
// and '#' would start a URI fragment; a Linux name need not be UTF-8 ("caf\xe9" from an old archive),
// and the same letters in UTF-8 lead elsewhere. Each case has a decoy where a misread name would lead.
TEST_F(HxXmlFileTest, NamesOpenAndSaveWhereTheyAreWhateverTheyHold)
{
    const struct
    {
        const char* folder;
        const char* file;
        const char* decoy;
    } cases[] = {
        {"50%41done", "a b%20#c.xml", "50Adone/a b #c.xml"},
        {"caf\xe9", "p\xe9.xml", "caf\xc3\xa9/p\xc3\xa9.xml"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::string folder = dir.File(c.folder);
        const std::string path = folder + "/" + c.file;
        WriteTextFile(path, "<root><Map>maps/x.asc</Map><There/><Here/></root>");
        WriteTextFile(dir.File(c.decoy), "<decoy/>");

        HxXmlFile file;
        std::string error;
        ASSERT_TRUE(file.OpenFile(HxFileName(path), &error)) << error;
        EXPECT_EQ("root", Name(file.GetRoot()));
        EXPECT_EQ(path, file.GetFileName().GetString());
        EXPECT_EQ(folder, LandweaveLib::File::GetDocumentFolder(file.GetRoot()));

        HxFileName map;
        map.OnRead(file.GetRoot()->getFirstElementChild());
        EXPECT_EQ(folder + "/maps/x.asc", map.GetString());

        // Written relative to the document's own folder, and saved over the file that was opened. A
        // name outside the folder keeps its bytes in the document, which is UTF-8 text: each byte that
        // is no UTF-8 as the character that stands for it.
        DOMElement* here = file.GetRoot()->getLastElementChild();
        ASSERT_TRUE(HxFileName(folder + "/maps/y.asc").OnWrite(here));
        EXPECT_EQ("maps/y.asc", XmlDocument::Text(here));
        const std::string there = dir.File("\xe0 c\xf4t\xe9/z.asc");
        ASSERT_TRUE(HxFileName(there).OnWrite(here->getPreviousElementSibling()));
        ASSERT_TRUE(file.SaveFile());
        const std::string saved = ReadTextFile(path);
        EXPECT_NE(std::string::npos, saved.find("<Here>maps/y.asc</Here>")) << saved;
        EXPECT_NE(std::string::npos,
                  saved.find("<There>../\xf4\x80\x83\xa0 c\xf4\x80\x83\xb4t\xf4\x80\x83\xa9/z.asc</There>"))
            << saved;
        EXPECT_EQ("<decoy/>", ReadTextFile(dir.File(c.decoy)));
        EXPECT_EQ(1u, FilesIn(folder));

        // A relative name is taken in the current folder and keeps its text as well.
        const fs::path current = fs::current_path();
        const std::string relative = fs::relative(path, current).string();
        ASSERT_TRUE(file.OpenFile(HxFileName(relative), &error)) << error;
        EXPECT_EQ(HxFileName(path), file.GetFileName()) << file.GetFileName().GetString();
        HxFileName reread;
        reread.OnRead(file.GetRoot()->getFirstElementChild()->getNextElementSibling());
        EXPECT_EQ(there, reread.GetString());

        // The parser's report and the missing file name the file with its control characters and the
        // bytes that are no UTF-8 shown as their values.
        const std::string shown = LandweaveLib::EscapeControlCharacters(folder);
        WriteTextFile(folder + "/broken.xml", "<root>\n  <a>\n  </b>\n</root>\n");
        EXPECT_FALSE(file.OpenFile(HxFileName(folder + "/broken.xml"), &error));
        EXPECT_NE(std::string::npos, error.find(" in file '" + shown + "/broken.xml'\nat line 3, char "))
            << error;
        EXPECT_FALSE(file.OpenFile(HxFileName(folder + "/absent.xml"), &error));
        EXPECT_EQ("The file '" + shown + "/absent.xml' does not exist.", error);
    }
}

TEST_F(HxXmlFileTest, OnlyLocalFilesAreOpened)
{
    // A listener that would see any request the parser made.
    LandweaveTest::LoopbackListener listener;
    const std::string server = listener.Address();
    WriteTextFile(dir.File("local.xml"), "<root/>");

    const std::string names[] = {
        "http://" + server + "/x.xml",
        "HTTP://" + server + "/x.xml",
        "ftp://" + server + "/x.xml",
        "/vsicurl/http://" + server + "/x.xml",
    };
    for (const std::string& name : names)
    {
        HxXmlFile file;
        std::string error;
        EXPECT_FALSE(file.OpenFile(HxFileName(name), &error)) << name;
        EXPECT_EQ("Cannot read XML file '" + HxFileName(name).GetDisplayName() + "'.", error) << name;
    }
    EXPECT_EQ(0, listener.Connections()) << "a request was sent";

    // A "file:" URL names a local file.
    HxXmlFile file;
    std::string error;
    EXPECT_TRUE(file.OpenFile(HxFileName("file://" + dir.File("local.xml")), &error)) << error;
    EXPECT_EQ(HxFileName(dir.File("local.xml")), file.GetFileName());
}

TEST_F(HxXmlFileTest, ExternalEntitiesAndDtdsAreNeverLoaded)
{
    const std::string secret = dir.File("secret.txt");
    WriteTextFile(secret, "TOP-SECRET");
    WriteTextFile(dir.File("evil.dtd"), "<!ENTITY leak SYSTEM \"file://" + secret + "\">");
    const std::string documents[] = {
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + secret + "\">]><r>&e;</r>",
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e SYSTEM \"" + secret + "\">]><r>&e;</r>",
        "<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"" + dir.File("evil.dtd") + "\"><r>&leak;</r>",
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY % p SYSTEM \"" + dir.File("evil.dtd") +
            "\"> %p;]><r>&leak;</r>",
    };
    for (const std::string& text : documents)
    {
        const std::string path = dir.File("doc.xml");
        WriteTextFile(path, text);
        HxXmlFile file;
        std::string error;
        if (file.OpenFile(HxFileName(path), &error))
        {
            const std::string content =
                HxLocalString(file.GetRoot()->getTextContent()).GetLocalFormAsStlString();
            EXPECT_EQ(std::string::npos, content.find("TOP-SECRET")) << text;
        }
        EXPECT_EQ(std::string::npos, error.find("TOP-SECRET")) << text;
    }
}

TEST_F(HxXmlFileTest, DocumentsThatWouldLoseTextToEntitiesAreRefused)
{
    const std::string secret = dir.File("secret.txt");
    WriteTextFile(secret, "TOP-SECRET");
    const std::string head = "<?xml version=\"1.0\"?>";
    const struct
    {
        std::string text;
        std::string error;
    } cases[] = {
        {head + "<!DOCTYPE r [<!ENTITY e SYSTEM \"" + secret + "\">]><r><Prefix>P&e;</Prefix></r>",
         "External entities are not allowed: 'e'."},
        // Declared without being used: still refused.
        {head + "<!DOCTYPE r [<!ENTITY e PUBLIC \"-//x\" \"http://127.0.0.1:1/e\">]><r/>",
         "External entities are not allowed: 'e'."},
        {head + "<!DOCTYPE r [<!NOTATION gif SYSTEM \"g\"><!ENTITY pic SYSTEM \"a.gif\" NDATA gif>]><r/>",
         "External entities are not allowed: 'pic'."},
        // An external DTD is never read, so the entities it declares would read as nothing.
        {head + "<!DOCTYPE r SYSTEM \"" + dir.File("names.dtd") + "\"><r><Prefix>P&y;</Prefix></r>",
         "External entities are not allowed: '" + dir.File("names.dtd") + "'."},
        {head + "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + secret + "\"> %p;]><r/>",
         "External entities are not allowed: 'p'."},
        // A parameter entity makes undeclared references pass without a word.
        {head + "<!DOCTYPE r [<!ENTITY % p \"\"> %p;]><r><Prefix>P&y;</Prefix></r>",
         "Parameter entities are not allowed: 'p'."},
        {head + "<r><Prefix>P&y;</Prefix></r>", "Undeclared entities are not allowed: 'y'."},
        {head + "<!DOCTYPE r [<!ENTITY x \"X\">]><r><Prefix>P&x;&y;</Prefix></r>",
         "Undeclared entities are not allowed: 'y'."},
        {head + "<!DOCTYPE r []><r a=\"1&z;2\"/>", "Undeclared entities are not allowed: 'z'."},
    };
    // Each refusal names the document first.
    for (const auto& c : cases)
    {
        HxXmlFile file;
        std::string error;
        EXPECT_FALSE(OpenText(file, c.text, &error)) << c.text;
        EXPECT_EQ("The XML stream is refused. " + c.error, error) << c.text;
        EXPECT_EQ(nullptr, file.GetRoot());

        const std::string path = dir.File("entities.xml");
        WriteTextFile(path, c.text);
        EXPECT_FALSE(file.OpenFile(HxFileName(path), &error)) << c.text;
        EXPECT_EQ("The XML file '" + HxFileName(path).GetDisplayName() + "' is refused. " + c.error, error)
            << c.text;
    }
}

TEST_F(HxXmlFileTest, InternalEntitiesExpandInPlace)
{
    HxXmlFile file;
    std::string error;
    ASSERT_TRUE(OpenText(file,
                         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY y \"Y\"><!ENTITY yy \"&y;&y;\">]>"
                         "<r a=\"1&yy;2\"><Prefix>P&y;Q&amp;&lt;&gt;&apos;&quot;&yy;</Prefix></r>",
                         &error))
        << error;
    const DOMElement* prefix = file.GetRoot()->getFirstElementChild();
    // One text node, so that a reader of the element's text gets all of it.
    EXPECT_EQ("PYQ&<>'\"YY", XmlDocument::Text(prefix));
    EXPECT_EQ(nullptr, prefix->getFirstChild()->getNextSibling());
    EXPECT_EQ("1YY2", HxLocalString(file.GetRoot()->getAttribute(HxXMLString("a").GetUnicodeForm()))
                          .GetLocalFormAsStlString());
}

TEST_F(HxXmlFileTest, EntityExpansionIsBounded)
{
    const std::string text = "<?xml version=\"1.0\"?><!DOCTYPE r [" + NestedEntities(9) + "]><r>&a9;</r>";
    HxXmlFile file;
    std::string error;
    EXPECT_FALSE(OpenText(file, text, &error));
    EXPECT_EQ("The XML stream expands entities more than 10000 times.", error);
}

// A small document whose entities expand into far more text than it holds is refused while it is
// parsed, as soon as the replacement text passes the limit, in element content and in attribute
// values alike, with a reason that names the file; the memory taken stays that of the limit. Text
// up to the limits expands.
TEST_F(HxXmlFileTest, EntityTextPastTheLimitIsRefusedWhileParsing)
{
    using LandweaveLib::IO::kMaximumXmlEntityExpansions;
    using LandweaveLib::IO::kMaximumXmlEntityText;
    const auto declaring = [](const std::string& entities)
    {
        return "<?xml version=\"1.0\"?><!DOCTYPE r [" + entities + "]>";
    };
    const auto entity = [](const std::string& name, const std::string& value)
    {
        return "<!ENTITY " + name + " \"" + value + "\">";
    };
    const auto uses = [](const std::string& name, std::size_t count)
    {
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += "&" + name + ";";
        return text;
    };
    const std::string wide = entity("e", std::string(20000, 'x'));
    const std::string tooMuchText = "The XML file '" + dir.File("entities.xml") +
                                    "' expands entities into more than " +
                                    std::to_string(kMaximumXmlEntityText) + " characters.";
    const std::string tooOften = "The XML file '" + dir.File("entities.xml") +
                                 "' expands entities more than " +
                                 std::to_string(kMaximumXmlEntityExpansions) + " times.";
    const struct
    {
        const char* what;
        std::string text;
        std::string error;
    } refused[] = {
        // 200 million characters from 50 KB: minutes and gigabytes without the limit.
        {"content", declaring(wide) + "<r>" + uses("e", 10000) + "</r>", tooMuchText},
        {"attribute value", declaring(wide) + "<r a=\"" + uses("e", 10000) + "\"/>", tooMuchText},
        // Nested expansions count as well: 51 references of 20000 characters each.
        {"nested", declaring(wide + entity("n", uses("e", 51))) + "<r>&n;</r>", tooMuchText},
        {"one expansion more than allowed",
         declaring(entity("c", "c")) + "<r>" + uses("c", kMaximumXmlEntityExpansions + 1) + "</r>", tooOften},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.what);
        const std::string path = dir.File("entities.xml");
        WriteTextFile(path, c.text);
        HxXmlFile file;
        std::string error;
        const long before = LandweaveTest::PeakResidentKiB();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(file.OpenFile(HxFileName(path), &error));
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  LandweaveTest::TimeBound(std::chrono::seconds(10)));
        EXPECT_LT(LandweaveTest::PeakResidentKiB() - before, 100 * 1024) << "refused only after expanding";
        EXPECT_EQ(c.error, error);
        EXPECT_EQ(nullptr, file.GetRoot());
    }

    // At the limits everything expands, in content and in attribute values.
    const std::string thousand(1000, 'y');
    const std::size_t half = kMaximumXmlEntityText / thousand.size() / 2;
    HxXmlFile file;
    std::string error;
    ASSERT_TRUE(OpenText(file,
                         declaring(entity("t", thousand)) + "<r a=\"" + uses("t", half) + "\">" +
                             uses("t", half) + "</r>",
                         &error))
        << error;
    EXPECT_EQ(kMaximumXmlEntityText / 2, XmlDocument::Text(file.GetRoot()).size());
    EXPECT_EQ(kMaximumXmlEntityText / 2,
              HxLocalString(file.GetRoot()->getAttribute(HxXMLString("a").GetUnicodeForm()))
                  .GetLocalFormAsStlString()
                  .size());
    ASSERT_TRUE(OpenText(
        file, declaring(entity("c", "c")) + "<r>" + uses("c", kMaximumXmlEntityExpansions) + "</r>", &error))
        << error;
    EXPECT_EQ(kMaximumXmlEntityExpansions, XmlDocument::Text(file.GetRoot()).size());
}

// Declarations through which a document could expand text that no limit counts are refused as they
// are read: a parameter entity, and an attribute list, whose default values are copied into every
// element it names and may expand entities.
TEST_F(HxXmlFileTest, DeclarationsThatExpandWithoutACountAreRefused)
{
    const std::string laughs = NestedEntities(7);
    std::string elements;
    for (int i = 0; i < 20000; ++i)
        elements += "<a/>";
    const std::string head = "<?xml version=\"1.0\"?><!DOCTYPE r [";
    const struct
    {
        const char* what;
        std::string text;
        std::string error;
    } cases[] = {
        {"an entity in a default value", head + laughs + "<!ATTLIST r a CDATA \"&a7;\">]><r/>",
         "Attribute-list declarations are not allowed: 'r'."},
        // 50,000 characters copied into 20,000 elements: a billion characters from 130 KB.
        {"a long default value",
         head + "<!ATTLIST a d CDATA \"" + std::string(50000, 'x') + "\">]><r>" + elements + "</r>",
         "Attribute-list declarations are not allowed: 'a'."},
        {"a fixed value", head + "<!ATTLIST r a CDATA #FIXED \"x\">]><r/>",
         "Attribute-list declarations are not allowed: 'r'."},
        {"parameter entities that nest",
         head + "<!ENTITY % p \"<!ENTITY x 'x'>\"><!ENTITY % q \"%p;%p;\"> %q;]><r/>",
         "Parameter entities are not allowed: 'p'."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        HxXmlFile file;
        std::string error;
        const long before = LandweaveTest::PeakResidentKiB();
        EXPECT_FALSE(OpenText(file, c.text, &error));
        EXPECT_LT(LandweaveTest::PeakResidentKiB() - before, 100 * 1024) << "refused only after expanding";
        EXPECT_EQ("The XML stream is refused. " + c.error, error);

        const std::string path = dir.File("declarations.xml");
        WriteTextFile(path, c.text);
        EXPECT_FALSE(file.OpenFile(HxFileName(path), &error));
        EXPECT_EQ("The XML file '" + HxFileName(path).GetDisplayName() + "' is refused. " + c.error, error);
    }
}

TEST_F(HxXmlFileTest, NewFileSavesToItsAbsolutePathAndReadsBack)
{
    const std::string path = dir.File("sub/new.xml");
    fs::create_directories(dir.Path() / "sub");
    HxXmlFile file;
    ASSERT_TRUE(file.NewFile(HxFileName(path), "LandweaveSimulation", ""));
    EXPECT_EQ(HxFileName(path), file.GetFileName());
    DOMElement* child = file.GetDocument()->createElement(HxXMLString("version").GetUnicodeForm());
    child->appendChild(file.GetDocument()->createTextNode(HxXMLString("1.2 \xC3\xBC").GetUnicodeForm()));
    file.GetRoot()->appendChild(child);
    ASSERT_TRUE(file.SaveFile());

    const std::string saved = ReadTextFile(path);
    EXPECT_EQ(
        0u,
        saved.find("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n<LandweaveSimulation>\n"))
        << saved;
    EXPECT_NE(std::string::npos, saved.find("\n  <version>1.2 \xC3\xBC</version>\n")) << saved;
    EXPECT_EQ(std::string::npos, saved.find('\r'));
    EXPECT_EQ(1u, FilesIn(dir.Path() / "sub")) << "no temporary file left behind";

    HxXmlFile again;
    std::string error;
    ASSERT_TRUE(again.OpenFile(HxFileName(path), &error)) << error;
    EXPECT_EQ("1.2 \xC3\xBC", LandweaveTest::XmlDocument::Text(again.GetRoot()->getFirstElementChild()));

    // Saving what was read gives the same text again: indentation does not pile up.
    ASSERT_TRUE(again.SaveFile());
    EXPECT_EQ(saved, ReadTextFile(path));
}

TEST_F(HxXmlFileTest, FailedSaveLeavesTheOldFileAndNoLeftovers)
{
    HxXmlFile file;
    ASSERT_TRUE(file.NewFile(HxFileName(dir.File("a.xml")), "root", ""));
    // The target is a folder: the final rename fails.
    fs::create_directories(dir.Path() / "taken.xml");
    WriteTextFile(dir.File("taken.xml/inside.txt"), "keep");
    EXPECT_FALSE(file.SaveFile(HxFileName(dir.File("taken.xml"))));
    EXPECT_EQ("keep", ReadTextFile(dir.File("taken.xml/inside.txt")));
    // The folder does not exist.
    EXPECT_FALSE(file.SaveFile(HxFileName(dir.File("missing/a.xml"))));
    EXPECT_EQ(1u, FilesIn(dir.Path()));

    // A successful save over an existing file replaces it and keeps its permissions.
    const std::string old = dir.File("old.xml");
    WriteTextFile(old, "<old/>");
    fs::permissions(old, fs::owner_read | fs::owner_write | fs::group_read);
    ASSERT_TRUE(file.SaveFile(HxFileName(old)));
    EXPECT_NE(std::string::npos, ReadTextFile(old).find("<root/>"));
    EXPECT_EQ(fs::owner_read | fs::owner_write | fs::group_read, fs::status(old).permissions());
}

// A save that fails for the file system says which file could not be made and the system's reason,
// and leaves the old file and no temporary file.
TEST_F(HxXmlFileTest, AFailedSaveNamesTheFileThatCouldNotBeMadeAndTheReason)
{
    HxXmlFile file;
    ASSERT_TRUE(file.NewFile(HxFileName(dir.File("a.xml")), "root", ""));
    // Starts with the file's name ('<folder>/.<name>.'), then a random part, then this.
    const auto expectTemporary = [](const std::string& error, const std::string& target, const std::string& reason) {
        const fs::path path(target);
        const std::string start =
            "Cannot create file '" + (path.parent_path() / ("." + path.filename().string() + ".")).string();
        const std::string end = ".tmp': " + reason + ".";
        EXPECT_EQ(0u, error.rfind(start, 0)) << error;
        EXPECT_TRUE(error.size() > end.size() && error.compare(error.size() - end.size(), end.size(), end) == 0)
            << error;
    };
    {
        SCOPED_TRACE("full file system");
        LandweaveTest::FullFolder full(dir.Path());
        ASSERT_TRUE(full.Usable());
        EXPECT_FALSE(file.SaveFile(HxFileName(full.File("a.xml"))));
        expectTemporary(file.GetSaveError(), full.File("a.xml"), full.Reason());
        EXPECT_FALSE(fs::exists(full.File("a.xml")));
    }
    {
        SCOPED_TRACE("read-only folder");
        LandweaveTest::ReadOnlyFolder readOnly(dir.Path());
        WriteTextFile(readOnly.File("old.xml"), "<old/>");
        const int error = readOnly.Seal();
        if (error == 0)
            GTEST_SKIP() << "no read-only folder can be arranged: root without the right to mount";
        EXPECT_FALSE(file.SaveFile(HxFileName(readOnly.File("new.xml"))));
        expectTemporary(file.GetSaveError(), readOnly.File("new.xml"), std::strerror(error));
        EXPECT_FALSE(file.SaveFile(HxFileName(readOnly.File("old.xml"))));
        if (error == EROFS)
            EXPECT_EQ("Cannot create file '" + readOnly.File("old.xml") + "': " + std::strerror(EROFS) + ".",
                      file.GetSaveError());
        else
            expectTemporary(file.GetSaveError(), readOnly.File("old.xml"), std::strerror(error));
        EXPECT_EQ("<old/>", ReadTextFile(readOnly.File("old.xml")));
        EXPECT_EQ(1u, FilesIn(readOnly.Path()));
    }
}

namespace
{
// `depth` elements, each inside the one before.
std::string Nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<e>";
    text += "\t";
    for (int i = 0; i < depth; ++i)
        text += "</e>";
    return text;
}
} // namespace

// The parser refuses a document nested deeper than the limit as it reads it, quickly and with a
// reason that names the file; one at the limit opens, and its walks reach the innermost element.
TEST_F(HxXmlFileTest, ADocumentNestedDeeperThanTheLimitIsRefusedNamingTheFile)
{
    const int limit = LandweaveLib::IO::kMaximumXmlDepth;
    const std::string atLimit = dir.File("at limit.xml");
    WriteTextFile(atLimit, Nested(limit));
    HxXmlFile file;
    std::string error;
    ASSERT_TRUE(file.OpenFile(HxFileName(atLimit), &error)) << error;
    int depth = 0;
    const DOMElement* innermost = nullptr;
    for (const DOMElement* e = file.GetRoot(); e != nullptr; e = e->getFirstElementChild())
    {
        ++depth;
        innermost = e;
    }
    EXPECT_EQ(limit, depth);
    EXPECT_EQ("  ", XmlDocument::Text(innermost)) << "the tab of the innermost element became spaces";
    EXPECT_EQ(static_cast<XMLSize_t>(limit),
              LandweaveLib::XML::SelectDOMElements({file.GetRoot()}, "e",
                                                  LandweaveLib::XML::HxDOMSelectorPredicateEmpty())
                      .size() +
                  1);

    // An empty element counts at its own level only; a level is counted again below a later sibling.
    const std::string beside = Nested(limit - 1).insert((limit - 1) * 3, "<a/><b></b><c/>");
    ASSERT_TRUE(OpenText(file, beside, &error)) << error;
    const struct
    {
        const char* what;
        std::string text;
    } tooDeep[] = {
        {"one level more", Nested(limit + 1)},
        {"an empty element one level more", Nested(limit).insert(limit * 3, "<x/>")},
        {"below a later sibling", Nested(limit - 1).insert((limit - 1) * 3, "<a/><b></b><c><d/></c>")},
        // Enough to crash a walk by recursion, or to keep the parser busy for minutes.
        {"150,000 levels", Nested(150000)},
    };
    for (const auto& c : tooDeep)
    {
        SCOPED_TRACE(c.what);
        const std::string path = dir.File("deep.xml");
        WriteTextFile(path, c.text);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(file.OpenFile(HxFileName(path), &error));
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  LandweaveTest::TimeBound(std::chrono::seconds(10)));
        EXPECT_EQ("The XML file '" + path + "' nests elements deeper than " + std::to_string(limit) + " levels.",
                  error);
        EXPECT_EQ(nullptr, file.GetRoot());
        EXPECT_FALSE(OpenText(file, c.text, &error));
        EXPECT_EQ("The XML stream nests elements deeper than " + std::to_string(limit) + " levels.", error);
    }

    // The refusal leaves the parser sound for the next document.
    ASSERT_TRUE(file.OpenFile(HxFileName(atLimit), &error)) << error;
}

// An element with more attributes than the limit is refused before the document model takes them
// (it looks each new one up among those before it), naming the file and the element; one at the
// limit opens with all of them.
TEST_F(HxXmlFileTest, AnElementWithMoreAttributesThanTheLimitIsRefusedNamingIt)
{
    using LandweaveLib::IO::kMaximumXmlAttributes;
    const auto element = [](const std::string& name, std::size_t count)
    {
        std::string text = "<" + name;
        for (std::size_t i = 0; i < count; ++i)
            text += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
        return text + "/>";
    };
    HxXmlFile file;
    std::string error;
    ASSERT_TRUE(OpenText(file, "<r>" + element("s", kMaximumXmlAttributes) + "</r>", &error)) << error;
    EXPECT_EQ(kMaximumXmlAttributes, file.GetRoot()->getFirstElementChild()->getAttributes()->getLength());

    const struct
    {
        const char* what;
        std::string text;
        std::string element;
    } tooMany[] = {
        {"one more than the limit", "<r>" + element("s", kMaximumXmlAttributes + 1) + "</r>", "s"},
        {"on the root", element("r", kMaximumXmlAttributes + 1), "r"},
        // Minutes of work for the document model without the limit.
        {"200,000", element("r", 200000), "r"},
    };
    for (const auto& c : tooMany)
    {
        SCOPED_TRACE(c.what);
        const std::string path = dir.File("attributes.xml");
        WriteTextFile(path, c.text);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(file.OpenFile(HxFileName(path), &error));
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  LandweaveTest::TimeBound(std::chrono::seconds(10)));
        EXPECT_EQ("The XML file '" + path + "' gives the element '" + c.element + "' more than " +
                      std::to_string(kMaximumXmlAttributes) + " attributes.",
                  error);
        EXPECT_EQ(nullptr, file.GetRoot());
    }
    EXPECT_FALSE(OpenText(file, element("r", kMaximumXmlAttributes + 1), &error));
    EXPECT_EQ("The XML stream gives the element 'r' more than " + std::to_string(kMaximumXmlAttributes) +
                  " attributes.",
              error);
}

TEST_F(HxXmlFileTest, SelectDomElementsFindsNestedMatchesInDocumentOrder)
{
    HxXmlFile file;
    std::string error;
    ASSERT_TRUE(OpenText(file,
                         "<r><g id='1'><item n='a'/><x><item n='b'><item n='c'/></item></x></g>"
                         "<g id='2'><item n='d'/></g><item n='e'/></r>",
                         &error))
        << error;
    std::vector<DOMElement*> groups = LandweaveLib::XML::SelectDOMElements(
        {file.GetRoot()}, "g", LandweaveLib::XML::HxDOMSelectorPredicateEmpty());
    ASSERT_EQ(2u, groups.size());
    auto names = [](const std::vector<DOMElement*>& elements)
    {
        std::string all;
        for (const DOMElement* e : elements)
            all +=
                HxLocalString(e->getAttribute(HxXMLString("n").GetUnicodeForm())).GetLocalFormAsStlString();
        return all;
    };
    EXPECT_EQ("abcd", names(LandweaveLib::XML::SelectDOMElements(
                          groups, "item", LandweaveLib::XML::HxDOMSelectorPredicateEmpty())));
    struct NotB : LandweaveLib::XML::HxDOMSelectorPredicate
    {
        bool operator()(const DOMElement* e) const override
        {
            return HxLocalString(e->getAttribute(HxXMLString("n").GetUnicodeForm()))
                       .GetLocalFormAsStlString() != "b";
        }
    };
    EXPECT_EQ("acde", names(LandweaveLib::XML::SelectDOMElements({file.GetRoot()}, "item", NotB())));
    EXPECT_TRUE(LandweaveLib::XML::SelectDOMElements({}, "item", NotB()).empty());
}

} // namespace HxXmlFileTests
