// SPDX-License-Identifier: Zlib
#include "tools/programs/morvit-palette/palette_formats.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

// The magics serve both directions: the writers begin their text with them and PaletteFormats_Read
// looks for them at byte 0.
constexpr const char* kGplMagic = "GIMP Palette";
constexpr const char* kJascMagic = "JASC-PAL";
constexpr const char* kJascVersion = "0100";
constexpr const char* kPaintNetHeader = "; paint.net Palette File\r\n";
// 256 triples of 3 bytes take up bytes 0..767, so the count follows directly after them.
constexpr size_t kActCountOffset = 768;
constexpr uint8_t kActNoTransparency = 0xFF;

// Hands out the text line by line for all the text readers. number is the 1-based number of the
// last line handed out; it does not advance at the end of the text, so an error about a missing
// line names the last one that exists.
struct Lines {
    std::istringstream text;
    int number = 0;
    explicit Lines(const std::vector<uint8_t>& bytes) : text(std::string(bytes.begin(), bytes.end())) {}
    bool next(std::string* line) {
        if (!std::getline(text, *line)) return false;
        ++number;
        // std::getline removes only the line feed. Dropping one carriage return lets files with
        // CRLF ends pass exact comparisons such as the one with "0100".
        if (!line->empty() && line->back() == '\r') line->pop_back();
        return true;
    }
};

// Bytes shorter than the prefix are no match; the length is tested first so that memcmp stays
// inside them.
bool starts_with(const std::vector<uint8_t>& bytes, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return bytes.size() >= n && std::memcmp(bytes.data(), prefix, n) == 0;
}

// An empty line counts as blank too, since nothing is found in it.
bool blank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

