/*
 * Saves a picture by choosing the format from the file name, encoding the whole picture into
 * memory, and only then handing the bytes to the platform's file replacement. BMP is built here by
 * hand: a 54-byte header with the fields written little-endian, followed by padded rows in
 * bottom-up, blue-green-red order.
 */
#include "gfx2d/image_writer.h"

#include <cctype>
#include <cstring>
#include <string>

#include "platform/file_replace.h"

namespace {

constexpr uint32_t kBmpHeaderSize = 54;
// Written to both resolution fields of the BMP header, which count pixels per metre.
constexpr int32_t kBmpResolution = 10000;

// Compares the lowercased tail of name; ending must already be lowercase.
bool EndsWithIgnoringCase(const char* name, size_t length, const char* ending) {
    const size_t endingLength = std::strlen(ending);
    if (length < endingLength) return false;
    for (size_t i = 0; i < endingLength; ++i)
        if (std::tolower(static_cast<unsigned char>(name[length - endingLength + i])) != ending[i]) return false;
    return true;
}

void Put16(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

PictureFormat PictureFormatForName(const char* name) {
    const size_t length = std::strlen(name);
    // The dot is required only for PNG. "a.png" is PNG but ".png" (4 characters) becomes BMP,
    // while "photojpg" counts as JPEG.
    if (length >= 5 && name[length - 4] == '.' && EndsWithIgnoringCase(name, length, "png")) return PictureFormat::kPng;
    if (EndsWithIgnoringCase(name, length, "jpg")) return PictureFormat::kJpeg;
    return PictureFormat::kBmp;
}

void EncodeBmp(const DecodedImage& image, std::vector<uint8_t>& bytes) {
    const uint32_t width = static_cast<uint32_t>(image.width), height = static_cast<uint32_t>(image.height);
    // Each row is padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, rounded up to 16.
    const uint32_t rowSize = (width * 3 + 3) & ~3u;
    // Zero-filled, so the row padding and every header field not set below stay 0.
    bytes.assign(kBmpHeaderSize + static_cast<size_t>(rowSize) * height, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    // The total file size: header plus all padded rows.
    Put32(bytes, 2, kBmpHeaderSize + rowSize * height);
    // The pixels start right after the 54-byte header.
    Put32(bytes, 10, kBmpHeaderSize);
    // 40 is the size of the info header that follows the 14-byte file header.
    Put32(bytes, 14, 40);
    Put32(bytes, 18, width);
    Put32(bytes, 22, height);
    Put16(bytes, 26, 1);
    Put16(bytes, 28, 24);
    Put32(bytes, 38, kBmpResolution);
    Put32(bytes, 42, kBmpResolution);
    for (uint32_t row = 0; row < height; ++row) {
        // The file's first row is the picture's bottom row.
        const uint8_t* in = image.pixels.data() + static_cast<size_t>(height - 1 - row) * width * 4;
        uint8_t* out = bytes.data() + kBmpHeaderSize + static_cast<size_t>(row) * rowSize;
        for (uint32_t x = 0; x < width; ++x, in += 4, out += 3) {
            // A pixel that is not fully opaque is written in the file's blue, green, red order.
            if (in[3] != 255) {
                out[0] = 255;
                out[1] = 0;
                out[2] = 128;
            } else {
                // RGBA bytes are reordered into the file's blue, green, red order.
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
            }
        }
    }
}

bool SaveImage(const char* name, const DecodedImage& image) {
    // Refuses an empty image or a buffer that does not hold exactly width x height x 4 bytes, so
    // no encoder reads beyond the pixels.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
        return false;
    std::vector<uint8_t> bytes;
    switch (PictureFormatForName(name)) {
        case PictureFormat::kPng:
            if (!EncodePng(image, bytes)) return false;
            break;
        case PictureFormat::kJpeg:
            if (!EncodeJpeg(image, bytes)) return false;
            break;
        case PictureFormat::kBmp:
            EncodeBmp(image, bytes);
            break;
    }
    // Reached only with fully encoded bytes, so a failed encode never touches the file.
    return platform::ReplaceFileContents(name, bytes.data(), bytes.size());
}
