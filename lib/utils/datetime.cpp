// SPDX-License-Identifier: Zlib
// Date and time texts over the standard local-time functions.
#include <array>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "lib/strings/strings.h"
#include "lib/utils/utils.h"

namespace {

// snprintf into an out buffer of the given size; the sizes are chosen so
// that no text is ever cut.
__attribute__((format(printf, 3, 4))) void format_into(char* out, size_t size, const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(out, size, format, arguments);
    va_end(arguments);
}

// Indexed by month - 1, so Util_DateInWords checks that month lies in 1..12 before it reads a
// name.
constexpr std::array<char[12], 12> kMonthNames = {"January",   "February", "March",    "April",
                                                  "May",       "June",     "July",     "August",
                                                  "September", "October",  "November", "December"};
// Sunday comes first because the index is tm_wday, which counts days from Sunday as 0.
constexpr std::array<char[12], 7> kWeekdayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                   "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// localtime_r fills the caller's record instead of the static one localtime shares between calls.
// False means the value has no local representation, and *out must then not be used.
bool local_time(std::time_t value, std::tm* out) { return localtime_r(&value, out) != nullptr; }

const char* day_suffix(int day) {
    // The teens must be caught before the last digit is looked at: 11 % 10 is 1 and would give
    // "11st", whereas 21 does take "st".
    if (day == 11 || day == 12 || day == 13) {
        return "th";
    }
    switch (day % 10) {
        case 1:
            return "st";
        case 2:
            return "nd";
        case 3:
            return "rd";
        default:
            return "th";
    }
}

// The minute part of the time in words; advances *hour past the half hour.
void minute_words(long long* hour, int minute, char* part, size_t size) {
    // Past the half hour the text counts down to the next hour, so 23:40 moves the hour from 23 to
    // 0 and gives " 20 minutes to", which hour_words completes with " midnight". Minute 30 itself
    // still belongs to the current hour.
    if (minute > 30) {
        *hour = *hour + 1 == 24 ? 0 : *hour + 1;
        if (minute == 45) {
            format_into(part, size, " a quarter to");
        } else if (minute == 59) {
            format_into(part, size, " just before");
        } else {
            format_into(part, size, " %lld minutes to", 60LL - minute);
        }
        return;
    }
    switch (minute) {
        case 0:
            format_into(part, size, " exactly");
            break;
        case 1:
            format_into(part, size, " just past");
            break;
        case 15:
            format_into(part, size, " a quarter past");
            break;
        case 30:
            format_into(part, size, " half past");
            break;
        default:
            format_into(part, size, " %d minutes past", minute);
            break;
    }
}

// Each part starts with its own blank, so the minute and hour parts can be joined without a
// separator. Hours 13..23 become 1..11; 0 and 12 have names of their own and ignore with_oclock.
void hour_words(long long hour, int with_oclock, char* part, size_t size) {
    if (hour == 0) {
        format_into(part, size, " midnight");
    } else if (hour == 12) {
        format_into(part, size, " midday");
    } else {
        const long long counted = hour >= 13 && hour <= 23 ? hour - 12 : hour;
        format_into(part, size, with_oclock ? " %lld o'clock" : " %lld", counted);
    }
}

}  // namespace

// Gives day first, as in "05.03.2024 07:08:09", the layout Util_ParseDateTime reads back. A value
// without a local time gives an empty text.
void Util_FormatDateTime(time_t value, char* out) {
    std::tm local{};
    if (!local_time(value, &local)) {
        out[0] = '\0';
        return;
    }
    // tm_mon counts from 0 and tm_year from 1900. The long long constant keeps the addition from
    // overflowing for years near the int limit.
    format_into(out, UTIL_DATETIME_SIZE, "%02d.%02d.%04lld %02d:%02d:%02d", local.tm_mday, local.tm_mon + 1,
                local.tm_year + 1900LL, local.tm_hour, local.tm_min, local.tm_sec);
}

void Util_NowDateTime(char* out) { Util_FormatDateTime(std::time(nullptr), out); }

