/*
 * Checks the plug-in's exported functions without a frame or any window on the display.
 * ConstructManager, ReadManager and WriteManager take the manager as an argument, so they run
 * against a recording subclass that can be told to throw. Construct, OnRead, OnWrite and Destruct
 * work on the one HxParceliaUIManager instance, whose state carries over from test to test. Each
 * test that calls Construct therefore ends with Destruct, while its controller and settings still
 * exist.
 */
#include "ParceliaUIExports.h"

#include "HxParceliaUIManager.h"
#include "LandweaveMFCUISDK/HxSettings.h"
#include "LandweaveTestSupport.h"
#include "ParceliaUITestBlock.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <vector>

namespace ParceliaUIExportsTests
{

using LandweaveTest::XmlDocument;
using Parcelia::HxParceliaUIManager;

namespace
{

/// A manager that records what was set when `InitUI` ran and can be told to fail.
class RecordingManager : public HxUIManager
{
public:
    void InitUI() override
    {
        // The base class runs first, then the getters are read, so the record shows what the
        // manager held by the time InitUI was called.
        HxUIManager::InitUI();
        seen = {GetMDIFrameWnd() == nullptr, GetModelController(), GetSettings()};
        ++initialised;
    }
    bool OnRead(const xercesc::DOMElement* element) override
    {
        if (fail)
            throw std::runtime_error("read");
        return HxUIManager::OnRead(element);
    }
    bool OnWrite(xercesc::DOMElement* element) const override
    {
        // An int passes by every handler for std::exception, so WriteManager can answer false here
        // only by catching everything.
        if (fail)
            throw 7; // not even a standard exception
        return HxUIManager::OnWrite(element);
    }

    // Filled by position in InitUI, so the order of the members matters. The empty braces start
    // noFrame as false, which makes the test's check for true fail if InitUI never ran.
    struct Seen
    {
        bool noFrame;
        HxModelController* controller;
        HxSettings* settings;
    } seen{};
    int initialised = 0;
    bool fail = false;
};

} // namespace

TEST(ParceliaUIExports, ConstructSetsFrameControllerAndSettingsBeforeInitUI)
{
    RecordingManager manager;
    HxModelController controller;
    HxSettings settings;
    EXPECT_EQ(&manager, Parcelia::ConstructManager(manager, nullptr, &controller, &settings));
    EXPECT_EQ(1, manager.initialised);
    EXPECT_TRUE(manager.seen.noFrame);
    EXPECT_EQ(&controller, manager.seen.controller);
    EXPECT_EQ(&settings, manager.seen.settings);
    // Called while both objects are alive: controller and settings are declared after the manager
    // and so are destroyed before it.
    manager.Cleanup();
}

TEST(ParceliaUIExports, ReadAndWriteAnswerFalseWhenTheManagerThrows)
{
    LandweaveTest::EnsureXmlPlatform();
    RecordingManager manager;
    XmlDocument document("GuiSettings");
    // Both calls succeed first, which shows that the two false answers below come from the
    // exceptions and not from the document.
    EXPECT_TRUE(Parcelia::ReadManager(manager, document.Root()));
    EXPECT_TRUE(Parcelia::WriteManager(manager, document.Root()));
    manager.fail = true;
    EXPECT_FALSE(Parcelia::ReadManager(manager, document.Root()));
    EXPECT_FALSE(Parcelia::WriteManager(manager, document.Root()));
}

TEST(ParceliaUIExports, WriteAlwaysStoresAStaticModelTypeAlsoForAProjectReadWithoutOne)
{
    LandweaveTest::EnsureXmlPlatform();
    for (const char* stored : {"", "dynamic", "static"})
    {
        // An empty string means that the project gets no ModelType element at all, not an empty
        // one.
        XmlDocument source("GuiSettings");
        if (*stored != '\0')
            source.AddChild(source.Root(), "ModelType", stored);
        ASSERT_TRUE(OnRead(source.Root())) << stored;
        // The target starts without a ModelType, so the element found in it can only come from
        // OnWrite.
        XmlDocument target("GuiSettings");
        ASSERT_TRUE(OnWrite(target.Root()));
        EXPECT_NE(std::string::npos, target.Serialise().find("<ModelType>static</ModelType>")) << stored;
    }
}

TEST(ParceliaUIExports, EachConstructBindsTheFinalMapOfItsProjectAndDestructCleansUp)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    LandweaveTest::TempDir folder;
    HxSettings settings;
    HxModelController first;
    auto* firstBlock = new ParceliaUITest::PortBlock;
    first.AddModelBlock(*firstBlock);

