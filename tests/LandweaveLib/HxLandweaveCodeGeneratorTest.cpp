/*
 * Runs the code generator on a set of small test templates and checks the files, folders and
 * messages that come out. The fixture gives each test a fresh output folder and a generator with
 * its four steps switched off, and a test turns on the steps it needs. Calling the generator runs
 * them and returns whether all went well, while its signal delivers notes and errors to a list.
 * Files are compared as a complete set, so an unexpected extra file fails a test as much as a
 * missing one.
 */
#include "LandweaveLib/HxLandweaveCodeGenerator.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace HxLandweaveCodeGeneratorTests
{

namespace fs = boost::filesystem;
using LandweaveLib::Toolbox::HxLandweaveCodeGenerator;
using LandweaveTest::ReadTextFile;
using LandweaveTest::TempDir;

namespace
{
// The expected texts below repeat what these templates contain, so a change to a template needs
// the same change here.
const fs::path kTemplates = fs::path(LANDWEAVE_TEST_DATA_DIR) / "code_generator";

using Messages = std::vector<std::pair<int, std::string>>;

/// Every file below `folder`, as paths relative to it with '/'.
std::set<std::string> FilesBelow(const fs::path& folder)
{
    // A missing folder gives an empty set. Folders themselves are not listed, so empty ones need a
    // check of their own; the set also removes any dependence on the order in which the folder is
    // walked.
    std::set<std::string> files;
    if (!fs::exists(folder))
        return files;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it)
        if (fs::is_regular_file(it->status()))
            files.insert(fs::relative(it->path(), folder).generic_string());
    return files;
}

/// Copies the template folders below `source` into `target`, leaving out the folder `skip`.
void CopyTemplates(const fs::path& source, const fs::path& target, const std::string& skip)
{
    // A folder is visited before its contents, so the target folder exists by the time a file is
    // copied into it.
    for (fs::recursive_directory_iterator it(source), end; it != end; ++it)
    {
        const fs::path relative = fs::relative(it->path(), source);
        // Compares only the first part of the relative path, so "UIDll/stdafx.h" is left out
        // together with the folder, but a deeper folder of the same name would be copied.
        if (relative.begin()->string() == skip)
            continue;
        if (fs::is_directory(it->status()))
            fs::create_directories(target / relative);
        else
            LandweaveTest::CopyFile(it->path(), target / relative);
    }
}

class HxLandweaveCodeGeneratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The project name "Land" gives the folder names: LandModel for the model DLL and the
        // model block, LandUIDll for the UI.
        m_Generator.SetOutputDirectory(m_Output.Path());
        m_Generator.SetTemplateDirectory(kTemplates);
        m_Generator.SetProjectName("Land");
        m_Generator.SetModelBlockBaseClass("HxModelBlockBase");
        m_Generator.SetModelBlockCalculationInterval("1 year");
        // Every step is turned off explicitly, so a test's result does not depend on the defaults.
        m_Generator.SetGenerateModelDll(false);
        m_Generator.SetGenerateUiDll(false);
        m_Generator.SetGenerateProjectInfo(false);
        m_Generator.SetGenerateModelBlock(false);
        m_Generator.SetSupportTextLogging(false);
        // Messages gather over all runs within a test. In these tests level 0 is a note and level
        // 4 an error.
        m_Generator.m_MessageSignal.connect([this](int level, const std::string& text)
                                            { m_Messages.emplace_back(level, text); });
    }

    // Gives the text of a generated file, while OutDir gives only the path, in the form the
    // messages show it.
    std::string Out(const std::string& name) const { return ReadTextFile((m_Output.Path() / name).string()); }
    std::string OutDir(const std::string& name) const { return (m_Output.Path() / name).string(); }

    // Members are destroyed in reverse order, so the folder outlives the generator that writes
    // into it.
    TempDir m_Output;
    HxLandweaveCodeGenerator m_Generator;
    Messages m_Messages;
};
} // namespace

TEST_F(HxLandweaveCodeGeneratorTest, ModelBlockAlone)
{
    m_Generator.SetGenerateModelBlock(true);
    // File and class names come from the project name, "Land" plus "ModelBlock"; the name set here
    // appears in neither.
    m_Generator.SetModelBlockName("NotUsedForNames");
    EXPECT_TRUE(m_Generator());
    EXPECT_EQ(
        (std::set<std::string>{"LandModel/LandModelBlock.cpp", "LandModel/LandModelBlock.h", "version.xml"}),
        FilesBelow(m_Output.Path()));
    // The empty line is where the namespace goes and the empty brackets are where logging goes;
    // both are filled by the second run below.
    EXPECT_EQ("ModelBlock.h\n\nclass LandModelBlock : HxModelBlockBase every 1 year\n[]\n",
              Out("LandModel/LandModelBlock.h"));
    EXPECT_EQ("ModelBlock.cpp\n\nclass LandModelBlock : HxModelBlockBase every 1 year\n[]\n",
              Out("LandModel/LandModelBlock.cpp"));
    EXPECT_EQ("<version project=\"\"/>\n", Out("version.xml"));
    EXPECT_EQ((Messages{{0, "Wrote model block to " + OutDir("LandModel")}}), m_Messages);

    // The sections show when enabled; prefix and namespace are values only, whatever they hold.
    m_Generator.SetNamespace("../lw");
    m_Generator.SetClassPrefix("Hx/");
    m_Generator.SetSupportTextLogging(true);
    EXPECT_TRUE(m_Generator());
    EXPECT_EQ(
        "ModelBlock.h\nnamespace ../lw\nclass Hx/LandModelBlock : HxModelBlockBase every 1 year\nlogging[]\n",
        Out("LandModel/LandModelBlock.h"));
    // Still the two model block files and version.xml, so neither value created a new path.
    EXPECT_EQ(3u, FilesBelow(m_Output.Path()).size());
}

