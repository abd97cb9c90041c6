/*
 * Runs the copy of legend files, its taking back and the checks of the export's new names on
 * temporary folders, then compares the files left on disk, the message texts and the returned
 * values. A copy asks about existing targets through a function that plays back scripted answers,
 * so no dialog opens. A `TakeBack` must know of a file before it is written, either because the
 * copy was handed it or through `Guard`; afterwards `Undo`, `Keep` or its destructor settles what
 * stays. The presenter tests hand one cell per row to `Accept`, which takes over all names or
 * leaves the model as it was and tells the bad row. Most cases are tables whose rows share one
 * fixture or presenter, so each turn of their loops first restores the starting state.
 */
#include "HxProjectExport.h"

#include "LandweaveTestSupport.h"

#include "LandweaveLib/HxAtomicFile.h"
#include "LandweaveLib/HxMessageBox.h"

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace HxProjectExportTests
{

namespace fs = boost::filesystem;
using HxProjectExport::FileExistsAnswer;
using LandweaveLib::File::HxFileName;
using LandweaveLib::File::HxFileNameCollection;
using P = HxExternalFileNamesPresenter;

namespace
{
/// A legends folder with three ".txt" legends and two files that are no legends, and a new folder
/// that already holds the three legends with other contents.
class CopyLegendFilesTest : public ::testing::Test
{
protected:
    // The two sides get different contents, so that a test can tell from the text alone whether a
    // target was overwritten ("new a.txt") or left as it was ("kept").
    CopyLegendFilesTest()
    {
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.TXT", "e.txt.bak"})
            LandweaveTest::WriteTextFile((dir.Path() / "old" / name).string(), std::string("new ") + name);
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            LandweaveTest::WriteTextFile((dir.Path() / "new" / name).string(), "kept");
    }
    std::string Content(const char* name)
    {
        return LandweaveTest::ReadTextFile((dir.Path() / "new" / name).string());
    }
    // Makes the function that the copy calls for each target that exists. It uses up its own copy
    // of `answers` from the front, one a call, and notes the target in the fixture's `asked`, so
    // it must not outlive the fixture.
    HxProjectExport::AskFileExists Asker(std::vector<FileExistsAnswer> answers)
    {
        return [this, answers](const HxFileName& target) mutable
        {
            asked.push_back(target.GetPath().filename().string());
            // A call past the end of the script gets a default answer instead of reading an empty
            // vector; the call still shows in `asked`, where the test can notice it.
            const FileExistsAnswer answer = answers.empty() ? FileExistsAnswer() : answers.front();
            if (!answers.empty())
                answers.erase(answers.begin());
            return answer;
        };
    }

    LandweaveTest::TempDir dir;
    LandweaveTest::ScriptedMessageBoxes boxes;
    // The file names asked about, in order. They pile up over several copies until a test clears
    // them.
    std::vector<std::string> asked;
};

/// The names in `folder`, hidden ones included, sorted; none for a folder that is not there.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    boost::system::error_code error;
    // The overloads with an error code do not throw: for a folder that is not there the
    // constructor sets `error` and the loop ends before its first turn.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    // A directory is listed in no particular order, so the names are sorted to compare with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// An empty file text becomes a default `HxFileName`, the entry of a file that was never set, which
// the presenter shows as "-".
HxFileNameCollection Files(std::vector<std::pair<std::string, std::string>> items)
{
    HxFileNameCollection files;
    for (const auto& [description, file] : items)
        files.AddItem(description, file.empty() ? HxFileName() : HxFileName(file));
    return files;
}
} // namespace

TEST_F(CopyLegendFilesTest, AnswersDecideEachExistingTarget)
{
    // The first part of an answer is the choice, 0 to overwrite, 1 to skip and 2 to abort; the
    // second applies it to all later targets too. With {1, true} only a.txt is asked about and all
    // three files stay, while three times {0, false} asks about each file.
    const struct
    {
        const char* what;
        std::vector<FileExistsAnswer> answers;
        bool result;
        std::vector<std::string> asked;
        const char* a;
        const char* c;
    } cases[] = {
        {"skip for all", {{1, true}}, true, {"a.txt"}, "kept", "kept"},
        {"overwrite one by one",
         {{0, false}, {0, false}, {0, false}},
         true,
         {"a.txt", "b.txt", "c.txt"},
         "new a.txt",
         "new c.txt"},
        // An abort takes back what the copy did: the overwritten file has its contents again.
        {"overwrite, then abort", {{0, false}, {2, false}}, false, {"a.txt", "b.txt"}, "kept", "kept"},
    };
    for (const auto& c : cases)
    {
        // The case before may have overwritten the targets: after "overwrite one by one" they hold
        // the new contents, and the abort case would then find nothing "kept" to give back.
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            LandweaveTest::WriteTextFile((dir.Path() / "new" / name).string(), "kept");
        asked.clear();
        EXPECT_EQ(HxProjectExport::CopyLegendFiles(dir.Path() / "old", dir.Path() / "new", Asker(c.answers)),
                  c.result)
            << c.what;
        // The order matters as well as the names: the legends are taken by name, and the abort at
        // b.txt ends the copy before c.txt is asked about.
        EXPECT_EQ(asked, c.asked) << c.what;
        EXPECT_EQ(Content("a.txt"), c.a) << c.what;
        EXPECT_EQ(Content("c.txt"), c.c) << c.what;
        // Only entries ending exactly in ".txt" are legends.
        EXPECT_FALSE(fs::exists(dir.Path() / "new" / "d.TXT"));
        EXPECT_FALSE(fs::exists(dir.Path() / "new" / "e.txt.bak"));
        // `Names` lists hidden files too, so a leftover temporary or backup file would appear as a
        // fourth name.
        EXPECT_EQ(Names(dir.Path() / "new"), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}))
            << c.what << ": no file of the copy is left beside the legends";
    }
    // The text is built from the name alone; no file of that name needs to exist.
    EXPECT_EQ(HxProjectExport::FileExistsText(HxFileName("/x/a.txt")),
              "The file '/x/a.txt' already exists.\nWhat would you like to do?");
}

