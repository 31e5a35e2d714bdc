// SPDX-License-Identifier: Zlib
// The DOS directory search over the host file system: wildcards, the
// attribute filter, and the cache of the listings being searched.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "pc/dos_files.h"
#include "pc/pc_private.h"

namespace fs = std::filesystem;

namespace {

using pc_private::ascii_lower;
using pc_private::exists_as_written;
using pc_private::find_name_ignoring_case;
using pc_private::has_drive_prefix;

// Runs a DOS find-first/find-next search against host directories. pc_dos_findfirst splits the
// pattern, resolves the directory and fills the caller's PC_FIND; advance then moves that record
// through its steps until one entry is delivered or the search is done, and pc_dos_findnext calls
// advance again on the same record. The record holds the search's whole position, so a record must
// have gone through pc_dos_findfirst first. The sorted listings behind wildcard searches are
// shared by all searches and guarded by listing_mutex.
bool is_separator(char c) { return c == '\\' || c == '/'; }

// ---------------------------------------------------------------------------
// Wildcards: "*" any run of characters, "?" any one, without regard to case.

bool glob_match(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0;
    // star is the position of the last "*" seen, and star_name is where the text after its run is
    // currently tried. For "*ab" against "aab", "b" fails against the second "a", so star_name
    // goes from 0 to 1 and "ab" is tried again from there, which matches.
    size_t star = std::string_view::npos, star_name = 0;
    while (n < name.size()) {
        // The "*" test comes before the literal comparison because a host file name may itself
        // contain "*", which would otherwise use up the wildcard as an ordinary character.
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_name = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || ascii_lower(pattern[p]) == ascii_lower(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++star_name;
        } else {
            return false;
        }
    }
    // The name is used up here, so only stars, which can stand for nothing, may remain: "a*"
    // matches "a", but "a?" does not.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

bool pattern_matches(std::string_view pattern, std::string_view name) {
    if (glob_match(pattern, name)) {
        return true;
    }
    // DOS: "NAME.*" also matches "NAME" without an extension.
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
           name.find('.') == std::string_view::npos && glob_match(pattern.substr(0, pattern.size() - 2), name);
}

// Decides between the two ways of searching: a listing scan with wildcards, a direct lookup
// without.
bool has_wildcard(std::string_view pattern) { return pattern.find_first_of("*?") != std::string_view::npos; }

// ---------------------------------------------------------------------------
// Entries as DOS sees them.

struct Entry {
    unsigned attrib = 0;
    uint32_t size = 0;
    uint16_t wr_time = 0, wr_date = 0;
};

// Packs local time into the two DOS words. 15 March 2024 13:45:30 gives the date (44 << 9) | (3 <<
// 5) | 15 = 0x586F and the time (13 << 11) | (45 << 5) | 15 = 0x6DAF; seconds are stored halved,
// so odd ones round down.
void pack_time(std::time_t seconds, Entry* entry) {
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr || local.tm_year < 80) {
        entry->wr_date = (1 << 5) | 1;  // DOS dates start at 1 January 1980
        entry->wr_time = 0;
        return;
    }
    // The year has seven bits, so it stops at 1980 + 127 = 2107 instead of overflowing the word.
    const int year = local.tm_year - 80 > 127 ? 127 : local.tm_year - 80;
    entry->wr_date = static_cast<uint16_t>((year << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    entry->wr_time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

// Describes the entry at path with the given name (one stat, two for a
// link); false when it cannot be seen (e.g. a link to nothing).
bool describe(const std::string& path, std::string_view name, Entry* entry) {
    struct stat link {};
    // lstat is what reveals a link; stat would report only its target. Type, size and time below
    // all come from the target.
    if (::lstat(path.c_str(), &link) != 0) {
        return false;
    }
    const bool is_link = S_ISLNK(link.st_mode);
    struct stat target = link;
    if (is_link && ::stat(path.c_str(), &target) != 0) {
        return false;
    }
    *entry = Entry{};
    if (S_ISDIR(target.st_mode)) {
        // A linked directory counts as a system entry, so that searches for
        // plain subdirectories never follow a link round in a loop.
        entry->attrib = PC_A_SUBDIR | (is_link ? PC_A_SYSTEM : 0);
    } else if (S_ISREG(target.st_mode)) {
        entry->attrib = PC_A_ARCH | ((target.st_mode & S_IWUSR) == 0 ? PC_A_RDONLY : 0);
        const auto bytes = static_cast<uintmax_t>(target.st_size);
        // The record's size has 32 bits, so a larger file reports the maximum instead of a
        // wrapped, small size.
        entry->size = bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
    } else {
        entry->attrib = PC_A_SYSTEM;
    }
    if (name.size() > 0 && name[0] == '.' && name != "." && name != "..") {
        entry->attrib |= PC_A_HIDDEN;
    }
    pack_time(target.st_mtime, entry);
    return true;
}

// Only hidden, system and subdirectory bits can exclude an entry, and each one present must have
// been asked for. A linked directory thus needs both PC_A_SUBDIR and PC_A_SYSTEM in the search,
// while read-only and archive never matter.
bool passes_filter(unsigned attrib, unsigned search_attrib) {
    return (attrib & (PC_A_HIDDEN | PC_A_SYSTEM | PC_A_SUBDIR) & ~search_attrib) == 0;
}

std::string join(const char* directory, std::string_view name) {
    std::string path(directory);
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    path += name;
    return path;
}

// Does no bounds check: name and last must both have room for the name and its terminator. The
// copy in last is the point from which deliver_next_name continues.
void deliver(PC_FIND* record, std::string_view name, const Entry& entry) {
    std::memcpy(record->name, name.data(), name.size());
    record->name[name.size()] = '\0';
    std::memcpy(record->last, record->name, name.size() + 1);
    record->attrib = static_cast<uint8_t>(entry.attrib);
    record->size = entry.size;
    record->wr_time = entry.wr_time;
    record->wr_date = entry.wr_date;
}

enum Step : uint8_t { kStepDot = 0, kStepDotdot = 1, kStepNames = 2, kStepDone = 3 };

// "." and ".." of a subdirectory search.
bool deliver_dot_entry(PC_FIND* record, std::string_view name) {
    Entry entry;
    if (!pattern_matches(record->pattern, name) || !describe(join(record->directory, name), name, &entry)) {
        return false;
    }
    // Replaces the bits describe set, which could include system for a link. The filter is not
    // consulted, since pc_dos_findfirst enters the dot steps only when subdirectories were
    // requested.
    entry.attrib = PC_A_SUBDIR;
    deliver(record, name, entry);
    return true;
}

// A pattern without wildcards names one entry: as written, or else in
// another case.
bool deliver_single(PC_FIND* record) {
    std::string name = record->pattern;
    // The exact spelling is tried first, so that where "Readme" and "README" both exist the one
    // asked for wins.
    if (!exists_as_written(join(record->directory, name))) {
        name = find_name_ignoring_case(record->directory, name);
    }
    Entry entry;
    // An empty name must stop here, because join would then yield the directory's own path and
    // describe would succeed on it.
    if (name.empty() || !describe(join(record->directory, name), name, &entry) ||
        !passes_filter(entry.attrib, record->search_attrib)) {
        return false;
    }
    deliver(record, name, entry);
    return true;
}

// Listings of the directories being searched, sorted by name. The record
// names its listing by search id; the cache keeps the most recently used
// ones, and a search whose listing was dropped lists its directory again
// and goes on after the last name it delivered.
struct Listing {
    // Zero marks an unused slot; new_search_id hands out ids from 1.
    uint64_t search_id = 0;
    uint64_t last_use = 0;
    std::vector<std::string> names;
};

class ListingCache {
public:
    // The caller must hold listing_mutex, and for as long as it uses the returned reference:
    // another search may take over the slot and replace its names.
    const std::vector<std::string>& names(const PC_FIND& record) {
        Listing* listing = find(record.search_id);
        if (listing == nullptr) {
            listing = &oldest();
            listing->search_id = record.search_id;
            listing->names = list_directory(record.directory);
        }
        listing->last_use = ++use_counter_;
        return listing->names;
    }
    uint64_t new_search_id() { return ++search_counter_; }

private:
    // An error ends the listing with the names read so far, so an unreadable directory yields an
    // empty one. The iterator skips "." and "..", which is why they have steps of their own.
    static std::vector<std::string> list_directory(const char* directory) {
        std::vector<std::string> names;
        std::error_code error;
        for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
            std::string name = it->path().filename().string();
            if (name.size() < PC_DOS_NAME_SIZE) {
                names.push_back(std::move(name));
            }
        }
        // deliver_next_name does a binary search with the same byte-wise order, so the names must
        // be sorted this way.
        std::sort(names.begin(), names.end());
        return names;
    }
    Listing* find(uint64_t search_id) {
        for (Listing& listing : listings_) {
            if (listing.search_id == search_id) {
                return &listing;
            }
        }
        return nullptr;
    }
    Listing& oldest() {
        // Unused slots have last_use 0 and are therefore taken before any listing is dropped.
        return *std::min_element(listings_.begin(), listings_.end(),
                                 [](const Listing& a, const Listing& b) { return a.last_use < b.last_use; });
    }

    std::array<Listing, 16> listings_{};
    uint64_t use_counter_ = 0;
    uint64_t search_counter_ = 0;
};

ListingCache listing_cache;
std::mutex listing_mutex;

// The first matching name after the last one delivered.
bool deliver_next_name(PC_FIND* record) {
    // Held through the whole scan, as names refers into the cache.
    const std::lock_guard<std::mutex> lock(listing_mutex);
    const std::vector<std::string>& names = listing_cache.names(*record);
    const std::string_view last = record->last;
    for (auto it = std::upper_bound(names.begin(), names.end(), last,
                                    [](std::string_view value, const std::string&name) { return value < name; });
         it != names.end(); ++it) {
        Entry entry;
        // The pattern is checked first, so only matching names cost a stat.
        if (pattern_matches(record->pattern, *it) && describe(join(record->directory, *it), *it, &entry) &&
            passes_filter(entry.attrib, record->search_attrib)) {
            deliver(record, *it, entry);
            return true;
        }
    }
    return false;
}

bool advance(PC_FIND* record) {
    while (record->step != kStepDone) {
        switch (record->step) {
            case kStepDot:
                // The step moves on before the delivery attempt, so the next call resumes after
                // this entry whether or not it was delivered.
                record->step = kStepDotdot;
                if (deliver_dot_entry(record, ".")) {
                    return true;
                }
                break;
            case kStepDotdot:
                record->step = kStepNames;
                if (deliver_dot_entry(record, "..")) {
                    return true;
                }
                break;
            default:
                if (!has_wildcard(record->pattern)) {
                    record->step = kStepDone;
                    return deliver_single(record);
                }
                if (deliver_next_name(record)) {
                    return true;
                }
                // Later calls on this record now fail at once, without listing the directory
                // again.
                record->step = kStepDone;
                break;
        }
    }
    return false;
}

// Splits a DOS search pattern into its directory (kept with its drive and
// final separator) and its last component.
void split_pattern(std::string_view pattern, std::string* directory, std::string* name) {
    // "C:\GAMES\*.SAV" splits into "C:\GAMES\" and "*.SAV"; "C:*.SAV", with no separator, is cut
    // after the drive into "C:" and "*.SAV".
    size_t cut = 0;
    if (has_drive_prefix(pattern)) {
        cut = 2;
    }
    for (size_t i = pattern.size(); i > cut; --i) {
        if (is_separator(pattern[i - 1])) {
            cut = i;
            break;
        }
    }
    *directory = std::string(pattern.substr(0, cut));
    *name = std::string(pattern.substr(cut));
}

int search_failed(int code) {
    errno = ENOENT;
    return code;
}

}  // namespace

int pc_dos_findfirst(const char* pattern, unsigned attributes, PC_FIND* record) {
    std::memset(record, 0, sizeof *record);
    std::string directory, name;
    split_pattern(pattern, &directory, &name);
    // A pattern with no directory, or with a bare drive, searches ".".
    if (directory.empty() || (directory.size() == 2 && has_drive_prefix(directory))) {
        directory.assign(1, '.');
    }
    if (!pc_dos_path(directory.c_str(), record->directory, sizeof record->directory)) {
        return search_failed(PC_DOS_PATH_NOT_FOUND);
    }
    std::error_code error;
    if (!fs::is_directory(record->directory, error)) {
        return search_failed(PC_DOS_PATH_NOT_FOUND);
    }
    if (name.empty() || name.size() >= sizeof record->pattern || attributes == PC_A_VOLID) {
        return search_failed(PC_DOS_FILE_NOT_FOUND);
    }
    std::memcpy(record->pattern, name.c_str(), name.size() + 1);
    record->search_attrib = static_cast<uint8_t>(attributes);
    {
        // The lock must be released before advance, which takes the same non-recursive mutex in
        // deliver_next_name.
        const std::lock_guard<std::mutex> lock(listing_mutex);
        record->search_id = listing_cache.new_search_id();
    }
    record->step = (attributes & PC_A_SUBDIR) != 0 && has_wildcard(name) ? kStepDot : kStepNames;
    return advance(record) ? 0 : search_failed(PC_DOS_FILE_NOT_FOUND);
}

int pc_dos_findnext(PC_FIND* record) { return advance(record) ? 0 : search_failed(PC_DOS_NO_MORE_FILES); }

// The search's listing stays cached until its slot is reused.
int pc_dos_findclose(PC_FIND*) { return 0; }
