// The reachability check of a level: a search over every state the runner can be in,
// frame by frame, under the six inputs a player can give (left, right or neither, with
// or without jump), using the game's own rules (game/runner_rules.h).
//
// A runner state is what the rules carry from one frame to the next: x, y, the vertical
// speed and the jump state (inAir). The horizontal speed is set afresh from the keys
// every frame and the facing only picks a picture, so neither is part of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "level_source.h"
#include "runner_rules.h"

// The fields runner::Step works on; starts where the game starts the runner.
struct RunnerBody {
    int32_t x = runner::kStartX;
    int32_t y = runner::kStartY;
    int32_t width = runner::kWidth;
    int32_t height = runner::kHeight;
    int32_t dx = 0;
    int32_t dy = 0;
    int32_t facing = 1;
    int32_t inAir = 0;
};

// A runner standing at rest at (x, y): what it is between two moves of a player.
RunnerBody RestingAt(int32_t x, int32_t y);

struct Finding {
    int line;    // where in the source, 1-based
    int column;  // 1-based; the cell's column + 1
    std::string message;
    bool excused;  // marked unreachable on purpose
};

struct CheckResult {
    size_t states = 0;         // runner states reachable from the start
    size_t trappedStates = 0;  // of those, states from which an edge is out of reach
    std::vector<Finding> findings;
    bool Passed() const;
};

// Start cells that are solid, screen columns and platform tops out of reach, ways out of
// the grid (which end the game) and traps.
CheckResult CheckLevel(const Level& level, const RunnerBody& start = RunnerBody{});

// A run of frames with the same keys, and where the runner is after it.
struct Run {
    int frames;
    runner::Keys keys;
    int32_t x, y;
};

// A route: hops of runs. The shortest route is one hop; a steady route has one hop per
// move from rest to rest.
struct Route {
    std::vector<std::vector<Run>> hops;
    int Frames() const;
};

// The fewest frames from start until the runner's box overlaps cell (column, row).
bool FindShortestRoute(const Level& level, const RunnerBody& start, int column, int row, Route& route);

// Moves from rest to rest (walk, or walk then jump with keys held in the air, then wait),
// each of which still lands on the same floor when every key is pressed or released up
// to slack frames early or late; ends at rest with the box overlapping the cell.
bool FindSteadyRoute(const Level& level, const RunnerBody& start, int column, int row, int slack, Route& route);

// "none", "right", "left", "jump", "right jump", "left jump".
std::string KeysName(const runner::Keys& keys);
