/*
 * Checks a level for reachability by simulating the runner with the game's step rules over a copy
 * of the level's solid cells. Explore builds a breadth-first graph of every runner state under the
 * six inputs, recording each state's successor per input, its first-arrival parent, the cells
 * where a frame leaves the grid, and the platform tops landed on. CanReach then walks that graph
 * backwards from goal states. CheckLevel turns the graph into findings about solid start cells,
 * unreached columns and tops, exits and traps. FindShortestRoute reads a frame-by-frame route off
 * the parent tree, while FindSteadyRoute searches instead over whole rest-to-rest hops that still
 * land the same way when their timing shifts by up to slack frames.
 */
#include "reach_check.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_map>

namespace {

constexpr int kInputCount = 6;
// The six inputs, each as {right, left, jump}: none, right, left, jump, right jump, left jump. A
// state's successor array and its via byte both index into this table.
const runner::Keys kInputs[kInputCount] = {
    {false, false, false}, {true, false, false}, {false, true, false},
    {false, false, true},  {true, false, true},  {false, true, true},
};
// Index of the no-key input in kInputs, used as the start's via and to test whether a state is at
// rest.
constexpr int kNoKeys = 0;

// The state space is bounded by the grid (leaving it ends the game): a level with walls
// at its sides has some tens of thousands of states. Without walls the runner can wander
// off the screen, where the grid wraps, and the states grow into the millions; this
// keeps such a level from eating the machine.
constexpr size_t kMaxStates = 1'500'000;

// A copy of level.Solid for every cell, so the many frame steps read a plain table indexed
// [row][column].
class SolidGrid {
public:
    explicit SolidGrid(const Level& level) {
        for (int row = 0; row < kLevelRows; ++row)
            for (int column = 0; column < kLevelColumns; ++column) solid_[row][column] = level.Solid(column, row);
    }
    bool At(int column, int row) const { return solid_[row][column]; }

private:
    bool solid_[kLevelRows][kLevelColumns];
};

// One frame of the game. A cell outside the grid is where the game's element check ends
// the program; the frame is then over for the check too.
struct Frame {
    RunnerBody body;
    runner::Vertical vertical;
    bool leftGrid = false;
    int exitColumn = 0, exitRow = 0;
};

// Steps the body one frame with runner::Step, feeding it a solid test that turns any cell beyond
// the grid into a recorded exit. After the first such cell every further test reports open, and
// the returned body is whatever Step left.
Frame Advance(const SolidGrid& grid, RunnerBody body, const runner::Keys& keys) {
    Frame frame;
    auto solidAt = [&](int32_t column, int32_t row) {
        if (frame.leftGrid) return false;
        if (column < 0) column += kLevelColumns;  // a negative column counts from the right, once
        // A column still negative after the one wrap, or any row or column past the grid, is
        // recorded as the exit cell in wrapped coordinates.
        if (column < 0 || row < 0 || column >= kLevelColumns || row >= kLevelRows) {
            frame.leftGrid = true;
            frame.exitColumn = column;
            frame.exitRow = row;
            return false;
        }
        return grid.At(column, row);
    };
    frame.vertical = runner::Step(body, keys, solidAt);
    frame.body = body;
    return frame;
}

// Compares only what the header counts as state; dx and facing are left out.
bool SameState(const RunnerBody& a, const RunnerBody& b) {
    return a.x == b.x && a.y == b.y && a.dy == b.dy && a.inAir == b.inAir;
}

// Packs x and y as 16-bit fields offset by 0x8000, dy as an 8-bit field offset by 0x80, and inAir
// as one bit, so x = -1 becomes 0x7FFF in bits 32-47. This key is what deduplicates states in both
// searches.
uint64_t StateKey(const RunnerBody& b) {
    return static_cast<uint64_t>(static_cast<uint16_t>(b.x + 0x8000)) << 32 |
           static_cast<uint64_t>(static_cast<uint16_t>(b.y + 0x8000)) << 16 |
           static_cast<uint64_t>(static_cast<uint8_t>(b.dy + 0x80)) << 8 | static_cast<uint64_t>(b.inAir != 0);
}

// Whether the inclusive pixel box [x, x+width] by [y, y+height] touches the 20-pixel cell; e.g. x
// = 15, width = 10 touches column 0 (15 <= 19) and column 1 (25 >= 20).
bool Overlaps(const RunnerBody& b, int column, int row) {
    return b.x <= 20 * column + 19 && b.x + b.width >= 20 * column && b.y <= 20 * row + 19 &&
           b.y + b.height >= 20 * row;
}

// Every state reachable from a start, breadth first, so the tree of first arrivals gives
// routes of the fewest frames.
struct StateGraph {
    // Every state found, in breadth-first order; index 0 is the start.
    std::vector<RunnerBody> states;
    std::vector<std::array<int32_t, kInputCount>> next;  // -1: the frame leaves the grid
    // Index of the state that first reached this one, -1 for the start; following it back gives a
    // route of fewest frames.
    std::vector<int32_t> parent;
    std::vector<uint8_t> via;  // the input that first reached the state
    std::vector<uint8_t> landed;
    // Cleared when Explore stops at kMaxStates; next then covers only the states expanded before
    // the stop.
    bool complete = true;

