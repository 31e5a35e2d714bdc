// Paths, files and directories, the ini reader, "error.log" and small helpers.
// The tracked allocations pass the fixed line numbers their traces are known by.
#include "lib/utils/utils.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "lib/debug/debug.h"
#include "lib/strings/strings.h"

namespace {

// Builds DOS path texts, searches directories, reads ini values and appends error lines, working
// mostly on buffers and streams the caller owns. Both file searches form each candidate with
// format_path and test it with Util_FileExists; Util_FindFile gets its directories from
// Util_FirstSubdir and then Util_NextSubdir, which continue one search record, so the first has to
// succeed before the second is called. The number readers all go through Ini_GetString, which lets
// Ini_FindSection place the stream and reads on from there. Failures come back as return values,
// some of them also noted by Util_ErrorLog, whose text buffer is the one static variable here.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// 1 if the first count characters of text equal those of prefix without
// regard to case (a shorter text does not match).
bool starts_with_ignoring_case(const char* text, const char* prefix, size_t count) {
    // A count of 0 matches every text, so an empty key or prefix is found at once. The terminator
    // test keeps a short text from being read past its end.
    for (size_t i = 0; i < count; ++i) {
        if (text[i] == '\0' || ascii_lower(text[i]) != ascii_lower(prefix[i])) {
            return false;
        }
    }
    return true;
}

// Takes a plain char, so a byte above 127, negative where char is signed, is simply not a blank;
// isspace would need a cast first.
bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// snprintf into a path buffer; false when the text did not fit, so that a
// cut path is never taken for another file.
bool format_path(char* out, size_t size, const char* format, std::string_view first, const char* second) {
    // The precision in "%.*s" bounds first, which need not be terminated, so format has to start
    // with it and take second as "%s". The result is the length the whole text needs: with a size
    // of 256, 255 fits and 256 is refused, because the terminator needs a byte too.
    const int length = std::snprintf(out, size, format, static_cast<int>(first.size()), first.data(), second);
    return length >= 0 && static_cast<size_t>(length) < size;
}

// Index of the last backslash from index high down to low, or -1.
long last_backslash(const char* path, long low, long high) {
    // The indexes are signed because callers pass length - 2, which is negative for texts shorter
    // than two characters; the loop then does not run and -1 comes back.
    for (long i = high; i >= low; --i) {
        if (path[i] == '\\') {
            return i;
        }
    }
    return -1;
}

void release_record(PC_FIND** record, int line) { Debug_FreeVariable(*record, __FILE__, line); }

}  // namespace

// ---------------------------------------------------------------------------
// Paths

int Util_JoinPath(const char* name, const char* directory, char* out, int size) {
    // The extra 8 bytes cover the separator and the terminator, so the text is whole in the
    // working copy and only the final copy to out can cut it.
    const size_t bytes = std::strlen(name) + std::strlen(directory) + 8;
    char* work = static_cast<char*>(Debug_Malloc(static_cast<unsigned>(bytes), __FILE__, 544));
    if (work == nullptr) {
        if (size > 0) {
            out[0] = '\0';
        }
        return 0;
    }
    const size_t length = std::strlen(directory);
    // The empty directory has to be tested first, since directory[length - 1] would otherwise lie
    // before the text. "C:" and "A.TXT" give "C:A.TXT", while "C:\DIR" gives "C:\DIR\A.TXT".
    if (length == 0) {
        std::snprintf(work, bytes, "%s", name);
    } else if (directory[length - 1] == '\\' || directory[length - 1] == ':') {
        std::snprintf(work, bytes, "%s%s", directory, name);
    } else {
        std::snprintf(work, bytes, "%s\\%s", directory, name);
    }
    if (size > 0) {
        Str_Copy(out, work, size);
    }
    Debug_FreeVariable(work, __FILE__, 560);
    return 1;
}

// Unlike Util_JoinPath, it puts a backslash after a drive prefix and after an empty directory:
// "C:" gives "C:\NAME" and "" gives "\NAME". There is no working copy, so name must not lie in
// out, which is overwritten before name is appended.
void Util_JoinPath144(char* out, const char* directory, const char* name) {
    if (name[0] == '\\') {
        Str_Copy(out, name, UTIL_PATH144_SIZE);
        return;
    }
    Str_Copy(out, directory, UTIL_PATH144_SIZE);
    const size_t length = std::strlen(out);
    if (length == 0 || out[length - 1] != '\\') {
        Str_Cat(out, "\\", UTIL_PATH144_SIZE);
    }
    Str_Cat(out, name, UTIL_PATH144_SIZE);
}

