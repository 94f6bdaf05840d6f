// The language's arrays: up to four dimensions, every element access checked.
//
// Elements are stored with index 1 varying fastest. Small number arrays (up to 8
// integers or 16 doubles of capacity) live in an inline buffer inside the record;
// everything else is a heap block. Capacity grows in steps of 8 elements (numbers) or
// 64 (records, strings, bytes) and a plain dimension never shrinks it. A failed check
// raises error 9, which ends the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "quendar/rt_string.h"
#include "quendar/runtime_errors.h"

namespace rt_detail {

// Storage rules of an element kind: capacity step and inline buffer size.
template <class T>
struct ArrayKind {
    static constexpr int32_t step = 64;
    static constexpr int32_t inlineCount = 0;
};
template <>
struct ArrayKind<int32_t> {
    static constexpr int32_t step = 8;
    static constexpr int32_t inlineCount = 8;
};
template <>
struct ArrayKind<double> {
    static constexpr int32_t step = 8;
    static constexpr int32_t inlineCount = 16;
};

template <class T, int32_t N>
struct InlineBuffer {
    alignas(T) unsigned char bytes[N * sizeof(T)];
    T* get() { return reinterpret_cast<T*>(bytes); }
};
template <class T>
struct InlineBuffer<T, 0> {
    T* get() { return nullptr; }
};

// Out of line so the inlined element check stays small. dimension is 1..4, or 0 when
// the array has no storage at all.
[[noreturn]] void RaiseOutOfBounds(int32_t dimension, int32_t index, int32_t size);
[[noreturn]] void RaiseOutOfMemory();
[[noreturn]] void RaiseAppendToMultiDim();

// Largest element count a dimension may ask for before it counts as out of memory.
constexpr int64_t kMaxElements = INT32_MAX - 64;

}  // namespace rt_detail

template <class T>
class RtArray {
    using Kind = rt_detail::ArrayKind<T>;
    static constexpr bool kPlainNumbers = std::is_arithmetic_v<T>;

public:
    T* data;
    [[no_unique_address]] rt_detail::InlineBuffer<T, Kind::inlineCount> inlineBuffer;
    int32_t stride1 = 0;
    int32_t stride12 = 0;
    int32_t stride123 = 0;
    int32_t size1 = 0;
    int32_t size2 = 0;
    int32_t size3 = 0;
    int32_t size4 = 0;
    int32_t dims = 0;
    int32_t capacity = 0;

    RtArray() { data = inlineBuffer.get(); }
    RtArray(const RtArray& other) : RtArray() { CopyFrom(other); }
    RtArray(RtArray&& other) noexcept : RtArray() { TakeFrom(other); }
    RtArray& operator=(const RtArray& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }
    RtArray& operator=(RtArray&& other) noexcept {
        if (this != &other) TakeFrom(other);
        return *this;
    }
    ~RtArray() { ReleaseStorage(); }

    // DIM: new sizes, every element fresh. d2..d4 are 0 when not given.
    void Dimension(int32_t d1, int32_t d2 = 0, int32_t d3 = 0, int32_t d4 = 0) {
        bool replace = false;
        if (d1 < 1) {
            d1 = 0;
            replace = true;
        }
        int32_t needed = NeededCapacity(ElementCount(d1, d2, d3, d4));
        if (capacity < needed || replace) {
            ReleaseStorage();
            Allocate(needed);
        }
        if (data == nullptr) rt_detail::RaiseOutOfMemory();
        ResetElements(0, capacity);
        SetShape(d1, d2, d3, d4);
    }

    // The element check, then the element. Only the first index wraps once from the end.
    T& At(int32_t i1, int32_t i2 = 0, int32_t i3 = 0, int32_t i4 = 0) {
        if (i1 < 0) i1 += size1;
        if ((i1 | i2 | i3 | i4) < 0 || data == nullptr) FailCheck(i1, i2, i3, i4);
        if (i1 >= size1) FailCheck(i1, i2, i3, i4);
        // A dimension that was not given only has index 0.
        if (i2 >= (size2 != 0 ? size2 : 1)) FailCheck(i1, i2, i3, i4);
        if (i3 >= (size3 != 0 ? size3 : 1)) FailCheck(i1, i2, i3, i4);
        if (i4 >= (size4 != 0 ? size4 : 1)) FailCheck(i1, i2, i3, i4);
        return data[i1 + static_cast<ptrdiff_t>(stride1) * i2 +
                    static_cast<ptrdiff_t>(stride12) * i3 +
                    static_cast<ptrdiff_t>(stride123) * i4];
    }
    T& operator()(int32_t i1, int32_t i2 = 0, int32_t i3 = 0, int32_t i4 = 0) {
        return At(i1, i2, i3, i4);
    }

