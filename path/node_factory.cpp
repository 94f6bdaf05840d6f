#include "node.h"

#include <new>

namespace pathfinding {

bool NodeFactory::Init(int32_t capacity) {
    if (capacity <= 0) return false;
    nodes_.reset();
    used_ = 0;
    // Left uninitialised: a node's fields are all set when it is handed out, and a
    // large pool then costs nothing for the cells a search never reaches.
    nodes_.reset(new (std::nothrow) Node[static_cast<size_t>(capacity)]);
    capacity_ = nodes_ ? capacity : 0;
    return nodes_ != nullptr;
}

Node* NodeFactory::Allocate(Node* parent, int32_t x, int32_t y, float g, float f) {
    if (used_ >= capacity_) return nullptr;
    Node* node = &nodes_[used_++];
    node->parent = parent;
    node->x = x;
    node->y = y;
    node->f = f;
    node->g = g;
    node->next = nullptr;
    return node;
}

void NodeFactory::Release() {
    if (used_ > 0) --used_;
}

}  // namespace pathfinding
