/*
 * Checks the logic behind the file and folder prompts without opening a window: how filter strings
 * are composed, which filter a prompt starts on, which extension a saved name gets and what a
 * cancel leaves alone. Scripted message boxes stand in for the real prompts. A test queues the
 * answer first, calls Browse or BrowseFromText, and then inspects both the result and the recorded
 * prompt. The raster filters are process-wide state, so the tests that replace them hold a
 * RasterFiltersRestored.
 */
#include "LandweaveMFCUISDK/HxBrowsePresenter.h"

#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxSupportedDrivers.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

namespace HxBrowsePresenterTests
{
using LandweaveLib::File::HxFileName;
using LandweaveMFCUISDK::Controls::HxDirectoryBrowsePresenter;
using LandweaveMFCUISDK::Controls::HxFileBrowsePresenter;
using LandweaveTest::ScriptedMessageBoxes;
using LandweaveTest::TempDir;
namespace UI = LandweaveLib::UI;

namespace
{
// Has to equal the filters that the presenter starts with, because RasterFiltersRestored writes it
// back and a later test compares against it. It ends in a single bar, so another filter can follow
// it.
const std::string DefaultRaster = "Supported raster map files (*.*)|*.*|";

/// Keeps the process-wide raster filters of one test from the others.
struct RasterFiltersRestored
{
    // Being a destructor, it also runs when a failed ASSERT leaves the test early.
    ~RasterFiltersRestored() { HxFileBrowsePresenter::SetRasterMapFileFilters(DefaultRaster, DefaultRaster); }
};

/// Scripted boxes that also keep the folder each folder prompt starts at.
class FolderBoxes : public ScriptedMessageBoxes
{
public:
    // Notes the folder before calling the base, because the folder is passed by reference and a
    // scripted choice overwrites it.
    bool BrowseForFolder(const std::string& title, std::string& folder) override
    {
        startFolders.push_back(folder);
        return ScriptedMessageBoxes::BrowseForFolder(title, folder);
    }
    // One entry for each prompt, in call order, including the cancelled ones.
    std::vector<std::string> startFolders;
};
} // namespace

TEST(HxFileBrowsePresenter, FileKindsComposeTheirFiltersInTheFixedOrder)
{
    RasterFiltersRestored restore;
    // The read and write filters differ, so the composed text shows which of them the open flag
    // picked.
    HxFileBrowsePresenter::SetRasterMapFileFilters("Read (*.asc)|*.asc|", "Write (*.tif)|*.tif|");
    const struct
    {
        // A set of bits, one for each kind of file. For example 0x23 is 0x20 (project) plus 0x02
        // (raster) plus 0x01 (all files). The output order is not the bit order: all files has the
        // lowest bit and still comes last. Each part ends in one bar and a final bar closes the
        // list, so 0 gives just "|".
        int fileType;
        bool open;
        std::string filter;
    } cases[] = {
        {0x23, true,
         "Landweave project files (*.weaveproj)|*.weaveproj|Read (*.asc)|*.asc|All files (*.*)|*.*||"},
        {0x23, false,
         "Landweave project files (*.weaveproj)|*.weaveproj|Write (*.tif)|*.tif|All files (*.*)|*.*||"},
        {0x1FF, true,
         "Landweave project files (*.weaveproj)|*.weaveproj|Read (*.asc)|*.asc|ESRI shape files "
         "(*.shp)|*.shp|"
         "Landweave legend files (*.txt)|*.txt|HDF5 data file (*.h5)|*.h5|Excel files (*.xls)|*.xls|"
         "XML files (*.xml)|*.xml|CSV files (*.csv)|*.csv|All files (*.*)|*.*||"},
        {0x101, false, "CSV files (*.csv)|*.csv|All files (*.*)|*.*||"},
        {0, true, "|"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fileType);
        EXPECT_EQ(c.filter, HxFileBrowsePresenter::ComposeFilter(c.fileType, c.open));
    }

    // Type 0 takes the custom filter as it is.
    HxFileBrowsePresenter custom("Pick", HxFileBrowsePresenter::SaveFile, std::string("Mine (*.my)|*.my||"));
    EXPECT_EQ(0, custom.GetFileType());
    EXPECT_EQ("Mine (*.my)|*.my||", custom.GetFilter());
    // Setting a type replaces the custom filter. 0x100 lacks the bit 0x01, so the list holds CSV
    // alone.
    custom.SetFileType(0x100);
    EXPECT_EQ("CSV files (*.csv)|*.csv||", custom.GetFilter());
}

TEST(HxFileBrowsePresenter, RasterFiltersStartAsAllFilesAndTakeTheDriverTable)
{
    // Holds only while no other test has left its own filters behind, whatever order the tests run
    // in. That is what the guard struct is for.
    EXPECT_EQ(DefaultRaster, HxFileBrowsePresenter::GetRasterMapReadFilter());
    EXPECT_EQ(DefaultRaster, HxFileBrowsePresenter::GetRasterMapWriteFilter());
    EXPECT_EQ(DefaultRaster + "|", HxFileBrowsePresenter::ComposeFilter(0x02, true));

    RasterFiltersRestored restore;
    // The driver table closes its lists with "||"; a composed filter must go on after them.
    using LandweaveLib::MapData::HxSupportedDrivers;
    // The table is a singleton that exists between Init and Destroy. Both filters are copied into
    // strings in between, so they can be used after it is gone.
    HxSupportedDrivers::Init();
    const std::string read = HxSupportedDrivers::Instance().GetFileFilter(false);
    const std::string write = HxSupportedDrivers::Instance().GetFileFilter(true);
    HxSupportedDrivers::Destroy();
    // An ASSERT, because the checks below cut one character off the end and mean nothing if the
    // closing "||" is not there.
    ASSERT_EQ("||", read.substr(read.size() - 2));
    HxFileBrowsePresenter::SetRasterMapFileFilters(read, write);
    // The setter drops one of the two closing bars: a list ending in "*.asc||" is kept as
    // "*.asc|".
    EXPECT_EQ(read.substr(0, read.size() - 1), HxFileBrowsePresenter::GetRasterMapReadFilter());
    EXPECT_EQ(write.substr(0, write.size() - 1), HxFileBrowsePresenter::GetRasterMapWriteFilter());
    const std::string composed = HxFileBrowsePresenter::ComposeFilter(0x03, false);
    EXPECT_EQ(write.substr(0, write.size() - 1) + "All files (*.*)|*.*||", composed);
    // A double bar ends a filter list, so one in the middle would cut off the all files entry.
    EXPECT_EQ(std::string::npos, composed.find("||All files"));
}

TEST(HxFileBrowsePresenter, TheInitialFilterHoldsTheNamesExtension)
{
    // Four filters, counted from 1, each made of a description and its patterns. The second has
    // two patterns, and the third repeats one of them, which shows that the first match wins.
    const std::string filter = "Project (*.weaveproj)|*.weaveproj|Grids (*.tif;*.asc)|*.tif;*.asc|Ascii "
                               "(*.asc)|*.asc|All files (*.*)|*.*||";
    const struct
    {
        // When nothing matches, as for "notes.doc", the index is 1 and not that of "*.*". For
        // "x.as" only the three characters ".as" are compared, and they agree with the start of
        // ".asc" in filter 2.
        std::string name;
        int index;
    } cases[] = {
        {"/maps/land.ASC", 2}, // the first filter holding it, without regard to case
        {"land.tif", 2},       {"a/b.weaveproj", 1}, {"notes.doc", 1}, // none holds it
        {"x.as", 2},                                                   // compared over the extension's length
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.index, HxFileBrowsePresenter::InitialFilterIndex(filter, c.name));
    }
    // Of "*.tif;*.asc" the first pattern counts. The indexes 0 and 5 lie outside the four filters
    // and give an empty extension.
    EXPECT_EQ(".tif", HxFileBrowsePresenter::FilterExtension(filter, 2));
    EXPECT_EQ(".asc", HxFileBrowsePresenter::FilterExtension(filter, 3));
    EXPECT_EQ("", HxFileBrowsePresenter::FilterExtension(filter, 4)) << "*.* names no extension";
    EXPECT_EQ("", HxFileBrowsePresenter::FilterExtension(filter, 5));
    EXPECT_EQ("", HxFileBrowsePresenter::FilterExtension(filter, 0));
}

