// A read position over a block of bytes that cannot run past its end: every read says
// whether the bytes were there, and a failed read leaves the position where it was.
// Numbers are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

class ByteCursor {
public:
    ByteCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t Position() const { return position_; }
    size_t Remaining() const { return size_ - position_; }

    bool Skip(size_t count) {
        if (count > Remaining()) return false;
        position_ += count;
        return true;
    }
    // A view of the next count bytes, which the cursor then steps over.
    bool Take(size_t count, const uint8_t*& bytes) {
        if (count > Remaining()) return false;
        bytes = data_ + position_;
        position_ += count;
        return true;
    }
    bool U8(uint8_t& value) {
        if (Remaining() < 1) return false;
        value = data_[position_++];
        return true;
    }
    bool U16(uint16_t& value) {
        if (Remaining() < 2) return false;
        value = static_cast<uint16_t>(data_[position_] | data_[position_ + 1] << 8);
        position_ += 2;
        return true;
    }
    bool U32(uint32_t& value) {
        if (Remaining() < 4) return false;
        value = static_cast<uint32_t>(data_[position_]) | static_cast<uint32_t>(data_[position_ + 1]) << 8 |
                static_cast<uint32_t>(data_[position_ + 2]) << 16 | static_cast<uint32_t>(data_[position_ + 3]) << 24;
        position_ += 4;
        return true;
    }
    bool I32(int32_t& value) {
        uint32_t bits = 0;
        if (!U32(bits)) return false;
        value = static_cast<int32_t>(bits);
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};
