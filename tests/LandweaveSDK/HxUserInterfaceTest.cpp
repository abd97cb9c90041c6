/*
 * Checks that the GuiSettings content is carried through a read and a write unchanged, whatever it
 * consists of. OnRead takes its own copy of the element's content, so the source document may be
 * destroyed before OnWrite puts that content into another document.
 */
#include "LandweaveSDK/HxUserInterface.h"

#include "LandweaveLib/HxXmlFile.h"
#include "LandweaveTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace HxUserInterfaceTests
{

namespace
{
using LandweaveTest::XmlDocument;

/// A parsed document whose root is the `GuiSettings` element.
std::unique_ptr<LandweaveLib::IO::HxXmlFile> Parse(const std::string& text)
{
    LandweaveTest::EnsureXmlPlatform();
    auto file = std::make_unique<LandweaveLib::IO::HxXmlFile>();
    std::string error;
    EXPECT_TRUE(file->OpenFileFromMemory(reinterpret_cast<const unsigned char*>(text.data()),
                                         static_cast<unsigned>(text.size()), &error))
        << error;
    return file;
}

// A non-empty `before` puts an Old element into the target first. It must be missing from the
// result, which shows that OnWrite replaces the content and does not append to it.
std::string Written(const HxUserInterface& ui, const std::string& before = std::string())
{
    XmlDocument target("GuiSettings");
    if (!before.empty())
        target.AddChild(target.Root(), "Old", before);
    EXPECT_TRUE(ui.OnWrite(target.Root()));
    return target.Serialise();
}
} // namespace

TEST(HxUserInterface, KeepsTheWholeContentOfGuiSettingsAndWritesItBack)
{
    // The cases cover double spaces, nested elements, a comment, a CDATA section and an empty
    // element; each must come back character by character.
    const char* const cases[] = {
        "<GuiSettings>plain text kept  as it is </GuiSettings>",
        ("<GuiSettings><ModelType>static</ModelType><StandardLayers><Layer name=\"a\"/></StandardLayers>"
         "</GuiSettings>"),
        "<GuiSettings>before<!--note--><x>1</x>after<![CDATA[<raw>]]></GuiSettings>",
        "<GuiSettings/>",
    };
    for (const char* text : cases)
    {
        HxUserInterface ui;
        {
            auto file = Parse(text);
            EXPECT_TRUE(ui.OnRead(file->GetRoot()));
        } // The source document is gone before the content is written.
        EXPECT_EQ(text, Written(ui, "replaced")) << text;
    }
}

TEST(HxUserInterface, WithoutElementKeepsNothing)
{
    HxUserInterface ui;
    auto file = Parse("<GuiSettings>old</GuiSettings>");
    ASSERT_TRUE(ui.OnRead(file->GetRoot()));
    // A null element counts as a successful read and clears what the earlier read had stored.
    EXPECT_TRUE(ui.OnRead(nullptr));
    EXPECT_EQ("<GuiSettings/>", Written(ui, "replaced"));
}

TEST(HxUserInterface, CopiesOwnTheirContent)
{
    auto file = Parse("<GuiSettings><a>1</a></GuiSettings>");
    auto original = std::make_unique<HxUserInterface>();
    original->OnRead(file->GetRoot());
    HxUserInterface copy(*original);
    HxUserInterface assigned;
    assigned = *original;
    // Destroying the source first shows that neither copy refers to its content.
    original.reset();
    EXPECT_EQ("<GuiSettings><a>1</a></GuiSettings>", Written(copy));
    EXPECT_EQ("<GuiSettings><a>1</a></GuiSettings>", Written(assigned));
    assigned = HxUserInterface();
    EXPECT_EQ("<GuiSettings/>", Written(assigned));
}

} // namespace HxUserInterfaceTests
