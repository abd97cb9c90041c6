/*
 * Drives the ancillary maps without their dialog: import, edit, rename, removal and the refusal to
 * open. After a change the tests compare the rows with the blocks in the model and with the
 * message boxes shown, and most then step the engine to see that it still computes the changed
 * model. Open comes first in each test, as it decides whether maps can be managed at all. Reading
 * Texts() also empties it, so a message left unread would turn up in a later check.
 */
#include "AncillaryMapsTestSupport.h"

namespace HxAncillaryMapsTests
{

TEST_F(AncillaryMapsTest, ImportsUnderABlockIdOfTheNameAndRefusesATakenName)
{
    ASSERT_TRUE(maps.Open());
    EXPECT_TRUE(maps.GetRows().empty());
    // Opening alone adds no composite to the model; it is there once a map has been imported.
    EXPECT_EQ(Composite(), nullptr);

    EXPECT_EQ(maps.Import("Land use 2000", HxFileName(dir.File("a.asc")), dir.File("Landuse.txt")),
              Outcome::Done);
    // The block's id has underscores for the spaces, while the row keeps the name as it was typed.
    EXPECT_EQ(Children(), (std::vector<std::string>{"Land_use_2000"}));
    ASSERT_EQ(maps.GetRows().size(), 1u);
    EXPECT_EQ(maps.GetRows().begin()->first, "Land use 2000");
    EXPECT_EQ(maps.GetRows().begin()->second, HxFileName(dir.File("a.asc")).GetDisplayName());
    auto* legend =
        dynamic_cast<LegendPort*>(controller.FindModelBlock("Land_use_2000")->GetInterfacePort("Legend"));
    ASSERT_NE(legend, nullptr);
    // The port holds only the bare legend name: the folder and the ".txt" of the path given to
    // Import are gone.
    EXPECT_EQ(legend->GetValue(), "Landuse");

    // Another dialog finds the map again.
    HxAncillaryMaps again(controller, engine, retired);
    // The second object shares only the controller, the engine and the retired list with the
    // first, so its rows have to come from the model.
    ASSERT_TRUE(again.Open());
    EXPECT_EQ(again.GetRows(), maps.GetRows());

    // AskAgain stands for a name the user can correct, unlike Failed below for a file that cannot
    // be read.
    EXPECT_EQ(maps.Import("Land use 2000", HxFileName(dir.File("b.asc")), "x.txt"), Outcome::AskAgain);
    EXPECT_EQ(
        Texts(),
        (std::vector<std::string>{
            "A model block with the name 'Land use 2000' already exists.\nPlease enter another name."}));
    // A name of any block of the model is taken.
    EXPECT_EQ(maps.Import("Land use", HxFileName(dir.File("b.asc")), "x.txt"), Outcome::AskAgain);
    // Drops the message about "Land use", so that the count below sees only the one about the
    // missing file.
    Texts();

    // A map that cannot be read adds nothing.
    EXPECT_EQ(maps.Import("Missing", HxFileName(dir.File("missing.asc")), "x.txt"), Outcome::Failed);
    EXPECT_EQ(Texts().size(), 1u);
    // The failed import must not leave a half-made block behind, neither in the model nor in the
    // rows.
    EXPECT_EQ(Children(), (std::vector<std::string>{"Land_use_2000"}));
    EXPECT_EQ(maps.GetRows().size(), 1u);

    // One step is one year, so reaching 2011 shows that the engine still runs after the refused
    // and failed imports.
    engine.Step(controller);
    EXPECT_EQ(engine.GetSimulationTime(), Year(2011));
}

TEST_F(AncillaryMapsTest, EditsChangeOnlyWhatChangedAndARenameReplacesTheBlock)
{
    ASSERT_TRUE(maps.Open());
    ASSERT_EQ(maps.Import("Soil", HxFileName(dir.File("a.asc")), "/legends/Soil.txt"), Outcome::Done);
    HxModelBlock* soil = controller.FindModelBlock("Soil");
    auto* map = dynamic_cast<FloatMapPort*>(soil->GetInterfacePort("RasterMap"));
    auto* legend = dynamic_cast<LegendPort*>(soil->GetInterfacePort("Legend"));
    ASSERT_NE(map, nullptr);
    ASSERT_NE(legend, nullptr);
    // One counter serves both ports, so it shows how many of the two values were set anew.
    int changes = 0;
    map->m_CachedValueChanged.connect([&] { ++changes; });
    legend->m_CachedValueChanged.connect([&] { ++changes; });

    std::string file, legendFile;
    ASSERT_TRUE(maps.GetProperties("Soil", file, legendFile));
    EXPECT_EQ(file, HxFileName(dir.File("a.asc")).GetDisplayName());
    // Only the file name is compared: the port keeps just "Soil", so the folder "/legends" of the
    // import cannot be recovered from it.
    EXPECT_EQ(boost::filesystem::path(legendFile).filename().string(), "Soil.txt");
    // Without a legends folder the search for one said so.
    Texts();

    // The map is the same and the legend's bare name is still "Soil" although its folder differs,
    // so neither port may signal a change.
    EXPECT_EQ(maps.Edit("Soil", "Soil", HxFileName(dir.File("a.asc")), "/elsewhere/Soil.txt"), Outcome::Done);
    EXPECT_EQ(changes, 0);
    // Legend names compare case-sensitively, as their files do.
    EXPECT_EQ(maps.Edit("Soil", "Soil", HxFileName(dir.File("b.asc")), "/legends/soil.txt"), Outcome::Done);
    // One change comes from the map, a.asc to b.asc, and one from the legend, "Soil" to "soil".
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(map->GetValue().GetFileName() == HxFileName(dir.File("b.asc")));
    EXPECT_EQ(legend->GetValue(), "soil");
    EXPECT_EQ(maps.GetRows().at("Soil"), HxFileName(dir.File("b.asc")).GetDisplayName());

    // A rename onto a used name is refused.
    EXPECT_EQ(maps.Edit("Soil", "Land use", HxFileName(dir.File("a.asc")), "Soil.txt"), Outcome::AskAgain);
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "A model block with name 'Land use' already exists. Please enter another name."}));

    // A rename replaces the block; the engine computes the new one and never the deleted one.
    EXPECT_EQ(maps.Edit("Soil", "Soil type", HxFileName(dir.File("a.asc")), "Types.txt"), Outcome::Done);
    // The pointers soil, map and legend belong to the replaced block and must not be used from
    // here on.
    EXPECT_EQ(Children(), (std::vector<std::string>{"Soil_type"}));
    EXPECT_EQ(controller.FindModelBlock("Soil"), nullptr);
    EXPECT_EQ(maps.GetRows().count("Soil"), 0u);
    EXPECT_EQ(maps.GetRows().count("Soil type"), 1u);
    EXPECT_TRUE(retired.empty());
    // These are the first steps of this test, so two of them end in 2012. The second shows that
    // the new block also survives a further pass.
    engine.Step(controller);
    engine.Step(controller);
    EXPECT_EQ(engine.GetSimulationTime(), Year(2012));
}

