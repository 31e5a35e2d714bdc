// SPDX-License-Identifier: Zlib
// Files, paths, ini files, the error log, small helpers, and date and time texts.
//
// Paths are DOS paths: "\" separates directories and a drive prefix ending in
// ":" may come first; the PC's file services (pc/dos_files.h) map them onto
// the host. Blocks this module returns come from Debug_Malloc and are
// released by the caller with Debug_Free.
#pragma once

#include <cstdio>
#include <ctime>
#include <array>
#include <atomic>

#include "pc/dos_files.h"

inline constexpr int UTIL_PATH_SIZE = 256;  // path buffers, Util_FindFile/Util_SearchPath results, subdirectory names
inline constexpr int UTIL_PATH144_SIZE = 144;     // out of Util_JoinPath144
inline constexpr int UTIL_INI_LINE_SIZE = 256;    // lines of the ini reader (longer ones are read in pieces)
inline constexpr int UTIL_INI_NUMBER_SIZE = 32;   // value text of the number readers
inline constexpr int UTIL_ERROR_LOG_SIZE = 1024;  // message of Util_ErrorLog, terminator included
inline constexpr int UTIL_BINARY_SIZE = 33;       // out of Util_ToBinary

// Sizes of the date and time texts' out buffers (enough for any argument).
inline constexpr int UTIL_DATETIME_SIZE = 32;         // Util_FormatDateTime, Util_NowDateTime
inline constexpr int UTIL_TIME_SIZE = 9;              // Util_NowTime
inline constexpr int UTIL_STAMP_SIZE = 26;            // Util_NowStamp
inline constexpr int UTIL_MONTH_NAME_DATE_SIZE = 80;  // Util_DateWithMonthName
inline constexpr int UTIL_DATE_WORDS_SIZE = 64;       // Util_DateInWords
inline constexpr int UTIL_TIME_WORDS_SIZE = 64;       // Util_TimeInWords

// ---------------------------------------------------------------------------
// Paths

// Joins directory and name into out (cut to size - 1 characters): simply
// concatenated after a final "\" or ":", else with a "\" between; an empty
// directory gives the name. out may be name. Returns 1, or 0 with out empty
// when the working copy cannot be allocated.
int Util_JoinPath(const char* name, const char* directory, char* out, int size);
// Joins into a UTIL_PATH144_SIZE out: a name starting with "\" alone, else
// directory, "\" (unless it ends with one) and name.
void Util_JoinPath144(char* out, const char* directory, const char* name);
// Starts from base (or out's own text when base is null or empty), appends
// each given non-empty part after a "\" (none while out is empty), then
// suffix unchanged. Cut at UTIL_PATH_SIZE - 1 characters.
void Util_BuildPath(char* out, const char* base, const char* part1, const char* part2, const char* part3,
                    const char* suffix);
// The text after the last "\" at index 1 to strlen - 2, else the whole path.
// out must hold the path.
void Util_FileName(const char* path, char* out);
// The path up to and including the last "\" at index 1 to strlen - 2, else
// empty. out must hold the path.
void Util_DirName(const char* path, char* out);
// In place: cuts after the last "\" at index strlen - 2 down to 0; else unchanged.
void Util_StripFileName(char* path);
// In place: ends the text at its first "." or blank.
void Util_CutAtDotOrBlank(char* text);
// 1 if text holds "?" or "*", else 0.
int Util_HasWildcard(const char* text);

// ---------------------------------------------------------------------------
// Files and directories

// 1 if a normal file (wildcards allowed) of that path exists, else 0.
int Util_FileExists(const char* path);
// Depth-first search for name in directory and its subdirectories; removes
// one trailing "\" from directory in place. Returns directory "\" name of
// the first find in a UTIL_PATH_SIZE block, or null.
char* Util_FindFile(char* directory, const char* name);
// Looks for name in each entry of the PATH variable, in order. Entries are
// separated by ";" as on DOS and also by the host's ":" (except the ":" of a
// drive letter starting an entry); an empty entry means the root, "\" name.
// Returns entry "\" name in a UTIL_PATH_SIZE block, or null.
char* Util_SearchPath(const char* name);
// Starts a search for the subdirectories of directory; out (UTIL_PATH_SIZE)
// gets the first one's name ("." and ".." skipped). Returns the search
// record (release it with Debug_Free), or null with out empty.
PC_FIND* Util_FirstSubdir(const char* directory, char* out);
// The next subdirectory (attribute exactly PC_A_SUBDIR) into out: 1, or 0
// with out empty at the end.
int Util_NextSubdir(char* out, PC_FIND* record);
// fgets that removes one trailing line feed (and a carriage return before
// it, which DOS text mode would have removed). Returns the fgets result.
char* Util_ReadLine(char* buf, int size, FILE* stream);
// Writes text and a line feed. Returns 0, or -1 when writing failed.
int Util_WriteLine(const char* text, FILE* stream);

