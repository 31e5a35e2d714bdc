// SPDX-License-Identifier: Zlib
// DOS paths over the host file system: conversion with drive prefixes and
// names matched without regard to case, and the services that take a path
// (open, read, fopen, remove, exists) or report its errors.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "pc/dos_files.h"
#include "pc/pc_private.h"

namespace fs = std::filesystem;

namespace {

using pc_private::ascii_lower;

bool same_ignoring_case(std::string_view a, std::string_view b) {
    // Only names of equal length match, so a name swapped in by resolve_case never changes the
    // length of the path.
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

}  // namespace

namespace pc_private {

bool has_drive_prefix(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' && ascii_lower(path[0]) >= 'a' && ascii_lower(path[0]) <= 'z';
}

bool exists_as_written(const std::string& path) {
    std::error_code error;
    // The status of the link itself is asked for, so a dangling link counts as an existing name.
    return fs::exists(fs::symlink_status(path, error));
}

std::string find_name_ignoring_case(const std::string& directory, std::string_view wanted) {
    std::error_code error;
    std::string best;
    // An empty directory stands for the current one: resolve_case passes "" while it looks up the
    // first component of a relative path. A directory that cannot be opened gives an empty result.
    for (fs::directory_iterator it(directory.empty() ? "." : directory, error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        // Directory order is arbitrary, so the smallest match is kept to make the choice
        // repeatable. With both "hlog.ini" and "HLOG.ini" present, "Hlog.Ini" gives "HLOG.ini", as
        // capitals sort first. The empty test lets the first match in.
        if (same_ignoring_case(name, wanted) && (best.empty() || name < best)) {
            best = std::move(name);
        }
    }
    return best;
}

bool copy_out(const std::string& text, char* out, size_t size) {
    if (size == 0) {
        return false;
    }
    // The terminating null needs a byte too: a buffer of 4096 takes at most 4095 characters. Text
    // that does not fit is never cut short, since a truncated path could name another file.
    if (text.size() >= size) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// The services below take an empty result as failure and stop before any host call.
std::string dos_host_path(const char* dos_path) {
    char out[PC_DOS_HOST_PATH_SIZE];
    if (pc_dos_path(dos_path, out, sizeof out)) {
        return out;
    }
    errno = *dos_path == '\0' ? ENOENT : ENAMETOOLONG;
    return std::string();
}

}  // namespace pc_private

namespace {

using pc_private::exists_as_written;
using pc_private::find_name_ignoring_case;

// Replaces each component that does not exist as written by an existing
// name that differs only in case. Stops at the first component without one.
std::string resolve_case(const std::string& path) {
    // A path that exists once converted needs no directory listing.
    if (exists_as_written(path)) {
        return path;
    }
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
        // Each component is tested behind the part already resolved, so the lookup goes on in the
        // real directory. With "game/a.ini" on disk, "GAME/A.INI" first becomes "game/", then
        // "A.INI" is sought there. Empty components, as in "a//b", are kept.
        if (!component.empty() && !exists_as_written(resolved + component)) {
            std::string match = find_name_ignoring_case(resolved, component);
            if (match.empty()) {
                // This is how a new file keeps its given case: "SAVE/NEW.DAT" with only "save"
                // present gives "save/NEW.DAT".
                return resolved + path.substr(start);  // the rest does not exist: keep it as given
            }
            component = match;
        }
        resolved += component;
        if (end < path.size()) {
            resolved += '/';
        }
        start = end + 1;
    }
    return resolved;
}

// Opens host for reading without waiting (for a pipe's writer, say);
// anything but a regular file is refused.
int open_regular_file(const std::string& host, int flags) {
    // Without O_NONBLOCK, opening a pipe that has no writer would block here, before its type
    // could be checked. No permission is passed, so flags must not hold O_CREAT.
    const int handle = ::open(host.c_str(), flags | O_NONBLOCK);
    if (handle < 0) {
        return -1;
    }
    struct stat status {};
    // The check is made on the open handle, not on the path, so it holds for the very file that
    // will be read.
    if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
        const int error = S_ISREG(status.st_mode) ? errno : PC_DOS_NOT_REGULAR_FILE;
        ::close(handle);
        // Set after the close, which may change errno itself.
        errno = error;
        return -1;
    }
    return handle;
}

// The access mode is a field of several bits, so it is masked out before it is compared. O_CREAT
// is ruled out because open_regular_file has no permission to hand on.
bool reads_only(int flags) { return (flags & O_ACCMODE) == O_RDONLY && (flags & O_CREAT) == 0; }

}  // namespace

int pc_dos_path(const char* dos_path, char* out, size_t size) {
    std::string path(dos_path);
    // This must come before any conversion, which would turn an existing host file "a\b.spr" into
    // "a/b.spr".
    if (!path.empty() && path.size() < size && pc_private::exists_as_written(path)) {
        return pc_private::copy_out(path, out, size) ? 1 : 0;  // a host name, taken as it is
    }
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    // "C:\GAME" is "C:/GAME" by now and becomes "/GAME", while "C:A.INI" becomes the relative
    // "A.INI".
    if (pc_private::has_drive_prefix(path)) {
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
    return pc_private::copy_out(path.empty() ? path : resolve_case(path), out, size) ? 1 : 0;
}

int pc_dos_open(const char* path, int flags, int permission) {
    const std::string host = pc_private::dos_host_path(path);
    if (host.empty()) {
        return -1;
    }
    return reads_only(flags) ? open_regular_file(host, flags) : ::open(host.c_str(), flags, permission);
}

long long pc_dos_read(int handle, void* buffer, long long count) {
    auto* out = static_cast<unsigned char*>(buffer);
    long long done = 0;
    while (done < count) {
        const ssize_t got = ::read(handle, out + done, static_cast<size_t>(count - done));
        // A signal that arrives before any data is no error, so the read is repeated. Any other
        // failure ends the loop, and the bytes read so far are still counted: the result is never
        // negative.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += got;
    }
    return done;
}

int pc_dos_read_all(int handle, size_t limit, std::vector<uint8_t>* out) {
    struct stat status {};
    if (::fstat(handle, &status) != 0 || ::lseek(handle, 0, SEEK_SET) != 0) return -1;
    const auto size = static_cast<unsigned long long>(status.st_size);
    // Checked before the resize, so an oversized file costs no memory and leaves out untouched.
    if (size > limit) {
        errno = EFBIG;
        return -1;
    }
    out->resize(static_cast<size_t>(size));
    if (pc_dos_read(handle, out->data(), static_cast<long long>(size)) != static_cast<long long>(size)) {
        out->clear();
        errno = EIO;
        return -1;
    }
    return 0;
}

int pc_dos_read_file(const char* path, size_t limit, std::vector<uint8_t>* out) {
    const int handle = pc_dos_open(path, O_RDONLY | O_BINARY, 0);
    if (handle < 0) return -1;
    const int result = pc_dos_read_all(handle, limit, out);
    // Kept across the close, which could overwrite the reason for a failed read.
    const int error = errno;
    ::close(handle);
    errno = error;
    return result;
}

FILE* pc_dos_fopen(const char* path, const char* mode) {
    char host_mode[16];
    size_t length = 0;
    for (const char* m = mode; *m != '\0' && length + 1 < sizeof host_mode; ++m) {
        // Dropping "t" turns "rt" into "r", which the comparison below then recognises as
        // read-only; "r+t" becomes "r+" and goes to the host's fopen.
        if (*m != 't') {
            host_mode[length++] = *m;
        }
    }
    host_mode[length] = '\0';
    const std::string host = pc_private::dos_host_path(path);
    if (host.empty()) {
        return nullptr;
    }
    if (std::strcmp(host_mode, "r") != 0 && std::strcmp(host_mode, "rb") != 0) {
        return std::fopen(host.c_str(), host_mode);
    }
    const int handle = open_regular_file(host, O_RDONLY | O_CLOEXEC);
    FILE* file = handle < 0 ? nullptr : ::fdopen(handle, host_mode);
    // The stream owns the handle only once fdopen succeeds; until then it must be closed here or
    // it would leak.
    if (handle >= 0 && file == nullptr) {
        ::close(handle);
    }
    return file;
}

const char* pc_dos_strerror(int error) {
    return error == PC_DOS_NOT_REGULAR_FILE ? "not a regular file" : std::strerror(error);
}

int pc_dos_remove(const char* path) {
    const std::string host = pc_private::dos_host_path(path);
    if (host.empty()) {
        return -1;
    }
    // The host's remove also deletes an empty directory.
    return std::remove(host.c_str()) == 0 ? 0 : -1;
}

int pc_dos_exists(const char* path) {
    const std::string host = pc_private::dos_host_path(path);
    std::error_code error;
    // Links are followed here, unlike in exists_as_written, so a dangling link gives 0.
    return !host.empty() && fs::exists(host, error) ? 1 : 0;
}