    // REDIM: new sizes, keeping every element that lies inside both the old and new shape.
    void Redimension(int32_t d1, int32_t d2 = 0, int32_t d3 = 0, int32_t d4 = 0) {
        if (d1 < 1) {
            SetShape(0, 0, 0, 0);
            return;
        }
        int32_t needed = NeededCapacity(ElementCount(d1, d2, d3, d4));
        // A one-dimensional array that keeps its capacity changes in place: this is
        // what appending in a loop does, and it must not copy the whole array each time.
        if (data != nullptr && needed == capacity && size2 == 0 && size3 == 0 && size4 == 0 &&
            d2 == 0 && d3 == 0 && d4 == 0) {
            if (d1 > size1) ResetElements(size1 > 0 ? size1 : 0, d1);
            SetShape(d1, 0, 0, 0);
            return;
        }
        RtArray grown;
        grown.Dimension(d1, d2, d3, d4);
        int32_t n1 = Overlap(size1, d1), n2 = Overlap(size2, d2);
        int32_t n3 = Overlap(size3, d3), n4 = Overlap(size4, d4);
        if (size1 <= 0) n1 = 0;
        for (int32_t i4 = 0; i4 < n4; ++i4)
            for (int32_t i3 = 0; i3 < n3; ++i3)
                for (int32_t i2 = 0; i2 < n2; ++i2)
                    for (int32_t i1 = 0; i1 < n1; ++i1)
                        grown.At(i1, i2, i3, i4) = std::move(At(i1, i2, i3, i4));
        TakeFrom(grown);
    }

    // Grows a one-dimensional array by one element holding value; error 8 otherwise.
    void Append(const T& value) {
        if (size2 != 0) rt_detail::RaiseAppendToMultiDim();
        T copy = value;  // value may live inside this array
        Redimension(size1 + 1);
        At(size1 - 1) = std::move(copy);
    }

    // size1..size4 for d = 0..3, 0 for any other d.
    int32_t Size(int32_t d) const {
        switch (d) {
            case 0: return size1;
            case 1: return size2;
            case 2: return size3;
            case 3: return size4;
            default: return 0;
        }
    }

    // Forgets the shape but keeps the storage (used before refilling an array).
    void Empty() { SetShape(0, 0, 0, 0); }

    int32_t Count() const { return ElementCount(size1, size2, size3, size4); }

private:
    // Error 9, naming the first index that failed the check as the program wrote it
    // (i1 has been wrapped once when it was negative). Kept out of the inlined check.
    [[noreturn, gnu::cold, gnu::noinline]] void FailCheck(int32_t i1, int32_t i2, int32_t i3, int32_t i4) const {
        if (i1 < 0 || i1 >= size1) rt_detail::RaiseOutOfBounds(1, i1 < 0 ? i1 - size1 : i1, size1);
        const int32_t indices[3] = {i2, i3, i4}, sizes[3] = {size2, size3, size4};
        for (int32_t d = 0; d < 3; ++d)
            if (indices[d] < 0 || indices[d] >= (sizes[d] != 0 ? sizes[d] : 1))
                rt_detail::RaiseOutOfBounds(d + 2, indices[d], sizes[d]);
        rt_detail::RaiseOutOfBounds(0, 0, 0);
    }

    // Elements along one dimension that lie in both shapes. A size of 0 is a dimension
    // not given (index 0 only); a negative size admits no index at all.
    static int32_t Overlap(int32_t a, int32_t b) {
        if (a < 0 || b < 0) return 0;
        int32_t ca = a > 0 ? a : 1, cb = b > 0 ? b : 1;
        return ca < cb ? ca : cb;
    }

