// SPDX-License-Identifier: Zlib
// The headless host's hooks: no display, input only from the script, time
// only through the script's "ticks". Every frame end and idle pass sends the
// keys that waited for room, then serves the script, which ends the program
// once it has run out.
#include "host/host_private.h"

namespace {

void headless_service() {
    host_private::keyboard_flush();
    host_private::script_service(true);
}
void headless_mode_changed(int) {}

const PC_HOST_HOOKS kHeadlessHooks = {headless_service, headless_service, headless_mode_changed};

}  // namespace

void host_private::install_headless_hooks() { pc_set_host_hooks(&kHeadlessHooks); }
