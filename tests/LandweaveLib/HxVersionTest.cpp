/*
 * Checks how version texts are taken apart, compared and written out again, and how addresses are
 * split into scheme, host, port and path. Both classes parse into an existing object and report
 * success by their return value. The tests therefore look at two things: the fields after a good
 * text, and the fields of an object already filled after a refused one.
 */
#include "LandweaveLib/HxVersion.h"
#include "LandweaveLib/HxUrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace HxVersionTests
{

namespace
{
// Uses EXPECT because the ASSERT macros of GoogleTest cannot return from a function with a result.
// After a refused text the test goes on with the version as it was constructed.
HxVersion Parsed(const std::string& text)
{
    HxVersion version;
    EXPECT_TRUE(version.ParseString(text)) << text;
    return version;
}
} // namespace

TEST(HxVersion, ParsesNumbersAndSuffix)
{
    struct Case
    {
        std::string text;
        unsigned int major, minor, build, revision;
        std::string suffix;
    };
    // Marks a number that was not written, as opposed to a written zero: "1.2.3" leaves the
    // revision Unknown, while "10-20-30.0 rc 1" gives it 0.
    const unsigned int U = HxVersion::Unknown;
    for (const Case& c : std::vector<Case>{{"1.2.3", 1, 2, 3, U, ""},
                                           {"1.2.3.4-beta", 1, 2, 3, 4, "beta"},
                                           {"1.2.3 beta", 1, 2, 3, U, "beta"},
                                           {"1.2.3-beta", 1, 2, 3, U, "beta"},
                                           {"  10-20-30.0 rc 1  ", 10, 20, 30, 0, "rc 1"},
                                           {"1.2.3.", 1, 2, 3, U, ""}})
    {
        const HxVersion v = Parsed(c.text);
        EXPECT_EQ(c.major, v.m_Major) << c.text;
        EXPECT_EQ(c.minor, v.m_Minor) << c.text;
        EXPECT_EQ(c.build, v.m_Build) << c.text;
        EXPECT_EQ(c.revision, v.m_Revision) << c.text;
        EXPECT_EQ(c.suffix, v.m_Suffix) << c.text;
        EXPECT_TRUE(v.IsValid());
    }
    // The stored text loses the blanks around it but keeps the separators as they were written.
    EXPECT_EQ("10-20-30.0 rc 1", Parsed("  10-20-30.0 rc 1  ").m_Text);
}

TEST(HxVersion, RejectedTextsLeaveTheVersionUnchanged)
{
    // At least three numbers are needed, the text must begin with one after its blanks, and each
    // has to fit its field: 99999999999 is more than 32 bits hold.
    for (const std::string text : {"", "1.2", "1..2.3", "x1.2.3", "   ", "v1.2.3", "1.2.99999999999"})
    {
        HxVersion version(7, 8, 9, 10);
        version.m_Suffix = "rc";
        EXPECT_FALSE(version.ParseString(text)) << text;
        EXPECT_EQ(7u, version.m_Major);
        EXPECT_EQ(8u, version.m_Minor);
        EXPECT_EQ(9u, version.m_Build);
        EXPECT_EQ(10u, version.m_Revision);
        EXPECT_EQ("rc", version.m_Suffix);
        EXPECT_EQ("", version.m_Text);
    }
}

TEST(HxVersion, Ordering)
{
    // A revision that is not given compares like 0, so neither of these two sorts before the
    // other. A suffix puts a version before the same numbers without one, and numbers compare by
    // value, which places 1.2.10 after 1.2.9.
    EXPECT_TRUE(Parsed("1.2.3") == Parsed("1.2.3.0"));
    EXPECT_FALSE(Parsed("1.2.3") < Parsed("1.2.3.0"));
    EXPECT_FALSE(Parsed("1.2.3.0") < Parsed("1.2.3"));
    EXPECT_TRUE(Parsed("1.2.3") < Parsed("1.2.3.1"));
    EXPECT_TRUE(Parsed("1.2.3.1") > Parsed("1.2.3"));
    EXPECT_TRUE(Parsed("1.2.3-beta") < Parsed("1.2.3"));
    EXPECT_FALSE(Parsed("1.2.3") < Parsed("1.2.3-beta"));
    EXPECT_TRUE(Parsed("1.2.3-alpha") < Parsed("1.2.3-beta"));
    EXPECT_TRUE(Parsed("1.2.3-beta") != Parsed("1.2.3"));
    EXPECT_TRUE(Parsed("1.2.3-beta") == Parsed("1.2.3 beta"));
    EXPECT_TRUE(Parsed("1.2.10") > Parsed("1.2.9"));
    EXPECT_TRUE(Parsed("1.10.0") >= Parsed("1.9.99"));
    EXPECT_TRUE(Parsed("2.0.0") <= Parsed("2.0.0.0"));
    EXPECT_TRUE(Parsed("1.2.3.2") < Parsed("1.2.3.10"));

    // An unknown version does not even equal itself, so a search by equality cannot find one; in
    // the order it comes after the known version.
    const HxVersion unknown;
    EXPECT_FALSE(unknown == unknown);
    EXPECT_FALSE(unknown < Parsed("1.0.0"));
    EXPECT_TRUE(Parsed("1.0.0") < unknown);
}

TEST(HxVersion, Texts)
{
    EXPECT_EQ("2.0.1 rc", Parsed(" 2.0.1 rc ").AsFull());
    EXPECT_EQ("2.0.1", Parsed(" 2.0.1 rc ").AsShort());
    EXPECT_EQ("2.0.1", HxVersion(2, 0, 1).AsFull());
    EXPECT_EQ("2.0.1.5", HxVersion(2, 0, 1, 5).AsFull());
    HxVersion withSuffix(2, 0, 1, 5);
    withSuffix.m_Suffix = "beta";
    EXPECT_EQ("2.0.1.5-beta", withSuffix.AsFull());
    EXPECT_EQ("Unknown", HxVersion().AsShort());
    EXPECT_EQ("Unknown", HxVersion().AsFull());
    HxVersion copy;
    copy = Parsed("3.4.5-x");
    EXPECT_EQ("3.4.5-x", copy.m_Text);
    EXPECT_EQ("x", copy.m_Suffix);
}

TEST(HxUrl, SplitsHttpAndSftpAddresses)
{
    HxUrl url;
    ASSERT_TRUE(url.ParseUrl("http://h:8080/a/b"));
    EXPECT_EQ(HxUrl::EHttp, url.GetScheme());
    EXPECT_EQ("h", url.GetHost());
    EXPECT_EQ(8080u, url.GetPort());
    EXPECT_EQ("/a/b", url.GetPath());
    EXPECT_EQ("", url.GetFullUrl());

    // An address without a path leaves the path of the previous parse in place, so an object used
    // again can hold parts of two addresses.
    ASSERT_TRUE(url.ParseUrl("http://other"));
    EXPECT_EQ("other", url.GetHost());
    EXPECT_EQ("/a/b", url.GetPath());

    ASSERT_TRUE(url.ParseUrl("sftp://files.example:2222/up"));
    EXPECT_EQ(HxUrl::ESftp, url.GetScheme());
    EXPECT_EQ("files.example", url.GetHost());
    EXPECT_EQ(2222u, url.GetPort());
    EXPECT_EQ("/up", url.GetPath());
    EXPECT_EQ("", url.GetFullUrl());

    const HxUrl constructed("http://c/p");
    EXPECT_EQ("c", constructed.GetHost());
    EXPECT_EQ("/p", constructed.GetPath());
}

TEST(HxUrl, FailuresKeepWhatWasThere)
{
    // Refused here are other schemes, a scheme in capitals, a port that is empty, not a number or
    // too large, and a text without "://".
    for (const std::string text : {"https://h:8080/a/b", "http://h:port/x", "http://h:/x", "http:/h/x", "h/x",
                                   "HTTP://h/x", "ftp://h/x", "http://h:99999999999/x"})
    {
        // Starts with values that differ from those in the texts, so a field that was overwritten
        // before the refusal would show.
        HxUrl url("sftp://keep:22/path");
        EXPECT_FALSE(url.ParseUrl(text)) << text;
        EXPECT_EQ(HxUrl::ESftp, url.GetScheme()) << text;
        EXPECT_EQ("keep", url.GetHost()) << text;
        EXPECT_EQ(22u, url.GetPort()) << text;
        EXPECT_EQ("/path", url.GetPath()) << text;
    }
}

TEST(HxUrl, PortsAndEncoding)
{
    EXPECT_EQ(22, HxUrl::GetStandardPort(HxUrl::ESftp));
    EXPECT_EQ(80, HxUrl::GetStandardPort(HxUrl::EHttp));
    EXPECT_EQ(0, HxUrl::GetStandardPort(HxUrl::ENone));
    // Of the characters tried here, blanks alone are replaced. The percent sign stays, so a part
    // that is already encoded, such as %2F, is not encoded twice.
    EXPECT_EQ("a%20b%20c", HxUrl::UrlEncode("a b c"));
    EXPECT_EQ("%20x%2F?%20", HxUrl::UrlEncode(" x%2F? "));
    const HxUrl empty;
    EXPECT_EQ(HxUrl::ENone, empty.GetScheme());
    EXPECT_EQ("", empty.GetHost());
    EXPECT_EQ("", empty.GetPath());
}

} // namespace HxVersionTests
