#include "files/file_stream.h"

#include <algorithm>
#include <cstring>

#include "files/mem_file.h"
#include "platform/file.h"

namespace {

// Sizes of this record are 32-bit; a larger OS file reads as the largest size it can hold.
int32_t ClampSize(int64_t bytes) {
    // A negative platform size reads as an empty file; a 3 GB file reads as INT32_MAX bytes.
    if (bytes < 0) return 0;
    // Wrap(int64_t{INT32_MAX} + 1) gives INT32_MIN rather than overflowing.
    return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
}

// The engine's counts wrap like 32-bit integers instead of overflowing.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

}  // namespace

bool FileStream::OpenForReading(const char* name) {
    Close();
    if (name == nullptr) return false;
    if (IsMemFileName(name)) {
        int32_t blockSize = 0;
        const uint8_t* block = FindMemBlock(name, blockSize);
        if (block == nullptr) return false;
        memData = block;
        size = blockSize;
        position = 0;
        return true;
    }
    handle = platform::OpenFileForReading(name);
    position = 0;
    // The size is taken once, at open; Size() asks the platform again each time.
    size = handle != 0 ? ClampSize(platform::FileSize(handle)) : 0;
    return handle != 0;
}

bool FileStream::OpenForWriting(const char* name) {
    Close();
    if (name == nullptr || IsMemFileName(name)) return false;
    // Deleted first, so a link in its place is replaced rather than written through.
    platform::DeleteFile(name);
    handle = platform::CreateFileForWriting(name);
    size = 0;
    position = 0;
    return handle != 0;
}

bool FileStream::OpenForAppending(const char* name) {
    Close();
    if (name == nullptr || IsMemFileName(name)) return false;
    handle = platform::OpenFileForAppending(name);
    size = 0;
    position = 0;
    return handle != 0;
}

bool FileStream::Read(void* destination, int32_t count) {
    if (count < 0) return false;
    if (handle != 0) {
        // The position moves by the full count before the read, so a short OS read still counts
        // every byte asked for.
        position = Wrap(int64_t{position} + count);
        return platform::ReadFromFile(handle, destination, count) == count;
    }
    if (memData != nullptr) {
        // A position before the block (a seek may put it there) must not reach memory
        // in front of it, and a block its maker has freed must not be read at all.
        if (position < 0 || !IsMemBlockLive(memData, size)) return false;
        int64_t n = count;
        // Example: size 10, position 8, count 5 gives n = 2; two bytes are copied, position
        // becomes 10 and the read succeeds.
        if (int64_t{position} + n > size) n = int64_t{size} - position;
        // A negative n means the position lies past the end.
        if (n < 0) return false;
        if (n > 0) std::memcpy(destination, memData + position, static_cast<size_t>(n));
        position = Wrap(position + n);
        return true;
    }
    return false;
}

bool FileStream::Read32(uint32_t& value) {
    uint8_t bytes[4] = {0, 0, 0, 0};
    bool ok = Read(bytes, 4);
    // The value is built even on failure; bytes never delivered stay zero.
    value = uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
            uint32_t{bytes[3]} << 24;
    return ok;
}

bool FileStream::ReadFully(void* destination, int32_t count) {
    // Read reports success on a clipped memory read, so the exact length is checked here; an OS
    // Read already requires the full count.
    if (memData != nullptr && (position < 0 || count < 0 || int64_t{size} - position < count))
        return false;
    return Read(destination, count);
}

int32_t FileStream::ReadSome(void* destination, int32_t count) {
    if (count < 0) return -1;
    if (handle != 0) {
        int64_t got = platform::ReadFromFile(handle, destination, count);
        if (got < 0) return -1;
        position = Wrap(int64_t{position} + got);
        return static_cast<int32_t>(got);
    }
    if (memData == nullptr || position < 0 || position > size) return -1;
    // Since position is at most size, n is never negative; at the end it is 0 and the call returns
    // 0.
    int32_t n = std::min(count, size - position);
    return Read(destination, n) ? n : -1;
}

bool FileStream::Write(const void* source, int32_t count) {
    if (handle == 0 || count < 0) return false;
    return platform::WriteToFile(handle, source, count) == count;
}

bool FileStream::Seek(int32_t offset, int origin) {
    if (!IsOpen()) return false;
    int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t{position} : int64_t{size};
    int64_t target = base + offset;
    // The position changes even when the target is invalid; a later memory Read then fails on it.
    position = Wrap(target);
    if (handle != 0) return platform::SeekFile(handle, offset, origin);
    return target >= 0 && target <= size;
}

int32_t FileStream::Size() const {
    if (memData != nullptr) return size;
    if (handle != 0) return ClampSize(platform::FileSize(handle));
    return 0;
}

void FileStream::Close() {
    if (handle != 0) platform::CloseFileHandle(handle);
    handle = 0;
    memData = nullptr;
    size = 0;
    position = 0;
}

bool ReadWholeFile(const char* name, std::vector<uint8_t>& bytes) { return ReadFileHead(name, bytes, -1); }

bool ReadFileHead(const char* name, std::vector<uint8_t>& bytes, int32_t mostBytes) {
    bytes.clear();
    FileStream stream;
    if (!stream.OpenForReading(name)) return false;
    // A whole read refuses an OS file above INT32_MAX rather than returning only its clamped first
    // part.
    if (mostBytes < 0 && stream.handle != 0 && platform::FileSize(stream.handle) > INT32_MAX) return false;
    // Example: mostBytes 16 on a 10-byte file reads 10 bytes.
    int32_t count = mostBytes < 0 ? stream.Size() : std::min(stream.Size(), mostBytes);
    bytes.resize(static_cast<size_t>(count));
    if (!stream.ReadFully(bytes.data(), count)) {
        bytes.clear();
        return false;
    }
    return true;
}
