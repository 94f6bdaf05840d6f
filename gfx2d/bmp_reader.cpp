// The engine's own BMP reader. It takes the old core header (12 bytes) and the
// standard info header (40 bytes), 1, 4, 8, 16 (5-5-5), 24 and 32 bits per pixel, read
// as uncompressed rows padded to 4 bytes; larger headers are refused. Every count is
// checked against the bytes that are there before anything is allocated, and a palette
// index beyond the palette fails the load instead of reading past it.
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "files/byte_cursor.h"
#include "gfx2d/image_loader.h"

namespace {

constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr size_t kFileHeaderSize = 14;

struct BmpHeader {
    int64_t width = 0;
    int64_t height = 0;  // negative: rows stored from the top
    uint16_t bitCount = 0;
};

bool ReadHeader(ByteCursor& in, uint32_t headerSize, BmpHeader& header) {
    uint16_t planes = 0;
    if (headerSize == kCoreHeaderSize) {
        uint16_t width = 0, height = 0;
        if (!in.U16(width) || !in.U16(height) || !in.U16(planes) || !in.U16(header.bitCount)) return false;
        header.width = width;
        header.height = height;
        return true;
    }
    if (headerSize == kInfoHeaderSize) {
        int32_t width = 0, height = 0;
        // compression, image size, x and y resolution, colours used and important: the
        // rows are read as uncompressed whatever they say.
        if (!in.I32(width) || !in.I32(height) || !in.U16(planes) || !in.U16(header.bitCount) || !in.Skip(24))
            return false;
        header.width = width;
        header.height = height;
        return true;
    }
    return false;
}

using Palette = std::vector<std::array<uint8_t, 3>>;  // red, green, blue

// The palette follows the header: 4-byte entries (blue, green, red, reserved) filling
// the room up to the pixel data for an info header; 2^bitCount 3-byte entries for a
// core header.
bool ReadPalette(ByteCursor& in, uint32_t headerSize, uint32_t dataOffset, uint16_t bitCount, Palette& palette) {
    size_t entrySize = 0, count = 0, bytes = 0;
    if (headerSize == kInfoHeaderSize) {
        int64_t room = static_cast<int64_t>(dataOffset) - static_cast<int64_t>(kFileHeaderSize + kInfoHeaderSize);
        if (room <= 0) return true;
        entrySize = 4;
        bytes = static_cast<size_t>(room);
        count = bytes / entrySize;
    } else {
        if (bitCount > 8) return true;
        entrySize = 3;
        count = size_t{1} << bitCount;
        bytes = count * entrySize;
    }
    const uint8_t* entries = nullptr;
    if (!in.Take(bytes, entries)) return false;
    if (count > 256) count = 256;  // no index can reach further
    palette.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = entries + i * entrySize;
        palette[i] = {entry[2], entry[1], entry[0]};
    }
    return true;
}

bool IsSupportedBitCount(uint16_t bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

// Converts one file row into RGBA; false on a palette index outside the palette.
bool ConvertRow(const uint8_t* row, int32_t width, uint16_t bitCount, const Palette& palette, uint32_t colourKey,
                uint8_t* out) {
    for (int32_t x = 0; x < width; ++x, out += 4) {
        unsigned index = 0;
        switch (bitCount) {
            case 1: index = (row[x / 8] >> (7 - x % 8)) & 1; break;
            case 4: index = (x % 2 == 0) ? row[x / 2] >> 4 : row[x / 2] & 15; break;
            case 8: index = row[x]; break;
            case 16: {
                unsigned v = row[2 * x] | row[2 * x + 1] << 8;
                out[0] = static_cast<uint8_t>(((v >> 10) & 31) * 255 / 31);
                out[1] = static_cast<uint8_t>(((v >> 5) & 31) * 255 / 31);
                out[2] = static_cast<uint8_t>((v & 31) * 255 / 31);
                break;
            }
            default: {  // 24 and 32: blue, green, red (and a byte that is ignored)
                const uint8_t* p = row + static_cast<size_t>(x) * (bitCount / 8);
                out[0] = p[2];
                out[1] = p[1];
                out[2] = p[0];
                break;
            }
        }
        if (bitCount <= 8) {
            if (index >= palette.size()) return false;
            out[0] = palette[index][0];
            out[1] = palette[index][1];
            out[2] = palette[index][2];
        }
        out[3] = 255;
        ApplyColourKey(out, colourKey);
    }
    return true;
}

}  // namespace

bool ReadBmpImage(const uint8_t* bytes, size_t size, uint32_t colourKey, DecodedImage& image) {
    ByteCursor in(bytes, size);
    uint8_t b = 0, m = 0;
    uint16_t reserved = 0;
    uint32_t fileSize = 0, dataOffset = 0, headerSize = 0;
    BmpHeader header;
    Palette palette;
    bool ok = in.U8(b) && in.U8(m) && b == 'B' && m == 'M' && in.U32(fileSize) && in.U16(reserved) &&
              in.U16(reserved) && in.U32(dataOffset) && in.U32(headerSize) && ReadHeader(in, headerSize, header) &&
              IsSupportedBitCount(header.bitCount) && ReadPalette(in, headerSize, dataOffset, header.bitCount, palette);
    if (!ok) {
        image.Clear();
        return false;
    }
    bool topDown = header.height < 0;
    int64_t width = header.width;
    int64_t height = topDown ? -header.height : header.height;
    // The sides are checked before the stride is worked out, and the pixel rows must be
    // in the file before the image is allocated.
    const uint8_t* rows = nullptr;
    bool sized = FitsPictureBudget(width, height);
    const size_t bitsPerRow = sized ? static_cast<size_t>(header.bitCount) * static_cast<size_t>(width) : 0;
    const size_t stride = (bitsPerRow + 31) / 32 * 4;
    if (!sized || !in.Take(stride * static_cast<size_t>(height), rows) || !image.Resize(width, height)) {
        image.Clear();
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(image.width) * 4;
    // File rows run from the bottom of the picture up; a top-down file is turned over
    // afterwards, so the result always starts at the top.
    for (int32_t r = 0; r < image.height; ++r) {
        const uint8_t* fileRow = rows + stride * static_cast<size_t>(image.height - 1 - r);
        if (!ConvertRow(fileRow, image.width, header.bitCount, palette, colourKey,
                        image.pixels.data() + rowBytes * static_cast<size_t>(r))) {
            image.Clear();
            return false;
        }
    }
    if (topDown) {
        for (int32_t i = 0; i < image.height / 2; ++i) {
            uint8_t* upper = image.pixels.data() + rowBytes * static_cast<size_t>(i);
            uint8_t* lower = image.pixels.data() + rowBytes * static_cast<size_t>(image.height - 1 - i);
            std::swap_ranges(upper, upper + rowBytes, lower);
        }
    }
    return true;
}
