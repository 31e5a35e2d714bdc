// SPDX-License-Identifier: Zlib
// The keyboard as the PC sees it: set-1 scan codes. One table maps each key,
// by the input script's name, by its USB HID usage number (what SDL calls a
// scancode) and by the browser's KeyboardEvent.code, to the code a real
// keyboard sends.
#include "host/host.h"
#include "host/host_private.h"

#include <array>
#include <cstring>
#include <strings.h>

namespace {

// Turns a key press or release into the bytes a PC keyboard would send. The public lookups differ
// only in the column of the table they search; the row they find, or null, goes to one routine
// that builds the bytes, apart from the last lookup, which returns the row's usage number instead.
// For the byte functions a result of -1 means an unknown key, 0 a known key with nothing to send,
// and a positive number the count of bytes written. The table is constant, so no call depends on
// an earlier one.
enum class Kind : uint8_t { plain, grey, pause };

// One row of the table. The make code alone does not identify a key: enter and kp-enter share
// 0x1C, and only the kind tells them apart.
struct Key {
    const char* name;
    const char* dom_code;  // the browser's KeyboardEvent.code
    uint8_t usage;         // USB HID keyboard usage (SDL_Scancode)
    // Stays below 0x80, as the top bit marks a release. Pause has 0 here, which is not read,
    // because its bytes come from kPauseMake.
    uint8_t code;          // set-1 make code without prefix
    Kind kind;
};

constexpr auto kPlain = Kind::plain;
constexpr auto kGrey = Kind::grey;  // sent after the 0xE0 prefix

// Searched from the top, so the first match wins and a new row needs a name, browser code and
// usage no other row has. Lookups hand out pointers into this array, which lasts as long as the
// program.
constexpr std::array kKeys = {
    Key{"esc", "Escape", 41, 0x01, kPlain},
    Key{"1", "Digit1", 30, 0x02, kPlain},
    Key{"2", "Digit2", 31, 0x03, kPlain},
    Key{"3", "Digit3", 32, 0x04, kPlain},
    Key{"4", "Digit4", 33, 0x05, kPlain},
    Key{"5", "Digit5", 34, 0x06, kPlain},
    Key{"6", "Digit6", 35, 0x07, kPlain},
    Key{"7", "Digit7", 36, 0x08, kPlain},
    Key{"8", "Digit8", 37, 0x09, kPlain},
    Key{"9", "Digit9", 38, 0x0A, kPlain},
    Key{"0", "Digit0", 39, 0x0B, kPlain},
    Key{"minus", "Minus", 45, 0x0C, kPlain},
    Key{"equals", "Equal", 46, 0x0D, kPlain},
    Key{"backspace", "Backspace", 42, 0x0E, kPlain},
    Key{"tab", "Tab", 43, 0x0F, kPlain},
    Key{"q", "KeyQ", 20, 0x10, kPlain},
    Key{"w", "KeyW", 26, 0x11, kPlain},
    Key{"e", "KeyE", 8, 0x12, kPlain},
    Key{"r", "KeyR", 21, 0x13, kPlain},
    Key{"t", "KeyT", 23, 0x14, kPlain},
    Key{"y", "KeyY", 28, 0x15, kPlain},
    Key{"u", "KeyU", 24, 0x16, kPlain},
    Key{"i", "KeyI", 12, 0x17, kPlain},
    Key{"o", "KeyO", 18, 0x18, kPlain},
    Key{"p", "KeyP", 19, 0x19, kPlain},
    Key{"lbracket", "BracketLeft", 47, 0x1A, kPlain},
    Key{"rbracket", "BracketRight", 48, 0x1B, kPlain},
    Key{"enter", "Enter", 40, 0x1C, kPlain},
    Key{"lctrl", "ControlLeft", 224, 0x1D, kPlain},
    Key{"a", "KeyA", 4, 0x1E, kPlain},
    Key{"s", "KeyS", 22, 0x1F, kPlain},
    Key{"d", "KeyD", 7, 0x20, kPlain},
    Key{"f", "KeyF", 9, 0x21, kPlain},
    Key{"g", "KeyG", 10, 0x22, kPlain},
    Key{"h", "KeyH", 11, 0x23, kPlain},
    Key{"j", "KeyJ", 13, 0x24, kPlain},
    Key{"k", "KeyK", 14, 0x25, kPlain},
    Key{"l", "KeyL", 15, 0x26, kPlain},
    Key{"semicolon", "Semicolon", 51, 0x27, kPlain},
    Key{"apostrophe", "Quote", 52, 0x28, kPlain},
    Key{"grave", "Backquote", 53, 0x29, kPlain},
    Key{"lshift", "ShiftLeft", 225, 0x2A, kPlain},
    Key{"backslash", "Backslash", 49, 0x2B, kPlain},
    Key{"z", "KeyZ", 29, 0x2C, kPlain},
    Key{"x", "KeyX", 27, 0x2D, kPlain},
    Key{"c", "KeyC", 6, 0x2E, kPlain},
    Key{"v", "KeyV", 25, 0x2F, kPlain},
    Key{"b", "KeyB", 5, 0x30, kPlain},
    Key{"n", "KeyN", 17, 0x31, kPlain},
    Key{"m", "KeyM", 16, 0x32, kPlain},
    Key{"comma", "Comma", 54, 0x33, kPlain},
    Key{"period", "Period", 55, 0x34, kPlain},
    Key{"slash", "Slash", 56, 0x35, kPlain},
    Key{"rshift", "ShiftRight", 229, 0x36, kPlain},
    Key{"kp-star", "NumpadMultiply", 85, 0x37, kPlain},
    Key{"lalt", "AltLeft", 226, 0x38, kPlain},
    Key{"space", "Space", 44, 0x39, kPlain},
    Key{"capslock", "CapsLock", 57, 0x3A, kPlain},
    Key{"f1", "F1", 58, 0x3B, kPlain},
    Key{"f2", "F2", 59, 0x3C, kPlain},
    Key{"f3", "F3", 60, 0x3D, kPlain},
    Key{"f4", "F4", 61, 0x3E, kPlain},
    Key{"f5", "F5", 62, 0x3F, kPlain},
    Key{"f6", "F6", 63, 0x40, kPlain},
    Key{"f7", "F7", 64, 0x41, kPlain},
    Key{"f8", "F8", 65, 0x42, kPlain},
    Key{"f9", "F9", 66, 0x43, kPlain},
    Key{"f10", "F10", 67, 0x44, kPlain},
    Key{"numlock", "NumLock", 83, 0x45, kPlain},
    Key{"scrolllock", "ScrollLock", 71, 0x46, kPlain},
    // The keypad, by its cursor meanings (Num Lock off).
    Key{"kp-home", "Numpad7", 95, 0x47, kPlain},
    Key{"kp-up", "Numpad8", 96, 0x48, kPlain},
    Key{"kp-pgup", "Numpad9", 97, 0x49, kPlain},
    Key{"kp-minus", "NumpadSubtract", 86, 0x4A, kPlain},
    Key{"kp-left", "Numpad4", 92, 0x4B, kPlain},
    Key{"kp-5", "Numpad5", 93, 0x4C, kPlain},
    Key{"kp-right", "Numpad6", 94, 0x4D, kPlain},
    Key{"kp-plus", "NumpadAdd", 87, 0x4E, kPlain},
    Key{"kp-end", "Numpad1", 89, 0x4F, kPlain},
    Key{"kp-down", "Numpad2", 90, 0x50, kPlain},
    Key{"kp-pgdn", "Numpad3", 91, 0x51, kPlain},
    Key{"kp-ins", "Numpad0", 98, 0x52, kPlain},
    Key{"kp-del", "NumpadDecimal", 99, 0x53, kPlain},
    Key{"intl-backslash", "IntlBackslash", 100, 0x56, kPlain},
    Key{"f11", "F11", 68, 0x57, kPlain},
    Key{"f12", "F12", 69, 0x58, kPlain},
    Key{"kp-enter", "NumpadEnter", 88, 0x1C, kGrey},
    Key{"rctrl", "ControlRight", 228, 0x1D, kGrey},
    Key{"kp-slash", "NumpadDivide", 84, 0x35, kGrey},
    Key{"ralt", "AltRight", 230, 0x38, kGrey},
    Key{"home", "Home", 74, 0x47, kGrey},
    Key{"up", "ArrowUp", 82, 0x48, kGrey},
    Key{"pgup", "PageUp", 75, 0x49, kGrey},
    Key{"left", "ArrowLeft", 80, 0x4B, kGrey},
    Key{"right", "ArrowRight", 79, 0x4D, kGrey},
    Key{"end", "End", 77, 0x4F, kGrey},
    Key{"down", "ArrowDown", 81, 0x50, kGrey},
    Key{"pgdn", "PageDown", 78, 0x51, kGrey},
    Key{"ins", "Insert", 73, 0x52, kGrey},
    Key{"del", "Delete", 76, 0x53, kGrey},
    Key{"lwin", "MetaLeft", 227, 0x5B, kGrey},
    Key{"rwin", "MetaRight", 231, 0x5C, kGrey},
    Key{"menu", "ContextMenu", 101, 0x5D, kGrey},
    Key{"pause", "Pause", 72, 0, Kind::pause},
};

// Press and release in one sequence: 0x1D and 0x45 after one 0xE1, then the same two with the top
// bit set, 0x9D and 0xC5, after another.
constexpr std::array<uint8_t, 6> kPauseMake = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};

