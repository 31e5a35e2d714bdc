// SPDX-License-Identifier: Zlib
// host_start of the headless host: the shared start-up, then the headless
// hooks. A program gets this host by linking host_headless.
#include "host/host.h"
#include "host/host_private.h"

// Every program linking this host is linked with "-u morvit_host_headless" (host/CMakeLists.txt).
extern "C" const char morvit_host_headless = 0;

void host_start(const char* program, int argc, char** argv) {
    host_private::common_start(program, argc, argv);
    host_private::install_headless_hooks();
}
