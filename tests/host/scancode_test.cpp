// SPDX-License-Identifier: Zlib
// The scan-code table: script names, SDL scancodes and browser codes to
// set-1 bytes.
#include "host/host.h"
#include "tests/host/host_fixture.h"

#include <gtest/gtest.h>

namespace {

const Bytes kUnknown = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The bytes of one lookup, or `unknown` when the table has no such key.
template <typename Key>
Bytes lookup(int (*table)(Key, bool, uint8_t*), Key key, bool pressed) {
    uint8_t out[HOST_KEY_MAX_BYTES];
    int count = table(key, pressed, out);
    return count < 0 ? kUnknown : Bytes(out, out + count);
}
Bytes key_bytes(const char* name, bool pressed) { return lookup(host_key_bytes, name, pressed); }
Bytes scancode_bytes(int scancode, bool pressed) { return lookup(host_key_bytes_scancode, scancode, pressed); }
Bytes dom_bytes(const char* code, bool pressed) { return lookup(host_key_bytes_dom_code, code, pressed); }

const Bytes kPauseMake = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};

struct KeyCase {
    const char* name;
    const char* dom_code;  // KeyboardEvent.code
    int scancode;          // SDL / USB HID usage
    Bytes make, brk;
};

TEST(HostScanCodes, NamesScancodesAndBrowserCodesGiveTheSetOneBytes) {
    const KeyCase cases[] = {
        {"esc", "Escape", 41, {0x01}, {0x81}},
        {"a", "KeyA", 4, {0x1E}, {0x9E}},
        {"z", "KeyZ", 29, {0x2C}, {0xAC}},
        {"0", "Digit0", 39, {0x0B}, {0x8B}},
        {"enter", "Enter", 40, {0x1C}, {0x9C}},
        {"lshift", "ShiftLeft", 225, {0x2A}, {0xAA}},
        {"lctrl", "ControlLeft", 224, {0x1D}, {0x9D}},
        {"f10", "F10", 67, {0x44}, {0xC4}},
        {"f11", "F11", 68, {0x57}, {0xD7}},
        {"f12", "F12", 69, {0x58}, {0xD8}},
        // Grey keys: prefixed by 0xE0 in both directions.
        {"up", "ArrowUp", 82, {0xE0, 0x48}, {0xE0, 0xC8}},
        {"left", "ArrowLeft", 80, {0xE0, 0x4B}, {0xE0, 0xCB}},
        {"right", "ArrowRight", 79, {0xE0, 0x4D}, {0xE0, 0xCD}},
        {"down", "ArrowDown", 81, {0xE0, 0x50}, {0xE0, 0xD0}},
        {"pgup", "PageUp", 75, {0xE0, 0x49}, {0xE0, 0xC9}},
        {"pgdn", "PageDown", 78, {0xE0, 0x51}, {0xE0, 0xD1}},
        {"del", "Delete", 76, {0xE0, 0x53}, {0xE0, 0xD3}},
        {"rctrl", "ControlRight", 228, {0xE0, 0x1D}, {0xE0, 0x9D}},
        {"ralt", "AltRight", 230, {0xE0, 0x38}, {0xE0, 0xB8}},
        {"kp-enter", "NumpadEnter", 88, {0xE0, 0x1C}, {0xE0, 0x9C}},
        // Keypad: the same codes as the grey keys, without the prefix.
        {"kp-up", "Numpad8", 96, {0x48}, {0xC8}},
        {"kp-left", "Numpad4", 92, {0x4B}, {0xCB}},
        {"kp-right", "Numpad6", 94, {0x4D}, {0xCD}},
        {"kp-down", "Numpad2", 90, {0x50}, {0xD0}},
        {"kp-pgup", "Numpad9", 97, {0x49}, {0xC9}},
        {"kp-del", "NumpadDecimal", 99, {0x53}, {0xD3}},
        {"kp-minus", "NumpadSubtract", 86, {0x4A}, {0xCA}},
        {"kp-star", "NumpadMultiply", 85, {0x37}, {0xB7}},
        // Pause: six bytes when pressed, nothing on release.
        {"pause", "Pause", 72, kPauseMake, {}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(key_bytes(c.name, true), c.make);
        EXPECT_EQ(key_bytes(c.name, false), c.brk);
        EXPECT_EQ(scancode_bytes(c.scancode, true), c.make);
        EXPECT_EQ(scancode_bytes(c.scancode, false), c.brk);
        EXPECT_EQ(dom_bytes(c.dom_code, true), c.make);
        EXPECT_EQ(dom_bytes(c.dom_code, false), c.brk);
    }
}

TEST(HostScanCodes, UnknownKeysAreRejected) {
    EXPECT_EQ(key_bytes("nosuchkey", true), kUnknown);
    EXPECT_EQ(key_bytes("", true), kUnknown);
    EXPECT_EQ(key_bytes(nullptr, true), kUnknown);
    EXPECT_EQ(scancode_bytes(0, true), kUnknown);
    EXPECT_EQ(scancode_bytes(70, true), kUnknown);  // PrintScreen belongs to the host
    EXPECT_EQ(scancode_bytes(-1, true), kUnknown);
    EXPECT_EQ(scancode_bytes(100000, true), kUnknown);
    EXPECT_EQ(dom_bytes("PrintScreen", true), kUnknown);  // the host's too
    EXPECT_EQ(dom_bytes("arrowup", true), kUnknown);      // browser codes are exact
    EXPECT_EQ(dom_bytes(nullptr, true), kUnknown);
}

}  // namespace
