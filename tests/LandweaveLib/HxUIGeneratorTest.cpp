/*
 * Runs the generator of UI code on small XML descriptions and looks at what it leaves on disk.
 * Description builds the text of a document, a test writes it to m_DescriptionPath and calls
 * m_Generator, which reads it and writes files below m_Output. Failures come back as a false
 * result and as messages on a signal that the fixture collects. The last test leaves the generator
 * out and asks HxUIDescriptionFile directly what it read. The XML platform has to be set up before
 * a document is parsed, so both routes begin with EnsureXmlPlatform.
 */
#include "LandweaveLib/HxUIGenerator.h"
#include "LandweaveLib/HxUIDescriptionFile.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace HxUIGeneratorTests
{

namespace fs = boost::filesystem;
using LandweaveLib::Toolbox::HxUIDescriptionFile;
using LandweaveLib::Toolbox::HxUIGenerator;
using LandweaveTest::ReadTextFile;
using LandweaveTest::TempDir;
using LandweaveTest::WriteTextFile;

namespace
{
// The texts expected of the output files, such as "dllmain Forest []", depend on the templates in
// this folder and change with them.
const fs::path kTemplates = fs::path(LANDWEAVE_TEST_DATA_DIR) / "ui_generator";

using Messages = std::vector<std::pair<int, std::string>>;

// The name goes into the attribute without escaping, so that "&name;" remains an entity reference.
// The body lands behind the policy part, so an element added there comes last in the document. One
// page group lies directly under Navigation and one inside a bar, and one page inside a section,
// to show that such nesting does not hide them.
std::string Description(const std::string& name, const std::string& body = "")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<UIDescription uimanager_name=\"" + name +
           "\">\n"
           "  <UIManager name=\"Manager\" currency=\"EUR\"/>\n"
           "  <PolicyUI>\n"
           "    <Navigation name=\"Nav\">\n"
           "      <pagegroup title=\"Land use\"><page title=\"Map\" viewname=\"MapView\" "
           "bitmap_resource_id=\"IDB_MAP\"/><section><page title=\"Chart\"/></section></pagegroup>\n"
           "      <bar><pagegroup title=\"Water\"><page title=\"Rivers\"/></pagegroup></bar>\n"
           "    </Navigation>\n"
           "    <Content><MainWindowContentDialog name=\"Start\" resource_id=\"IDD_START\"/>"
           "<MainWindowContentDialog name=\"Étude\"/></Content>\n"
           "  </PolicyUI>\n" +
           body + "</UIDescription>\n";
}

class HxUIGeneratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LandweaveTest::EnsureXmlPlatform();
        m_Generator.SetUIDescriptionFile(m_DescriptionPath);
        m_Generator.SetOutputDirectory(m_Output);
        m_Generator.SetTemplateDirectory(kTemplates);
        m_Generator.m_MessageSignal.connect([this](int level, const std::string& text)
                                            { m_Messages.emplace_back(level, text); });
    }

    // Has to stay ahead of the two paths below: they are made from it, and members are initialised
    // in the order of their declaration.
    TempDir m_Dir;
    const std::string m_DescriptionPath = m_Dir.File("ui.xml");
    // Only a name until a run succeeds, so RefusedDescriptions can take the absent folder as proof
    // that nothing was written.
    const fs::path m_Output = m_Dir.Path() / "out";
    HxUIGenerator m_Generator;
    // Messages of all runs in a test pile up here, so RefusedDescriptions clears the list before
    // each run whose messages it compares.
    Messages m_Messages;
};
} // namespace

