// SPDX-License-Identifier: Zlib
// DOS paths: joining, building and taking apart; wildcards.
// The tracked allocations pass the fixed line numbers their traces are known by.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "lib/debug/debug.h"
#include "lib/strings/strings.h"
#include "lib/utils/utils.h"

namespace {

// Index of the last backslash from index high down to low, or -1.
long last_backslash(const char* path, long low, long high) {
    for (long i = high; i >= low; --i) {
        if (path[i] == '\\') {
            return i;
        }
    }
    return -1;
}

}  // namespace

int Util_JoinPath(const char* name, const char* directory, char* out, int size) {
    // The extra 8 bytes cover the separator and the terminator. Joining in a work buffer lets out
    // be the same memory as name or directory.
    const size_t bytes = std::strlen(name) + std::strlen(directory) + 8;
    char* work = static_cast<char*>(Debug_Malloc(static_cast<unsigned>(bytes), __FILE__, 544));
    if (work == nullptr) {
        if (size > 0) {
            out[0] = '\0';
        }
        return 0;
    }
    const size_t length = std::strlen(directory);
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

void Util_JoinPath144(char* out, const char* directory, const char* name) {
    // A name starting with a backslash is already rooted and replaces the directory altogether.
    if (name[0] == '\\') {
        Str_Copy(out, name, UTIL_PATH144_SIZE);
        return;
    }
    Str_Copy(out, directory, UTIL_PATH144_SIZE);
    const size_t length = std::strlen(out);
    // An empty directory also gets the backslash, so the result is "\NAME", unlike Util_JoinPath,
    // which returns the bare name.
    if (length == 0 || out[length - 1] != '\\') {
        Str_Cat(out, "\\", UTIL_PATH144_SIZE);
    }
    Str_Cat(out, name, UTIL_PATH144_SIZE);
}

void Util_BuildPath(char* out, const char* base, const char* part1, const char* part2, const char* part3,
                    const char* suffix) {
    // With no base, the parts are appended to what out already holds, so out must then be a
    // terminated string. With a base, out is emptied first, so base must not be out itself.
    if (base != nullptr && base[0] != '\0') {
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
    // The suffix follows without a separator: "C:\GAME", "DATA", "A" and ".TXT" give
    // "C:\GAME\DATA\A.TXT".
    if (suffix != nullptr) {
        Str_Cat(out, suffix, UTIL_PATH_SIZE);
    }
}

void Util_FileName(const char* path, char* out) {
    const long length = static_cast<long>(std::strlen(path));
    // Starting at length - 2 passes over a trailing backslash, so "C:\GAME\" gives "GAME\". Index
    // 0 is not searched, which keeps "\NAME" whole.
    const long cut = last_backslash(path, 1, length - 2);
    // The count includes the terminator, and a cut of -1 copies the entire path. memmove allows
    // out to overlap path.
    std::memmove(out, path + cut + 1, static_cast<size_t>(length - cut));
}

void Util_DirName(const char* path, char* out) {
    const long length = static_cast<long>(std::strlen(path));
    // Same cut as in Util_FileName, so the two results together make up the path. The backslash
    // stays here: "C:\GAME\A.TXT" gives "C:\GAME\".
    const long cut = last_backslash(path, 1, length - 2);
    std::memmove(out, path, static_cast<size_t>(cut + 1));
    out[cut + 1] = '\0';
}

void Util_StripFileName(char* path) {
    const long length = static_cast<long>(std::strlen(path));
    // Here index 0 counts as well, so "\NAME" becomes "\". A path without a backslash stays as it
    // is.
    const long cut = last_backslash(path, 0, length - 2);
    if (cut >= 0) {
        path[cut + 1] = '\0';
    }
}

// Without a dot or blank, strcspn gives the full length and the terminator is merely rewritten.
void Util_CutAtDotOrBlank(char* text) { text[std::strcspn(text, ". ")] = '\0'; }

int Util_HasWildcard(const char* text) {
    for (char wildcard : {'?', '*'}) {
        // Str_FindNth gets n by address and its value afterwards is the answer, so it must be set
        // to 1 again for each wildcard.
        int n = 1;
        Str_FindNth(text, wildcard, &n);
        if (n == 1) {
            return 1;
        }
    }
    return 0;
}
