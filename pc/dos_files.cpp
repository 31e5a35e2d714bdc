// SPDX-License-Identifier: Zlib
// DOS file services over the host file system: path conversion with drive
// prefixes and case-insensitive names, open, and the directory search.
#include "pc/dos_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Folds only the 26 ASCII letters, whatever the locale; bytes of accented or multi-byte characters
// compare exactly.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) {
            return false;
        }
    }
    return true;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool has_drive_prefix(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' && ascii_lower(path[0]) >= 'a' && ascii_lower(path[0]) <= 'z';
}

// Looks at the entry itself and does not follow a link, so a link whose target is gone still
// counts as an existing name.
bool exists_as_written(const std::string& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// The name in directory equal to wanted without regard to case; the first in
// byte order when several are. Empty when there is none.
std::string find_name_ignoring_case(const std::string& directory, std::string_view wanted) {
    std::error_code error;
    std::string best;
    // An empty directory means the current one, since resolve_case passes an empty prefix for the
    // first component of a relative path. The error-code forms keep an unreadable directory from
    // throwing; it just ends the loop.
    for (fs::directory_iterator it(directory.empty() ? "." : directory, error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        // Directory order is arbitrary, so the smallest name is kept: with "Readme" and "README"
        // both present, "readme" gives "README".
        if (same_ignoring_case(name, wanted) && (best.empty() || name < best)) {
            best = std::move(name);
        }
    }
    return best;
}

// Replaces each component that does not exist as written by an existing
// name that differs only in case. Stops at the first component without one.
std::string resolve_case(const std::string& path) {
    // A path that exists exactly is returned without listing a directory.
    if (exists_as_written(path)) {
        return path;
    }
    // resolved holds the part already settled, including its final slash, so it serves both as a
    // prefix for the next component and as the directory to list. With "data/maps" on disk,
    // "DATA/Maps/new.map" becomes "data/", then "data/maps/", and the missing "new.map" is
    // appended as given. A match has the same length as the component it replaces, so the result
    // is as long as the input.
    std::string resolved;
    size_t start = 0;
    if (!path.empty() && path[0] == '/') {
        resolved = "/";
        start = 1;
    }
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        std::string component = path.substr(start, end - start);
        // An empty component comes from a doubled slash; it needs no lookup and only its slash is
        // copied.
        if (!component.empty() && !exists_as_written(resolved + component)) {
            std::string match = find_name_ignoring_case(resolved, component);
            if (match.empty()) {
                return resolved + path.substr(start);  // the rest does not exist: keep it as given
            }
            component = match;
        }
        resolved += component;
        if (end < path.size()) {
            resolved += '/';
        }
        // After the last component this is one past the end of path, which ends the loop.
        start = end + 1;
    }
    return resolved;
}

// Copies text with its terminator, so text of length size - 1 is the longest that fits. On failure
// out becomes an empty string, unless size is 0 and there is no room even for that.
bool copy_out(const std::string& text, char* out, size_t size) {
    if (size == 0) {
        return false;
    }
    if (text.size() >= size) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// Host path of a DOS path, or an empty string when it is too long.
std::string host_path(const char* dos_path) {
    // An empty result has two causes, a path that is too long and an empty dos_path, which
    // converts successfully to an empty string. Callers look at the first character of the
    // original path to choose between ENAMETOOLONG and ENOENT.
    char out[PC_DOS_HOST_PATH_SIZE];
    return pc_dos_path(dos_path, out, sizeof out) ? std::string(out) : std::string();
}

// ---------------------------------------------------------------------------
// Wildcards: "*" any run of characters, "?" any one, without regard to case.

bool glob_match(std::string_view pattern, std::string_view name) {
    // Greedy matching that returns only to the latest star. For "*.TXT" and "a.b.txt" the star
    // first takes nothing, then "a"; ".b" fails against ".T", so the star grows to "a.b" and
    // ".txt" matches. Earlier stars need no second try, because a longer run for them cannot help
    // once a later star has been reached.
    size_t p = 0, n = 0;
    size_t star = std::string_view::npos, star_name = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_name = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || ascii_lower(pattern[p]) == ascii_lower(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            // Lets the last star swallow one more character and restarts the pattern just after
            // it.
            p = star + 1;
            n = ++star_name;
        } else {
            return false;
        }
    }
    // The name is used up, so what is left of the pattern may only be stars, which match nothing.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

// Tries the pattern as written before applying the DOS rule. Thus "*.*" finds "MAKEFILE": it has
// no dot, and with ".*" removed the pattern is "*".
bool pattern_matches(std::string_view pattern, std::string_view name) {
    if (glob_match(pattern, name)) {
        return true;
    }
    // DOS: "NAME.*" also matches "NAME" without an extension.
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
           name.find('.') == std::string_view::npos && glob_match(pattern.substr(0, pattern.size() - 2), name);
}

bool has_wildcard(std::string_view pattern) { return pattern.find_first_of("*?") != std::string_view::npos; }

// ---------------------------------------------------------------------------
// Entries as DOS sees them.

struct Entry {
    unsigned attrib = 0;
    uint32_t size = 0;
    uint16_t wr_time = 0, wr_date = 0;
};

// Packs local time into the two 16-bit DOS fields. 4 July 1995, 14:30:59 gives the date 15<<9 |
// 7<<5 | 4 = 7908 and the time 14<<11 | 30<<5 | 29 = 29661; seconds are stored halved, so odd ones
// round down.
void pack_time(std::time_t seconds, Entry* entry) {
    std::tm local{};
    // tm_year counts from 1900, so 80 is 1980. Earlier times, which would make the year field
    // negative, and times that cannot be converted get the first DOS date at midnight.
    if (localtime_r(&seconds, &local) == nullptr || local.tm_year < 80) {
        entry->wr_date = (1 << 5) | 1;  // DOS dates start at 1 January 1980
        entry->wr_time = 0;
        return;
    }
    // The year field has seven bits, so years after 2107 are held at 127 while month and day are
    // kept.
    const int year = local.tm_year - 80 > 127 ? 127 : local.tm_year - 80;
    entry->wr_date = static_cast<uint16_t>((year << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    entry->wr_time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
}

// Describes the entry at path with the given name (one stat, two for a
// link); false when it cannot be seen (e.g. a link to nothing).
bool describe(const std::string& path, std::string_view name, Entry* entry) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0) {
        return false;
    }
    // lstat tells whether the entry is a link; type, size and time then come from what it leads
    // to.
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
        // Read-only follows the owner's write bit alone, not whether this process could write the
        // file.
        entry->attrib = PC_A_ARCH | ((target.st_mode & S_IWUSR) == 0 ? PC_A_RDONLY : 0);
        const auto bytes = static_cast<uintmax_t>(target.st_size);
        // DOS sizes have 32 bits; a larger file reports the maximum rather than its size modulo 4
        // GiB.
        entry->size = bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
    } else {
        entry->attrib = PC_A_SYSTEM;
    }
    // Host dot files count as hidden, except the two directory entries "." and "..".
    if (name.size() > 0 && name[0] == '.' && name != "." && name != "..") {
        entry->attrib |= PC_A_HIDDEN;
    }
    pack_time(target.st_mtime, entry);
    return true;
}

// Hidden, system and subdirectory entries appear only when the search asks for each such bit they
// carry; the archive and read-only bits never exclude anything. A linked directory has both the
// subdirectory and system bits, so a search with PC_A_SUBDIR alone passes it over.
bool passes_filter(unsigned attrib, unsigned search_attrib) {
    return (attrib & (PC_A_HIDDEN | PC_A_SYSTEM | PC_A_SUBDIR) & ~search_attrib) == 0;
}

// Adds a slash only where one is missing, so "/" and "name" give "/name" and not "//name".
std::string join(const char* directory, std::string_view name) {
    std::string path(directory);
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    path += name;
    return path;
}

// Copies without checking lengths: the caller must pass a name that fits the record with its
// terminator. Listings leave out longer names, and a search without wildcards yields a name as
// long as its already checked pattern.
void deliver(PC_FIND* record, std::string_view name, const Entry& entry) {
    std::memcpy(record->name, name.data(), name.size());
    record->name[name.size()] = '\0';
    std::memcpy(record->last, record->name, name.size() + 1);
    record->attrib = static_cast<uint8_t>(entry.attrib);
    record->size = entry.size;
    record->wr_time = entry.wr_time;
    record->wr_date = entry.wr_date;
}

// Where a search stands, kept in the record between calls. advance moves it forward only, and
// kStepDone is final.
enum Step : uint8_t { kStepDot = 0, kStepDotdot = 1, kStepNames = 2, kStepDone = 3 };

// "." and ".." of a subdirectory search.
bool deliver_dot_entry(PC_FIND* record, std::string_view name) {
    Entry entry;
    if (!pattern_matches(record->pattern, name) || !describe(join(record->directory, name), name, &entry)) {
        return false;
    }
    // Overwrites what describe found, so both entries appear as plain subdirectories. The
    // attribute filter is not needed here because findfirst starts at kStepDot only when
    // subdirectories were asked for.
    entry.attrib = PC_A_SUBDIR;
    deliver(record, name, entry);
    return true;
}

// A pattern without wildcards names one entry: as written, or else in
// another case.
bool deliver_single(PC_FIND* record) {
    // Answers without a sorted listing or its lock. The filter still applies: naming a hidden file
    // exactly does not find it unless PC_A_HIDDEN was requested.
    std::string name = record->pattern;
    if (!exists_as_written(join(record->directory, name))) {
        name = find_name_ignoring_case(record->directory, name);
    }
    Entry entry;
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
    // Ids handed out start at 1, so 0 marks a slot that has never been filled.
    uint64_t search_id = 0;
    uint64_t last_use = 0;
    std::vector<std::string> names;
};

// A small least-recently-used cache shared by all searches. It does no locking itself: callers
// hold listing_mutex, and must keep holding it while they use the reference names() returns, since
// another search may refill the same slot.
class ListingCache {
public:
    const std::vector<std::string>& names(const PC_FIND& record) {
        Listing* listing = find(record.search_id);
        if (listing == nullptr) {
            // Takes over the slot used longest ago. Slots never used have last_use 0 and so go
            // first.
            listing = &oldest();
            listing->search_id = record.search_id;
            listing->names = list_directory(record.directory);
        }
        listing->last_use = ++use_counter_;
        return listing->names;
    }
    uint64_t new_search_id() { return ++search_counter_; }

private:
    static std::vector<std::string> list_directory(const char* directory) {
        std::vector<std::string> names;
        std::error_code error;
        for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
            std::string name = it->path().filename().string();
            // Names that would not fit PC_DOS_NAME_SIZE with a terminator are left out, because
            // deliver copies without a check.
            if (name.size() < PC_DOS_NAME_SIZE) {
                names.push_back(std::move(name));
            }
        }
        // Plain byte order, the same order the binary search in deliver_next_name compares by; the
        // two must stay alike.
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
    // Held to the end of the function, because names refers into the cache.
    const std::lock_guard<std::mutex> lock(listing_mutex);
    const std::vector<std::string>& names = listing_cache.names(*record);
    const std::string_view last = record->last;
    for (auto it = std::upper_bound(names.begin(), names.end(), last,
                                    [](std::string_view value, const std::string&name) { return value < name; });
         it != names.end(); ++it) {
        // Entries are examined when they are reached, not when the listing was made, so a file
        // deleted meanwhile fails describe and is skipped.
        Entry entry;
        if (pattern_matches(record->pattern, *it) && describe(join(record->directory, *it), *it, &entry) &&
            passes_filter(entry.attrib, record->search_attrib)) {
            deliver(record, *it, entry);
            return true;
        }
    }
    return false;
}

// Runs the search until one entry is delivered or nothing is left. Both findfirst and findnext go
// through here, and the position lives in the record.
bool advance(PC_FIND* record) {
    while (record->step != kStepDone) {
        switch (record->step) {
            case kStepDot:
                // The step moves on before the attempt, so whether or not "." is delivered, the
                // next round or the next call continues with "..".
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
                    // A pattern without wildcards can give one result at most, so the search is
                    // over whether it is found or not.
                    record->step = kStepDone;
                    return deliver_single(record);
                }
                if (deliver_next_name(record)) {
                    return true;
                }
                record->step = kStepDone;
                break;
        }
    }
    return false;
}