TEST_F(AncillaryMapsTest, RemovingAsksFirstAndLeavesAnEmptyComposite)
{
    ASSERT_TRUE(maps.Open());
    ASSERT_EQ(maps.Import("One", HxFileName(dir.File("a.asc")), "L.txt"), Outcome::Done);
    ASSERT_EQ(maps.Import("Two maps", HxFileName(dir.File("b.asc")), "L.txt"), Outcome::Done);

    // An empty selection ends with a hint and never reaches the question.
    EXPECT_FALSE(maps.Remove({}));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Please select the maps you would like to remove."}));

    // The answer has to be scripted before the call that shows the box.
    boxes.Answer(LandweaveLib::UI::IDNO);
    EXPECT_FALSE(maps.Remove({"One", "Two maps"}));
    // One question covers the whole selection, with a line for each map in the order given.
    EXPECT_EQ(Texts(), (std::vector<std::string>{
                           "Are you sure you would like to remove the following maps?\n- One\n- Two maps"}));
    EXPECT_EQ(Children().size(), 2u);

    boxes.Answer(LandweaveLib::UI::IDYES);
    EXPECT_TRUE(maps.Remove({"One", "Two maps"}));
    // The composite stays in the model without children, unlike before a first import, when there
    // is none; the step below shows that the engine copes with it empty.
    ASSERT_NE(Composite(), nullptr);
    EXPECT_TRUE(Children().empty());
    EXPECT_TRUE(maps.GetRows().empty());
    EXPECT_TRUE(retired.empty());
    engine.Step(controller);
    EXPECT_EQ(engine.GetSimulationTime(), Year(2011));
}

TEST_F(AncillaryMapsTest, ANonCompositeBlockOfThatNameIsRefused)
{
    // The block has to be in the model before Open, which is where the clash is found. Its name is
    // given with an underscore, but the message shows it with a space.
    controller.AddModelBlock(*new AnimationTest::MapBlock(dir.File("l.txt"), "Ancillary_maps"));
    EXPECT_FALSE(maps.Open());
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"Cannot manage ancillary maps, due to non-composite model block "
                                        "with the name 'Ancillary maps'."}));
}

} // namespace HxAncillaryMapsTests