TEST_F(CopyLegendFilesTest, NewFoldersAreMadeAndACopyErrorIsShown)
{
    // Neither "deep" nor "er" exists, so the copy has to make both levels. Nothing can stand at
    // the targets, hence the empty script and the check that nobody was asked.
    EXPECT_TRUE(HxProjectExport::CopyLegendFiles(dir.Path() / "old", dir.Path() / "deep" / "er", Asker({})));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(LandweaveTest::ReadTextFile((dir.Path() / "deep" / "er" / "b.txt").string()), "new b.txt");

    // A folder in the way of a target makes the copy fail.
    fs::create_directories(dir.Path() / "blocked" / "a.txt" / "inner");
    // The answer permits overwriting everything, so the false result comes from the failed copy
    // and not from a choice of the user. The folder "a.txt" holds another one, so it cannot be
    // removed as an empty folder either.
    EXPECT_FALSE(
        HxProjectExport::CopyLegendFiles(dir.Path() / "old", dir.Path() / "blocked", Asker({{0, true}})));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // `rfind` with position 0 tests only how the text begins; the system's reason after the colon
    // is left open.
    EXPECT_EQ(boxes.boxes[0].text.rfind("Error: Failed copying " + (dir.Path() / "old" / "a.txt").string() +
                                            " to " + (dir.Path() / "blocked" / "a.txt").string() + ": ",
                                        0),
              0u)
        << boxes.boxes[0].text;

    // A new folder that cannot be made, and an old one that cannot be read, are named with the
    // system's reason.
    LandweaveTest::WriteTextFile((dir.Path() / "file").string(), "a file");
    boxes.boxes.clear();
    // "file" is a regular file, so no folder can be made below it. The second call fails on the
    // other side, at a source folder that does not exist, and the two boxes come in the order of
    // the calls.
    EXPECT_FALSE(
        HxProjectExport::CopyLegendFiles(dir.Path() / "old", dir.Path() / "file" / "Legends", Asker({})));
    EXPECT_FALSE(HxProjectExport::CopyLegendFiles(dir.Path() / "gone", dir.Path() / "fresh", Asker({})));
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].text, "Error: Cannot create the legends folder '" +
                                       (dir.Path() / "file" / "Legends").string() + "': Not a directory.");
    EXPECT_EQ(boxes.boxes[1].text, "Error: Cannot read the legends folder '" +
                                       (dir.Path() / "gone").string() + "': No such file or directory.");
}