TEST_F(HxLandweaveCodeGeneratorTest, EveryStep)
{
    m_Generator.SetGenerateModelDll(true);
    m_Generator.SetGenerateUiDll(true);
    m_Generator.SetGenerateProjectInfo(true);
    m_Generator.SetGenerateModelBlock(true);
    EXPECT_TRUE(m_Generator());

    // 22 files in all: ten in LandModel, where two steps write side by side, seven in LandUIDll,
    // four in ProjectInfo and the version file. The export header and the batch file get the
    // project name in capitals.
    const std::map<std::string, std::string> expected{
        {"LandModel/dllexports.h", "exports LAND []\n"},
        {"LandModel/dllmain.cpp", "dllmain.cpp Land []\n"},
        {"LandModel/Exception.h", "Exception.h Land []\n"},
        {"LandModel/ModelFactory.h", "ModelFactory.h Land []\n"},
        {"LandModel/stdafx.h", "stdafx.h []\n"},
        {"LandModel/stdafx.cpp", "stdafx.cpp []\n"},
        {"LandModel/unit_tests/TestsMain.cpp", "TestsMain.cpp Land []\n"},
        {"LandModel/unit_tests/TestImplementation.cpp", "TestImplementation.cpp []\n"},
        {"LandModel/LandModelBlock.h",
         "ModelBlock.h\n\nclass LandModelBlock : HxModelBlockBase every 1 year\n[]\n"},
        {"LandModel/LandModelBlock.cpp",
         "ModelBlock.cpp\n\nclass LandModelBlock : HxModelBlockBase every 1 year\n[]\n"},
        {"LandUIDll/make_ui.bat", "make_ui LAND []\n"},
        {"LandUIDll/resource.h", "resource.h []\n"},
        {"LandUIDll/stdafx.h", "stdafx.h []\n"},
        {"LandUIDll/stdafx.cpp", "stdafx.cpp []\n"},
        {"LandUIDll/LandUIManager.h", "uimanager.h Land []\n"},
        {"LandUIDll/LandUIManager.cpp", "uimanager.cpp Land []\n"},
        {"LandUIDll/UIDescription/LandUIDescription.xml", "UIDescription.xml Land []\n"},
        {"ProjectInfo/about_box_text.txt", "about_box_text.txt []\n"},
        {"ProjectInfo/stdafx.h", "stdafx.h []\n"},
        {"ProjectInfo/stdafx.cpp", "stdafx.cpp []\n"},
        {"ProjectInfo/ProjectInfo.cpp", "ProjectInfo.cpp Land\n"},
        {"version.xml", "<version project=\"\"/>\n"},
    };
    std::set<std::string> names;
    for (const auto& [name, text] : expected)
    {
        names.insert(name);
        EXPECT_EQ(text, Out(name)) << name;
    }
    // The loop above finds missing or wrong files; this comparison finds additional ones.
    EXPECT_EQ(names, FilesBelow(m_Output.Path()));
    // These folders hold no files, so the comparison of file names cannot see them.
    for (const char* folder : {"LandModel/doc", "LandModel/test_data", "LandUIDll/base", "LandUIDll/res"})
        EXPECT_TRUE(fs::is_directory(m_Output.Path() / folder)) << folder;

    // The order of the notes is the order of the steps: model DLL, UI DLL, project info, model
    // block.
    const Messages notes{
        {0, "Wrote model dll scaffolding to " + OutDir("LandModel")},
        {0, "Put these files into a project called LandModel"},
        {0, "Wrote UI dll scaffolding to " + OutDir("LandUIDll")},
        {0, "Put these file into a project called LandUI"},
        {0, "Wrote ProjectInfo scaffolding to " + OutDir("ProjectInfo")},
        {0, "Put these file into a project called ProjectInfo"},
        {0, "Wrote model block to " + OutDir("LandModel")},
    };
    EXPECT_EQ(notes, m_Messages);
}

