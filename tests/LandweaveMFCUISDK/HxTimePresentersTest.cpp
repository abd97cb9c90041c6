/*
 * Checks the time dialogs without a window: each presenter gets the texts a user would type, and
 * the tests compare its verdict, the recorded message boxes and the resulting times. The two plain
 * tests call static functions on parsed times and need no fixture. The others share one, because
 * the global time format and the generate dialog's shared unit would otherwise leak from one test
 * into the next. Within a test, limits or host times are set first, then a dialog is opened or an
 * entry accepted, and the results are read last.
 */
#include "LandweaveMFCUISDK/HxTimePresenters.h"

#include "HxTimesHost.h"
#include "LandweaveLib/HxLandweaveMessage.h"
#include "LandweaveLib/HxMessageBox.h"
#include "LandweaveLib/HxTimeUtil.h"
#include "LandweaveTestSupport.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace HxTimePresentersTests
{
using namespace LandweaveMFCUISDK;
using boost::posix_time::ptime;
using boost::posix_time::time_from_string;
namespace UI = LandweaveLib::UI;
namespace TimeUtil = LandweaveLib::TimeUtil;

namespace
{

// Takes the numeric form, such as "2000-01-01 00:00:00". The dialogs expect the month by name, as
// in "2000-Jan-01 00:00:00", so this helper supplies values and expected results, not entries.
ptime T(const char* text)
{
    return time_from_string(text);
}

// Comparing lists as text makes a failed expectation print dates. The order of the input is kept,
// so the comparison also covers the order of the moments.
std::vector<std::string> TimeTexts(const std::vector<ptime>& times)
{
    std::vector<std::string> texts;
    for (const ptime& time : times)
        texts.push_back(boost::posix_time::to_simple_string(time));
    return texts;
}

/// The dialogs read and write times in the date-and-time form, and every box is recorded.
class HxTimePresentersTest : public ::testing::Test
{
protected:
    // The format in force is saved in the initialiser, before the body overwrites it. Saved any
    // later, the destructor would restore the test's own format.
    HxTimePresentersTest() : m_Format(TimeUtil::GetTimeFormat())
    {
        TimeUtil::SetTimeFormat(TimeUtil::TimeFormatDateTime);
        // The shared unit outlives the presenter that set it. Without this reset, a test that
        // accepted an entry in days would decide the unit on which the next test's dialog opens.
        HxGenerateTimesPresenter::SetSharedUnit(HxGenerateTimesPresenter::Years);
    }
    ~HxTimePresentersTest() override
    {
        TimeUtil::SetTimeFormat(m_Format);
        HxGenerateTimesPresenter::SetSharedUnit(HxGenerateTimesPresenter::Years);
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : boxes.boxes)
            texts.push_back(box.text);
        return texts;
    }

    // Boxes land here unless a test creates a local recorder, which takes them while it lives.
    // That is why the set-time test can refuse several entries and still find this list empty at
    // its end.
    LandweaveTest::ScriptedMessageBoxes boxes;

private:
    TimeUtil::ETimeFormat m_Format;
};

} // namespace

