/*
 * Tests the A* planner and the three parts it is built from: the fixed-capacity ring deque, the
 * chained hash table of nodes, and the node pool. The planner tests follow the call order the
 * planner needs: Setup checks and stores the parameters, Reset seeds the open list with the start,
 * Search runs once until it finishes, and Cleanup drops the result and empties the lists. The
 * deque is checked against std::deque with random operations. The table and pool tests pin down
 * bucket sharing, duplicate inserts, Find followed by RemoveFound, and what happens when the pool
 * runs out or is released too often.
 */
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "grid_text.h"
#include "path/astar_planner.h"

namespace {

using pathfinding::AStarPlanner;
using pathfinding::FixedDeque;
using pathfinding::Node;
using pathfinding::NodeFactory;
using pathfinding::NodeHashTable;
using pathfinding::PlannerParameters;

// Width comes from size1 and height from size2, so x indexes the first dimension. The parameters
// point at the array's data and copy none of it, so the grid must outlive every Setup and Search
// that uses them.
PlannerParameters ParametersFor(RtArray<double>& grid, Cell start, Cell goal) {
    PlannerParameters p;
    p.startX = start.first;
    p.startY = start.second;
    p.goalX = goal.first;
    p.goalY = goal.second;
    p.diagonalCost = true;
    p.hashBits = 8;
    p.weight = 0.5f;
    p.width = grid.size1;
    p.height = grid.size2;
    p.grid = grid.data;
    return p;
}

// Follows parent links from the goal node back to the start and inserts each cell at the front, so
// the cells run from start to goal. The vector is empty when there is no result.
std::vector<Cell> PathOf(const AStarPlanner& planner) {
    std::vector<Cell> cells;
    for (const Node* node = planner.Result(); node != nullptr; node = node->parent) {
        cells.insert(cells.begin(), {node->x, node->y});
    }
    return cells;
}

// The largest value is 4, and each positive value v becomes v / 4 + 1. For example, 2 becomes 1.5,
// 4 becomes 2.0 and 1 becomes 1.25. Zero and negative values become -1, which marks a wall.
TEST(Planner, CostsAreScaledIntoOneToTwo) {
    RtArray<double> grid;
    grid.Dimension(6, 1);
    const double values[] = {2, 4, 0, -3, 1, 1e-60};
    for (int x = 0; x < 6; ++x) grid.At(x, 0) = values[x];
    AStarPlanner planner;
    ASSERT_TRUE(planner.Setup(ParametersFor(grid, {0, 0}, {1, 0})));
    // The last value is positive as a double but 0 as a float: a wall.
    const float expected[] = {1.5f, 2.0f, -1.0f, -1.0f, 1.25f, -1.0f};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(planner.CellCost(x, 0), expected[x]) << x;
}

// A cell of value 1 on an all-ones grid holds the maximum and scales to 1 / 1 + 1 = 2. So k
// straight steps cost 2k, and the path holds k + 1 cells.
TEST(Planner, StraightStepsOnOnesCostTwoEach) {
    RtArray<double> grid = GridFromText({"......"});
    for (int k = 1; k <= 5; ++k) {
        AStarPlanner planner;
        ASSERT_TRUE(planner.Setup(ParametersFor(grid, {0, 0}, {k, 0})));
        planner.Reset();
        ASSERT_TRUE(planner.Search());
        EXPECT_EQ(planner.PathCost(), 2.0f * k);
        EXPECT_EQ(planner.PathLength(), k + 1);
    }
}

TEST(Planner, DiagonalMovesWhenAsked) {
    RtArray<double> grid = GridFromText({"...", "...", "..."});
    const struct {
        bool diagonalCost;
        float cost;
    } cases[] = {
        {true, 2.0f * AStarPlanner::kDiagonalFactor + 2.0f * AStarPlanner::kDiagonalFactor},
        {false, 4.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.diagonalCost);
        PlannerParameters p = ParametersFor(grid, {0, 0}, {2, 2});
        p.diagonalMoves = true;
        p.diagonalCost = c.diagonalCost;
        p.weight = 0.0f;
        AStarPlanner planner;
        ASSERT_TRUE(planner.Setup(p));
        planner.Reset();
        ASSERT_TRUE(planner.Search());
        EXPECT_EQ(PathOf(planner), (std::vector<Cell>{{0, 0}, {1, 1}, {2, 2}}));
        EXPECT_EQ(planner.PathCost(), c.cost);
    }
}

// Each case breaks one precondition. Setup must refuse it, and Search must then refuse too even
// after Reset, so a refused Setup leaves nothing to search.
TEST(Planner, SetupRejectsWhatCannotBeSearched) {
    RtArray<double> grid = GridFromText({"...", "..."});
    const struct {
        const char* name;
        void (*change)(PlannerParameters&);
    } cases[] = {
        {"start equals goal", [](PlannerParameters& p) {
             p.goalX = p.startX;
             p.goalY = p.startY;
         }},
        {"start outside", [](PlannerParameters& p) { p.startX = -1; }},
        {"goal outside", [](PlannerParameters& p) { p.goalY = 2; }},
        {"no grid", [](PlannerParameters& p) { p.grid = nullptr; }},
        {"no width", [](PlannerParameters& p) { p.width = 0; }},
        {"negative pool", [](PlannerParameters& p) { p.nodePoolSize = -4; }},
        {"negative open list", [](PlannerParameters& p) { p.openListSize = -4; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlannerParameters p = ParametersFor(grid, {0, 0}, {2, 1});
        c.change(p);
        AStarPlanner planner;
        EXPECT_FALSE(planner.Setup(p));
        planner.Reset();
        EXPECT_FALSE(planner.Search());
    }
}

TEST(Planner, SearchRunsOncePerReset) {
    RtArray<double> grid = GridFromText({"...", "..."});
    AStarPlanner planner;
    ASSERT_TRUE(planner.Setup(ParametersFor(grid, {0, 0}, {2, 1})));
    // Right after Setup the planner reports Done and Search refuses to run; only Reset makes it
    // ready.
    EXPECT_TRUE(planner.Done());
    EXPECT_FALSE(planner.Search());  // not reset yet
    planner.Reset();
    EXPECT_FALSE(planner.Done());
    // Reset puts just the start node into the open list.
    EXPECT_EQ(planner.OpenCount(), 1);
    ASSERT_TRUE(planner.Search());
    EXPECT_TRUE(planner.Done());
    EXPECT_EQ(planner.SearchCount(), 1);
    EXPECT_FALSE(planner.Search());  // finished
    // Going from (0, 0) to (2, 1) takes three steps, so the path holds four cells.
    EXPECT_EQ(planner.PathLength(), 4);

    planner.Cleanup();
    EXPECT_EQ(planner.Result(), nullptr);
    // With no result, PathCost reports -1.
    EXPECT_EQ(planner.PathCost(), -1.0f);
    EXPECT_EQ(planner.OpenCount(), 0);
    EXPECT_EQ(planner.ClosedCount(), 0);
}

// Exactly enough nodes for the path: a second search after Reset only succeeds when
// the first one gave every node back.
TEST(Planner, NodesGoBackForTheNextSearch) {
    RtArray<double> grid = GridFromText({"..."});
    PlannerParameters p = ParametersFor(grid, {0, 0}, {2, 0});
    // The one-row path uses three cells, so three nodes are just enough. Any node kept back from
    // an earlier round would make a later round fail.
    p.nodePoolSize = 3;
    AStarPlanner planner;
    ASSERT_TRUE(planner.Setup(p));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        planner.Reset();
        ASSERT_TRUE(planner.Search());
        EXPECT_EQ(PathOf(planner), (std::vector<Cell>{{0, 0}, {1, 0}, {2, 0}}));
    }
}

// The goal (4, 2) needs a five-cell path at least, so a pool of four nodes cannot reach it. An
// open list of two cannot hold the neighbours of an expanded cell. Each case leaves the other
// limit at 0.
TEST(Planner, RunningOutOfNodesOrOpenListFailsTheSearch) {
    RtArray<double> grid = GridFromText({".....", ".....", "....."});
    const struct {
        const char* name;
        int32_t nodePoolSize;
        int32_t openListSize;
    } cases[] = {
        {"node pool", 4, 0},
        {"open list", 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlannerParameters p = ParametersFor(grid, {0, 0}, {4, 2});
        p.nodePoolSize = c.nodePoolSize;
        p.openListSize = c.openListSize;
        AStarPlanner planner;
        ASSERT_TRUE(planner.Setup(p));
        // The second round shows that a search that ran out still finishes and reports Done, and
        // that Reset after it gives the same failure again.
        for (int round = 0; round < 2; ++round) {
            planner.Reset();
            EXPECT_FALSE(planner.Search());
            EXPECT_TRUE(planner.Done());
            EXPECT_EQ(planner.Result(), nullptr);
        }
        planner.Cleanup();
        EXPECT_EQ(planner.OpenCount(), 0);
        EXPECT_EQ(planner.ClosedCount(), 0);
    }
}

// Against std::deque with random operations; small capacities wrap and fill often,
// larger ones move long runs that the wrap splits.
TEST(FixedDeque, BehavesAsADequeAcrossTheWrap) {
    // A fixed seed makes every run replay the same operations.
    std::mt19937 random(7);
    for (int capacity : {1, 2, 7, 64}) {
        SCOPED_TRACE(capacity);
        FixedDeque<int> ring;
        ASSERT_TRUE(ring.Init(capacity));
        std::deque<int> model;
        for (int step = 0; step < 20000; ++step) {
            int value = step;
            int size = static_cast<int>(model.size());
            // Both pushes and Insert must return false once the ring is full, leaving it
            // unchanged.
            bool room = size < capacity;
            // Leaning towards inserts keeps the larger deques well filled.
            switch (random() % 8) {
                case 0:
                    ASSERT_EQ(ring.PushBack(value), room);
                    if (room) model.push_back(value);
                    break;
                case 1:
                    ASSERT_EQ(ring.PushFront(value), room);
                    if (room) model.push_front(value);
                    break;
                case 2:
                    // Popping from an empty ring must return 0 and change nothing.
                    ASSERT_EQ(ring.PopBack(), size > 0 ? model.back() : 0);
                    if (size > 0) model.pop_back();
                    break;
                case 3:
                    ASSERT_EQ(ring.PopFront(), size > 0 ? model.front() : 0);
                    if (size > 0) model.pop_front();
                    break;
                case 4:
                case 5:
                case 6: {
                    // Positions run from -1 to size, for example -1 to 3 when size is 3. This
                    // covers one index below the range and the append position at the end. Insert
                    // accepts 0 to size, while Remove rejects size.
                    int position = static_cast<int>(random() % (size + 2)) - 1;
                    bool fits = room && position >= 0 && position <= size;
                    ASSERT_EQ(ring.Insert(position, value), fits);
                    if (fits) model.insert(model.begin() + position, value);
                    break;
                }
                case 7: {
                    int position = static_cast<int>(random() % (size + 2)) - 1;
                    bool inside = position >= 0 && position < size;
                    ASSERT_EQ(ring.Remove(position), inside);
                    if (inside) model.erase(model.begin() + position);
                    break;
                }
            }
            ASSERT_EQ(ring.Size(), static_cast<int>(model.size()));
            ASSERT_EQ(ring.Empty(), model.empty());
            // Full must hold at exactly the capacity, not only above it.
            ASSERT_EQ(ring.Full(), static_cast<int>(model.size()) == capacity);
            for (int i = 0; i < ring.Size(); ++i) ASSERT_EQ(ring[i], model[i]) << "step " << step;
        }
        ring.Clear();
        EXPECT_TRUE(ring.Empty());
    }
    // Init(0) fails, and a ring that was never given storage must refuse every insert.
    FixedDeque<int> none;
    EXPECT_FALSE(none.Init(0));
    EXPECT_FALSE(none.PushBack(1));
    EXPECT_FALSE(none.Insert(0, 1));
}

TEST(NodeHashTable, ChainsCellsThatShareABucket) {
    NodeFactory factory;
    ASSERT_TRUE(factory.Init(8));
    NodeHashTable table;
    // Two bits give four buckets, built from the low bit of x and the low bit of y. Every cell
    // with both coordinates even lands in bucket 0, and (1, 1) lands in bucket 3.
    ASSERT_TRUE(table.Init(3));  // rounded down to 2 bits: one bit of x, one of y
    EXPECT_EQ(table.Bits(), 2);
    // (0, 0), (2, 0), (0, 2) and (4, 4) share bucket 0; (1, 1) has bucket 3.
    const Cell cells[] = {{0, 0}, {2, 0}, {0, 2}, {4, 4}, {1, 1}};
    std::vector<Node*> nodes;
    for (Cell c : cells) {
        nodes.push_back(factory.Allocate(nullptr, c.first, c.second, 0, 0));
        table.Insert(nodes.back());
    }
    // Inserting a node that is already chained must leave the count at five, not six.
    table.Insert(nodes[1]);  // already chained: not again
    EXPECT_EQ(table.Count(), 5);
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(table.Find(cells[i].first, cells[i].second), nodes[i]);
    }
    EXPECT_EQ(table.Find(6, 6), nullptr);
    // A Find that misses leaves nothing pending, so the following RemoveFound is a no-op.
    table.RemoveFound();  // found nothing: removes nothing
    EXPECT_EQ(table.Count(), 5);

    // Unlinking from the middle of a chain keeps the rest of it.
    ASSERT_EQ(table.Find(0, 2), nodes[2]);
    table.RemoveFound();
    EXPECT_EQ(table.Find(0, 2), nullptr);
    EXPECT_EQ(table.Find(0, 0), nodes[0]);
    EXPECT_EQ(table.Find(4, 4), nodes[3]);
    EXPECT_EQ(table.Count(), 4);

    // An insert between Find and RemoveFound must not unlink the new head instead.
    ASSERT_EQ(table.Find(4, 4), nodes[3]);
    table.Insert(nodes[2]);
    table.RemoveFound();
    EXPECT_EQ(table.Find(0, 2), nodes[2]);
    // The count goes 4, then 5 after the insert, and stays 5. So the insert cancelled the pending
    // removal: RemoveFound unlinked neither (4, 4) nor the new chain head.
    EXPECT_EQ(table.Count(), 5);

    EXPECT_EQ(factory.Used(), 5);
    // ReleaseAll hands every chained node back to the factory and empties every bucket.
    table.ReleaseAll(factory);
    EXPECT_EQ(factory.Used(), 0);
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(table.Find(0, 0), nullptr);
}

TEST(NodeHashTable, BitsAreLimitedAndEven) {
    const struct {
        int32_t bits;
        int32_t expected;
    } cases[] = {{8, 8}, {7, 6}, {24, 24}, {31, 24}, {1, 0}, {-3, 0}};
    for (const auto& c : cases) {
        NodeHashTable table;
        ASSERT_TRUE(table.Init(c.bits));
        EXPECT_EQ(table.Bits(), c.expected) << c.bits;
    }
}

// The factory hands out at most its capacity, and nothing at all before a successful Init. Each
// Release returns one node. Extra Releases leave Used at 0 instead of going negative.
TEST(NodeFactory, HandsOutItsCapacityOnly) {
    NodeFactory factory;
    EXPECT_FALSE(factory.Init(0));
    EXPECT_EQ(factory.Allocate(nullptr, 0, 0, 0, 0), nullptr);
    ASSERT_TRUE(factory.Init(2));
    Node* first = factory.Allocate(nullptr, 1, 2, 3, 4);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->x, 1);
    EXPECT_EQ(first->y, 2);
    EXPECT_EQ(first->g, 3);
    EXPECT_EQ(first->f, 4);
    EXPECT_NE(factory.Allocate(first, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(factory.Allocate(nullptr, 0, 0, 0, 0), nullptr);
    factory.Release();
    EXPECT_NE(factory.Allocate(nullptr, 0, 0, 0, 0), nullptr);
    for (int i = 0; i < 5; ++i) factory.Release();
    EXPECT_EQ(factory.Used(), 0);
    EXPECT_FALSE(factory.Init(-1));  // a failed Init keeps the pool
    EXPECT_EQ(factory.Capacity(), 2);
}

}  // namespace