    struct Exit {
        int column, row;
        bool operator<(const Exit& o) const { return column != o.column ? column < o.column : row < o.row; }
    };
    // Cells beyond the grid that some frame tested, in wrapped coordinates, ordered by column then
    // row.
    std::set<Exit> exits;
    // Set for solid cells under the box on frames that Step reports as Landed.
    bool topsStoodOn[kLevelRows][kLevelColumns] = {};

    // Breadth-first search with the states vector as its own queue: states are appended as found
    // and expanded in index order, so first arrivals come in order of frame count.
    void Explore(const SolidGrid& grid, const RunnerBody& start) {
        std::unordered_map<uint64_t, int32_t> index;
        auto add = [&](const RunnerBody& body, int32_t from, int input) {
            // emplace keeps the existing index on a repeated key, so a state reached again only
            // yields its old index and keeps its first parent and input.
            auto [it, fresh] = index.emplace(StateKey(body), static_cast<int32_t>(states.size()));
            if (fresh) {
                states.push_back(body);
                parent.push_back(from);
                via.push_back(static_cast<uint8_t>(input));
            }
            return it->second;
        };
        add(start, -1, kNoKeys);
        for (size_t i = 0; i < states.size(); ++i) {
            // Tested before each expansion, so the graph can hold up to six states more than
            // kMaxStates when it stops.
            if (states.size() > kMaxStates) {
                complete = false;
                break;
            }
            std::array<int32_t, kInputCount> out{};
            for (int input = 0; input < kInputCount; ++input) {
                Frame frame = Advance(grid, states[i], kInputs[input]);
                // A frame that leaves the grid has no successor state; only its exit cell is kept.
                if (frame.leftGrid) {
                    out[input] = -1;
                    exits.insert({frame.exitColumn, frame.exitRow});
                    continue;
                }
                if (frame.vertical == runner::Vertical::Landed) MarkTops(grid, frame.body);
                out[input] = add(frame.body, static_cast<int32_t>(i), input);
            }
            next.push_back(out);
        }
    }

    // The cells the landing row test found solid under the box.
    void MarkTops(const SolidGrid& grid, const RunnerBody& b) {
        // The first pixel row below the box, as a cell row; e.g. y = 141 with height 18 gives 160
        // / 20 = row 8.
        int row = (b.y + b.height + 1) / 20;
        // Steps cell by cell from the column holding x to the one holding x + width; e.g. x = 35,
        // width = 12 visits s = 20 and 40, columns 1 and 2.
        for (int32_t s = b.x - b.x % 20; s <= b.x + b.width; s += 20) {
            int column = s / 20;
            if (column < 0) column += kLevelColumns;
            if (column >= 0 && column < kLevelColumns && row >= 0 && row < kLevelRows && grid.At(column, row))
                topsStoodOn[row][column] = true;
        }
    }