// With base "C:\GAME", parts "DATA", null and "MAP" and suffix ".DAT", out becomes
// "C:\GAME\DATA\MAP.DAT". Without a base, out must already hold a terminated text, as the parts
// are appended to it.
void Util_BuildPath(char* out, const char* base, const char* part1, const char* part2, const char* part3,
                    const char* suffix) {
    if (base != nullptr && base[0] != '\0') {
        // Emptying out before base is read means base must not be the same buffer; to extend out's
        // own text, pass a null or empty base.
        out[0] = '\0';
        Str_Cat(out, base, UTIL_PATH_SIZE);
    }
    for (const char* part : {part1, part2, part3}) {
        if (part != nullptr && part[0] != '\0') {
            if (out[0] != '\0') {
                Str_Cat(out, "\\", UTIL_PATH_SIZE);
            }
            Str_Cat(out, part, UTIL_PATH_SIZE);
        }
    }
    if (suffix != nullptr) {
        Str_Cat(out, suffix, UTIL_PATH_SIZE);
    }
}

void Util_FileName(const char* path, char* out) {
    const long length = static_cast<long>(std::strlen(path));
    const long cut = last_backslash(path, 1, length - 2);
    // The count includes the terminator. With no separator cut is -1, so path + 0 and length + 1
    // bytes copy the whole text; "C:\DIR\A.TXT" has its cut at 6 and gives "A.TXT". memmove allows
    // out to be path itself.
    std::memmove(out, path + cut + 1, static_cast<size_t>(length - cut));
}

void Util_DirName(const char* path, char* out) {
    const long length = static_cast<long>(std::strlen(path));
    const long cut = last_backslash(path, 1, length - 2);
    std::memmove(out, path, static_cast<size_t>(cut + 1));
    out[cut + 1] = '\0';
}

void Util_StripFileName(char* path) {
    const long length = static_cast<long>(std::strlen(path));
    // The search goes down to index 0, unlike in Util_DirName, so "\A.TXT" becomes "\". Starting
    // at length - 2 passes over a final backslash: "C:\DIR\" becomes "C:\".
    const long cut = last_backslash(path, 0, length - 2);
    if (cut >= 0) {
        path[cut + 1] = '\0';
    }
}

// strcspn gives the full length when neither character occurs, so the terminator is then just
// written over itself.
void Util_CutAtDotOrBlank(char* text) { text[std::strcspn(text, ". ")] = '\0'; }

