// SPDX-License-Identifier: Zlib
// Command lines as users of GNU tools expect them: subcommands, long options
// ("--name value" or "--name=value", "--" ends the options), --help and
// --version on standard output, messages on standard error prefixed with
// the program's name, and a progress line for long batch work.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

// Exit statuses: 0 done, 1 a failure (a bad or unreadable file), 2 a usage error.
inline constexpr int TOOLKIT_EXIT_OK = 0;
inline constexpr int TOOLKIT_EXIT_FAILURE = 1;
inline constexpr int TOOLKIT_EXIT_USAGE = 2;

struct TOOLKIT_OPTION {
    std::string name;  // without the leading "--"
    bool takes_value;
};

struct TOOLKIT_COMMAND_LINE {
    std::vector<std::string> operands;
    std::map<std::string, std::string> options;  // flags map to ""
    bool has(const std::string& name) const { return options.count(name) != 0; }
    std::string value(const std::string& name, const std::string& fallback = "") const;
};

// Names the program in messages and in --version.
void Toolkit_SetProgramName(const char* name);
const char* Toolkit_ProgramName();

// Prints help (for --help) or the version line (for --version) on standard
// output when args hold either; true when it did.
bool Toolkit_HelpOrVersion(const std::vector<std::string>& args, const char* help);

// One subcommand of a tool: its name and what runs it with the arguments
// after the name, returning the exit status.
struct TOOLKIT_SUBCOMMAND {
    const char* name;
    int (*run)(const std::vector<std::string>& args);
};
// The main of a tool with subcommands: names the program, answers --help and
// --version, and runs the subcommand args[1] names; a missing or unknown one
// is a usage error.
int Toolkit_RunSubcommands(const char* program, int argc, char** argv, const char* help,
                           const std::vector<TOOLKIT_SUBCOMMAND>& subcommands);

// Splits args into operands and the known options; false with the reason
// for an unknown option or one without its value.
bool Toolkit_ParseCommandLine(const std::vector<std::string>& args, const std::vector<TOOLKIT_OPTION>& known,
                              TOOLKIT_COMMAND_LINE* line, std::string* error);

// Toolkit_ParseCommandLine for a subcommand that takes exactly operands
// operands; on a usage error false, with the usage error's status in status.
bool Toolkit_ParseSubcommand(const std::vector<std::string>& args, const std::vector<TOOLKIT_OPTION>& known,
                             size_t operands, const char* usage, TOOLKIT_COMMAND_LINE* line, int* status);

// Decimal integer in lo..hi; false for anything else.
bool Toolkit_ParseInt(const std::string& text, int lo, int hi, int* value);

// The usage error of an option's value: "--NAME VALUE: expected" (expected
// says what the option takes, e.g. "must be 1 to 100"). Returns
// TOOLKIT_EXIT_USAGE.
int Toolkit_OptionError(const std::string& name, const std::string& value, const std::string& expected);
// The integer option name of line in lo..hi, or fallback when it is absent.
// False after Toolkit_OptionError's "--NAME VALUE: must be LO to HI", with
// its status in status.
bool Toolkit_IntOption(const TOOLKIT_COMMAND_LINE& line, const std::string& name, int lo, int hi, int fallback,
                       int* value, int* status);

// "PROGRAM: message" on standard error.
void Toolkit_Error(const std::string& message);
// Toolkit_Error, then a hint at --help; returns TOOLKIT_EXIT_USAGE.
int Toolkit_UsageError(const std::string& message);

// While alive, the library's messages (printed on standard output) go to
// standard error, so that a tool's standard output holds only its results.
class TOOLKIT_MESSAGES_TO_STDERR {
public:
    TOOLKIT_MESSAGES_TO_STDERR();
    ~TOOLKIT_MESSAGES_TO_STDERR();
    TOOLKIT_MESSAGES_TO_STDERR(const TOOLKIT_MESSAGES_TO_STDERR&) = delete;
    TOOLKIT_MESSAGES_TO_STDERR& operator=(const TOOLKIT_MESSAGES_TO_STDERR&) = delete;

private:
    int saved_stdout_;
};

// "PROGRAM: what: done/total" on standard error, rewritten in place, once
// the work has taken more than a second; nothing when quiet.
class TOOLKIT_PROGRESS {
public:
    TOOLKIT_PROGRESS(std::string what, int total, bool quiet);
    ~TOOLKIT_PROGRESS();  // ends the line when one was shown
    TOOLKIT_PROGRESS(const TOOLKIT_PROGRESS&) = delete;
    TOOLKIT_PROGRESS& operator=(const TOOLKIT_PROGRESS&) = delete;
    void step(int done);

private:
    std::string what_;
    int total_;
    bool quiet_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_, last_;
};
