// A read position over a block of bytes that cannot run past its end: every read says
// whether the bytes were there, and a failed read leaves the position where it was.
// Numbers are little-endian unless the name says big-endian. Every reader of outside
// data (pictures, sounds, MIDI files, meshes, packs, wire messages) reads through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class ByteCursor {
public:
    ByteCursor(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t Position() const { return position_; }
    size_t Remaining() const { return size_ - position_; }

    bool Skip(uint64_t count) {
        if (count > Remaining()) return false;
        position_ += static_cast<size_t>(count);
        return true;
    }
    // A view of the next count bytes, which the cursor then steps over.
    bool Take(size_t count, const uint8_t*& bytes) {
        if (count > Remaining()) return false;
        bytes = data_ + position_;
        position_ += count;
        return true;
    }
    // A copy of the next count bytes.
    bool Bytes(uint64_t count, std::vector<uint8_t>& out) {
        if (count > Remaining()) return false;
        out.assign(data_ + position_, data_ + position_ + count);
        position_ += static_cast<size_t>(count);
        return true;
    }
    // A four-character chunk name.
    bool Tag(char (&tag)[4]) {
        if (Remaining() < 4) return false;
        std::memcpy(tag, data_ + position_, 4);
        position_ += 4;
        return true;
    }
    bool U8(uint8_t& value) {
        if (Remaining() < 1) return false;
        value = data_[position_++];
        return true;
    }
    bool PeekU8(uint8_t& value) const {
        if (Remaining() < 1) return false;
        value = data_[position_];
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
    bool U16BigEndian(uint16_t& value) {
        if (Remaining() < 2) return false;
        value = static_cast<uint16_t>(data_[position_] << 8 | data_[position_ + 1]);
        position_ += 2;
        return true;
    }
    bool U32BigEndian(uint32_t& value) {
        if (Remaining() < 4) return false;
        value = static_cast<uint32_t>(data_[position_]) << 24 | static_cast<uint32_t>(data_[position_ + 1]) << 16 |
                static_cast<uint32_t>(data_[position_ + 2]) << 8 | data_[position_ + 3];
        position_ += 4;
        return true;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};