// Splits a DOS search pattern into its directory (kept with its drive and
// final separator) and its last component.
void split_pattern(std::string_view pattern, std::string* directory, std::string* name) {
    // cut is where the last component starts. "C:\GAME\*.SAV" splits into "C:\GAME\" and "*.SAV";
    // "C:*.SAV" has no separator and splits after the colon; "*.SAV" leaves the directory empty.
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

// Opens host for reading without waiting (for a pipe's writer, say);
// anything but a regular file is refused.
int open_regular_file(const std::string& host, int flags) {
    // The type is checked on the opened handle rather than on the path beforehand, so the file
    // checked is the file that will be read. O_NONBLOCK keeps the open of a pipe without a writer
    // from hanging before that check.
    const int handle = ::open(host.c_str(), flags | O_NONBLOCK);
    if (handle < 0) {
        return -1;
    }
    struct stat status {};
    if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int error = S_ISREG(status.st_mode) ? errno : PC_DOS_NOT_REGULAR_FILE;
        ::close(handle);
        errno = error;
        return -1;
    }
    return handle;
}

// O_CREAT disqualifies even a read-only open, since open_regular_file passes no permission for a
// file to be created.
bool reads_only(int flags) { return (flags & O_ACCMODE) == O_RDONLY && (flags & O_CREAT) == 0; }

