// Search nodes and the pool a search takes them from.
#pragma once

#include <cstdint>
#include <memory>

namespace pathfinding {

// One cell reached by a search. Every cell has at most one node at a time: in the open
// list, in the closed set, or the one being expanded.
struct Node {
    Node* parent;  // null for the start cell
    int32_t x;
    int32_t y;
    float f;       // sort key of the open list
    float g;       // cost from the start
    Node* next;    // chain link inside the closed set's bucket
};

// A pool of nodes allocated once per set-up. Nodes go back by count only, because a
// search returns all of its nodes together.
class NodeFactory {
public:
    NodeFactory() = default;
    NodeFactory(const NodeFactory&) = delete;
    NodeFactory& operator=(const NodeFactory&) = delete;
    virtual ~NodeFactory() = default;

    // Replaces the pool with one of capacity nodes. Capacity 0 or less changes nothing
    // and fails; so does a pool that cannot be allocated (the old one is gone then).
    bool Init(int32_t capacity);
    // The next free node with its fields set, or null when the pool is used up.
    Node* Allocate(Node* parent, int32_t x, int32_t y, float g, float f);
    // Gives one node back; the used count never drops below 0.
    void Release();

    int32_t Capacity() const { return capacity_; }
    int32_t Used() const { return used_; }

private:
    std::unique_ptr<Node[]> nodes_;
    int32_t capacity_ = 0;
    int32_t used_ = 0;
};

}  // namespace pathfinding
