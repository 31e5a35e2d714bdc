// SPDX-License-Identifier: Zlib
#include "tools/programs/morvit-tiles/tile_map.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>

#include "lib/tile/tile.h"
#include "tools/programs/toolkit/command_line.h"

namespace {

// Corners in a tile code, and below it the places of its fields: corner k starts at bit 3 * k, so
// the four fill bits 0-11, just under the variation at 12 and the set at 14.
constexpr int kCorners = 4;
constexpr int kVariationShift = 12, kSetShift = 14, kCornerBits = 3;

// What a text grid holds, in the words of its messages, and its largest side.
struct GridKind {
    const char* units;
    const char* empty;
    size_t max_side;
};
constexpr GridKind kMapGrid{"tiles", "no tile codes", TILE_MAP_MAX_TILES};
// One more a side than the map, since n tiles in a row have n + 1 corners: 513 for 512 tiles.
constexpr GridKind kLightGrid{"corners", "no light pairs", TILE_MAP_MAX_TILES + 1};

std::string quoted(const std::string& word) { return "\"" + word + "\""; }

std::vector<std::string> words_of(const std::string& line) {
    // Without a "#" find gives npos and substr keeps the whole line. Reading with >> skips runs of
    // blanks, and the carriage return of a CRLF line with them, so no word is ever empty.
    std::istringstream words(line.substr(0, line.find('#')));
    std::vector<std::string> out;
    for (std::string word; words >> word;) out.push_back(word);
    return out;
}

// The rows of a grid of words; reader takes the legend lines (legend: true
// for a line that is one, with reason set when it is malformed) and the
// cells. False with "NAME:LINE: reason" in error.
template <typename Cell, typename Reader>
bool read_grid(const std::string& text, const std::string& name, const GridKind& kind, Reader& reader,
               TILE_MAP_GRID<Cell>* rows, std::string* error) {
    // A single pass, with cells turned into values as their line is read; this is why a legend
    // line must stand before the first use of its name. Rows are appended to the caller's grid,
    // which should be empty at the start.
    std::istringstream lines(text);
    std::string line, reason;
    for (int number = 1; std::getline(lines, line); ++number) {
        const std::string at = name + ":" + std::to_string(number) + ": ";
        const std::vector<std::string> words = words_of(line);
        // Three outcomes: false goes on to the cells, true with an empty reason is a legend line
        // dealt with, and true with a reason ends the reading.
        if (reader.legend(words, &reason)) {
            if (reason.empty()) continue;
            *error = at + reason;
            return false;
        }
        std::vector<Cell> cells(words.size());
        for (size_t i = 0; i < words.size(); ++i)
            if (!reader.cell(words[i], &cells[i], &reason)) {
                *error = at + reason;
                return false;
            }
        // Blank lines and lines with just a comment end up here; they add no row but still count
        // in the line numbers of messages.
        if (cells.empty()) continue;
        // The first row sets the length for the rest. The row count is tested before the push, so
        // with a limit of 512 the 513th row is refused.
        if ((!rows->empty() && cells.size() != rows->front().size()) || cells.size() > kind.max_side ||
            rows->size() == kind.max_side) {
            const std::string side = std::to_string(kind.max_side);
            *error = at + "rows of one length, at most " + side + " by " + side + " " + kind.units;
            return false;
        }
        rows->push_back(std::move(cells));
    }
    if (rows->empty()) *error = name + ": " + kind.empty;
    return !rows->empty();
}

// The rules keep names apart from the syntax around them: a leading letter tells a name from a
// number in cell, "." and "/" can split a cell, and a row starting with "terrain" or "mask" would
// be taken as a legend line.
bool valid_name(const std::string& word) {
    if (word.empty() || !std::isalpha(static_cast<unsigned char>(word[0])) || word == "terrain" || word == "mask")
        return false;
    for (const char c : word)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

struct Terrain {
    int set, value;
};

// The map: codes by number, or by the names of its legend.
class MapReader {
public:
    bool legend(const std::vector<std::string>& words, std::string* reason) {
        // An empty reason is how read_grid tells a good legend line from a malformed one, so it is
        // cleared before anything else.
        reason->clear();
        if (words.empty() || (words[0] != "terrain" && words[0] != "mask")) return false;
        const bool terrain = words[0] == "terrain";
        int set = 0, value = 0;
        // The word count is tested first in both branches, so words[2] and words[3] are looked at
        // only when they exist.
        if (terrain ? words.size() != 4 || !Toolkit_ParseInt(words[2], 0, TILE_SETS - 1, &set) ||
                          !Toolkit_ParseInt(words[3], 0, TILE_VALUES - 1, &value)
                    : words.size() != 3 || !Toolkit_ParseInt(words[2], 0, TILEMAXMASKVARIATIONS - 1, &value)) {
            *reason = terrain ? "expected \"terrain NAME SET VALUE\" with SET and VALUE 0..7"
                              : "expected \"mask NAME VARIATION\" with VARIATION 0..3";
            return true;
        }
        const std::string& name = words[1];
        if (!valid_name(name)) {
            *reason = quoted(name) + " is not a name: a letter, then letters, digits or _";
        } else if (terrains_.count(name) != 0 || masks_.count(name) != 0) {
            *reason = quoted(name) + " is named twice";
        } else if (terrain) {
            terrains_[name] = {set, value};
        } else {
            masks_[name] = value;
        }
        return true;
    }

    bool cell(const std::string& word, int* code, std::string* reason) {
        // The first character decides between name and number. The cast matters, as isalpha is
        // undefined for negative char values.
        if (std::isalpha(static_cast<unsigned char>(word[0]))) return by_names(word, code, reason);
        char* end = nullptr;
        const long value = std::strtol(word.c_str(), &end, 0);
        *code = static_cast<int>(value);
        // The whole word must be used up, so "12x" is refused. The range is tested on the long,
        // before any narrowing could hide a number that is too large; *code counts only when this
        // returns true.
        if (*end == '\0' && value >= 0 && value < TILE_MAP_CODES) return true;
        *reason = quoted(word) + " is not a tile code 0..0x1ffff";
        return false;
    }

private:
    std::map<std::string, Terrain> terrains_;
    std::map<std::string, int> masks_;

    // The four corner names of the part of a cell before "/"; false when it has no such form.
    bool corner_names(const std::string& corners, std::vector<std::string>* names) const {
        // A full terrain name wins over the letter form: with a terrain named "abcd" that word is
        // one name for all corners, otherwise it is the terrains a, b, c and d.
        if (terrains_.count(corners) != 0) {
            names->assign(kCorners, corners);
        } else if (corners.find('.') != std::string::npos) {
            std::istringstream parts(corners);
            for (std::string part; std::getline(parts, part, '.');) names->push_back(part);
            // getline yields no empty part after a final ".", so "a.b.c.d." would pass as four
            // names; the added empty one makes it five.
            if (!corners.empty() && corners.back() == '.') names->push_back("");
        } else if (corners.size() == kCorners) {
            for (const char letter : corners) names->push_back(std::string(1, letter));
        } else {
            // One unknown name is passed on as if the form were right, so that by_names can report
            // which terrain is missing.
            names->push_back(corners);
            return true;
        }
        return names->size() == kCorners;
    }

    bool by_names(const std::string& word, int* code, std::string* reason) {
        const size_t slash = word.find('/');
        int variation = 0;
        if (slash != std::string::npos) {
            const auto mask = masks_.find(word.substr(slash + 1));
            if (mask == masks_.end()) {
                *reason = quoted(word) + ": no mask is named " + quoted(word.substr(slash + 1));
                return false;
            }
            variation = mask->second;
        }
        std::vector<std::string> names;
        // With no slash substr takes the whole word, and variation stays 0.
        if (!corner_names(word.substr(0, slash), &names)) {
            *reason = quoted(word) +
                      ": a tile by names is four terrain names joined by \".\", four terrain letters or one "
                      "name, then an optional /MASK";
            return false;
        }
        *code = variation << kVariationShift;
        // Corner k goes to bits 3k to 3k + 2. Values 1, 2, 3, 4 in set 2 with mask 1 give 1 + 16 +
        // 192 + 2048 + 32768 + 4096 = 39121. The set is OR-ed in each round, which changes nothing
        // after the first because all corners have the same set.
        for (size_t k = 0; k < names.size(); ++k) {
            const auto terrain = terrains_.find(names[k]);
            if (terrain == terrains_.end()) {
                *reason = quoted(word) + ": no terrain is named " + quoted(names[k]);
                return false;
            }
            // The lookup of names[0] can't fail here, as the first round has already found it or
            // returned.
            const Terrain& first = terrains_.at(names[0]);
            if (terrain->second.set != first.set) {
                *reason = quoted(word) + ": its corners are of sets " + std::to_string(first.set) + " and " +
                          std::to_string(terrain->second.set) + "; a tile has one set";
                return false;
            }
            *code |= terrain->second.value << (kCornerBits * k) | first.set << kSetShift;
        }
        return true;
    }
};

class LightReader {
public:
    // Light files have no legend, so every line with words is read as cells.
    bool legend(const std::vector<std::string>&, std::string*) { return false; }
    bool cell(const std::string& word, TILE_MAP_LIGHT_PAIR* pair, std::string* reason) {
        // The pair is one word without blanks: in "64, 64" the second word has no comma and is
        // refused.
        const size_t comma = word.find(',');
        int p = 0, q = 0;
        if (comma == std::string::npos || !Toolkit_ParseInt(word.substr(0, comma), 0, 127, &p) ||
            !Toolkit_ParseInt(word.substr(comma + 1), 0, 127, &q)) {
            *reason = quoted(word) + " is not a light pair P,Q of 0..127";
            return false;
        }
        *pair = {static_cast<unsigned char>(p), static_cast<unsigned char>(q)};
        return true;
    }
};

}  // namespace

bool TileMap_ReadCodes(const std::string& text, const std::string& name, TILE_MAP_GRID<int>* rows, std::string* error) {
    // A new reader for each call, so the names of one map are unknown to the next.
    MapReader reader;
    return read_grid(text, name, kMapGrid, reader, rows, error);
}

bool TileMap_ReadLight(const std::string& text, const std::string& name, TILE_MAP_GRID<TILE_MAP_LIGHT_PAIR>* rows,
                       std::string* error) {
    LightReader reader;
    return read_grid(text, name, kLightGrid, reader, rows, error);
}