// Month steps hold on to the start's day: 30 January gives 28 February and then 30 March again, so
// a short month does not shorten the later ones. A start on a month's last day stays on last days,
// as 31 January, 29 February, 31 March, 30 April. Minutes compare the full end time instead of the
// date: with an end of 00:02:30 the last moment is 00:02:00.
TEST(HxGenerateTimes, WalksTheCalendarOrAddsTheStep)
{
    using G = HxGenerateTimesPresenter;
    const struct
    {
        const char* start;
        const char* end;
        int unit;
        int step;
        std::vector<std::string> expected; // empty: only the count and the ends are checked
        std::size_t count;
        const char* last;
    } cases[] = {
        // The end is compared by date only: the last moment falls later in the day than the end.
        {"2000-01-01 12:00:00", "2010-01-01 00:00:00", G::Years, 1, {}, 11, "2010-Jan-01 12:00:00"},
        {"2000-01-31 00:00:00",
         "2000-04-30 00:00:00",
         G::Months,
         1,
         {"2000-Jan-31 00:00:00", "2000-Feb-29 00:00:00", "2000-Mar-31 00:00:00", "2000-Apr-30 00:00:00"},
         4,
         nullptr},
        // A day that is not the month's last is kept where the month has it.
        {"2001-01-30 06:00:00",
         "2001-04-30 00:00:00",
         G::Months,
         1,
         {"2001-Jan-30 06:00:00", "2001-Feb-28 06:00:00", "2001-Mar-30 06:00:00", "2001-Apr-30 06:00:00"},
         4,
         nullptr},
        {"2000-02-29 00:00:00",
         "2004-03-01 00:00:00",
         G::Years,
         2,
         {"2000-Feb-29 00:00:00", "2002-Feb-28 00:00:00", "2004-Feb-29 00:00:00"},
         3,
         nullptr},
        {"2000-01-01 00:00:00",
         "2000-01-01 01:00:00",
         G::Hours,
         1,
         {"2000-Jan-01 00:00:00", "2000-Jan-01 01:00:00"},
         2,
         nullptr},
        {"2000-01-01 00:00:00",
         "2000-01-10 00:00:00",
         G::Days,
         4,
         {"2000-Jan-01 00:00:00", "2000-Jan-05 00:00:00", "2000-Jan-09 00:00:00"},
         3,
         nullptr},
        {"2000-01-01 00:00:00", "2000-01-01 00:02:30", G::Minutes, 1, {}, 3, "2000-Jan-01 00:02:00"},
        {"2000-01-01 00:00:00", "2000-01-01 00:00:10", G::Seconds, 5, {}, 3, "2000-Jan-01 00:00:10"},
        // Steps far beyond the calendar's end give the start alone, and never run for long.
        {"2000-01-01 00:00:00", "2001-01-01 00:00:00", G::Years, 2147483647, {}, 1, "2000-Jan-01 00:00:00"},
        {"2000-01-01 00:00:00", "2001-01-01 00:00:00", G::Months, 2147483647, {}, 1, "2000-Jan-01 00:00:00"},
        {"2000-01-01 00:00:00", "2001-01-01 00:00:00", G::Days, 2147483647, {}, 1, "2000-Jan-01 00:00:00"},
        {"9999-12-31 00:00:00", "9999-12-31 23:00:00", G::Hours, 2147483647, {}, 1, "9999-Dec-31 00:00:00"},
        // A step below 1 generates nothing.
        {"2000-01-01 00:00:00", "2001-01-01 00:00:00", G::Seconds, 0, {}, 0, nullptr},
        {"2000-01-01 00:00:00", "2001-01-01 00:00:00", G::Years, -1, {}, 0, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.start) + " to " + c.end + " unit " + std::to_string(c.unit) + " step " +
                     std::to_string(c.step));
        const std::vector<ptime> times = G::Generate(T(c.start), T(c.end), c.unit, c.step);
        if (!c.expected.empty())
        {
            EXPECT_EQ(c.expected, TimeTexts(times));
        }
        // Stops the test here if the count is wrong, so that back() is not called on an empty
        // list. Rows that expect no moments leave the last one null for the same reason.
        ASSERT_EQ(c.count, times.size());
        if (c.last != nullptr)
        {
            EXPECT_EQ(c.last, boost::posix_time::to_simple_string(times.back()));
        }
    }
    // A start that is no time gives an empty list, even though the end, unit and step are valid.
    EXPECT_TRUE(
        G::Generate(ptime(boost::posix_time::not_a_date_time), T("2000-01-01 00:00:00"), G::Days, 1).empty());
}

// A year counts as 8760 hours and a month as 720, and the division drops the remainder: 87605
// hours in two-year steps is 87605 / 17520, which gives 5. In the last row unit times step is
// about 1.9e13 hours, so that product must not be formed in 32 bits.
TEST(HxGenerateTimes, TheEstimateDividesByTheUnitTimesTheStep)
{
    using G = HxGenerateTimesPresenter;
    using boost::posix_time::hours;
    EXPECT_EQ(10, G::ApproximateNumberOfMoments(hours(8760 * 10 + 5), G::Years, 1));
    EXPECT_EQ(5, G::ApproximateNumberOfMoments(hours(8760 * 10 + 5), G::Years, 2));
    EXPECT_EQ(12, G::ApproximateNumberOfMoments(hours(720 * 12), G::Months, 1));
    EXPECT_EQ(3, G::ApproximateNumberOfMoments(hours(72), G::Days, 1));
    EXPECT_EQ(3600, G::ApproximateNumberOfMoments(hours(1), G::Seconds, 1));
    EXPECT_EQ(0, G::ApproximateNumberOfMoments(hours(8760 * 9000), G::Years, 2147483647));
}