TEST(HxFileBrowsePresenter, BrowseAsksWithTheFilterAndStartNameAndAddsTheChosenExtensionOnSave)
{
    TempDir dir;
    ScriptedMessageBoxes boxes;
    // Filter 1 is CSV and filter 2 all files; the added bar closes the list.
    const std::string csv =
        HxFileBrowsePresenter::CsvFileFilter + HxFileBrowsePresenter::AllFilesFilter + "|";

    // Save: a name typed without extension gets the chosen filter's.
    HxFileName name;
    // The second argument is the filter that the user is taken to have chosen, counted from 1.
    // Here it makes Browse add ".csv".
    boxes.ChooseFile(dir.File("results"), 1);
    ASSERT_TRUE(HxFileBrowsePresenter::Browse(name, csv, "Save results", false));
    EXPECT_EQ(dir.File("results.csv"), name.GetString());
    ASSERT_EQ(1u, boxes.filePrompts.size());
    // A reference into the recorded prompts, so it is read before the next Browse adds another
    // one.
    const UI::HxFilePrompt& save = boxes.filePrompts[0];
    EXPECT_FALSE(save.open);
    EXPECT_EQ("Save results", save.title);
    EXPECT_EQ(csv, save.filter);
    EXPECT_EQ("", save.initialName) << "no file gives no start name";
    // The prompt is given no default extension, since Browse itself appends one after the choice.
    EXPECT_EQ("", save.defaultExtension);
    EXPECT_NE(0u, save.flags & UI::OFN_OVERWRITEPROMPT);

    // A typed extension stays; all files adds none.
    boxes.ChooseFile(dir.File("results.txt"), 1);
    ASSERT_TRUE(HxFileBrowsePresenter::Browse(name, csv, "", false));
    EXPECT_EQ(dir.File("results.txt"), name.GetString());
    // Filter 2 is "*.*", which yields no extension, so the name stays bare.
    boxes.ChooseFile(dir.File("plain"), 2);
    ASSERT_TRUE(HxFileBrowsePresenter::Browse(name, csv, "", false));
    EXPECT_EQ(dir.File("plain"), name.GetString());

    // Open: starts on the name and the filter holding its extension; nothing is appended.
    name = HxFileName("/data/land.ASC");
    // ".ASC" matches the second filter regardless of case, so the prompt starts at 2. The choice
    // below also uses filter 2, yet "/data/other" gets no ".asc", because this is an open.
    const std::string grids = "CSV (*.csv)|*.csv|Ascii (*.asc)|*.asc||";
    boxes.ChooseFile("/data/other", 2);
    ASSERT_TRUE(HxFileBrowsePresenter::Browse(name, grids, "Open", true));
    EXPECT_EQ("/data/other", name.GetString());
    const UI::HxFilePrompt& open = boxes.filePrompts.back();
    EXPECT_TRUE(open.open);
    EXPECT_EQ("/data/land.ASC", open.initialName);
    EXPECT_EQ(2, open.filterIndex);
    EXPECT_NE(0u, open.flags & UI::OFN_FILEMUSTEXIST);

    // Cancel leaves the name.
    boxes.CancelFile();
    EXPECT_FALSE(HxFileBrowsePresenter::Browse(name, grids, "Open", true));
    EXPECT_EQ("/data/other", name.GetString());
}

