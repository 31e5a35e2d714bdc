// SPDX-License-Identifier: Zlib
// Files and directories: existence, depth-first and PATH searches,
// subdirectory listing, and reading and writing text lines.
// The tracked allocations pass the fixed line numbers their traces are known by.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "lib/debug/debug.h"
#include "lib/strings/strings.h"
#include "lib/utils/utils.h"
#include "lib/utils/utils_private.h"

using utils_private::ascii_lower;

namespace {

// snprintf into a path buffer; false when the text did not fit, so that a
// cut path is never taken for another file.
bool format_path(char* out, size_t size, const char* format, std::string_view first, const char* second) {
    const int length = std::snprintf(out, size, format, static_cast<int>(first.size()), first.data(), second);
    return length >= 0 && static_cast<size_t>(length) < size;
}

void release_record(PC_FIND** record, int line) { Debug_FreeVariable(*record, __FILE__, line); }

// The next entry of a PATH list from *list on; advances *list past its
// separator and returns false when the list has ended. ';' separates as on
// DOS; ':' separates as on the host, unless it ends a drive letter that
// starts the entry ("C:\BIN").
bool next_path_entry(const char** list, bool* more, std::string_view* entry) {
    if (!*more) {
        return false;
    }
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

}  // namespace

int Util_FileExists(const char* path) {
    PC_FIND record;
    const int found = pc_dos_findfirst(path, PC_A_NORMAL, &record) == 0;
    pc_dos_findclose(&record);
    return found ? 1 : 0;
}

char* Util_FindFile(char* directory, const char* name) {
    const size_t length = std::strlen(directory);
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
    char subdirectory[UTIL_PATH_SIZE];
    char* result = nullptr;
    PC_FIND* record = Util_FirstSubdir(directory, subdirectory);
    if (record != nullptr) {
        do {
            if (format_path(path, sizeof path, "%.*s\\%s", directory, subdirectory)) {
                result = Util_FindFile(path, name);
            }
        } while (result == nullptr && Util_NextSubdir(subdirectory, record));
    }
    release_record(&record, 60);
    return result;
}

char* Util_SearchPath(const char* name) {
    const char* list = std::getenv("PATH");
    if (list == nullptr) {
        return nullptr;
    }
    char* result = static_cast<char*>(Debug_Malloc(UTIL_PATH_SIZE, __FILE__, 505));
    if (result == nullptr) {
        return nullptr;
    }
    bool more = true;
    std::string_view entry;
    while (next_path_entry(&list, &more, &entry)) {
        if (format_path(result, UTIL_PATH_SIZE, "%.*s\\%s", entry, name) && Util_FileExists(result)) {
            return result;
        }
    }
    Debug_FreeVariable(result, __FILE__, 518);
    return nullptr;
}

PC_FIND* Util_FirstSubdir(const char* directory, char* out) {
    PC_FIND* record = static_cast<PC_FIND*>(Debug_Malloc(sizeof(PC_FIND), __FILE__, 606));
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
    return record;
}

int Util_NextSubdir(char* out, PC_FIND* record) {
    while (pc_dos_findnext(record) == 0) {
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
    const size_t bytes = std::strlen(text) + 2;
    char* copy = static_cast<char*>(Debug_Malloc(static_cast<unsigned>(bytes), __FILE__, 580));
    if (copy == nullptr) {
        return -1;
    }
    std::snprintf(copy, bytes, "%s\n", text);
    const int written = std::fputs(copy, stream);
    Debug_FreeVariable(copy, __FILE__, 585);
    return written == EOF ? -1 : 0;
}