int Util_HasWildcard(const char* text) {
    for (char wildcard : {'?', '*'}) {
        // Set to 1 again for each wildcard, because Str_FindNth gets its address and the value
        // left there is the answer.
        int n = 1;
        Str_FindNth(text, wildcard, &n);
        if (n == 1) {
            return 1;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Files and directories

int Util_FileExists(const char* path) {
    PC_FIND record;
    const int found = pc_dos_findfirst(path, PC_A_NORMAL, &record) == 0;
    pc_dos_findclose(&record);
    return found ? 1 : 0;
}

char* Util_FindFile(char* directory, const char* name) {
    const size_t length = std::strlen(directory);
    // Removing the final backslash lets the formats below add exactly one: "C:\" becomes "C:" and
    // then "C:\NAME".
    if (length > 0 && directory[length - 1] == '\\') {
        directory[length - 1] = '\0';
    }
    char path[UTIL_PATH_SIZE];
    if (!format_path(path, sizeof path, "%.*s\\%s", directory, name)) {
        return nullptr;  // every path below this directory is longer still
    }
    if (Util_FileExists(path)) {
        char* result = static_cast<char*>(Debug_Malloc(UTIL_PATH_SIZE, __FILE__, 272));
        if (result != nullptr) {
            Str_Copy(result, path, UTIL_PATH_SIZE);
        }
        return result;
    }
    // The directory itself has been tried by now, so a file here wins over one of the same name
    // further down. Each level of the recursion has its own path and subdirectory buffers.
    char subdirectory[UTIL_PATH_SIZE];
    char* result = nullptr;
    PC_FIND* record = Util_FirstSubdir(directory, subdirectory);
    if (record != nullptr) {
        do {
            if (format_path(path, sizeof path, "%.*s\\%s", directory, subdirectory)) {
                // The deeper call gets this level's path as its directory and may shorten it; that
                // does no harm, since path is formed anew from directory for each subdirectory.
                result = Util_FindFile(path, name);
            }
        } while (result == nullptr && Util_NextSubdir(subdirectory, record));
    }
    release_record(&record, 60);
    return result;
}

// The next entry of a PATH list from *list on; advances *list past its
// separator and returns false when the list has ended. ';' separates as on
// DOS; ':' separates as on the host, unless it ends a drive letter that
// starts the entry ("C:\BIN").
static bool next_path_entry(const char** list, bool* more, std::string_view* entry) {
    // The flag tells a finished list from one whose last entry is empty: "A;" gives "A" and then
    // "", and only the call after that returns false. An empty list still gives one empty entry.
    if (!*more) {
        return false;
    }
    // The entry handed out points into the list itself and is not terminated, so it has to be used
    // with its length. In "C:\BIN;D:\X" the colon at offset 1 follows a letter and is kept, so the
    // first entry ends at the semicolon.
    const char* start = *list;
    const char* p = start;
    while (*p != '\0' && *p != ';' &&
           !(*p == ':' && !(p - start == 1 && ascii_lower(start[0]) >= 'a' && ascii_lower(start[0]) <= 'z'))) {
        ++p;
    }
    *entry = std::string_view(start, static_cast<size_t>(p - start));
    *more = *p != '\0';
    *list = *more ? p + 1 : p;
    return true;
}

char* Util_SearchPath(const char* name) {
    const char* list = std::getenv("PATH");
    if (list == nullptr) {
        return nullptr;
    }
    // One block serves every attempt: a hit passes it to the caller, and a list without a hit
    // releases it below.
    char* result = static_cast<char*>(Debug_Malloc(UTIL_PATH_SIZE, __FILE__, 505));
    if (result == nullptr) {
        return nullptr;
    }
    bool more = true;
    std::string_view entry;
    while (next_path_entry(&list, &more, &entry)) {
        // An entry whose path would not fit is passed over, and the file test is then not made on
        // the cut text.
        if (format_path(result, UTIL_PATH_SIZE, "%.*s\\%s", entry, name) && Util_FileExists(result)) {
            return result;
        }
    }
    Debug_FreeVariable(result, __FILE__, 518);
    return nullptr;
}

PC_FIND* Util_FirstSubdir(const char* directory, char* out) {
    PC_FIND* record = static_cast<PC_FIND*>(Debug_Malloc(sizeof(PC_FIND), __FILE__, 606));
    // Emptied before the first failure can occur, so each null return leaves out empty; in the
    // loop below Util_NextSubdir does the same.
    out[0] = '\0';
    if (record == nullptr) {
        return nullptr;
    }
    char pattern[UTIL_PATH_SIZE];
    if (!format_path(pattern, sizeof pattern, "%.*s\\%s", directory, "*.*") ||
        pc_dos_findfirst(pattern, PC_A_SUBDIR, record) != 0) {
        release_record(&record, __LINE__);
        return nullptr;
    }
    Str_Copy(out, record->name, UTIL_PATH_SIZE);
    while (std::strcmp(out, ".") == 0 || std::strcmp(out, "..") == 0) {
        if (!Util_NextSubdir(out, record)) {
            release_record(&record, __LINE__);
            return nullptr;
        }
    }
    // The record stays allocated because Util_NextSubdir needs it to go on; the caller owns it
    // from here.
    return record;
}

int Util_NextSubdir(char* out, PC_FIND* record) {
    while (pc_dos_findnext(record) == 0) {
        // The comparison is for equality, so a directory that carries a further attribute bit is
        // skipped.
        if (record->attrib == PC_A_SUBDIR) {
            Str_Copy(out, record->name, UTIL_PATH_SIZE);
            return 1;
        }
    }
    out[0] = '\0';
    return 0;
}

char* Util_ReadLine(char* buf, int size, FILE* stream) {
    if (size <= 0) {
        return nullptr;
    }
    char* result = std::fgets(buf, size, stream);
    if (result != nullptr) {
        size_t length = std::strlen(buf);
        // A line without a line feed is either the last one or longer than the buffer, whose rest
        // the next call returns. The carriage return is removed only in front of a line feed, so
        // "\r\n" becomes an empty text.
        if (length > 0 && buf[length - 1] == '\n') {
            buf[--length] = '\0';
            if (length > 0 && buf[length - 1] == '\r') {
                buf[length - 1] = '\0';
            }
        }
    }
    return result;
}

int Util_WriteLine(const char* text, FILE* stream) {
    // Two bytes more than the text, for the line feed and the terminator.
    const size_t bytes = std::strlen(text) + 2;
    char* copy = static_cast<char*>(Debug_Malloc(static_cast<unsigned>(bytes), __FILE__, 580));
    if (copy == nullptr) {
        return -1;
    }
    std::snprintf(copy, bytes, "%s\n", text);
    const int written = std::fputs(copy, stream);
    Debug_FreeVariable(copy, __FILE__, 585);
    // Success means the stream took the text; as streams are buffered, a full disk may show only
    // when the stream is flushed or closed.
    return written == EOF ? -1 : 0;
}

// ---------------------------------------------------------------------------
// Ini files

int Ini_FindSection(FILE* stream, const char* section, long* end) {
    // Two brackets and the terminator make 3, so bytes - 1 is the header's length: "Sound" needs 8
    // bytes and compares the 7 of "[Sound]". Text after the closing bracket is ignored.
    const size_t bytes = std::strlen(section) + 3;
    char* header = static_cast<char*>(Debug_Malloc(static_cast<unsigned>(bytes), __FILE__, 976));
    if (header == nullptr) {
        return 0;
    }
    std::snprintf(header, bytes, "[%s]", section);
    // Each search starts at the top of the file, wherever the caller left the stream.
    std::rewind(stream);
    char line[UTIL_INI_LINE_SIZE];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, stream) != nullptr) {
        found = starts_with_ignoring_case(line, header, bytes - 1);
    }
    Debug_FreeVariable(header, __FILE__, 992);
    if (!found) {
        return 0;
    }
    const long start = std::ftell(stream);
    while (std::fgets(line, sizeof line, stream) != nullptr && line[0] != '[') {
    }
    // The loop has already consumed the next header, so this position lies behind it. With
    // "[A]\n", "x=1\n" and "[B]\n", start is 4 and section_end is 12.
    const long section_end = std::ftell(stream);
    if (std::fseek(stream, start, SEEK_SET) != 0) {
        Util_ErrorLog("Error seeking in ini file [%s]", std::strerror(errno));
        return 0;
    }
    *end = section_end;
    return 1;
}

int Ini_GetString(const char* file, const char* section, const char* key, char* out, int size) {
    FILE* stream = pc_dos_fopen(file, "rt");
    if (stream == nullptr) {
        Util_ErrorLog("Unable to open [%s] for read, [%s].", file, std::strerror(errno));
        return 0;
    }
    long end = 0;
    if (!Ini_FindSection(stream, section, &end)) {
        std::fclose(stream);
        return 0;
    }
    const size_t key_length = std::strlen(key);
    char line[UTIL_INI_LINE_SIZE];
    int found = 0;
    while (!found && std::fgets(line, sizeof line, stream) != nullptr) {
        if (starts_with_ignoring_case(line, key, key_length)) {
            const char* value = line + key_length;
            // The blanks and the equals sign are both optional, so "key value" and "key=value"
            // give the same text. The terminator is not a blank, which stops the loop on a key
            // without a value.
            while (is_white(*value)) {
                ++value;
            }
            if (*value == '=') {
                ++value;
            }
            // With a size of 0 nothing is written, but the key still counts as found, so a call
            // can serve as a mere test.
            if (size > 0) {
                Str_Copy(out, value, size);
                Str_Trim(out, out);
            }
            found = 1;
        } else if (std::ftell(stream) >= end) {
            // Reached once the line just read ends at or behind the section's end, normally the
            // next header itself; keys of later sections are therefore not seen.
            break;
        }
    }
    std::fclose(stream);
    return found;
}

// Text that does not start with a number reads as 0 and still returns 1; only a missing key,
// section or file returns 0 and leaves value alone.
int Ini_GetSigned(const char* file, const char* section, const char* key, int* value) {
    char text[UTIL_INI_NUMBER_SIZE];
    if (!Ini_GetString(file, section, key, text, sizeof text)) {
        return 0;
    }
    // As strtol with a 32-bit long: out-of-range values saturate.
    const long number = std::strtol(text, nullptr, 0);
    *value = number > INT_MAX ? INT_MAX : number < INT_MIN ? INT_MIN : static_cast<int>(number);
    return 1;
}

// strtoul with a 32-bit unsigned long: a magnitude beyond 32 bits gives
// 0xFFFFFFFF, a minus sign negates modulo 2^32.
static uint32_t strtoul32(const char* text) {
    while (is_white(*text)) {
        ++text;
    }
    // The sign is taken off here because strtoull would negate in 64 bits: "-2" would then exceed
    // 32 bits and saturate to 0xFFFFFFFF instead of giving 0xFFFFFFFE.
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') {
        ++text;
    }
    // strtoull skips blanks and accepts a sign of its own, so without this test "- 5" or "--5"
    // would be read as numbers.
    if (*text == '-' || *text == '+' || is_white(*text)) {
        return 0;  // only one sign, and digits right after it
    }
    const unsigned long long magnitude = std::strtoull(text, nullptr, 0);
    if (magnitude > 0xFFFFFFFFull) {
        return 0xFFFFFFFFu;
    }
    const uint32_t number = static_cast<uint32_t>(magnitude);
    // Unsigned subtraction wraps, so "-5" gives 4294967291, which Ini_GetUnsigned stores as the
    // int -5.
    return negative ? 0u - number : number;
}

