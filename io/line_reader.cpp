/*
 * Cuts text lines from bytes in memory (TextLineReader) or from a stream (StreamLineReader). On
 * each call the stream reader first refills its buffer, then hands the unread part to a fresh
 * TextLineReader and moves on by the bytes that reader took.
 */
#include "io/line_reader.h"

#include <cstring>

#include "io/file_stream.h"

bool TextLineReader::Next(char* line) {
    if (position_ >= size_) return false;
    const uint8_t* start = data_ + position_;
    size_t remain = size_ - position_;
    size_t limit = remain < static_cast<size_t>(kTextLineLimit) ? remain : kTextLineLimit;
    size_t length = 0;
    while (length < limit && start[length] != '\n') ++length;
    bool lineFeed = length < limit;
    // A carriage return is dropped only after a line feed or at the true end of data. A line cut
    // at the limit keeps it: with 2000 bytes left and no line feed, length is 1024, so neither
    // flag is set.
    bool endOfData = !lineFeed && length == remain && length < static_cast<size_t>(kTextLineLimit);
    std::memcpy(line, start, length);
    line[length] = 0;
    position_ += length + (lineFeed ? 1 : 0);
    if ((lineFeed || endOfData) && length > 0 && line[length - 1] == '\r') line[length - 1] = 0;
    return true;
}

namespace {
constexpr int32_t kStreamPiece = 64 * 1024;
}  // namespace

void StreamLineReader::FillAhead() {
    // Nothing is read while more than a whole line is buffered; otherwise the unread bytes move to
    // the front first.
    if (ended_ || buffer_.size() - position_ > static_cast<size_t>(kTextLineLimit)) return;
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(position_));
    position_ = 0;
    while (!ended_ && buffer_.size() <= static_cast<size_t>(kTextLineLimit)) {
        size_t kept = buffer_.size();
        buffer_.resize(kept + kStreamPiece);
        int32_t got = stream_.ReadSome(buffer_.data() + kept, kStreamPiece);
        buffer_.resize(kept + static_cast<size_t>(got > 0 ? got : 0));
        // A negative count marks failure; zero or negative ends reading for good.
        if (got < 0) failed_ = true;
        if (got <= 0) ended_ = true;
    }
}

bool StreamLineReader::Next(char* line) {
    FillAhead();
    // After a failure no line is returned, even if some are still buffered.
    if (failed_) return false;
    TextLineReader reader(buffer_.data() + position_, buffer_.size() - position_);
    if (!reader.Next(line)) return false;
    position_ += reader.position();
    return true;
}
