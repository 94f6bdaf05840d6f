/*
 * Splits bytes into text lines, either from a block in memory or from a stream read in 64 KiB
 * pieces. StreamLineReader keeps more than 1024 bytes ahead, hands that window to a fresh
 * TextLineReader for each line and advances by what it took; skipping_ carries a long-line skip
 * that ran past the window into the next call.
 */
#include "files/line_reader.h"

#include <algorithm>
#include <cstring>

#include "files/file_stream.h"

bool TextLineReader::Next(char* line) {
    if (position_ >= size_) return false;
    const uint8_t* start = data_ + position_;
    size_t remain = size_ - position_;
    size_t limit = remain < static_cast<size_t>(kTextLineLimit) ? remain : kTextLineLimit;
    size_t length = 0;
    while (length < limit && start[length] != '\n') ++length;
    bool lineFeed = length < limit;
    // With no feed found, this counts as the data's end only when fewer than 1024 bytes remained.
    bool endOfData = !lineFeed && length == remain && length < static_cast<size_t>(kTextLineLimit);
    bool skipRest = false;
    // A line of exactly 1024 characters followed by its feed is whole, so that feed is consumed
    // instead of being skipped as a rest.
    if (rest_ == LongLineRest::kSkipped && !lineFeed) {
        // The line ends at its line feed or at the end of the data, wherever they lie; only
        // its first characters are kept.
        if (length == remain) {
            endOfData = true;
        } else if (start[length] == '\n') {
            lineFeed = true;
        } else {
            skipRest = true;
        }
    }
    std::memcpy(line, start, length);
    line[length] = 0;
    position_ += length + (lineFeed ? 1 : 0);
    // A line cut at the limit keeps a trailing CR as data.
    if ((lineFeed || endOfData) && length > 0 && line[length - 1] == '\r') line[length - 1] = 0;
    skipRunsOn_ = false;
    if (skipRest) {
        while (position_ < size_ && data_[position_] != '\n') ++position_;
        // The skip reached the end of the given bytes, which for a stream window need not be the
        // file's end.
        skipRunsOn_ = position_ == size_;
        if (position_ < size_) ++position_;
    }
    return true;
}

namespace {
constexpr int32_t kStreamPiece = 64 * 1024;
}  // namespace

void StreamLineReader::FillAhead() {
    // Example: with 1000 bytes ahead and the stream open, consumed bytes are dropped and pieces
    // appended until more than 1024 are ahead.
    if (ended_ || buffer_.size() - position_ > static_cast<size_t>(kTextLineLimit)) return;
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(position_));
    position_ = 0;
    while (!ended_ && buffer_.size() <= static_cast<size_t>(kTextLineLimit)) {
        size_t kept = buffer_.size();
        buffer_.resize(kept + kStreamPiece);
        int32_t got = stream_.ReadSome(buffer_.data() + kept, kStreamPiece);
        buffer_.resize(kept + static_cast<size_t>(got > 0 ? got : 0));
        // A negative count is failure and also ends reading; zero only ends it.
        if (got < 0) failed_ = true;
        if (got <= 0) ended_ = true;
    }
}

bool StreamLineReader::Next(char* line) {
    // The rest of a long line that ran past the last piece.
    while (skipping_) {
        FillAhead();
        if (failed_) return false;
        auto feed = std::find(buffer_.begin() + static_cast<std::ptrdiff_t>(position_), buffer_.end(), '\n');
        // With no feed in the window, all of it is consumed and the loop refills it.
        position_ = static_cast<size_t>(feed - buffer_.begin());
        if (feed != buffer_.end()) {
            ++position_;
            skipping_ = false;
        } else if (ended_) {
            skipping_ = false;
        }
    }
    FillAhead();
    if (failed_) return false;
    TextLineReader reader(buffer_.data() + position_, buffer_.size() - position_, rest_);
    if (!reader.Next(line)) return false;
    position_ += reader.position();
    skipping_ = reader.skipRunsOn() && !ended_;
    return true;
}