TEST_F(HxLandweaveCodeGeneratorTest, MissingTemplateFolderFailsOnlyItsStep)
{
    TempDir templates;
    // A copy without one folder makes exactly one step fail and leaves the shared test data alone.
    CopyTemplates(kTemplates, templates.Path(), "UIDll");
    m_Generator.SetTemplateDirectory(templates.Path());
    m_Generator.SetGenerateModelDll(true);
    m_Generator.SetGenerateUiDll(true);
    m_Generator.SetGenerateProjectInfo(true);
    m_Generator.SetGenerateModelBlock(true);
    // One failed step makes the whole result false, yet the later steps still run and version.xml
    // is still written.
    EXPECT_FALSE(m_Generator());

    const auto files = FilesBelow(m_Output.Path());
    EXPECT_EQ(1u, files.count("version.xml"));
    EXPECT_EQ(1u, files.count("LandModel/dllmain.cpp"));
    EXPECT_EQ(1u, files.count("LandModel/LandModelBlock.h"));
    EXPECT_EQ(1u, files.count("ProjectInfo/ProjectInfo.cpp"));
    // The failing step leaves no empty output folder behind.
    EXPECT_FALSE(fs::exists(m_Output.Path() / "LandUIDll"));
    // Two notes each from the model DLL and project info steps, one from the model block, and one
    // error. The error takes the place of the UI notes, hence index 2.
    ASSERT_EQ(6u, m_Messages.size());
    EXPECT_EQ(std::make_pair(4, "Can't find template directory " + (templates.Path() / "UIDll").string()),
              m_Messages[2]);
}

TEST_F(HxLandweaveCodeGeneratorTest, NoStepWritesOnlyTheVersion)
{
    EXPECT_TRUE(m_Generator());
    EXPECT_EQ(std::set<std::string>{"version.xml"}, FilesBelow(m_Output.Path()));
    // Writing version.xml is not announced by a message.
    EXPECT_TRUE(m_Messages.empty());
}

TEST_F(HxLandweaveCodeGeneratorTest, ProjectNamesThatLeaveTheOutputFolderAreRefused)
{
    TempDir outside;
    // A relative path that really leads from the output folder to the other temporary folder, so a
    // file written through it would be found there.
    const std::string escape = fs::relative(outside.Path() / "Escaped", m_Output.Path()).string();
    // Two dots in a row are refused even inside a name, as in "Land..x". The length 5 is needed
    // for the last one: without it the string would end at the null character and be just "La".
    for (const std::string& name :
         {std::string(".."), std::string("../Land"), std::string("a/b"), std::string("a\\b"),
          outside.Path().string() + "/Abs", escape, std::string("Land..x"), std::string("La\0nd", 5)})
    {
        // The list is kept across runs, so it must be emptied for the count of 1 to hold in each
        // pass.
        m_Messages.clear();
        m_Generator.SetProjectName(name);
        m_Generator.SetGenerateModelDll(true);
        m_Generator.SetGenerateModelBlock(true);
        EXPECT_FALSE(m_Generator()) << name;
        // Two steps are on but there is one error: the name is refused once for the whole run, and
        // not even version.xml is written.
        ASSERT_EQ(1u, m_Messages.size()) << name;
        EXPECT_EQ(4, m_Messages[0].first);
        EXPECT_EQ("Project name can't be used as a folder name: " + name, m_Messages[0].second);
    }
    EXPECT_TRUE(FilesBelow(m_Output.Path()).empty());
    EXPECT_TRUE(FilesBelow(outside.Path()).empty());
    // Also catches created folders, which the file lists above leave out.
    EXPECT_TRUE(fs::is_empty(m_Output.Path()));

    // A single dot or a blank is part of an ordinary name.
    m_Generator.SetProjectName("Land.use 2");
    // The model block step is still on from the loop.
    m_Generator.SetGenerateModelDll(false);
    EXPECT_TRUE(m_Generator());
    EXPECT_EQ(1u, FilesBelow(m_Output.Path()).count("Land.use 2Model/Land.use 2ModelBlock.h"));
}

TEST(HxLandweaveCodeGenerator, DescriptionAndCopies)
{
    HxLandweaveCodeGenerator generator;
    EXPECT_EQ("Generate code for Landweave model", generator.GetDescription());

    TempDir output;
    Messages messages;
    // Connected before the copy is made, and the copy's message below arrives through it.
    generator.m_MessageSignal.connect([&messages](int level, const std::string& text)
                                      { messages.emplace_back(level, text); });
    generator.SetOutputDirectory(output.Path());
    generator.SetTemplateDirectory(kTemplates);
    generator.SetProjectName("Copied");
    generator.SetGenerateModelBlock(true);
    // The copy takes the settings as they are now; renaming the original afterwards does not reach
    // it.
    HxLandweaveCodeGenerator copy(generator);
    generator.SetProjectName("Original");
    EXPECT_TRUE(copy());
    // No step was switched off here, so the single note also shows that the other three are off by
    // default.
    EXPECT_EQ((Messages{{0, "Wrote model block to " + (output.Path() / "CopiedModel").string()}}), messages);
    EXPECT_TRUE(fs::exists(output.Path() / "CopiedModel/CopiedModelBlock.h"));
}

} // namespace HxLandweaveCodeGeneratorTests
