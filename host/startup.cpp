// SPDX-License-Identifier: Zlib
// Start-up both hosts share: the program's name and command line, the choice
// of MORVIT_VIDEO=headless, the input script of MORVIT_SCRIPT and the data
// directories.
#include "host/host_private.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr const char* kDefaultProgram = "morvit";

struct Startup {
    std::string program = kDefaultProgram;
    std::string command_line;
};
Startup startup;

// The top folder of the build tree a program is in, found from the
// program's own location: the folder above it that holds the build's
// marker file. Empty for a program outside a build tree.
std::filesystem::path build_tree_of(const std::filesystem::path& program) {
    std::error_code error;
    for (std::filesystem::path folder = program.parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (std::filesystem::exists(folder / MORVIT_BUILD_TREE_MARKER, error)) return folder;
        if (folder == folder.root_path()) break;
    }
    return {};
}

// Where data files are looked for after the current directory: the
// directory MORVIT_DATA_DIR names; without it, for a program inside the build
// tree the build's data directory, for any other the data directory of the
// tree it is installed in (PREFIX/bin/../share/morvit, from /proc/self/exe),
// so that an install to any prefix, or a moved one, finds its own files.
// Both are found from the program's location, so no path of the build is
// compiled in.
std::vector<std::string> data_directories() {
    const char* env = std::getenv("MORVIT_DATA_DIR");
    if (env && *env) return {env};
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const std::filesystem::path build_tree = build_tree_of(program);
    if (!build_tree.empty()) return {(build_tree / MORVIT_BUILD_DATA_FROM_TOP).string()};
    return {(program.parent_path() / MORVIT_DATA_DIR_FROM_BIN).lexically_normal().string()};
}

}  // namespace

namespace host_private {

void common_start(const char* program, int argc, char** argv) {
    startup.program = program && *program ? program : kDefaultProgram;
    startup.command_line = startup.program;
    for (int i = 1; i < argc; ++i) startup.command_line += std::string(" ") + argv[i];
    pc_set_data_directories(data_directories());
    keyboard_clear();
    const char* script = std::getenv("MORVIT_SCRIPT");
    script_load(script && *script ? script : nullptr);
}

const char* program_name() { return startup.program.c_str(); }
const std::string& command_line() { return startup.command_line; }

bool headless_requested() {
    const char* video = std::getenv("MORVIT_VIDEO");
    return video && std::strcmp(video, "headless") == 0;
}

}  // namespace host_private
