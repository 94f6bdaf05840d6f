// What the fuzz targets share: the table of targets, a check that ends the run with a
// message, and the ways a target hands its bytes to the engine as a file.
//
// Every target is a function over bytes that calls the engine's own reader, as the
// engine calls it. libFuzzer runs each one (fuzz_main.cpp), and the replay test runs
// every seed and every committed reproducer through all of them in the normal build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using FuzzEntry = int (*)(const uint8_t* data, size_t size);

struct FuzzTarget {
    const char* name;  // the folder name under fuzz/regressions and in fuzz/seeds.txt
    FuzzEntry entry;
};

// Every target, in the order `make fuzz` runs them.
const std::vector<FuzzTarget>& FuzzTargets();

// Ends the process with the message when the condition does not hold: a target's
// check of what the reader answered.
#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : FuzzCheckFailed(#condition, __FILE__, __LINE__))
[[noreturn]] void FuzzCheckFailed(const char* condition, const char* file, int line);

// The bytes as a memory file (a "mem://" name), registered for the object's lifetime.
class FuzzMemoryFile {
public:
    FuzzMemoryFile(const uint8_t* data, size_t size);
    ~FuzzMemoryFile();
    FuzzMemoryFile(const FuzzMemoryFile&) = delete;
    FuzzMemoryFile& operator=(const FuzzMemoryFile&) = delete;
    const std::string& name() const { return name_; }

private:
    std::vector<uint8_t> block_;
    std::string name_;
};

// A folder of this process's own under the temporary folder, made on first use and
// removed at exit, for targets whose reader takes a file on disk.
const std::string& FuzzScratchFolder();
// Writes the bytes to the file (replacing it); false when it could not be written.
bool WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size);
// Reads a whole file; empty when it cannot be read.
std::vector<uint8_t> ReadFuzzFile(const std::string& path);

// Takes values from the front of the bytes, for targets that need choices as well as
// data: a value past the end is 0.
class FuzzChoices {
public:
    FuzzChoices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
    uint32_t Word() { return Byte() | static_cast<uint32_t>(Byte()) << 8; }
    const uint8_t* Rest() const { return data_ + position_; }
    size_t RestSize() const { return size_ - position_; }
    bool Empty() const { return position_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};