int Ini_GetUnsigned(const char* file, const char* section, const char* key, int* value) {
    char text[UTIL_INI_NUMBER_SIZE];
    if (!Ini_GetString(file, section, key, text, sizeof text)) {
        return 0;
    }
    *value = static_cast<int>(strtoul32(text));
    return 1;
}

int Ini_GetFlag(const char* file, const char* section, const char* key, int* value) {
    return Ini_GetUnsigned(file, section, key, value);
}

// ---------------------------------------------------------------------------
// Error reporting and miscellany

static char error_log_text[UTIL_ERROR_LOG_SIZE];

void Util_ErrorLog(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(error_log_text, sizeof error_log_text, format, arguments);
    va_end(arguments);

    // Stays empty when the local time cannot be had, and the message is then written without a
    // time.
    char time_text[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr) {
        std::strftime(time_text, sizeof time_text, "%H:%M:%S", &local);
    }
    const size_t length = std::strlen(error_log_text);
    if (length == 0 || error_log_text[length - 1] != '\n') {
        Str_Cat(error_log_text, "\n", sizeof error_log_text);
    }
    // A failed open is dropped silently, as there is nowhere else to report it. Opening and
    // closing the file for each message hands the line to the system before the call returns.
    FILE* stream = pc_dos_fopen("error.log", "a+");
    if (stream == nullptr) {
        return;
    }
    std::fprintf(stream, "%s %s", time_text, error_log_text);
    std::fclose(stream);
}

