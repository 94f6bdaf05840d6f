/*
 * Keeps the closed set as chains linked through each node's next field, bucketed by the low bits
 * of x and y. Find remembers the link that pointed at its node, so RemoveFound unlinks it without
 * walking the chain again. ReleaseAll returns nodes to the factory by count alone.
 */
#include "node_hash_table.h"

#include <algorithm>
#include <new>

namespace pathfinding {

bool NodeHashTable::Init(int32_t bits) {
    // Clamping and clearing the low bit keep the bucket count an even power of two, split equally
    // between x and y. For example, 9 becomes 8: 256 buckets and halfMask 15.
    bits = std::clamp(bits, 0, 24) & ~1;
    foundLink_ = nullptr;
    foundNode_ = nullptr;
    count_ = 0;
    buckets_.reset(new (std::nothrow) Node*[size_t{1} << bits]());
    if (!buckets_) {
        bits_ = 0;
        halfMask_ = 0;
        return false;
    }
    bits_ = bits;
    halfMask_ = (1u << (bits / 2)) - 1;
    return true;
}

// Low bits of x beside low bits of y: neighbouring cells land in different buckets.
Node** NodeHashTable::BucketOf(int32_t x, int32_t y) const {
    // With bits 8, cell (17, 2) goes to 1 | (2 << 4) = 33. With bits 0 the mask is 0, and every
    // node shares the single bucket.
    uint32_t index = (static_cast<uint32_t>(x) & halfMask_) |
                     ((static_cast<uint32_t>(y) & halfMask_) << (bits_ / 2));
    return &buckets_[index];
}

void NodeHashTable::Insert(Node* node) {
    if (!buckets_ || node == nullptr) return;
    Node** head = BucketOf(node->x, node->y);
    for (Node* chained = *head; chained != nullptr; chained = chained->next) {
        if (chained == node) return;
    }
    foundLink_ = nullptr;
    foundNode_ = nullptr;
    node->next = *head;
    *head = node;
    ++count_;
}

void NodeHashTable::InsertNew(Node* node) {
    if (!buckets_ || node == nullptr) return;
    Node** head = BucketOf(node->x, node->y);
    foundLink_ = nullptr;
    foundNode_ = nullptr;
    node->next = *head;
    *head = node;
    ++count_;
}

Node* NodeHashTable::Find(int32_t x, int32_t y) {
    foundLink_ = nullptr;
    foundNode_ = nullptr;
    if (!buckets_) return nullptr;
    // Walking links rather than nodes lets RemoveFound unlink a bucket head and a chain member the
    // same way.
    for (Node** link = BucketOf(x, y); *link != nullptr; link = &(*link)->next) {
        if ((*link)->x == x && (*link)->y == y) {
            foundLink_ = link;
            foundNode_ = *link;
            return foundNode_;
        }
    }
    return nullptr;
}

void NodeHashTable::RemoveFound() {
    // Every insert forgets what was found, so a remembered link still points at the node.
    if (foundLink_ == nullptr || *foundLink_ != foundNode_) return;
    *foundLink_ = foundNode_->next;
    foundNode_->next = nullptr;
    --count_;
    foundLink_ = nullptr;
    foundNode_ = nullptr;
}

void NodeHashTable::ReleaseAll(NodeFactory& factory) {
    foundLink_ = nullptr;
    foundNode_ = nullptr;
    for (; count_ > 0; --count_) factory.Release();
    if (buckets_) std::fill_n(buckets_.get(), size_t{1} << bits_, nullptr);
}

}  // namespace pathfinding