TEST_F(HxUIGeneratorTest, WritesTheEntryPointOnceAndTheSampleProjectEveryTime)
{
    EXPECT_EQ("Generate UI code from XML description", m_Generator.GetDescription());
    WriteTextFile(m_DescriptionPath, Description("Forest"));
    EXPECT_TRUE(m_Generator());
    EXPECT_TRUE(m_Messages.empty());
    EXPECT_EQ("dllmain Forest []\n", ReadTextFile((m_Output / "dllmain.cpp").string()));
    const std::string project = (m_Output / "sample_project/Forest.weaveproj").string();
    EXPECT_EQ("<project ui=\"Forest\" name=\"[]\"/>\n", ReadTextFile(project));
    EXPECT_TRUE(fs::is_directory(m_Output / "base"));

    // The sample project loses edits made to it at the next run, unlike dllmain.cpp, which is kept
    // once it is there.
    WriteTextFile(project, "edited\n");
    EXPECT_TRUE(m_Generator());
    EXPECT_EQ("<project ui=\"Forest\" name=\"[]\"/>\n", ReadTextFile(project));

    // Another name: the first entry point stays.
    WriteTextFile(m_DescriptionPath, Description("Meadow"));
    EXPECT_TRUE(m_Generator());
    EXPECT_EQ("dllmain Forest []\n", ReadTextFile((m_Output / "dllmain.cpp").string()));
    EXPECT_EQ("<project ui=\"Meadow\" name=\"[]\"/>\n",
              ReadTextFile((m_Output / "sample_project/Meadow.weaveproj").string()));
}

TEST_F(HxUIGeneratorTest, RefusedDescriptions)
{
    WriteTextFile(m_Dir.File("secret.txt"), "SECRET");
    // Declares an external entity for a file that really exists, so a reader that did load it
    // would find SECRET and take it as the name.
    const std::string entity = "<?xml version=\"1.0\"?>\n<!DOCTYPE UIDescription [<!ENTITY name SYSTEM \"" +
                               m_Dir.File("secret.txt") + "\">]>\n";
    // The table uses this only from the UIDescription element on: the head above brings its own
    // XML declaration, and a document may have just one, at its start.
    const std::string withEntity = Description("&name;");
    // The external entity row is used again below as cases[5], so a row added before it shifts
    // that index. The rows with path parts matter because the name becomes a file name: Forest
    // gives sample_project/Forest.weaveproj, and "../Forest" would climb out of that folder.
    const struct
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"modeller part", Description("Forest", "<ModelerUI/>")},
        {"no UI manager",
         "<UIDescription uimanager_name=\"Forest\"><PolicyUI><Navigation/><Content/></PolicyUI>"
         "</UIDescription>"},
        {"no navigation",
         "<UIDescription uimanager_name=\"Forest\"><UIManager/><PolicyUI><Content/></PolicyUI>"
         "</UIDescription>"},
        {"no content",
         "<UIDescription uimanager_name=\"Forest\"><UIManager/><PolicyUI><Navigation/></PolicyUI>"
         "</UIDescription>"},
        {"not XML", "uimanager_name=Forest"},
        {"external entity", entity + withEntity.substr(withEntity.find("<UIDescription"))},
        {"parent folder", Description("../Forest")},
        {"dots alone", Description("..")},
        {"separator", Description("sub/Forest")},
        {"backslash", Description("sub\\Forest")},
        {"absolute", Description(m_Dir.File("Forest"))},
    };
    for (const auto& c : cases)
    {
        m_Messages.clear();
        WriteTextFile(m_DescriptionPath, c.text);
        EXPECT_FALSE(m_Generator()) << c.what;
        // Whatever the reason, the generator sends one message at level 4 with the path alone; the
        // reason itself comes from OpenFile, as the entity check below shows.
        EXPECT_EQ((Messages{{4, "Can't open UI description file " + m_DescriptionPath}}), m_Messages)
            << c.what;
        EXPECT_FALSE(fs::exists(m_Output)) << c.what;
    }
    // The entity is refused for what it is, not for some other fault of the document.
    WriteTextFile(m_DescriptionPath, cases[5].text);
    std::string error;
    HxUIDescriptionFile withExternal;
    EXPECT_FALSE(withExternal.OpenFile(LandweaveLib::File::HxFileName(m_DescriptionPath), &error));
    EXPECT_NE(std::string::npos, error.find("External entities are not allowed")) << error;
    EXPECT_EQ("", withExternal.GetName());

    m_Messages.clear();
    fs::remove(m_DescriptionPath);
    EXPECT_FALSE(m_Generator());
    EXPECT_EQ(1u, m_Messages.size());
    EXPECT_FALSE(fs::exists(m_Dir.Path() / "Forest.weaveproj"));
    EXPECT_FALSE(fs::exists(m_Dir.Path() / "sub"));

    // Without policy UI the description is complete.
    WriteTextFile(m_DescriptionPath, "<UIDescription uimanager_name=\"Plain\"><UIManager/></UIDescription>");
    // The policy part may be left out as a whole, but once it is there it needs both Navigation
    // and Content, as the refused rows show.
    EXPECT_TRUE(m_Generator());
    EXPECT_TRUE(fs::exists(m_Output / "sample_project/Plain.weaveproj"));
}