    static int32_t ElementCount(int32_t d1, int32_t d2, int32_t d3, int32_t d4) {
        if (d1 < 1) return 0;
        int64_t count = d1;
        for (int32_t d : {d2, d3, d4}) {
            count *= (d > 1 ? d : 1);
            if (count > rt_detail::kMaxElements) rt_detail::RaiseOutOfMemory();
        }
        return static_cast<int32_t>(count);
    }

    static int32_t NeededCapacity(int32_t count) {
        return count / Kind::step * Kind::step + Kind::step;
    }

    // The dimension's element count bounds every product of positive sizes; a product
    // beyond 32 bits needs a negative size, and such a shape admits no index (every
    // access fails the element check), so its stride is never used.
    static int32_t Stride(int64_t product) {
        return product >= INT32_MIN && product <= INT32_MAX ? static_cast<int32_t>(product) : 0;
    }

    bool UsesInline() { return Kind::inlineCount != 0 && data == inlineBuffer.get(); }

    void SetShape(int32_t d1, int32_t d2, int32_t d3, int32_t d4) {
        size1 = d1;
        size2 = d2;
        size3 = d3;
        size4 = d4;
        stride1 = d1;
        stride12 = Stride(static_cast<int64_t>(d1) * d2);
        stride123 = Stride(static_cast<int64_t>(d1) * d2 * d3);
        dims = d4 != 0 ? 4 : d3 != 0 ? 3 : d2 != 0 ? 2 : d1 != 0 ? 1 : 0;
    }

    void Allocate(int32_t needed) {
        capacity = needed;
        if (Kind::inlineCount != 0 && needed <= Kind::inlineCount) {
            data = inlineBuffer.get();
            return;
        }
        size_t bytes = static_cast<size_t>(needed) * sizeof(T);
        void* block = std::malloc(bytes);
        data = static_cast<T*>(block);
        if (data == nullptr) {
            capacity = 0;
            return;
        }
        if constexpr (!kPlainNumbers) {
            for (int32_t i = 0; i < needed; ++i) new (data + i) T();
        }
    }

    void ReleaseStorage() {
        if (data != nullptr && !UsesInline()) {
            if constexpr (!kPlainNumbers) {
                for (int32_t i = 0; i < capacity; ++i) data[i].~T();
            }
            std::free(data);
        }
        data = Kind::inlineCount != 0 ? inlineBuffer.get() : nullptr;
        capacity = 0;
    }

    void ResetElements(int32_t from, int32_t to) {
        if constexpr (kPlainNumbers) {
            std::memset(static_cast<void*>(data + from), 0, sizeof(T) * static_cast<size_t>(to - from));
        } else {
            for (int32_t i = from; i < to; ++i) data[i] = T();
        }
    }

    // Takes over other's storage and shape; other is left empty.
    void TakeFrom(RtArray& other) {
        ReleaseStorage();
        if (other.UsesInline()) {
            data = inlineBuffer.get();
            std::memcpy(static_cast<void*>(data), other.data, sizeof(T) * static_cast<size_t>(other.capacity));
        } else {
            data = other.data;
        }
        capacity = other.capacity;
        SetShape(other.size1, other.size2, other.size3, other.size4);
        other.data = Kind::inlineCount != 0 ? other.inlineBuffer.get() : nullptr;
        other.capacity = 0;
        other.SetShape(0, 0, 0, 0);
    }

    void CopyFrom(const RtArray& source) {
        Dimension(source.size1, source.size2, source.size3, source.size4);
        int32_t count = ElementCount(source.size1, source.size2, source.size3, source.size4);
        if (count == 0) return;
        if constexpr (kPlainNumbers) {
            std::memcpy(static_cast<void*>(data), source.data, sizeof(T) * static_cast<size_t>(count));
        } else {
            for (int32_t i = 0; i < count; ++i) data[i] = source.data[i];
        }
    }
};

// Array assignment: target takes source's sizes and a copy of all its elements.
template <class T>
void CopyArray(RtArray<T>& target, const RtArray<T>& source) {
    target = source;
}

// Size of dimension d (0..3) of an array; 0 for any other d.
template <class T>
int32_t ArraySize(const RtArray<T>& array, int32_t d) {
    return array.Size(d);
}

// Splits text at every character of delimiters into non-empty pieces; returns their number.
int32_t SplitString(const RtString& text, RtArray<RtString>& pieces, const RtString& delimiters);
