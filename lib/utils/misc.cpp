// SPDX-License-Identifier: Zlib
// The error log "error.log", the fatal exit, command-line arguments, and
// small number helpers.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "lib/strings/strings.h"
#include "lib/utils/utils.h"
#include "lib/utils/utils_private.h"

using utils_private::starts_with_ignoring_case;

namespace {

// Holds the message being logged; each call of Util_ErrorLog overwrites it.
char error_log_text[UTIL_ERROR_LOG_SIZE];

}  // namespace

void Util_ErrorLog(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(error_log_text, sizeof error_log_text, format, arguments);
    va_end(arguments);

    char time_text[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr) {
        std::strftime(time_text, sizeof time_text, "%H:%M:%S", &local);
    }
    const size_t length = std::strlen(error_log_text);
    // Adds a line end only when the message lacks one, so each entry closes its line. The length
    // test comes first because an empty message has no last character.
    if (length == 0 || error_log_text[length - 1] != '\n') {
        Str_Cat(error_log_text, "\n", sizeof error_log_text);
    }
    // Append mode keeps earlier entries and creates the log if needed. When it cannot be opened
    // the message is dropped silently, since there is nowhere left to report it.
    FILE* stream = pc_dos_fopen("error.log", "a+");
    if (stream == nullptr) {
        return;
    }
    std::fprintf(stream, "%s %s", time_text, error_log_text);
    std::fclose(stream);
}

// Does not return. exit flushes standard output, so the second text appears although it has no
// newline.
void Util_Fatal(const char* text, int number) {
    std::puts(text);
    std::printf("Error number  %d", number);
    std::exit(number);
}

int Util_FindArg(int argc, char** argv, const char* prefix, char* out, int size) {
    const size_t length = std::strlen(prefix);
    // Starts at 1 to pass over the program name. The first match wins and out receives what
    // follows the prefix: with "/f", the argument "/Fabc" gives "abc".
    for (int i = 1; i < argc; ++i) {
        if (argv[i] != nullptr && starts_with_ignoring_case(argv[i], prefix, length)) {
            if (size > 0) {
                Str_Copy(out, argv[i] + length, size);
            }
            return 1;
        }
    }
    return 0;
}

// Writes the highest bit first and needs 33 bytes: 5 gives 29 zeros followed by "101".
void Util_ToBinary(unsigned value, char* out) {
    for (int bit = 0; bit < 32; ++bit) {
        out[bit] = (value >> (31 - bit)) & 1u ? '1' : '0';
    }
    out[32] = '\0';
}

void Util_SortUnsigned(unsigned* values, int count) {
    // Shell sort: for 10 values the gaps are 5, 2 and 1. The last pass, at gap 1, is a plain
    // insertion sort and guarantees the order; the wider ones only shorten its moves. A count
    // below 2 does nothing.
    for (int gap = count / 2; gap > 0; gap /= 2) {
        for (int i = gap; i < count; ++i) {
            const unsigned value = values[i];
            int j = i;
            for (; j >= gap && values[j - gap] > value; j -= gap) {
                values[j] = values[j - gap];
            }
            values[j] = value;
        }
    }
}
