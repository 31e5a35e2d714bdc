// SPDX-License-Identifier: Zlib
// Running a built program as a user would, through the shell: its exit
// status, standard output and standard error apart.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace test_support {

struct ProgramRun {
    int status = -1;  // -1 when the program did not exit by itself
    std::string out, err;
};

// text as one word of a shell command line.
inline std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command line; its standard output, and its status in status.
inline std::string shell_output(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (status != nullptr) *status = -1;
        return out;
    }
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int code = pclose(pipe);
    if (status != nullptr) *status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
    return out;
}

// Runs program with args in directory (the current one when empty), with
// the assignments "NAME=value" added to its environment.
inline ProgramRun run_program(const std::string& program, const std::vector<std::string>& args,
                              const std::vector<std::string>& environment = {}, const std::string& directory = "") {
    static std::atomic<int> runs{0};
    const std::filesystem::path err_path =
        std::filesystem::temp_directory_path() /
        ("morvit-run-err-" + std::to_string(getpid()) + "-" + std::to_string(runs++));
    std::string command = directory.empty() ? "" : "cd " + shell_quoted(directory) + " && ";
    for (const std::string& assignment : environment) {
        const size_t equals = assignment.find('=');
        command.append(assignment, 0, equals + 1);
        command += shell_quoted(assignment.substr(equals + 1));
        command += ' ';
    }
    command += shell_quoted(program);
    for (const std::string& arg : args) {
        command += ' ';
        command += shell_quoted(arg);
    }
    ProgramRun run;
    run.out = shell_output(command + " 2>" + shell_quoted(err_path.string()), &run.status);
    std::ifstream err(err_path, std::ios::binary);
    run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    std::error_code ignored;
    std::filesystem::remove(err_path, ignored);
    return run;
}

}  // namespace test_support
