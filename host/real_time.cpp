// SPDX-License-Identifier: Zlib
// Real time for the hosts with a clock (window and browser): the BIOS tick
// count and the keyboard's typematic repeat follow it.
#include "host/host_private.h"

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTicksPerSecond = 18.2065;
constexpr double kMaxTypematicStepMs = 250;  // after a stall, no burst of repeats

struct RealTime {
    Clock::time_point last = Clock::now();
    double tick_fraction = 0;
};
RealTime real_time;

}  // namespace

void host_private::real_time_start() { real_time = RealTime{}; }

void host_private::real_time_advance() {
    Clock::time_point now = Clock::now();
    double seconds = std::chrono::duration<double>(now - real_time.last).count();
    real_time.last = now;
    real_time.tick_fraction += seconds * kTicksPerSecond;
    auto whole = static_cast<uint32_t>(real_time.tick_fraction);
    real_time.tick_fraction -= whole;
    if (whole) pc_ticks_advance(whole);
    pc_keyboard_typematic_advance(std::min(seconds * 1000, kMaxTypematicStepMs));
}