TEST(HxUIDescriptionFile, ReadsGroupsPagesAndDialogsInDocumentOrder)
{
    LandweaveTest::EnsureXmlPlatform();
    TempDir dir;
    WriteTextFile(dir.File("ui.xml"), Description("Forest"));
    HxUIDescriptionFile description;
    ASSERT_TRUE(description.OpenFile(LandweaveLib::File::HxFileName(dir.File("ui.xml"))));
    EXPECT_EQ("Forest", description.GetName());
    EXPECT_EQ("Manager", description.GetUIManager().name);
    EXPECT_EQ("EUR", description.GetUIManager().currency);

    // A reference into the reader, so what the second OpenFile adds shows through it as well.
    const auto& policy = description.GetPolicyUI();
    EXPECT_EQ("Nav", policy.navigationName);
    ASSERT_EQ(2u, policy.pageGroups.size());
    EXPECT_EQ("Land use", policy.pageGroups[0].title);
    ASSERT_EQ(2u, policy.pageGroups[0].pages.size());
    const auto& map = policy.pageGroups[0].pages[0];
    EXPECT_EQ("Map", map.title);
    EXPECT_EQ("MapView", map.viewName);
    EXPECT_EQ("IDB_MAP", map.bitmapResourceId);
    EXPECT_EQ("Chart", policy.pageGroups[0].pages[1].title);
    EXPECT_EQ("", policy.pageGroups[0].pages[1].viewName);
    EXPECT_EQ("Water", policy.pageGroups[1].title);
    ASSERT_EQ(1u, policy.pageGroups[1].pages.size());
    EXPECT_EQ("Rivers", policy.pageGroups[1].pages[0].title);
    ASSERT_EQ(2u, policy.contentDialogs.size());
    EXPECT_EQ("Start", policy.contentDialogs[0].name);
    EXPECT_EQ("IDD_START", policy.contentDialogs[0].resourceId);
    // The letter É as its two bytes in UTF-8; the escape ends before the t, which is no
    // hexadecimal digit.
    EXPECT_EQ("\xC3\x89tude", policy.contentDialogs[1].name);
    EXPECT_EQ("", policy.contentDialogs[1].resourceId);
    EXPECT_FALSE(policy.IsEmpty());

    // A second read appends.
    WriteTextFile(dir.File("ui2.xml"), Description("Meadow"));
    ASSERT_TRUE(description.OpenFile(LandweaveLib::File::HxFileName(dir.File("ui2.xml"))));
    // The name is replaced while the lists grow: two groups and two dialogs per document make four
    // of each.
    EXPECT_EQ("Meadow", description.GetName());
    EXPECT_EQ(4u, policy.pageGroups.size());
    EXPECT_EQ(4u, policy.contentDialogs.size());

    // A modeller part fails the read after the rest was read.
    HxUIDescriptionFile modeller;
    WriteTextFile(dir.File("modeller.xml"), Description("Forest", "<ModelerUI></ModelerUI>"));
    EXPECT_FALSE(modeller.OpenFile(LandweaveLib::File::HxFileName(dir.File("modeller.xml"))));
    // What was read before the refused element stays in the object, so a caller has to go by the
    // return value and not by the content.
    EXPECT_EQ("Manager", modeller.GetUIManager().name);
    EXPECT_EQ(2u, modeller.GetPolicyUI().pageGroups.size());

    HxUIDescriptionFile empty;
    EXPECT_TRUE(empty.GetPolicyUI().IsEmpty());
}

} // namespace HxUIGeneratorTests
