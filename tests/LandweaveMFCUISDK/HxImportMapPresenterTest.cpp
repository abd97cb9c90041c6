/*
 * Tests the logic behind the import dialog without the dialog: checking the fields, writing and
 * removing a new legend, listing the legends and keeping the loaded map. Each test starts with a
 * temporary folder that holds a stored raster of six values, slope.tif, and a legend of two
 * classes, landuse.txt. That folder is also the presenter's legends folder, so legend names in the
 * fields are file names in it without ".txt". Accept does the work when OK is pressed: it answers
 * a message and the control to focus, and on success the getters hold the result.
 */
#include "LandweaveMFCUISDK/HxImportMapPresenter.h"

#include "HxRasterTestMaps.h"
#include "LandweaveLib/HxMap.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveMFCUISDK/LayerViewer/HxLegendDataProvider.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem.hpp>

#include <gtest/gtest.h>

namespace HxImportMapPresenterTests
{
using LandweaveLib::File::HxFileName;
using LandweaveMFCUISDK::Dialogs::HxImportMapPresenter;

namespace
{
class ImportMapPresenterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before the map is made and stored, and is paired with Destroy in TearDown so that
        // each test has its own round.
        LandweaveLib::MapData::HxSupportedDrivers::Init();
        auto map = RasterTest::MakeMap<float>(RasterTest::EInMemory, 2, 3, {1, 2, 3, 4, 5, 6}, 100.0);
        // The map is made in memory, so it needs a file name before Store can write it to disk.
        map->SetFileName(HxFileName(m_Dir.File("slope.tif")));
        // A fatal failure here keeps the test's body from running without its files.
        ASSERT_TRUE(map->Store());
        HxMapLegend legend;
        legend.CreateLegend({"urban", "forest"}, {0x000000FFu, 0x0000FF00u});
        ASSERT_TRUE(legend.Write(m_Dir.File("landuse.txt").c_str()));
        m_Presenter.SetLegendsFolder(m_Dir.Path().string());
    }
    void TearDown() override { LandweaveLib::MapData::HxSupportedDrivers::Destroy(); }

    // Fields that pass every check, so a test changes just what it is about. The new legend name
    // is filled in too but plays no part while an existing legend is chosen.
    HxImportMapPresenter::Fields Filled() const
    {
        HxImportMapPresenter::Fields fields;
        fields.name = "Slope";
        fields.mapFile = HxFileName(m_Dir.File("slope.tif"));
        fields.legendChoice = HxImportMapPresenter::EExistingLegend;
        fields.existingLegend = "landuse";
        fields.newLegendName = "slope";
        return fields;
    }

    LandweaveTest::TempDir m_Dir;
    HxImportMapPresenter m_Presenter;
};
} // namespace

TEST_F(ImportMapPresenterTest, OkChecksTheFieldsInOrder)
{
    using Fields = HxImportMapPresenter::Fields;
    // The first three rows also spoil a field that is checked later, and the expected message
    // shows which check comes first. With neither name nor map, for example, the name is asked
    // for. The lambdas capture nothing, so they convert to plain function pointers.
    const struct
    {
        const char* what;
        void (*change)(Fields&);
        std::string message;
        int focus;
    } cases[] = {
        {"no name", [](Fields& f) { f.name.clear(), f.mapFile = HxFileName(); }, "Please specify a name.",
         HxImportMapPresenter::IDC_NAME},
        {"no map", [](Fields& f) { f.mapFile = HxFileName(), f.existingLegend.clear(); },
         "Please specify a map.", HxImportMapPresenter::IDC_MAP},
        {"map gone",
         [](Fields& f) { f.mapFile = HxFileName(f.mapFile.GetNative() + ".gone"), f.existingLegend.clear(); },
         "Cannot load raster map '" + m_Dir.File("slope.tif.gone") + "'.\nThe file does not exist.",
         HxImportMapPresenter::IDC_MAP},
        {"no legend chosen", [](Fields& f) { f.existingLegend.clear(); }, "Please select a legend.",
         HxImportMapPresenter::IDC_EXISTING_LEGEND},
        {"legend gone", [](Fields& f) { f.existingLegend = "gone"; }, "Cannot read selected legend.",
         HxImportMapPresenter::IDC_EXISTING_LEGEND},
        {"no new name",
         [](Fields& f) { f.legendChoice = HxImportMapPresenter::ENewLegend, f.newLegendName.clear(); },
         "Please specify a legend.", HxImportMapPresenter::IDC_NEW_LEGEND},
        {"new name taken",
         [](Fields& f) { f.legendChoice = HxImportMapPresenter::ENewLegend, f.newLegendName = "landuse"; },
         "A legend with the name 'landuse' already exists.", HxImportMapPresenter::IDC_NEW_LEGEND},
        {"existing legend", [](Fields&) {}, "", 0},
    };
    for (const auto& c : cases)
    {
        // A fresh copy for each row, so that changes do not add up.
        Fields fields = Filled();
        c.change(fields);
        const HxImportMapPresenter::Check check = m_Presenter.Accept(fields);
        EXPECT_EQ(check.message, c.message) << c.what;
        EXPECT_EQ(check.focus, c.focus) << c.what;
    }
    // The last row is the one that passes, so the getters now hold its values.
    EXPECT_EQ(m_Presenter.GetName(), "Slope");
    EXPECT_EQ(m_Presenter.GetMapFile(), HxFileName(m_Dir.File("slope.tif")));
    EXPECT_EQ(m_Presenter.GetLegendFile(), HxFileName(m_Dir.File("landuse.txt")));
    EXPECT_FALSE(boost::filesystem::exists(m_Dir.File("gone.txt"))) << "a missing legend is not created";
}

