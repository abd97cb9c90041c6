/*
 * Tests the model controller: reading and writing whole models, coupling of ports, bringing blocks
 * to the start time, and passing user interface changes and file names to the blocks. Models come
 * either from XML, with blocks from SdkTestBlocks.dll, or from LoggingBlocks that a test creates
 * and hands over. A LoggingBlock notes its phases in a Log and can throw in a chosen phase;
 * ErrorOf turns the resulting error into text to compare. The Log is declared before the
 * controller because the blocks keep a reference to it. Progress goes to the shared g_Progress,
 * which a test clears before use.
 */
#include "LandweaveSDK/HxModelController.h"
#include "LandweaveLib/HxRasterMap.h"
#include "LandweaveSDK/HxLandweaveSDKException.h"
#include "LandweaveSDK/HxMapVisitor.h"
#include "LandweaveSDK/HxProjectXml.h"
#include "LandweaveSDK/HxRasterMapElement.h"
#include "LandweaveSDK/HxScenarioManager.h"
#include "LandweaveTestSupport.h"
#include "SdkTestTypes.h"
#include "SdkTestXml.h"

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>

namespace HxModelControllerTests
{

using boost::gregorian::date;
using boost::posix_time::ptime;
using LandweaveLib::File::HxFileName;
using LandweaveLib::File::HxFileNameCollection;
using LandweaveTest::XmlDocument;
using SdkTest::Block;
using SdkTest::InputPort;
using SdkTest::IntVar;
using SdkTest::ParsedXml;
using SdkTest::Serialise;

namespace
{
/// What the blocks of a test did, in order.
using Log = std::vector<std::string>;

// Gives the form "2010-Mar-01 00:00:00" that the expected log entries are written in.
std::string Text(ptime time)
{
    return boost::posix_time::to_simple_string(time);
}

/// A block that logs its phases and can be told to fail in one of them.
class LoggingBlock : public Block
{
public:
    // Kinds of failure that the controller has to tell apart: an exception of the core library
    // with its own code, a standard exception that has only a text, and a thrown value that has
    // neither.
    enum Failure
    {
        None,
        HxError,
        StdError,
        OtherError
    };

    // Each block has an input x, an output y and a parameter p that is stored and has both an
    // output and an interface port. Any two of them can therefore be coupled in either direction,
    // and p offers a second output to tell apart from y.
    LoggingBlock(const std::string& id, Log& log, ECalculationInterval interval = Yearly)
        : Block(id, interval), m_P("p", Parameter, 1), m_Y("y", Transitory), m_X(*this, "x"), m_Log(log)
    {
        Declare(m_P, true, true, true);
        Declare(m_Y, false, true);
        RegisterInputPort(m_X);
    }

    // Replaces the base operation without calling it, so the variables of this block are not
    // updated; only the time it was given can be checked.
    void UpdateTimeLines(ptime time) override { m_Log.push_back(GetXmlID() + " time lines " + Text(time)); }
    // The entry is made before the failure, so a phase that throws is still the last one in the
    // log.
    void PostOnRead(ptime time) override
    {
        m_Log.push_back(GetXmlID() + " read " + Text(time));
        Fail(failInPostOnRead);
    }
    // Logging works in this const operation because the log is held by reference.
    void PreOnWrite() const override
    {
        m_Log.push_back(GetXmlID() + " prepare writing");
        Fail(failInPreOnWrite);
    }
    // The base version runs before the failure, so the ports are already connected when the error
    // leaves the block.
    void InitialiseUIConnection(const sigc::slot<void>& slot, HxInterfacePortMediator& mediator) override
    {
        m_Log.push_back(GetXmlID() + " user interface");
        Block::InitialiseUIConnection(slot, mediator);
        Fail(failInInitialise);
    }
    // Fails before the base version runs, so no value is taken over in that case. Unlike the other
    // phases, this one leaves no log entry.
    bool ProcessUIChanges(HxInterfacePortMediator& mediator) override
    {
        Fail(failInProcessUIChanges);
        return Block::ProcessUIChanges(mediator);
    }
    // Logs how many files the block was handed, which shows whether it was called at all. The base
    // version has already applied them when the failure is raised.
    void SetExternalFileNames(const HxFileNameCollection& files, HxInterfacePortMediator& mediator) override
    {
        m_Log.push_back(GetXmlID() + " files " + std::to_string(files.GetCount()));
        Block::SetExternalFileNames(files, mediator);
        Fail(failInSetFiles);
    }

    IntVar& P() { return m_P; }
    InputPort& X() { return m_X; }

