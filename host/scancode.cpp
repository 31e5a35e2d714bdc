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

constexpr auto kPlain = Kind::plain;
constexpr auto kGrey = Kind::grey;  // sent after the 0xE0 prefix

constexpr std::array kKeys = {
    Key{"esc", 41, 0x01, kPlain},
    Key{"1", 30, 0x02, kPlain},
    Key{"2", 31, 0x03, kPlain},
    Key{"3", 32, 0x04, kPlain},
    Key{"4", 33, 0x05, kPlain},
    Key{"5", 34, 0x06, kPlain},
    Key{"6", 35, 0x07, kPlain},
    Key{"7", 36, 0x08, kPlain},
    Key{"8", 37, 0x09, kPlain},
    Key{"9", 38, 0x0A, kPlain},
    Key{"0", 39, 0x0B, kPlain},
    Key{"minus", 45, 0x0C, kPlain},
    Key{"equals", 46, 0x0D, kPlain},
    Key{"backspace", 42, 0x0E, kPlain},
    Key{"tab", 43, 0x0F, kPlain},
    Key{"q", 20, 0x10, kPlain},
    Key{"w", 26, 0x11, kPlain},
    Key{"e", 8, 0x12, kPlain},
    Key{"r", 21, 0x13, kPlain},
    Key{"t", 23, 0x14, kPlain},
    Key{"y", 28, 0x15, kPlain},
    Key{"u", 24, 0x16, kPlain},
    Key{"i", 12, 0x17, kPlain},
    Key{"o", 18, 0x18, kPlain},
    Key{"p", 19, 0x19, kPlain},
    Key{"lbracket", 47, 0x1A, kPlain},
    Key{"rbracket", 48, 0x1B, kPlain},
    Key{"enter", 40, 0x1C, kPlain},
    Key{"lctrl", 224, 0x1D, kPlain},
    Key{"a", 4, 0x1E, kPlain},
    Key{"s", 22, 0x1F, kPlain},
    Key{"d", 7, 0x20, kPlain},
    Key{"f", 9, 0x21, kPlain},
    Key{"g", 10, 0x22, kPlain},
    Key{"h", 11, 0x23, kPlain},
    Key{"j", 13, 0x24, kPlain},
    Key{"k", 14, 0x25, kPlain},
    Key{"l", 15, 0x26, kPlain},
    Key{"semicolon", 51, 0x27, kPlain},
    Key{"apostrophe", 52, 0x28, kPlain},
    Key{"grave", 53, 0x29, kPlain},
    Key{"lshift", 225, 0x2A, kPlain},
    Key{"backslash", 49, 0x2B, kPlain},
    Key{"z", 29, 0x2C, kPlain},
    Key{"x", 27, 0x2D, kPlain},
    Key{"c", 6, 0x2E, kPlain},
    Key{"v", 25, 0x2F, kPlain},
    Key{"b", 5, 0x30, kPlain},
    Key{"n", 17, 0x31, kPlain},
    Key{"m", 16, 0x32, kPlain},
    Key{"comma", 54, 0x33, kPlain},
    Key{"period", 55, 0x34, kPlain},
    Key{"slash", 56, 0x35, kPlain},
    Key{"rshift", 229, 0x36, kPlain},
    Key{"kp-star", 85, 0x37, kPlain},
    Key{"lalt", 226, 0x38, kPlain},
    Key{"space", 44, 0x39, kPlain},
    Key{"capslock", 57, 0x3A, kPlain},
    Key{"f1", 58, 0x3B, kPlain},
    Key{"f2", 59, 0x3C, kPlain},
    Key{"f3", 60, 0x3D, kPlain},
    Key{"f4", 61, 0x3E, kPlain},
    Key{"f5", 62, 0x3F, kPlain},
    Key{"f6", 63, 0x40, kPlain},
    Key{"f7", 64, 0x41, kPlain},
    Key{"f8", 65, 0x42, kPlain},
    Key{"f9", 66, 0x43, kPlain},
    Key{"f10", 67, 0x44, kPlain},
    Key{"numlock", 83, 0x45, kPlain},
    Key{"scrolllock", 71, 0x46, kPlain},
    // The keypad, by its cursor meanings (Num Lock off).
    Key{"kp-home", 95, 0x47, kPlain},
    Key{"kp-up", 96, 0x48, kPlain},
    Key{"kp-pgup", 97, 0x49, kPlain},
    Key{"kp-minus", 86, 0x4A, kPlain},
    Key{"kp-left", 92, 0x4B, kPlain},
    Key{"kp-5", 93, 0x4C, kPlain},
    Key{"kp-right", 94, 0x4D, kPlain},
    Key{"kp-plus", 87, 0x4E, kPlain},
    Key{"kp-end", 89, 0x4F, kPlain},
    Key{"kp-down", 90, 0x50, kPlain},
    Key{"kp-pgdn", 91, 0x51, kPlain},
    Key{"kp-ins", 98, 0x52, kPlain},
    Key{"kp-del", 99, 0x53, kPlain},
    Key{"intl-backslash", 100, 0x56, kPlain},
    Key{"f11", 68, 0x57, kPlain},
    Key{"f12", 69, 0x58, kPlain},
    Key{"kp-enter", 88, 0x1C, kGrey},
    Key{"rctrl", 228, 0x1D, kGrey},
    Key{"kp-slash", 84, 0x35, kGrey},
    Key{"ralt", 230, 0x38, kGrey},
    Key{"home", 74, 0x47, kGrey},
    Key{"up", 82, 0x48, kGrey},
    Key{"pgup", 75, 0x49, kGrey},
    Key{"left", 80, 0x4B, kGrey},
    Key{"right", 79, 0x4D, kGrey},
    Key{"end", 77, 0x4F, kGrey},
    Key{"down", 81, 0x50, kGrey},
    Key{"pgdn", 78, 0x51, kGrey},
    Key{"ins", 73, 0x52, kGrey},
    Key{"del", 76, 0x53, kGrey},
    Key{"lwin", 227, 0x5B, kGrey},
    Key{"rwin", 231, 0x5C, kGrey},
    Key{"menu", 101, 0x5D, kGrey},
    Key{"pause", 72, 0, Kind::pause},
};

constexpr std::array<uint8_t, 6> kPauseMake = {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5};

int key_bytes(const Key* key, bool pressed, uint8_t* out) {
    if (!key) return -1;
    if (key->kind == Kind::pause) {
        if (!pressed) return 0;  // Pause has no break code
        std::memcpy(out, kPauseMake.data(), kPauseMake.size());
        return static_cast<int>(kPauseMake.size());
    }
    int count = 0;
    if (key->kind == Kind::grey) out[count++] = 0xE0;
    out[count++] = static_cast<uint8_t>(pressed ? key->code : key->code | 0x80);
    return count;
}

template <typename Match>
const Key* find_key(Match match) {
    for (const Key& key : kKeys)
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
