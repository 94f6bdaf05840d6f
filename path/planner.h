// The planner family: the state and bookkeeping every grid search shares.
#pragma once

#include <cstdint>
#include <memory>

#include "fixed_deque.h"
#include "node.h"
#include "node_hash_table.h"

namespace pathfinding {

// What a caller fills in before Setup. Setup copies it.
struct PlannerParameters {
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t goalX = 0;
    int32_t goalY = 0;
    bool diagonalCost = false;   // a diagonal step costs 1.4142137 x the cell cost
    bool diagonalMoves = false;  // diagonal neighbours are visited
    int32_t nodePoolSize = 0;    // 0: width x height
    int32_t openListSize = 0;    // 0: width x height
    int32_t hashBits = 0;        // bits of the closed set's bucket count
    float weight = 0.0f;         // 0: cost so far only ... 1: distance to the goal only
    int32_t width = 0;
    int32_t height = 0;
    const double* grid = nullptr;  // cell (x, y) at x + y x width; a value <= 0 is blocked
};

class Planner {
public:
    static constexpr float kBlocked = -1.0f;

    Planner() = default;
    Planner(const Planner&) = delete;
    Planner& operator=(const Planner&) = delete;
    virtual ~Planner();

    // Checks the cells, prepares the cost map (walkable costs scaled into (1, 2],
    // blocked cells kBlocked) and the containers. False leaves nothing to search.
    bool Setup(const PlannerParameters& parameters);

    virtual void Reset();
    // True when the search ran to its end: Result() is then the goal node, or null when
    // no path exists. False when it could not run (no Reset, a finished search, or the
    // node pool or open list ran out).
    virtual bool Search() = 0;
    // Gives every node back and forgets the result.
    virtual void Cleanup();

    float PathCost() const;       // the result's g, -1 without a result
    int32_t PathLength() const;   // nodes on the result's parent chain, 0 without one
    int32_t OpenCount() const { return openList_.Size(); }
    int32_t ClosedCount() const { return closedSet_.Count(); }
    int32_t ExpandedCount() const { return expandedCount_; }  // nodes the last search took
    int32_t SearchCount() const { return searchCount_; }
    bool Done() const { return done_; }
    const Node* Result() const { return result_; }
    const PlannerParameters& Parameters() const { return parameters_; }
    // Prepared cost of a cell inside the grid.
    float CellCost(int32_t x, int32_t y) const { return costMap_[CellIndex(x, y)]; }

protected:
    size_t CellIndex(int32_t x, int32_t y) const {
        return static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(parameters_.width);
    }
    size_t CellCount() const {
        return static_cast<size_t>(parameters_.width) * static_cast<size_t>(parameters_.height);
    }

    bool done_ = true;
    NodeFactory factory_;
    PlannerParameters parameters_;
    std::unique_ptr<float[]> costMap_;
    int32_t searchCount_ = 0;
    int32_t expandedCount_ = 0;
    FixedDeque<Node*> openList_;
    NodeHashTable closedSet_;
    Node* result_ = nullptr;
};

}  // namespace pathfinding