    Failure failInPostOnRead = None;
    Failure failInInitialise = None;
    Failure failInProcessUIChanges = None;
    Failure failInSetFiles = None;
    Failure failInPreOnWrite = None;

private:
    // The library exception has code 2 and reads "Cannot open file 'data.asc'."; the standard one
    // reads "disk full". The int has no text, so the controller's message then consists of its own
    // sentence alone.
    static void Fail(Failure failure)
    {
        switch (failure)
        {
        case HxError:
            throw HxLandweaveLibException("Test", 1, 2, "data.asc");
        case StdError:
            throw std::runtime_error("disk full");
        case OtherError:
            throw 42;
        case None:
            break;
        }
    }

    IntVar m_P;
    IntVar m_Y;
    InputPort m_X;
    Log& m_Log;
};

/// A controller whose protected operations the tests reach.
class Controller : public HxModelController
{
public:
    using HxModelController::GetAllModelConnections;
    using HxModelController::ShowAllMaps;
};

/// Progress reports, as "title step/count detail".
Log g_Progress;
// A plain function, as it is registered by its address; that is why the reports go into a global
// list. The blank before the detail is written even when the detail is empty, hence expected texts
// such as "Reading data 0/2 " with a blank at the end.
void RecordProgress(const std::string& title, std::int32_t step, std::int32_t count,
                    const std::string& detail)
{
    g_Progress.push_back(title + " " + std::to_string(step) + "/" + std::to_string(count) + " " + detail);
}

// Midnight in the middle of a month, on no monthly or yearly boundary. A Monthly block is
// therefore started at 1 March and a Yearly one at 1 January, so the log shows that each block
// gets a time for its own interval.
const ptime Start(date(2010, 3, 15));

/// The error of `action` as "code: message", or "none".
template <class Action> std::string ErrorOf(Action action)
{
    // Only HxException is caught. If the controller let a standard exception or a thrown int
    // through unchanged, it would escape from here and fail the test.
    try
    {
        action();
    }
    catch (const HxException& e)
    {
        return std::to_string(e.m_Code) + ": " + e.what();
    }
    return "none";
}

// A source S at the top level feeds the sink K inside the composite Group. The connection names
// the composite and its port "K.x", which is the inner block's id and port name joined by a dot.
// One test compares the written document with this whole string, so the order of elements and
// attributes has to be the one the writer uses.
const std::string Model =
    "<model>"
    "<modelSettings><startTime>2010-Jan-01 00:00:00</startTime><ShowAllMaps>0</ShowAllMaps></modelSettings>"
    "<modelBlocks>"
    "<modelBlock library=\"SdkTestBlocks.dll\" name=\"MB_S\"><Source><p>5</p></Source></modelBlock>"
    "<modelBlock library=\"\" name=\"MB_Group\"><CompositeModelBlock><modelBlocks>"
    "<modelBlock library=\"SdkTestBlocks.dll\" name=\"MB_K\"><Sink><gain>3</gain></Sink></modelBlock>"
    "</modelBlocks><modelConnections/></CompositeModelBlock></modelBlock>"
    "</modelBlocks>"
    "<modelConnections><connection><inputPort><modelBlock>MB_Group</modelBlock><port>K.x</port></inputPort>"
    "<outputPort><modelBlock>MB_S</modelBlock><port>y</port></outputPort></connection></modelConnections>"
    "<scenarios><ActiveScenario>Base</ActiveScenario><MasterScenarios>"
    "<masterScenario name=\"Base\" readOnly=\"0\"><description>As read</description>"
    "<subScenario name=\"Base\"/></masterScenario></MasterScenarios>"
    "<ParameterGroups><ParameterGroup name=\"Supply\"><Parameter><modelBlock>MB_S</modelBlock><port>p</port>"
    "</Parameter><SubScenarios><subScenario baseline=\"1\" name=\"Base\" readOnly=\"1\"><description/>"
    "</subScenario><subScenario baseline=\"0\" name=\"Dry\" readOnly=\"0\"><description>Less</description>"
    "<delta id=\"0\"/></subScenario></SubScenarios></ParameterGroup></ParameterGroups>"
    "<Deltas><delta id=\"0\"><modelBlock>MB_S</modelBlock><port>p</port><data/></delta></Deltas></scenarios>"
    "</model>";

using HxModelControllerReading = SdkTest::PluginTest;
} // namespace

TEST_F(HxModelControllerReading, ReadsAWholeModelCouplesItAndWritesItBack)
{
    const ParsedXml xml(Model);
    Controller controller;
    EXPECT_EQ("ModelController", controller.GetXmlID());
    // Showing all maps is on at first, and the XML turns it off, so the check after reading proves
    // that the setting was taken from the document.
    EXPECT_TRUE(controller.ShowAllMaps());
    std::vector<const HxModelController*> connected;
    controller.m_ModelConnected.connect([&connected](const HxModelController& c)
                                        { connected.push_back(&c); });

    // Reading includes the coupling, so the signal comes during this call, exactly once and with
    // this controller as its argument.
    controller.OnRead(xml.Root());
    EXPECT_EQ(std::vector<const HxModelController*>{&controller}, connected);
    EXPECT_FALSE(controller.ShowAllMaps());
    // The list holds the elementary blocks of the whole tree: K is found inside Group, while Group
    // itself does not appear.
    const std::vector<HxElementaryModelBlock*> blocks = controller.GetElementaryModelBlocks();
    ASSERT_EQ(2u, blocks.size());
    EXPECT_EQ("S", blocks[0]->GetXmlID());
    EXPECT_EQ("K", blocks[1]->GetXmlID());
    // Coupled through the nested composite's patch port; the controller shows no ports of its own.
    EXPECT_EQ(blocks[0]->GetOutputPort("y"), blocks[1]->GetInputPort("x")->OutputPort());
    EXPECT_TRUE(controller.GetInputPorts().empty());
    EXPECT_TRUE(controller.GetOutputPorts().empty());
    EXPECT_EQ(1u, controller.GetAllModelConnections().size());

    // Written into a model element that already has its settings: they are used, not doubled.
    XmlDocument doc("model");
    // The start time has to be put here by the test. The controller does not write one, as the
    // next test shows, where the settings hold ShowAllMaps alone.
    doc.AddChild(doc.AddChild(doc.Root(), "modelSettings"), "startTime", "2010-Jan-01 00:00:00");
    controller.OnWrite(doc.Root());
    EXPECT_EQ(Model, doc.Serialise());
}

TEST_F(HxModelControllerReading, AModelWithoutScenariosWritesAnEmptyScenariosElement)
{
    // Neither settings nor scenarios are present, and reading accepts that. ShowAllMaps keeps its
    // initial value and is written as 1.
    const ParsedXml xml("<model><modelBlocks/><modelConnections/></model>");
    HxModelController controller;
    controller.OnRead(xml.Root());
    XmlDocument doc("model");
    controller.OnWrite(doc.Root());
    EXPECT_EQ("<model><modelSettings><ShowAllMaps>1</ShowAllMaps></modelSettings><modelBlocks/>"
              "<modelConnections/><scenarios/></model>",
              doc.Serialise());

    // Clear forgets the scenarios that a model read before.
    const ParsedXml withScenarios(Model);
    // The same controller reads a second model, now with scenarios, so that Clear has something to
    // forget.
    controller.OnRead(withScenarios.Root());
    controller.Clear();
    EXPECT_TRUE(controller.GetChildModelBlocks().empty());
    XmlDocument cleared("model");
    controller.OnWrite(cleared.Root());
    EXPECT_EQ("<scenarios/>", Serialise(FindChildElement(cleared.Root(), "scenarios")));
}

TEST_F(HxModelControllerReading, AConnectionThatCannotBeMadeFailsReadingWithoutTheSignal)
{
    // The input of Picky turns down the output of Source. Both blocks are read without trouble,
    // and the failure comes only when the connection is made.
    const ParsedXml xml(
        "<model><modelBlocks>"
        "<modelBlock name=\"MB_S\" library=\"SdkTestBlocks.dll\"><Source><p>5</p></Source></modelBlock>"
        "<modelBlock name=\"MB_P\" library=\"SdkTestBlocks.dll\"><Picky/></modelBlock></modelBlocks>"
        "<modelConnections><connection><inputPort><modelBlock>MB_P</modelBlock><port>x</port></inputPort>"
        "<outputPort><modelBlock>MB_S</modelBlock><port>y</port></outputPort></connection></modelConnections>"
        "</model>");
    HxModelController controller;
    int connected = 0;
    controller.m_ModelConnected.connect([&connected](const HxModelController&) { ++connected; });
    // The message uses the block ids, without the MB_ that the XML puts before them. The reason at
    // the end is the one given by the refusing port.
    EXPECT_EQ("1002: Error in model coupling, connection could not be made:\nInput port name: x\n"
              "Input port model block name: P\nOutput port name: y\nOutput port model block name: S\n"
              "Reason: Value types do not match.",
              ErrorOf([&] { controller.OnRead(xml.Root()); }));
    EXPECT_EQ(0, connected);
}

TEST_F(HxModelControllerReading, AnInputFedFromTwoOutputsIsRefusedBeforeAnyPortIsCoupled)
{
    // These helpers put together the XML for one block, one connection or a nested composite, so
    // that the table below shows only who feeds whom. The output is "y" in each connection, as the
    // sources have it.
    const auto block = [](const std::string& id, const std::string& type)
    {
        return "<modelBlock name=\"MB_" + id + "\" library=\"SdkTestBlocks.dll\">" + type + "</modelBlock>";
    };
    const auto connection =
        [](const std::string& input, const std::string& inputPort, const std::string& output)
    {
        return "<connection><inputPort><modelBlock>MB_" + input + "</modelBlock><port>" + inputPort +
               "</port></inputPort><outputPort><modelBlock>MB_" + output +
               "</modelBlock><port>y</port></outputPort></connection>";
    };
    const std::string s = block("S", "<Source><p>1</p></Source>");
    const std::string t = block("T", "<Source><p>2</p></Source>");
    const std::string k = block("K", "<Sink><gain>1</gain></Sink>");
    const auto group = [](const std::string& blocks, const std::string& connections)
    {
        return "<modelBlock name=\"MB_G\" library=\"\"><CompositeModelBlock><modelBlocks>" + blocks +
               "</modelBlocks><modelConnections>" + connections +
               "</modelConnections></CompositeModelBlock></modelBlock>";
    };
    // First and second follow the order in which connections are gathered, the controller's own
    // before those of a nested composite. In the second case below, S from the controller is
    // therefore named first and T from the group second.
    const std::string twoFeeds =
        "1002: Error in model coupling, input port connected to more than one output "
        "port:\nInput port name: x\nInput port model block name: K\n"
        "First output port name: y\nFirst output port model block name: S\n"
        "Second output port name: y\nSecond output port model block name: T";
    const struct
    {
        std::string blocks;
        std::string connections;
        std::string error; // "none": accepted
    } cases[] = {
        // Both in the controller.
        {s + t + k, connection("K", "x", "S") + connection("K", "x", "T"), twoFeeds},
        // One in a nested composite, one in the controller naming the grandchild.
        {s + group(t + k, connection("K", "x", "T")), connection("K", "x", "S"), twoFeeds},
        // Through the nested composite's patch port and directly: the same innermost input port.
        {s + t + group(k, ""), connection("G", "K.x", "S") + connection("K", "x", "T"), twoFeeds},
        // The same coupling twice feeds one value.
        {s + t + k, connection("K", "x", "S") + connection("K", "x", "S"), "none"},
        // One input each.
        {s + t + k + block("L", "<Sink><gain>1</gain></Sink>"),
         connection("K", "x", "S") + connection("L", "x", "T"), "none"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.blocks + c.connections);
        const ParsedXml xml("<model><modelBlocks>" + c.blocks + "</modelBlocks><modelConnections>" +
                            c.connections + "</modelConnections></model>");
        HxModelController controller;
        int connected = 0;
        controller.m_ModelConnected.connect([&connected](const HxModelController&) { ++connected; });
        EXPECT_EQ(c.error, ErrorOf([&] { controller.OnRead(xml.Root()); }));
        // The signal comes once for an accepted model and not at all for a refused one.
        EXPECT_EQ(c.error == "none" ? 1 : 0, connected);
        // The blocks stay in the controller after a failed read, so K can be looked up in the
        // refused cases too, at the top level or inside G.
        const HxModelBlock* sink = controller.FindModelBlock("K");
        ASSERT_NE(nullptr, sink);
        if (c.error != "none")
        {
            // The check for two feeds runs over the connections before the first port is coupled.
            // If it ran during coupling, x would already be attached to S here.
            EXPECT_EQ(nullptr, sink->GetInputPort("x")->OutputPort()) << "no port coupled";
        }
    }
}

TEST(HxModelController, TwoFeedsAreFoundAmongManyConnectionsOfLargeAndSmallModels)
{
    // A ring of blocks, each fed by the next one's output, plus one more connection into the middle
    // block: a copy of its coupling is accepted, one from another output refused. A large model
    // before a small one checks that nothing of the large model's check is left over.
    const struct
    {
        int blocks;
        bool copy;
    } cases[] = {{300, false}, {300, true}, {5, true}, {5, false}, {2, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.blocks) + (c.copy ? " copy" : " second output"));
        // Declared before the controller and so destroyed after it, because the blocks refer to
        // it.
        Log log;
        HxModelController controller;
        std::vector<LoggingBlock*> blocks;
        for (int i = 0; i < c.blocks; ++i)
        {
            // The block is handed over to the controller; the raw pointers are kept only to reach
            // its ports, and the test does not delete them.
            blocks.push_back(new LoggingBlock("B" + std::to_string(i), log));
            controller.AddModelBlock(*blocks.back());
        }
        // The remainder closes the ring: with 5 blocks, the input of B4 is fed by the output of
        // B0.
        for (int i = 0; i < c.blocks; ++i)
        {
            controller.AddModelConnection(
                HxModelConnection(&blocks[i]->X(), blocks[(i + 1) % c.blocks]->GetOutputPort("y")));
        }
        // With 5 blocks this gives 2 and 3. With 2 blocks it gives 1 and 0, so the second output
        // belongs to the same block B0 as the first. The check must therefore compare ports, not
        // just the blocks they belong to.
        const int middle = c.blocks / 2;
        const int next = (middle + 1) % c.blocks;
        // The additional connection either repeats the one from y of the next block, or brings p
        // of B0 to the same input.
        controller.AddModelConnection(HxModelConnection(
            &blocks[middle]->X(), blocks[c.copy ? next : 0]->GetOutputPort(c.copy ? "y" : "p")));
        const std::string error = ErrorOf([&] { controller.ConnectModel(); });
        if (c.copy)
        {
            EXPECT_EQ("none", error);
            EXPECT_EQ(blocks[next]->GetOutputPort("y"), blocks[middle]->X().OutputPort());
        }
        else
        {
            EXPECT_EQ("1002: Error in model coupling, input port connected to more than one output port:\n"
                      "Input port name: x\nInput port model block name: B" +
                          std::to_string(middle) +
                          "\nFirst output port name: y\nFirst output port model block name: B" +
                          std::to_string(next) +
                          "\nSecond output port name: p\nSecond output port model block name: B0",
                      error);
            // The check fails before any coupling, so not even the connection from the ring was
            // made.
            EXPECT_EQ(nullptr, blocks[middle]->X().OutputPort());
        }
    }
}

