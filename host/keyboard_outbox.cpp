// SPDX-License-Identifier: Zlib
// Keys on their way to the keyboard controller. The window's and the
// browser's key events take one path here: the host's chords are taken
// first, the other keys become set-1 bytes through the scan-code table, and
// the key last pressed is the one the PC repeats. The controller's FIFO takes
// a sequence whole or not at all; what does not fit waits here, in order, and
// goes on at the following frames, so no byte is lost and a key that went
// down always comes up.
#include "host/host.h"
#include "host/host_private.h"

#include <array>
#include <cstring>
#include <deque>

namespace {

using host_private::KeyEvent;
using host_private::KeyResult;

struct Sequence {
    std::array<uint8_t, HOST_KEY_MAX_BYTES> bytes;
    size_t count;
};
std::deque<Sequence> waiting;

// The host's chords. Ctrl+F5 saves a shot too, for desktops that keep
// PrintScreen for themselves.
struct Chord {
    int usage;
    bool ctrl, alt;  // the modifiers it needs
    KeyResult result;
};
constexpr int kUsageEnter = 40, kUsageF5 = 62, kUsageF10 = 67, kUsagePause = 72;
constexpr Chord kChords[] = {
    {host_private::kUsagePrintScreen, false, false, KeyResult::shot},
    {kUsageF5, true, false, KeyResult::shot},
    {kUsageEnter, false, true, KeyResult::fullscreen},
    {kUsageF10, true, false, KeyResult::pointer_hold},
};
constexpr int kUsages = 256;  // the table's usages and the chords' keys are below

struct Keys {
    int held = -1;                          // the key the PC repeats
    std::array<bool, kUsages> swallowed{};  // keys pressed as chords: their release is the host's too
};
Keys keys;

// The chord of a key with these modifiers among those the host acts on.
const Chord* chord_of(const KeyEvent& event, unsigned chords) {
    for (const Chord& chord : kChords)
        if (chord.usage == event.usage && (!chord.ctrl || event.ctrl) && (!chord.alt || event.alt) &&
            (chords & host_private::key_chord(chord.result)))
            return &chord;
    return nullptr;
}

KeyResult key_down(const KeyEvent& event, unsigned chords) {
    if (const Chord* chord = chord_of(event, chords)) {
        if (event.repeat) return KeyResult::dropped;
        keys.swallowed[static_cast<size_t>(event.usage)] = true;
        return chord->result;
    }
    uint8_t bytes[HOST_KEY_MAX_BYTES];
    int count = host_key_bytes_scancode(event.usage, true, bytes);
    if (count <= 0) return KeyResult::not_taken;
    if (event.repeat) return KeyResult::dropped;  // the PC makes its own repeats
    host_private::keyboard_send(bytes, static_cast<size_t>(count));
    if (event.usage == kUsagePause) return KeyResult::sent;  // Pause does not repeat
    keys.held = event.usage;
    pc_keyboard_hold(bytes, static_cast<size_t>(count));
    return KeyResult::sent;
}

// A chord's key that the PC does not have (PrintScreen) acts on its release
// too, where the desktop kept the press for itself.
KeyResult key_up(const KeyEvent& event, unsigned chords) {
    if (event.usage >= 0 && event.usage < kUsages && keys.swallowed[static_cast<size_t>(event.usage)]) {
        keys.swallowed[static_cast<size_t>(event.usage)] = false;
        return KeyResult::dropped;
    }
    if (keys.held == event.usage) host_private::keyboard_let_go();
    uint8_t bytes[HOST_KEY_MAX_BYTES];
    int count = host_key_bytes_scancode(event.usage, false, bytes);
    if (count < 0) {
        const Chord* chord = chord_of(event, chords);
        return chord ? chord->result : KeyResult::not_taken;
    }
    host_private::keyboard_send(bytes, static_cast<size_t>(count));
    return KeyResult::sent;
}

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

void keyboard_clear() {
    waiting.clear();
    keys = Keys{};
}

KeyResult key_input(const KeyEvent& event, unsigned chords) {
    return event.pressed ? key_down(event, chords) : key_up(event, chords);
}

void keyboard_let_go() {
    keys.held = -1;
    pc_keyboard_hold(nullptr, 0);
}

bool keyboard_holding() { return keys.held >= 0; }

}  // namespace host_private
