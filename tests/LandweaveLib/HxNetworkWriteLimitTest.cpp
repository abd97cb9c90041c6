// A network written past a file-size limit: the library writes the shape files in large pieces and
// some of them only when it closes the files, so the failure must still reach the caller, with its
// reason, and leave the files that were there. Run in a child process, which takes the limit.
#include "LandweaveLib/HxNetwork2.h"
#include "LandweaveLib/HxNetworkIO.h"
#include "LandweaveTestSupport.h"
#include "port/HxSystemError.h"

#include <gtest/gtest.h>

#include <boost/filesystem/operations.hpp>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

namespace HxNetworkWriteLimitTests
{

using LandweaveTest::ReadTextFile;
using LandweaveTest::ScriptedMessageBoxes;
using LandweaveTest::TempDir;
using LandweaveTest::WriteTextFile;
using Node = HxNetwork2::HxNetworkNode;
using Link = HxNetwork2::HxNetworkLink;

namespace
{
/// `count` links in a row, each with a name and a speed.
void BuildRoads(HxNetwork2& network, int count)
{
    network.AddLinkProperty("NAME", true, HxPropertyInfo::EString, 16, 0);
    network.AddLinkProperty("SPEED", true, HxPropertyInfo::ENumeric, 8, 2);
    Node* previous = new Node(0.0, 0.0, network);
    for (int i = 0; i < count; ++i)
    {
        Node* next = new Node(i + 1.0, 0.0, network);
        Link* link = new Link(previous, next, network,
                              {HxProperty("road " + std::to_string(i)), HxProperty(30.0 + i % 50)});
        link->SetWayPoints({{i + 0.25, 1.0}, {i + 0.75, -1.0}});
        previous = next;
    }
}
} // namespace

TEST(HxNetworkWriteLimit, AWriteCutShortByAFileSizeLimitFailsWithItsReasonAndLeavesTheFiles)
{
    TempDir dir;
    const std::string name = dir.File("roads.shp");
    for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
        WriteTextFile(dir.File(std::string("roads") + extension), std::string("old ") + extension);

    // A network whose files are written out only when they are closed, and one whose shapes run
    // into the limit on the way.
    const struct
    {
        int links;
        rlim_t limit;
    } cases[] = {{2000, 4096}, {20000, 1500000}};
    for (const auto& c : cases)
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            // Writing past the limit fails with EFBIG instead of ending the process.
            std::signal(SIGXFSZ, SIG_IGN);
            HxNetwork2 network;
            BuildRoads(network, c.links);
            ScriptedMessageBoxes boxes;
            const rlimit limit{c.limit, c.limit};
            setrlimit(RLIMIT_FSIZE, &limit);
            if (WriteLinksShapeFile(network, name.c_str()))
                _exit(1);
            if (boxes.boxes.size() != 1)
                _exit(2);
            const std::string& text = boxes.boxes[0].text;
            const bool named = text.find(name) != std::string::npos &&
                               text.find(LandweaveLib::Port::SystemErrorText(EFBIG)) != std::string::npos;
            _exit(named ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0)
            << c.links << " links, limit " << c.limit
            << ": 1 the write was not reported as failed; 2 not one message; 3 no file name or reason";
        for (const char* extension : {".shp", ".shx", ".dbf", ".cpg"})
            EXPECT_EQ(ReadTextFile(dir.File(std::string("roads") + extension)),
                      std::string("old ") + extension);
        for (const auto& entry : boost::filesystem::directory_iterator(dir.Path()))
            EXPECT_EQ(entry.path().stem().string(), "roads") << entry.path();
    }
}

} // namespace HxNetworkWriteLimitTests