void Util_Fatal(const char* text, int number) {
    std::puts(text);
    std::printf("Error number  %d", number);
    // exit flushes stdout, which matters because the line before ends without a line feed.
    std::exit(number);
}

int Util_FindArg(int argc, char** argv, const char* prefix, char* out, int size) {
    const size_t length = std::strlen(prefix);
    for (int i = 1; i < argc; ++i) {
        // With the prefix "-f", "-FGAME.INI" gives "GAME.INI" and a bare "-f" gives an empty text.
        // The first match wins, so a later repeat has no effect.
        if (argv[i] != nullptr && starts_with_ignoring_case(argv[i], prefix, length)) {
            if (size > 0) {
                Str_Copy(out, argv[i] + length, size);
            }
            return 1;
        }
    }
    return 0;
}

void Util_ToBinary(unsigned value, char* out) {
    for (int bit = 0; bit < 32; ++bit) {
        // Index 0 takes bit 31 and index 31 takes bit 0, so 5 ends in "101" after 29 zeros.
        out[bit] = (value >> (31 - bit)) & 1u ? '1' : '0';
    }
    out[32] = '\0';
}

void Util_SortUnsigned(unsigned* values, int count) {
    // A count of 0 or 1 makes the first gap 0, so nothing is touched. The last pass, with gap 1,
    // is a plain insertion sort and by itself ensures the order; the wider gaps only shorten its
    // moves.
    for (int gap = count / 2; gap > 0; gap /= 2) {
        for (int i = gap; i < count; ++i) {
            const unsigned value = values[i];
            int j = i;
            // j >= gap has to come first, as it keeps j - gap from going below 0. Larger values
            // move up by one gap until the saved value fits: in 4, 1, 3 the 1 goes below the 4,
            // then the 3 between them.
            for (; j >= gap && values[j - gap] > value; j -= gap) {
                values[j] = values[j - gap];
            }
            values[j] = value;
        }
    }
}
