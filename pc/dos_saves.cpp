// SPDX-License-Identifier: Zlib
// Saves through a temporary file in the target's directory, which replaces
// the target only once everything was written. While a save is under way,
// SIGINT, SIGTERM and SIGHUP (where the program left them to their default
// action) remove its temporary file before they end the program; temporary
// files that ended processes left behind are removed by the next save of
// the same target.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "pc/dos_files.h"
#include "pc/pc_private.h"

namespace {

using pc_private::copy_out;

constexpr size_t kTemporaryStem = 200;  // of the target's name, so the temporary name fits NAME_MAX
constexpr int kTemporaryAttempts = 100;
constexpr int kMaxLinks = 40;  // links followed to a dangling link's file, as the host's own limit
constexpr char kSaveMark[] = ".save-";

// --- the temporary files of the saves under way, for the signal handler ---

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kCleanupSignals / sizeof kCleanupSignals[0];
constexpr int kActiveSlots = 16;  // saves at once; more go without the cleanup

// A slot's path is written before the slot is marked used, so the handler
// only ever sees whole paths.
struct ActiveSave {
    std::atomic<bool> used{false};
    char path[PC_DOS_HOST_PATH_SIZE];
};
ActiveSave active_saves[kActiveSlots];
std::mutex active_mutex;  // for the slots' owners and the handlers' installation
int active_count = 0;
bool installed[kSignalCount];

static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler reads the slots");

// Removes every temporary file under way, then raises the signal again: its
// handler reset to the default by SA_RESETHAND, it ends the program as it
// would have.
extern "C" void remove_temporaries(int signal_number) {
    const int error = errno;
    for (ActiveSave& save : active_saves) {
        if (save.used.load()) {
            ::unlink(save.path);
        }
    }
    errno = error;
    ::raise(signal_number);
}

// The handler goes in for each signal the program left to its default action
// while the first save is under way, and out again after the last one.
void install_handlers() {
    for (int k = 0; k < kSignalCount; ++k) {
        struct sigaction current {};
        installed[k] = ::sigaction(kCleanupSignals[k], nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
                       (current.sa_flags & SA_SIGINFO) == 0;
        if (!installed[k]) {
            continue;
        }
        struct sigaction action {};
        action.sa_handler = remove_temporaries;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        installed[k] = ::sigaction(kCleanupSignals[k], &action, nullptr) == 0;
    }
}

void remove_handlers() {
    for (int k = 0; k < kSignalCount; ++k) {
        struct sigaction current {};
        if (installed[k] && ::sigaction(kCleanupSignals[k], nullptr, &current) == 0 &&
            current.sa_handler == remove_temporaries) {
            struct sigaction action {};
            action.sa_handler = SIG_DFL;
            sigemptyset(&action.sa_mask);
            ::sigaction(kCleanupSignals[k], &action, nullptr);
        }
        installed[k] = false;
    }
}

void register_temporary(const char* path) {
    const std::lock_guard<std::mutex> lock(active_mutex);
    for (ActiveSave& save : active_saves) {
        if (!save.used.load()) {
            std::strcpy(save.path, path);
            save.used.store(true);
            if (active_count++ == 0) {
                install_handlers();
            }
            return;
        }
    }
}

void unregister_temporary(const char* path) {
    const std::lock_guard<std::mutex> lock(active_mutex);
    for (ActiveSave& save : active_saves) {
        if (save.used.load() && std::strcmp(save.path, path) == 0) {
            save.used.store(false);
            if (--active_count == 0) {
                remove_handlers();
            }
            return;
        }
    }
}

// --- temporary files left by ended processes ---

// The folder part of path, with its final "/" ("" for a bare name).
std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

bool all_digits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The stem of a temporary name ".STEM.save-PID-N" whose process no longer
// exists; empty for any other name.
std::string stale_stem(const std::string& name) {
    const size_t dash = name.rfind('-');
    const size_t mark = name.rfind(kSaveMark, dash);
    if (name.size() < 2 || name[0] != '.' || dash == std::string::npos || mark == std::string::npos || mark < 1 ||
        !all_digits(name.substr(dash + 1))) {
        return "";
    }
    const size_t pid_start = mark + sizeof kSaveMark - 1;
    const std::string pid = pid_start < dash ? name.substr(pid_start, dash - pid_start) : "";
    if (!all_digits(pid) || pid.size() > 9) {
        return "";
    }
    const auto process = static_cast<pid_t>(std::atol(pid.c_str()));
    const bool ended = process > 0 && process != ::getpid() && ::kill(process, 0) != 0 && errno == ESRCH;
    return ended ? name.substr(1, mark - 1) : "";
}

// The stale temporary files of each directory a save went to, by stem:
// listed once a process, so that a save costs no directory listing after
// the first in its directory.
std::mutex stale_mutex;
std::map<std::string, std::multimap<std::string, std::string>> stale_files;

std::multimap<std::string, std::string>& list_stale(const std::string& directory) {
    const auto [found, inserted] = stale_files.try_emplace(directory);
    if (!inserted) {
        return found->second;
    }
    DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
    if (listing == nullptr) {
        return found->second;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string stem = stale_stem(entry->d_name);
        if (!stem.empty()) {
            found->second.emplace(stem, entry->d_name);
        }
    }
    ::closedir(listing);
    return found->second;
}

// Removes the regular files ".STEM.save-PID-N" beside target whose process
// has ended.
void remove_stale_temporaries(const std::string& target) {
    const std::string directory = directory_of(target);
    const std::string stem = target.substr(directory.size(), kTemporaryStem);
    const std::lock_guard<std::mutex> lock(stale_mutex);
    auto& stale = list_stale(directory);
    const auto [first, last] = stale.equal_range(stem);
    for (auto it = first; it != last; ++it) {
        const std::string path = directory + it->second;
        struct stat status {};
        if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            ::unlink(path.c_str());
        }
    }
    stale.erase(first, last);
}

// --- the save's files ---

// The file a save writes: the file a link leads to, else the path itself. A
// dangling link leads to the file it names, which the save creates.
std::string save_target(const char* path) {
    std::string at = path;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat link {};
        char resolved[PATH_MAX];
        if (::lstat(at.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            return at;
        }
        if (::realpath(at.c_str(), resolved) != nullptr) {
            return resolved;
        }
        const ssize_t length = ::readlink(at.c_str(), resolved, sizeof resolved - 1);
        if (length <= 0) {
            break;
        }
        resolved[length] = '\0';
        at = resolved[0] == '/' ? std::string(resolved) : directory_of(at) + resolved;
    }
    return path;
}

// ".name.save-PID-N" in the target's directory: hidden, and unique to this process.
std::string temporary_name(const std::string& target, unsigned number) {
    const std::string directory = directory_of(target);
    return directory + "." + target.substr(directory.size(), kTemporaryStem) + kSaveMark + std::to_string(::getpid()) +
           "-" + std::to_string(number);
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
    unregister_temporary(temporary.c_str());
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
    remove_stale_temporaries(target);
    std::string temporary;
    const int handle = create_temporary(target, permission, &temporary);
    if (handle < 0) {
        return nullptr;
    }
    if (!copy_out(temporary, save->temporary, sizeof save->temporary)) {
        errno = ENAMETOOLONG;
        return abandon_temporary(handle, temporary);
    }
    register_temporary(save->temporary);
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
        unregister_temporary(save->temporary);
        return 0;
    }
    if (!in_place) {
        ::unlink(save->temporary);
        unregister_temporary(save->temporary);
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
        unregister_temporary(save->temporary);
    }
    errno = error;
}
