// The keyboard as the PC sees it: set-1 scan codes. One table maps each key,
// by the input script's name and by its USB HID usage number (what SDL calls
// a scancode), to the code a real keyboard sends.
#include "host/host.h"

#include <array>
#include <cstring>
#include <strings.h>

namespace {

enum class Kind : uint8_t { plain, grey, pause };

struct Key {
    const char* name;
    uint8_t usage;  // USB HID keyboard usage (SDL_Scancode)
    uint8_t code;   // set-1 make code without prefix
    Kind kind;
};

constexpr auto P = Kind::plain;
constexpr auto G = Kind::grey;  // sent after the 0xE0 prefix

constexpr std::array keys = {
    Key{"esc", 41, 0x01, P},
    Key{"1", 30, 0x02, P},
    Key{"2", 31, 0x03, P},
    Key{"3", 32, 0x04, P},
    Key{"4", 33, 0x05, P},
    Key{"5", 34, 0x06, P},
    Key{"6", 35, 0x07, P},
    Key{"7", 36, 0x08, P},
    Key{"8", 37, 0x09, P},
    Key{"9", 38, 0x0A, P},
    Key{"0", 39, 0x0B, P},
    Key{"minus", 45, 0x0C, P},
    Key{"equals", 46, 0x0D, P},
    Key{"backspace", 42, 0x0E, P},
    Key{"tab", 43, 0x0F, P},
    Key{"q", 20, 0x10, P},
    Key{"w", 26, 0x11, P},
    Key{"e", 8, 0x12, P},
    Key{"r", 21, 0x13, P},
    Key{"t", 23, 0x14, P},
    Key{"y", 28, 0x15, P},
    Key{"u", 24, 0x16, P},
    Key{"i", 12, 0x17, P},
    Key{"o", 18, 0x18, P},
    Key{"p", 19, 0x19, P},
    Key{"lbracket", 47, 0x1A, P},
    Key{"rbracket", 48, 0x1B, P},
    Key{"enter", 40, 0x1C, P},
    Key{"lctrl", 224, 0x1D, P},
    Key{"a", 4, 0x1E, P},
    Key{"s", 22, 0x1F, P},
    Key{"d", 7, 0x20, P},
    Key{"f", 9, 0x21, P},
    Key{"g", 10, 0x22, P},
    Key{"h", 11, 0x23, P},
    Key{"j", 13, 0x24, P},
    Key{"k", 14, 0x25, P},
    Key{"l", 15, 0x26, P},
    Key{"semicolon", 51, 0x27, P},
    Key{"apostrophe", 52, 0x28, P},
    Key{"grave", 53, 0x29, P},
    Key{"lshift", 225, 0x2A, P},
    Key{"backslash", 49, 0x2B, P},
    Key{"z", 29, 0x2C, P},
    Key{"x", 27, 0x2D, P},
    Key{"c", 6, 0x2E, P},
    Key{"v", 25, 0x2F, P},
    Key{"b", 5, 0x30, P},
    Key{"n", 17, 0x31, P},
    Key{"m", 16, 0x32, P},
    Key{"comma", 54, 0x33, P},
    Key{"period", 55, 0x34, P},
    Key{"slash", 56, 0x35, P},
    Key{"rshift", 229, 0x36, P},
    Key{"kp-star", 85, 0x37, P},
    Key{"lalt", 226, 0x38, P},
    Key{"space", 44, 0x39, P},
    Key{"capslock", 57, 0x3A, P},
    Key{"f1", 58, 0x3B, P},
    Key{"f2", 59, 0x3C, P},
    Key{"f3", 60, 0x3D, P},
    Key{"f4", 61, 0x3E, P},
    Key{"f5", 62, 0x3F, P},
    Key{"f6", 63, 0x40, P},
    Key{"f7", 64, 0x41, P},
    Key{"f8", 65, 0x42, P},
    Key{"f9", 66, 0x43, P},
    Key{"f10", 67, 0x44, P},
    Key{"numlock", 83, 0x45, P},
    Key{"scrolllock", 71, 0x46, P},
    // The keypad, by its cursor meanings (Num Lock off).
    Key{"kp-home", 95, 0x47, P},
    Key{"kp-up", 96, 0x48, P},
    Key{"kp-pgup", 97, 0x49, P},
    Key{"kp-minus", 86, 0x4A, P},
    Key{"kp-left", 92, 0x4B, P},
    Key{"kp-5", 93, 0x4C, P},
    Key{"kp-right", 94, 0x4D, P},
    Key{"kp-plus", 87, 0x4E, P},
    Key{"kp-end", 89, 0x4F, P},
    Key{"kp-down", 90, 0x50, P},
    Key{"kp-pgdn", 91, 0x51, P},
    Key{"kp-ins", 98, 0x52, P},
    Key{"kp-del", 99, 0x53, P},
    Key{"intl-backslash", 100, 0x56, P},
    Key{"f11", 68, 0x57, P},
    Key{"f12", 69, 0x58, P},
    Key{"kp-enter", 88, 0x1C, G},
    Key{"rctrl", 228, 0x1D, G},
    Key{"kp-slash", 84, 0x35, G},
    Key{"ralt", 230, 0x38, G},
    Key{"home", 74, 0x47, G},
    Key{"up", 82, 0x48, G},
    Key{"pgup", 75, 0x49, G},
    Key{"left", 80, 0x4B, G},
    Key{"right", 79, 0x4D, G},
    Key{"end", 77, 0x4F, G},
    Key{"down", 81, 0x50, G},
    Key{"pgdn", 78, 0x51, G},
    Key{"ins", 73, 0x52, G},
    Key{"del", 76, 0x53, G},
    Key{"lwin", 227, 0x5B, G},
    Key{"rwin", 231, 0x5C, G},
    Key{"menu", 101, 0x5D, G},
    Key{"pause", 72, 0, Kind::pause},
};

constexpr std::array<uint8_t, 6> pause_make = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};

int key_bytes(const Key* key, bool pressed, uint8_t* out) {
    if (!key) return -1;
    if (key->kind == Kind::pause) {
        if (!pressed) return 0;  // Pause has no break code
        std::memcpy(out, pause_make.data(), pause_make.size());
        return static_cast<int>(pause_make.size());
    }
    int count = 0;
    if (key->kind == Kind::grey) out[count++] = 0xE0;
    out[count++] = static_cast<uint8_t>(pressed ? key->code : key->code | 0x80);
    return count;
}

template <typename Match>
const Key* find_key(Match match) {
    for (const Key& key : keys)
        if (match(key)) return &key;
    return nullptr;
}

}  // namespace

int host_key_bytes(const char* name, bool pressed, uint8_t* out) {
    if (!name) return -1;
    return key_bytes(find_key([name](const Key& k) { return strcasecmp(k.name, name) == 0; }), pressed, out);
}

int host_key_bytes_scancode(int scancode, bool pressed, uint8_t* out) {
    return key_bytes(find_key([scancode](const Key& k) { return k.usage == scancode; }), pressed, out);
}