// ---------------------------------------------------------------------------
// Ini files: "[section]" lines and "key = value" lines, names without regard
// to case; a key matches the start of a longer name too. Each call opens,
// scans and closes the file; a file that cannot be opened is noted in
// "error.log". Outputs are written only when the key is found.

// The value, cut to size - 1 characters and trimmed. Returns 1 if found, else 0.
int Ini_GetString(const char* file, const char* section, const char* key, char* out, int size);
// The same over the length bytes of an ini file's text in memory.
int Ini_GetStringFromMemory(const char* text, size_t length, const char* section, const char* key, char* out, int size);
// The value as a signed number (strtol base 0: decimal, 0x hexadecimal, 0 octal),
// saturated to 32 bits. Returns 1 if found, else 0.
int Ini_GetSigned(const char* file, const char* section, const char* key, int* value);
// The value as an unsigned 32-bit number (strtoul base 0). Returns 1 if found, else 0.
int Ini_GetUnsigned(const char* file, const char* section, const char* key, int* value);
// Same as Ini_GetUnsigned; used for on/off keys.
int Ini_GetFlag(const char* file, const char* section, const char* key, int* value);
// Positions stream after the "[section]" line and stores in *end the position
// after the next line starting with "[" (or the end of the file). Returns 1,
// or 0 when the section is missing.
int Ini_FindSection(FILE* stream, const char* section, long* end);

// ---------------------------------------------------------------------------
// Error reporting and miscellany

// Appends "HH:MM:SS text" (with a line feed) to "error.log" in the current directory.
void Util_ErrorLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints text, a line feed and "Error number  %d", then exits with status number.
[[noreturn]] void Util_Fatal(const char* text, int number);
// Finds the first argument from argv[1] on starting with prefix (without regard
// to case) and copies the rest of it to out. Returns 1 if found, else 0.
int Util_FindArg(int argc, char** argv, const char* prefix, char* out, int size);
// 32 characters "0"/"1", most significant bit first, and a terminator.
void Util_ToBinary(unsigned value, char* out);
// Sorts ascending (Shell's method, gaps count/2, count/4, ..., 1).
void Util_SortUnsigned(unsigned* values, int count);

// ---------------------------------------------------------------------------
// Date and time texts, in local time

// "dd.mm.yyyy hh:mm:ss"; empty when the value has no local time.
void Util_FormatDateTime(time_t value, char* out);
// Util_FormatDateTime of now.
void Util_NowDateTime(char* out);
// "hh:mm:ss" of now.
void Util_NowTime(char* out);
// Now as "Www Mmm dd hh:mm:ss yyyy".
void Util_NowStamp(char* out);
// Reads "dd.mm.yyyy hh:mm:ss" (fields not read count as 0) into a time value.
void Util_ParseDateTime(const char* text, time_t* out);
// "dd.mm.yyyy..." to "dd-Mon-yyyy..." (the rest after the tenth character,
// at most 63 characters, kept). Returns 0; -1 with out empty for a text
// shorter than 10 characters; -1 with out untouched for a month outside 1-12.
int Util_DateWithMonthName(char* out, const char* text);
// "Sunday the 21st of December, 1997" (or without the weekday: "21st of
// December, 1997"). Returns 0; -1 with out empty for a month outside 1-12,
// or when the weekday is asked for and the time functions cannot place the date.
int Util_DateInWords(int day, int month, int year, char* out, int with_weekday);
// The time of day in words, starting with a blank: " a quarter to 3 o'clock".
// Returns 0, or -1 (the text still written) when hour or minute is out of range.
int Util_TimeInWords(int hour, int minute, char* out, int with_oclock);

// ---------------------------------------------------------------------------
// A fixed ring of events between an interrupt handler, which puts, and the
// program, which reads. The count is the one variable both sides change: a put
// increments it once and a taking read decrements it once, each a single
// atomic step, so the ring stays right should a handler ever run on another
// thread. A put into a full ring drops the event.

template <typename Event, int Size>
class RingQueue {
public:
    void put(const Event& ev) {
        if (count_.load() >= Size) return;
        events_[write_] = ev;
        write_ = (write_ + 1) % Size;
        count_.fetch_add(1);
    }

    // Copies the oldest event into *ev and, when take, removes it; leaves *ev
    // alone when the ring is empty.
    void read(Event* ev, bool take) {
        if (count_.load() == 0) return;
        *ev = events_[read_];
        if (!take) return;
        read_ = (read_ + 1) % Size;
        count_.fetch_sub(1);
    }

    void clear() {
        count_.store(0);
        read_ = write_ = 0;
    }

    int count() const { return count_.load(); }

private:
    std::array<Event, Size> events_{};
    std::atomic<int> count_{0};
    int write_ = 0;  // handler side
    int read_ = 0;   // program side
};