// A copy that an export takes back, because the copy itself failed or because a later step of the
// export failed, or that goes without a word because something unexpected ended the export: the
// files it made go, the files it overwrote have their contents and modification times again, the
// files it skipped and the files that are no legends stay, and the folders it made go once empty.
// Only a copy that is kept stays, and drops the contents it overwrote.
TEST_F(CopyLegendFilesTest, WhatACopyDidIsTakenBackWhenTheExportFails)
{
    // Two levels are missing here, "target" and "Legends", so taking back a copy into `fresh` has
    // to remove both, whereas `kept` was there before and must survive.
    const fs::path fresh = dir.Path() / "target" / "Legends";
    const fs::path kept = dir.Path() / "new";
    LandweaveTest::WriteTextFile((kept / "notes.txt.old").string(), "not a legend");
    // How a case ends its copy. `Neither` calls nothing and leaves the decision to the destructor
    // of the `TakeBack`, which has to act like `Undo`.
    enum End
    {
        Undo,
        Keep,
        Neither
    };
    const struct
    {
        const char* what;
        fs::path folder;
        std::vector<FileExistsAnswer> answers;
        End end;
        // The folder's names afterwards, and the contents of a.txt and b.txt there.
        std::vector<std::string> names;
        // Null where the folder is expected to be gone, so that there is no file to read.
        const char* a;
        const char* b;
    } cases[] = {
        {"into a new folder, undone", fresh, {}, Undo, {}, nullptr, nullptr},
        {"into a new folder, kept", fresh, {}, Keep, {"a.txt", "b.txt", "c.txt"}, "new a.txt", "new b.txt"},
        {"into a new folder, neither", fresh, {}, Neither, {}, nullptr, nullptr},
        {"overwrite a, skip b, undone",
         kept,
         {{0, false}, {1, false}, {0, false}},
         Undo,
         {"a.txt", "b.txt", "c.txt", "notes.txt.old"},
         "kept",
         "kept"},
        {"overwrite a, skip b, kept",
         kept,
         {{0, false}, {1, false}, {0, false}},
         Keep,
         {"a.txt", "b.txt", "c.txt", "notes.txt.old"},
         "new a.txt",
         "kept"},
        {"overwrite a, skip b, neither",
         kept,
         {{0, false}, {1, false}, {0, false}},
         Neither,
         {"a.txt", "b.txt", "c.txt", "notes.txt.old"},
         "kept",
         "kept"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The case that keeps its copy leaves "target" behind. Without this the next case would
        // meet existing files, be asked about them, and no longer start from a new folder.
        fs::remove_all(dir.Path() / "target");
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
        {
            LandweaveTest::WriteTextFile((kept / name).string(), "kept");
            // The files are made an hour old, because a file written back without its old
            // modification time would otherwise carry nearly the same time as before and the
            // difference could go unnoticed.
            LandweaveTest::AgeFile(kept / name, std::chrono::hours(1));
        }
        // Taken after the ageing and before the copy, since it is the state, times included, that
        // a taken-back copy has to reach again.
        const auto before = LandweaveTest::SnapshotFolder(c.folder);
        {
            // The inner block is part of the test: `copies` is destroyed at its end, and only then
            // are the files looked at. This is the moment at which the `Neither` cases are taken
            // back.
            HxProjectExport::TakeBack copies;
            // With a `TakeBack` handed in, a copy that succeeded can still be undone. The form
            // without it, used in the tests above, settles the copy by itself: kept on success,
            // taken back on failure.
            ASSERT_TRUE(
                HxProjectExport::CopyLegendFiles(dir.Path() / "old", c.folder, Asker(c.answers), copies));
            // `Undo` answers the files that it could not give back, so an empty answer means that
            // everything went well.
            if (c.end == Undo)
                EXPECT_TRUE(copies.Undo().empty());
            else if (c.end == Keep)
                copies.Keep();
        }
        EXPECT_EQ(Names(c.folder), c.names);
        if (c.a != nullptr)
        {
            EXPECT_EQ(LandweaveTest::ReadTextFile((c.folder / "a.txt").string()), c.a);
            EXPECT_EQ(LandweaveTest::ReadTextFile((c.folder / "b.txt").string()), c.b);
        }
        // A kept copy is left out, as its files differ from the snapshot on purpose. For the
        // others the comparison also covers c.txt, whose contents the table does not name.
        if (c.end != Keep)
        {
            EXPECT_EQ(LandweaveTest::SnapshotFolder(c.folder), before) << "times included";
        }
    }
    // The folders that the copy made are gone with it, the one that was there stays.
    EXPECT_FALSE(fs::exists(dir.Path() / "target"));
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"new", "old"}));

    // A copy that fails on its second legend takes back its first, and the folders it made.
    fs::create_directories(dir.Path() / "target" / "Legends" / "b.txt" / "inner");
    // a.txt is copied first, then the folder at b.txt stops the copy. No `TakeBack` is passed, so
    // the copy must clean up after itself.
    EXPECT_FALSE(HxProjectExport::CopyLegendFiles(dir.Path() / "old", dir.Path() / "target" / "Legends",
                                                  Asker({{0, true}})));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(
        boxes.boxes[0].text.rfind("Error: Failed copying " + (dir.Path() / "old" / "b.txt").string(), 0), 0u)
        << boxes.boxes[0].text;
    // The test made "target/Legends" itself, so the folder stays with the obstacle in it, while
    // the a.txt already copied is gone.
    EXPECT_EQ(Names(dir.Path() / "target" / "Legends"), std::vector<std::string>{"b.txt"});
    fs::remove_all(dir.Path() / "target");
    boxes.boxes.clear();
    // A folder that the copy made and that holds something else by then stays.
    {
        HxProjectExport::TakeBack copies;
        ASSERT_TRUE(HxProjectExport::CopyLegendFiles(dir.Path() / "old", fresh, Asker({}), copies));
        // Put into "target", a folder that the copy made, between the copy and its undoing.
        // "Legends" can then go, but "target" is no longer empty.
        LandweaveTest::WriteTextFile((dir.Path() / "target" / "maps" / "m.asc").string(), "a map");
        // The folder that stays behind does not count as something that could not be given back:
        // the answer is still empty, and no message box is shown.
        EXPECT_TRUE(copies.Undo().empty());
    }
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(Names(dir.Path() / "target"), std::vector<std::string>{"maps"});
    EXPECT_TRUE(boxes.boxes.empty());
}

