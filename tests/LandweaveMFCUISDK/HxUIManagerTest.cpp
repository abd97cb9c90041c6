/*
 * Checks what a UI manager keeps between reading and writing its settings, and how its registries
 * of windows, layer windows and block names answer. The settings tests build a small XML document,
 * pass its root to OnRead and compare what OnWrite puts into a fresh document. The registry tests
 * use factories that return no window, so no frame has to be created. Cleanup comes last there,
 * because it deletes the layer-window factories while the registered names stay taken.
 */
#include "LandweaveMFCUISDK/HxUIManager.h"

#include "LandweaveMFCUISDK/LayerViewer/HxCreateLayerWindow.h"
#include "LandweaveMFCUISDK/LayerViewer/HxStandardLayerManager.h"

#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace HxUIManagerTests
{
using LandweaveTest::XmlDocument;

namespace
{

/// The `GuiSettings` element of a document holding `content` (elements only).
std::string Written(const HxUIManager& manager)
{
    XmlDocument target("GuiSettings");
    // A failed write is reported without stopping, so the caller still gets the text for its own
    // comparison.
    EXPECT_TRUE(manager.OnWrite(target.Root()));
    return target.Serialise();
}

} // namespace

TEST(HxUIManager, ModelTypeIsReadFromItsTextAndWrittenOnlyForStaticModels)
{
    LandweaveTest::EnsureXmlPlatform();
    struct Case
    {
        const char* text; // null: no "ModelType" element
        LandweaveSDK::HxModelType before;
        LandweaveSDK::HxModelType expected;
    };
    // Without the element the type becomes dynamic even if it was static before. Upper and lower
    // case are treated alike, but the trailing space in "static " makes it an unknown text, which
    // leaves the earlier type in place.
    const Case cases[] = {
        {nullptr, LandweaveSDK::Static, LandweaveSDK::Dynamic},
        {"STATIC", LandweaveSDK::Dynamic, LandweaveSDK::Static},
        {"Dynamic", LandweaveSDK::Static, LandweaveSDK::Dynamic},
        {"static ", LandweaveSDK::Dynamic, LandweaveSDK::Dynamic}, // other texts change nothing
        {"", LandweaveSDK::Static, LandweaveSDK::Static},
        {"steady", LandweaveSDK::Static, LandweaveSDK::Static},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text != nullptr ? c.text : "no element");
        HxUIManager manager;
        manager.SetModelType(c.before);
        XmlDocument source("GuiSettings");
        if (c.text != nullptr)
        {
            // An empty text becomes an element without content, which is a different case from
            // having no element at all.
            if (*c.text != '\0')
                source.AddChild(source.Root(), "ModelType", std::string(c.text));
            else
                source.AddChild(source.Root(), "ModelType");
        }
        // Reading succeeds for unknown texts as well; they are ignored and not reported as an
        // error.
        EXPECT_TRUE(manager.OnRead(source.Root()));
        EXPECT_EQ(c.expected, manager.GetModelType());
        const std::string written = Written(manager);
        EXPECT_EQ(c.expected == LandweaveSDK::Static, written.find("<ModelType>static</ModelType>") != std::string::npos)
            << written;
        // A dynamic model writes no trace of the element. That fits the reading side, where a
        // document without it yields a dynamic model.
        EXPECT_EQ(c.expected == LandweaveSDK::Static, written.find("ModelType") != std::string::npos) << written;
    }
}

TEST(HxUIManager, StandardLayersComeBackThroughReadAndWrite)
{
    LandweaveTest::EnsureXmlPlatform();
    XmlDocument source("GuiSettings", "/data/project.xml");
    HxStandardLayer roads;
    roads.m_GroupNames = {"Base"};
    roads.m_Name = "Roads";
    roads.m_File = LandweaveLib::File::HxFileName("/data/roads.shp");
    // The input is written by a layer manager of its own, so the test follows the format that this
    // class produces.
    HxStandardLayerManager written;
    written.Add(roads);
    ASSERT_TRUE(written.OnWrite(source.Root()));
    // An element the manager doesn't know; the exact comparison below shows that it is not carried
    // over into the output.
    source.AddChild(source.Root(), "Other", std::string("not kept"));

    HxUIManager manager;
    ASSERT_TRUE(manager.OnRead(source.Root()));
    ASSERT_EQ(1u, manager.GetStandardLayerManager().GetEntries().size());
    // The test sets just the group, the name and the file. The other elements show the defaults of
    // a layer: empty legend and field, polygons not filled, visible at the start and not in the
    // tool tip.
    const std::string expected =
        "<GuiSettings><StandardLayers><elem><GroupNames><vector><elem>Base</elem></vector>"
        "</GroupNames><Name>Roads</Name><File>/data/roads.shp</File><Legend/><Field/>"
        "<FillPolygons>0</FillPolygons><InitiallyVisible>1</InitiallyVisible>"
        "<IncludeInToolTip>0</IncludeInToolTip></elem></StandardLayers></GuiSettings>";
    EXPECT_EQ(expected, Written(manager));

    // Settings without standard layers add none and keep those read before.
    XmlDocument empty("GuiSettings");
    ASSERT_TRUE(manager.OnRead(empty.Root()));
    EXPECT_EQ(expected, Written(manager));
    // The layer's name serves as the description of its file, at the same index.
    EXPECT_EQ("Roads", manager.GetExternalFileNames().at("Standard layers").GetDescription(0));
}

