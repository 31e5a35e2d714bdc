// SPDX-License-Identifier: Zlib
// The comparison table in Markdown: one row per routine with our time, each
// peer's, the limit's, the speed-ups, the goal and whether it is met.
#include <algorithm>
#include <cstdio>

#include "bench/peers/paths.h"

namespace peers {

namespace {

// Used twice in the idle row, as the printed goal and as the bound it is tested against. The test
// is strict, so exactly 1 % counts as missed.
constexpr double kIdleGoalPercent = 1;
// Indexed by Column, so the order here has to follow the enumerators. goal_text looks up the
// peer's name by the same index.
const char* const kPeerNames[kColumns] = {"ours", "SDL2", "Allegro 4", "plain loop", "limit"};
// The columns that count as competitors: ours and the limit stay out, or the fastest-peer search
// would take them for rivals. The order also fixes the order of the speed-up cells, which must
// agree with the heading in speed_table.
constexpr Column kPeers[] = {kSdl, kAllegro, kPlain};

// The pattern must consume exactly one double. Text beyond 63 characters is cut off.
std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// The choice of decimals looks at the unrounded value: 99.96 prints as 100.0, while 100 prints as
// 100.
std::string ns_text(double ns) {
    if (ns <= 0) return "–";
    return format(ns < 100 ? "%.1f" : "%.0f", ns);
}

// Zero is how the ratio functions say "not measured", hence the dash. A real ratio of 0.004 still
// prints as 0.00.
std::string ratio_text(double ratio) { return ratio > 0 ? format("%.2f", ratio) : "–"; }

struct Measured {
    double ns[kColumns] = {};  // 0 where the column has no path or it did not run
};

Measured measure(const Catalogue& c, const Row& row, const std::map<std::string, double>& real,
                 const std::map<std::string, double>& cpu) {
    Measured m;
    for (int k = 0; k < kColumns; ++k) {
        const std::string& name = row.paths[k];
        if (name.empty()) continue;
        // A path name missing from the catalogue throws here, whereas a missing time is tolerated
        // below and leaves 0. The path itself decides which clock its figure comes from.
        const auto& times = c.paths.at(name).cpu_time ? cpu : real;
        if (const auto found = times.find(name); found != times.end()) m.ns[k] = found->second;
    }
    return m;
}

// Above 1 means ours is faster: 30 ns for the peer against 20 ns for ours gives 1.5. Either time
// missing gives 0, which also avoids dividing by zero.
double speed_up(const Measured& m, Column peer) {
    return m.ns[kOurs] > 0 && m.ns[peer] > 0 ? m.ns[peer] / m.ns[kOurs] : 0;
}

// Compares with the smallest peer time that was measured; 0 in best stands for none found yet.
// Peers at 40, 0 and 25 ns against ours at 10 ns give 25 / 10 = 2.5.
double fastest_peer_speed_up(const Measured& m) {
    double best = 0;
    for (Column peer : kPeers)
        if (m.ns[peer] > 0) best = best == 0 ? m.ns[peer] : std::min(best, m.ns[peer]);
    return m.ns[kOurs] > 0 && best > 0 ? best / m.ns[kOurs] : 0;
}

// The other way up from the speed-ups: ours over the limit, so smaller is better and goals on it
// are upper bounds. 12 ns against a limit of 10 ns gives 1.2.
double within_limit(const Measured& m) { return m.ns[kOurs] > 0 && m.ns[kLimit] > 0 ? m.ns[kOurs] / m.ns[kLimit] : 0; }

std::string goal_text(const Goal& g) {
    const std::string value = format("%g", g.value);
    switch (g.kind) {
        case kFasterThan:
            return "≥ " + value + " vs " + kPeerNames[g.peer];
        case kFasterThanFastest:
            return "≥ " + value + " vs the faster peer";
        case kWithinLimit:
            return "≤ " + value + " × limit";
        case kAtMostNs:
            return "≤ " + value + " ns";
    }
    return "";
}

// 1 met, 0 missed, -1 not measured.
int goal_met(const Goal& g, const Measured& m) {
    double figure = 0;
    switch (g.kind) {
        case kFasterThan:
            figure = speed_up(m, g.peer);
            // A figure of 0 means a time was missing, so it must be caught before the comparison,
            // which would otherwise report a missed goal. The comparison's bool becomes 1 or 0.
            return figure > 0 ? figure >= g.value : -1;
        case kFasterThanFastest:
            figure = fastest_peer_speed_up(m);
            return figure > 0 ? figure >= g.value : -1;
        case kWithinLimit:
            figure = within_limit(m);
            return figure > 0 ? figure <= g.value : -1;
        case kAtMostNs:
            return m.ns[kOurs] > 0 ? m.ns[kOurs] <= g.value : -1;
    }
    return -1;
}

// Builds twelve cells: the routine, five times, three speed-ups, the ratio to the limit, the goals
// and the verdict. Adding or moving one means changing both heading lines and the idle row in
// speed_table too.
std::string row_text(const Catalogue& c, const Row& row, const std::map<std::string, double>& real,
                     const std::map<std::string, double>& cpu) {
    const Measured m = measure(c, row, real, cpu);
    std::string out = "| " + row.routine;
    for (int k = 0; k < kColumns; ++k) out += " | " + ns_text(m.ns[k]);
    for (Column peer : kPeers) out += " | " + ratio_text(speed_up(m, peer));
    out += " | " + ratio_text(within_limit(m));
    // The verdict starts at yes and can only get worse, so a row without goals shows yes.
    std::string goals, met = "yes";
    for (const Goal& g : row.goals) {
        goals += (goals.empty() ? "" : "; ") + goal_text(g);
        const int state = goal_met(g, m);
        // A miss outranks a missing measurement, whatever the order of the goals: the dash
        // replaces only a yes, while a no replaces either.
        if (state < 0 && met == "yes") met = "–";
        if (state == 0) met = "no";
    }
    return out + " | " + goals + " | " + met + " |\n";
}

// Takes a fraction, not a percentage: 0.256 becomes 25.6 %.
std::string percent_text(double share) { return format("%.1f %%", 100 * share); }

}  // namespace

std::string content_table(const std::vector<Content>& contents) {
    std::string out =
        "What the run-length rows draw, measured from the content's own blocks: the share of opaque pixels, "
        "runs a row, pixels a run, the share of runs that start where the row's previous run ends (a plain run "
        "beside a remapped one) and of rows that end in transparency.\n\n"
        "| content | opaque | runs a row | mean run length | touching runs | rows ending in transparency |\n"
        "|---|---:|---:|---:|---:|---:|\n";
    for (const Content& content : contents) {
        const ContentStats& s = content.stats;
        out += "| " + content.name + " | " + percent_text(s.opaque) + " | " + format("%.2f", s.runs_per_row) + " | " +
               format("%.1f", s.run_length) + " | " + percent_text(s.touching) + " | " + percent_text(s.tails) + " |\n";
    }
    return out;
}

std::string speed_table(const Catalogue& c, const std::map<std::string, double>& real,
                        const std::map<std::string, double>& cpu, double idle_percent, int cores, int repetitions) {
    std::string out = "# Speed side by side\n\n";
    out += "Generated by `bash bench.sh` (bench/peers): the median of " + std::to_string(repetitions) +
           " repetitions on a machine with " + std::to_string(cores) +
           " cores. Times in ns per call. Speed-up = the peer's time ÷ ours: above 1 means we are faster. "
           "The limit is the C library's memcpy/memset, called out of line, of the same bytes: for a drawing, "
           "one memcpy for each visible row of each image (or the row's named baseline).\n\n";
    // The extra newline leaves a blank line, without which Markdown would take the next table's
    // heading as another row of this one.
    out += content_table(c.contents) + "\n";
    out +=
        "| routine | ours ns | SDL2 ns | Allegro 4 ns | plain loop ns | limit ns | speed-up vs SDL2 | "
        "vs Allegro 4 | vs plain loop | ours ÷ limit | goal | met |\n";
    out += "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---|\n";
    for (const Row& row : c.rows) out += row_text(c, row, real, cpu);
    // A negative percentage leaves the row out. Otherwise the figure sits in the column for our
    // time and eight dashes fill the cells up to the goal. The verdict uses the unrounded value,
    // so 0.996 prints as 1.00 % and still meets the goal.
    if (idle_percent >= 0)
        out += "| idle viewer window under Xvfb, % of a core | " + format("%.2f %%", idle_percent) +
               " | – | – | – | – | – | – | – | – | < " + format("%g", kIdleGoalPercent) + " % | " +
               (idle_percent < kIdleGoalPercent ? "yes" : "no") + " |\n";
    return out;
}

}  // namespace peers
