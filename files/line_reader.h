// Text lines taken from bytes in memory by the rule every text-line reader of the engine
// follows: a line runs up to the next line feed, which is consumed; a carriage return
// right before it is dropped, and so is one that ends the data. A line holds at most
// 1024 characters: a longer one is cut there and its rest is read as the next line.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int32_t kTextLineLimit = 1024;

class TextLineReader {
public:
    TextLineReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Copies the next line into line (room for kTextLineLimit characters and the
    // terminating zero); false, with line untouched, when no data remains.
    bool Next(char* line);

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};
