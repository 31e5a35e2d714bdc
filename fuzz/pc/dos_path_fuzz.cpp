// SPDX-License-Identifier: Zlib
// The DOS path conversion and the directory search on arbitrary names, in a
// small directory tree of this process. Input: the output buffer's size, the
// search's attributes, then the path. The converted path must end within the
// buffer (and be empty when it does not fit); every entry found must be
// terminated within its field. The harness works in its own directory, so
// give it absolute corpus and artifact paths.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/dos_files.h"

namespace {

constexpr int kMaxEntries = 64;  // a search of "/*" need not list the whole disk
constexpr char kUntouched = 0x55;

void touch(const std::string& path) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) std::fclose(f);
}

// A tree of a few names in mixed case, and the current directory there.
void enter_scratch_tree() {
    const std::string top = "/tmp/morvit-dos-fuzz-" + std::to_string(getpid());
    mkdir(top.c_str(), 0700);
    mkdir((top + "/Sub").c_str(), 0700);
    touch(top + "/HLOG.INI");
    touch(top + "/demo.spr");
    touch(top + "/.hidden");
    touch(top + "/Sub/Tiles.PAL");
    touch(top + "/Sub/readme");
    if (chdir(top.c_str()) != 0) std::abort();
}

bool terminated(const char* field, size_t size) { return std::memchr(field, '\0', size) != nullptr; }

void convert(const std::string& path, size_t size) {
    std::vector<char> out(size + 1, kUntouched);  // one byte past the buffer shows an overrun
    const int converted = pc_dos_path(path.c_str(), out.data(), size);
    if (out[size] != kUntouched) std::abort();
    if (size == 0) return;
    if (!terminated(out.data(), size) || (!converted && out[0] != '\0')) std::abort();
}

void check_record(const PC_FIND& record) {
    if (!terminated(record.name, sizeof record.name) || !terminated(record.directory, sizeof record.directory) ||
        !terminated(record.pattern, sizeof record.pattern) || !terminated(record.last, sizeof record.last))
        std::abort();
}

void search(const std::string& pattern, unsigned attributes) {
    PC_FIND record;
    int found = pc_dos_findfirst(pattern.c_str(), attributes, &record);
    for (int entries = 0; found == 0 && entries < kMaxEntries; ++entries) {
        check_record(record);
        found = pc_dos_findnext(&record);
    }
    check_record(record);
    pc_dos_findclose(&record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (enter_scratch_tree(), true);
    (void)ready;
    if (size < 2) return 0;
    const size_t out_size = data[0];
    const unsigned attributes = data[1];
    const std::string path(reinterpret_cast<const char*>(data + 2), size - 2);
    if (path.find('\0') != std::string::npos) return 0;
    convert(path, out_size);
    convert(path, PC_DOS_HOST_PATH_SIZE);
    search(path, attributes);
    return 0;
}