TEST_F(ImportMapPresenterTest, NewLegendNamesStayInTheLegendsFolder)
{
    // The folder exists, so "sub/inner" cannot be refused merely because its folder is missing.
    boost::filesystem::create_directory(m_Dir.File("sub"));
    // The two dots are refused anywhere in a name, even in "a..b", which would stay in the folder.
    // The backslash is refused as well as the slash.
    for (const char* name : {"../escaped", "sub/inner", "sub\\inner", "..", "a..b"})
    {
        HxImportMapPresenter::Fields fields = Filled();
        fields.legendChoice = HxImportMapPresenter::ENewLegend;
        fields.newLegendName = name;
        const HxImportMapPresenter::Check check = m_Presenter.Accept(fields);
        EXPECT_EQ(check.message, "A legend name must not contain '/', '\\' or '..'.") << name;
        EXPECT_EQ(check.focus, HxImportMapPresenter::IDC_NEW_LEGEND) << name;
    }
    EXPECT_FALSE(boost::filesystem::exists(m_Dir.Path().parent_path() / "escaped.txt"));
    EXPECT_FALSE(boost::filesystem::exists(m_Dir.File("sub/inner.txt")));

    // Without a legends folder there is nowhere to write.
    HxImportMapPresenter noFolder;
    // The name and the map are valid, so the check gets as far as the legends folder, whose empty
    // name appears in the message.
    HxImportMapPresenter::Fields fields = Filled();
    fields.legendChoice = HxImportMapPresenter::ENewLegend;
    EXPECT_EQ(noFolder.Accept(fields).message, "Cannot find directory ''.");
}

TEST_F(ImportMapPresenterTest, ANewLegendIsWrittenWithoutTheEditorAndRemovedOnlyWhenOkWroteIt)
{
    HxImportMapPresenter::Fields fields = Filled();
    fields.legendChoice = HxImportMapPresenter::ENewLegend;
    ASSERT_TRUE(m_Presenter.Accept(fields).Passed());
    EXPECT_EQ(m_Presenter.GetLegendFile(), HxFileName(m_Dir.File("slope.txt")));
    HxMapLegend written;
    ASSERT_TRUE(written.Read(m_Dir.File("slope.txt").c_str()));
    // The legend written by Accept is a placeholder: categoric, with a single grey class that has
    // no name.
    EXPECT_TRUE(written.IsCategoric());
    ASSERT_EQ(written.GetNClasses(), 1);
    EXPECT_EQ(written.GetNameItems()[0], "");
    EXPECT_EQ(written.GetColorItems()[0], 0x00808080u);
    m_Presenter.RemoveCreatedLegend();
    EXPECT_FALSE(boost::filesystem::exists(m_Dir.File("slope.txt")));

    // A refused new name never removes the legend that has it.
    fields.newLegendName = "landuse";
    // This presenter has already written and removed a legend, so the next call also shows that
    // the refused name is not taken for one it created.
    EXPECT_FALSE(m_Presenter.Accept(fields).Passed());
    m_Presenter.RemoveCreatedLegend();
    EXPECT_TRUE(boost::filesystem::exists(m_Dir.File("landuse.txt")));

    // Nor does an existing legend.
    HxImportMapPresenter existing;
    // A new presenter, so that nothing written earlier in the test can influence the result.
    existing.SetLegendsFolder(m_Dir.Path().string());
    ASSERT_TRUE(existing.Accept(Filled()).Passed());
    existing.RemoveCreatedLegend();
    EXPECT_TRUE(boost::filesystem::exists(m_Dir.File("landuse.txt")));
}

