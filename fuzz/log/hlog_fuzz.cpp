// SPDX-License-Identifier: Zlib
// Log_Init over an arbitrary "hlog.ini" in a directory of this process.
// Log_Init removes the log file it names (new_log), so inputs that name one
// outside that directory are left out: a plain name only.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "lib/log/log.h"
#include "lib/utils/utils.h"

namespace {

const std::string& directory() {
    static const std::string path = [] {
        std::string dir = "/tmp/morvit-hlog-fuzz-" + std::to_string(getpid());
        mkdir(dir.c_str(), 0700);
        return dir;
    }();
    return path;
}

// The "file" setting as Log_Init reads it: absent, or a name in the directory.
bool names_a_file_inside(const char* ini_path) {
    char name[UTIL_INI_LINE_SIZE];
    if (Ini_GetString(ini_path, "logging", "file", name, sizeof name) == 0) return true;
    if (name[0] == '\0' || name[0] == '.') return false;
    return std::strspn(name, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-") == std::strlen(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string ini = directory() + "/hlog.ini";
    FILE* f = std::fopen(ini.c_str(), "wb");
    if (!f) return 0;
    const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return 0;
    char ini_path[UTIL_PATH_SIZE];
    Util_JoinPath("hlog.ini", directory().c_str(), ini_path, sizeof ini_path);
    if (names_a_file_inside(ini_path)) Log_Init(directory().c_str());
    return 0;
}