TEST(HxModelController, CouplingStopsAtTheFirstRefusedConnection)
{
    Log log;
    HxModelController controller;
    auto* a = new LoggingBlock("A", log);
    auto* b = new LoggingBlock("B", log);
    controller.AddModelBlock(*a);
    controller.AddModelBlock(*b);
    controller.AddModelConnection(HxModelConnection(&a->X(), b->GetOutputPort("y")));
    controller.AddModelConnection(HxModelConnection(&b->X(), a->GetOutputPort("p")));
    // Makes the port turn down its connection without giving a reason. It is the input of the
    // second connection, so the first one has already been made when coupling stops. Other than
    // with two feeds, such a refusal shows only while the ports are being coupled.
    b->X().refuse = true;
    int connected = 0;
    controller.m_ModelConnected.connect([&connected](const HxModelController&) { ++connected; });

    try
    {
        controller.ConnectModel();
        ADD_FAILURE() << "no error";
    }
    catch (const HxLandweaveSDKException& e)
    {
        EXPECT_EQ(1002, e.m_Code);
        EXPECT_EQ("ModelController", e.m_SourceFile);
        // Without a reason the message ends with the names.
        EXPECT_STREQ("Error in model coupling, connection could not be made:\nInput port name: x\n"
                     "Input port model block name: B\nOutput port name: p\nOutput port model block name: A",
                     e.what());
    }
    EXPECT_EQ(0, connected);
    EXPECT_EQ(b->GetOutputPort("y"), a->X().OutputPort()); // made before the failure: stays

    // Once accepted, coupling and re-coupling end with the signal.
    b->X().refuse = false;
    // Coupling may be repeated after a failure, even though the input of A is still attached from
    // the first attempt.
    controller.ConnectModel();
    EXPECT_EQ(a->GetOutputPort("p"), b->X().OutputPort());
    // Coupling again from scratch gives the same result and emits the signal once more, which
    // makes two.
    controller.ReconnectModel();
    EXPECT_EQ(2, connected);
    EXPECT_EQ(a->GetOutputPort("p"), b->X().OutputPort());

    // Errors of the signal's slots, such as the engine's coupling errors, reach the caller.
    controller.m_ModelConnected.connect(
        [](const HxModelController&)
        { throw HxLandweaveSDKException("SimulationEngine", 1, 1003, "Error in model block coupling."); });
    // The slot's exception arrives with its own code 1003 and its own text. The controller adds
    // nothing about connections, as the ports themselves were coupled.
    EXPECT_EQ("1003: Error in model block coupling.", ErrorOf([&] { controller.ConnectModel(); }));
}