// Every failed search sets the same errno; the DOS code returned tells the cases apart.
int search_failed(int code) {
    errno = ENOENT;
    return code;
}

// ---------------------------------------------------------------------------
// Saves through a temporary file.

constexpr size_t kTemporaryStem = 200;  // of the target's name, so the temporary name fits NAME_MAX
// Bounds the retries when temporary names are already taken.
constexpr int kTemporaryAttempts = 100;

// The file a save writes: the file a link leads to, else the path itself.
std::string save_target(const char* path) {
    // The commit renames over the target, which would replace a link by a plain file; writing to
    // the resolved file keeps the link. When realpath fails, as for a link to nothing, the path
    // itself is the target.
    struct stat link {};
    char resolved[PATH_MAX];
    if (::lstat(path, &link) == 0 && S_ISLNK(link.st_mode) && ::realpath(path, resolved) != nullptr) {
        return resolved;
    }
    return path;
}

// ".name.save-PID-N" in the target's directory: hidden, and unique to this process.
std::string temporary_name(const std::string& target, unsigned number) {
    // The temporary file must lie in the target's directory, because rename cannot cross file
    // systems. With a 200-byte stem and ten digits each for process id and number, the name has at
    // most 228 bytes.
    const size_t slash = target.rfind('/');
    const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    return target.substr(0, name_start) + "." + target.substr(name_start, kTemporaryStem) + ".save-" +
           std::to_string(::getpid()) + "-" + std::to_string(number);
}

