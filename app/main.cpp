// SPDX-License-Identifier: Zlib
// Entry point of morvit: the host first, then the viewer.
#include "app/viewer.h"
#include "host/host.h"

int main(int argc, char** argv) {
    host_start("morvit", argc, argv);
    host_set_quit_hook(Viewer_Quit);
    return Viewer_Main(argc, argv);
}