// What the export wrote is taken back however it wrote it: through a link (the linked file gets its
// contents back and the link stays), removing a companion of a map or adding one; and a file that
// cannot be given its contents back (something else stands at its name by then) is answered, its
// contents and times waiting in the hidden file, while everything else is given back.
TEST(TakeBack, EveryWriteIsTakenBackAndWhatCannotBeKeepsItsContents)
{
    // What happens between `Guard` and `Undo` on top of the two writes to n.asc and m.asc, which
    // every case makes.
    enum Write
    {
        ThroughALink,
        CompanionsRemovedAndAdded,
        SomethingElseStandsThere
    };
    const struct
    {
        const char* what;
        Write write;
    } cases[] = {
        {"replaced through a link", ThroughALink},
        {"a companion removed, another added", CompanionsRemovedAndAdded},
        {"the map's name taken by a folder", SomethingElseStandsThere},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LandweaveTest::TempDir dir;
        const fs::path target = dir.Path() / "target";
        // The linked file lies outside `target`, so the folder of the link and the folder of the
        // file are compared by separate snapshots.
        const fs::path elsewhere = dir.Path() / "elsewhere" / "real.asc";
        LandweaveTest::WriteTextFile(elsewhere.string(), "their linked map");
        LandweaveTest::WriteTextFile((target / "m.asc").string(), "their map");
        LandweaveTest::WriteTextFile((target / "m.prj").string(), "their projection");
        LandweaveTest::WriteTextFile((target / "other.asc").string(), "not written");
        fs::create_symlink(elsewhere, target / "link.asc");
        // Old times make a missing restoration of the modification time visible, as in the legend
        // test.
        for (const fs::path& file : {elsewhere, target / "m.asc", target / "m.prj", target / "other.asc"})
            LandweaveTest::AgeFile(file, std::chrono::hours(2));
        // Both snapshots come before the first `Guard`, which puts hidden files into the folder
        // that would otherwise be part of the expected state.
        const auto before = LandweaveTest::SnapshotFolder(target);
        const auto linkedBefore = LandweaveTest::SnapshotFolder(elsewhere.parent_path());

        HxProjectExport::TakeBack written;
        // `WithCompanions` extends the guard from the map to the files that belong to it, here
        // m.prj. The unguarded other.asc gets no hidden copy.
        written.Guard(target / "m.asc", HxProjectExport::TakeBack::WithCompanions);
        written.Guard(target / "link.asc", HxProjectExport::TakeBack::WithCompanions);
        // Neither this file nor its folder exists yet. Guarding it tells `Undo` to remove both,
        // rather than to put contents back.
        const fs::path made = target / "new" / "n.asc";
        written.Guard(made, HxProjectExport::TakeBack::WithCompanions);
        const std::vector<std::string> names = Names(target);
        // Three hidden files for four guarded names would be too few only at first sight: m.asc
        // and m.prj give two, the link gives one with the contents of real.asc, placed beside the
        // link in `target`, and n.asc gives none because it does not exist yet.
        EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& name) { return name[0] == '.'; }),
                  3)
            << "the contents of m.asc, m.prj and the linked file wait in hidden files beside";
        LandweaveTest::WriteTextFile(made.string(), "new map");
        LandweaveTest::WriteTextFile((target / "m.asc").string(), "the project's map");
        switch (c.write)
        {
        case ThroughALink:
            ASSERT_TRUE(LandweaveLib::IO::CopyFileAtomically(made.string(), (target / "link.asc").string()));
            // Makes sure that the write went through the link; if it had replaced the link
            // instead, the later comparison of the linked folder would prove nothing.
            ASSERT_EQ(LandweaveTest::ReadTextFile(elsewhere.string()), "new map");
            break;
        case CompanionsRemovedAndAdded:
            // m.prj was there when guarded and must return; the two files written next were not,
            // one beside an existing map and one beside a new map, and must go.
            fs::remove(target / "m.prj");
            LandweaveTest::WriteTextFile((target / "m.asc.aux.xml").string(), "<PAMDataset/>");
            LandweaveTest::WriteTextFile((target / "new" / "n.prj").string(), "new projection");
            break;
        case SomethingElseStandsThere:
            // A folder with something in it now holds the name, so the old map cannot be put back
            // there.
            fs::remove(target / "m.asc");
            fs::create_directories(target / "m.asc" / "inner");
            break;
        }
        const std::vector<HxProjectExport::TakeBack::Kept> left = written.Undo();
        // These checks hold for every case, also for the one in which m.asc fails: one file that
        // cannot be given back must not stop the rest.
        EXPECT_EQ(LandweaveTest::SnapshotFolder(elsewhere.parent_path()), linkedBefore);
        EXPECT_TRUE(fs::is_symlink(target / "link.asc"));
        EXPECT_FALSE(fs::exists(target / "new"));
        auto after = LandweaveTest::SnapshotFolder(target);
        if (c.write != SomethingElseStandsThere)
        {
            EXPECT_TRUE(left.empty());
            EXPECT_EQ(after, before) << "contents and times, and nothing new";
            continue;
        }
        // An assertion, not an expectation, because the next lines read the first element.
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(left[0].file, target / "m.asc");
        EXPECT_EQ(left[0].contents.parent_path(), target);
        // The snapshot is keyed by file name, so the hidden file is found by the last part of the
        // path that `Undo` answered.
        const auto kept = after.find(left[0].contents.filename().string());
        ASSERT_NE(kept, after.end());
        EXPECT_EQ(kept->second, before.at("m.asc")) << "the hidden file holds the contents and times";
        // The iterator is invalid from here on, so its contents had to be compared first. With the
        // hidden file and m.asc out of both sides, the remaining entries must match the state
        // before the export.
        after.erase(kept);
        after.erase("m.asc");
        auto others = before;
        others.erase("m.asc");
        EXPECT_EQ(after, others);
    }
}