// Creates a new temporary file for target; the handle, or -1 with errno set.
int create_temporary(const std::string& target, int permission, std::string* temporary) {
    // Atomic, so saves on several threads get different numbers.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        *temporary = temporary_name(target, ++counter);
        // O_EXCL makes the open fail if the name exists, so a file or link already there is never
        // written through. Only that failure is retried, with the next number; others return at
        // once with their errno.
        const int handle = ::open(temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, permission);
        if (handle >= 0 || errno != EEXIST) {
            return handle;
        }
    }
    return -1;
}

// The file that replaces existing keeps its mode and, where the process may
// give it away (a privileged one may), its owner; else it stays the saver's.
bool take_over(int handle, const struct stat& existing) {
    if (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid()) {
        [[maybe_unused]] const int given = ::fchown(handle, existing.st_uid, existing.st_gid);
    }
    // The mode comes after the owner because changing the owner can clear the set-user-ID and
    // set-group-ID bits.
    return ::fchmod(handle, existing.st_mode & 07777) == 0;
}

FILE* abandon_temporary(int handle, const std::string& temporary) {
    // close and unlink may change errno, so the error that caused the retreat is kept and put back
    // for the caller.
    const int error = errno;
    ::close(handle);
    ::unlink(temporary.c_str());
    errno = error;
    return nullptr;
}

}  // namespace

// Returns 1 with the host path in out, or 0 when it does not fit. An empty dos_path counts as
// success and gives an empty string.
int pc_dos_path(const char* dos_path, char* out, size_t size) {
    std::string path(dos_path);
    // Comes before the conversion because a host name may contain backslashes or start like a
    // drive; an existing "c:notes" is taken as that file and not as "notes".
    if (!path.empty() && path.size() < size && exists_as_written(path)) {
        return copy_out(path, out, size) ? 1 : 0;  // a host name, taken as it is
    }
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    // The drive letter is dropped, so all drives share one tree: "C:\GAME" is "/GAME", "C:GAME" is
    // relative to the current directory, and "C:" alone is that directory.
    if (has_drive_prefix(path)) {
        path.erase(0, 2);
        if (path.empty()) {
            path.assign(1, '.');
        }
    }
    if (path.size() >= size) {  // too long already: do not touch the file system
        if (size > 0) {
            out[0] = '\0';
        }
        return 0;
    }
    return copy_out(path.empty() ? path : resolve_case(path), out, size) ? 1 : 0;
}

