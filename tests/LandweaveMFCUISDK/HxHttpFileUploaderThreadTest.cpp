/*
 * Runs the uploader against an HTTP server inside the test process. The uploader first posts an
 * XML request to controller.php, reads the byte ranges from the answer and then posts each range
 * by itself. Results are read in three places: the requests the server recorded, the uploader's
 * error message and the message ids the window collected. The tests read them right after
 * StartUpload, so they count on the upload being over when it returns.
 */
#include "LandweaveMFCUISDK/HxHttpFileUploader.h"

#include "HxLoopbackServer.h"
#include "LandweaveLib/HxHostWindow.h"
#include "LandweaveLib/HxMD5.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace HxHttpFileUploaderThreadTests
{
using LandweaveTest::LoopbackServer;
using LandweaveTest::TempDir;
using LandweaveTest::WriteTextFile;
using Request = LoopbackServer::Request;

namespace
{
/// The window told of the end of an upload.
class DoneWindow : public LandweaveLib::HxHostWindow
{
public:
    // A message that is sent is not recorded, so the end of an upload counts only when it is
    // posted.
    std::intptr_t Send(LandweaveLib::HxWindowMessage&) override { return 0; }
    void Post(LandweaveLib::HxWindowMessage message) override { posted.push_back(message.m_Id); }
    std::vector<unsigned> posted;
};

// Hashes the expected bytes with the library's own HxMD5, for comparison with the hashes in the
// request body and the part names.
std::string Md5(const std::string& bytes)
{
    HxMD5 md5;
    return md5.CalcMD5FromChunk(reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<unsigned>(bytes.size()));
}

std::string PartsAnswer(const std::string& parts)
{
    // The upload id is the same in each answer; only the list of parts varies between the tests.
    return "<?xml version=\"1.0\"?><upload_answer><return_code>SEND_PARTS</return_code>"
           "<upload_id>u-17</upload_id><parts>" +
           parts + "</parts></upload_answer>";
}

/// A server that answers the controller with `controller` and every part with `partStatus`.
LoopbackServer::Handler Server(std::pair<int, std::string> controller, int partStatus = 200)
{
    // Both values are captured by copy because the handler is called after this function has
    // returned.
    return [controller, partStatus](const Request& request)
    {
        // The blank after the name ends the path in the request line, so only the controller's
        // exact address matches and other requests count as parts.
        if (request.line.find("/controller.php ") != std::string::npos)
            return controller;
        return std::make_pair(partStatus, std::string("ok"));
    };
}

struct UploadTest : ::testing::Test
{
    // Each call returns a fresh uploader with the server's port at that moment. It keeps a pointer
    // to the fixture's window, so it must not outlive the test.
    HxHttpFileUploader Uploader(const LoopbackServer& server)
    {
        HxHttpFileUploader uploader;
        uploader.SetServer("127.0.0.1");
        uploader.SetPort(server.Port());
        uploader.SetControllerPath("upload");
        uploader.SetUsername("anna");
        uploader.SetPassword("pw");
        uploader.SetNotifiedWindow(&window);
        uploader.SetTimeouts(2000, 5000);
        return uploader;
    }
    TempDir folder;
    DoneWindow window;
};
} // namespace

TEST_F(UploadTest, TheRequestThenEachPartCappedAtTheBlockSize)
{
    const std::string content = "0123456789";
    const std::string file = folder.File("project.weaveproj");
    WriteTextFile(file, content);
    LoopbackServer server(
        Server({200, PartsAnswer("<part begin=\"0\" end=\"3\"/><part begin=\"4\" end=\"9\"/>")}));
    HxHttpFileUploader uploader = Uploader(server);
    // With blocks of 4 bytes the range 0 to 3 fits exactly, as its end is inclusive, while 4 to 9
    // holds 6 bytes and is cut to 4 to 7.
    uploader.SetBlockSize(4);
    uploader.StartUpload(file, folder.Path().string());

    EXPECT_EQ("", uploader.GetErrorMessage());
    // Comparing the whole vector also proves that the message is posted exactly once.
    EXPECT_EQ(std::vector<unsigned>{39311u}, window.posted);
    const std::vector<Request> requests = server.Requests();
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ("POST /upload/controller.php HTTP/1.1", requests[0].line);
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><upload_request>  <username>anna"
              "</username>  <password>pw</password>  <size>10</size>  <md5>" +
                  Md5(content) + "</md5>  <blocksize>4</blocksize></upload_request>",
              requests[0].body);
    // A part is named by the hash of its own bytes, the hash of the whole file, the range and the
    // file size.
    EXPECT_EQ("POST /upload/" + Md5("0123") + "-" + Md5(content) + ".part0to3of10 HTTP/1.1",
              requests[1].line);
    EXPECT_EQ("0123", requests[1].body);
    // The name keeps the range the controller asked for, 4 to 9, while the hash and the body cover
    // only the four bytes sent.
    EXPECT_EQ("POST /upload/" + Md5("4567") + "-" + Md5(content) + ".part4to9of10 HTTP/1.1", requests[2].line)
        << "the range is cut at the block size";
    EXPECT_EQ("4567", requests[2].body);
}