// Takes a lookup's result unchecked, null included. The caller's out needs room for six bytes, the
// length of Pause, the longest sequence; grey keys take two and plain ones one. Nothing is written
// when the result is -1 or 0.
int key_bytes(const Key* key, bool pressed, uint8_t* out) {
    if (!key) return -1;
    if (key->kind == Kind::pause) {
        if (!pressed) return 0;  // Pause has no break code
        std::memcpy(out, kPauseMake.data(), kPauseMake.size());
        return static_cast<int>(kPauseMake.size());
    }
    int count = 0;
    if (key->kind == Kind::grey) out[count++] = 0xE0;
    // Setting the top bit makes the break code: a sends 0x1E when pressed and 0x9E when released,
    // and up sends 0xE0 0x48, then 0xE0 0xC8. The prefix goes out both times.
    out[count++] = static_cast<uint8_t>(pressed ? key->code : key->code | 0x80);
    return count;
}

// A linear scan with the test supplied by the caller, so that name, browser code and usage share
// one loop. It binds each row by reference, since the address of a copy would not outlive the
// loop.
template <typename Match>
const Key* find_key(Match match) {
    for (const Key& key : kKeys)
        if (match(key)) return &key;
    return nullptr;
}

// Case counts here, unlike in the lookup by name. A null code gives null without reaching strcmp,
// which may not be passed one.
const Key* find_dom_code(const char* code) {
    return code ? find_key([code](const Key& k) { return std::strcmp(k.dom_code, code) == 0; }) : nullptr;
}

}  // namespace

