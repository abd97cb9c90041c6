// The map log's settings dialog without its window: which buttons take input, the checks of the
// action buttons in their order with their texts and focus, and what is stored.

#include "HxLogSettingsPresenter.h"

#include "LandweaveTestSupport.h"

#include "LandweaveLib/HxMessageBox.h"

#include <boost/date_time/gregorian/gregorian.hpp>

#include <gtest/gtest.h>

namespace HxLogSettingsPresenterTests
{

using boost::posix_time::ptime;
using LogP = HxLogSettingsPresenter;
using LogMapID = HxMapElement::MapID;

namespace
{
// Gives midnight on 1 January of `year`, since a ptime built from a date alone has no time of day.
// The Gregorian date takes an unsigned short, hence the cast, and its constructor throws on a year
// outside its supported range.
ptime LogYear(int year)
{
    return ptime(boost::gregorian::date(static_cast<unsigned short>(year), 1, 1));
}

// Passes every check that TurnOn makes, so a case that changes one field sees just that field
// refused. Two of the three ticked items share a block text, which is why storing them gives two
// blocks.
LogP::Input CompleteInput()
{
    LogP::Input input;
    input.logFile = "/logs/maps.log";
    input.simulationName = "run 1";
    input.timeFormat = 2;
    input.turnOffAfterLastMoment = false;
    input.ticked = {{"Land use model", LogMapID("LandUse"), "Land use"},
                    {"Land use model", LogMapID("Suitability", 2), "Suitability"},
                    {"Region", LogMapID("RegionMap"), "Regions"}};
    return input;
}
} // namespace

TEST(LogSettingsPresenter, TheActionButtonsFollowWhetherLoggingIsOn)
{
    HxXvcLogMapVisitor::Settings settings;
    const LogP off(settings, false);
    EXPECT_EQ(off.GetAction(), LogP::LoggingOff);
    EXPECT_TRUE(off.IsTurnOnEnabled());
    EXPECT_FALSE(off.IsTurnOffEnabled());
    EXPECT_FALSE(off.IsSaveEnabled());
    const LogP on(settings, true);
    EXPECT_EQ(on.GetAction(), LogP::LoggingOn);
    EXPECT_FALSE(on.IsTurnOnEnabled());
    EXPECT_TRUE(on.IsTurnOffEnabled());
    EXPECT_TRUE(on.IsSaveEnabled());
}

// Each row builds a fresh presenter and presses TurnOn once. The order shows where two things are
// missing at the same time: no moments with no log file asks about the moments, and no file with
// no name asks for the file. Missing moments or maps bring a question whose OK ends the dialog
// with logging off; a bad file or name is a refusal that sets the focus.
TEST(LogSettingsPresenter, TurningOnChecksInOrderAndStaysOpenOnARefusal)
{
    struct Case
    {
        const char* what;
        bool moments;
        LogP::Input input;
        int answer; // for a question; 0 for none
        bool ends;
        int action;
        LogP::Focus focus;
        // Null when no box may come; such a row is tested for an empty box list, as a null pointer
        // cannot be compared with a string.
        const char* text;
    };
    auto with = [](auto change)
    {
        LogP::Input input = CompleteInput();
        change(input);
        return input;
    };
    const LogP::Input noFile = with([](LogP::Input& i) { i.logFile.clear(); });
    const LogP::Input noName = with([](LogP::Input& i) { i.simulationName.clear(); });
    const LogP::Input noMaps = with([](LogP::Input& i) { i.ticked.clear(); });
    const char* noMoments = "You have selected no log moments.\nLogging will be turned off.";
    const char* noItems = "No items have been selected to be logged.\nLogging will be turned off.";
    const char* leaves = "A simulation name cannot contain '/', '\\' or '..'.";
    const std::vector<Case> cases{
        {"no moment, OK", false, noFile, LandweaveLib::UI::IDOK, true, LogP::LoggingOff, LogP::NoFocus,
         noMoments},
        {"no moment, Cancel", false, CompleteInput(), LandweaveLib::UI::IDCANCEL, false, LogP::LoggingOff,
         LogP::NoFocus, noMoments},
        {"no log file", true, noFile, 0, false, LogP::LoggingOff, LogP::LogFileFocus,
         "Please choose a log file."},
        {"no log file before no name", true,
         with([](LogP::Input& i) { i.logFile.clear(), i.simulationName.clear(); }), 0, false,
         LogP::LoggingOff, LogP::LogFileFocus, "Please choose a log file."},
        {"no name", true, noName, 0, false, LogP::LoggingOff, LogP::SimulationNameFocus,
         "Please enter a simulation name."},
        {"a name with /", true, with([](LogP::Input& i) { i.simulationName = "a/b"; }), 0, false,
         LogP::LoggingOff, LogP::SimulationNameFocus, leaves},
        {"a name with \\", true, with([](LogP::Input& i) { i.simulationName = "a\\b"; }), 0, false,
         LogP::LoggingOff, LogP::SimulationNameFocus, leaves},
        {"a name with ..", true, with([](LogP::Input& i) { i.simulationName = ".."; }), 0, false,
         LogP::LoggingOff, LogP::SimulationNameFocus, leaves},
        {"no map, OK", true, noMaps, LandweaveLib::UI::IDOK, true, LogP::LoggingOff, LogP::NoFocus, noItems},
        {"no map, Cancel", true, noMaps, LandweaveLib::UI::IDCANCEL, false, LogP::LoggingOff, LogP::NoFocus,
         noItems},
        {"all there", true, CompleteInput(), 0, true, LogP::LoggingOn, LogP::NoFocus, nullptr},
    };
    for (const Case& c : cases)
    {
        LandweaveTest::ScriptedMessageBoxes boxes;
        if (c.answer != 0)
            boxes.Answer(c.answer);
        HxXvcLogMapVisitor::Settings settings;
        // A name that no input holds, so that a store is told apart from no store. After "no
        // moment, OK" the empty name of the input is stored, and after a refusal this one is still
        // there.
        settings.logFile = "/kept.log";
        LogP presenter(settings, false);
        if (c.moments)
            presenter.Moments().insert(LogYear(2010));
        LogP::Focus focus = LogP::NoFocus;
        EXPECT_EQ(presenter.Press(LogP::TurnOn, c.input, focus), c.ends) << c.what;
        EXPECT_EQ(presenter.GetAction(), c.action) << c.what;
        EXPECT_EQ(focus, c.focus) << c.what;
        if (c.text == nullptr)
            EXPECT_TRUE(boxes.boxes.empty()) << c.what;
        else
        {
            ASSERT_EQ(boxes.boxes.size(), 1u) << c.what;
            EXPECT_EQ(boxes.boxes[0].text, c.text) << c.what;
        }
        // Nothing is stored while the dialog stays open.
        EXPECT_EQ(settings.logFile, c.ends ? c.input.logFile : "/kept.log") << c.what;
    }
}

// The presenter writes into the caller's settings, so they must outlive it. Map keys are block
// texts with the blanks turned into underscores: "Land use model" is stored as "Land_use_model".
TEST(LogSettingsPresenter, StoringRebuildsTheMapsFromTheTickedItemsUnderTheirBlocks)
{
    LandweaveTest::ScriptedMessageBoxes boxes;
    HxXvcLogMapVisitor::Settings settings;
    settings.maps["Old_block"] = {LogMapID("Gone")};
    // Given out of order, with 2011 added later through the presenter; the stored list comes back
    // sorted.
    settings.moments = {LogYear(2012), LogYear(2010)};
    LogP presenter(settings, true);
    EXPECT_TRUE(presenter.IsTicked({"Old block", LogMapID("Gone"), "Gone"}));
    EXPECT_FALSE(presenter.IsTicked({"Old block", LogMapID("Other"), "Other"}));
    presenter.Moments().insert(LogYear(2011));

    LogP::Focus focus = LogP::NoFocus;
    ASSERT_TRUE(presenter.Press(LogP::Save, CompleteInput(), focus));
    EXPECT_EQ(presenter.GetAction(), LogP::LoggingOn); // saving keeps the action
    EXPECT_EQ(settings.moments, (std::vector<ptime>{LogYear(2010), LogYear(2011), LogYear(2012)}));
    EXPECT_EQ(settings.logFile, "/logs/maps.log");
    EXPECT_EQ(settings.simulationName, "run 1");
    EXPECT_EQ(settings.timeFormat, 2);
    EXPECT_FALSE(settings.turnOffAfterLastMoment);
    // Checked before the lookups below, because operator[] would add a missing block as an empty
    // set. "Old_block" is gone, as the input does not tick its map.
    ASSERT_EQ(settings.maps.size(), 2u);
    EXPECT_EQ(settings.maps["Land_use_model"],
              (std::set<LogMapID>{LogMapID("LandUse"), LogMapID("Suitability", 2)}));
    EXPECT_EQ(settings.maps["Region"], (std::set<LogMapID>{LogMapID("RegionMap")}));

    // Turning off stores without checks.
    LogP::Input empty;
    // An input without file, name or maps, which TurnOn would not take as it is, passes here
    // without a box and empties the stored maps.
    ASSERT_TRUE(presenter.Press(LogP::TurnOff, empty, focus));
    EXPECT_EQ(presenter.GetAction(), LogP::LoggingOff);
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(settings.maps.empty());
}

} // namespace HxLogSettingsPresenterTests