// The prompt can ask about overwriting only the name it was given, "results". The file that would
// be replaced is "results.csv", known only after the extension is added, so Browse has to ask a
// second time itself.
TEST(HxFileBrowsePresenter, AnAddedExtensionThatNamesAnExistingFileIsAskedAbout)
{
    TempDir dir;
    LandweaveTest::WriteTextFile(dir.File("results.csv"), "kept");
    ScriptedMessageBoxes boxes;
    const std::string csv = HxFileBrowsePresenter::CsvFileFilter + "|";

    // Set beforehand to show that answering No leaves the old name and not the refused one.
    HxFileName name("/before.csv");
    boxes.ChooseFile(dir.File("results"), 1);
    boxes.Answer(UI::IDNO);
    EXPECT_FALSE(HxFileBrowsePresenter::Browse(name, csv, "Save", false));
    EXPECT_EQ("/before.csv", name.GetString());
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ(dir.File("results.csv") + " already exists.\nDo you want to replace it?", boxes.boxes[0].text);

    boxes.ChooseFile(dir.File("results"), 1);
    boxes.Answer(UI::IDYES);
    EXPECT_TRUE(HxFileBrowsePresenter::Browse(name, csv, "Save", false));
    EXPECT_EQ(dir.File("results.csv"), name.GetString());
}

