// The closed set: nodes chained through their next field in 2^B buckets.
#pragma once

#include <cstdint>
#include <memory>

#include "node.h"

namespace pathfinding {

class NodeHashTable {
public:
    NodeHashTable() = default;
    NodeHashTable(const NodeHashTable&) = delete;
    NodeHashTable& operator=(const NodeHashTable&) = delete;
    virtual ~NodeHashTable() = default;

    // A fresh, empty table of 2^B buckets, B = bits limited to 0 ... 24 and rounded down
    // to an even number. Fails only when the buckets cannot be allocated.
    bool Init(int32_t bits);
    // Puts node at the head of its bucket unless it is already chained there.
    void Insert(Node* node);
    // Same, for a caller that knows the node is not in the table (no chain walk).
    void InsertNew(Node* node);
    // The node of cell (x, y) or null; remembers where it was linked for RemoveFound.
    Node* Find(int32_t x, int32_t y);
    // Unlinks the node the last Find returned; does nothing when that found nothing.
    void RemoveFound();
    int32_t Count() const { return count_; }
    // Gives every chained node back to factory and empties the buckets.
    void ReleaseAll(NodeFactory& factory);

    int32_t Bits() const { return bits_; }

private:
    Node** BucketOf(int32_t x, int32_t y) const;

    std::unique_ptr<Node*[]> buckets_;
    int32_t bits_ = 0;
    uint32_t halfMask_ = 0;
    Node** foundLink_ = nullptr;  // the link that pointed at foundNode_
    Node* foundNode_ = nullptr;
    int32_t count_ = 0;  // chained nodes, so releasing them all need not walk the chains
};

}  // namespace pathfinding
