// A* over a grid of cell costs.
//
// The open list is kept sorted by f, largest at the front, so the best node is popped
// from the back. A node goes in front of every node with an equal or smaller f, which
// makes the node that was inserted first among equal f the first one taken. That tie
// order decides between paths of equal cost, and programs see the path, so every
// lookup here must find the very node the plain rules would find:
//  - a cell has at most one node, and cellPlaces_ says whether it is open or closed;
//  - an open node's position is found by binary search over f and a walk through the
//    run of equal f, instead of scanning the whole open list for the cell.
// Neither changes which node is found, only how fast.
#include "astar_planner.h"

#include <cstdlib>
#include <new>

namespace pathfinding {

namespace {

struct Step {
    int32_t dx;
    int32_t dy;
    bool diagonal;
};

// The order neighbours are visited in; it decides the order of equal-f insertions.
constexpr Step kSteps[8] = {
    {-1, -1, true}, {0, -1, false}, {1, -1, true}, {1, 0, false},
    {-1, 0, false}, {-1, 1, true},  {0, 1, false}, {1, 1, true},
};

}  // namespace

AStarPlanner::~AStarPlanner() {
    Cleanup();
}

void AStarPlanner::Reset() {
    Cleanup();
    Planner::Reset();
    ready_ = false;
    if (!costMap_) return;

    size_t cells = CellCount();
    if (cellIndexSize_ != cells) {
        cellNodes_.reset(new (std::nothrow) Node*[cells]);
        cellPlaces_.reset(new (std::nothrow) Place[cells]);
        cellIndexSize_ = cellNodes_ && cellPlaces_ ? cells : 0;
        if (cellIndexSize_ == 0) return;
    }
    for (size_t i = 0; i < cells; ++i) cellPlaces_[i] = Place::kNone;

    const PlannerParameters& p = parameters_;
    Node* start = factory_.Allocate(nullptr, p.startX, p.startY, 0.0f, 0.0f);
    if (start == nullptr) return;
    if (!openList_.PushBack(start)) {
        factory_.Release();
        return;
    }
    size_t startCell = CellIndex(p.startX, p.startY);
    cellNodes_[startCell] = start;
    cellPlaces_[startCell] = Place::kOpen;
    ready_ = true;
}

// Binary search for the first position whose f is <= f: in front of every node with an
// equal or smaller f.
int32_t AStarPlanner::FirstPositionNotAbove(float f) const {
    int32_t lo = 0;
    int32_t hi = openList_.Size();
    while (lo < hi) {
        int32_t mid = (lo + hi) / 2;
        if (openList_[mid]->f <= f) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

bool AStarPlanner::InsertOpen(Node* node) { return openList_.Insert(FirstPositionNotAbove(node->f), node); }

// The node's position in the open list. The list is sorted by f, so the node lies in
// the run of nodes whose f equals its own; the run starts where it would be inserted.
int32_t AStarPlanner::OpenPosition(const Node* node) const {
    int32_t lo = FirstPositionNotAbove(node->f);
    int32_t size = openList_.Size();
    for (int32_t i = lo; i < size; ++i) {
        if (openList_[i] == node) return i;
    }
    return -1;
}

// The node pool or the open list ran out: the search ends without a result. The node
// being expanded goes into the closed set so that Cleanup gives it back.
bool AStarPlanner::Fail(Node* expanding) {
    closedSet_.InsertNew(expanding);
    cellPlaces_[CellIndex(expanding->x, expanding->y)] = Place::kClosed;
    result_ = nullptr;
    done_ = true;
    ready_ = false;
    return false;
}

bool AStarPlanner::Search() {
    if (done_ || !ready_) return false;
    ++searchCount_;
    const PlannerParameters& p = parameters_;
    const float weight = p.weight;
    const float diagonalFactor = p.diagonalCost ? kDiagonalFactor : 1.0f;

    for (;;) {
        if (openList_.Empty()) {
            done_ = true;
            ready_ = false;
            return true;
        }
        Node* n = openList_.PopBack();
        ++expandedCount_;
        if (n->x == p.goalX && n->y == p.goalY) {
            closedSet_.InsertNew(n);
            cellPlaces_[CellIndex(n->x, n->y)] = Place::kClosed;
            result_ = n;
            done_ = true;
            ready_ = false;
            return true;
        }

        for (const Step& step : kSteps) {
            if (step.diagonal && !p.diagonalMoves) continue;
            int32_t x = n->x + step.dx;
            int32_t y = n->y + step.dy;
            if (x < 0 || x >= p.width || y < 0 || y >= p.height) continue;
            size_t cell = CellIndex(x, y);
            float cost = costMap_[cell];
            if (cost == kBlocked) continue;

            float g = step.diagonal ? cost * diagonalFactor + n->g : cost + n->g;
            float h = static_cast<float>(std::abs(p.goalX - x) + std::abs(p.goalY - y));
            float f = (h - g) * weight + g;

            Node* m = cellNodes_[cell];
            switch (cellPlaces_[cell]) {
                case Place::kClosed:
                    if (m->g <= g) break;
                    closedSet_.Find(x, y);
                    closedSet_.RemoveFound();
                    m->parent = n;
                    m->g = g;
                    m->f = f;
                    if (!InsertOpen(m)) {
                        closedSet_.InsertNew(m);
                        return Fail(n);
                    }
                    cellPlaces_[cell] = Place::kOpen;
                    break;
                case Place::kOpen:
                    if (m->g <= g) break;
                    // Taken out before f changes: its position is found by its old f.
                    openList_.Remove(OpenPosition(m));
                    m->parent = n;
                    m->g = g;
                    m->f = f;
                    InsertOpen(m);  // cannot fail: its own place was just freed
                    break;
                case Place::kNone:
                    m = factory_.Allocate(n, x, y, g, f);
                    if (m == nullptr) return Fail(n);
                    if (!InsertOpen(m)) {
                        factory_.Release();
                        return Fail(n);
                    }
                    cellNodes_[cell] = m;
                    cellPlaces_[cell] = Place::kOpen;
                    break;
            }
        }
        closedSet_.InsertNew(n);
        cellPlaces_[CellIndex(n->x, n->y)] = Place::kClosed;
    }
}

}  // namespace pathfinding
