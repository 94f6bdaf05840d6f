// Text lines taken from bytes in memory by the rule every text-line reader of the engine
// follows: a line runs up to the next line feed, which is consumed; a carriage return
// right before it is dropped, and so is one that ends the data. A line holds at most
// 1024 characters: a longer one is cut there and its rest is read as the next line, or,
// where a file is held as numbered lines, skipped so that the line stays one line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class FileStream;

constexpr int32_t kTextLineLimit = 1024;

// What becomes of the characters of a line beyond the first kTextLineLimit.
enum class LongLineRest { kNextLine, kSkipped };

class TextLineReader {
public:
    TextLineReader(const uint8_t* data, size_t size, LongLineRest rest = LongLineRest::kNextLine)
        : data_(data), size_(size), rest_(rest) {}

    // Copies the next line into line (room for kTextLineLimit characters and the
    // terminating zero); false, with line untouched, when no data remains.
    bool Next(char* line);
    // The bytes taken so far.
    size_t position() const { return position_; }
    // True when the rest of the last line was being skipped and the data ended before its
    // line feed.
    bool skipRunsOn() const { return skipRunsOn_; }

private:
    const uint8_t* data_;
    size_t size_;
    LongLineRest rest_;
    size_t position_ = 0;
    bool skipRunsOn_ = false;
};

// The same lines read from an open stream a piece at a time, so that a file of any size
// is never held whole: at most one piece and one line are in memory.
class StreamLineReader {
public:
    explicit StreamLineReader(FileStream& stream, LongLineRest rest = LongLineRest::kNextLine)
        : stream_(stream), rest_(rest) {}

    // As TextLineReader::Next; false also when the stream fails (see failed()).
    bool Next(char* line);
    bool failed() const { return failed_; }

private:
    // Keeps more than a whole line and its line feed ahead unless the stream has ended,
    // so every line is cut exactly where the reader of the whole file would cut it.
    void FillAhead();

    FileStream& stream_;
    LongLineRest rest_;
    std::vector<uint8_t> buffer_;
    size_t position_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    bool skipping_ = false;  // the rest of a long line is still being skipped
};