// What the export carries itself rather than through the dialog's rows: legends of the legends
// folder go with its copy, a working folder in the project's folder stays beside the project file.
TEST(ProjectExport, LegendsOfTheFolderAndWorkingFoldersAreCarriedWithoutRows)
{
    // Only Elevation.txt counts as a legend of the folder: it lies directly in /p/Legends and ends
    // in exactly ".txt". Slope.txt lies in another folder, one Roads lies a level deeper, the
    // other ends in ".TXT", and the last entry has no file.
    HxFileNameCollection block = Files({{"InitialLandSystemMap_map", "/p/maps/l.asc"},
                                        {"SuitabilityLayers_0_legend", "/p/Legends/Elevation.txt"},
                                        {"SuitabilityLayers_1_legend", "/data/Legends/Slope.txt"},
                                        {"Deeper_legend", "/p/Legends/old/Roads.txt"},
                                        {"Other_legend", "/p/Legends/Roads.TXT"},
                                        {"Never_legend", ""}});
    block.AddFolder("WorkingDirectory_folder", HxFileName("/p/work"));
    // `far` has its working folder outside the project's folder and `here` has the project's
    // folder itself, the two edges of the rule for what moves along.
    HxFileNameCollection far;
    far.AddFolder("WorkingDirectory_folder", HxFileName("/data/work"));
    HxFileNameCollection here;
    here.AddFolder("WorkingDirectory_folder", HxFileName("/p"));
    const HxProjectExport::Files files{{"MB_Parcelia", block}, {"Far", far}, {"Here", here}};

    // The rows: neither the folders nor the legends right in the legends folder; an entry left
    // without rows goes.
    const HxProjectExport::Files rows = HxProjectExport::WithoutCarried(files, "/p/Legends/");
    // "Far" and "Here" hold nothing but a folder, so they lose their only entry and drop out,
    // leaving one of three.
    ASSERT_EQ(rows.size(), 1u);
    const HxFileNameCollection& shown = rows.at("MB_Parcelia");
    std::vector<std::string> descriptions;
    for (int i = 0; i < shown.GetCount(); ++i)
        descriptions.push_back(shown.GetDescription(i));
    EXPECT_EQ(descriptions,
              (std::vector<std::string>{"InitialLandSystemMap_map", "SuitabilityLayers_1_legend",
                                        "Deeper_legend", "Other_legend", "Never_legend"}));

    // Moved to /n with the legends in /n/L: only what changes, in place.
    const HxProjectExport::Files carried = HxProjectExport::Carry(
        files, {HxFileName("/p/a.weaveproj"), "/p/Legends"}, {HxFileName("/n/b.weaveproj"), "/n/L/"});
    // "Far" is missing because /data/work does not depend on where the project lies. In
    // "MB_Parcelia" two of seven entries change; the map under /p/maps is not among them, as its
    // new name comes from its row.
    ASSERT_EQ(carried.size(), 2u);
    const HxFileNameCollection& moved = carried.at("MB_Parcelia");
    ASSERT_EQ(moved.GetCount(), 2);
    EXPECT_TRUE(moved.IsInPlace());
    EXPECT_EQ(moved.GetDescription(0), "SuitabilityLayers_0_legend");
    // The new legends folder was given with a slash at its end and the old one without; the result
    // has a single slash either way.
    EXPECT_EQ(moved.GetFileName(0).GetNative(), "/n/L/Elevation.txt");
    EXPECT_FALSE(moved.IsFolder(0));
    EXPECT_EQ(moved.GetDescription(1), "WorkingDirectory_folder");
    EXPECT_EQ(moved.GetFileName(1).GetNative(), "/n/work");
    EXPECT_TRUE(moved.IsFolder(1));
    EXPECT_EQ(carried.at("Here").GetFileName(0).GetNative(), "/n");

    // The same folders by other spellings, or a project never saved: nothing moves.
    EXPECT_TRUE(HxProjectExport::Carry(files, {HxFileName("/p/a.weaveproj"), "/p/Legends"},
                                       {HxFileName("/p/sub/../b.weaveproj"), "/p/Legends/."})
                    .empty());
    // A file or folder of the project's folder goes to the same place beside the new project file.
    const HxProjectExport::ProjectPlace from{HxFileName("/p/a.weaveproj"), "/p/Legends"};
    const HxProjectExport::ProjectPlace to{HxFileName("/n/b.weaveproj"), "/n/Legends"};
    EXPECT_EQ(HxProjectExport::BesideProject("/p/logs/run.log", from, to), fs::path("/n/logs/run.log"));
    EXPECT_EQ(HxProjectExport::BesideProject("/p/", from, to), fs::path("/n"));
    // "/pp" begins with the letters of "/p" but is another folder, so comparing the texts alone
    // would be wrong. The next path starts in /p yet leads out to /q, and it gets the empty answer
    // as well.
    EXPECT_EQ(HxProjectExport::BesideProject("/pp/run.log", from, to), fs::path());
    EXPECT_EQ(HxProjectExport::BesideProject("/p/../q/run.log", from, to), fs::path());
    EXPECT_EQ(HxProjectExport::BesideProject("", from, to), fs::path());
    // Without a project file there is no folder from which the working folders could be moved, and
    // the legends folder is the same on both sides, so neither rule changes an entry.
    const HxProjectExport::Files unsaved = HxProjectExport::Carry(
        files, {HxFileName(), "/p/Legends"}, {HxFileName("/n/b.weaveproj"), "/p/Legends"});
    EXPECT_TRUE(unsaved.empty());
}