TEST(HxUIManager, ExternalFilesAreOnlyThoseOfTheStandardLayers)
{
    HxUIManager manager;
    // The entry for the standard layers is present even when there are none; it then counts 0
    // files.
    const auto files = manager.GetExternalFileNames();
    ASSERT_EQ(1u, files.size());
    EXPECT_EQ("Standard layers", files.begin()->first);
    EXPECT_EQ(0, files.begin()->second.GetCount());
    // Neither an unknown group nor an empty map of groups disturbs the standard layers or raises
    // an error.
    manager.SetExternalFileNames({{"Other", LandweaveLib::File::HxFileNameCollection("x", "x.tif")}});
    manager.SetExternalFileNames({});
    EXPECT_EQ(0, manager.GetExternalFileNames().at("Standard layers").GetCount());
}

TEST(HxUIManager, ModelBlockNamesAnswerTheEmptyTextForUnknownNames)
{
    HxUIManager manager;
    HxUIManager::HxModelBlockNames& names = manager.GetModelBlockNames();
    names.AddModelBlock("landuse", "Land use");
    // Adding a name again replaces its text.
    names.AddModelBlock("landuse", "Land use model");
    // Goes through a const reference so that the lookup is the one that cannot insert.
    const HxUIManager::HxModelBlockNames& constNames = names;
    EXPECT_EQ("Land use model", constNames["landuse"]);
    EXPECT_EQ("", constNames["unknown"]);
    EXPECT_EQ(&constNames["unknown"], &constNames["other"]); // nothing inserted
}

TEST(HxUIManager, RegistryKeepsTheFirstFactoryAndAnswersNullForUnknownNames)
{
    HxUIManager manager;
    // Records which factory ran and with which name, since both return null and could not be told
    // apart by their result.
    std::vector<std::string> calls;
    EXPECT_TRUE(manager.AddWindow("Parameters",
                                  [&calls](std::string name) -> wxMDIChildFrame*
                                  {
                                      calls.push_back("first " + name);
                                      return nullptr;
                                  }));
    EXPECT_FALSE(manager.AddWindow("Parameters",
                                   [&calls](std::string name) -> wxMDIChildFrame*
                                   {
                                       calls.push_back("second " + name);
                                       return nullptr;
                                   }));
    EXPECT_EQ(nullptr, manager.ShowWindow("Parameters")); // a factory without window: nothing recorded
    EXPECT_EQ(nullptr, manager.ShowWindow("Parameters"));
    // A null window is not remembered, so the second request asks the factory again. The refused
    // factory was not called at all.
    EXPECT_EQ((std::vector<std::string>{"first Parameters", "first Parameters"}), calls);
    EXPECT_EQ(nullptr, manager.GetWindow("Parameters"));
    EXPECT_EQ(nullptr, manager.ShowWindow("Unknown"));
    EXPECT_EQ(nullptr, manager.GetWindow("Unknown"));

    // Layer-window factories: the first of a name stays, and its window is registered under
    // "LayerWindow" + name.
    auto* landUse = new HxCreateLayerWindow("Land use");
    // On the stack because the manager refuses it and so does not take it over. The accepted
    // factory is on the heap, since Cleanup deletes it.
    HxCreateLayerWindow second("Second");
    EXPECT_TRUE(manager.AddLayerWindow("Land use", landUse));
    EXPECT_FALSE(manager.AddLayerWindow("Land use", &second));
    EXPECT_EQ(landUse, manager.GetLayerWindow("Land use"));
    EXPECT_EQ(nullptr, manager.GetLayerWindow("Unknown"));
    // The accepted layer window already occupies this name, "LayerWindow" followed by "Land use",
    // in the common registry.
    EXPECT_FALSE(manager.AddWindow("LayerWindowLand use", [](std::string) { return nullptr; }));
    EXPECT_EQ(nullptr, manager.ShowLayerWindow("Land use")); // no layers: no window

    // Cleanup deletes the factories (the sanitizer sees a leak otherwise) and keeps the registry.
    manager.Cleanup();
    EXPECT_EQ(nullptr, manager.GetLayerWindow("Land use"));
    // Still refused after Cleanup: the name stays taken although the factories of the layer
    // windows are gone.
    EXPECT_FALSE(manager.AddWindow("Parameters", [](std::string) { return nullptr; }));
}

} // namespace HxUIManagerTests
