// SPDX-License-Identifier: Zlib
#include "tools/programs/toolkit/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "morvit_version.h"

namespace {

// Turns a tool's arguments into operands and options, and sends complaints to standard error under
// one shared program name. Toolkit_RunSubcommands sets that name first, because the later messages
// and the version line read it, then hands the remaining arguments to the chosen subcommand.
// Toolkit_ParseSubcommand and Toolkit_IntOption report a bad command line themselves and pass back
// the exit status through a pointer, so their caller only has to return it. Two objects act
// through their lifetime: one diverts standard output while it exists, the other ends its progress
// line when destroyed.
const char* program_name = "morvit-tool";

constexpr auto kProgressDelay = std::chrono::seconds(1);
constexpr auto kProgressInterval = std::chrono::milliseconds(200);

const TOOLKIT_OPTION* find_option(const std::vector<TOOLKIT_OPTION>& known, const std::string& name) {
    for (const TOOLKIT_OPTION& option : known)
        if (option.name == name) return &option;
    return nullptr;
}

}  // namespace

std::string TOOLKIT_COMMAND_LINE::value(const std::string& name, const std::string& fallback) const {
    const auto found = options.find(name);
    return found == options.end() ? fallback : found->second;
}

// Keeps the pointer, not a copy, so the string has to outlive every later message; a literal or
// argv text does.
void Toolkit_SetProgramName(const char* name) { program_name = name; }
const char* Toolkit_ProgramName() { return program_name; }

bool Toolkit_HelpOrVersion(const std::vector<std::string>& args, const char* help) {
    for (const std::string& arg : args) {
        // Arguments after "--" are operands, so a file named "--help" can still be passed there.
        if (arg == "--") break;
        if (arg == "--help") {
            std::fputs(help, stdout);
            return true;
        }
        if (arg == "--version") {
            std::printf("%s (morvit) %s\n", program_name, MORVIT_VERSION);
            return true;
        }
    }
    return false;
}

int Toolkit_RunSubcommands(const char* program, int argc, char** argv, const char* help,
                           const std::vector<TOOLKIT_SUBCOMMAND>& subcommands) {
    Toolkit_SetProgramName(program);
    // Skips argv[0], so argc must be at least 1.
    const std::vector<std::string> args(argv + 1, argv + argc);
    // This scans the whole line before a subcommand is picked, so "--help" after a subcommand's
    // name also prints this help and the subcommand does not run.
    if (Toolkit_HelpOrVersion(args, help)) return TOOLKIT_EXIT_OK;
    if (args.empty()) {
        std::string names;
        // Joins the names as a phrase: three become "a, b or c", two "a or b", and a single one
        // stands alone.
        for (size_t k = 0; k < subcommands.size(); ++k)
            names += (k == 0 ? "" : k + 1 == subcommands.size() ? " or " : ", ") + std::string(subcommands[k].name);
        return Toolkit_UsageError("no subcommand (" + names + ")");
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    for (const TOOLKIT_SUBCOMMAND& subcommand : subcommands)
        if (args[0] == subcommand.name) return subcommand.run(rest);
    return Toolkit_UsageError("unknown subcommand " + args[0]);
}

bool Toolkit_ParseCommandLine(const std::vector<std::string>& args, const std::vector<TOOLKIT_OPTION>& known,
                              TOOLKIT_COMMAND_LINE* line, std::string* error) {
    bool options_ended = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Arguments shorter than three characters cannot name an option, so "-", "-x" and an empty
        // string become operands, as does "-5".
        if (options_ended || arg.size() < 3 || arg.compare(0, 2, "--") != 0) {
            // Only the first "--" is dropped; a second one is kept as an operand.
            if (arg == "--" && !options_ended) {
                options_ended = true;
                continue;
            }
            line->operands.push_back(arg);
            continue;
        }
        const size_t equals = arg.find('=');
        // For "--size=12" the equals sign is at 6, so the name is the 4 characters from 2, "size",
        // and the value starts at 7.
        const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const TOOLKIT_OPTION* option = find_option(known, name);
        if (option == nullptr) {
            *error = "unknown option --" + name;
            return false;
        }
        if (!option->takes_value) {
            if (equals != std::string::npos) {
                *error = "option --" + name + " takes no value";
                return false;
            }
            // The empty string only marks presence, so flags are tested with has(), not by their
            // value.
            line->options[name] = "";
            continue;
        }
        if (equals != std::string::npos) {
            line->options[name] = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            // Takes the next argument whatever it looks like, even one starting with "--", and
            // steps past it. A repeated option overwrites its earlier value.
            line->options[name] = args[++i];
        } else {
            *error = "option --" + name + " needs a value";
            return false;
        }
    }
    return true;
}

