// SPDX-License-Identifier: Zlib
// Where the examples find the demo files when none are given on the command
// line: in the directory MORVIT_DATA_DIR names, else in the data directory of
// the morvit they were built against.
#pragma once

#include <cstdlib>
#include <string>

inline std::string data_file(const char* name) {
    const char* directory = std::getenv("MORVIT_DATA_DIR");
    return std::string(directory && *directory ? directory : MORVIT_EXAMPLES_DATA_DIR) + "/" + name;
}
