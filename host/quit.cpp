// SPDX-License-Identifier: Zlib
// Closing the window: the program's quit hook when it set one, otherwise
// text mode and the end of the program.
#include "host/host.h"
#include "host/host_private.h"

#include <cstdlib>

namespace {

void (*quit_hook)() = nullptr;

}  // namespace

void host_set_quit_hook(void (*hook)()) { quit_hook = hook; }

void host_private::quit() {
    if (quit_hook) {
        quit_hook();
        return;
    }
    pc_call(0x10, 0x0003);  // video BIOS: text mode 3
    std::exit(0);
}
