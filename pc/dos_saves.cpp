// SPDX-License-Identifier: Zlib
// Saves through a temporary file in the target's directory, which replaces
// the target only once everything was written.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/dos_files.h"
#include "pc/pc_private.h"

namespace {

using pc_private::copy_out;

constexpr size_t kTemporaryStem = 200;  // of the target's name, so the temporary name fits NAME_MAX
constexpr int kTemporaryAttempts = 100;

// The file a save writes: the file a link leads to, else the path itself.
std::string save_target(const char* path) {
    struct stat link {};
    char resolved[PATH_MAX];
    if (::lstat(path, &link) == 0 && S_ISLNK(link.st_mode) && ::realpath(path, resolved) != nullptr) {
        return resolved;
    }
    return path;
}

// ".name.save-PID-N" in the target's directory: hidden, and unique to this process.
std::string temporary_name(const std::string& target, unsigned number) {
    const size_t slash = target.rfind('/');
    const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    return target.substr(0, name_start) + "." + target.substr(name_start, kTemporaryStem) + ".save-" +
           std::to_string(::getpid()) + "-" + std::to_string(number);
}

// Creates a new temporary file for target; the handle, or -1 with errno set.
int create_temporary(const std::string& target, int permission, std::string* temporary) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < kTemporaryAttempts; ++attempt) {
        *temporary = temporary_name(target, ++counter);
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
    return ::fchmod(handle, existing.st_mode & 07777) == 0;
}

FILE* abandon_temporary(int handle, const std::string& temporary) {
    const int error = errno;
    ::close(handle);
    ::unlink(temporary.c_str());
    errno = error;
    return nullptr;
}

}  // namespace

FILE* pc_dos_save_begin(const char* path, int permission, PC_SAVE* save) {
    const std::string host = pc_private::dos_host_path(path);
    if (host.empty()) {
        *save = PC_SAVE{};
        return nullptr;
    }
    return pc_save_begin(host.c_str(), permission, save);
}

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
    if (exists && !take_over(handle, existing)) {
        return abandon_temporary(handle, temporary);
    }
    save->file = ::fdopen(handle, "wb");
    return save->file != nullptr ? save->file : abandon_temporary(handle, temporary);
}

int pc_save_commit(PC_SAVE* save) {
    const bool in_place = save->temporary[0] == '\0';
    bool saved = std::fflush(save->file) == 0 && (in_place || ::fsync(::fileno(save->file)) == 0);
    int error = errno;
    if (std::fclose(save->file) != 0 && saved) {
        saved = false;
        error = errno;
    }
    save->file = nullptr;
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
