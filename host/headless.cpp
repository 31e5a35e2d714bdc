// Start-up shared by both hosts, and the headless host: no display, input
// only from the script, time only through the script's "ticks".
#include "host/host.h"
#include "host/host_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Keeps the program's name, command line and quit hook in one file-wide object, ties the emulated
// PC's hooks to the input script, and copies the shown part of video memory into a frame of colour
// indices. host_common_start fills the name and command line that the two getters hand out, so it
// has to run before them. The quit hook is stored separately and read only when host_quit runs.
struct Host {
    std::string program = "morvit";
    std::string command_line;
    void (*quit_hook)() = nullptr;
};
Host host;

void headless_service() { host_script_service(true); }
void headless_mode_changed(int) {}

const PC_HOST_HOOKS headless_hooks = {headless_service, headless_service, headless_mode_changed};

}  // namespace

void host_common_start(const char* program, int argc, char** argv) {
    host.program = program && *program ? program : "morvit";
    host.command_line = host.program;
    for (int i = 1; i < argc; ++i) host.command_line += std::string(" ") + argv[i];
    const char* script = std::getenv("MORVIT_SCRIPT");
    host_script_load(script && *script ? script : nullptr);
}

// The pointer leads into host.program, so another host_common_start may leave it dangling.
const char* host_program() { return host.program.c_str(); }
const std::string& host_command_line() { return host.command_line; }

bool host_headless_requested() {
    const char* video = std::getenv("MORVIT_VIDEO");
    return video && std::strcmp(video, "headless") == 0;
}

void host_install_headless() { pc_set_host_hooks(&headless_hooks); }

void host_set_quit_hook(void (*hook)()) { host.quit_hook = hook; }

void host_quit() {
    // With a hook set, host_quit returns to its caller once the hook does.
    if (host.quit_hook) {
        host.quit_hook();
        return;
    }
    pc_call(0x10, 0x0003);  // video BIOS: text mode 3
    std::exit(0);
}

void host_display_frame(const PC_DISPLAY& display, HostFrame* frame) {
    bool graphics = display.mode != 3 && display.width > 0 && display.height > 0;
    frame->width = graphics ? display.width : 640;
    frame->height = graphics ? display.height : 480;
    frame->indices.assign(static_cast<size_t>(frame->width) * frame->height, 0);
    if (!graphics || !display.memory) return;
    for (int y = 0; y < frame->height; ++y) {
        uint64_t row = display.start + static_cast<uint64_t>(y) * display.bytes_per_line;
        // Rows not reached keep the zeros from assign.
        if (row >= PC_VIDEO_MEMORY_SIZE) break;
        // A 640-wide row starting 100 bytes before the end copies 100 indices; the other 540 stay
        // 0.
        size_t count = static_cast<size_t>(std::min<uint64_t>(frame->width, PC_VIDEO_MEMORY_SIZE - row));
        uint8_t* out = &frame->indices[static_cast<size_t>(y) * frame->width];
        const uint8_t* in = display.memory + row;
        for (size_t x = 0; x < count; ++x) out[x] = in[x] & display.pixel_mask;
    }
}
