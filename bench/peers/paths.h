// SPDX-License-Identifier: Zlib
// The side-by-side benchmark's catalogue: every timed path (ours, a peer's,
// a plain loop or a limit) under one name, and the table's rows that put
// them side by side with the goal each row must meet.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/peers/peers.h"

namespace peers {

struct Path {
    Path() = default;
    Path(std::function<void()> set_up, std::function<void(int)> timed, std::function<std::string()> checked)
        : setup(std::move(set_up)), run(std::move(timed)), check(std::move(checked)) {}

    std::function<void()> setup;         // before the check and before timing; may be empty
    std::function<void(int slot)> run;   // one timed call, on screen(slot) where it draws on the screen
    std::function<std::string()> check;  // "" when the output is right, else the mismatch
    // Instead of run: one iteration that times itself, in seconds.
    std::function<double()> measure;
    int iterations = 0;     // a fixed iteration count; 0: as many as the benchmark library wants
    bool cpu_time = false;  // the table takes its CPU time: the path sleeps to pace itself
};

enum Column { kOurs, kSdl, kAllegro, kPlain, kLimit, kColumns };

enum GoalKind {
    kFasterThan,         // peer time / our time >= value
    kFasterThanFastest,  // the same against the fastest peer of the row
    kWithinLimit,        // our time / the limit's time <= value
    kAtMostNs,           // our time <= value
};
struct Goal {
    GoalKind kind;
    double value;
    Column peer = kSdl;  // for kFasterThan
};

struct Row {
    explicit Row(std::string name) : routine(std::move(name)) {}

    std::string routine;
    std::string paths[kColumns];  // the path of each column, "" for none
    std::vector<Goal> goals;
};

// Content the rows draw, with its statistics.
struct Content {
    std::string name;
    ContentStats stats;
};

struct Catalogue {
    std::map<std::string, Path> paths;
    std::vector<std::string> order;  // paths in the order they were added: the order they run
    std::vector<Row> rows;
    std::vector<Content> contents;
    bool short_pass = false;

    // Adds the path unless one of that name is there; returns the name.
    const std::string& add(const std::string& name, Path path) {
        if (paths.emplace(name, std::move(path)).second) order.push_back(name);
        return name;
    }
};

// A path drawing on the screen at every slot: each check starts from the
// background, runs the path and compares with expected. target gives the
// memory the path draws on (screen(slot) unless it draws elsewhere).
Path screen_path(std::function<void(int)> run, std::vector<uint8_t> expected, std::function<void()> setup = {},
                 std::function<uint8_t*(int)> target = screen);

void add_drawing_rows(Catalogue& catalogue);  // drawing_rows.cpp
void add_light_rows(Catalogue& catalogue);    // light_rows.cpp
void add_system_rows(Catalogue& catalogue);   // system_rows.cpp

// The content's statistics as a Markdown table (table.cpp).
std::string content_table(const std::vector<Content>& contents);
// The whole page in Markdown (table.cpp): the content's statistics and the
// table. real and cpu: each path's median time in ns; idle_percent below 0
// when not measured.
std::string speed_table(const Catalogue& catalogue, const std::map<std::string, double>& real,
                        const std::map<std::string, double>& cpu, double idle_percent, int cores, int repetitions);

}  // namespace peers