TEST(ExternalFileNamesPresenter, RowsBySectionWithTheNameInTheFirstRowOnly)
{
    const P presenter(HxFileName("/p/a.weaveproj"), "/p/Legends",
                      {{"Land_use", Files({{"Map", "/p/m.asc"}, {"Table", ""}})}},
                      {{"Scenario A", Files({{"Values", "/p/s.xml"}})}}, {});
    const auto& rows = presenter.GetRows();
    // Three section headings, two files of "Land_use" and one of "Scenario A". The last section
    // has no entries and still gets its heading.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_TRUE(rows[0].section);
    EXPECT_EQ(rows[0].name, "Model");
    EXPECT_EQ(rows[1].name, "Land_use");
    EXPECT_EQ(rows[1].file, "/p/m.asc");
    EXPECT_FALSE(rows[1].readOnly);
    EXPECT_EQ(rows[2].name, "");
    // A file that was never set shows "-" and cannot be edited, so `Accept` later gets the same
    // "-" back for it.
    EXPECT_EQ(rows[2].file, "-");
    EXPECT_TRUE(rows[2].readOnly);
    EXPECT_EQ(rows[3].name, "Scenarios");
    EXPECT_EQ(rows[4].name, "Scenario A");
    EXPECT_EQ(rows[5].name, "User interface");
    EXPECT_TRUE(rows[5].section);
}