TEST(HxModelController, PostOnReadBringsEveryBlockToTheStartInTreeOrder)
{
    Log log;
    HxModelController controller;
    auto* group = new HxCompositeModelBlock("Group");
    // Sits inside a composite that is added before B, so the order in the log follows the tree and
    // not just the top level.
    group->AddModelBlock(*new LoggingBlock("A", log, Monthly));
    controller.AddModelBlock(*group);
    auto* b = new LoggingBlock("B", log, Yearly);
    controller.AddModelBlock(*b);
    g_Progress.clear();
    controller.m_Progress.SetCallback(&RecordProgress);

    // One block goes through all three phases before the next one begins. The user interface comes
    // last, after the data was read. From 15 March, A with its monthly interval is taken back to 1
    // March, and B with its yearly one to 1 January.
    controller.PostOnRead(Start);
    EXPECT_EQ((Log{"A time lines 2010-Mar-01 00:00:00", "A read 2010-Mar-01 00:00:00", "A user interface",
                   "B time lines 2010-Jan-01 00:00:00", "B read 2010-Jan-01 00:00:00", "B user interface"}),
              log);
    // The first report has step 0 and the number of elementary blocks, so Group is not counted.
    // The one with 0/0 ends the progress.
    EXPECT_EQ((Log{"Reading data 0/2 ", "Reading data 1/2 A", "Reading data 2/2 B", "Reading data 0/0 "}),
              g_Progress);

    // The blocks are connected to the user interface: a value set there marks the model.
    EXPECT_FALSE(controller.IsUserInterfaceModified());
    // The interface port took over the parameter's value when the block was connected, before the
    // new value is set through it.
    EXPECT_EQ(1, b->Interface("p")->cached);
    b->Interface("p")->SetValue(9);
    EXPECT_TRUE(controller.IsUserInterfaceModified());
}

