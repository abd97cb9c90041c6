// Validation of project files: switching it on and off through the host, the validator over the
// validation library, and its failures.

#include "HostTestSupport.h"

#include "HxLandweaveHost.h"
#include "HxLandweaveProjectValidationCLI.h"

#include "LandweaveLib/HxByteStandIns.h"
#include "LandweaveLib/HxDynamicLibrary.h"
#include "LandweaveLib/HxXmlLimits.h"
#include "LandweaveSDK/HxLandweaveProject.h"
#include "LandweaveTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <chrono>

#include <sys/stat.h>

namespace HxProjectValidationTests
{

using namespace HostTest;
using LandweaveTest::ReadTextFile;
using LandweaveTest::WriteTextFile;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace
{
// Both validator entries and the wide-path folder test build on this text. The two elements under
// the root, in this order, are what the schema accepts here.
const std::string ValidProject = "<?xml version=\"1.0\"?>\n<LandweaveSimulation>\n  <applicationSettings/>\n"
                                 "  <model/>\n</LandweaveSimulation>\n";
const std::string OtherRoot = "<?xml version=\"1.0\"?>\n<NotAProject>\n  <model/>\n</NotAProject>\n";

// Fixture for both kinds of test. Host tests first lay out libraries and schema in the folders,
// then call Start and look at the recorded message boxes and the stored profile. Tests that drive
// the validator directly never call Start, and their host stays null.
class ValidationTest : public ::testing::Test
{
protected:
    ValidationTest() : parts(folders)
    {
        LandweaveTest::EnsureXmlPlatform();
        // The validation library is left out here on purpose: the host tests differ in whether it
        // and the schema are present, so they add those themselves before Start.
        folders.AddLibrary("ProjectInfo.so", "ProjectInfo.so");
    }

    /// Starts the host with validation switched on in the profile.
    void Start()
    {
        // The profile has to be on disk before the host starts. Validation begins as "1", so a "0"
        // read back later can only have been written by the host.
        WriteProfile(folders, "Landweave",
                     "CheckWeaveprojAssociation=0\nAboutBoxAtStartup=0\nOpenFileDlgAtStartup=0\n"
                     "ValidateLandweaveProjectFiles=1\n");
        host = std::make_unique<HxLandweaveHost>(parts.Parts());
        ASSERT_TRUE(host->InitInstance());
    }

    std::string StoredChoice() const
    {
        // Reads the profile from disk again on each call, so it shows what the host has really
        // saved and not what it holds in memory.
        return ProfileValue(ReadTextFile(folders.ProfileFile("Landweave")), "ValidateLandweaveProjectFiles");
    }

    // The name may hold a subfolder, as in "caf\xe9/valid.weaveproj", whose folder the test
    // creates first. Returns the full path for handing to the validator or the project.
    std::string Write(const std::string& name, const std::string& content) const
    {
        const std::string file = folders.Scratch() + "/" + name;
        WriteTextFile(file, content);
        return file;
    }

    // Members are built in the order of declaration: parts takes folders in its constructor, so
    // folders must stay above it. Destruction runs backwards, so the host goes first, while the
    // boxes, parts and folders it was started with still exist.
    HostFolders folders;
    RecordingParts parts;
    LandweaveTest::ScriptedMessageBoxes boxes;
    std::unique_ptr<HxLandweaveHost> host;
};

// The library is in place and only the schema is absent, so the message can come from nothing but
// the schema check. The refusal is also saved, turning the stored "1" into "0".
TEST_F(ValidationTest, WithoutTheSchemaValidationIsSwitchedOff)
{
    folders.AddLibrary("XmlValidation.so", "XmlValidation.so");
    Start();
    // Fatal on purpose: with no box recorded, the next line would index an empty container.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              "Cannot find file '" + folders.ProgramFolder() +
                  "/LandweaveProject.xsd'.\nValidation of Landweave project files disabled.");
    EXPECT_EQ(StoredChoice(), "0");
    EXPECT_FALSE(host->IsProjectValidationEnabled());
}

TEST_F(ValidationTest, AnInvalidProjectDoesNotOpenAndTellsTheValidatorsReason)
{
    folders.AddLibrary("XmlValidation.so", "XmlValidation.so");
    folders.AddSchema();
    Start();
    // With library and schema both present, startup stays silent and the stored choice stays "1".
    // This is the counterpart to the tests where one of them is absent or unusable.
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(StoredChoice(), "1");

    const std::string file = Write("other.weaveproj", OtherRoot);
    try
    {
        host->GetProject()->OpenFile(LandweaveLib::File::HxFileName(file));
        FAIL() << "an invalid project opened";
    }
    catch (const std::exception& e)
    {
        // The line is fixed by the text of the project, but the column is left open, so the test
        // does not depend on where in the tag the parser reports the error.
        EXPECT_THAT(e.what(), StartsWith("line 2, column "));
        EXPECT_THAT(e.what(), HasSubstr("NotAProject"));
    }

    // Switching off a running host must reach the profile at once, without a shutdown, and the
    // same file is then opened again through the same host.
    host->EnableProjectValidation(false);
    EXPECT_EQ(StoredChoice(), "0");
    // Without validation the reader's own complaint comes instead.
    try
    {
        host->GetProject()->OpenFile(LandweaveLib::File::HxFileName(file));
    }
    catch (const std::exception& e)
    {
        EXPECT_THAT(e.what(), ::testing::Not(StartsWith("line ")));
    }
}

TEST_F(ValidationTest, AValidatorLibraryWithoutItsEntryPointsSwitchesValidationOff)
{
    // The second argument is the built library and the first the name it gets in the program
    // folder. A library lacking the entry points thus sits under the expected name and loads, so
    // that the failure comes at the lookup of its functions.
    folders.AddLibrary("XmlValidation.so", "HostXmlValidationNoEntry.so");
    folders.AddSchema();
    Start();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text,
              "Cannot load library file '" + folders.ProgramFolder() +
                  "/XmlValidation.so' due to missing entry points.\nValidation of Landweave "
                  "project files disabled.");
    EXPECT_EQ(StoredChoice(), "0");
}

