// A* over the planner's cost map.
#pragma once

#include <cstdint>
#include <memory>

#include "planner.h"

namespace pathfinding {

class AStarPlanner : public Planner {
public:
    static constexpr float kDiagonalFactor = 1.4142137f;

    AStarPlanner() = default;
    ~AStarPlanner() override;

    // Returns every node of an earlier search, then puts the start node alone into the
    // open list.
    void Reset() override;
    bool Search() override;

private:
    // Where a cell's node is, so a neighbour is looked up without walking the open list
    // or a closed-set chain.
    enum class Place : uint8_t { kNone, kOpen, kClosed };

    int32_t FirstPositionNotAbove(float f) const;
    bool InsertOpen(Node* node);
    int32_t OpenPosition(const Node* node) const;
    bool Fail(Node* expanding);

    std::unique_ptr<Node*[]> cellNodes_;
    std::unique_ptr<Place[]> cellPlaces_;
    size_t cellIndexSize_ = 0;
    bool ready_ = false;
};

}  // namespace pathfinding
