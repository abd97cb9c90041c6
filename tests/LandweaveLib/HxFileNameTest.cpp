#include "LandweaveLib/HxFileName.h"
#include "LandweaveLib/HxLocalString.h"
#include "LandweaveLib/HxXmlFile.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <xercesc/dom/DOMNodeList.hpp>

namespace HxFileNameTests
{

using LandweaveLib::File::GetDocumentFolder;
using LandweaveLib::File::HxFileName;
using LandweaveLib::File::ReplaceInvalidFileSystemCharacters;
using LandweaveTest::XmlDocument;

namespace
{
const char* const MemoryUri = "LandweaveLib::HxXmlFile::OpenFileFromMemory";

std::string CurrentDirectory()
{
    return boost::filesystem::current_path().string();
}
} // namespace

TEST(HxFileName, EveryFormOfNothingIsTheNoFileValue)
{
    HxFileName assignedEmpty("x");
    assignedEmpty = std::string();
    HxFileName assignedNull("x");
    assignedNull = static_cast<const char*>(nullptr);
    HxFileName assignedEmptyC("x");
    assignedEmptyC = "";
    const HxFileName names[] = {
        HxFileName(),
        HxFileName(std::string()),
        HxFileName(static_cast<const char*>(nullptr)),
        HxFileName(""),
        HxFileName(boost::filesystem::path()),
        HxFileName(HxFileName::NoFileGiven),
        assignedEmpty,
        assignedNull,
        assignedEmptyC,
    };
    for (const HxFileName& name : names)
    {
        EXPECT_TRUE(name.IsNoFile());
        EXPECT_EQ("no_file", name.GetString());
        EXPECT_EQ("no_file", name.GetNative());
        EXPECT_EQ("-", name.GetDisplayName());
        EXPECT_TRUE(name == HxFileName());
        EXPECT_TRUE(name == "");
        EXPECT_TRUE(name == static_cast<const char*>(nullptr));
        EXPECT_TRUE(name == boost::filesystem::path());
        EXPECT_FALSE(name != std::string());
    }
    EXPECT_EQ("no_file", HxFileName::NoFileGiven);
}

TEST(HxFileName, UpperCaseNoFileIsAnOrdinaryName)
{
    const HxFileName upper("NO_FILE");
    EXPECT_FALSE(upper.IsNoFile());
    EXPECT_EQ("NO_FILE", upper.GetDisplayName());
    // Names compare case-sensitively, so it is not even equal to the no-file value.
    EXPECT_FALSE(upper == HxFileName());
    EXPECT_TRUE(upper != "no_file");
}

TEST(HxFileName, StoresTheNameAsGivenAndShowsItWithSlashes)
{
    HxFileName name("maps\\sub/landuse.asc");
    EXPECT_EQ("maps\\sub/landuse.asc", name.GetString());
    EXPECT_EQ("maps\\sub/landuse.asc", name.GetPath().string());
    EXPECT_EQ("maps/sub/landuse.asc", name.GetNative());
    EXPECT_EQ("maps/sub/landuse.asc", name.GetDisplayName());
    EXPECT_EQ("maps\\sub/landuse.asc", name.GetString()); // GetNative changed nothing

    HxFileName copy(name);
    EXPECT_EQ(name.GetString(), copy.GetString());
    HxFileName& self = copy;
    copy = self;
    EXPECT_EQ("maps\\sub/landuse.asc", copy.GetString());
    copy = std::string("other.asc");
    EXPECT_EQ("other.asc", copy.GetString());
    EXPECT_EQ("third.asc", (copy = HxFileName("third.asc")).GetString());
    EXPECT_EQ("/data/x.asc", HxFileName(boost::filesystem::path("/data/x.asc")).GetString());
}

TEST(HxFileName, EqualityComparesElements)
{
    const struct
    {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"/proj/maps/a.asc", "/proj/maps/a.asc", true},
        {"/proj/maps/a.asc", "\\proj\\maps\\a.asc", true}, // both separators
        {"/proj//maps/a.asc", "/proj/maps/a.asc", true},   // a run of separators is one
        {"/proj/maps/", "/proj/maps", true},               // a trailing separator adds nothing
        {"C:\\Maps\\A.asc", "c:/Maps/A.asc", true},        // drive letters ignore case
        {"\\\\Server\\share\\a.asc", "//server/share/a.asc", true},
        {"C:\\Maps\\A.asc", "c:/maps/a.ASC", false}, // other elements do not
        {"/proj/maps/a.asc", "/proj/maps/A.asc", false},
        {"/proj/./a.asc", "/proj/a.asc", false}, // no normal form is taken
        {"/proj/a.asc", "proj/a.asc", false},    // the root directory counts
        {"C:/a.asc", "/a.asc", false},
        {"C:a.asc", "C:/a.asc", false},
        {"c:maps/a.asc", "c:/maps/a.asc", false}, // "c:" without a separator is no drive
        {"C:maps\\a.asc", "c:maps/a.asc", false}, // but it is one in a name stored on Windows
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.equal, HxFileName(c.a) == HxFileName(c.b)) << c.a << " vs " << c.b;
        EXPECT_EQ(c.equal, HxFileName(c.a) == std::string(c.b)) << c.a << " vs " << c.b;
        EXPECT_EQ(c.equal, HxFileName(c.a) == c.b) << c.a << " vs " << c.b;
        EXPECT_EQ(c.equal, HxFileName(c.a) == boost::filesystem::path(c.b)) << c.a << " vs " << c.b;
        EXPECT_NE(c.equal, HxFileName(c.a) != HxFileName(c.b)) << c.a << " vs " << c.b;
    }
}