TEST(ExternalFileNamesPresenter, OkChecksInOrderAndResetRestores)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    P presenter(HxFileName("/p/a.weaveproj"), "/p/Legends",
                {{"A", Files({{"Map", "/p/m.asc"}, {"Never", ""}})},
                 {"B", Files({{"Same", "/p/m.asc"}, {"Other", "/p/o.asc"}})}},
                {}, {});
    // Rows: Model, A/Map, A/Never, B/Same, B/Other, Scenarios, User interface.
    std::vector<std::string> cells{"", "/n/m.asc", "-", "/n/m.asc", "/n/o.asc", "", ""};
    int bad = 0;
    const struct
    {
        HxFileName project;
        std::string legends;
        std::vector<std::string> cells;
        std::string message;
        // The row to point the user to, or -1 when the fault lies in the project file or legends
        // folder, which have no row. In the last case rows 1 and 3 may share a name, being one
        // file, and row 4 is the first that clashes.
        int badRow;
    } refusals[] = {
        {HxFileName(), "/n/Legends", cells, "Please enter a project file name.", -1},
        {HxFileName("/n/a.weaveproj"), "", cells, "Please enter a legend files folder.", -1},
        {HxFileName("/n/a.weaveproj"),
         "/n/Legends",
         {"", "-", "-", "/n/m.asc", "/n/o.asc", "", ""},
         "Please specify a valid file name for 'Map' in model block 'A'.",
         1},
        // Two different files given one name.
        {HxFileName("/n/a.weaveproj"),
         "/n/Legends",
         {"", "/n/m.asc", "-", "/n/m.asc", "/n/m.asc", "", ""},
         "Two files would be exported to '/n/m.asc'.",
         4},
    };
    for (const auto& r : refusals)
    {
        boxes.boxes.clear();
        EXPECT_FALSE(presenter.Accept(r.project, r.legends, r.cells, bad)) << r.message;
        ASSERT_EQ(boxes.boxes.size(), 1u) << r.message;
        EXPECT_EQ(boxes.boxes[0].text, r.message);
        EXPECT_EQ(bad, r.badRow) << r.message;
        // A refusal must not take over part of the names, so the first file still has its old one.
        EXPECT_EQ(presenter.GetModel().at("A").GetFileName(0).GetNative(), "/p/m.asc");
    }

    // Two rows of one file may share a new name; the never-set file stays unset.
    boxes.boxes.clear();
    ASSERT_TRUE(presenter.Accept(HxFileName("/n/a.weaveproj"), "/n/Legends", cells, bad));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(presenter.GetModel().at("A").GetFileName(0).GetNative(), "/n/m.asc");
    // The "-" of a read-only row is read as no file, not as a file called "-".
    EXPECT_TRUE(presenter.GetModel().at("A").GetFileName(1).IsNoFile());
    EXPECT_EQ(presenter.GetModel().at("B").GetFileName(0).GetNative(), "/n/m.asc");
    EXPECT_EQ(presenter.GetLegendsFolder(), "/n/Legends");

    // Goes back to the values given to the constructor even after an accepted change, for the rows
    // as well as for the model and both places.
    presenter.Reset();
    EXPECT_EQ(presenter.GetModel().at("A").GetFileName(0).GetNative(), "/p/m.asc");
    EXPECT_EQ(presenter.GetProjectFile().GetNative(), "/p/a.weaveproj");
    EXPECT_EQ(presenter.GetLegendsFolder(), "/p/Legends");
    EXPECT_EQ(presenter.GetRows()[1].file, "/p/m.asc");
}

