// Array commands that are not part of the array record itself.
#include "quendar/rt_array.h"

#include <algorithm>

int32_t SplitString(const RtString& text, RtArray<RtString>& pieces, const RtString& delimiters) {
    RtString work(text);  // the array may hold the text itself
    pieces.Empty();
    const char* p = work.data;
    const char* end = work.data + work.length;
    auto isDelimiter = [&](char c) {
        for (uint32_t i = 0; i < delimiters.length; ++i)
            if (delimiters.data[i] == c) return true;
        return false;
    };
    while (p < end) {
        while (p < end && isDelimiter(*p)) ++p;
        if (p >= end) break;
        const char* q = p;
        while (q < end && !isDelimiter(*q)) ++q;
        RtString piece;
        piece.ReserveCapacity(static_cast<uint32_t>(q - p), false);
        std::copy(p, q, piece.data);
        piece.data[q - p] = 0;
        piece.length = static_cast<uint32_t>(q - p);
        pieces.Append(piece);
        p = q + 1;
    }
    return pieces.size1;
}