    // The states from which some state that satisfies goal can still be reached.
    template <class Goal>
    std::vector<uint8_t> CanReach(Goal&& goal) const {
        // Only expanded states have successor rows, so n bounds both the sources and the targets
        // considered.
        size_t n = next.size();
        // Builds the reverse edges in compressed form: edges[firstIn[j]] up to edges[firstIn[j+1]]
        // will hold the states that step into j.
        std::vector<int32_t> firstIn(n + 1, 0), edges;
        for (size_t i = 0; i < n; ++i)
            for (int32_t j : next[i])
                if (j >= 0 && static_cast<size_t>(j) < n) ++firstIn[j + 1];
        // In-degrees were counted one slot to the right, so this prefix sum turns them into slice
        // starts; a state reaching j by three inputs appears three times in j's slice.
        for (size_t i = 0; i < n; ++i) firstIn[i + 1] += firstIn[i];
        edges.resize(firstIn[n]);
        // One write cursor per target, starting at the beginning of its slice.
        std::vector<int32_t> fill(firstIn.begin(), firstIn.end() - 1);
        for (size_t i = 0; i < n; ++i)
            for (int32_t j : next[i])
                if (j >= 0 && static_cast<size_t>(j) < n) edges[fill[j]++] = static_cast<int32_t>(i);
        std::vector<uint8_t> reach(n, 0);
        std::vector<int32_t> queue;
        // Multi-source breadth-first search backwards from every goal state; reach is set before a
        // state is queued, so each state is queued at most once.
        for (size_t i = 0; i < n; ++i)
            if (goal(states[i])) {
                reach[i] = 1;
                queue.push_back(static_cast<int32_t>(i));
            }
        for (size_t q = 0; q < queue.size(); ++q)
            for (int32_t e = firstIn[queue[q]]; e < firstIn[queue[q] + 1]; ++e)
                if (!reach[edges[e]]) {
                    reach[edges[e]] = 1;
                    queue.push_back(edges[e]);
                }
        return reach;
    }
};

int Clamp(int value, int low, int high) { return std::max(low, std::min(high, value)); }

// A single number for one cell, else first-last, e.g. 3-5.
std::string CellRange(int first, int last) {
    return first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
}

// Extends the last run when right, left and jump all match, else opens a run of one frame. Either
// way the run's position becomes where the runner is after this frame.
void AddRunner(std::vector<Run>& runs, const runner::Keys& keys, const RunnerBody& after) {
    if (!runs.empty() && runs.back().keys.right == keys.right && runs.back().keys.left == keys.left &&
        runs.back().keys.jump == keys.jump) {
        ++runs.back().frames;
    } else {
        runs.push_back({1, keys, after.x, after.y});
    }
    runs.back().x = after.x;
    runs.back().y = after.y;
}

// A move from rest to rest: walk keys for walkFrames, then (when jumping) the jump with
// the air keys, held for airFrames, then no keys until the runner is at rest again.
struct Hop {
    runner::Keys walk;
    int walkFrames = 0;
    // When false, the air fields are ignored and the hop is a walk followed by waiting.
    bool jump = false;
    runner::Keys air;
    // Frames the air keys are held, counting the jump frame.
    int airFrames = 0;
};

// ok is set only when the runner came to rest; end is then that resting body, and runs holds every
// frame played before it.
struct HopResult {
    bool ok = false;
    RunnerBody end;
    std::vector<Run> runs;
};

// Plays a hop frame by frame, recording runs. It fails if any frame leaves the grid, if a jump is
// asked for while inAir is set, or if the runner is not at rest within 400 keyless frames.
HopResult PlayHop(const SolidGrid& grid, RunnerBody body, const Hop& hop) {
    HopResult result;
    auto frame = [&](const runner::Keys& keys) {
        Frame f = Advance(grid, body, keys);
        if (f.leftGrid) return false;
        body = f.body;
        AddRunner(result.runs, keys, body);
        return true;
    };
    for (int i = 0; i < hop.walkFrames; ++i)
        if (!frame(hop.walk)) return result;
    if (hop.jump) {
        if (body.inAir != 0) return result;  // walked off an edge: no jump
        // Plays at least one frame, the one that carries jump. With airFrames = 0 it is a lone
        // jump press and the air keys are never held; airFrames = 3 gives air+jump, air, air.
        for (int i = 0; i < std::max(1, hop.airFrames); ++i) {
            runner::Keys keys = i < hop.airFrames ? hop.air : runner::Keys{};
            keys.jump = i == 0;
            if (!frame(keys)) return result;
        }
    }
    // At rest when a frame without keys changes nothing.
    for (int i = 0; i < 400; ++i) {
        Frame f = Advance(grid, body, runner::Keys{});
        if (f.leftGrid) return result;
        // The resting frame itself is not recorded, and result.end is the body before it, which
        // SameState has just found equal to the body after it.
        if (SameState(f.body, body) && f.vertical == runner::Vertical::Landed) {
            result.ok = true;
            result.end = body;
            return result;
        }
        body = f.body;
        AddRunner(result.runs, runner::Keys{}, body);
    }
    return result;
}

// Lands on the same floor, near the same place, with every timing off by up to slack.
bool HopIsSteady(const SolidGrid& grid, const RunnerBody& start, const Hop& hop, const RunnerBody& end, int slack) {
    bool walks = hop.walk.left || hop.walk.right;
    bool steers = hop.jump && (hop.air.left || hop.air.right);
    // Only timings that can matter are shifted: the walk length only if the walk moves, the air
    // length only if air keys steer. With slack = 2 and both, this plays 5 x 5 = 25 variants, the
    // unshifted hop among them.
    for (int dw = walks ? -slack : 0; dw <= (walks ? slack : 0); ++dw)
        for (int da = steers ? -slack : 0; da <= (steers ? slack : 0); ++da) {
            Hop shifted = hop;
            shifted.walkFrames = std::max(0, hop.walkFrames + dw);
            shifted.airFrames = std::max(0, hop.airFrames + da);
            if (!hop.jump && shifted.walkFrames == 0) continue;  // no move at all
            HopResult r = PlayHop(grid, start, shifted);
            // Any variant that fails, ends at another height or lands more than 40 pixels (two
            // cells) away rejects the hop.
            if (!r.ok || r.end.y != end.y || std::abs(r.end.x - end.x) > 40) return false;
        }
    return true;
}

// Lists every hop the steady search tries: 80 walks, one jump from standing with its 60 steered
// forms, and, for each walk length 1-40 in either direction, a jump plus 60 steered forms. That
// makes 5021 in all.
std::vector<Hop> HopsToTry() {
    constexpr int kMaxWalk = 40, kMaxAir = 30;
    const runner::Keys none{}, right{true, false, false}, left{false, true, false};
    std::vector<Hop> hops;
    for (const runner::Keys& walk : {right, left})
        for (int a = 1; a <= kMaxWalk; ++a) hops.push_back({walk, a, false, none, 0});
    for (const runner::Keys& walk : {none, right, left})
        for (int a = walk.left || walk.right ? 1 : 0; a <= (walk.left || walk.right ? kMaxWalk : 0); ++a) {
            hops.push_back({walk, a, true, none, 0});
            for (const runner::Keys& air : {right, left})
                for (int b = 1; b <= kMaxAir; ++b) hops.push_back({walk, a, true, air, b});
        }
    return hops;
}

}  // namespace

