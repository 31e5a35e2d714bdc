// SPDX-License-Identifier: Zlib
// Channel logging to a log file that is opened, appended to and closed for
// every line, and optionally to standard output; "hlog.ini" configures it.
#include "lib/log/log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <vector>

#include "lib/strings/strings.h"
#include "pc/dos_files.h"
#include "lib/utils/utils.h"

namespace {

// Formats a message, tests its channel bits against a shared settings mask, adds a line end and a
// tag, and sends the result to standard output, the log file or both. Log_Init replaces the
// built-in defaults with values from the ini file, so messages printed before it follow the
// defaults. The file-opening wrappers trace and report through the same printing path, and rely on
// it to leave errno as the failed open set it.
constexpr unsigned kNameSize = 128;
constexpr unsigned kTimeSize = 32;
constexpr const char* kIniName = "hlog.ini";
constexpr const char* kIniSection = "logging";

struct Settings {
    unsigned mask = LOG_ERROR | LOG_WARN;
    unsigned char to_stdout = 0;
    unsigned char to_file = 1;
    unsigned char show_time = 1;
    unsigned char show_user = 1;
    char file_name[kNameSize] = "halvard.log";
};

Settings settings;
char print_buffer[LOG_BUFFER_SIZE];
// Separate from print_buffer because vshortcut hands this text to Log_Print, which formats into
// print_buffer; with one buffer, source and destination would overlap.
char shortcut_buffer[LOG_BUFFER_SIZE];

// The tag by exact channel value; developer tags only when show_user is on.
const char* tag_for(unsigned channel) {
    // A combined value such as LOG_ERROR | LOG_WARN matches no case and yields a null tag, so
    // vprint writes that line untagged.
    switch (channel) {
        case LOG_ERROR:
            return "ERROR ";
        case LOG_WARN:
            return "WARN  ";
        case LOG_DIAG:
            return "DIAG  ";
        case LOG_MEM:
            return "MEM   ";
        case LOG_FOPEN:
            return "FOPEN ";
        default:
            break;
    }
    if (settings.show_user == 0) {
        return nullptr;
    }
    switch (channel) {
        case LOG_KAZ:
            return "KAZ   ";
        case LOG_QUO:
            return "QUO   ";
        case LOG_VEX:
            return "VEX   ";
        case LOG_WIB:
            return "WIB   ";
        case LOG_ZUN:
            return "ZUN   ";
        default:
            return nullptr;
    }
}

void write_to_file(const char* text) {
    // Stays empty when show_time is 0; the line in the file then still starts with the separating
    // space.
    char time_text[kTimeSize] = "";
    if (settings.show_time != 0) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::strftime(time_text, sizeof time_text, "%H:%M:%S", &local);
    }
    FILE* file = pc_dos_fopen(settings.file_name, "a+");
    if (file == nullptr) {
        // Goes straight to stderr, since reporting through Log_Print would lead back into this
        // function.
        std::fprintf(stderr, "Unable to open log file [%s]", settings.file_name);
        return;
    }
    // Has to come before the first write to the stream.
    std::setbuf(file, nullptr);
    std::fprintf(file, "%s %s", time_text, text);
    std::fclose(file);
}

// Writing a message never changes errno: callers print strerror(errno) after
// a failed open has been logged.
struct ErrnoKept {
    // Captured at construction, so the object must exist before the first call that could alter
    // errno.
    int saved = errno;
    ~ErrnoKept() { errno = saved; }
};

void vprint(unsigned channel, const char* format, va_list arguments) {
    // One shared bit is enough to let a message through; a filtered message costs no formatting.
    if ((channel & settings.mask) == 0) {
        return;
    }
    const ErrnoKept errno_kept;
    std::vsnprintf(print_buffer, sizeof print_buffer, format, arguments);
    const std::size_t length = std::strlen(print_buffer);
    // The length test comes first because length is unsigned: for an empty message, length - 1
    // would wrap round and index far outside the buffer. An empty message becomes a bare line end.
    if (length == 0 || print_buffer[length - 1] != '\n') {
        Str_Cat(print_buffer, "\n", sizeof print_buffer);
    }
    if (const char* tag = tag_for(channel)) {
        Str_Insert(print_buffer, sizeof print_buffer, 0, tag);
    }
    if (settings.to_stdout != 0) {
        std::fputs(print_buffer, stdout);
    }
    if (settings.to_file != 0) {
        write_to_file(print_buffer);
    }
}

