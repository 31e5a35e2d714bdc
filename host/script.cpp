// SPDX-License-Identifier: Zlib
// The input script: one command a line, checked whole at start-up, replayed
// at frame ends. Commands up to the next "frames N" run together; N frames
// later the next group runs. An idle pass of a waiting program counts as a
// frame too, so a script never stalls behind a program that does not flip.
#include "host/host.h"
#include "host/host_private.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using host_private::program_name;
using host_private::shot_write;

enum class Op { frames, key, down, up, repeat, bytes, mouse, press, release, ticks, shot };

struct Command {
    Op op;
    std::vector<uint8_t> make, brk;  // key bytes; bytes: the raw bytes in make
    int64_t a = 0, b = 0;            // count, ticks, x and y, button
    std::string file;                // shot
};

struct Syntax {
    const char* name;
    Op op;
    int min_args, max_args;  // max -1: any number
};

constexpr Syntax kSyntax[] = {
    {"frames", Op::frames, 1, 1},   {"key", Op::key, 1, 1},      {"down", Op::down, 1, 1},   {"up", Op::up, 1, 1},
    {"repeat", Op::repeat, 2, 2},   {"bytes", Op::bytes, 1, -1}, {"mouse", Op::mouse, 2, 2}, {"press", Op::press, 1, 1},
    {"release", Op::release, 1, 1}, {"ticks", Op::ticks, 1, 1},  {"shot", Op::shot, 1, 1},
};

// Frames a program still gets, in headless mode, to act on the script's last
// commands (keys it has queued, an Escape) before the end of the script ends it.
constexpr int kEndGraceFrames = 100;

// A script is parsed as it is read, within these bounds.
constexpr size_t kMaxScriptBytes = 16u << 20;
constexpr size_t kMaxLineBytes = 64u << 10;  // without the line feed
constexpr size_t kReadChunkBytes = 16u << 10;

constexpr int kBadScriptStatus = 2;    // a script line or file that cannot be used
constexpr int kScriptEndedStatus = 3;  // headless: the script ran out

struct Script {
    std::vector<Command> commands;
    size_t next = 0;              // first command not yet run
    uint64_t waiting = 0;         // frames still to pass before the next group
    bool ended = false;           // every command has run
    int grace = kEndGraceFrames;  // headless frames left after the end
};
Script script;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Decimal or 0x hexadecimal, optionally negative, within [low, high].
bool parse_number(const std::string& text, int64_t low, int64_t high, int64_t* value, std::string* reason) {
    const char* s = text.c_str();
    bool negative = *s == '-';
    if (negative) ++s;
    int base = 10;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s += 2;
    }
    bool digits = *s != '\0';
    for (const char* p = s; *p; ++p)
        if (!(base == 16 ? std::isxdigit(static_cast<unsigned char>(*p))
                         : std::isdigit(static_cast<unsigned char>(*p))))
            digits = false;
    if (!digits) {
        *reason = "bad number " + quoted(text);
        return false;
    }
    errno = 0;
    unsigned long long magnitude = std::strtoull(s, nullptr, base);
    if (errno == ERANGE || magnitude > static_cast<unsigned long long>(INT64_MAX)) {
        *reason = "number out of range " + quoted(text);
        return false;
    }
    int64_t v = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    if (v < low || v > high) {
        *reason = "number out of range " + quoted(text);
        return false;
    }
    *value = v;
    return true;
}

bool parse_key(const std::string& name, Command* command, std::string* reason) {
    uint8_t bytes[HOST_KEY_MAX_BYTES];
    int count = host_key_bytes(name.c_str(), true, bytes);
    if (count < 0) {
        *reason = "unknown key " + quoted(name);
        return false;
    }
    command->make.assign(bytes, bytes + count);
    count = host_key_bytes(name.c_str(), false, bytes);
    command->brk.assign(bytes, bytes + count);
    return true;
}

bool parse_button(const std::string& name, Command* command, std::string* reason) {
    static constexpr const char* kButtons[] = {"left", "right", "middle"};
    for (int i = 0; i < 3; ++i)
        if (strcasecmp(name.c_str(), kButtons[i]) == 0) {
            command->a = i;
            return true;
        }
    *reason = "unknown button " + quoted(name);
    return false;
}