void Util_NowTime(char* out) {
    std::tm local{};
    if (!local_time(std::time(nullptr), &local)) {
        out[0] = '\0';
        return;
    }
    format_into(out, UTIL_TIME_SIZE, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
}

void Util_NowStamp(char* out) {
    const std::time_t now = std::time(nullptr);
    char stamp[64];
    if (ctime_r(&now, stamp) == nullptr) {
        out[0] = '\0';
        return;
    }
    // ctime_r ends its text with a newline, which is cut here so that the stamp can stand inside a
    // line.
    stamp[std::strcspn(stamp, "\n")] = '\0';
    Str_Copy(out, stamp, UTIL_STAMP_SIZE);
}

void Util_ParseDateTime(const char* text, time_t* out) {
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    // Fields that cannot be read stay zero, so the count is of no use.
    (void)std::sscanf(text, "%2d.%2d.%4d %2d:%2d:%2d", &day, &month, &year, &hour, &minute, &second);
    // mktime takes month 0..11 and years since 1900, and carries fields beyond their range into
    // the next one: "31.04.2024" becomes 1 May 2024.
    std::tm record{};
    record.tm_mday = day;
    record.tm_mon = month - 1;
    record.tm_year = year - 1900;
    record.tm_hour = hour;
    record.tm_min = minute;
    record.tm_sec = second;
    // A negative value lets mktime work out whether summer time applies; 0 would shift summer
    // times by the offset.
    record.tm_isdst = -1;
    *out = std::mktime(&record);
}

// Turns "05.03.2024 07:08" into "05-Mar-2024 07:08". The fields are taken by position, 0, 3 and 6,
// and the separators between them are not checked.
int Util_DateWithMonthName(char* out, const char* text) {
    // Ten characters are a full date. With fewer, the copies from offsets 3, 6 and 10 could start
    // beyond the terminator.
    if (std::strlen(text) < 10) {
        out[0] = '\0';
        return -1;
    }
    char day[3], month[3], year[5], rest[64];
    Str_CopyN(day, text, 2);
    Str_CopyN(month, text + 3, 2);
    Str_CopyN(year, text + 6, 4);
    Str_CopyN(rest, text + 10, 63);
    // atoi gives 0 for text that is not a number, so the range check also rejects a month without
    // digits.
    const int month_number = std::atoi(month);
    if (month_number < 1 || month_number > 12) {
        return -1;
    }
    format_into(out, UTIL_MONTH_NAME_DATE_SIZE, "%s-%s-%s%s", day, kShortMonthNames[month_number - 1], year, rest);
    return 0;
}

// Without the weekday the text reads "3rd of August, 2001"; with it, "Saturday the 1st of January,
// 2000". Day and year are printed as passed, not as mktime normalises them.
int Util_DateInWords(int day, int month, int year, char* out, int with_weekday) {
    if (month < 1 || month > 12) {
        out[0] = '\0';  // there is no name to give
        return -1;
    }
    const char* suffix = day_suffix(day);
    const char* month_name = kMonthNames[static_cast<size_t>(month - 1)];
    if (!with_weekday) {
        format_into(out, UTIL_DATE_WORDS_SIZE, "%d%s of %s, %d", day, suffix, month_name, year);
        return 0;
    }
    std::tm record{};
    record.tm_mday = day;
    record.tm_mon = month - 1;
    // Subtracting 1900 from a year close to INT_MIN would overflow, so such years are held at
    // INT_MIN.
    record.tm_year = year < INT_MIN + 1900 ? INT_MIN : year - 1900;
    record.tm_isdst = -1;
    record.tm_wday = -1;  // stays so when mktime cannot place the date
    std::mktime(&record);
    if (record.tm_wday < 0 || record.tm_wday > 6) {
        out[0] = '\0';
        return -1;
    }
    format_into(out, UTIL_DATE_WORDS_SIZE, "%s the %d%s of %s, %d", kWeekdayNames[static_cast<size_t>(record.tm_wday)],
                day, suffix, month_name, year);
    return 0;
}

int Util_TimeInWords(int hour, int minute, char* out, int with_oclock) {
    const int result = hour < 0 || hour > 23 || minute < 0 || minute > 59 ? -1 : 0;
    // Held as long long so that minute_words can add 1 even to the largest int. The text is built
    // for out-of-range input too; only the result of -1 tells the caller. For 14:30 with_oclock
    // gives " half past 2 o'clock", leading blank included.
    long long adjusted_hour = hour;
    char minute_part[32], hour_part[32];
    minute_words(&adjusted_hour, minute, minute_part, sizeof minute_part);
    hour_words(adjusted_hour, with_oclock, hour_part, sizeof hour_part);
    format_into(out, UTIL_TIME_WORDS_SIZE, "%s%s", minute_part, hour_part);
    return result;
}