// Accept judges by the estimate, which counts steps, while the generated list holds both ends. An
// interval of 101 seconds is therefore estimated at 101 but gives 102 moments. From the start to
// 12 January 13:46:40 is 950400 + 49600 = 1000000 seconds, which still only asks; one second more
// is refused without a question.
TEST_F(HxTimePresentersTest, GenerateAsksAboveAHundredAndRefusesAboveAMillion)
{
    const char* const question =
        "You are about to generate more than 100 pauses?\nWould you like to continue?";
    const char* const tooMany =
        "Number of moments to generate is approximated to be more than one million.\nPlease respecify.";
    const struct
    {
        const char* end;
        int answer; // 0: no question expected
        bool accepted;
        std::vector<std::string> texts;
        std::size_t generated;
    } cases[] = {
        {"2000-Jan-01 00:01:40", 0, true, {}, 101},                     // estimate 100
        {"2000-Jan-01 00:01:41", UI::IDYES, true, {question}, 102},     // 101
        {"2000-Jan-01 00:01:41", UI::IDNO, false, {question}, 0},       // 101, declined
        {"2000-Jan-12 13:46:40", UI::IDYES, true, {question}, 1000001}, // exactly 1000000
        {"2000-Jan-12 13:46:41", 0, false, {tooMany}, 0},               // 1000001
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.end);
        LandweaveTest::ScriptedMessageBoxes local;
        // The answer has to be queued before Accept runs, because the question is put and answered
        // inside that call.
        if (c.answer != 0)
            local.Answer(c.answer);
        HxGenerateTimesPresenter generate;
        EXPECT_EQ(c.accepted,
                  generate.Accept("2000-Jan-01 00:00:00", c.end, "1", HxGenerateTimesPresenter::Seconds));
        std::vector<std::string> texts;
        for (const auto& box : local.boxes)
            texts.push_back(box.text);
        EXPECT_EQ(c.texts, texts);
        if (c.answer != 0)
        {
            EXPECT_EQ(UI::MB_YESNO | UI::MB_ICONQUESTION, local.boxes[0].style);
        }
        // A declined or refused entry must leave the list empty, so a caller that ignores the
        // verdict finds no moments.
        EXPECT_EQ(c.generated, generate.GetTimes().size());
    }
}

// An interval whose ends coincide is refused, while an entry equal to a simulation limit is
// accepted after the loop. The year 1399 fails as a wrong form because the date library's calendar
// begins in 1400. A date without a time of day can be read: such rows get as far as the messages
// about limits and order.
TEST_F(HxTimePresentersTest, GenerateRefusesEveryEntryThatIsNoIntervalWithItsMessage)
{
    HxGenerateTimesPresenter generate;
    generate.SetStartTime(T("2000-01-01 00:00:00"));
    generate.SetEndTime(T("2030-01-01 00:00:00"));
    const struct
    {
        const char* start;
        const char* end;
        const char* step;
        const char* message;
    } cases[] = {
        {"2001-Jan-01", "2002-Jan-01", "0", "Please enter an integer between 1 and 2147483647."},
        {"2001-Jan-01", "2002-Jan-01", "-3", "Please enter an integer between 1 and 2147483647."},
        {"2001-Jan-01", "2002-Jan-01", "2147483648", "Please enter an integer between 1 and 2147483647."},
        {"2001-Jan-01", "2002-Jan-01", "one", "Please enter an integer."},
        {"2001-Jan-01", "2002-Jan-01", "", "Please enter an integer."},
        {"2001-01-01", "2002-Jan-01", "1", "Start time is not of the form \"year-month-day time\"."},
        {"1399-Jan-01", "2002-Jan-01", "1", "Start time is not of the form \"year-month-day time\"."},
        {"2001-Jan-01", "soon", "1", "End time is not of the form \"year-month-day time\"."},
        {"1999-Dec-31 23:59:59", "2002-Jan-01", "1",
         "Interval start time must be later than simulation start time."},
        {"2001-Jan-01", "2030-Jan-01 00:00:01", "1",
         "Interval end time must be earlier than simulation end time."},
        {"2001-Jan-01", "2001-Jan-01", "1", "Interval start time must be earlier than interval end time."},
        {"2002-Jan-01", "2001-Jan-01", "1", "Interval start time must be earlier than interval end time."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.start) + " / " + c.end + " / " + c.step);
        LandweaveTest::ScriptedMessageBoxes local;
        // Days differs from the unit set by the fixture, so a refused entry that stored its unit
        // would show in the check after the loop.
        EXPECT_FALSE(generate.Accept(c.start, c.end, c.step, HxGenerateTimesPresenter::Days));
        // Exactly one box means that checking stops at the first broken rule. The assertion also
        // guards the access to the first box below.
        ASSERT_EQ(1u, local.boxes.size());
        EXPECT_EQ(c.message, local.boxes[0].text);
        EXPECT_TRUE(generate.GetTimes().empty());
    }
    // A refused entry does not choose the unit for the next dialog.
    EXPECT_EQ(HxGenerateTimesPresenter::Years, HxGenerateTimesPresenter::GetSharedUnit());

    // The limits themselves are inside.
    EXPECT_TRUE(generate.Accept(" 2000-Jan-01 00:00:00", "2030-Jan-01 00:00:00", " 10 ",
                                HxGenerateTimesPresenter::Years));
    // The blanks before the start and around the step are ignored. Both limits are generated,
    // since 2000 plus three steps of 10 years is 2030.
    EXPECT_EQ((std::vector<std::string>{"2000-Jan-01 00:00:00", "2010-Jan-01 00:00:00",
                                        "2020-Jan-01 00:00:00", "2030-Jan-01 00:00:00"}),
              TimeTexts(generate.GetTimes()));
}