TEST(HxModelController, PostOnReadNamesTheBlockThatFailed)
{
    struct Case
    {
        LoggingBlock::Failure failure;
        int code;
        std::string message;
    };
    // A library exception keeps its code 2, and the other two get 1000. In each case the sentence
    // naming the block comes first and the original text, if there is one, follows on a new line.
    const Case cases[] = {
        {LoggingBlock::HxError, 2,
         "Error while reading data in model block 'B'.\nCannot open file 'data.asc'."},
        {LoggingBlock::StdError, 1000, "Error while reading data in model block 'B'.\ndisk full"},
        {LoggingBlock::OtherError, 1000, "Error while reading data in model block 'B'."},
    };
    for (const Case& c : cases)
    {
        Log log;
        HxModelController controller;
        controller.AddModelBlock(*new LoggingBlock("A", log));
        auto* b = new LoggingBlock("B", log);
        // B stands between two blocks that work, so the test sees both that A went before it and
        // that C is not started after it.
        b->failInPostOnRead = c.failure;
        controller.AddModelBlock(*b);
        controller.AddModelBlock(*new LoggingBlock("C", log));
        g_Progress.clear();
        controller.m_Progress.SetCallback(&RecordProgress);
        // Written out instead of using ErrorOf, because the type of the exception is checked here
        // as well as its code and message.
        try
        {
            controller.PostOnRead(Start);
            ADD_FAILURE() << "no error";
        }
        catch (const HxException& e)
        {
            EXPECT_EQ(c.code, e.m_Code);
            EXPECT_EQ(c.message, e.what());
            // An error of the core library keeps its type.
            EXPECT_EQ(c.failure == LoggingBlock::HxError,
                      dynamic_cast<const HxLandweaveLibException*>(&e) != nullptr);
        }
        // The closing report is sent on failure too, so a progress display is not left standing at
        // an unfinished step.
        EXPECT_EQ("Reading data 0/0 ", g_Progress.back());
        EXPECT_EQ("B read 2010-Jan-01 00:00:00", log.back()); // C is not reached
    }

    // A model without elementary blocks reports no steps and completes.
    HxModelController empty;
    g_Progress.clear();
    empty.m_Progress.SetCallback(&RecordProgress);
    empty.PostOnRead(Start);
    // The first 0/0 announces zero steps and the second one closes the progress, so the same line
    // appears twice.
    EXPECT_EQ((Log{"Reading data 0/0 ", "Reading data 0/0 "}), g_Progress);
}

