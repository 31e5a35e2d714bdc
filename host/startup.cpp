// SPDX-License-Identifier: Zlib
// Start-up both hosts share: the program's name and command line, the choice
// of MORVIT_VIDEO=headless and the input script of MORVIT_SCRIPT.
#include "host/host_private.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kDefaultProgram = "morvit";

struct Startup {
    std::string program = kDefaultProgram;
    std::string command_line;
};
Startup startup;

}  // namespace

namespace host_private {

void common_start(const char* program, int argc, char** argv) {
    startup.program = program && *program ? program : kDefaultProgram;
    startup.command_line = startup.program;
    for (int i = 1; i < argc; ++i) startup.command_line += std::string(" ") + argv[i];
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