// Opens that only read are limited to regular files; those that write or create go to open
// directly, so devices stay usable as output.
int pc_dos_open(const char* path, int flags, int permission) {
    const std::string host = host_path(path);
    if (host.empty()) {
        errno = *path == '\0' ? ENOENT : ENAMETOOLONG;
        return -1;
    }
    return reads_only(flags) ? open_regular_file(host, flags) : ::open(host.c_str(), flags, permission);
}

// Repeats short and interrupted reads until count bytes have arrived. End of file and a read error
// both end the loop, and the bytes read so far are returned, so callers compare the result with
// count.
long long pc_dos_read(int handle, void* buffer, long long count) {
    auto* out = static_cast<unsigned char*>(buffer);
    long long done = 0;
    while (done < count) {
        const ssize_t got = ::read(handle, out + done, static_cast<size_t>(count - done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += got;
    }
    return done;
}

// Reads from the start of the file wherever the handle stood. Returns 0, or -1 with errno set; the
// size is checked against limit before memory is taken for it.
int pc_dos_read_all(int handle, size_t limit, std::vector<uint8_t>* out) {
    struct stat status {};
    if (::fstat(handle, &status) != 0 || ::lseek(handle, 0, SEEK_SET) != 0) return -1;
    const auto size = static_cast<unsigned long long>(status.st_size);
    if (size > limit) {
        errno = EFBIG;
        return -1;
    }
    out->resize(static_cast<size_t>(size));
    // A file that became shorter after fstat ends here with EIO, and out is emptied instead of
    // holding a partly filled buffer.
    if (pc_dos_read(handle, out->data(), static_cast<long long>(size)) != static_cast<long long>(size)) {
        out->clear();
        errno = EIO;
        return -1;
    }
    return 0;
}

FILE* pc_dos_fopen(const char* path, const char* mode) {
    char host_mode[16];
    size_t length = 0;
    for (const char* m = mode; *m != '\0' && length + 1 < sizeof host_mode; ++m) {
        // Drops the DOS text flag "t", so "rt" becomes "r"; no line-end conversion takes its
        // place.
        if (*m != 't') {
            host_mode[length++] = *m;
        }
    }
    host_mode[length] = '\0';
    const std::string host = host_path(path);
    if (host.empty()) {
        errno = *path == '\0' ? ENOENT : ENAMETOOLONG;
        return nullptr;
    }
    // Modes other than plain reading, "r+" included, go straight to fopen and may open something
    // other than a regular file.
    if (std::strcmp(host_mode, "r") != 0 && std::strcmp(host_mode, "rb") != 0) {
        return std::fopen(host.c_str(), host_mode);
    }
    const int handle = open_regular_file(host, O_RDONLY | O_CLOEXEC);
    FILE* file = handle < 0 ? nullptr : ::fdopen(handle, host_mode);
    // Without a stream nobody else owns the handle, so it is closed here.
    if (handle >= 0 && file == nullptr) {
        ::close(handle);
    }
    return file;
}

// PC_DOS_NOT_REGULAR_FILE is the kit's own errno value, set by open_regular_file, so it gets its
// text here instead of from strerror.
const char* pc_dos_strerror(int error) {
    return error == PC_DOS_NOT_REGULAR_FILE ? "not a regular file" : std::strerror(error);
}

int pc_dos_remove(const char* path) {
    const std::string host = host_path(path);
    if (host.empty()) {
        errno = *path == '\0' ? ENOENT : ENAMETOOLONG;
        return -1;
    }
    return std::remove(host.c_str()) == 0 ? 0 : -1;
}

FILE* pc_dos_save_begin(const char* path, int permission, PC_SAVE* save) {
    const std::string host = host_path(path);
    if (host.empty()) {
        *save = PC_SAVE{};
        errno = *path == '\0' ? ENOENT : ENAMETOOLONG;
        return nullptr;
    }
    return pc_save_begin(host.c_str(), permission, save);
}

// Starts a save that leaves an existing regular file untouched until pc_save_commit renames the
// temporary over it. The caller writes to the returned stream and then calls commit or
// pc_save_abandon; null means the save did not start, with errno telling why.
FILE* pc_save_begin(const char* host_path, int permission, PC_SAVE* save) {
    *save = PC_SAVE{};
    if (*host_path == '\0') {
        errno = ENOENT;
        return nullptr;
    }
    const std::string target = save_target(host_path);
    if (!copy_out(target, save->target, sizeof save->target)) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    // A device or pipe must be written to, not replaced by a regular file. save->temporary stays
    // empty, which is how commit and abandon recognise a save made in place.
    if (exists && !S_ISREG(existing.st_mode)) {
        save->file = std::fopen(target.c_str(), "wb");
        return save->file;
    }
    std::string temporary;
    const int handle = create_temporary(target, permission, &temporary);
    if (handle < 0) {
        return nullptr;
    }
    if (!copy_out(temporary, save->temporary, sizeof save->temporary)) {
        errno = ENAMETOOLONG;
        return abandon_temporary(handle, temporary);
    }
    // Done before any data is written, so the replacement carries the old file's mode by the time
    // it takes the name.
    if (exists && !take_over(handle, existing)) {
        return abandon_temporary(handle, temporary);
    }
    save->file = ::fdopen(handle, "wb");
    // fdopen takes the handle over only on success; after a failure it is still ours to close.
    return save->file != nullptr ? save->file : abandon_temporary(handle, temporary);
}

// Needs the stream from a successful begin and closes it in every case. Returns 0 once the save is
// in place, else -1 with the errno of the first step that failed.
int pc_save_commit(PC_SAVE* save) {
    const bool in_place = save->temporary[0] == '\0';
    // fsync brings the data to disk before the rename, so a crash does not leave the target's name
    // on a file whose contents were never written. In-place targets skip it, as pipes and many
    // devices do not support it.
    bool saved = std::fflush(save->file) == 0 && (in_place || ::fsync(::fileno(save->file)) == 0);
    int error = errno;
    // Closing can still report a write error; it counts only if nothing failed earlier, so that
    // the first error is kept.
    if (std::fclose(save->file) != 0 && saved) {
        saved = false;
        error = errno;
    }
    save->file = nullptr;
    // rename replaces the target in one step: other processes see the old file or the new one,
    // never a half-written one.
    if (saved && !in_place && std::rename(save->temporary, save->target) != 0) {
        saved = false;
        error = errno;
    }
    if (saved) {
        return 0;
    }
    if (!in_place) {
        ::unlink(save->temporary);
    }
    errno = error;
    return -1;
}

// Gives the save up and keeps errno, so it can be called while handling another error. For an
// in-place save it only closes the stream; output already sent is not taken back.
void pc_save_abandon(PC_SAVE* save) {
    const int error = errno;
    if (save->file != nullptr) {
        std::fclose(save->file);
        save->file = nullptr;
    }
    if (save->temporary[0] != '\0') {
        ::unlink(save->temporary);
    }
    errno = error;
}

int pc_dos_exists(const char* path) {
    const std::string host = host_path(path);
    std::error_code error;
    // Follows links, so a link to nothing does not exist here, although path conversion accepts
    // its name.
    return !host.empty() && fs::exists(host, error) ? 1 : 0;
}

int pc_dos_findfirst(const char* pattern, unsigned attributes, PC_FIND* record) {
    std::memset(record, 0, sizeof *record);
    std::string directory, name;
    split_pattern(pattern, &directory, &name);
    // No directory, or only a drive such as "C:", means the current directory.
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
    // A pattern ending in a separator names nothing to look for, and a search for the volume label
    // alone has nothing to find on the host.
    if (name.empty() || name.size() >= sizeof record->pattern || attributes == PC_A_VOLID) {
        return search_failed(PC_DOS_FILE_NOT_FOUND);
    }
    std::memcpy(record->pattern, name.c_str(), name.size() + 1);
    record->search_attrib = static_cast<uint8_t>(attributes);
    {
        const std::lock_guard<std::mutex> lock(listing_mutex);
        // The id counter is shared by all threads, hence the lock. It is released before advance,
        // which takes the same non-recursive mutex again.
        record->search_id = listing_cache.new_search_id();
    }
    // "." and ".." are offered only to wildcard searches that ask for subdirectories.
    record->step = (attributes & PC_A_SUBDIR) != 0 && has_wildcard(name) ? kStepDot : kStepNames;
    return advance(record) ? 0 : search_failed(PC_DOS_FILE_NOT_FOUND);
}

int pc_dos_findnext(PC_FIND* record) { return advance(record) ? 0 : search_failed(PC_DOS_NO_MORE_FILES); }

// The record owns nothing that needs releasing; its listing stays cached until a newer search
// takes the slot.
int pc_dos_findclose(PC_FIND*) { return 0; }