TEST_F(ImportMapPresenterTest, ListsTxtLegendsSortedWithThePresetOneChosen)
{
    // Only the exact ending ".txt" counts: BIG.TXT and mixed.Txt are left out because of their
    // letter case, and notes.txt.bak because it ends differently. The landuse entry expected below
    // comes from SetUp.
    for (const char* name : {"zoning.txt", "BIG.TXT", "mixed.Txt", "notes.txt.bak", "alpha.txt", "readme"})
        LandweaveTest::WriteTextFile(m_Dir.File(name), "x");
    const std::vector<std::string> legends = m_Presenter.ListLegends();
    EXPECT_EQ(legends, (std::vector<std::string>{"alpha", "landuse", "zoning"}));
    EXPECT_EQ(m_Presenter.PresetLegendIndex(legends), -1);
    // Without a preset legend the list starts with its first legend chosen.
    EXPECT_EQ(m_Presenter.InitialLegendIndex(legends), 0);
    // An empty list has no first legend to fall back on.
    EXPECT_EQ(m_Presenter.InitialLegendIndex({}), -1);
    m_Presenter.SetLegendFile(HxFileName(m_Dir.File("zoning.txt")));
    EXPECT_EQ(m_Presenter.PresetLegendIndex(legends), 2);
    EXPECT_EQ(m_Presenter.InitialLegendIndex(legends), 2);
    // A preset legend of another folder is not replaced by one of the list.
    m_Presenter.SetLegendFile(HxFileName("/elsewhere/zoning.txt"));
    // The preset is compared with its folder, not just by file name, so the zoning.txt listed here
    // does not match.
    EXPECT_EQ(m_Presenter.PresetLegendIndex(legends), -1);
    EXPECT_EQ(m_Presenter.InitialLegendIndex(legends), -1);

    // No folder, a missing folder and a file in place of a folder each give an empty list instead
    // of an error.
    for (const std::string& folder : {std::string(), m_Dir.File("missing"), m_Dir.File("zoning.txt")})
    {
        HxImportMapPresenter presenter;
        presenter.SetLegendsFolder(folder);
        EXPECT_TRUE(presenter.ListLegends().empty()) << folder;
    }
}

TEST_F(ImportMapPresenterTest, LoadsAMapOnceAndOffersItsValues)
{
    EXPECT_FALSE(m_Presenter.MakeDataProvider()) << "no map, no values";
    const HxFileName file(m_Dir.File("slope.tif"));
    EXPECT_TRUE(m_Presenter.NeedsLoad(file));
    std::string error;
    // LoadMap is static and changes no presenter; the map counts as loaded only once SetLoadedMap
    // has received it.
    std::shared_ptr<HxMap> map = HxImportMapPresenter::LoadMap(file, error);
    ASSERT_TRUE(map);
    EXPECT_EQ(error, "");
    m_Presenter.SetLoadedMap(map);
    EXPECT_FALSE(m_Presenter.NeedsLoad(file)) << "the loaded map";
    // Another file needs loading, yet the question alone leaves the present map in place.
    EXPECT_TRUE(m_Presenter.NeedsLoad(HxFileName(m_Dir.File("other.tif"))));
    EXPECT_TRUE(m_Presenter.GetLoadedMap()) << "asking does not drop it";

    std::unique_ptr<HxLegendDataProvider> provider = m_Presenter.MakeDataProvider();
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->GetNumberOfValues(), 6u);

    // With an empty file name the same question has a side effect: there is nothing to load, and
    // the map held so far is let go.
    EXPECT_FALSE(m_Presenter.NeedsLoad(HxFileName()));
    EXPECT_FALSE(m_Presenter.GetLoadedMap()) << "clearing the field drops the map";

    // The file exists but holds no raster, so loading itself fails and gives a null map and a
    // message without the path.
    LandweaveTest::WriteTextFile(m_Dir.File("broken.tif"), "no raster");
    EXPECT_FALSE(HxImportMapPresenter::LoadMap(HxFileName(m_Dir.File("broken.tif")), error));
    EXPECT_EQ(error, "Cannot load raster map.");
}

} // namespace HxImportMapPresenterTests
