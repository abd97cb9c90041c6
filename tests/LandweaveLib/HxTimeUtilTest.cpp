/*
 * Checks the conversion of times to text and back in the forms of ETimeFormat, and the reading of
 * the local clock. Tables of cases drive the conversion tests: the loop below a table makes the
 * call for each row and names the failing row by its text. The form behind TimeFormatDefault is
 * state of the whole process, set with SetTimeFormat, so the fixture puts it back around each
 * test. Reading hands its result out through a reference, and the rows pin down that a refused
 * text leaves that variable as it was.
 */
#include "LandweaveLib/HxTimeUtil.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

namespace HxTimeUtilTests
{

using namespace LandweaveLib::TimeUtil;
using boost::gregorian::date;
using boost::posix_time::hours;
using boost::posix_time::milliseconds;
using boost::posix_time::minutes;
using boost::posix_time::ptime;
using boost::posix_time::seconds;

namespace
{

// Every test starts and ends with the default form the library starts with.
class HxTimeUtil : public ::testing::Test
{
protected:
    // TheDefaultFormIsProcessWide ends with TimeFormatDateTime in force. Without the reset, the
    // rows that expect "2010-Jan-01" from TimeFormatDefault would pass or fail by the order in
    // which the tests run.
    void SetUp() override { SetTimeFormat(TimeFormatDate); }
    void TearDown() override { SetTimeFormat(TimeFormatDate); }
};

// A date alone means midnight, so the date-time form has to write 00:00:00 for it.
const ptime kNewYear(date(2010, 1, 1));
const ptime kMorning(date(2010, 3, 5), hours(6) + minutes(7) + seconds(8));
// The half second shows how fractions are written: as .500000, with six digits, while a time on a
// whole second gets no fraction, even in the milliseconds form.
const ptime kMorningAndAHalf = kMorning + milliseconds(500);

} // namespace

TEST_F(HxTimeUtil, TimesAsTextInEveryForm)
{
    const struct
    {
        ptime time;
        // An int rather than ETimeFormat, so that the table can hold 6 and 7, which name no form;
        // the loop casts it.
        int format;
        const char* text;
    } cases[] = {
        {kNewYear, TimeFormatDefault, "2010-Jan-01"},
        {kNewYear, TimeFormatYear, "2010"},
        {kNewYear, TimeFormatDate, "2010-Jan-01"},
        {kNewYear, TimeFormatDateTime, "2010-Jan-01 00:00:00"},
        {kMorning, TimeFormatDateTime, "2010-Mar-05 06:07:08"},
        {kMorningAndAHalf, TimeFormatDateTime, "2010-Mar-05 06:07:08.500000"},
        {kMorning, TimeFormatTimeSeconds, "06:07:08"},
        {kMorning, TimeFormatTimeMilliseconds, "06:07:08"},
        {kMorningAndAHalf, TimeFormatTimeSeconds, "06:07:08.500000"},
        // Values of the type that name no form: 7 is the largest the type holds (a value beyond its
        // range, such as -1, is undefined behaviour, which clang's sanitizer stops at).
        {kMorning, 6, "-"},
        {kMorning, 7, "-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, ConvertTimeToString(c.time, static_cast<ETimeFormat>(c.format)))
            << c.text << " in form " << c.format;
}

TEST_F(HxTimeUtil, SpecialValuesAreNamedInEveryFormIncludingTheYear)
{
    const struct
    {
        ptime time;
        const char* text;
    } cases[] = {
        {ptime(boost::posix_time::not_a_date_time), "not-a-date-time"},
        {ptime(boost::posix_time::pos_infin), "+infinity"},
        {ptime(boost::posix_time::neg_infin), "-infinity"},
    };
    // The inner loop counts from TimeFormatYear up to TimeFormatDefault, so a new form is covered
    // only if its value lies between these two.
    for (const auto& c : cases)
        for (int format = TimeFormatYear; format <= TimeFormatDefault; ++format)
            EXPECT_EQ(c.text, ConvertTimeToString(c.time, static_cast<ETimeFormat>(format)))
                << c.text << " in form " << format;
}

TEST_F(HxTimeUtil, TextsAsTimes)
{
    // No row that is read gives this time, so a refused text that still wrote to its target would
    // show.
    const ptime unchanged(date(1999, 12, 31), hours(23));
    // Some numbers behind the rows: 4294969306 is 2^32 + 2010, which would pass for the year 2010
    // if it were cut to 32 bits. A time of day counts from 2000-Jan-01, so 30:00:00 is six o'clock
    // on the second. 70000000 hours are about 7985 years and end before the year 9999 does;
    // 80000000 hours are about 9126 years and run past it. The year form ignores what follows the
    // number, so "2010 and more" is read, where the other forms refuse trailing text.
    const struct
    {
        const char* text;
        int format;
        bool read;
        // The value the variable must hold after the call; for a refused text that is the one it
        // held before.
        ptime time;
    } cases[] = {
        {"2010", TimeFormatYear, true, kNewYear},
        {"2010 and more", TimeFormatYear, true, kNewYear},
        {"abc", TimeFormatYear, false, unchanged},
        {"", TimeFormatYear, false, unchanged},
        // Years the calendar does not have are bad texts, not failures.
        {"1399", TimeFormatYear, false, unchanged},
        {"10000", TimeFormatYear, false, unchanged},
        {"-2010", TimeFormatYear, false, unchanged},
        {"4294969306", TimeFormatYear, false, unchanged},
        {"2010-Jan-01", TimeFormatDate, true, kNewYear},
        {"2010-Jan-01", TimeFormatDefault, true, kNewYear},
        {"2010-Feb-30", TimeFormatDate, false, unchanged},
        {"Jan 2010", TimeFormatDate, false, unchanged},
        {"2010-Mar-05 06:07:08", TimeFormatDateTime, true, kMorning},
        {"2010-Mar-05 06:07:08.500000", TimeFormatDateTime, true, kMorningAndAHalf},
        {"2010-Mar-05 06:07:08.5", TimeFormatDateTime, true, kMorningAndAHalf},
        {"not-a-date-time", TimeFormatDateTime, true, ptime(boost::posix_time::not_a_date_time)},
        {"+infinity", TimeFormatDateTime, true, ptime(boost::posix_time::pos_infin)},
        {"not-a-date-time", TimeFormatDate, true, ptime(boost::posix_time::not_a_date_time)},
        {"yesterday", TimeFormatDateTime, false, unchanged},
        {"06:07:08", TimeFormatTimeSeconds, true, ptime(date(2000, 1, 1), hours(6) + minutes(7) + seconds(8))},
        {"06:07:08", TimeFormatTimeMilliseconds, true, ptime(date(2000, 1, 1), hours(6) + minutes(7) + seconds(8))},
        {"30:00:00", TimeFormatTimeSeconds, true, ptime(date(2000, 1, 2), hours(6))},
        {"noon", TimeFormatTimeSeconds, false, unchanged},
        {"2010", 6, false, unchanged},
        // White space around the text is no part of it; anything else after the time is.
        {" 2010-Mar-05 06:07:08\t\n", TimeFormatDateTime, true, kMorning},
        {"2015-Jan-01 00:00:00 trailing", TimeFormatDateTime, false, unchanged},
        {"2010-Mar-05 06:07:08.", TimeFormatDateTime, false, unchanged},
        {"+infinity x", TimeFormatDateTime, false, unchanged},
        {"2010-Jan-01x", TimeFormatDate, false, unchanged},
        {"2010-Mar-05 06:07:08", TimeFormatDate, false, unchanged},
        {"06:07:08 trailing", TimeFormatTimeSeconds, false, unchanged},
        {"2010-mar-05 06:07:08", TimeFormatDateTime, true, kMorning},
        {"2010-Jan-01", TimeFormatDateTime, true, kNewYear},
        {"2010-Mar-05 06:07", TimeFormatDateTime, true, kMorning - seconds(8)},
        {"not-a-date-time", TimeFormatTimeSeconds, true, ptime(boost::posix_time::not_a_date_time)},
        // Every separator is the one written: the date library alone would skip any character.
        {"2010/Mar/05 06:07:08", TimeFormatDateTime, false, unchanged},
        {"2010-Mar-05T06:07:08", TimeFormatDateTime, false, unchanged},
        {"2010-Mar-05 06.07.08", TimeFormatDateTime, false, unchanged},
        // Each field keeps its width: a longer one is not cut to its first digits.
        {"2010-Jan-01 2000000000000:00:00", TimeFormatDateTime, false, unchanged},
        {"2010-Jan-01 20000000", TimeFormatDateTime, false, unchanged},
        {"02010-Jan-01", TimeFormatDate, false, unchanged},
        {"2010-Jan-001", TimeFormatDate, false, unchanged},
        // The hours of a time of day are bounded by the calendar before any arithmetic.
        {"2000000000000000000:00:00", TimeFormatTimeSeconds, false, unchanged},
        {"99999999999999999999999:00:00", TimeFormatTimeMilliseconds, false, unchanged},
        {"70000000:00:00", TimeFormatTimeSeconds, true, ptime(date(2000, 1, 1), hours(70000000))},
        {"80000000:00:00", TimeFormatTimeSeconds, false, unchanged},
        {"0000000000000000000000006:07:08", TimeFormatTimeSeconds, true,
         ptime(date(2000, 1, 1), hours(6) + minutes(7) + seconds(8))},
        {"-06:07:08", TimeFormatTimeSeconds, false, unchanged},
        // Fields roll over, but not past the calendar's end.
        {"2010-Jan-01 25:00:00", TimeFormatDateTime, true, ptime(date(2010, 1, 2), hours(1))},
        {"2010-Jan-01 10:99:00", TimeFormatDateTime, true, ptime(date(2010, 1, 1), hours(11) + minutes(39))},
        {"9999-Dec-31 25:00:00", TimeFormatDateTime, false, unchanged},
    };
    for (const auto& c : cases)
    {
        // Set anew for each row, or the result of a good text would be carried into the refused
        // ones after it.
        ptime time = unchanged;
        EXPECT_EQ(c.read, ConvertStringToTime(c.text, time, static_cast<ETimeFormat>(c.format)))
            << "'" << c.text << "' in form " << c.format;
        EXPECT_EQ(c.time, time) << "'" << c.text << "' in form " << c.format;
    }
    ptime time = unchanged;
    // A null pointer counts as a bad text: the call returns false and keeps the time.
    EXPECT_FALSE(ConvertStringToTime(nullptr, time, TimeFormatDate));
    EXPECT_EQ(unchanged, time);
}

TEST_F(HxTimeUtil, EveryFormReadsBackWhatItWrites)
{
    const struct
    {
        ETimeFormat format;
        // What survives of kMorningAndAHalf in the form: the year alone reads back as 1 January,
        // the date as midnight, and a time of day lands on 2000-Jan-01 with its half second kept.
        ptime expected;
    } cases[] = {
        {TimeFormatYear, kNewYear},
        {TimeFormatDate, ptime(date(2010, 3, 5))},
        {TimeFormatDateTime, kMorningAndAHalf},
        {TimeFormatTimeSeconds, ptime(date(2000, 1, 1), kMorningAndAHalf.time_of_day())},
        {TimeFormatTimeMilliseconds, ptime(date(2000, 1, 1), kMorningAndAHalf.time_of_day())},
    };
    for (const auto& c : cases)
    {
        // Starts as not_a_date_time, so a call that returned true without storing a result would
        // fail the comparison.
        ptime time;
        const std::string text = ConvertTimeToString(kMorningAndAHalf, c.format);
        ASSERT_TRUE(ConvertStringToTime(text.c_str(), time, c.format)) << text;
        EXPECT_EQ(c.expected, time) << text;
    }
}

TEST_F(HxTimeUtil, TheDefaultFormIsProcessWide)
{
    EXPECT_EQ(TimeFormatDate, GetTimeFormat());
    SetTimeFormat(TimeFormatYear);
    EXPECT_EQ(0, GetTimeFormat());
    // The default counts in both directions: here for writing, and with "2012" below for reading.
    EXPECT_EQ("2010", ConvertTimeToString(kMorning, TimeFormatDefault));
    ptime time;
    ASSERT_TRUE(ConvertStringToTime("2012", time, TimeFormatDefault));
    EXPECT_EQ(ptime(date(2012, 1, 1)), time);

    SetTimeFormat(TimeFormatDateTime);
    EXPECT_EQ("2010-Mar-05 06:07:08", ConvertTimeToString(kMorning, TimeFormatDefault));
    // A form named explicitly is not affected by the default.
    EXPECT_EQ("06:07:08", ConvertTimeToString(kMorning, TimeFormatTimeSeconds));
}

TEST_F(HxTimeUtil, CurrentTimeIsLocalInWholeSeconds)
{
    // Two readings of the same clock enclose the call, so no exact time has to be known. All three
    // are in whole seconds and may well be equal, hence the comparisons that allow it.
    const ptime before = boost::posix_time::second_clock::local_time();
    const ptime now = GetCurrentDateTime();
    const ptime after = boost::posix_time::second_clock::local_time();
    EXPECT_EQ(0, now.time_of_day().fractional_seconds());
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);

    ptime read;
    // Made after now was taken, so its time may be later; the five seconds below leave room for a
    // slow machine.
    const std::string text = GetCurrentDateTimeAsString();
    ASSERT_TRUE(ConvertStringToTime(text.c_str(), read, TimeFormatDateTime)) << text;
    EXPECT_LE(now, read);
    EXPECT_LE(read - now, seconds(5));
}

} // namespace HxTimeUtilTests