TEST(HxModelController, UserInterfaceChangesAreTakenOverUnderTheInterfaceMutex)
{
    Log log;
    HxModelController controller;
    auto* a = new LoggingBlock("A", log);
    auto* b = new LoggingBlock("B", log);
    controller.AddModelBlock(*a);
    controller.AddModelBlock(*b);
    // Connects the interface ports to the controller. Without it, a value set in a port would not
    // mark the model as modified.
    controller.PostOnRead(Start);

    std::vector<std::string> needUpdate;
    std::vector<bool> mutexFree;
    controller.m_ModelBlockNeedsUpdate.connect(
        [&](HxElementaryModelBlock& block)
        {
            needUpdate.push_back(block.GetXmlID());
            // Another thread cannot take the mutex while the signal is emitted.
            std::thread probe(
                [&mutexFree]
                {
                    // The attempt has to come from another thread, since trying to lock a
                    // std::mutex that the same thread already holds is undefined.
                    const bool free = HxInterfacePortBase::m_Mutex.try_lock();
                    if (free)
                        HxInterfacePortBase::m_Mutex.unlock();
                    mutexFree.push_back(free);
                });
            // Joined inside the slot, so the probe runs while the signal is still being emitted,
            // and its result is in the list before the test reads it.
            probe.join();
        });

    b->Interface("p")->SetValue(7);
    EXPECT_TRUE(controller.IsUserInterfaceModified());
    controller.ProcessUIChanges();
    // Only a block that reports a change is announced. A was processed as well, but its value of 1
    // was not touched.
    EXPECT_EQ(std::vector<std::string>{"B"}, needUpdate);
    EXPECT_EQ(std::vector<bool>{false}, mutexFree);
    EXPECT_EQ(7, b->P().value);
    EXPECT_EQ(1, a->P().value);
    EXPECT_FALSE(controller.IsUserInterfaceModified());

    // Nothing pending: nothing emitted.
    controller.ProcessUIChanges();
    EXPECT_EQ(std::vector<std::string>{"B"}, needUpdate);

    // An error names the block, releases the mutex and leaves the modified flag set.
    controller.OnInterfacePortValueSet();
    // The flag was set by hand and no port has a new value, so what fails below is the block's
    // processing itself and not a value.
    a->failInProcessUIChanges = LoggingBlock::StdError;
    EXPECT_EQ("1000: Error while processing changes made in user interface for model block 'A'.\ndisk full",
              ErrorOf([&] { controller.ProcessUIChanges(); }));
    // An assertion that ends the test, because unlocking a mutex that could not be taken would be
    // undefined.
    ASSERT_TRUE(HxInterfacePortBase::m_Mutex.try_lock());
    HxInterfacePortBase::m_Mutex.unlock();
    EXPECT_TRUE(controller.IsUserInterfaceModified());
}