TEST(HxFileBrowsePresenter, TheEditTextReadsAsAFileNameAndChangesOnlyOnAChoice)
{
    // Only an empty text or a lone dash stands for no file. A dash inside a path or a double dash
    // is an ordinary name.
    EXPECT_TRUE(HxFileBrowsePresenter::ReadFileName("").IsNoFile());
    EXPECT_TRUE(HxFileBrowsePresenter::ReadFileName("-").IsNoFile());
    EXPECT_EQ("a/-", HxFileBrowsePresenter::ReadFileName("a/-").GetString());
    EXPECT_EQ("--", HxFileBrowsePresenter::ReadFileName("--").GetString());

    ScriptedMessageBoxes boxes;
    HxFileBrowsePresenter presenter("Legend", HxFileBrowsePresenter::OpenFile, 0x08 | 0x01);
    // A dash is shown as the text but never offered as a start name: the prompt starts empty, and
    // after the cancel the dash is still there.
    std::string text = "-";
    boxes.CancelFile();
    EXPECT_FALSE(presenter.BrowseFromText(text));
    EXPECT_EQ("-", text);
    EXPECT_EQ("", boxes.filePrompts.back().initialName);
    EXPECT_EQ("Landweave legend files (*.txt)|*.txt|All files (*.*)|*.*||", boxes.filePrompts.back().filter);
    // The browsing state is over once the call returns, also when the user cancelled.
    EXPECT_FALSE(presenter.IsBrowsing());

    text = "/legends/old.txt";
    boxes.ChooseFile("/legends/new.txt");
    EXPECT_TRUE(presenter.BrowseFromText(text));
    EXPECT_EQ("/legends/new.txt", text);
    EXPECT_EQ("/legends/old.txt", boxes.filePrompts.back().initialName);
    EXPECT_EQ("Legend", boxes.filePrompts.back().title);
}

TEST(HxDirectoryBrowsePresenter, StartsUnderTheWorkingFolderAndKeepsTheTextOnCancel)
{
    FolderBoxes boxes;
    // The expected start folder is built from the process's working folder, so the test does not
    // depend on where it is run.
    const boost::filesystem::path working = boost::filesystem::current_path();

    boost::filesystem::path directory("runs/today");
    boxes.ChooseFolder("/chosen/folder");
    ASSERT_TRUE(HxDirectoryBrowsePresenter::Browse(directory, "Output folder"));
    EXPECT_EQ("/chosen/folder", directory.string());
    ASSERT_EQ(1u, boxes.startFolders.size());
    EXPECT_EQ((working / "runs/today").string(), boxes.startFolders[0]);
    EXPECT_EQ("Output folder", boxes.folderPrompts[0]);

    // An empty folder starts nowhere; an absolute one as it is.
    directory.clear();
    // No folder is queued for this call, so the scripted prompt answers as if cancelled, and the
    // directory must stay empty.
    EXPECT_FALSE(HxDirectoryBrowsePresenter::Browse(directory, "t"));
    EXPECT_EQ("", boxes.startFolders[1]);
    EXPECT_TRUE(directory.empty());

    HxDirectoryBrowsePresenter presenter("Pick");
    // An absolute folder is handed to the prompt unchanged, without the working folder in front.
    // The first call has no queued answer and so leaves the text; the second has one and replaces
    // it.
    std::string text = "/var/data";
    EXPECT_FALSE(presenter.BrowseFromText(text));
    EXPECT_EQ("/var/data", text);
    EXPECT_EQ("/var/data", boxes.startFolders[2]);
    boxes.ChooseFolder("/srv/maps");
    EXPECT_TRUE(presenter.BrowseFromText(text));
    EXPECT_EQ("/srv/maps", text);
    EXPECT_FALSE(presenter.IsBrowsing());
}

} // namespace HxBrowsePresenterTests