std::vector<std::string> split_words(std::string_view line) {
    line = line.substr(0, line.find('#'));
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::strchr(" \t\r\v\f", line[i])) ++i;
        size_t start = i;
        while (i < line.size() && !std::strchr(" \t\r\v\f", line[i])) ++i;
        if (i > start) words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

std::string arguments_reason(const Syntax& s) {
    std::string count = std::to_string(s.min_args) + (s.min_args == 1 ? " argument" : " arguments");
    return quoted(s.name) + (s.max_args < 0 ? " takes at least " : " takes ") + count;
}

// One non-empty line into a command; false with the reason.
bool parse_command(const std::vector<std::string>& words, Command* command, std::string* reason) {
    const Syntax* s = nullptr;
    for (const Syntax& candidate : kSyntax)
        if (strcasecmp(candidate.name, words[0].c_str()) == 0) s = &candidate;
    if (!s) {
        *reason = "unknown command " + quoted(words[0]);
        return false;
    }
    int args = static_cast<int>(words.size()) - 1;
    if (args < s->min_args || (s->max_args >= 0 && args > s->max_args)) {
        *reason = arguments_reason(*s);
        return false;
    }
    command->op = s->op;
    switch (s->op) {
        case Op::frames:
        case Op::ticks:
            return parse_number(words[1], 0, UINT32_MAX, &command->a, reason);
        case Op::key:
        case Op::down:
        case Op::up:
            return parse_key(words[1], command, reason);
        case Op::repeat:
            return parse_key(words[1], command, reason) && parse_number(words[2], 0, 100000, &command->a, reason);
        case Op::bytes:
            for (size_t i = 1; i < words.size(); ++i) {
                int64_t byte;
                if (!parse_number(words[i], 0, 255, &byte, reason)) return false;
                command->make.push_back(static_cast<uint8_t>(byte));
            }
            return true;
        case Op::mouse:
            return parse_number(words[1], -32768, 32767, &command->a, reason) &&
                   parse_number(words[2], -32768, 32767, &command->b, reason);
        case Op::press:
        case Op::release:
            return parse_button(words[1], command, reason);
        case Op::shot:
            command->file = words[1];
            return true;
    }
    return false;
}

[[noreturn]] void script_fails(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", program_name(), message.c_str());
    std::exit(kBadScriptStatus);
}

std::string cannot_read(const char* path, const std::string& reason) {
    return std::string("cannot read input script ") + path + ": " + reason;
}

// Opens without blocking (a FIFO would wait for a writer) and accepts only a
// regular file; -1 with the message otherwise.
int open_regular_file(const char* path, std::string* error) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    std::string reason;
    if (fd < 0 || fstat(fd, &info) != 0)
        reason = std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        reason = "not a regular file";
    else
        return fd;
    if (fd >= 0) close(fd);
    *error = cannot_read(path, reason);
    return -1;
}

std::string line_error(int number, const std::string& reason) {
    return "script line " + std::to_string(number) + ": " + reason;
}

bool parse_line(const std::string& line, int number, std::string* error) {
    const std::vector<std::string> words = split_words(line);
    if (words.empty()) return true;
    Command command;
    std::string reason;
    if (!parse_command(words, &command, &reason)) {
        *error = line_error(number, reason);
        return false;
    }
    script.commands.push_back(std::move(command));
    return true;
}

// The script as it is read: only the line being gathered is kept, each line
// is parsed once its line feed arrives.
struct ScriptReader {
    std::string line;
    int number = 1;
    size_t bytes = 0;  // read so far

    bool take(std::string_view chunk, std::string* error) {
        while (!chunk.empty()) {
            const size_t end = chunk.find('\n');
            const bool complete = end != std::string_view::npos;
            const size_t length = complete ? end : chunk.size();
            line.append(chunk.substr(0, length));
            bytes += complete ? length + 1 : length;
            chunk.remove_prefix(complete ? length + 1 : length);
            if (line.size() > kMaxLineBytes) return fail("line over 64 KiB", error);
            if (bytes > kMaxScriptBytes) return fail("script over 16 MiB", error);
            if (complete && !finish_line(error)) return false;
        }
        return true;
    }
    bool finish_line(std::string* error) {
        if (!parse_line(line, number, error)) return false;
        line.clear();
        ++number;
        return true;
    }
    bool fail(const char* reason, std::string* error) const {
        *error = line_error(number, reason);
        return false;
    }
};