TEST(HxModelController, FindsPortsByPortNameThenBlockId)
{
    Log log;
    HxModelController controller;
    auto* group = new HxCompositeModelBlock("Group");
    auto* a = new LoggingBlock("A", log);
    group->AddModelBlock(*a);
    controller.AddModelBlock(*group);
    // Catches swapped arguments: with the block id taken for the port name, the lookup of "A" in
    // "y" would wrongly find the output y of A.
    auto* y = new LoggingBlock("y", log); // a block named like a port
    controller.AddModelBlock(*y);
    // The block of the same id inside Group comes earlier in the tree, because Group was added
    // first, and it is the one that must be found.
    auto* second = new LoggingBlock("A", log); // the first block of an id answers
    controller.AddModelBlock(*second);

    EXPECT_EQ(a->GetOutputPort("y"), controller.FindOutputPort("y", "A"));
    EXPECT_EQ(nullptr, controller.FindOutputPort("A", "y"));
    // The composite does not answer for the blocks inside it: A has an output y, but asking Group
    // for it gives null.
    EXPECT_EQ(nullptr, controller.FindOutputPort("y", "Group"));
    EXPECT_EQ(nullptr, controller.FindOutputPort("y", "Missing"));
    EXPECT_EQ(a->GetInterfacePort("p"), controller.FindInterfacePort("p", "A"));
    EXPECT_EQ(y->GetInterfacePort("p"), controller.FindInterfacePort("p", "y"));
    EXPECT_EQ(nullptr, controller.FindInterfacePort("y", "A")); // an output, not an interface port
}

TEST(HxModelController, ExchangesExternalFileNamesByBlock)
{
    Log log;
    HxModelController controller;
    auto* group = new HxCompositeModelBlock("Group");
    auto* a = new LoggingBlock("A", log);
    group->AddModelBlock(*a);
    controller.AddModelBlock(*group);
    auto* b = new LoggingBlock("B", log);
    controller.AddModelBlock(*b);
    a->P().files = HxFileNameCollection("map", HxFileName(std::string("/data/a.asc")));

    const std::map<std::string, HxFileNameCollection> files = controller.GetExternalFileNames();
    // The map is keyed by the id of the elementary block, so A stands there directly although it
    // is nested in Group. A block without files gets no entry, not an empty one.
    ASSERT_EQ(1u, files.size()); // B has none
    EXPECT_EQ("p_map", files.at("A").GetDescription(0));

    // Keys that name no elementary block are skipped; the modified flag is cleared.
    controller.OnInterfacePortValueSet();
    controller.SetExternalFileNames({{"A", files.at("A")}, {"Group", files.at("A")}, {"Z", files.at("A")}});
    // The single entry shows that the collection reached A alone. B is not called, since the map
    // has no key for it.
    EXPECT_EQ(Log{"A files 1"}, log);
    EXPECT_FALSE(controller.IsUserInterfaceModified());

    controller.OnInterfacePortValueSet();
    b->failInSetFiles = LoggingBlock::OtherError;
    EXPECT_EQ("1000: Cannot change file names in model block 'B'.",
              ErrorOf(
                  [&] {
                      controller.SetExternalFileNames({{"B", files.at("A")}});
                  }));
    // The flag is cleared even though B failed. This differs from ProcessUIChanges, which leaves
    // it set after an error.
    EXPECT_FALSE(controller.IsUserInterfaceModified());
}