// Upper and lower case are equal, so "ESC" and "esc" both give 0x01. Null is turned away first, as
// strcasecmp needs a real string.
int host_key_bytes(const char* name, bool pressed, uint8_t* out) {
    if (!name) return -1;
    return key_bytes(find_key([name](const Key& k) { return strcasecmp(k.name, name) == 0; }), pressed, out);
}

int host_key_bytes_dom_code(const char* code, bool pressed, uint8_t* out) {
    return key_bytes(find_dom_code(code), pressed, out);
}

// The usage is widened to int for the comparison and the argument is not narrowed, so 260 does not
// pass for 4 (the A key) and negative numbers simply find no row.
int host_key_bytes_scancode(int scancode, bool pressed, uint8_t* out) {
    return key_bytes(find_key([scancode](const Key& k) { return k.usage == scancode; }), pressed, out);
}

int host_private::key_usage_of_dom_code(const char* code) {
    // Print Screen has no row in the table, so it is answered before the search. Its usage is thus
    // known here, while host_key_bytes_dom_code returns -1 for it.
    if (code && std::strcmp(code, "PrintScreen") == 0) return kUsagePrintScreen;
    const Key* key = find_dom_code(code);
    // Gives the usage, not the scan code: "Digit1" returns 30, and an unknown or null code -1.
    return key ? key->usage : -1;
}