TEST_F(HxTimePresentersTest, GenerateOpensOnTheLimitsOrTheCurrentTimeAndTheUnitChosenLast)
{
    // With neither limit set, both fields fall back to the current time. Opening does not require
    // a usable interval; equal ends are refused later, by Accept.
    HxGenerateTimesPresenter first;
    first.SetCurrentTime(T("2005-06-01 00:00:00"));
    first.Open();
    EXPECT_EQ("2005-Jun-01 00:00:00", first.startText);
    EXPECT_EQ("2005-Jun-01 00:00:00", first.endText);
    EXPECT_EQ("Generate times", first.caption);
    EXPECT_EQ(HxGenerateTimesPresenter::Years, first.unit);
    // The accepted entry stores Days as the shared unit, which the second presenter depends on
    // below.
    ASSERT_TRUE(
        first.Accept("2005-Jun-01 00:00:00", "2005-Jun-03 00:00:00", "1", HxGenerateTimesPresenter::Days));
    EXPECT_EQ(3u, first.GetTimes().size());

    // Another caller's dialog opens on the unit chosen last.
    HxGenerateTimesPresenter second;
    // Only the start limit is set here, so each field is seen to choose for itself: the start
    // takes its limit and the end falls back to the current time.
    second.SetStartTime(T("2000-01-01 00:00:00"));
    second.SetCurrentTime(T("2005-06-01 00:00:00"));
    second.Open();
    EXPECT_EQ(HxGenerateTimesPresenter::Days, second.unit);
    EXPECT_EQ("2000-Jan-01 00:00:00", second.startText);
    EXPECT_EQ("2005-Jun-01 00:00:00", second.endText);
    EXPECT_EQ("2000-Jan-01 00:00:00", second.FirstText());
    EXPECT_EQ("", second.LastText()) << "no end limit";
}

