// SPDX-License-Identifier: Zlib
// Scan-code sequences on their way to the keyboard controller. Its FIFO
// takes a sequence whole or not at all; what does not fit waits here, in
// order, and goes on at the following frames, so no byte is lost and a key
// that went down always comes up.
#include "host/host.h"
#include "host/host_private.h"

#include <array>
#include <cstring>
#include <deque>

namespace {

struct Sequence {
    std::array<uint8_t, HOST_KEY_MAX_BYTES> bytes;
    size_t count;
};
std::deque<Sequence> waiting;

}  // namespace

namespace host_private {

void keyboard_send(const uint8_t* bytes, size_t count) {
    if (count == 0) return;
    if (waiting.empty() && pc_keyboard_send(bytes, count)) return;
    Sequence sequence{};
    std::memcpy(sequence.bytes.data(), bytes, count);
    sequence.count = count;
    waiting.push_back(sequence);
}

void keyboard_flush() {
    while (!waiting.empty() && pc_keyboard_send(waiting.front().bytes.data(), waiting.front().count))
        waiting.pop_front();
}

bool keyboard_backlog() { return !waiting.empty(); }

void keyboard_clear() { waiting.clear(); }

}  // namespace host_private
