// host_start of a program linked without the window host. The window host
// defines its own (a strong symbol), which takes the place of this one.
#include "host/host.h"
#include "host/host_internal.h"

__attribute__((weak)) void host_start(const char* program, int argc, char** argv) {
    host_common_start(program, argc, argv);
    host_install_headless();
}
