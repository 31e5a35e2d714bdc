// SPDX-License-Identifier: Zlib
// The start-up the hosts share: the data directories it hands the PC.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "host/host.h"
#include "pc/pc.h"

namespace {

// The start-up hands the PC the directory MORVIT_DATA_DIR names; without it
// (unset or empty), for a program in the build tree as this one is, the
// build's data directory, found from the program's location.
TEST(HostStart, HandsThePcTheDataDirectories) {
    const char* saved = std::getenv("MORVIT_DATA_DIR");
    const std::string saved_value = saved ? saved : "";
    setenv("MORVIT_VIDEO", "headless", 1);
    char program[] = "morvit";
    char* argv[] = {program, nullptr};
    setenv("MORVIT_DATA_DIR", "/named/data", 1);
    host_start("morvit", 1, argv);
    EXPECT_EQ(pc_data_directories(), std::vector<std::string>{"/named/data"});
    for (const bool empty : {true, false}) {
        empty ? setenv("MORVIT_DATA_DIR", "", 1) : unsetenv("MORVIT_DATA_DIR");
        host_start("morvit", 1, argv);
        ASSERT_EQ(pc_data_directories().size(), 1u) << empty;
        std::error_code error;
        EXPECT_TRUE(std::filesystem::equivalent(pc_data_directories()[0], MORVIT_BUILD_DATA_DIR, error))
            << pc_data_directories()[0];
    }
    saved ? setenv("MORVIT_DATA_DIR", saved_value.c_str(), 1) : unsetenv("MORVIT_DATA_DIR");
    pc_set_host_hooks(nullptr);
}

}  // namespace