std::string trimmed(const std::string& line) {
    const size_t first = line.find_first_not_of(" \t");
    // For " ab " first is 1 and the last character kept is at 2, so substr takes 2 characters from
    // 1. A blank line gives an empty string.
    return first == std::string::npos ? "" : line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

// "R G B" and, when rest_allowed, anything after it (a colour's name).
bool parse_colour(const std::string& line, bool rest_allowed, TOOLKIT_COLOUR* colour) {
    int r = -1, g = -1, b = -1, used = 0;
    // %n does not count towards sscanf's result, so 3 means all three numbers were read. used is
    // then the offset just past blue.
    if (std::sscanf(line.c_str(), " %d %d %d%n", &r, &g, &b, &used) != 3) return false;
    if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return false;
    const std::string rest = line.substr(static_cast<size_t>(used));
    // Whatever follows blue must be set off by a space or tab, even where a name is allowed: "1 2
    // 3 Red" passes, "1 2 3x" and "1 2 3.5" do not.
    if (!rest.empty() && !(rest[0] == ' ' || rest[0] == '\t')) return false;
    if (!rest_allowed && !blank(rest)) return false;
    *colour = {uint8_t(r), uint8_t(g), uint8_t(b)};
    return true;
}

// Exactly digits hexadecimal digits, in either case.
bool parse_hex(const std::string& word, size_t digits, uint32_t* value) {
    if (word.size() != digits) return false;
    // Each character is checked before strtoul, which by itself would also take leading blanks, a
    // sign or a 0x prefix. The callers ask for 6 or 8 digits, and 8 just fill the 32 bits.
    for (const char c : word)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    *value = static_cast<uint32_t>(std::strtoul(word.c_str(), nullptr, 16));
    return true;
}

std::string at_line(const std::string& name, int number, const std::string& reason) {
    return name + ":" + std::to_string(number) + ": " + reason;
}

bool add_colour(const TOOLKIT_COLOUR& colour, std::vector<TOOLKIT_COLOUR>* colours, const std::string& name, int number,
                std::string* error) {
    // Tested before the push, so the 256th colour is accepted and the 257th is reported with its
    // line number.
    if (colours->size() == PALETTE_FORMATS_MAX_COLOURS) {
        *error = at_line(name, number, "more than 256 colours");
        return false;
    }
    colours->push_back(colour);
    return true;
}

// Relies on the caller having found the magic, as the first line is skipped without a look at it.
bool read_gpl(Lines& lines, const std::string& name, std::vector<TOOLKIT_COLOUR>* colours, std::string* error) {
    std::string line;
    lines.next(&line);  // the magic
    while (lines.next(&line)) {
        // The blank test has to come first: a blank line has no first character for the '#' test
        // to index. The header lines are optional and may appear in any order, even between
        // colours.
        if (blank(line) || line[line.find_first_not_of(" \t")] == '#' || line.rfind("Name:", 0) == 0 ||
            line.rfind("Columns:", 0) == 0)
            continue;
        TOOLKIT_COLOUR colour;
        if (!parse_colour(line, true, &colour)) {
            *error = at_line(name, lines.number, "malformed colour line (expected R G B, each 0..255)");
            return false;
        }
        if (!add_colour(colour, colours, name, lines.number, error)) return false;
    }
    return true;
}

// Stricter than the GIMP reader: the version, the count and the number of colour lines must all
// agree, and nothing may follow a colour on its line.
bool read_jasc(Lines& lines, const std::string& name, std::vector<TOOLKIT_COLOUR>* colours, std::string* error) {
    std::string line;
    lines.next(&line);  // the magic
    if (!lines.next(&line) || line != kJascVersion) {
        *error = at_line(name, lines.number, "expected the version line 0100");
        return false;
    }
    int count = -1, used = 0;
    // The rest of the line after the number must be blank, so "16 " is a count and "16x" is not. A
    // count of 0 is accepted and gives no colours.
    if (!lines.next(&line) || std::sscanf(line.c_str(), "%d%n", &count, &used) != 1 ||
        !blank(line.substr(size_t(used))) || count < 0) {
        *error = at_line(name, lines.number, "expected the colour count");
        return false;
    }
    // Checked before any colour is read, which is why the loop below can push without add_colour's
    // limit.
    if (count > PALETTE_FORMATS_MAX_COLOURS) {
        *error = at_line(name, lines.number, "more than 256 colours");
        return false;
    }
    for (int i = 0; i < count; ++i) {
        TOOLKIT_COLOUR colour;
        // With a count of 4 and three colour lines, i is 3 here and the message says "after 3 of 4
        // colours".
        if (!lines.next(&line)) {
            *error = at_line(name, lines.number,
                             "the file ends after " + std::to_string(i) + " of " + std::to_string(count) + " colours");
            return false;
        }
        if (!parse_colour(line, false, &colour)) {
            *error = at_line(name, lines.number, "malformed colour line (expected R G B, each 0..255)");
            return false;
        }
        colours->push_back(colour);
    }
    // Blank lines at the end are tolerated; anything else means the count was too small.
    while (lines.next(&line))
        if (!blank(line)) {
            *error = at_line(name, lines.number, "more colours than the count " + std::to_string(count));
            return false;
        }
    return true;
}

// Expects one of the two .act sizes, which the caller has checked. The shorter form carries no
// count and yields all 256 colours, the last of them ending at byte 767.
bool read_act(const std::vector<uint8_t>& bytes, const std::string& name, std::vector<TOOLKIT_COLOUR>* colours,
              std::string* error) {
    int count = PALETTE_FORMATS_MAX_COLOURS;
    if (bytes.size() == PALETTE_FORMATS_ACT_EXTENDED_SIZE) {
        // The high byte comes first: 01 00 is 256 and 00 10 is 16. Two bytes can say up to 65535,
        // hence the check before the count is used to index the triples.
        count = bytes[kActCountOffset] << 8 | bytes[kActCountOffset + 1];
        if (count > PALETTE_FORMATS_MAX_COLOURS) {
            *error = name + ": the colour count " + std::to_string(count) + " is more than 256 colours";
            return false;
        }
    }
    for (int i = 0; i < count; ++i) colours->push_back({bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]});
    return true;
}

// The two formats of one hexadecimal colour a line.
struct HexFormat {
    // The length is exact and does not include a "#"; it is also what tells the two formats apart,
    // as no word has both 6 and 8 digits.
    size_t digits;
    bool hash;     // a leading "#" is allowed
    char comment;  // a line starting with it is skipped ('\0': none)
    const char* expected;
};
constexpr HexFormat kHex{6, true, '\0', "RRGGBB"};
constexpr HexFormat kPaintNet{8, false, ';', "AARRGGBB"};