void vshortcut(unsigned channel, const char* format, va_list arguments) {
    if ((channel & settings.mask) == 0) {
        return;
    }
    std::vsnprintf(shortcut_buffer, sizeof shortcut_buffer, format, arguments);
    // Passed as an argument to "%s", not as the format, so a percent sign in the finished text is
    // not expanded a second time.
    Log_Print(channel, "%s", shortcut_buffer);
}

// The file-name and directory parts of a path, each kept to 127 characters.
struct PathParts {
    char name[kNameSize];
    char directory[kNameSize];
};

PathParts split_path(const char* path) {
    // The parts can be as long as the path itself: split in full, then cut.
    std::vector<char> part(std::strlen(path) + 1);
    PathParts parts;
    Util_FileName(path, part.data());
    Str_Copy(parts.name, part.data(), kNameSize);
    Util_DirName(path, part.data());
    Str_Copy(parts.directory, part.data(), kNameSize);
    return parts;
}

// Leaves *flag alone when the lookup returns 0, which is how defaults survive a missing key. Only
// the low byte of the value is kept.
bool read_flag(const char* ini_path, const char* key, unsigned char* flag) {
    int value = 0;
    if (Ini_GetFlag(ini_path, kIniSection, key, &value) == 0) {
        return false;
    }
    *flag = static_cast<unsigned char>(value & 0xFF);
    return true;
}

}  // namespace

void Log_Print(unsigned channel, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vprint(channel, format, arguments);
    va_end(arguments);
}

unsigned char Log_ChannelOn(unsigned bits) {
    // Tells whether at least one of the bits was already on, not all of them: with the default
    // mask, LOG_WARN | LOG_MEM returns 1 although LOG_MEM was off. Pass a single channel if the
    // result is used to restore the mask later.
    const unsigned char was_on = (settings.mask & bits) != 0 ? 1 : 0;
    settings.mask |= bits;
    return was_on;
}

unsigned char Log_ChannelOff(unsigned bits) {
    const unsigned char was_on = (settings.mask & bits) != 0 ? 1 : 0;
    settings.mask &= ~bits;
    return was_on;
}

void Log_Init(const char* directory) {
    char ini_path[kNameSize];
    Util_JoinPath(kIniName, directory, ini_path, kNameSize);

    int mode = 0;
    if (Ini_GetSigned(ini_path, kIniSection, "mode", &mode) != 0) {
        // Replaces the whole mask instead of adding to it; a mode of -1 converts to all bits set
        // and turns on every channel.
        settings.mask = static_cast<unsigned>(mode);
    }
    read_flag(ini_path, "stdout", &settings.to_stdout);
    char file_name[kNameSize];
    if (Ini_GetString(ini_path, kIniSection, "file", file_name, kNameSize) != 0) {
        Str_Copy(settings.file_name, file_name, kNameSize);
    }
    read_flag(ini_path, "show_user", &settings.show_user);
    read_flag(ini_path, "show_time", &settings.show_time);
    // Starting a new log is the default: without the key, the old file is removed below.
    unsigned char new_log = 1;
    read_flag(ini_path, "new_log", &new_log);

    // Must follow the reading of "file" and precede the removal, so that the path removed is the
    // one write_to_file later opens.
    Util_JoinPath(settings.file_name, directory, settings.file_name, kNameSize);
    if (new_log != 0) {
        pc_dos_remove(settings.file_name);
    }
}

