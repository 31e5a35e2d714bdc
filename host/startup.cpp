// Start-up both hosts share: the program's name and command line, the choice
// of MORVIT_VIDEO=headless and the input script of MORVIT_SCRIPT.
#include "host/host_internal.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Startup {
    std::string program = "morvit";
    std::string command_line;
};
Startup startup;

}  // namespace

void host_common_start(const char* program, int argc, char** argv) {
    startup.program = program && *program ? program : "morvit";
    startup.command_line = startup.program;
    for (int i = 1; i < argc; ++i) startup.command_line += std::string(" ") + argv[i];
    const char* script = std::getenv("MORVIT_SCRIPT");
    host_script_load(script && *script ? script : nullptr);
}

const char* host_program() { return startup.program.c_str(); }
const std::string& host_command_line() { return startup.command_line; }

bool host_headless_requested() {
    const char* video = std::getenv("MORVIT_VIDEO");
    return video && std::strcmp(video, "headless") == 0;
}
