// SPDX-License-Identifier: Zlib
// The data directories the host hands to the kit: the PC only keeps them.
#include "pc/pc.h"

#include <utility>

namespace {

std::vector<std::string>& data_directories() {
    static std::vector<std::string> directories;
    return directories;
}

}  // namespace

void pc_set_data_directories(std::vector<std::string> directories) { data_directories() = std::move(directories); }

const std::vector<std::string>& pc_data_directories() { return data_directories(); }