TEST(HxFileName, NormaliseTakesTheLexicalNormalForm)
{
    const struct
    {
        const char* name;
        const char* normal;
    } cases[] = {
        {"maps\\..\\data\\x.asc", "data/x.asc"},
        {"..\\a", "a"}, // a leading ".." vanishes
        {"../../a/b", "a/b"},
        {"./a/./b/", "a/b"},
        {"/proj/maps/../../x.asc", "/x.asc"},
        {"/../a", "/a"}, // never climbs above the root
        {"C:\\..\\a", "C:/a"},
        {"C:maps\\..\\a", "C:a"},
        {"\\\\srv\\share\\..\\..\\a", "//srv/a"},
        {"/Proj/Maps/A.asc", "/Proj/Maps/A.asc"}, // case is kept
        {"c:maps/../x.asc", "x.asc"},             // "c:maps" is a folder, not a drive
        {"c:/maps/../x.asc", "c:/x.asc"},
        // Past the first element "b:" is an ordinary folder name, which ".." removes; one that ends
        // up first keeps a "./" so that it does not read as a drive.
        {"/d/b:/../c", "/d/c"},
        {"x/b:/../c", "x/c"},
        {"x/..//b:/../c", "c"},
        {"x/../b:/c", "./b:/c"},
        {"/d/x/..//b:/..//b:/../c", "/d/c"},
        // A name that normalises to nothing is the no-file value, never an empty name.
        {"a/b/../../..", "no_file"},
        {".", "no_file"},
        {"..", "no_file"},
        {"a/..", "no_file"},
        {"./", "no_file"},
    };
    for (const auto& c : cases)
    {
        HxFileName name(c.name);
        name.Normalise();
        EXPECT_EQ(c.normal, name.GetString()) << c.name;
        EXPECT_EQ(std::string(c.normal) == "no_file", name.IsNoFile()) << c.name;
    }
    HxFileName none;
    none.Normalise();
    EXPECT_TRUE(none.IsNoFile());
}

