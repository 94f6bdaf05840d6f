#include "planner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace pathfinding {

namespace {

float ClampWeight(float weight) {
    // Written so that a NaN weight comes out as 0.
    return std::max(0.0f, std::min(weight, 1.0f));
}

// A grid value as a cell cost, or kBlocked. Values that are not finite as a float
// (NaN, infinities and doubles beyond the float range) are blocked: an infinite
// maximum would make every cost 1 and the infinite cell NaN, and NaN costs let two
// cells reopen each other forever.
float CellCostOf(double value) {
    if (!(value > 0.0) || value > std::numeric_limits<float>::max()) return Planner::kBlocked;
    float cost = static_cast<float>(value);
    return cost > 0.0f ? cost : Planner::kBlocked;
}

}  // namespace

Planner::~Planner() {
    Planner::Cleanup();
}

bool Planner::Setup(const PlannerParameters& parameters) {
    const PlannerParameters& p = parameters;
    if (p.startX < 0 || p.startX >= p.width || p.goalX < 0 || p.goalX >= p.width) return false;
    if (p.startY < 0 || p.startY >= p.height || p.goalY < 0 || p.goalY >= p.height) return false;
    if (p.startX == p.goalX && p.startY == p.goalY) return false;
    if (p.grid == nullptr) return false;
    // Pool and open list sizes are 32-bit counts, and so must be one per cell.
    int64_t cellCount = int64_t{p.width} * p.height;
    if (cellCount > std::numeric_limits<int32_t>::max()) return false;

    Cleanup();
    costMap_.reset();
    parameters_ = PlannerParameters();
    searchCount_ = 0;
    expandedCount_ = 0;

    costMap_.reset(new (std::nothrow) float[static_cast<size_t>(cellCount)]);
    if (!costMap_) return false;
    float maximum = 0.0f;
    for (int64_t i = 0; i < cellCount; ++i) {
        float cost = CellCostOf(p.grid[i]);
        costMap_[i] = cost;
        if (cost > maximum) maximum = cost;
    }
    if (maximum > 0.0f) {
        for (int64_t i = 0; i < cellCount; ++i) {
            if (costMap_[i] > 0.0f) costMap_[i] = costMap_[i] / maximum + 1.0f;
        }
    }

    int32_t cells = static_cast<int32_t>(cellCount);
    bool ready = factory_.Init(p.nodePoolSize != 0 ? p.nodePoolSize : cells) &&
                 openList_.Init(p.openListSize != 0 ? p.openListSize : cells) &&
                 closedSet_.Init(p.hashBits);
    if (!ready) {
        costMap_.reset();
        return false;
    }

    parameters_ = p;
    parameters_.weight = ClampWeight(p.weight);
    result_ = nullptr;
    done_ = true;
    return true;
}

void Planner::Reset() {
    done_ = false;
    searchCount_ = 0;
    expandedCount_ = 0;
    result_ = nullptr;
}

void Planner::Cleanup() {
    while (!openList_.Empty()) {
        if (openList_.PopBack() != nullptr) factory_.Release();
    }
    openList_.Clear();
    closedSet_.ReleaseAll(factory_);
    result_ = nullptr;
    done_ = true;
}

float Planner::PathCost() const {
    return result_ != nullptr ? result_->g : -1.0f;
}

int32_t Planner::PathLength() const {
    int32_t length = 0;
    for (const Node* node = result_; node != nullptr; node = node->parent) ++length;
    return length;
}

}  // namespace pathfinding