bool Toolkit_ParseSubcommand(const std::vector<std::string>& args, const std::vector<TOOLKIT_OPTION>& known,
                             size_t operands, const char* usage, TOOLKIT_COMMAND_LINE* line, int* status) {
    std::string error;
    if (!Toolkit_ParseCommandLine(args, known, line, &error)) {
        *status = Toolkit_UsageError(error);
        return false;
    }
    // The count must match exactly, so surplus operands are refused like missing ones. On success
    // status is left untouched.
    if (line->operands.size() != operands) {
        *status = Toolkit_UsageError(usage);
        return false;
    }
    return true;
}

bool Toolkit_ParseInt(const std::string& text, int lo, int hi, int* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtol reports overflow only through errno and does not reset it, so an old error would
    // otherwise reject a good number.
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    // With 1 to 100, "12x" fails because parsing stops at the x, and "101" fails on the range. The
    // value is written only on success, which lets Toolkit_IntOption store its fallback
    // beforehand.
    if (errno != 0 || *end != '\0' || parsed < lo || parsed > hi) return false;
    *value = static_cast<int>(parsed);
    return true;
}

int Toolkit_OptionError(const std::string& name, const std::string& value, const std::string& expected) {
    return Toolkit_UsageError("--" + name + " " + value + ": " + expected);
}

bool Toolkit_IntOption(const TOOLKIT_COMMAND_LINE& line, const std::string& name, int lo, int hi, int fallback,
                       int* value, int* status) {
    *value = fallback;
    if (!line.has(name) || Toolkit_ParseInt(line.value(name), lo, hi, value)) return true;
    *status =
        Toolkit_OptionError(name, line.value(name), "must be " + std::to_string(lo) + " to " + std::to_string(hi));
    return false;
}

void Toolkit_Error(const std::string& message) { std::fprintf(stderr, "%s: %s\n", program_name, message.c_str()); }

int Toolkit_UsageError(const std::string& message) {
    Toolkit_Error(message);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", program_name);
    return TOOLKIT_EXIT_USAGE;
}

TOOLKIT_MESSAGES_TO_STDERR::TOOLKIT_MESSAGES_TO_STDERR() {
    // Text still buffered belongs to the real standard output; without this flush it would come
    // out on standard error after the switch.
    std::fflush(stdout);
    saved_stdout_ = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

TOOLKIT_MESSAGES_TO_STDERR::~TOOLKIT_MESSAGES_TO_STDERR() {
    // Flushes the diverted messages while descriptor 1 still leads to standard error, then puts
    // the saved descriptor back.
    std::fflush(stdout);
    if (saved_stdout_ >= 0) {
        dup2(saved_stdout_, STDOUT_FILENO);
        close(saved_stdout_);
    }
}

TOOLKIT_PROGRESS::TOOLKIT_PROGRESS(std::string what, int total, bool quiet)
    : what_(std::move(what)), total_(total), quiet_(quiet), start_(std::chrono::steady_clock::now()), last_(start_) {}

TOOLKIT_PROGRESS::~TOOLKIT_PROGRESS() {
    if (shown_) std::fputc('\n', stderr);
}

void TOOLKIT_PROGRESS::step(int done) {
    if (quiet_) return;
    const auto now = std::chrono::steady_clock::now();
    // The first line waits for the one-second delay, later ones for 200 ms since the last. Steps
    // at 0.9, 1.0, 1.1 and 1.2 s print at 1.0 and 1.2 only, so a final step can go unshown.
    if (now - start_ < kProgressDelay || (shown_ && now - last_ < kProgressInterval)) return;
    shown_ = true;
    last_ = now;
    std::fprintf(stderr, "\r%s: %s: %d/%d", program_name, what_.c_str(), done, total_);
}