    HxUIManager* manager = Construct(nullptr, &first, &settings);
    ASSERT_EQ(&HxParceliaUIManager::Instance(), manager);
    auto& parcelia = HxParceliaUIManager::Instance();
    EXPECT_EQ(&first, parcelia.GetModelController());
    EXPECT_EQ(&settings, parcelia.GetSettings());
    EXPECT_EQ("ParceliaModelBlock", parcelia.GetModelBlockNames()["ParceliaModelBlock"]);
    EXPECT_EQ(0x00F7E388u, parcelia.m_HighlightColour);
    // No frame, no main window.
    EXPECT_EQ(nullptr, parcelia.GetWindow("MainWindow"));
    // The port is looked up by name and by the block id "Parcelia", which is PortBlock's default
    // id.
    EXPECT_EQ(first.FindOutputPort("FinalLandUseMapFilename", "Parcelia"),
              parcelia.GetFinalMapWatcher().GetPort().m_Port);
    Destruct();

    // The next project: the watcher follows it, the first one no longer reaches it.
    HxModelController second;
    auto* secondBlock = new ParceliaUITest::PortBlock;
    second.AddModelBlock(*secondBlock);
    Construct(nullptr, &second, &settings);
    // The first block's map name changes only after Destruct, and neither file is ever written to
    // the folder.
    firstBlock->finalMap.GetValue() = LandweaveLib::File::HxFileName(folder.File("first.asc"));
    secondBlock->finalMap.GetValue() = LandweaveLib::File::HxFileName(folder.File("second.asc"));
    const auto time = boost::posix_time::ptime(boost::gregorian::date(2010, 1, 1));
    first.m_UIRunDone.emit(time, true);
    second.m_UIRunDone.emit(time, true);
    // Both controllers report a finished run, but only the second is bound. A link left on the
    // first would make this two boxes.
    ASSERT_EQ(1u, boxes.boxes.size());
    EXPECT_EQ(Parcelia::HxFinalMapWatcher::FailedMessage, boxes.boxes[0].text);
    Destruct();
    Construct(nullptr, nullptr, nullptr);
    Destruct();
}

// The manager outlives the project it served: after "Destruct" nothing of the plug-in is linked to
// the model or its controller any more, which the host may then unload the plug-in before or after.
TEST(ParceliaUIExports, DestructLeavesNoLinkOfThePlugInOnTheModel)
{
    HxSettings settings;
    HxModelController controller;
    controller.AddModelBlock(*new ParceliaUITest::PortBlock);
    HxOutputPortBase* port = controller.FindOutputPort("FinalLandUseMapFilename", "Parcelia");
    ASSERT_NE(nullptr, port);
    // Counts the slots on each signal the plug-in may connect to; it is called before Construct,
    // after it and after Destruct.
    const auto links = [&]
    {
        return std::vector<std::size_t>{port->m_Destroyed.size(),       port->m_ValueChanged.size(),
                                        controller.m_UIStepDone.size(), controller.m_UIRunDone.size(),
                                        controller.m_StepDone.size(),   controller.m_MapsUpdated.size()};
    };
    const std::vector<std::size_t> before = links();
    Construct(nullptr, &controller, &settings);
    // At least one count has to change here, or the comparison after Destruct would pass without
    // any link having been made.
    EXPECT_NE(before, links());
    Destruct();
    EXPECT_EQ(before, links());
    EXPECT_EQ(nullptr, HxParceliaUIManager::Instance().GetFinalMapWatcher().GetPort().m_Port);
}

// The project's folder, where the sample's file prompt starts, is the folder of the project file the
// settings were last read from or written to; a closed project leaves none.
TEST(ParceliaUIExports, TheManagerKnowsTheFolderOfTheOpenProjectFile)
{
    LandweaveTest::EnsureXmlPlatform();
    auto& parcelia = HxParceliaUIManager::Instance();
    Construct(nullptr, nullptr, nullptr);
    EXPECT_EQ("", HxParceliaUIManager::ProjectFolderOf(&parcelia));
    // The second argument is the document's path; the folder is what precedes the last slash, here
    // "/projects/valley".
    XmlDocument opened("GuiSettings", "/projects/valley/land-systems.weaveproj");
    ASSERT_TRUE(OnRead(opened.Root()));
    EXPECT_EQ("/projects/valley", HxParceliaUIManager::ProjectFolderOf(&parcelia));
    XmlDocument saved("GuiSettings", "/exports/valley copy/land-systems.weaveproj");
    ASSERT_TRUE(OnWrite(saved.Root()));
    EXPECT_EQ("/exports/valley copy", HxParceliaUIManager::ProjectFolderOf(&parcelia));
    // A manager of another class has no project folder to give, so the answer is empty even while
    // the plug-in's own manager has one.
    RecordingManager other;
    EXPECT_EQ("", HxParceliaUIManager::ProjectFolderOf(&other));
    Destruct();
    EXPECT_EQ("", HxParceliaUIManager::ProjectFolderOf(&parcelia));
}

} // namespace ParceliaUIExportsTests
