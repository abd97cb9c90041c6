#include "ParceliaModel/HxParceliaRunRecord.h"

#include "LandweaveLib/HxContentDigest.h"
#include "LandweaveLib/HxException.h"
#include "LandweaveTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace HxParceliaRunRecordTests
{

namespace fs = boost::filesystem;
using LandweaveTest::ReadTextFile;
using LandweaveTest::TempDir;
using LandweaveTest::WriteTextFile;
using namespace Parcelia;
using LandweaveLib::IO::HxContentDigest;
using LandweaveLib::IO::HxFileDigest;

namespace
{
// A folder with a program, two inputs and two result maps, and the record of a run there.
struct RunFolder
{
    RunFolder()
    {
        WriteTextFile((dir.Path() / "program").string(), "the program");
        WriteTextFile(dir.File("main.1"), "START_YEAR 2010\n");
        WriteTextFile(dir.File("cov_all.0.asc"), "initial map");
        WriteTextFile(dir.File("cov_all.1.asc"), "map of 2011");
        WriteTextFile(dir.File("cov_all.2.asc"), "map of 2012");
    }

    HxParceliaRunRecord Describe() const
    {
        return HxParceliaRunRecord::Describe(dir.Path(), dir.Path() / "program",
                                             {"demand.in1", "region map.asc"},
                                             {"main.1", "arearestr0.fil.asc", "cov_all.0.asc"});
    }

    HxParceliaRunRecord Done() const
    {
        HxParceliaRunRecord record = Describe();
        EXPECT_TRUE(record.TakeOutputs(dir.Path(), {"cov_all.1.asc", "cov_all.2.asc"}));
        record.SetMessages({"Year 2011 (1 of 2): demand met after 3 iterations.",
                            "Year 2012 (2 of 2): warning: demand not met after 9 iterations."});
        return record;
    }

    TempDir dir;
};
} // namespace

TEST(HxParceliaRunRecord, WritesReadsAndComparesARun)
{
    RunFolder run;
    const HxParceliaRunRecord done = run.Done();
    ASSERT_TRUE(done.Write(run.dir.Path()));
    const std::string text = ReadTextFile(run.dir.File(HxParceliaRunRecord::FileName));
    const auto hex = [](const std::string& bytes)
    {
        char digits[17];
        std::snprintf(digits, sizeof(digits), "%016llx",
                      static_cast<unsigned long long>(HxContentDigest::Of(bytes.data(), bytes.size())));
        return std::string(digits);
    };
    EXPECT_EQ("Parcelia run record 2\n"
              "program 11 " +
                  hex("the program") + " " + (run.dir.Path() / "program").string() +
                  "\n"
                  "argument demand.in1\n"
                  "argument region map.asc\n"
                  "input 16 " +
                  hex("START_YEAR 2010\n") +
                  " main.1\n"
                  "input missing arearestr0.fil.asc\n"
                  "input 11 " +
                  hex("initial map") +
                  " cov_all.0.asc\n"
                  "output 11 " +
                  hex("map of 2011") +
                  " cov_all.1.asc\n"
                  "output 11 " +
                  hex("map of 2012") +
                  " cov_all.2.asc\n"
                  "message Year 2011 (1 of 2): demand met after 3 iterations.\n"
                  "message Year 2012 (2 of 2): warning: demand not met after 9 iterations.\n",
              text);

    const std::optional<HxParceliaRunRecord> read = HxParceliaRunRecord::Read(run.dir.Path());
    ASSERT_TRUE(read);
    EXPECT_EQ(text, read->Text());
    EXPECT_TRUE(read->SameRunAs(run.Describe()));
    EXPECT_EQ((std::vector<std::string>{"cov_all.1.asc", "cov_all.2.asc"}), read->OutputNames());
    EXPECT_TRUE(read->OutputsAsRecordedIn(run.dir.Path()));
    EXPECT_EQ(done.Messages(), read->Messages());

    // Any input, argument or program byte makes another run; a map changed is not as recorded.
    WriteTextFile(run.dir.File("arearestr0.fil.asc"), "");
    EXPECT_FALSE(read->SameRunAs(run.Describe()));
    fs::remove(run.dir.Path() / "arearestr0.fil.asc");
    EXPECT_FALSE(read->SameRunAs(HxParceliaRunRecord::Describe(
        run.dir.Path(), run.dir.Path() / "program", {"demand.in1", "region.asc"},
        {"main.1", "arearestr0.fil.asc", "cov_all.0.asc"})));
    WriteTextFile(run.dir.File("program"), "the program!");
    EXPECT_FALSE(read->SameRunAs(run.Describe()));
    WriteTextFile(run.dir.File("program"), "the program");
    EXPECT_TRUE(read->SameRunAs(run.Describe()));
    WriteTextFile(run.dir.File("cov_all.2.asc"), "map of 2013");
    EXPECT_FALSE(read->OutputsAsRecordedIn(run.dir.Path()));

    // A run whose program or an input cannot be read is neither recorded nor taken for another.
    fs::create_directories(run.dir.Path() / "main.1.d");
    const HxParceliaRunRecord unreadable =
        HxParceliaRunRecord::Describe(run.dir.Path(), run.dir.Path() / "program", {}, {"main.1.d"});
    EXPECT_FALSE(unreadable.Readable());
    EXPECT_FALSE(unreadable.SameRunAs(unreadable));
    EXPECT_FALSE(unreadable.Write(run.dir.Path()));
    EXPECT_EQ(text, ReadTextFile(run.dir.File(HxParceliaRunRecord::FileName)));
}

TEST(HxParceliaRunRecord, ReadsOnlyWhatItWrites)
{
    RunFolder run;
    const std::string text = run.Done().Text();
    ASSERT_TRUE(HxParceliaRunRecord::Parse(text));
    const std::size_t input = text.find("input 16 ");
    const std::string cases[] = {
        "", text.substr(0, text.size() - 1),       // no line end after the last line
        "Parcelia run record 3" + text.substr(21), // another layout
        // The earlier layout kept no lines of the program: its maps are made again.
        "Parcelia run record 1" + text.substr(21, text.find("message ") - 21),
        text.substr(text.find('\n') + 1), // no first line
        "Parcelia run record 2\n",        // no program
        text.substr(0, input) + "input 16 0123 main.1\n" + text.substr(text.find('\n', input) + 1),
        text.substr(0, input) + "input -16 " + text.substr(input + 9),
        text.substr(0, input) + "input 016 " + text.substr(input + 9),
        text.substr(0, input) + "inputs 16 " + text.substr(input + 9),
        text + "argument after the results\n",              // out of order
        text + "program 1 0000000000000000 /bin/true\n",    // a second program
        text + "output missing cov_all.3.asc\n",            // a result map is never missing
        text + "output 1 0123456789abcdef cov_all.3.asc\n", // a result map after the lines
    };
    for (const std::string& garbled : cases)
        EXPECT_FALSE(HxParceliaRunRecord::Parse(garbled)) << garbled;

    // The record is read from a regular file of at most the largest size, never through a link.
    WriteTextFile(run.dir.File("elsewhere.txt"), text);
    fs::create_symlink(run.dir.Path() / "elsewhere.txt", run.dir.Path() / HxParceliaRunRecord::FileName);
    EXPECT_FALSE(HxParceliaRunRecord::Read(run.dir.Path()));
    fs::remove(run.dir.Path() / HxParceliaRunRecord::FileName);
    const std::string prefix = text + "message ";
    const std::string longest =
        prefix + std::string(HxParceliaRunRecord::MaxRecordBytes - prefix.size() - 1, 'x') + "\n";
    const std::string tooLong =
        prefix + std::string(HxParceliaRunRecord::MaxRecordBytes - prefix.size(), 'x') + "\n";
    WriteTextFile(run.dir.File(HxParceliaRunRecord::FileName), tooLong);
    EXPECT_FALSE(HxParceliaRunRecord::Read(run.dir.Path()));
    // The same layout one byte shorter reads (its last line is a long line of the program).
    WriteTextFile(run.dir.File(HxParceliaRunRecord::FileName), longest);
    const std::optional<HxParceliaRunRecord> longRecord = HxParceliaRunRecord::Read(run.dir.Path());
    ASSERT_TRUE(longRecord);
}

// A file at the record's name that is no record says why, in words a user reads beside "its maps
// are not kept"; a missing record says nothing.
TEST(HxParceliaRunRecord, AFileThatIsNoRecordSaysWhy)
{
    RunFolder run;
    const std::string text = run.Done().Text();
    const fs::path record = run.dir.Path() / HxParceliaRunRecord::FileName;
    const std::string prefix = text + "message ";
    const struct
    {
        const char* what;
        std::string text;
        std::string refusal;
    } cases[] = {
        {"past its bound",
         prefix + std::string(HxParceliaRunRecord::MaxRecordBytes - prefix.size(), 'x') + "\n",
         "it is longer than the 4194304 bytes a record may hold"},
        {"without its last line end", text.substr(0, text.size() - 1), "its last line has no line end"},
        {"of the earlier layout", "Parcelia run record 1" + text.substr(21, text.find("message ") - 21),
         "it is a record of another layout ('Parcelia run record 1')"},
        {"of a later layout", "Parcelia run record 3" + text.substr(21),
         "it is a record of another layout ('Parcelia run record 3')"},
        {"empty", "", "it is empty"},
        {"something else", "ncols 4\nnrows 3\n", "its first line is not 'Parcelia run record 2'"},
        {"without a program", "Parcelia run record 2\n", "it names no program"},
        {"a line out of order", text + "argument after the lines\n",
         "its line " + std::to_string(std::count(text.begin(), text.end(), '\n') + 1) +
             " is no line of a run record"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteTextFile(record.string(), c.text);
        std::string refusal = "not cleared";
        EXPECT_FALSE(HxParceliaRunRecord::Read(run.dir.Path(), &refusal));
        EXPECT_EQ(c.refusal, refusal);
    }
    fs::remove(record);
    fs::create_symlink(run.dir.Path() / "main.1", record);
    std::string refusal;
    EXPECT_FALSE(HxParceliaRunRecord::Read(run.dir.Path(), &refusal));
    EXPECT_EQ("it is a symbolic link", refusal);
    fs::remove(record);
    fs::create_directories(record);
    EXPECT_FALSE(HxParceliaRunRecord::Read(run.dir.Path(), &refusal));
    EXPECT_EQ("it is not a regular file", refusal);
    fs::remove(record);
    refusal = "not cleared";
    EXPECT_FALSE(HxParceliaRunRecord::Read(run.dir.Path(), &refusal));
    EXPECT_EQ("", refusal);
    ASSERT_TRUE(run.Done().Write(run.dir.Path()));
    refusal = "not cleared";
    EXPECT_TRUE(HxParceliaRunRecord::Read(run.dir.Path(), &refusal));
    EXPECT_EQ("", refusal);
}

// An input that holds the conversion of a map names the map on the line after it; the run stays
// the same run whatever maps its inputs came from, and a "converted" line anywhere but after a
// regular input makes no record. A record without such lines, as earlier ones, reads as before.
TEST(HxParceliaRunRecord, AnInputConvertedFromAMapNamesTheMap)
{
    RunFolder run;
    HxParceliaRunRecord done = run.Done();
    const HxParceliaRunRecord plain = done;
    const HxFileDigest tiff = HxFileDigest::OfBytes("II*", 3);
    EXPECT_TRUE(done.TakeConversions(
        [&](const HxParceliaRunRecord::File& input) -> std::optional<HxParceliaRunRecord::Source>
        {
            // The missing input is never taken for a conversion.
            if (input.name == "cov_all.0.asc" || input.name == "arearestr0.fil.asc")
                return HxParceliaRunRecord::Source{"/maps/land systems.tif", tiff};
            return std::nullopt;
        }));
    const std::string text = done.Text();
    const auto hex = [](std::uint64_t digest)
    {
        char digits[17];
        std::snprintf(digits, sizeof(digits), "%016llx", static_cast<unsigned long long>(digest));
        return std::string(digits);
    };
    const std::string initial =
        "input 11 " + hex(HxContentDigest::Of("initial map", 11)) + " cov_all.0.asc\n";
    const std::string convertedLine = "converted 3 " + hex(tiff.digest) + " /maps/land systems.tif\n";
    EXPECT_EQ(plain.Text().replace(plain.Text().find(initial), initial.size(), initial + convertedLine),
              text);
    EXPECT_TRUE(done.SameRunAs(plain));
    EXPECT_NE(plain, done);
    ASSERT_TRUE(done.Write(run.dir.Path()));
    const std::optional<HxParceliaRunRecord> read = HxParceliaRunRecord::Read(run.dir.Path());
    ASSERT_TRUE(read);
    EXPECT_EQ(done, *read);
    EXPECT_EQ(text, read->Text());
    ASSERT_TRUE(read->Inputs()[2].convertedFrom);
    EXPECT_EQ("/maps/land systems.tif", read->Inputs()[2].convertedFrom->path);
    EXPECT_FALSE(read->Inputs()[1].convertedFrom);
    EXPECT_FALSE(done.TakeConversions(
        [&](const HxParceliaRunRecord::File& input) -> std::optional<HxParceliaRunRecord::Source>
        {
            if (input.name == "cov_all.0.asc")
                return HxParceliaRunRecord::Source{"/maps/land systems.tif", tiff};
            return std::nullopt;
        }));
    EXPECT_TRUE(HxParceliaRunRecord::Parse(plain.Text()));

    const std::size_t converted = text.find(convertedLine);
    const std::string without = text.substr(0, converted) + text.substr(converted + convertedLine.size());
    const std::size_t firstInput = without.find("input ");
    const std::size_t output = without.find("output ", without.find("output ") + 1);
    const std::size_t missing = without.find("input missing");
    const std::string cases[] = {
        without.substr(0, firstInput) + convertedLine + without.substr(firstInput), // before any input
        text.substr(0, converted) + convertedLine + text.substr(converted),         // twice
        without.substr(0, output) + convertedLine + without.substr(output),         // after an output
        without.substr(0, without.find('\n', missing) + 1) + convertedLine +
            without.substr(without.find('\n', missing) + 1), // after a missing input
        text.substr(0, converted) + "converted missing /maps/x.tif\n" +
            text.substr(converted + convertedLine.size()),
    };
    for (const std::string& garbled : cases)
        EXPECT_FALSE(HxParceliaRunRecord::Parse(garbled)) << garbled;
}

// Every record that is written reads back, so that a later step keeps the maps it vouches for: the
// program's lines are kept as far as they fit in the size the reader takes, the first and the last
// with a line that says how many were left out, also when the result maps are taken after them;
// a record whose files alone pass the size is not written.
TEST(HxParceliaRunRecord, AWrittenRecordAlwaysReadsBack)
{
    RunFolder run;
    const std::size_t max = HxParceliaRunRecord::MaxRecordBytes;
    HxParceliaRunRecord done = run.Done();
    done.SetMessages({});
    const std::size_t files = done.Text().size();
    const auto writtenAndRead = [&](const HxParceliaRunRecord& record)
    {
        EXPECT_LE(record.Text().size(), max);
        EXPECT_TRUE(record.Write(run.dir.Path()));
        const std::optional<HxParceliaRunRecord> read = HxParceliaRunRecord::Read(run.dir.Path());
        EXPECT_TRUE(read && *read == record);
    };

    // At the bound the lines stay as they are; a byte past it, the long line gives way to the count.
    const std::string atBound(max - files - std::string("message \n").size(), 'x');
    done.SetMessages({atBound});
    EXPECT_EQ(max, done.Text().size());
    EXPECT_TRUE(done.Messages() == std::vector<std::string>{atBound});
    writtenAndRead(done);
    done.SetMessages({"first", atBound + "x", "last"});
    EXPECT_EQ((std::vector<std::string>{"first", "[1 line left out]", "last"}), done.Messages());
    writtenAndRead(done);

    // A million lines: as many of the first and of the last as fit.
    std::vector<std::string> lines;
    for (int k = 1; k <= 1000000; ++k)
        lines.push_back("Year " + std::to_string(k) + ": warning: demand not met");
    done.SetMessages(lines);
    const std::vector<std::string>& kept = done.Messages();
    ASSERT_GT(kept.size(), 1000u);
    EXPECT_EQ(lines.front(), kept.front());
    EXPECT_EQ(lines.back(), kept.back());
    const auto leftOut =
        std::find_if(kept.begin(), kept.end(), [](const std::string& line) { return line[0] == '['; });
    ASSERT_NE(kept.end(), leftOut);
    EXPECT_EQ("[" + std::to_string(lines.size() - kept.size() + 1) + " lines left out]", *leftOut);
    EXPECT_GT(done.Text().size(), max - 100);
    writtenAndRead(done);

    // Result maps taken after the lines leave them room still.
    HxParceliaRunRecord before = run.Describe();
    before.SetMessages({atBound + "x"});
    EXPECT_TRUE(before.Messages() == std::vector<std::string>{atBound + "x"});
    EXPECT_TRUE(before.TakeOutputs(run.dir.Path(), {"cov_all.1.asc", "cov_all.2.asc"}));
    EXPECT_EQ(std::vector<std::string>{"[1 line left out]"}, before.Messages());
    writtenAndRead(before);

    // Files and names that alone pass the bound: no record, and none left from before.
    HxParceliaRunRecord::Remove(run.dir.Path());
    HxParceliaRunRecord huge = HxParceliaRunRecord::Describe(run.dir.Path(), run.dir.Path() / "program",
                                                             {std::string(max, 'a')}, {"main.1"});
    huge.SetMessages({"a line"});
    EXPECT_TRUE(huge.Messages().empty());
    EXPECT_FALSE(huge.Write(run.dir.Path()));
    EXPECT_FALSE(fs::exists(run.dir.Path() / HxParceliaRunRecord::FileName));
}

// The record replaces what is planted at its name without following it, and leaves no temporary
// file when it cannot be written; a folder at its name is refused by name, never removed, since it
// would keep every later step from keeping maps without a word.
TEST(HxParceliaRunRecord, WriteNeverFollowsALinkAndRemoveRefusesAFolderAtItsName)
{
    RunFolder run;
    const HxParceliaRunRecord done = run.Done();
    const fs::path record = run.dir.Path() / HxParceliaRunRecord::FileName;
    WriteTextFile(run.dir.File("victim.txt"), "not to be overwritten");
    fs::create_symlink(run.dir.Path() / "victim.txt", record);
    ASSERT_TRUE(done.Write(run.dir.Path()));
    EXPECT_EQ("not to be overwritten", ReadTextFile(run.dir.File("victim.txt")));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(record)));
    EXPECT_EQ(done.Text(), ReadTextFile(record.string()));

    HxParceliaRunRecord::Remove(run.dir.Path());
    EXPECT_FALSE(fs::exists(fs::symlink_status(record)));
    HxParceliaRunRecord::Remove(run.dir.Path());

    fs::create_directories(record / "inside");
    EXPECT_FALSE(done.Write(run.dir.Path()));
    try
    {
        HxParceliaRunRecord::Remove(run.dir.Path());
        ADD_FAILURE() << "a folder at the record's name was passed over";
    }
    catch (const HxException& error)
    {
        EXPECT_EQ(1000, error.m_Code);
        EXPECT_EQ("Cannot keep the record of the last run '" + record.string() +
                      "': a folder stands at its name; remove or rename it.",
                  std::string(error.what()));
    }
    EXPECT_TRUE(fs::is_directory(record / "inside"));
    std::vector<std::string> left;
    for (fs::directory_iterator entry(run.dir.Path()), end; entry != end; ++entry)
        left.push_back(entry->path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ((std::vector<std::string>{HxParceliaRunRecord::FileName, "cov_all.0.asc", "cov_all.1.asc",
                                        "cov_all.2.asc", "main.1", "program", "victim.txt"}),
              left);

    // Written as the folder's other files are: with the permissions of a new file under the umask.
    fs::remove_all(record);
    const mode_t mask = ::umask(027);
    const bool written = done.Write(run.dir.Path());
    ::umask(mask);
    ASSERT_TRUE(written);
    struct stat status
    {
    };
    ASSERT_EQ(0, ::stat(record.c_str(), &status));
    EXPECT_EQ(0640u, status.st_mode & 0777u);

    // A name that does not fit on a line of the record is not written.
    fs::remove_all(record);
    HxParceliaRunRecord odd =
        HxParceliaRunRecord::Describe(run.dir.Path(), run.dir.Path() / "program", {"two\nlines"}, {});
    EXPECT_FALSE(odd.Write(run.dir.Path()));
    EXPECT_FALSE(fs::exists(record));

    // A record that cannot be removed is an error naming it.
    if (::geteuid() != 0)
    {
        ASSERT_TRUE(done.Write(run.dir.Path()));
        fs::permissions(run.dir.Path(), fs::owner_read | fs::owner_exe);
        try
        {
            HxParceliaRunRecord::Remove(run.dir.Path());
            ADD_FAILURE() << "a record that stays was not reported";
        }
        catch (const HxException& error)
        {
            EXPECT_EQ(1000, error.m_Code);
            EXPECT_EQ("Cannot remove the record of the last run '" + record.string() +
                          "': Permission denied.",
                      std::string(error.what()));
        }
        fs::permissions(run.dir.Path(), fs::owner_all);
    }
}

} // namespace HxParceliaRunRecordTests