// The messages say "later" and "earlier", but the limits themselves are accepted; one second
// beyond either is refused.
TEST_F(HxTimePresentersTest, SetTimeAcceptsTheLimitsAndRefusesOneSecondOutside)
{
    HxSetTimePresenter set;
    EXPECT_FALSE(set.HasFirst());
    EXPECT_FALSE(set.HasLast());
    set.SetStartTime(T("2000-01-01 00:00:00"));
    set.SetEndTime(T("2030-01-01 00:00:00"));
    const struct
    {
        const char* text;
        const char* message; // null: accepted
    } cases[] = {
        {"2000-Jan-01 00:00:00", nullptr},
        {"2030-Jan-01 00:00:00", nullptr},
        {"2015-Jul-15 12:30:00", nullptr},
        {"1999-Dec-31 23:59:59", "Specified time must be later than simulation start time."},
        {"2030-Jan-01 00:00:01", "Specified time must be earlier than simulation end time."},
        {"tomorrow", "Time is not of the form \"year-month-day time\"."},
        {"", "Time is not of the form \"year-month-day time\"."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        LandweaveTest::ScriptedMessageBoxes local;
        EXPECT_EQ(c.message == nullptr, set.Accept(c.text));
        if (c.message == nullptr)
        {
            EXPECT_TRUE(local.boxes.empty());
            // Converting the time back must give the typed text, which shows that GetTime returns
            // this row's entry and not one left from the row before.
            EXPECT_EQ(c.text, TimeUtil::ConvertTimeToString(set.GetTime(), TimeUtil::TimeFormatDateTime));
        }
        else
        {
            ASSERT_EQ(1u, local.boxes.size());
            EXPECT_EQ(c.message, local.boxes[0].text);
            EXPECT_EQ(UI::MB_OK | UI::MB_ICONINFORMATION, local.boxes[0].style);
        }
    }
    // GetTime reads the text field when it is called, so changing the field after an accepted
    // entry changes the result, and unreadable text gives no time.
    set.timeText = "not a time";
    EXPECT_TRUE(set.GetTime().is_not_a_date_time());

    // Without limits any time is taken.
    HxSetTimePresenter free;
    EXPECT_TRUE(free.Accept("1500-Jan-01 00:00:00"));
    EXPECT_TRUE(boxes.boxes.empty());
}

// Reset copies the moments handed in to a working set, which sorts them and drops duplicates. Add
// and Delete change that set, and a successful Accept writes it back.
TEST_F(HxTimePresentersTest, EditMomentsKeepsASetAndRefusesDuplicatesAndAnEmptyList)
{
    HxEditMomentsPresenter edit;
    edit.SetMoments({T("2010-01-01 00:00:00"), T("2005-01-01 00:00:00"), T("2010-01-01 00:00:00")});
    edit.Reset();
    EXPECT_EQ((std::vector<std::string>{"2005-Jan-01 00:00:00", "2010-Jan-01 00:00:00"}), edit.GetLines());

    // Adding a single time reports a duplicate, whereas the list form below merges: 2007 is
    // already present and stays single, and 2008 is new.
    EXPECT_FALSE(edit.Add(T("2005-01-01 00:00:00")));
    EXPECT_EQ((std::vector<std::string>{"Time already specified"}), Texts());
    EXPECT_EQ(2u, edit.GetLines().size());
    EXPECT_TRUE(edit.Add(T("2007-01-01 00:00:00")));
    edit.Add(std::vector<ptime>{T("2007-01-01 00:00:00"), T("2008-01-01 00:00:00")});
    EXPECT_EQ((std::vector<std::string>{"2005-Jan-01 00:00:00", "2007-Jan-01 00:00:00",
                                        "2008-Jan-01 00:00:00", "2010-Jan-01 00:00:00"}),
              edit.GetLines());

    // Lines count in the set's order.
    edit.Delete({0, 2});
    EXPECT_EQ((std::vector<std::string>{"2007-Jan-01 00:00:00", "2010-Jan-01 00:00:00"}), edit.GetLines());
    EXPECT_EQ(3u, edit.GetMoments().size()) << "the moments handed in are unchanged until OK";

    edit.Delete({0, 1});
    EXPECT_FALSE(edit.Accept());
    EXPECT_EQ("You have to specify at least one moment", boxes.boxes.back().text);
    EXPECT_EQ(UI::MB_OK, boxes.boxes.back().style);

    // The refused Accept left the moments alone, so Reset can bring the deleted lines back.
    // Accepting then replaces the three moments handed in by the two distinct ones.
    edit.Reset();
    ASSERT_TRUE(edit.Accept());
    EXPECT_EQ((std::vector<ptime>{T("2005-01-01 00:00:00"), T("2010-01-01 00:00:00")}), edit.GetMoments());
}

TEST_F(HxTimePresentersTest, EditMomentsOpensItsDialogsOnTheHostsTimes)
{
    {
        // Without a host every time is not-a-date-time.
        HxGenerateTimesPresenter generate;
        HxEditMomentsPresenter::PrepareGenerate(generate);
        // The start limit is set here but holds no time, so its text spells that out; a limit that
        // was not set at all gives empty text, as LastText does in the opening test.
        EXPECT_EQ("not-a-date-time", generate.FirstText());
    }
    // The host is not passed to the presenters, so it must stay alive while the Prepare functions
    // look up its start, current and end times.
    TimesHost host(T("2000-01-01 00:00:00"), T("2003-01-01 00:00:00"), T("2010-01-01 00:00:00"));
    HxAddMomentPresenter add;
    HxEditMomentsPresenter::PrepareAdd(add);
    EXPECT_EQ("Add moment", add.caption);
    EXPECT_EQ("2003-Jan-01 00:00:00", add.timeText);

    HxGenerateTimesPresenter generate;
    HxEditMomentsPresenter::PrepareGenerate(generate);
    generate.Open();
    EXPECT_EQ("Generate moments", generate.caption);
    EXPECT_EQ("2000-Jan-01 00:00:00", generate.startText);
    EXPECT_EQ("2010-Jan-01 00:00:00", generate.endText);
    EXPECT_EQ("2003-Jan-01 00:00:00", generate.currentText);
    // The refusal shows that the host's times also act as limits when an entry is checked, and not
    // just as texts in the opened dialog.
    EXPECT_FALSE(generate.Accept("1999-Jan-01 00:00:00", generate.endText, "1", 0));
    EXPECT_EQ("Interval start time must be later than simulation start time.", boxes.boxes.back().text);
}

// The presenter's own format governs how SetTime writes the field, while reading uses the global
// format set by the fixture. A year alone is therefore written but cannot be read back.
TEST_F(HxTimePresentersTest, AddMomentWritesItsOwnFormAndReadsTheDefaultOne)
{
    HxAddMomentPresenter add;
    add.format = TimeUtil::TimeFormatYear;
    add.SetTime(T("2012-05-01 00:00:00"));
    EXPECT_EQ("2012", add.timeText);
    EXPECT_TRUE(add.GetTime().is_not_a_date_time()) << "the year form is not the default form";
    EXPECT_FALSE(add.Accept("2012"));
    EXPECT_EQ((std::vector<std::string>{"Entered value is not a valid time"}), Texts());
    EXPECT_EQ(UI::MB_OK, boxes.boxes[0].style);
    EXPECT_TRUE(add.Accept("2012-May-01 06:00:00"));
    EXPECT_EQ(T("2012-05-01 06:00:00"), add.GetTime());
}

TEST_F(HxTimePresentersTest, EditTimeReadsTheStreamFormAndStartsNowForNoTime)
{
    // Reading the clock on both sides brackets the time the constructor took, so no fixed clock is
    // needed.
    const ptime before = TimeUtil::GetCurrentDateTime();
    const HxEditTimePresenter now{ptime(boost::posix_time::not_a_date_time)};
    const ptime after = TimeUtil::GetCurrentDateTime();
    EXPECT_LE(before, now.GetTime());
    EXPECT_GE(after, now.GetTime());
    EXPECT_EQ(0, now.GetTime().time_of_day().fractional_seconds()) << "whole seconds";
    EXPECT_FALSE(now.GetText().empty());
    // An infinite time counts as no time as well and is replaced by an ordinary one.
    EXPECT_FALSE(HxEditTimePresenter(ptime(boost::posix_time::pos_infin)).GetTime().is_special());

    HxEditTimePresenter edit(T("2010-01-01 12:30:00"));
    EXPECT_EQ("2010-Jan-01 12:30:00", edit.GetText());
    // The text "not-a-date-time" is what the date library prints for a missing time, yet as an
    // entry it has to be refused like any other wrong text.
    for (const char* wrong : {"", "2010-01-01 soon", "yesterday", "not-a-date-time", "1399-Jan-01 00:00:00"})
    {
        SCOPED_TRACE(wrong);
        EXPECT_FALSE(edit.Accept(wrong));
        EXPECT_EQ("Please enter a valid date and time", boxes.boxes.back().text);
        // A refused entry leaves the previous time in place, so the loop can reuse one presenter.
        EXPECT_EQ(T("2010-01-01 12:30:00"), edit.GetTime());
    }
    EXPECT_TRUE(edit.Accept("2011-Feb-03 04:05:06"));
    EXPECT_EQ(T("2011-02-03 04:05:06"), edit.GetTime());
}

} // namespace HxTimePresentersTests