TEST_F(UploadTest, EveryFailureHasItsMessageAndStillEndsWithTheDoneMessage)
{
    const std::string file = folder.File("data.bin");
    WriteTextFile(file, "abc");
    struct Case
    {
        const char* what;
        std::pair<int, std::string> controller;
        const char* error;
    };
    // Status 403 has its own message and 500 counts as a connection error. A 200 whose body cannot
    // be used is a parse failure. SEND_PARTSX shows that the return code is compared as a whole
    // and not by its beginning.
    const Case cases[] = {
        {"forbidden", {403, ""}, "Authentication error."},
        {"server error", {500, "oops"}, "Connection error."},
        {"not XML", {200, "SEND_PARTS"}, "Failed to parse response."},
        {"empty", {200, ""}, "Failed to parse response."},
        {"another return code", {200, "<a><return_code>WAIT</return_code></a>"}, "Failed to parse response."},
        {"return code not first",
         {200, "<a><return_code>SEND_PARTSX</return_code></a>"},
         "Failed to parse response."},
        {"an external entity",
         {200, "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>"
               "<a><return_code>SEND_PARTS</return_code><upload_id>&e;</upload_id></a>"},
         "Failed to parse response."},
        {"a part that is no number",
         {200, PartsAnswer("<part begin=\"x\" end=\"2\"/>")},
         "Failed to parse response."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The window belongs to the fixture and would otherwise still hold the message of the
        // previous case.
        window.posted.clear();
        LoopbackServer server(Server(c.controller));
        HxHttpFileUploader uploader = Uploader(server);
        uploader.StartUpload(file, "");
        EXPECT_EQ(c.error, uploader.GetErrorMessage());
        EXPECT_EQ(std::vector<unsigned>{39311u}, window.posted);
        EXPECT_EQ(1u, server.Requests().size()) << "no part is sent";
    }

    // Without a file, a port or a listening server no request is answered.
    LoopbackServer server(Server({200, PartsAnswer("")}));
    struct Setup
    {
        const char* what;
        int port;
        const char* file;
        const char* error;
    };
    const std::string missing = folder.File("missing.bin");
    // A null error stands for the missing file's message, which contains the path and is put
    // together at the check.
    const Setup setups[] = {
        {"missing file", server.Port(), missing.c_str(), nullptr},
        {"no port", 0, file.c_str(), "Connection error."},
        {"nobody listens", LoopbackServer::ClosedPort(), file.c_str(), "Connection error."},
    };
    for (const Setup& s : setups)
    {
        SCOPED_TRACE(s.what);
        window.posted.clear();
        HxHttpFileUploader uploader = Uploader(server);
        uploader.SetPort(s.port);
        uploader.StartUpload(s.file, "");
        EXPECT_EQ(s.error != nullptr ? s.error : "No such file: " + missing, uploader.GetErrorMessage());
        EXPECT_EQ(std::vector<unsigned>{39311u}, window.posted);
    }
    // The missing file was tried with the right port, so the file is checked before anything is
    // sent.
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(UploadTest, AFailedPartIsReportedAndTheOthersAreStillSent)
{
    const std::string content = "abcdefgh";
    const std::string file = folder.File("data.bin");
    WriteTextFile(file, content);
    // Declared before the server, so it outlives the handler that refers to it.
    int parts = 0;
    LoopbackServer server(
        [&parts](const Request& request) -> std::pair<int, std::string>
        {
            if (request.line.find("/controller.php ") != std::string::npos)
                return {200, PartsAnswer("<part begin=\"0\" end=\"3\"/><part begin=\"4\" end=\"7\"/>"
                                         "<part begin=\"20\" end=\"30\"/>")};
            // Only the first part fails; the count goes up before the comparison.
            return {++parts == 1 ? 500 : 200, ""};
        });
    HxHttpFileUploader uploader = Uploader(server);
    uploader.SetBlockSize(4);
    uploader.StartUpload(file, "");
    // One request to the controller and two parts. The file has 8 bytes, so the range from 20 to
    // 30 has nothing to send.
    EXPECT_EQ(3u, server.Requests().size()) << "a range outside the file is not sent";
    // The range outside the file failed last.
    EXPECT_EQ("Failed to upload part 20to30.", uploader.GetErrorMessage());
    EXPECT_EQ(std::vector<unsigned>{39311u}, window.posted);

    // The first part's failure is reported when nothing fails after it.
    LoopbackServer again(Server({200, PartsAnswer("<part begin=\"0\" end=\"3\"/>")}, 500));
    HxHttpFileUploader second = Uploader(again);
    second.SetBlockSize(4);
    second.StartUpload(file, "");
    EXPECT_EQ("Failed to upload part " + Md5("abcd") + "-" + Md5(content) + ".part0to3of8.",
              second.GetErrorMessage());

    // A copy takes the message; a later success leaves none, and a later failure tells only its own.
    EXPECT_EQ(second.GetErrorMessage(), HxHttpFileUploader(second).GetErrorMessage());
    LoopbackServer fine(Server({200, PartsAnswer("<part begin=\"0\" end=\"7\"/>")}));
    // The same uploader goes on with another server; its block size and account stay as set.
    second.SetPort(fine.Port());
    second.StartUpload(file, "");
    // The controller's request and one part: a range longer than the block size is not split into
    // several requests.
    EXPECT_EQ(2u, fine.Requests().size());
    EXPECT_EQ("", second.GetErrorMessage());
    EXPECT_EQ("", HxHttpFileUploader(second).GetErrorMessage());
    second.StartUpload(folder.File("gone.bin"), "");
    EXPECT_EQ("No such file: " + folder.File("gone.bin"), second.GetErrorMessage());
    // The failure just before must not stick: a new upload starts with an empty message.
    second.StartUpload(file, "");
    EXPECT_EQ("", second.GetErrorMessage());
}

TEST_F(UploadTest, TheAccountIsEscapedAndAnEmptyFileAnnouncedWithSizeZero)
{
    const std::string file = folder.File("empty.bin");
    WriteTextFile(file, "");
    LoopbackServer server(Server({200, PartsAnswer("")}));
    HxHttpFileUploader uploader = Uploader(server);
    // Holds the five characters that XML replaces by entities.
    uploader.SetUsername("a<b>&\"c'");
    uploader.StartUpload(file, "");
    // Stops the test here if nothing arrived, since the next line reads the first request.
    ASSERT_EQ(1u, server.Requests().size());
    const std::string body = server.Requests()[0].body;
    EXPECT_NE(std::string::npos, body.find("<username>a&lt;b&gt;&amp;&quot;c&apos;</username>")) << body;
    // An empty file is no error. The answer lists no parts, so the upload ends after this one
    // request.
    EXPECT_NE(std::string::npos, body.find("<size>0</size>")) << body;
    EXPECT_EQ("", uploader.GetErrorMessage());
}

} // namespace HxHttpFileUploaderThreadTests
