// SPDX-License-Identifier: Zlib
#include "tools/programs/morvit-palette/palette_formats.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

constexpr const char* kGplMagic = "GIMP Palette";
constexpr const char* kJascMagic = "JASC-PAL";
constexpr const char* kJascVersion = "0100";

struct Lines {
    std::istringstream text;
    int number = 0;
    bool next(std::string* line) {
        if (!std::getline(text, *line)) return false;
        ++number;
        if (!line->empty() && line->back() == '\r') line->pop_back();
        return true;
    }
};

bool starts_with(const std::vector<uint8_t>& bytes, const char* prefix) {
    const size_t n = std::strlen(prefix);
    return bytes.size() >= n && std::memcmp(bytes.data(), prefix, n) == 0;
}

bool blank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

// "R G B" and, when rest_allowed, anything after it (a colour's name).
bool parse_colour(const std::string& line, bool rest_allowed, TOOLKIT_COLOUR* colour) {
    int r = -1, g = -1, b = -1, used = 0;
    if (std::sscanf(line.c_str(), " %d %d %d%n", &r, &g, &b, &used) != 3) return false;
    if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255) return false;
    const std::string rest = line.substr(static_cast<size_t>(used));
    if (!rest.empty() && !(rest[0] == ' ' || rest[0] == '\t')) return false;
    if (!rest_allowed && !blank(rest)) return false;
    *colour = {uint8_t(r), uint8_t(g), uint8_t(b)};
    return true;
}

std::string at_line(const std::string& name, int number, const std::string& reason) {
    return name + ":" + std::to_string(number) + ": " + reason;
}

bool add_colour(const TOOLKIT_COLOUR& colour, std::vector<TOOLKIT_COLOUR>* colours, const std::string& name, int number,
                std::string* error) {
    if (colours->size() == PALETTE_FORMATS_MAX_COLOURS) {
        *error = at_line(name, number, "more than 256 colours");
        return false;
    }
    colours->push_back(colour);
    return true;
}

bool read_gpl(Lines& lines, const std::string& name, std::vector<TOOLKIT_COLOUR>* colours, std::string* error) {
    std::string line;
    lines.next(&line);  // the magic
    while (lines.next(&line)) {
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

bool read_jasc(Lines& lines, const std::string& name, std::vector<TOOLKIT_COLOUR>* colours, std::string* error) {
    std::string line;
    lines.next(&line);  // the magic
    if (!lines.next(&line) || line != kJascVersion) {
        *error = at_line(name, lines.number, "expected the version line 0100");
        return false;
    }
    int count = -1, used = 0;
    if (!lines.next(&line) || std::sscanf(line.c_str(), "%d%n", &count, &used) != 1 ||
        !blank(line.substr(size_t(used))) || count < 0) {
        *error = at_line(name, lines.number, "expected the colour count");
        return false;
    }
    if (count > PALETTE_FORMATS_MAX_COLOURS) {
        *error = at_line(name, lines.number, "more than 256 colours");
        return false;
    }
    for (int i = 0; i < count; ++i) {
        TOOLKIT_COLOUR colour;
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
    while (lines.next(&line))
        if (!blank(line)) {
            *error = at_line(name, lines.number, "more colours than the count " + std::to_string(count));
            return false;
        }
    return true;
}

bool read_act(const std::vector<uint8_t>& bytes, const std::string& name, std::vector<TOOLKIT_COLOUR>* colours,
              std::string* error) {
    int count = PALETTE_FORMATS_MAX_COLOURS;
    if (bytes.size() == PALETTE_FORMATS_ACT_EXTENDED_SIZE) {
        count = bytes[768] << 8 | bytes[769];
        if (count > PALETTE_FORMATS_MAX_COLOURS) {
            *error = name + ": the colour count " + std::to_string(count) + " is more than 256 colours";
            return false;
        }
    }
    for (int i = 0; i < count; ++i) colours->push_back({bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]});
    return true;
}

}  // namespace

bool PaletteFormats_Read(const std::vector<uint8_t>& bytes, const std::string& name,
                         std::vector<TOOLKIT_COLOUR>* colours, std::string* error) {
    colours->clear();
    Lines lines{std::istringstream(std::string(bytes.begin(), bytes.end()))};
    if (starts_with(bytes, kGplMagic)) return read_gpl(lines, name, colours, error);
    if (starts_with(bytes, kJascMagic)) return read_jasc(lines, name, colours, error);
    if (bytes.size() == PALETTE_FORMATS_ACT_SIZE || bytes.size() == PALETTE_FORMATS_ACT_EXTENDED_SIZE)
        return read_act(bytes, name, colours, error);
    *error = name + ": not a GIMP .gpl, JASC .pal, .act or PNG palette";
    return false;
}

std::string PaletteFormats_Gpl(const TOOLKIT_PALETTE& palette, const std::string& name) {
    std::string text = std::string(kGplMagic) + "\nName: " + name + "\nColumns: 16\n#\n";
    char line[64];
    for (int i = 0; i < PALETTE_FORMATS_MAX_COLOURS; ++i) {
        std::snprintf(line, sizeof line, "%3d %3d %3d\tIndex %d\n", palette[i].r, palette[i].g, palette[i].b, i);
        text += line;
    }
    return text;
}

std::string PaletteFormats_Jasc(const TOOLKIT_PALETTE& palette) {
    std::string text = std::string(kJascMagic) + "\r\n" + kJascVersion + "\r\n256\r\n";
    for (const TOOLKIT_COLOUR& c : palette)
        text += std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + "\r\n";
    return text;
}

std::vector<uint8_t> PaletteFormats_Act(const TOOLKIT_PALETTE& palette) {
    std::vector<uint8_t> bytes;
    for (const TOOLKIT_COLOUR& c : palette) bytes.insert(bytes.end(), {c.r, c.g, c.b});
    return bytes;
}