TEST_F(ValidationTest, AMissingValidatorLibrarySwitchesValidationOffWithTheLoadersText)
{
    folders.AddSchema();
    Start();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // The loader words its own error, so only the path and the closing sentence are checked, not
    // the text between them.
    EXPECT_THAT(boxes.boxes[0].text, HasSubstr(folders.ProgramFolder() + "/XmlValidation.so"));
    EXPECT_THAT(boxes.boxes[0].text,
                ::testing::EndsWith("\nValidation of Landweave project files disabled."));
    EXPECT_EQ(StoredChoice(), "0");
}

TEST_F(ValidationTest, TheValidatorAnswersEachFileAndRefusesExternalEntities)
{
    // No host runs in this test, so the base path for libraries is pointed at the build output by
    // hand, before the validator is constructed.
    HxDynamicLibrary::m_BasePath = LANDWEAVE_BIN_DIR;
    HxLandweaveProjectValidationCLI validator(BuiltFile("LandweaveProject.xsd"));
    // The failures cover three different causes: a root the schema does not know, an end tag that
    // does not match its start, and an entity that points to a file outside the project.
    const struct
    {
        const char* name;
        std::string content;
        bool valid;
    } cases[] = {
        {"valid.weaveproj", ValidProject, true},
        {"template.weaveproj",
         ReadTextFile(std::string(LANDWEAVE_TEST_DATA_DIR) +
                      "/projects/host-template/host-template.weaveproj"),
         true},
        {"other-root.weaveproj", OtherRoot, false},
        {"broken.weaveproj", "<LandweaveSimulation><model></LandweaveSimulation>", false},
        {"entity.weaveproj",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE LandweaveSimulation [<!ENTITY secret SYSTEM \"" +
             folders.Scratch() +
             "/secret.txt\">]>\n<LandweaveSimulation><model>&secret;</model></LandweaveSimulation>\n",
         false},
    };
    // The entity's target must really exist. Otherwise the refusal might merely mean that the file
    // was not found, and the check for "hidden" in the message would prove nothing.
    WriteTextFile(folders.Scratch() + "/secret.txt", "hidden");
    for (const auto& c : cases)
    {
        const std::string file = Write(c.name, c.content);
        if (c.valid)
        {
            EXPECT_NO_THROW(validator.Validate(LandweaveLib::File::HxFileName(file))) << c.name;
        }
        else
        {
            try
            {
                validator.Validate(LandweaveLib::File::HxFileName(file));
                // Non-fatal, so one file that wrongly passes does not keep the remaining cases
                // from running.
                ADD_FAILURE() << c.name << " passed";
            }
            catch (const std::runtime_error& e)
            {
                EXPECT_THAT(e.what(), StartsWith("line ")) << c.name;
                EXPECT_THAT(e.what(), ::testing::Not(HasSubstr("hidden"))) << c.name;
            }
        }
    }
    EXPECT_THROW(validator.Validate(LandweaveLib::File::HxFileName(folders.Scratch() + "/missing.weaveproj")),
                 std::runtime_error);

    // A file whose name is not UTF-8 (a Latin-1 folder from an old archive) is read by its bytes.
    boost::filesystem::create_directory(folders.Scratch() + "/caf\xe9");
    // The same validator has refused several files by now, so this success also shows that a
    // failure does not spoil it for the next file.
    EXPECT_NO_THROW(
        validator.Validate(LandweaveLib::File::HxFileName(Write("caf\xe9/valid.weaveproj", ValidProject))));
    EXPECT_THROW(
        validator.Validate(LandweaveLib::File::HxFileName(Write("caf\xe9/other.weaveproj", OtherRoot))),
        std::runtime_error);
}

// The validator holds a project file to the limits of the system's XML files, refusing while it
// reads and naming the file, before its time or memory can grow beyond the file's size.
TEST_F(ValidationTest, TheValidatorRefusesFilesPastTheLimitsOfTheSystemsXmlFiles)
{
    using namespace LandweaveLib::IO;
    HxDynamicLibrary::m_BasePath = LANDWEAVE_BIN_DIR;
    HxLandweaveProjectValidationCLI validator(BuiltFile("LandweaveProject.xsd"));
    // Leaves the internal DTD subset open. A case adds its declarations and closes it with "]>"
    // before the root element.
    const std::string head = "<?xml version=\"1.0\"?>\n<!DOCTYPE LandweaveSimulation [";
    std::string nested = "<!ENTITY a0 \"" + std::string(30, 'l') + "\">";
    // Each level refers 400 times to the one below. Fully expanded, &a7; would give 400^7, about
    // 1.6 * 10^18, copies of the 30 letters in a0, so the validator has to stop by counting while
    // it expands.
    for (int i = 1; i < 8; ++i)
    {
        nested += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 400; ++k)
            nested += "&a" + std::to_string(i - 1) + ";";
        nested += "\">";
    }
    // The opposite shape to the nested entities: a single level, but 10000 uses of a
    // 20000-character entity, which makes 200 million characters from a file of roughly 50 KB.
    std::string wideUses;
    for (int i = 0; i < 10000; ++i)
        wideUses += "&e;";
    // The names are numbered because XML forbids repeating an attribute on one element, and a
    // duplicate would be refused for that reason instead of for the count.
    std::string attributes;
    for (int i = 0; i < 200000; ++i)
        attributes += " a" + std::to_string(i) + "=\"1\"";
    // As many open elements as the limit allows, and then placed inside LandweaveSimulation and
    // model, which takes the depth two past it. They are never closed, so the expected message
    // also shows that the refusal comes before the reader meets the wrong end tag.
    std::string deep;
    for (int i = 0; i < kMaximumXmlDepth; ++i)
        deep += "<e>";
    const auto project = [](const std::string& content)
    { return "<LandweaveSimulation><applicationSettings/><model>" + content + "</model></LandweaveSimulation>"; };
    const struct
    {
        const char* name;
        std::string content;
        /// Follows the file's name, except for a declaration that is refused.
        std::string refusal;
    } cases[] = {
        // Some 14 KB that ran for minutes with memory climbing.
        {"nested.weaveproj", head + nested + "]>" + project("&a7;"),
         " expands entities more than " + std::to_string(kMaximumXmlEntityExpansions) + " times."},
        {"wide.weaveproj", head + "<!ENTITY e \"" + std::string(20000, 'x') + "\">]>" + project(wideUses),
         " expands entities into more than " + std::to_string(kMaximumXmlEntityText) + " characters."},
        {"attributes.weaveproj", "<LandweaveSimulation" + attributes + "/>",
         " gives the element 'LandweaveSimulation' more than " + std::to_string(kMaximumXmlAttributes) +
             " attributes."},
        {"deep.weaveproj", project(deep),
         " nests elements deeper than " + std::to_string(kMaximumXmlDepth) + " levels."},
        {"list.weaveproj", head + "<!ATTLIST model a CDATA \"x\">]>" + project(""),
         " is refused. Attribute-list declarations are not allowed: 'model'."},
        {"parameters.weaveproj", head + "<!ENTITY % p \"\"> %p;]>" + project(""),
         " is refused. Parameter entities are not allowed: 'p'."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string file = Write(c.name, c.content);
        // The peak only ever rises, so the value before the call is subtracted to keep growth from
        // earlier cases out. It is taken after the file is written, which leaves that work out as
        // well.
        const long before = LandweaveTest::PeakResidentKiB();
        const auto start = std::chrono::steady_clock::now();
        try
        {
            validator.Validate(LandweaveLib::File::HxFileName(file));
            ADD_FAILURE() << "passed";
        }
        catch (const std::runtime_error& e)
        {
            // A refusal that begins with a space continues the sentence after the quoted file
            // name. The whole text is compared, so a change of wording or of a limit's placing
            // shows up here.
            EXPECT_EQ(c.refusal[0] == ' ' ? "The XML file '" + file + "'" + c.refusal : c.refusal, e.what());
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  LandweaveTest::TimeBound(std::chrono::seconds(10)));
        // The figures are in KiB, so the bound is 200 MiB of growth during this one validation.
        EXPECT_LT(LandweaveTest::PeakResidentKiB() - before, 200 * 1024);
    }

    // A file within the limits validates.
    EXPECT_NO_THROW(validator.Validate(LandweaveLib::File::HxFileName(
        Write("small.weaveproj", head + "<!ENTITY e \"x\">]>" + project("&e;&e;")))));
}

// A folder or a FIFO at the project's name is refused saying what it is, without waiting on the FIFO.
TEST_F(ValidationTest, TheValidatorRefusesAFolderOrAFifoSayingWhatItIs)
{
    HxDynamicLibrary::m_BasePath = LANDWEAVE_BIN_DIR;
    HxLandweaveProjectValidationCLI validator(BuiltFile("LandweaveProject.xsd"));
    const std::string folder = folders.Scratch() + "/folder.weaveproj";
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    const std::string fifo = folders.Scratch() + "/fifo.weaveproj";
    // Nothing ever opens this FIFO for writing, so a plain blocking open for reading would hang
    // the test. The kind of file has to be found out before it is opened that way.
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    const struct
    {
        std::string file;
        std::string what;
    } cases[] = {{folder, "a folder"}, {fifo, "a FIFO"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        const auto start = std::chrono::steady_clock::now();
        try
        {
            validator.Validate(LandweaveLib::File::HxFileName(c.file));
            ADD_FAILURE() << "passed";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_EQ("The file '" + c.file + "' is " + c.what + ", not a project file.",
                      std::string(e.what()));
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  LandweaveTest::TimeBound(std::chrono::seconds(5)));
    }
}

TEST(WidePath, Utf8PathsBecomeWideTexts)
{
    EXPECT_EQ(HxWidePath("/a/b.weaveproj"), L"/a/b.weaveproj");
    // Covers sequences of two, three and four bytes: C3 A4 becomes U+00E4, E2 82 AC becomes U+20AC
    // and F0 9F 8C 8D becomes U+1F30D. The last is one wide character, which needs a 32-bit
    // wchar_t.
    EXPECT_EQ(HxWidePath("/k\xC3\xA4se/\xE2\x82\xAC/\xF0\x9F\x8C\x8D"), L"/k\u00E4se/\u20AC/\U0001F30D");
    // A byte that is no UTF-8 (a Latin-1 name, an overlong form) becomes the character that stands
    // for it.
    EXPECT_EQ(HxWidePath("/caf\xE9/bad\xFF\xC0\xAF"), std::wstring(L"/caf") + wchar_t(0x1000E9) + L"/bad" +
                                                          wchar_t(0x1000FF) + wchar_t(0x1000C0) +
                                                          wchar_t(0x1000AF));
}

TEST(WidePath, EveryNameComesBackAsItsBytesFromTheValidationLibrarysWideText)
{
    // The validation library reads the wide path back into bytes; the UTF-8 of a stand-in character
    // in a name goes over byte by byte, so that it is not read back as the byte it stands for.
    const std::string names[] = {"/a/b.weaveproj", "/k\xC3\xA4se/\xF0\x9F\x8C\x8D", "/caf\xE9/bad\xFF\xC0\xAF",
                                 "/\xF4\x80\x83\xA9", "/\xF4\x80\x82\x80\xF4\x80\x84\x80", "\xED\xA0\x80"};
    for (const std::string& name : names)
    {
        const std::wstring wide = HxWidePath(name);
        // The name is escaped for the failure message because some of these names are not
        // printable as UTF-8.
        EXPECT_EQ(LandweaveLib::BytesFromByteStandIns(wide.c_str()), name) << LandweaveLib::EscapeNonUtf8(name);
    }
    EXPECT_EQ(HxWidePath("\xF4\x80\x83\xA9"),
              (std::wstring{wchar_t(0x1000F4), wchar_t(0x100080), wchar_t(0x100083), wchar_t(0x1000A9)}));
}
} // namespace

} // namespace HxProjectValidationTests
