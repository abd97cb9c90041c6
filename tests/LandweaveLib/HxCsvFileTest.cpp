/*
 * Checks reading, counting and appending of separated text records against real files in a
 * temporary folder. Load or Reset puts the reader at the first record, ReadRecord moves on line by
 * line until it answers an empty optional, and GetRecordCount goes through the file from the start
 * and leaves it at the end. Appending switches the same object away from reading, so Reset is
 * needed before it can read again. Failures are answered with false or no data, not with
 * exceptions.
 */
#include "LandweaveLib/HxCsvFile.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <string>
#include <vector>

namespace HxCsvFileTests
{

using LandweaveLib::IO::HxCsvFile;
using LandweaveTest::ReadTextFile;
using LandweaveTest::TempDir;
using LandweaveTest::WriteTextFile;

namespace
{
using Rows = std::vector<std::vector<std::string>>;

// Reads from the current position to the end, so Load or Reset must come first and records already
// read are missing from the result.
Rows ReadAll(HxCsvFile& csv)
{
    Rows rows;
    // The loop ends at an empty optional, not at an empty line: an empty line is a record with one
    // empty field.
    while (const auto& record = csv.ReadRecord())
        rows.push_back(*record);
    return rows;
}
} // namespace

TEST(HxCsvFile, SplitsLinesIntoFields)
{
    // The byte-order mark literals are split before hexadecimal digits, because a \x escape takes
    // in as many such digits as follow it. Without the split, the "1" of "1.5" would become part
    // of the last byte's escape.
    const struct
    {
        const char* name;
        std::string content;
        // For reading this is a set of characters, each of which separates on its own. Two in a
        // row therefore enclose an empty field.
        std::string separators;
        // Removes spaces and tabs at both ends of a field; with false they remain part of the
        // value.
        bool trim;
        Rows expected;
    } cases[] = {
        {"every separator character", "a;b,c\n", ",;", false, {{"a", "b", "c"}}},
        {"empty fields", "a,,b\n,\n", ",", false, {{"a", "", "b"}, {"", ""}}},
        {"empty line", "a\n\nb\n", ",", false, {{"a"}, {""}, {"b"}}},
        {"no separator in line", "abc\n", ",", false, {{"abc"}}},
        {"no separators at all", "a,b\n", "", false, {{"a,b"}}},
        {"quotes are ordinary", "\"x,y\",z\n", ",", false, {{"\"x", "y\"", "z"}}},
        {"untrimmed", " a , b \n", ",", false, {{" a ", " b "}}},
        {"trimmed", " a , b \n\t c\t\n", ",", true, {{"a", "b"}, {"c"}}},
        {"last line without line end", "a,b\nc,d", ",", false, {{"a", "b"}, {"c", "d"}}},
        {"CRLF line ends", "a,b\r\nc\r\n\r\nd", ",", false, {{"a", "b"}, {"c"}, {""}, {"d"}}},
        {"CR line ends", "a,b\rc\r", ",", false, {{"a", "b"}, {"c"}}},
        {"tab separated", "1\t2\t3\n", "\t", false, {{"1", "2", "3"}}},
        {"empty file", "", ",", false, {}},
        // Spreadsheet programs start UTF-8 files with a byte-order mark, which is no part of a field.
        {"byte-order mark", "\xEF\xBB\xBF" "1.5,2\n3,4\n", ",", false, {{"1.5", "2"}, {"3", "4"}}},
        {"byte-order mark alone", "\xEF\xBB\xBF", ",", false, {}},
        {"byte-order mark before a line end", "\xEF\xBB\xBF\r\nx", ",", false, {{""}, {"x"}}},
        {"start of a mark only", "\xEF\xBB" "1,2\n", ",", false, {{"\xEF\xBB" "1", "2"}}},
        {"mark after the start", "a\n\xEF\xBB\xBF" "b\n", ",", false, {{"a"}, {"\xEF\xBB\xBF" "b"}}},
    };
    TempDir dir;
    for (const auto& c : cases)
    {
        const std::string file = dir.File("data.csv");
        WriteTextFile(file, c.content);
        HxCsvFile csv(false, c.separators);
        csv.SetTrimFields(c.trim);
        csv.SetFileName(file);
        ASSERT_TRUE(csv.Load()) << c.name;
        EXPECT_EQ(c.expected, ReadAll(csv)) << c.name;
        EXPECT_FALSE(csv.GetCurrentRecord()) << c.name;
        EXPECT_FALSE(csv.ReadRecord()) << c.name; // stays at the end
        // The count covers the whole file although the reader already stands at its end.
        EXPECT_EQ(c.expected.size(), csv.GetRecordCount()) << c.name;
    }
}

TEST(HxCsvFile, HeaderIsSkippedByLoadResetAndCount)
{
    TempDir dir;
    WriteTextFile(dir.File("h.csv"), "name,value\r\nx,1\r\ny,2");
    // The header flag makes Load, Reset and the count pass over the first line, so callers see
    // data records only.
    HxCsvFile csv(true);
    EXPECT_TRUE(csv.GetHasHeader());
    csv.SetFileName(dir.File("h.csv"));
    ASSERT_TRUE(csv.Load());
    EXPECT_EQ((Rows{{"x", "1"}, {"y", "2"}}), ReadAll(csv));
    ASSERT_TRUE(csv.Reset());
    ASSERT_TRUE(csv.ReadRecord());
    EXPECT_EQ((std::vector<std::string>{"x", "1"}), *csv.GetCurrentRecord());
    // One record has been read by now and the count is still 2, because it starts from the
    // beginning. It moves the read position, so a loop that reads records must not call it in
    // between.
    EXPECT_EQ(2u, csv.GetRecordCount());
    EXPECT_FALSE(csv.ReadRecord()); // counting leaves the file at its end
    ASSERT_TRUE(csv.Reset());
    EXPECT_EQ(2u, ReadAll(csv).size());

    // The flag takes effect at the next count or Reset without a new Load: the same file now has 3
    // records, the header being one of them.
    csv.SetHasHeader(false);
    EXPECT_EQ(3u, csv.GetRecordCount());

    // A byte-order mark before the header goes with it.
    WriteTextFile(dir.File("h.csv"), "\xEF\xBB\xBFname,value\nx,1\n");
    csv.SetHasHeader(false);
    // The file was rewritten, so it is loaded again. With no header declared, the first field must
    // be "name" without the three bytes of the mark.
    ASSERT_TRUE(csv.Load());
    EXPECT_EQ((Rows{{"name", "value"}, {"x", "1"}}), ReadAll(csv));
    csv.SetHasHeader(true);
    ASSERT_TRUE(csv.Reset());
    EXPECT_EQ((Rows{{"x", "1"}}), ReadAll(csv));
    EXPECT_EQ(1u, csv.GetRecordCount());
}

TEST(HxCsvFile, FileThatCannotBeOpenedReadsNothing)
{
    TempDir dir;
    HxCsvFile unnamed;
    EXPECT_FALSE(unnamed.Load());
    EXPECT_FALSE(unnamed.ReadRecord());
    EXPECT_EQ(0u, unnamed.GetRecordCount());

    HxCsvFile missing;
    missing.SetFileName(dir.File("missing.csv"));
    EXPECT_FALSE(missing.Load());
    EXPECT_FALSE(missing.ReadRecord());
    EXPECT_EQ(0u, missing.GetRecordCount());
    // Trying to read must not create the file as a side effect.
    EXPECT_FALSE(boost::filesystem::exists(dir.File("missing.csv")));

    HxCsvFile closed; // named but never loaded
    WriteTextFile(dir.File("c.csv"), "a\n");
    closed.SetFileName(dir.File("c.csv"));
    EXPECT_FALSE(closed.ReadRecord());

    // A folder opens as a file, but its first read fails: that is no data, not an exception.
    for (const bool hasHeader : {false, true})
    {
        HxCsvFile folder(hasHeader);
        folder.SetFileName(dir.Path().string());
        // Load itself reports the failure, with or without a header to skip, so a caller that
        // checks Load need not wait for the first record.
        EXPECT_FALSE(folder.Load()) << hasHeader;
        EXPECT_FALSE(folder.ReadRecord()) << hasHeader;
        EXPECT_EQ(0u, folder.GetRecordCount()) << hasHeader;
        EXPECT_FALSE(folder.Reset()) << hasHeader;
        EXPECT_FALSE(folder.ReadRecord()) << hasHeader;
    }
}

TEST(HxCsvFile, ReadOnlyFileLoads)
{
    TempDir dir;
    const std::string file = dir.File("ro.csv");
    WriteTextFile(file, "a,b\n");
    // Takes away write permission, so Load must not ask for write access. A user with root rights
    // bypasses permissions, and the test then proves less.
    boost::filesystem::permissions(file, boost::filesystem::owner_read | boost::filesystem::group_read);
    HxCsvFile csv;
    csv.SetFileName(file);
    ASSERT_TRUE(csv.Load());
    EXPECT_EQ((Rows{{"a", "b"}}), ReadAll(csv));
}

TEST(HxCsvFile, AppendsLinesWithTheWholeSeparatorString)
{
    TempDir dir;
    const std::string file = dir.File("out.csv");
    // When writing, the separator string goes between fields as a whole, here a comma and a space,
    // whereas reading treats its characters one by one.
    HxCsvFile csv(false, ", ");
    csv.SetFileName(file);
    // The second argument tells whether the file stays open for further records. With false the
    // line can be read back at once; after calls with true, the test closes the file before it
    // looks.
    EXPECT_TRUE(csv.AppendRecord(std::vector<std::string>{"x", "y"}, false));
    EXPECT_EQ("x, y\n", ReadTextFile(file));
    EXPECT_TRUE(csv.AppendRecord(std::vector<std::string>{"1"}, true));
    // A record without fields still writes its line end, which gives an empty line.
    EXPECT_TRUE(csv.AppendRecord(std::vector<std::string>{}, true));
    EXPECT_TRUE(csv.AppendRecord(std::vector<std::string>{"", "", "z"}, true));
    csv.Close();
    EXPECT_EQ("x, y\n1\n\n, , z\n", ReadTextFile(file));
    // An empty optional is no record at all: it is refused and the file keeps its content.
    EXPECT_FALSE(csv.AppendRecord(boost::none, false));
    EXPECT_EQ("x, y\n1\n\n, , z\n", ReadTextFile(file));
}

TEST(HxCsvFile, AppendAfterReadingGoesToTheEndOfTheFile)
{
    TempDir dir;
    const std::string file = dir.File("mixed.csv");
    WriteTextFile(file, "a,b\nc,d\n");
    HxCsvFile csv;
    csv.SetFileName(file);
    ASSERT_TRUE(csv.Load());
    // The read position is now after the first line, yet the next record must go after the last
    // one and overwrite nothing.
    ASSERT_TRUE(csv.ReadRecord());
    EXPECT_TRUE(csv.AppendRecord(std::vector<std::string>{"e", "f"}, true));
    EXPECT_FALSE(csv.ReadRecord()); // open for appending now, not for reading
    EXPECT_TRUE(csv.AppendRecord(std::vector<std::string>{"g"}, false));
    EXPECT_EQ("a,b\nc,d\ne,f\ng\n", ReadTextFile(file));
    // Reset opens the file for reading again, and the appended records follow the original ones.
    ASSERT_TRUE(csv.Reset());
    EXPECT_EQ((Rows{{"a", "b"}, {"c", "d"}, {"e", "f"}, {"g"}}), ReadAll(csv));
}

TEST(HxCsvFile, FailedAppendAnswersFalse)
{
    TempDir dir;
    HxCsvFile noFolder;
    noFolder.SetFileName(dir.File("no such folder/out.csv"));
    EXPECT_FALSE(noFolder.AppendRecord(std::vector<std::string>{"x"}, false));
    EXPECT_FALSE(noFolder.AppendRecord(std::vector<std::string>{"x"}, true));

    HxCsvFile unnamed;
    EXPECT_FALSE(unnamed.AppendRecord(std::vector<std::string>{"x"}, false));

    if (!boost::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full to fail writes";
    HxCsvFile full;
    // /dev/full can be opened, but writing to it fails for lack of space. With buffered output
    // this may come to light only when the buffer is flushed, so success must not be reported
    // before that.
    full.SetFileName(std::string("/dev/full"));
    EXPECT_FALSE(full.AppendRecord(std::vector<std::string>{"x"}, false));
}

} // namespace HxCsvFileTests