bool read_lines(const char* path, int fd, std::string* error) {
    ScriptReader reader;
    char buffer[kReadChunkBytes];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0) return reader.finish_line(error);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *error = cannot_read(path, std::strerror(errno));
            return false;
        }
        if (!reader.take(std::string_view(buffer, static_cast<size_t>(got)), error)) return false;
    }
}

void send(const std::vector<uint8_t>& bytes) { host_private::keyboard_send(bytes.data(), bytes.size()); }

// Raw bytes have no sequences: each is sent on its own, so that any number
// of them fits through the keyboard controller's FIFO.
void send_raw(const std::vector<uint8_t>& bytes) {
    for (const uint8_t& byte : bytes) host_private::keyboard_send(&byte, 1);
}

void run(const Command& c) {
    switch (c.op) {
        case Op::frames:
            break;  // handled by the caller
        case Op::key:
            send(c.make);
            send(c.brk);
            break;
        case Op::down:
            send(c.make);
            break;
        case Op::up:
            send(c.brk);
            break;
        case Op::repeat:
            for (int64_t i = 0; i < c.a; ++i) send(c.make);
            break;
        case Op::bytes:
            send_raw(c.make);
            break;
        case Op::mouse:
            pc_mouse_move_to(static_cast<int>(c.a), static_cast<int>(c.b));
            break;
        case Op::press:
            pc_mouse_button(static_cast<int>(c.a), true);
            break;
        case Op::release:
            pc_mouse_button(static_cast<int>(c.a), false);
            break;
        case Op::ticks:
            pc_ticks_advance(static_cast<uint32_t>(c.a));
            break;
        case Op::shot: {
            std::string error;
            if (!shot_write(c.file.c_str(), &error))
                std::fprintf(stderr, "%s: cannot write shot %s: %s\n", program_name(), c.file.c_str(), error.c_str());
            break;
        }
    }
}

// Runs commands up to the next "frames N" with N > 0, or to the end. Keys
// still waiting for the keyboard controller hold the group back: it goes on
// at a following frame, and the frames of its "frames N" count from then.
void run_group() {
    while (!host_private::keyboard_backlog()) {
        if (script.next == script.commands.size()) {
            script.ended = true;
            return;
        }
        const Command& c = script.commands[script.next++];
        if (c.op == Op::frames && c.a > 0) {
            script.waiting = static_cast<uint64_t>(c.a);
            return;
        }
        run(c);
    }
}

}  // namespace

namespace host_private {

void script_load(const char* path) {
    std::string error;
    if (!path)
        script = Script{};
    else if (!script_read(path, &error))
        script_fails(error);
}

bool script_read(const char* path, std::string* error) {
    script = Script{};
    const int fd = open_regular_file(path, error);
    if (fd < 0) return false;
    const bool read = read_lines(path, fd, error);
    close(fd);
    return read;
}

bool script_read_text(std::string_view text, std::string* error) {
    script = Script{};
    ScriptReader reader;
    return reader.take(text, error) && reader.finish_line(error);
}

bool script_writes_shots() {
    return std::any_of(script.commands.begin(), script.commands.end(),
                       [](const Command& c) { return c.op == Op::shot; });
}

void script_service(bool headless) {
    // The first frame is the first one the program shows once it takes input:
    // display start changes made while it is still setting up do not count.
    if (!pc_input_asked()) return;
    if (script.ended) {
        if (!headless) return;  // the window host goes on with live input
        if (script.grace-- > 0) return;
        std::fprintf(stderr, "%s: input script ended\n", program_name());
        std::exit(kScriptEndedStatus);
    }
    if (script.waiting > 0 && --script.waiting > 0) return;
    run_group();
}

}  // namespace host_private