TEST(ExternalFileNamesPresenter, ANameOfAnotherFileOfTheProjectIsRefusedAndAnExistingFileAsked)
{
    namespace UI = LandweaveLib::UI;
    LandweaveTest::TempDir dir;
    for (const char* name : {"a.asc", "b.asc", "d.asc"})
        LandweaveTest::WriteTextFile(dir.File(name), name);
    // The folder has to exist for the spelling "sub/../b.asc" to lead to b.asc in the file system.
    fs::create_directories(dir.Path() / "sub");
    fs::create_symlink(dir.Path() / "b.asc", dir.Path() / "link.asc");
    // Rows: Model, A/Map, B/Map, Scenarios, User interface.
    P presenter(HxFileName(dir.File("p.weaveproj")), dir.File("Legends"),
                {{"A", Files({{"Map", dir.File("a.asc")}})}, {"B", Files({{"Map", dir.File("b.asc")}})}}, {},
                {});
    // A refusal is put together from the quoted new name, this text, the block that owns the file
    // and the ending in `other`.
    const std::string refusal = "' is the file of 'Map' in model block '";
    const std::string other = "' of the open project.\nPlease choose another file name.";
    // A name that belongs to another entry is refused even in a swap, where that entry moves away.
    // Two entries onto d.asc are refused before anyone is asked about replacing it. A file that
    // keeps its own name, as a.asc in the last two cases, brings no question although it exists.
    const struct
    {
        const char* what;
        std::string a, b;
        std::vector<int> answers;
        bool accepted;
        std::vector<std::string> messages;
        int badRow;
    } cases[] = {
        {"onto the other block's file", dir.File("b.asc"), dir.File("c.asc"), {}, false,
         {"'" + dir.File("b.asc") + refusal + "B" + other}, 1},
        {"the same file spelt otherwise", dir.File("sub/../b.asc"), dir.File("c.asc"), {}, false,
         {"'" + dir.File("sub/../b.asc") + refusal + "B" + other}, 1},
        {"the same file through a link", dir.File("link.asc"), dir.File("c.asc"), {}, false,
         {"'" + dir.File("link.asc") + refusal + "B" + other}, 1},
        {"a swap", dir.File("b.asc"), dir.File("a.asc"), {}, false,
         {"'" + dir.File("b.asc") + refusal + "B" + other}, 1},
        {"the second block onto the first's", dir.File("c.asc"), dir.File("a.asc"), {}, false,
         {"'" + dir.File("a.asc") + refusal + "A" + other}, 2},
        {"an existing file declined", dir.File("d.asc"), dir.File("c.asc"), {UI::IDNO}, false,
         {"The file '" + dir.File("d.asc") + "' already exists.\nDo you want to replace it?"}, 1},
        {"two blocks onto one existing file", dir.File("d.asc"), dir.File("d.asc"), {}, false,
         {"Two files would be exported to '" + dir.File("d.asc") + "'."}, 2},
        {"an existing file replaced", dir.File("a.asc"), dir.File("d.asc"), {UI::IDYES}, true,
         {"The file '" + dir.File("d.asc") + "' already exists.\nDo you want to replace it?"}, -1},
        {"files kept and new ones", dir.File("a.asc"), dir.File("c.asc"), {}, true, {}, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // An accepted case leaves its new names in the presenter, so each case starts again from
        // the project's own.
        presenter.Reset();
        LandweaveTest::ScriptedMessageBoxes boxes;
        // The answers are queued before `Accept` runs, since it shows its question while it is
        // being called.
        for (int answer : c.answers)
            boxes.Answer(answer);
        int bad = 0;
        EXPECT_EQ(presenter.Accept(HxFileName(dir.File("n.weaveproj")), dir.File("Legends"),
                                   {"", c.a, c.b, "", ""}, bad),
                  c.accepted);
        std::vector<std::string> messages;
        for (const auto& box : boxes.boxes)
            messages.push_back(box.text);
        // The whole list is compared, so a refusal followed by a needless question would fail too.
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(bad, c.badRow);
        // After a refusal or a No the second block still has b.asc, also where its own new name
        // was fine and only the first block's was at fault.
        EXPECT_EQ(presenter.GetModel().at("B").GetFileName(0).GetNative(),
                  c.accepted ? c.b : dir.File("b.asc"));
        if (!boxes.boxes.empty() && boxes.boxes[0].text.find("already exists") != std::string::npos)
        {
            // The second button, No, is the default, so pressing Enter without reading does not
            // replace a file.
            EXPECT_EQ(boxes.boxes[0].style, UI::MB_YESNO | UI::MB_ICONQUESTION | UI::MB_DEFBUTTON2);
        }
    }
    // Nothing was written while the names were checked.
    EXPECT_EQ(LandweaveTest::ReadTextFile(dir.File("b.asc")), "b.asc");
}

} // namespace HxProjectExportTests