// Sets only x, y and dy = 1; width, height, dx, facing and inAir keep the defaults from the
// header.
RunnerBody RestingAt(int32_t x, int32_t y) {
    RunnerBody body;
    body.x = x;
    body.y = y;
    body.dy = 1;
    return body;
}

// Passes when every finding is excused, including when there are none.
bool CheckResult::Passed() const {
    return std::all_of(findings.begin(), findings.end(), [](const Finding& f) { return f.excused; });
}

// Runs the checks in order, returning early when the search is incomplete or no column is open.
// lineOf and add point each finding at a source line and a 1-based column, clamping cells outside
// the grid onto its border.
CheckResult CheckLevel(const Level& level, const RunnerBody& start) {
    CheckResult result;
    SolidGrid grid(level);
    auto lineOf = [&](int row) { return level.rowLines[Clamp(row, 0, kLevelRows - 1)]; };
    auto add = [&](int row, int column, const std::string& message, bool excused = false) {
        result.findings.push_back({lineOf(row), Clamp(column, 0, kLevelColumns - 1) + 1, message, excused});
    };

    // Every cell the start box overlaps that lies inside the grid and is solid gets its own
    // finding.
    for (int row = start.y / 20; row <= (start.y + start.height) / 20; ++row)
        for (int column = start.x / 20; column <= (start.x + start.width) / 20; ++column)
            if (row >= 0 && row < kLevelRows && column >= 0 && column < kLevelColumns && grid.At(column, row))
                add(row, column,
                    "the runner starts in cell (" + std::to_string(column) + ", " + std::to_string(row) +
                        "), which is solid: keep it empty");

    StateGraph graph;
    graph.Explore(grid, start);
    result.states = graph.states.size();
    // Every later finding would rest on a partial graph, so the check stops here.
    if (!graph.complete) {
        add(0, 0,
            "more than " + std::to_string(kMaxStates) +
                " runner states: the search gave up (are there walls at the sides of the screen?)");
        return result;
    }

    // A mark with row -1 stands for a whole column.
    auto marked = [&](int column, int row) {
        return std::any_of(level.unreachable.begin(), level.unreachable.end(),
                           [&](const Level::Mark& m) { return m.column == column && m.row == row; });
    };

    // The screen's edges: its first and last columns with room in them that are not
    // marked out of reach.
    int leftEdge = -1, rightEdge = -1;
    for (int column = 0; column < kLevelColumns; ++column)
        for (int row = 0; row < kLevelRows; ++row)
            if (!grid.At(column, row) && !marked(column, -1)) {
                if (leftEdge < 0) leftEdge = column;
                rightEdge = column;
            }
    if (leftEdge < 0) {
        add(0, 0, "no cell is open to the runner");
        return result;
    }

    bool columnReached[kLevelColumns] = {};
    // A column counts as reached when any state's box spans it, clamped to the grid. A box wholly
    // left of x = 0 is skipped, since it is reported below as off screen.
    for (const RunnerBody& b : graph.states)
        for (int column = Clamp(b.x / 20, 0, kLevelColumns - 1);
             column <= Clamp((b.x + b.width) / 20, 0, kLevelColumns - 1); ++column)
            if (b.x + b.width >= 0) columnReached[column] = true;
    // Open columns out of reach, one finding per stretch of neighbours (marked or not).
    auto openRow = [&](int column) {
        for (int row = 0; row < kLevelRows; ++row)
            if (!grid.At(column, row)) return row;
        return -1;
    };
    auto lost = [&](int column) { return openRow(column) >= 0 && !columnReached[column]; };
    for (int column = 0; column < kLevelColumns;) {
        if (!lost(column)) {
            ++column;
            continue;
        }
        int first = column;
        // A stretch ends where the next column is reachable, fully solid, or differs in being
        // marked, so excused and unexcused columns never share a finding; e.g. lost columns 3 and
        // 4 unmarked and 5 marked give 3-4 and 5.
        bool excused = marked(column, -1);
        while (column + 1 < kLevelColumns && lost(column + 1) && marked(column + 1, -1) == excused) ++column;
        add(openRow(first), first,
            first == column ? "screen column " + std::to_string(first) + " is out of the runner's reach"
                            : "screen columns " + CellRange(first, column) + " are out of the runner's reach",
            excused);
        ++column;
    }

    // Platform tops: solid cells with room for the runner (two free cells) above them.
    for (int row = 2; row < kLevelRows; ++row)
        for (int column = 0; column < kLevelColumns;) {
            // A top needs its cell solid and the two cells above it open, which is why rows 0 and
            // 1 are skipped.
            auto isTop = [&](int c) { return grid.At(c, row) && !grid.At(c, row - 1) && !grid.At(c, row - 2); };
            if (!isTop(column)) {
                ++column;
                continue;
            }
            int first = column;
            bool reached = false, excused = false;
            // The whole stretch counts as reached if the runner landed on any one cell of it, and
            // as excused if any cell or its column is marked.
            for (; column < kLevelColumns && isTop(column); ++column) {
                reached = reached || graph.topsStoodOn[row][column];
                excused = excused || marked(column, row) || marked(column, -1);
            }
            if (!reached)
                add(row, first,
                    "the platform top at column" + std::string(first == column - 1 ? " " : "s ") +
                        CellRange(first, column - 1) + " of row " + std::to_string(row) +
                        " is out of the runner's reach",
                    excused);
        }

    // Ways out of the grid, one finding per side and stretch of neighbouring cells.
    std::map<int, std::vector<int>> exitsBySide;  // side -> the columns or rows along it
    for (const StateGraph::Exit& exit : graph.exits) {
        // Rows are tested first, so a corner cell counts as below or above; side 3 arises only
        // when a column is still negative after the single wrap.
        int side = exit.row >= kLevelRows ? 0 : exit.row < 0 ? 1 : exit.column >= kLevelColumns ? 2 : 3;
        exitsBySide[side].push_back(side < 2 ? exit.column : exit.row);
    }
    // Left of the screen the column tests wrap to the right edge, so the game goes on
    // with the runner out of sight.
    for (const RunnerBody& b : graph.states)
        if (b.x + b.width < 0) exitsBySide[4].push_back(Clamp(b.y / 20, 0, kLevelRows - 1));
    // Positions along each side are sorted, deduplicated and split into stretches of consecutive
    // cells; e.g. columns 4, 5, 6 and 9 below give findings for 4-6 and 9.
    for (auto& [side, positions] : exitsBySide) {
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        for (size_t k = 0; k < positions.size();) {
            size_t end = k;
            while (end + 1 < positions.size() && positions[end + 1] == positions[end] + 1) ++end;
            const char* sides[] = {"below column", "above column", "right of row", "left of row", "left of row"};
            std::string where = std::string(sides[side]) + (k == end ? " " : "s ") +
                                CellRange(positions[k], positions[end]);
            std::string message = side == 4 ? "the runner can run off the screen " + where + ", out of sight"
                                            : "the runner can leave the grid " + where +
                                                  ", which ends the game with error 9";
            // The finding points at the border cell next to the exit: the bottom or top row for
            // sides 0 and 1, else the given row in the last or first column.
            int row = side == 0 ? kLevelRows - 1 : side == 1 ? 0 : positions[k];
            int column = side < 2 ? positions[k] : side == 2 ? kLevelColumns - 1 : 0;
            add(row, column, message);
            k = end + 1;
        }
    }

    // The goal for each edge is any box reaching into that edge's column; CanReach then marks
    // every state from which such a box can still be reached.
    auto atRight = [&](const RunnerBody& b) { return b.x + b.width >= 20 * rightEdge; };
    auto atLeft = [&](const RunnerBody& b) { return b.x <= 20 * leftEdge + 19; };
    std::vector<uint8_t> right = graph.CanReach(atRight), left = graph.CanReach(atLeft);
    // An edge out of reach from the start is said once; traps are places from which an
    // edge the runner could reach is lost.
    for (int edge = 0; edge < 2; ++edge)
        if (!(edge == 0 ? right : left)[0])
            add(start.y / 20, start.x / 20,
                std::string("the runner can never reach the ") + (edge == 0 ? "right" : "left") + " edge (column " +
                    std::to_string(edge == 0 ? rightEdge : leftEdge) + ") from its start");
    // Only edges reachable from the start can be lost later; an edge out of reach from the start
    // was reported above and adds no trapped states.
    const bool rightFromStart = right[0] != 0, leftFromStart = left[0] != 0;
    // Resting places that are traps, gathered into stretches of floor.
    std::map<int32_t, std::vector<std::pair<int32_t, int>>> trappedRests;  // y -> (x, which edges are lost)
    const RunnerBody* firstTrapped = nullptr;
    int firstLost = 0;
    for (size_t i = 0; i < graph.states.size(); ++i) {
        // Bit 1 marks the right edge lost, bit 2 the left; e.g. 3 means neither edge can be
        // reached any more.
        int lost = (right[i] || !rightFromStart ? 0 : 1) | (left[i] || !leftFromStart ? 0 : 2);
        if (lost == 0) continue;
        ++result.trappedStates;
        const RunnerBody& b = graph.states[i];
        // States are in breadth-first order, so the first trapped one takes as few frames from the
        // start as any.
        if (firstTrapped == nullptr) {
            firstTrapped = &b;
            firstLost = lost;
        }
        // A state whose no-key successor is itself stands still with no keys, which is taken as a
        // resting place.
        int32_t rest = graph.next[i][kNoKeys];
        if (rest == static_cast<int32_t>(i)) trappedRests[b.y].push_back({b.x, lost});
    }
    auto lostText = [](int lost) {
        return lost == 3 ? std::string("either edge") : lost == 1 ? std::string("the right edge") : "the left edge";
    };
    for (auto& [y, places] : trappedRests) {
        std::sort(places.begin(), places.end());
        // The row under the feet, computed with the start's height in the same way as MarkTops.
        int row = (y + start.height + 1) / 20;
        for (size_t k = 0; k < places.size();) {
            size_t end = k;
            int lost = places[k].second;
            // Rests at most 20 pixels apart join one stretch, and their lost bits are combined;
            // e.g. x 100, 110, 125 and 160 give 100-125 and 160.
            while (end + 1 < places.size() && places[end + 1].first - places[end].first <= 20) {
                lost |= places[++end].second;
            }
            add(row, places[k].first / 20,
                "trap: standing on row " + std::to_string(row) + " at x " +
                    CellRange(places[k].first, places[end].first) + ", the runner can no longer reach " +
                    lostText(lost));
            k = end + 1;
        }
    }
    // When traps exist but none is a resting place, a single finding names the first trapped state
    // and the count.
    if (trappedRests.empty() && firstTrapped != nullptr)
        add(firstTrapped->y / 20, firstTrapped->x / 20,
            "trap: " + std::to_string(result.trappedStates) + " runner states, the first at x " +
                std::to_string(firstTrapped->x) + ", y " + std::to_string(firstTrapped->y) +
                ", from which it can no longer reach " + lostText(firstLost));

    return result;
}

