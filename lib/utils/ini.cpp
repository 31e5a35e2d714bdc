// SPDX-License-Identifier: Zlib
// The ini reader: sections, and string and number values of keys.
// The tracked allocations pass the fixed line numbers their traces are known by.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/debug/debug.h"
#include "lib/strings/strings.h"
#include "lib/utils/utils.h"
#include "lib/utils/utils_private.h"

using utils_private::starts_with_ignoring_case;

namespace {

// A fixed set of six characters, the same in every locale and defined for negative char values
// too.
bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// strtoul with a 32-bit unsigned long: a magnitude beyond 32 bits gives
// 0xFFFFFFFF, a minus sign negates modulo 2^32.
uint32_t strtoul32(const char* text) {
    while (is_white(*text)) {
        ++text;
    }
    // The sign is taken off by hand because strtoull would negate in 64 bits: -2 would become a
    // huge number and saturate to 0xFFFFFFFF instead of giving 0xFFFFFFFE.
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') {
        ++text;
    }
    // strtoull skips blanks and takes a sign of its own, so without this test "+-5" or "- 5" would
    // be read as numbers.
    if (*text == '-' || *text == '+' || is_white(*text)) {
        return 0;  // only one sign, and digits right after it
    }
    const unsigned long long magnitude = std::strtoull(text, nullptr, 0);
    // The limit applies to the magnitude before the sign, so -4294967296 also gives 0xFFFFFFFF.
    if (magnitude > 0xFFFFFFFFull) {
        return 0xFFFFFFFFu;
    }
    const uint32_t number = static_cast<uint32_t>(magnitude);
    return negative ? 0u - number : number;
}

}  // namespace

int Ini_FindSection(FILE* stream, const char* section, long* end) {
    // Two brackets and the terminator: "sound" needs 5 + 3 = 8 bytes for "[sound]".
    const size_t bytes = std::strlen(section) + 3;
    char* header = static_cast<char*>(Debug_Malloc(static_cast<unsigned>(bytes), __FILE__, 976));
    if (header == nullptr) {
        return 0;
    }
    std::snprintf(header, bytes, "[%s]", section);
    std::rewind(stream);
    char line[UTIL_INI_LINE_SIZE];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, stream) != nullptr) {
        // Compares the 7 characters of "[sound]" without the terminator, so text after the bracket
        // does not matter, but a blank before it prevents a match.
        found = starts_with_ignoring_case(line, header, bytes - 1);
    }
    Debug_FreeVariable(header, __FILE__, 992);
    if (!found) {
        return 0;
    }
    const long start = std::ftell(stream);
    while (std::fgets(line, sizeof line, stream) != nullptr && line[0] != '[') {
    }
    const long section_end = std::ftell(stream);
    // Goes back to the first line of the section. The seek also clears the end-of-file state that
    // the scan leaves behind when the section is the last one.
    if (std::fseek(stream, start, SEEK_SET) != 0) {
        Util_ErrorLog("Error seeking in ini file [%s]", std::strerror(errno));
        return 0;
    }
    *end = section_end;
    return 1;
}

namespace {

// The value of key in section of an open ini stream; closes the stream.
int get_string(FILE* stream, const char* section, const char* key, char* out, int size) {
    long end = 0;
    if (!Ini_FindSection(stream, section, &end)) {
        std::fclose(stream);
        return 0;
    }
    const size_t key_length = std::strlen(key);
    char line[UTIL_INI_LINE_SIZE];
    int found = 0;
    // The first matching line wins; later duplicates are not read.
    while (!found && std::fgets(line, sizeof line, stream) != nullptr) {
        if (starts_with_ignoring_case(line, key, key_length)) {
            const char* value = line + key_length;
            while (is_white(*value)) {
                ++value;
            }
            // The equals sign is optional: "speed 5" and "speed = 5" both give "5".
            if (*value == '=') {
                ++value;
            }
            if (size > 0) {
                // The cut comes before the trim, so blanks after the equals sign use up room: with
                // size 4, " 1234" is cut to " 12" and ends as "12".
                Str_Copy(out, value, size);
                Str_Trim(out, out);
            }
            found = 1;
        } else if (std::ftell(stream) >= end) {
            // The key test comes first because the section's last line may hold the key. As end
            // lies behind the next header line, that line may be read too, but nothing after it.
            break;
        }
    }
    std::fclose(stream);
    return found;
}

}  // namespace

int Ini_GetString(const char* file, const char* section, const char* key, char* out, int size) {
    FILE* stream = pc_dos_fopen(file, "rt");
    if (stream == nullptr) {
        Util_ErrorLog("Unable to open [%s] for read, [%s].", file, pc_dos_strerror(errno));
        return 0;
    }
    return get_string(stream, section, key, out, size);
}

int Ini_GetStringFromMemory(const char* text, size_t length, const char* section, const char* key, char* out,
                            int size) {
    if (length == 0) return 0;  // an empty file holds no section
    // The cast only satisfies the parameter type; mode "r" never writes to the text.
    FILE* stream = fmemopen(const_cast<char*>(text), length, "r");
    return stream == nullptr ? 0 : get_string(stream, section, key, out, size);
}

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

// The 32 bits are stored in an int, so 0xFFFFFFFF arrives as -1. Text that is no number gives 0
// and still returns 1.
int Ini_GetUnsigned(const char* file, const char* section, const char* key, int* value) {
    char text[UTIL_INI_NUMBER_SIZE];
    if (!Ini_GetString(file, section, key, text, sizeof text)) {
        return 0;
    }
    *value = static_cast<int>(strtoul32(text));
    return 1;
}

// The number is not reduced to 0 or 1: "2" gives 2, and a word such as "on" gives 0.
int Ini_GetFlag(const char* file, const char* section, const char* key, int* value) {
    return Ini_GetUnsigned(file, section, key, value);
}
