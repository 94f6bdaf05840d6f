// EngineArray: the 3D engine's growable array (pointer, count, capacity, growth step,
// minimum capacity). Storage grows when count + 1 reaches the capacity: to the minimum
// when that is larger than the count needed, otherwise to the next multiple of the step
// above it. Elements are moved into the new block and the old block is freed.
//
// Growth never throws: a block that cannot be had leaves the array as it was and the
// adding call answers false, so the mesh readers can report "# malloc error".
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

template <class T>
class EngineArray {
public:
    static constexpr int32_t kDefaultStep = 128;
    static constexpr int32_t kDefaultMinimum = 512;
    // No array holds more elements than this; asking for more fails like a short block.
    static constexpr int64_t kMaxCount = (int64_t{1} << 31) / 2;

    explicit EngineArray(int32_t step = kDefaultStep, int32_t minimum = kDefaultMinimum)
        : step_(step > 0 ? step : 1), minimum_(minimum > 0 ? minimum : 0) {}
    ~EngineArray() { Free(); }

    EngineArray(const EngineArray&) = delete;
    EngineArray& operator=(const EngineArray&) = delete;
    EngineArray(EngineArray&& other) noexcept { TakeFrom(other); }
    EngineArray& operator=(EngineArray&& other) noexcept {
        if (this != &other) {
            Free();
            TakeFrom(other);
        }
        return *this;
    }

    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    bool Empty() const { return count_ == 0; }
    T* Data() { return data_; }
    const T* Data() const { return data_; }
    T* begin() { return data_; }
    T* end() { return data_ + count_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + count_; }

    T& operator[](int32_t index) {
        assert(index >= 0 && index < count_ && "EngineArray index out of range");
        return data_[index];
    }
    const T& operator[](int32_t index) const {
        assert(index >= 0 && index < count_ && "EngineArray index out of range");
        return data_[index];
    }

    // Makes room for needed elements by the growth rule; false when the block cannot
    // be had (the array is unchanged then).
    bool Reserve(int64_t needed) {
        if (needed < capacity_) return true;
        if (needed < 0 || needed > kMaxCount) return false;
        int64_t grown = minimum_ > needed ? minimum_ : int64_t{step_} * (needed / step_ + 1);
        if (grown > kMaxCount) grown = kMaxCount;
        if (grown <= needed) return false;
        return MoveInto(grown);
    }

    // Makes room for exactly count elements when there is less, so a reader that knows
    // its count allocates no more than it needs; adding beyond it grows by the rule.
    bool ReserveExactly(int64_t count) {
        if (count < 0 || count >= kMaxCount) return false;
        if (count < capacity_) return true;
        return MoveInto(count + 1);  // Add grows once count + 1 reaches the capacity
    }

    bool Add(T value) {
        if (!Reserve(int64_t{count_} + 1)) return false;
        new (data_ + count_) T(std::move(value));
        ++count_;
        return true;
    }
    // Appends a default element; null when there is no room.
    T* AddDefault() {
        if (!Reserve(int64_t{count_} + 1)) return nullptr;
        T* element = new (data_ + count_) T();
        ++count_;
        return element;
    }
    // New elements are default-made; a shorter count destroys the ones past it.
    bool Resize(int64_t count) {
        if (count < 0) return false;
        while (count_ > count) data_[--count_].~T();
        if (count > count_ && !Reserve(count)) return false;
        while (count_ < count) new (data_ + count_++) T();
        return true;
    }
    // Replaces the contents with a copy of other's elements.
    bool CopyFrom(const EngineArray& other) {
        static_assert(std::is_trivially_copyable_v<T>, "CopyFrom copies bytes");
        if (this == &other) return true;
        Clear();
        if (other.count_ == 0) return true;
        if (!Reserve(other.count_)) return false;
        std::memcpy(static_cast<void*>(data_), other.data_, static_cast<size_t>(other.count_) * sizeof(T));
        count_ = other.count_;
        return true;
    }
    // Empties the array and gives its block back.
    void Clear() { Free(); }

private:
    // Moves the elements into a new block of size elements; false when it cannot be had.
    bool MoveInto(int64_t size) {
        T* block = static_cast<T*>(::operator new(static_cast<size_t>(size) * sizeof(T), std::nothrow));
        if (block == nullptr) return false;
        for (int32_t i = 0; i < count_; ++i) {
            new (block + i) T(std::move(data_[i]));
            data_[i].~T();
        }
        ::operator delete(data_);
        data_ = block;
        capacity_ = static_cast<int32_t>(size);
        return true;
    }

    void Free() {
        while (count_ > 0) data_[--count_].~T();
        ::operator delete(data_);
        data_ = nullptr;
        capacity_ = 0;
    }
    void TakeFrom(EngineArray& other) {
        data_ = other.data_;
        count_ = other.count_;
        capacity_ = other.capacity_;
        step_ = other.step_;
        minimum_ = other.minimum_;
        other.data_ = nullptr;
        other.count_ = 0;
        other.capacity_ = 0;
    }

    T* data_ = nullptr;
    int32_t count_ = 0;
    int32_t capacity_ = 0;
    int32_t step_ = kDefaultStep;
    int32_t minimum_ = kDefaultMinimum;
};