int Route::Frames() const {
    int frames = 0;
    for (const auto& hop : hops)
        for (const Run& run : hop) frames += run.frames;
    return frames;
}

// Explores every state from start and takes the first in breadth-first order whose box overlaps
// the cell, which needs the fewest frames. Its parent chain, start excluded, becomes a single hop
// of runs using each state's first input. A start already overlapping gives one empty hop; with no
// overlapping state it returns false and leaves route untouched.
bool FindShortestRoute(const Level& level, const RunnerBody& start, int column, int row, Route& route) {
    SolidGrid grid(level);
    StateGraph graph;
    graph.Explore(grid, start);
    for (size_t i = 0; i < graph.states.size(); ++i) {
        if (!Overlaps(graph.states[i], column, row)) continue;
        std::vector<size_t> path;
        for (int32_t at = static_cast<int32_t>(i); graph.parent[at] >= 0; at = graph.parent[at]) path.push_back(at);
        std::reverse(path.begin(), path.end());
        route.hops.assign(1, {});
        for (size_t at : path) AddRunner(route.hops[0], kInputs[graph.via[at]], graph.states[at]);
        return true;
    }
    return false;
}

// Breadth-first search over resting states joined by steady hops, so the route found has the
// fewest hops, not the fewest frames; it stops once 100,000 rest states are queued.
bool FindSteadyRoute(const Level& level, const RunnerBody& start, int column, int row, int slack, Route& route) {
    SolidGrid grid(level);
    // Settle first: the game's start position is in the air.
    HopResult settled = PlayHop(grid, start, Hop{});
    // An empty Hop plays only keyless frames, so this fails only if the runner leaves the grid or
    // never rests within 400 frames.
    if (!settled.ok) return false;
    struct Node {
        RunnerBody body;
        int32_t parent;
        std::vector<Run> runs;  // the hop from the parent
    };
    std::vector<Node> nodes;
    nodes.push_back({settled.end, -1, settled.runs});
    std::unordered_map<uint64_t, int32_t> seen{{StateKey(settled.end), 0}};
    const std::vector<Hop> hops = HopsToTry();
    for (size_t i = 0; i < nodes.size() && nodes.size() < 100'000; ++i) {
        // The goal is tested when a node is taken from the queue, not when it is added.
        if (Overlaps(nodes[i].body, column, row)) {
            std::vector<std::vector<Run>> reversed;
            for (int32_t at = static_cast<int32_t>(i); at >= 0; at = nodes[at].parent)
                if (!nodes[at].runs.empty()) reversed.push_back(nodes[at].runs);
            route.hops.assign(reversed.rbegin(), reversed.rend());
            return true;
        }
        const RunnerBody from = nodes[i].body;
        for (const Hop& hop : hops) {
            HopResult r = PlayHop(grid, from, hop);
            // An end is recorded as seen only after its hop proves steady, so a rest rejected
            // through one hop can still be reached through a later one.
            if (!r.ok || seen.count(StateKey(r.end)) != 0) continue;
            if (!HopIsSteady(grid, from, hop, r.end, slack)) continue;
            seen.emplace(StateKey(r.end), static_cast<int32_t>(nodes.size()));
            nodes.push_back({r.end, static_cast<int32_t>(i), std::move(r.runs)});
        }
    }
    return false;
}

// Right wins over left when both are set; jump is appended, and no key at all gives none.
std::string KeysName(const runner::Keys& keys) {
    std::string name = keys.right ? "right" : keys.left ? "left" : "";
    if (keys.jump) name += name.empty() ? "jump" : " jump";
    return name.empty() ? "none" : name;
}