TEST(HxModelController, BlocksAddedAtRunTimeAreCoupledAndConnectedToTheUserInterface)
{
    Log log;
    HxModelController controller;
    auto* a = new LoggingBlock("A", log);
    controller.AddModelBlock(*a);
    int connected = 0;
    controller.m_ModelConnected.connect([&connected](const HxModelController&) { ++connected; });

    auto* added = new LoggingBlock("New", log, Monthly);
    // The caller puts the new block and its connections into the controller first.
    // ModelBlocksAdded then couples the model and prepares the blocks in the list that it is
    // given.
    controller.AddModelBlock(*added);
    controller.AddModelConnection(HxModelConnection(&added->X(), a->GetOutputPort("y")));
    controller.ModelBlocksAdded({added}, Start);
    EXPECT_EQ(1, connected);
    EXPECT_EQ(a->GetOutputPort("y"), added->X().OutputPort());
    // There is no read entry: an added block gets its time lines and its user interface, but
    // PostOnRead is not called for it. A was there before and is not in the list, so it logs
    // nothing.
    EXPECT_EQ((Log{"New time lines 2010-Mar-01 00:00:00", "New user interface"}), log);

    added->failInInitialise = LoggingBlock::HxError;
    // The same block is passed again, this time with a failure. The message speaks of
    // initializing, which sets it apart from errors while reading data.
    EXPECT_EQ("2: Error while initializing model block 'New'.\nCannot open file 'data.asc'.",
              ErrorOf([&] { controller.ModelBlocksAdded({added}, Start); }));
}

TEST(HxModelController, WritingPreparesTheBlocksAndMapChangesReachTheSignal)
{
    Log log;
    HxModelController controller;
    auto* group = new HxCompositeModelBlock("Group");
    auto* a = new LoggingBlock("A", log);
    group->AddModelBlock(*a);
    controller.AddModelBlock(*group);
    controller.AddModelBlock(*new LoggingBlock("B", log));
    XmlDocument doc("model");
    controller.OnWrite(doc.Root());
    // Writing asks the elementary blocks of the whole tree to prepare, in tree order, including A
    // inside Group.
    EXPECT_EQ((Log{"A prepare writing", "B prepare writing"}), log);

    // A block that cannot prepare is named, as in every other call into the blocks.
    const struct
    {
        LoggingBlock::Failure failure;
        std::string error;
    } failures[] = {
        {LoggingBlock::HxError,
         "2: Error while preparing to save model block 'A'.\nCannot open file 'data.asc'."},
        {LoggingBlock::StdError, "1000: Error while preparing to save model block 'A'.\ndisk full"},
        {LoggingBlock::OtherError, "1000: Error while preparing to save model block 'A'."},
    };
    for (const auto& f : failures)
    {
        a->failInPreOnWrite = f.failure;
        // A fresh document for each round, so that whatever a failed attempt may have written has
        // no part in the next one.
        XmlDocument failed("model");
        EXPECT_EQ(f.error, ErrorOf([&] { controller.OnWrite(failed.Root()); }));
    }
    // Has to be switched off again, because the controller writes once more at the end of this
    // test.
    a->failInPreOnWrite = LoggingBlock::None;

    int updates = 0;
    controller.m_MapsUpdated.connect([&updates] { ++updates; });
    a->SetMaps({});
    EXPECT_EQ(0, updates); // nothing before, nothing after
    // Declared after the controller and so destroyed before it, while the block still holds an
    // element made from it. That is why the maps are taken out again before the test ends.
    const LandweaveLib::MapData::HxRasterMap<float> map(LandweaveLib::MapData::EInMemory);
    a->SetMaps({new HxRasterMapElement(map, HxMapElement::MapID("p"), "p", "", false, false, "")});
    // The change is made in a block inside Group, and the controller's signal still reports it,
    // once for the one call.
    EXPECT_EQ(1, updates);

    // The controller visits the maps of the whole tree.
    class Names : public HxMapVisitor
    {
    public:
        void Visit(HxNetworkMapElement&) override {}
        void Visit(HxRasterMapElement& element) override { names.push_back(element.GetDisplayName()); }
        std::vector<std::string> names;
    } visitor;
    // The visitor is given to the controller alone, and the display name it collects comes from A,
    // one level down.
    controller.TraverseMaps(visitor);
    EXPECT_EQ(std::vector<std::string>{"p"}, visitor.names);
    a->SetMaps({}); // before the map goes

    controller.SetShowAllMaps(false);
    // A new document without settings, so the controller has to create the element itself. The
    // switch is written as 0 when off, matching the 1 written for a model that never changed it.
    XmlDocument hidden("model");
    controller.OnWrite(hidden.Root());
    EXPECT_EQ("<modelSettings><ShowAllMaps>0</ShowAllMaps></modelSettings>",
              Serialise(FindChildElement(hidden.Root(), "modelSettings")));
}

} // namespace HxModelControllerTests
