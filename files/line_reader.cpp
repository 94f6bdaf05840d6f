#include "files/line_reader.h"

#include <cstring>

bool TextLineReader::Next(char* line) {
    if (position_ >= size_) return false;
    const uint8_t* start = data_ + position_;
    size_t remain = size_ - position_;
    size_t limit = remain < static_cast<size_t>(kTextLineLimit) ? remain : kTextLineLimit;
    size_t length = 0;
    while (length < limit && start[length] != '\n') ++length;
    bool lineFeed = length < limit;
    bool endOfData = !lineFeed && length == remain && length < static_cast<size_t>(kTextLineLimit);
    std::memcpy(line, start, length);
    line[length] = 0;
    position_ += length + (lineFeed ? 1 : 0);
    if ((lineFeed || endOfData) && length > 0 && line[length - 1] == '\r') line[length - 1] = 0;
    return true;
}
