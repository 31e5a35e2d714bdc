// SPDX-License-Identifier: Zlib
// Date and time texts, in fixed time zones.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "lib/utils/utils.h"
#include "tests/utils/text_shape_fixture.h"

namespace {

// Checks the conversions between time values, date texts and worded dates against exact strings.
// Local time depends on the process-wide TZ variable, so DateTimeTest saves it before each test
// and puts it back afterwards, and tests whose result depends on the zone call zone() before they
// convert anything. The plain TEST cases work on numbers or texts given directly and need no zone.
// Output buffers are often filled with a marker first, which shows whether a failing call left
// them alone or emptied them.
class DateTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The text is copied because the pointer from getenv may stop being valid once setenv
        // changes the variable.
        const char* zone = std::getenv("TZ");
        if (zone != nullptr) {
            saved_ = zone;
        }
    }
    void TearDown() override {
        if (saved_) {
            setenv("TZ", saved_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        // The C library may keep the zone it read earlier, so tzset has to follow each change of
        // TZ, on restoring as well as in zone().
        tzset();
    }
    static void zone(const char* name) {
        setenv("TZ", name, 1);
        tzset();
    }
    // Empty when TZ was not set at all, which TearDown must restore with unsetenv; an empty TZ
    // text is a different state.
    std::optional<std::string> saved_;
};

// A POSIX rule, so no zone database is needed. The sign counts westwards: CET-1 is one hour ahead
// of UTC. Summer time runs from the last Sunday of March to the last Sunday of October, ending at
// 3:00.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

TEST_F(DateTimeTest, FormatsLocalTime) {
    zone("UTC0");
    char out[UTIL_DATETIME_SIZE];
    Util_FormatDateTime(882705839, out);  // 1997-12-21 12:03:59 UTC
    EXPECT_STREQ(out, "21.12.1997 12:03:59");
    zone(kCentralEurope);
    Util_FormatDateTime(882705839, out);
    EXPECT_STREQ(out, "21.12.1997 13:03:59");
    // Zero is a valid time and not a mark for "no time"; in this zone it falls at one in the
    // morning.
    Util_FormatDateTime(0, out);
    EXPECT_STREQ(out, "01.01.1970 01:00:00");
}

TEST_F(DateTimeTest, ParseGivesBackTheFormattedValue) {
    zone(kCentralEurope);
    // The values cover the epoch, a winter time, a summer time (1 July 2024), the leap day of 2000
    // and the start of 2100, which does not fit a signed 32-bit time. The text carries no zone
    // mark, so the parser has to find out by itself whether summer time applies.
    for (time_t value : {time_t{0}, time_t{882705839}, time_t{1719835199}, time_t{951782400}, time_t{4102444800}}) {
        char text[UTIL_DATETIME_SIZE];
        Util_FormatDateTime(value, text);
        time_t parsed = -1;
        Util_ParseDateTime(text, &parsed);
        EXPECT_EQ(parsed, value) << text;
    }
}

TEST_F(DateTimeTest, ParseLeavesUnreadFieldsZero) {
    zone("UTC0");
    time_t parsed = 0;
    // A text that ends early still gives a time: the date alone means midnight, one day or 86400
    // seconds after the epoch, and the missing seconds below count as 0.
    Util_ParseDateTime("02.01.1970", &parsed);
    EXPECT_EQ(parsed, 86400);
    Util_ParseDateTime("21.12.1997 14:03", &parsed);
    EXPECT_EQ(parsed, 882712980);
}

TEST_F(DateTimeTest, NowTextsHaveTheirForms) {
    char date_time[UTIL_DATETIME_SIZE], time_text[UTIL_TIME_SIZE], stamp[UTIL_STAMP_SIZE];
    Util_NowDateTime(date_time);
    Util_NowTime(time_text);
    Util_NowStamp(stamp);
    // The clock cannot be fixed, so the form of each text is compared and not its value.
    EXPECT_TRUE(has_shape(date_time, "99.99.9999 99:99:99")) << date_time;
    EXPECT_TRUE(has_shape(time_text, "99:99:99")) << time_text;
    EXPECT_TRUE(has_shape(stamp, "??? ??? ?9 99:99:99 9999")) << stamp;
}

TEST(UtilDateWithMonthName, ConvertsTheMonthAndKeepsTheRest) {
    char out[UTIL_MONTH_NAME_DATE_SIZE];
    EXPECT_EQ(Util_DateWithMonthName(out, "21.12.1997 14:03:59"), 0);
    EXPECT_STREQ(out, "21-Dec-1997 14:03:59");
    EXPECT_EQ(Util_DateWithMonthName(out, "01/01/2000"), 0);  // separators are not checked
    EXPECT_STREQ(out, "01-Jan-2000");
    const std::string rest(100, 'r');
    EXPECT_EQ(Util_DateWithMonthName(out, ("05.06.2001" + rest).c_str()), 0);
    // The output is cut to its buffer: 11 characters of date and 63 of the rest, 74 in all.
    EXPECT_EQ(std::string(out), "05-Jun-2001" + std::string(63, 'r'));

    std::strcpy(out, "untouched");
    // A month outside 1 to 12 is refused before anything is written, while the date that is too
    // short further down also returns -1 but leaves an empty text.
    EXPECT_EQ(Util_DateWithMonthName(out, "05.13.1999"), -1);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(Util_DateWithMonthName(out, "05.00.1999"), -1);
    EXPECT_STREQ(out, "untouched");
    EXPECT_EQ(Util_DateWithMonthName(out, "05.10.199"), -1);
    EXPECT_STREQ(out, "");
}

TEST(UtilDateInWords, OrdinalSuffixes) {
    // The suffix follows the last digit except for 11, 12 and 13, which take "th" where 21, 22 and
    // 23 do not.
    const struct {
        int day;
        const char* suffix;
    } cases[] = {{1, "st"},  {2, "nd"},  {3, "rd"},  {4, "th"},  {11, "th"}, {12, "th"},
                 {13, "th"}, {21, "st"}, {22, "nd"}, {23, "rd"}, {31, "st"}, {30, "th"}};
    for (const auto& c : cases) {
        char out[UTIL_DATE_WORDS_SIZE];
        EXPECT_EQ(Util_DateInWords(c.day, 1, 2000, out, 0), 0);
        EXPECT_EQ(std::string(out), std::to_string(c.day) + c.suffix + " of January, 2000");
    }
}

TEST_F(DateTimeTest, DateInWordsWithAndWithoutWeekday) {
    zone(kCentralEurope);
    char out[UTIL_DATE_WORDS_SIZE];
    EXPECT_EQ(Util_DateInWords(21, 12, 1997, out, 1), 0);
    EXPECT_STREQ(out, "Sunday the 21st of December, 1997");
    EXPECT_EQ(Util_DateInWords(2, 3, 1998, out, 0), 0);
    EXPECT_STREQ(out, "2nd of March, 1998");
    // This day has only 23 hours in the zone, which must not move the weekday.
    EXPECT_EQ(Util_DateInWords(29, 3, 1998, out, 1), 0);  // the day summer time starts
    EXPECT_STREQ(out, "Sunday the 29th of March, 1998");
    EXPECT_EQ(Util_DateInWords(13, 9, 2024, out, 1), 0);
    EXPECT_STREQ(out, "Friday the 13th of September, 2024");
}

TEST(UtilDateInWords, MonthOutOfRangeGivesEmptyText) {
    // The marker shows that a bad month empties the output, with or without the weekday.
    char out[UTIL_DATE_WORDS_SIZE] = "untouched";
    EXPECT_EQ(Util_DateInWords(1, 13, 2000, out, 1), -1);
    EXPECT_STREQ(out, "");
    std::strcpy(out, "untouched");
    EXPECT_EQ(Util_DateInWords(1, 0, 2000, out, 0), -1);
    EXPECT_STREQ(out, "");
}

TEST(UtilTimeInWords, MinuteAndHourParts) {
    // Up to minute 30 the text counts from the current hour, after that down to the next: 11:31
    // gives 60 - 31 = 29 minutes to midday. Midnight and midday are named and take no "o'clock".
    // Values out of range return -1 but still produce text, and the next hour after INT_MAX is
    // printed as 2147483648, so it must be computed in a wider type.
    const struct {
        int hour, minute, with_oclock, result;
        const char* text;
    } cases[] = {
        {14, 45, 1, 0, " a quarter to 3 o'clock"},
        {0, 0, 1, 0, " exactly midnight"},
        {23, 59, 1, 0, " just before midnight"},
        {11, 31, 0, 0, " 29 minutes to midday"},
        {12, 30, 1, 0, " half past midday"},
        {7, 1, 1, 0, " just past 7 o'clock"},
        {7, 15, 0, 0, " a quarter past 7"},
        {13, 2, 1, 0, " 2 minutes past 1 o'clock"},
        {13, 29, 0, 0, " 29 minutes past 1"},
        {10, 30, 1, 0, " half past 10 o'clock"},
        {10, 31, 1, 0, " 29 minutes to 11 o'clock"},
        {22, 58, 0, 0, " 2 minutes to 11"},
        {12, 0, 0, 0, " exactly midday"},
        {24, 0, 1, -1, " exactly 24 o'clock"},
        {23, 60, 1, -1, " 0 minutes to midnight"},
        {-1, 10, 0, -1, " 10 minutes past -1"},
        {5, -5, 0, -1, " -5 minutes past 5"},
        {0, INT_MIN, 1, -1, " -2147483648 minutes past midnight"},
        {INT_MAX, 50, 1, -1, " 10 minutes to 2147483648 o'clock"},
    };
    for (const auto& c : cases) {
        char out[UTIL_TIME_WORDS_SIZE];
        EXPECT_EQ(Util_TimeInWords(c.hour, c.minute, out, c.with_oclock), c.result) << c.hour << ":" << c.minute;
        EXPECT_STREQ(out, c.text) << c.hour << ":" << c.minute;
    }
}

}  // namespace
