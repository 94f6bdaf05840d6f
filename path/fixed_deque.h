// A ring buffer of fixed capacity with positional insert and remove: the open list.
//
// Element i lies at (head + i) wrapped at the capacity. Insert and remove shift
// whichever side of the position is shorter, so the sorted open list pays for the
// smaller half only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

namespace pathfinding {

template <class T>
class FixedDeque {
public:
    FixedDeque() = default;
    FixedDeque(const FixedDeque&) = delete;
    FixedDeque& operator=(const FixedDeque&) = delete;
    virtual ~FixedDeque() = default;

    // A fresh, empty deque of capacity elements; fails for capacity 0 or less or when
    // the buffer cannot be allocated (the deque then holds nothing).
    bool Init(int32_t capacity) {
        buffer_.reset();
        capacity_ = 0;
        Clear();
        if (capacity <= 0) return false;
        buffer_.reset(new (std::nothrow) T[static_cast<size_t>(capacity)]);
        if (!buffer_) return false;
        capacity_ = capacity;
        return true;
    }

    int32_t Capacity() const { return capacity_; }
    bool Empty() const { return empty_; }
    bool Full() const { return Size() == capacity_; }
    int32_t Size() const {
        if (empty_) return 0;
        return tail_ > head_ ? tail_ - head_ : capacity_ - head_ + tail_;
    }

    // Element i counted from the front; i must lie in 0 ... Size() - 1.
    T& operator[](int32_t i) { return buffer_[Wrap(head_ + i)]; }
    const T& operator[](int32_t i) const { return buffer_[Wrap(head_ + i)]; }
    T& Front() { return buffer_[head_]; }
    T& Back() { return buffer_[Wrap(tail_ + capacity_ - 1)]; }

    bool PushBack(const T& value) {
        if (Full()) return false;
        buffer_[tail_] = value;
        tail_ = Wrap(tail_ + 1);
        empty_ = false;
        return true;
    }
    bool PushFront(const T& value) {
        if (Full()) return false;
        head_ = Wrap(head_ + capacity_ - 1);
        buffer_[head_] = value;
        empty_ = false;
        return true;
    }
    // The element taken off, or T() when empty.
    T PopBack() {
        if (empty_) return T();
        tail_ = Wrap(tail_ + capacity_ - 1);
        empty_ = head_ == tail_;
        return buffer_[tail_];
    }
    T PopFront() {
        if (empty_) return T();
        T value = buffer_[head_];
        head_ = Wrap(head_ + 1);
        empty_ = head_ == tail_;
        return value;
    }

    // Puts value at position (0 ... Size()); fails when full or position is outside.
    bool Insert(int32_t position, const T& value) {
        int32_t size = Size();
        if (size == capacity_ || position < 0 || position > size) return false;
        if (position < size / 2) {
            head_ = Wrap(head_ + capacity_ - 1);
            MoveTowardsFront(1, position + 1);
        } else {
            tail_ = Wrap(tail_ + 1);
            MoveTowardsBack(position, size);
        }
        (*this)[position] = value;
        empty_ = false;
        return true;
    }
    // Takes the element at position (0 ... Size() - 1) out; fails when outside.
    bool Remove(int32_t position) {
        int32_t size = Size();
        if (position < 0 || position >= size) return false;
        if (position < size / 2) {
            MoveTowardsBack(0, position);
            head_ = Wrap(head_ + 1);
        } else {
            MoveTowardsFront(position + 1, size);
            tail_ = Wrap(tail_ + capacity_ - 1);
        }
        empty_ = size == 1;
        return true;
    }

    void Clear() {
        head_ = 0;
        tail_ = 0;
        empty_ = true;
    }

private:
    // Indices handed in are below twice the capacity.
    int32_t Wrap(int32_t index) const { return index >= capacity_ ? index - capacity_ : index; }

    // Moves the elements at positions [from, to) one place towards the back, in runs
    // that are contiguous in the buffer on both sides of the move.
    void MoveTowardsBack(int32_t from, int32_t to) {
        T* buffer = buffer_.get();
        while (to > from) {
            int32_t sourceLast = Wrap(head_ + to - 1);
            int32_t targetLast = Wrap(head_ + to);
            int32_t run = std::min({to - from, sourceLast + 1, targetLast + 1});
            std::copy_backward(buffer + sourceLast + 1 - run, buffer + sourceLast + 1,
                               buffer + targetLast + 1);
            to -= run;
        }
    }
    // Moves the elements at positions [from, to) one place towards the front; from >= 1.
    void MoveTowardsFront(int32_t from, int32_t to) {
        T* buffer = buffer_.get();
        while (from < to) {
            int32_t source = Wrap(head_ + from);
            int32_t target = Wrap(head_ + from - 1);
            int32_t run = std::min({to - from, capacity_ - source, capacity_ - target});
            std::copy(buffer + source, buffer + source + run, buffer + target);
            from += run;
        }
    }

    std::unique_ptr<T[]> buffer_;
    int32_t capacity_ = 0;
    int32_t head_ = 0;
    int32_t tail_ = 0;
    bool empty_ = true;
};

}  // namespace pathfinding