TEST(HxFileName, RelativePathAgainstAFolderOrAFile)
{
    const struct
    {
        const char* target;
        const char* base;
        bool baseIsFile;
        const char* relative;
    } cases[] = {
        {"/a/b/c.txt", "/a", false, "b/c.txt"},
        {"/a/b/c.txt", "/a/x/doc.xml", true, "../b/c.txt"},
        {"/a/b/c.txt", "/a/x/../b/./", false, "c.txt"}, // the base is normalised
        {"/a", "/a", false, ""},                        // the base folder itself
        {"/a", "/a/doc.xml", true, ""},
        {"C:\\x\\a.asc", "/a", false, "C:/x/a.asc"}, // another root: the target itself
        {"//srv/x/a.asc", "/a", false, "//srv/x/a.asc"},
        {"//srv/x/a.asc", "\\\\SRV\\x\\doc.xml", true, "a.asc"},
        {"C:\\a\\b\\c.txt", "c:/a", false, "b/c.txt"},
        {"C:\\a\\b\\c.txt", "C:\\A", false, "../a/b/c.txt"}, // names compare case-sensitively
        {"D:\\a\\b.txt", "C:\\a", false, "D:/a/b.txt"},
        {"maps/a.asc", "/proj", false, "maps/a.asc"}, // a relative target stays as it is
        {"/proj/maps\\a.asc", "/proj/p.xml", true, "maps/a.asc"},
        {"/other/a.asc", "/proj/sub/p.xml", true, "../../other/a.asc"},
        {"/proj/no_file", "/proj/p.xml", true, "./no_file"}, // a file called so is not the no-file value
        {"/proj/x/no_file", "/proj/p.xml", true, "x/no_file"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.relative, HxFileName(c.target).GetRelativePath(c.base, c.baseIsFile))
            << c.target << " to " << c.base;

    EXPECT_EQ("no_file", HxFileName().GetRelativePath("/a", false));
}

TEST(HxFileName, ExistingFileServesAsItsFolderWithoutTheFlag)
{
    LandweaveTest::TempDir dir;
    const std::string doc = dir.File("doc.xml");
    LandweaveTest::WriteTextFile(doc, "<root/>");
    const std::string target = dir.File("maps/a.asc");
    EXPECT_EQ("maps/a.asc", HxFileName(target).GetRelativePath(doc, false));
    // A missing file is taken as a folder.
    EXPECT_EQ("../maps/a.asc", HxFileName(target).GetRelativePath(dir.File("missing.xml"), false));

    EXPECT_EQ(dir.File("x.asc"), HxFileName(doc).GetFullPath("x.asc", false));
    EXPECT_EQ(dir.File("missing.xml/x.asc"), HxFileName(dir.File("missing.xml")).GetFullPath("x.asc", false));
}

TEST(HxFileName, FullPathAgainstThisNamesFolder)
{
    const struct
    {
        const char* base;
        bool baseIsFile;
        const char* name;
        const char* full;
    } cases[] = {
        {"/proj", false, "maps\\..\\data\\x.asc", "/proj/data/x.asc"},
        {"/proj/p.xml", true, "maps\\a.asc", "/proj/maps/a.asc"},
        {"/proj", false, "", "/proj"},
        {"/proj", false, "../x.asc", "/x.asc"},
        {"/proj", false, "/other/./a.asc", "/other/a.asc"},
        {"/proj", false, "C:\\data\\a.asc", "C:/data/a.asc"}, // Windows absolute names stay absolute
        {"/proj", false, "\\\\srv\\share\\a.asc", "//srv/share/a.asc"},
        {"C:\\proj", false, "\\maps\\a.asc", "C:/maps/a.asc"},      // root directory only: the base's drive
        {"C:\\proj", false, "D:maps\\a.asc", "D:/proj/maps/a.asc"}, // drive only: the base's folders
        {"/proj", false, "c:maps/x.asc", "/proj/c:maps/x.asc"},     // no separator: a relative name
        {"/proj", false, "c:/maps/x.asc", "c:/maps/x.asc"},
        {"/proj", false, "no_file", "no_file"},
        {"no_file", false, "no_file", "no_file"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.full, HxFileName(c.base).GetFullPath(c.name, c.baseIsFile)) << c.base << " + " << c.name;

    // A relative base is taken in the current directory.
    EXPECT_EQ(CurrentDirectory() + "/rel/a.asc", HxFileName("rel").GetFullPath("a.asc", false));
}

TEST(HxFileName, DocumentFolderComesFromTheDocumentUri)
{
    const struct
    {
        const char* uri;
        const char* folder;
    } cases[] = {
        {"/proj/p.xml", "/proj"},             // the XML library keeps this as file:///proj/p.xml
        {"/data/run:1/p.xml", "/data/run:1"}, // kept as it is: a plain path
        {"C:\\proj\\p.xml", "C:/proj"},
        {"maps/p.xml", "maps"},
        {"file:///proj/p.xml", "/proj"},
        {"file:///C:/proj/p.xml", "C:/proj"},
        {"file:////srv/share/p.xml", "//srv/share"},
        {"file://srv/share/p.xml", "//srv/share"},
        {"file://localhost/proj/p.xml", "/proj"},
        {"file:///my%20proj/%C3%BC/p.xml", "/my proj/\xC3\xBC"},
        {"file:///proj/100%/p.xml", "/proj/100%"},
        {MemoryUri, ""},
        {"p.xml", ""},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        XmlDocument doc("root", c.uri);
        EXPECT_EQ(c.folder, GetDocumentFolder(doc.Root())) << c.uri;
        EXPECT_EQ(c.folder, GetDocumentFolder(doc.Doc())) << c.uri;
    }
    EXPECT_EQ("", GetDocumentFolder(nullptr));

    // The plain-path case above really reaches the folder rule as a plain path.
    XmlDocument plain("root", "/data/run:1/p.xml");
    EXPECT_EQ("/data/run:1/p.xml", HxLocalString(plain.Doc()->getDocumentURI()).GetLocalFormAsStlString());
}

TEST(HxFileName, ReadsElementTextAgainstTheDocumentFolder)
{
    XmlDocument doc("root", "/proj/p.xml");
    const struct
    {
        const char* text; // null: an element without text
        const char* read;
    } cases[] = {
        {"maps\\landuse.asc", "/proj/maps/landuse.asc"}, // written on Windows
        {"maps/landuse.asc", "/proj/maps/landuse.asc"},
        {"../data/./a.asc", "/data/a.asc"},
        {"/abs/a.asc", "/abs/a.asc"},
        {"C:\\data\\a.asc", "C:/data/a.asc"},
        {"NO_FILE", "/proj/NO_FILE"},
        {"c:maps/x.asc", "/proj/c:maps/x.asc"}, // a folder named "c:maps", as Linux reads it
        {" a.asc", "/proj/ a.asc"},             // not trimmed
        {"", "/proj"},
        {nullptr, "/proj"}, // an element without text reads as the document folder
    };
    for (const auto& c : cases)
    {
        xercesc::DOMElement* element =
            c.text != nullptr ? doc.AddChild(doc.Root(), "File", c.text) : doc.AddChild(doc.Root(), "File");
        HxFileName name("before.asc");
        EXPECT_TRUE(name.OnRead(element));
        EXPECT_EQ(c.read, name.GetString()) << (c.text != nullptr ? c.text : "(no text)");
    }

    HxFileName none("before.asc");
    EXPECT_TRUE(none.OnRead(doc.AddChild(doc.Root(), "File", "no_file")));
    EXPECT_TRUE(none.IsNoFile());
}

TEST(HxFileName, DocumentFromMemoryResolvesAgainstTheCurrentDirectory)
{
    XmlDocument doc("root", MemoryUri);
    HxFileName name;
    EXPECT_TRUE(name.OnRead(doc.AddChild(doc.Root(), "File", "maps/a.asc")));
    EXPECT_EQ(CurrentDirectory() + "/maps/a.asc", name.GetString());

    xercesc::DOMElement* out = doc.AddChild(doc.Root(), "Out");
    EXPECT_TRUE(HxFileName("/x/../a.asc").OnWrite(out));
    EXPECT_EQ("/x/../a.asc", XmlDocument::Text(out)); // no common folder: written unchanged
}

TEST(HxFileName, WritesElementTextRelativeToTheDocumentFolder)
{
    XmlDocument doc("root", "file:///proj/p.xml");
    const struct
    {
        const char* name;
        const char* written;
    } cases[] = {
        {"/proj/maps/landuse.asc", "maps/landuse.asc"},
        {"/proj\\maps\\landuse.asc", "maps/landuse.asc"},
        {"/other/a.asc", "../other/a.asc"},
        {"C:\\x\\a.asc", "C:/x/a.asc"},
        {"/proj", ""},
        {"no_file", "no_file"},
        {"/proj/c:maps/x.asc", "c:maps/x.asc"}, // reads back as the same relative name
        {"/proj/no_file", "./no_file"}, // a file called so
        {"/proj/b:/x.asc", "./b:/x.asc"}, // a folder called so, not a drive
    };
    for (const auto& c : cases)
    {
        xercesc::DOMElement* element = doc.AddChild(doc.Root(), "File");
        EXPECT_TRUE(HxFileName(c.name).OnWrite(element));
        EXPECT_EQ(c.written, XmlDocument::Text(element)) << c.name;

        // Reading back what was written gives an equal name.
        HxFileName back;
        back.OnRead(element);
        HxFileName expected(c.name);
        expected.Normalise();
        EXPECT_TRUE(back == expected) << c.name << " read back as " << back.GetString();
    }

    // Existing children stay; the name is appended.
    xercesc::DOMElement* element = doc.AddChild(doc.Root(), "Twice", "first");
    EXPECT_TRUE(HxFileName("/proj/b.asc").OnWrite(element));
    ASSERT_NE(nullptr, element->getLastChild());
    EXPECT_EQ(2u, element->getChildNodes()->getLength());
    EXPECT_EQ("first", XmlDocument::Text(element));
    EXPECT_NE(std::string::npos, doc.Serialise().find("<Twice>firstb.asc</Twice>"));
    EXPECT_FALSE(HxFileName("/proj/b.asc").OnWrite(nullptr));
}

// A name given on this machine is the bytes it is: a '\' is a character of its element there, where a
// stored name reads it as a separator. The folders of the table hold ASCII, a Latin-1 byte, a
// backslash and UTF-8 beyond Latin-1; each holds a project file whose names were written on Windows.
TEST(HxFileName, ALocalNameKeepsItsBytesAndItsFolderResolvesTheNamesOfItsDocument)
{
    LandweaveTest::EnsureXmlPlatform();
    const char* const folders[] = {"plain", "caf\xe9", "lit\\xe9", "\xe5\x9c\xb0\xe5\x9b\xb3"};
    for (const std::string folderName : folders)
    {
        SCOPED_TRACE(folderName);
        const bool backslash = folderName.find('\\') != std::string::npos;
        LandweaveTest::TempDir dir;
        const std::string folder = dir.File(folderName);
        const std::string project = folder + "/p.xml";
        LandweaveTest::WriteTextFile(project, "<root><File>maps\\a.asc</File><Out/></root>");

        const HxFileName local = HxFileName::FromLocalName(project);
        EXPECT_TRUE(local.IsLocalName());
        EXPECT_EQ(project, local.GetNative());
        EXPECT_EQ(project, local.GetDisplayName());
        EXPECT_EQ(!backslash, local == HxFileName(project)) << "a stored name reads '\\' as a separator";
        HxFileName normal = HxFileName::FromLocalName(folder + "/./x/../p.xml");
        normal.Normalise();
        EXPECT_EQ(project, normal.GetString());
        EXPECT_EQ(folder + "/maps/a.asc", local.GetFullPath("maps\\a.asc", true));
        EXPECT_EQ("maps/a.asc",
                  HxFileName::FromLocalName(folder + "/maps/a.asc").GetRelativePath(project, true));

        LandweaveLib::IO::HxXmlFile xml;
        std::string error;
        ASSERT_TRUE(xml.OpenFile(local, &error)) << error;
        EXPECT_EQ(local, xml.GetFileName());
        EXPECT_EQ(project, xml.GetFileName().GetNative());
        EXPECT_EQ(folder, GetDocumentFolder(xml.GetRoot()));
        HxFileName read;
        read.OnRead(static_cast<const xercesc::DOMElement*>(xml.GetRoot()->getFirstChild()));
        EXPECT_EQ(folder + "/maps/a.asc", read.GetNative());
        auto* out = static_cast<xercesc::DOMElement*>(xml.GetRoot()->getLastChild());
        EXPECT_TRUE(read.OnWrite(out));
        EXPECT_EQ("maps/a.asc", XmlDocument::Text(out));
    }
    EXPECT_FALSE(HxFileName::FromLocalName("").IsLocalName());
    EXPECT_TRUE(HxFileName::FromLocalName("").IsNoFile());
}

TEST(HxFileName, OnlyLocalFilesAreLocalFileNames)
{
    const struct
    {
        const char* name;
        bool local;
    } cases[] = {
        {"/proj/maps/a.tif", true},
        {"maps/a.asc", true},
        {"C:\\data\\a.asc", true},
        {"c:maps/a.asc", true},
        {"//srv/share/a.asc", true},
        {"/data/run:1/a.asc", true},
        {"/proj/vsicurl/a.tif", true}, // "/vsi" counts only at the start
        {"file:///proj/a.xml", true},
        {"FILE:///proj/a.xml", true},
        {"no_file", true},
        {"/vsicurl/http://127.0.0.1:1/x.tif", false},
        {"/vsizip//proj/maps.zip/a.asc", false},
        {"/vsistdin/", false},
        {"/vsimem/a.tif", false},
        {"/VSICURL/http://host/x.tif", false},
        {"\\vsicurl\\http://host/x.tif", false},
        {"http://127.0.0.1:1/a.xml", false},
        {"HTTPS://host/a.xml", false},
        {"ftp://host/a.asc", false},
        {"NETCDF:\"/vsicurl/http://host/a.nc\":band", false},
        {"svn+ssh://host/a.xml", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.local, LandweaveLib::File::IsLocalFileName(c.name)) << c.name;
}

TEST(HxFileName, ReplaceInvalidFileSystemCharacters)
{
    EXPECT_EQ("a_b_c_", ReplaceInvalidFileSystemCharacters(std::string("a/b:c?")));
    EXPECT_EQ("_________", ReplaceInvalidFileSystemCharacters(std::string("\\/:*?\"<>|")));
    EXPECT_EQ("Land use\t(2010)\x01.\xC3\xBC",
              ReplaceInvalidFileSystemCharacters(std::string("Land use\t(2010)\x01.\xC3\xBC")));
    EXPECT_EQ(L"a_b_c_\u00FC_", ReplaceInvalidFileSystemCharacters(std::wstring(L"a\\b|c*\u00FC>")));
    EXPECT_EQ(L"", ReplaceInvalidFileSystemCharacters(std::wstring()));
}

} // namespace HxFileNameTests
