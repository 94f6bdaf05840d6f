// Text lines taken from bytes in memory by the rule every text-line reader of the engine
// follows: a line runs up to the next line feed, which is consumed; a carriage return
// right before it is dropped, and so is one that ends the data. A line holds at most
// 1024 characters: a longer one is cut there and its rest is read as the next line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class FileStream;

constexpr int32_t kTextLineLimit = 1024;

class TextLineReader {
public:
    TextLineReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Copies the next line into line (room for kTextLineLimit characters and the
    // terminating zero); false, with line untouched, when no data remains.
    bool Next(char* line);
    // The bytes taken so far.
    size_t position() const { return position_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// The same lines read from an open stream a piece at a time, so that a file of any size
// is never held whole: at most one piece and one line are in memory.
class StreamLineReader {
public:
    explicit StreamLineReader(FileStream& stream) : stream_(stream) {}

    // As TextLineReader::Next; false also when the stream fails (see failed()).
    bool Next(char* line);
    bool failed() const { return failed_; }

private:
    // Keeps more than a whole line and its line feed ahead unless the stream has ended,
    // so every line is cut exactly where the reader of the whole file would cut it.
    void FillAhead();

    FileStream& stream_;
    std::vector<uint8_t> buffer_;
    size_t position_ = 0;
    bool ended_ = false;
    bool failed_ = false;
};