// The colour of a line of format (the low 24 bits: a Paint.NET alpha is dropped).
bool parse_hex_colour(const HexFormat& format, const std::string& line, TOOLKIT_COLOUR* colour) {
    // "#ff8000" loses its "#" for the 6-digit format and gives ff, 80, 00. For the 8-digit one,
    // FF102030 gives 10, 20, 30: the casts to a byte cut off everything above each channel, alpha
    // included.
    std::string word = trimmed(line);
    if (format.hash && !word.empty() && word[0] == '#') word.erase(0, 1);
    uint32_t value = 0;
    if (!parse_hex(word, format.digits, &value)) return false;
    *colour = {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    return true;
}

bool read_hex(const HexFormat& format, Lines& lines, const std::string& name, std::vector<TOOLKIT_COLOUR>* colours,
              std::string* error) {
    std::string line;
    while (lines.next(&line)) {
        // Comment lines may stand anywhere in a Paint.NET file, not just at its top.
        if (blank(line) || (format.comment != '\0' && trimmed(line)[0] == format.comment)) continue;
        TOOLKIT_COLOUR colour;
        if (!parse_hex_colour(format, line, &colour)) {
            *error = at_line(name, lines.number,
                             std::string("malformed colour line (expected ") + format.expected + " in hexadecimal)");
            return false;
        }
        if (!add_colour(colour, colours, name, lines.number, error)) return false;
    }
    return true;
}

// The hexadecimal format of the bytes, by their first line that is not blank; null for neither.
const HexFormat* hex_format(const std::vector<uint8_t>& bytes) {
    // Uses a reader of its own, so the caller's is still at the first line when the chosen format
    // is read.
    Lines lines(bytes);
    std::string line;
    TOOLKIT_COLOUR colour;
    while (lines.next(&line)) {
        if (blank(line)) continue;
        if (trimmed(line)[0] == kPaintNet.comment || parse_hex_colour(kPaintNet, line, &colour)) return &kPaintNet;
        // The first line with content settles the matter either way. Later lines are not examined
        // here; read_hex reports any that do not fit, with their line number.
        return parse_hex_colour(kHex, line, &colour) ? &kHex : nullptr;
    }
    return nullptr;
}

// Only printable ASCII, blanks and line ends: an .act, whose count always
// holds a byte 0 or 1, is never taken for text.
bool printable(const std::vector<uint8_t>& bytes) {
    for (const uint8_t byte : bytes)
        if ((byte < 0x20 || byte > 0x7E) && byte != '\t' && byte != '\r' && byte != '\n') return false;
    return true;
}

std::string gpl(const std::vector<TOOLKIT_COLOUR>& colours, const std::string& name) {
    std::string text = std::string(kGplMagic) + "\nName: " + name + "\nColumns: 16\n#\n";
    // The longest line, "255 255 255", a tab, "Index 255" and the line feed, has 22 characters,
    // well within the buffer.
    char line[64];
    for (size_t i = 0; i < colours.size(); ++i) {
        std::snprintf(line, sizeof line, "%3d %3d %3d\tIndex %zu\n", colours[i].r, colours[i].g, colours[i].b, i);
        text += line;
    }
    return text;
}

// Writes the lines in the order read_jasc demands, with the count ahead of the colours and CRLF
// ends.
std::string jasc(const std::vector<TOOLKIT_COLOUR>& colours) {
    std::string text =
        std::string(kJascMagic) + "\r\n" + kJascVersion + "\r\n" + std::to_string(colours.size()) + "\r\n";
    for (const TOOLKIT_COLOUR& c : colours)
        text += std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + "\r\n";
    return text;
}

// The 772-byte form: the unused triples are black.
std::vector<uint8_t> act(const std::vector<TOOLKIT_COLOUR>& colours) {
    // Takes at most 256 colours: triple 255 ends at byte 767, and one more would run into the
    // count.
    std::vector<uint8_t> bytes(PALETTE_FORMATS_ACT_EXTENDED_SIZE, 0);
    for (size_t i = 0; i < colours.size(); ++i) {
        bytes[3 * i] = colours[i].r, bytes[3 * i + 1] = colours[i].g, bytes[3 * i + 2] = colours[i].b;
    }
    // High byte first, as read_act expects: 256 colours are stored as 01 00, 16 as 00 10.
    bytes[kActCountOffset] = static_cast<uint8_t>(colours.size() >> 8);
    bytes[kActCountOffset + 1] = static_cast<uint8_t>(colours.size());
    bytes[kActCountOffset + 2] = bytes[kActCountOffset + 3] = kActNoTransparency;
    return bytes;
}

// Written without "#", which read_hex accepts but does not require. An empty list gives an empty
// text.
std::string hex(const std::vector<TOOLKIT_COLOUR>& colours) {
    std::string text;
    char line[16];
    for (const TOOLKIT_COLOUR& c : colours) {
        std::snprintf(line, sizeof line, "%02x%02x%02x\n", c.r, c.g, c.b);
        text += line;
    }
    return text;
}

std::string paint_net(const std::vector<TOOLKIT_COLOUR>& colours) {
    // Both header lines start with ';', so hex_format recognises the result by its first line even
    // when there are no colours.
    std::string text = std::string(kPaintNetHeader) + "; " + std::to_string(colours.size()) +
                       " colours as AARRGGBB, written by morvit-palette\r\n";
    char line[16];
    for (const TOOLKIT_COLOUR& c : colours) {
        // The palette has no alpha, so each colour is written as opaque, FF.
        std::snprintf(line, sizeof line, "FF%02X%02X%02X\r\n", c.r, c.g, c.b);
        text += line;
    }
    return text;
}

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

// Goes by the content alone; name serves the error messages. The order matters: the two magics are
// conclusive, then come the sizes that raw .act data has, and the hexadecimal formats last.
bool PaletteFormats_Read(const std::vector<uint8_t>& bytes, const std::string& name,
                         std::vector<TOOLKIT_COLOUR>* colours, std::string* error) {
    colours->clear();
    Lines lines(bytes);
    if (starts_with(bytes, kGplMagic)) return read_gpl(lines, name, colours, error);
    if (starts_with(bytes, kJascMagic)) return read_jasc(lines, name, colours, error);
    const HexFormat* format = hex_format(bytes);
    // The size alone does not prove an .act: 96 lines of six digits with CRLF ends also make 96 *
    // 8 = 768 bytes. Such a file is taken as text only if it is printable throughout and every
    // line parses.
    if (bytes.size() == PALETTE_FORMATS_ACT_SIZE || bytes.size() == PALETTE_FORMATS_ACT_EXTENDED_SIZE) {
        if (format != nullptr && printable(bytes) && read_hex(*format, lines, name, colours, error)) return true;
        // A text attempt that failed partway may have left colours behind, and read_act appends to
        // the list.
        colours->clear();
        return read_act(bytes, name, colours, error);
    }
    if (format != nullptr) return read_hex(*format, lines, name, colours, error);
    *error = name + ": not a GIMP .gpl, JASC .pal, .act, .hex, Paint.NET .txt or PNG palette";
    return false;
}

std::vector<uint8_t> PaletteFormats_Write(PALETTE_FORMATS_FORMAT format, const std::vector<TOOLKIT_COLOUR>& colours,
                                          const std::string& name) {
    switch (format) {
        case PALETTE_FORMATS_FORMAT::GPL:
            return bytes_of(gpl(colours, name));
        case PALETTE_FORMATS_FORMAT::JASC:
            return bytes_of(jasc(colours));
        case PALETTE_FORMATS_FORMAT::ACT:
            return act(colours);
        case PALETTE_FORMATS_FORMAT::HEX:
            return bytes_of(hex(colours));
        case PALETTE_FORMATS_FORMAT::PAINT_NET:
            return bytes_of(paint_net(colours));
    }
    // Reached only by a value that is none of the enumerators; the empty result then stands for no
    // file.
    return {};
}