#define LOG_SHORTCUT(name, channel)            \
    void name(const char* format, ...) {       \
        va_list arguments;                     \
        va_start(arguments, format);           \
        vshortcut(channel, format, arguments); \
        va_end(arguments);                     \
    }

LOG_SHORTCUT(Log_Kaz, LOG_KAZ)
LOG_SHORTCUT(Log_Quo, LOG_QUO)
LOG_SHORTCUT(Log_Vex, LOG_VEX)
LOG_SHORTCUT(Log_Wib, LOG_WIB)
LOG_SHORTCUT(Log_Zun, LOG_ZUN)
LOG_SHORTCUT(Log_Dev8, LOG_DEV8)
LOG_SHORTCUT(Log_Dev9, LOG_DEV9)

FILE* Log_Fopen(const char* path, const char* mode) {
    // Tested here as well as in vprint, to spare the path splitting and its allocation while the
    // channel is off.
    if ((settings.mask & LOG_FOPEN) != 0) {
        const PathParts parts = split_path(path);
        Log_Print(LOG_FOPEN, "[%s] from [%s] in mode [%s]", parts.name, parts.directory, mode);
    }
    FILE* stream = pc_dos_fopen(path, mode);
    if (stream == nullptr) {
        // errno is read while the arguments are evaluated, before any logging runs, and vprint
        // restores it, so the caller of Log_Fopen can still examine it.
        Log_Print(LOG_WARN, "Unable to open file [%s] in mode [%s], error [%s]", path, mode, pc_dos_strerror(errno));
    }
    return stream;
}

namespace {

// The open trace of Log_Open and Log_SaveBegin, on LOG_FOPEN.
void trace_open(const char* path, int flags) {
    if ((settings.mask & LOG_FOPEN) != 0) {
        const PathParts parts = split_path(path);
        Log_Print(LOG_FOPEN, "[%s] from [%s] in mode [%d]", parts.name, parts.directory, flags);
    }
}

void report_failed_open(const char* path, int flags) {
    Log_Print(LOG_ERROR, "Unable to open file [%s] in access mode [%d], error [%s]", path, flags,
              pc_dos_strerror(errno));
}

}  // namespace

int Log_Open(const char* path, int flags, ...) {
    trace_open(path, flags);
    // The permission argument exists only when a file may be created.
    int permission = 0;
    if ((flags & O_CREAT) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        // Reading an argument that was not passed is undefined, so callers giving O_CREAT must
        // also supply the permission as an int.
        permission = va_arg(arguments, int);
        va_end(arguments);
    }
    const int handle = pc_dos_open(path, flags, permission);
    if (handle == -1) report_failed_open(path, flags);
    return handle;
}

bool Log_ReadLoaderFile(const char* path, size_t limit, const char* kind, const char* failing,
                        std::vector<uint8_t>* bytes) {
    const int handle = Log_Open(path, O_RDONLY | O_BINARY);
    if (handle < 0) {
        // Printed whatever the channel mask says, in addition to the LOG_ERROR line from Log_Open,
        // whose logging keeps errno intact for this use.
        std::printf("Error opening %s file %s : %s\n", kind, path, pc_dos_strerror(errno));
        return false;
    }
    const int read = pc_dos_read_all(handle, limit, bytes);
    // Copied before close, which may set errno itself and hide why the read failed.
    const int error = errno;
    close(handle);
    if (read == 0) return true;
    std::printf("Error %s %s file %s : %s\n", failing, kind, path,
                error == EFBIG ? "file too large" : pc_dos_strerror(error));
    return false;
}

FILE* Log_SaveBegin(const char* path, int permission, PC_SAVE* save) {
    // Used only for the trace and the error text; pc_dos_save_begin is not given these flags.
    constexpr int kSaveFlags = O_WRONLY | O_CREAT | O_TRUNC | O_BINARY;
    trace_open(path, kSaveFlags);
    FILE* stream = pc_dos_save_begin(path, permission, save);
    if (stream == nullptr) report_failed_open(path, kSaveFlags);
    return stream;
}
