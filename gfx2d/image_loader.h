// Decoding pictures into one common form: BMP by our own reader, PNG through libpng,
// JPEG through libjpeg. Every decoder parses bytes already in memory, so a file on
// disk, a packed file and a memory file all take the same path. A decoder that fails
// answers false and leaves the image empty; bad data never ends the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "quendar/sprites.h"

// Pixels as R, G, B, A bytes, rows from the top of the picture down. The buffer's
// capacity is kept across loads, so a reused image allocates only to grow.
struct DecodedImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;

    void Clear() {
        width = 0;
        height = 0;
        pixels.clear();
    }
    // Sets the size and makes room for its pixels; false when the size is not a picture
    // (FitsPictureBudget).
    bool Resize(int64_t newWidth, int64_t newHeight);
};

// The largest side a picture may have: a texture cannot be larger, and a sprite's
// sizes are 16-bit.
constexpr int32_t kMaxImageSide = kMaxPictureSide;
// The most pixels a decoded picture may have (64 MiB of RGBA). A fuzz build decodes at
// most 1,048,576: the refusal is the same code, and the fuzzer spends its time in the
// decoders' paths instead of filling pictures of 64 MiB.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr int64_t kMaxImagePixels = int64_t{1} << 20;
#else
constexpr int64_t kMaxImagePixels = kMaxPicturePixels;
#endif

// True when a picture of that size may be decoded: both sides 1..kMaxImageSide and no
// more than kMaxImagePixels in all. Every decoder asks before it allocates.
inline bool FitsPictureBudget(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}
// A colour key that keys out nothing.
constexpr uint32_t kNoColourKey = 0xFFFFFFFFu;

// Zeroes all four bytes of the pixel when its colour (R + G*256 + B*65536) is the key.
inline void ApplyColourKey(uint8_t* pixel, uint32_t colourKey) {
    uint32_t colour = pixel[0] | static_cast<uint32_t>(pixel[1]) << 8 | static_cast<uint32_t>(pixel[2]) << 16;
    if (colourKey != kNoColourKey && colour == colourKey) pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0;
}

bool ReadBmpImage(const uint8_t* bytes, size_t size, uint32_t colourKey, DecodedImage& image);
// name only appears in the messages for unsupported depths and colour types.
bool ReadPngImage(const char* name, const uint8_t* bytes, size_t size, uint32_t colourKey, DecodedImage& image);
// JPEG pictures are never colour-keyed.
bool ReadJpegImage(const uint8_t* bytes, size_t size, DecodedImage& image);

// Reads the file (a disk or memory file, else from the media pack) and tries BMP, PNG
// and JPEG in that order: the content decides, not the name.
bool LoadImageFile(const char* name, uint32_t colourKey, DecodedImage& image);
// The same; when it fails, cause says why in words for the error log ("file not found",
// "PNG: CRC error", "picture of 20000 x 40 pixels exceeds 16384").
bool LoadImageFile(const char* name, uint32_t colourKey, DecodedImage& image, std::string& cause);

// The PNG and JPEG decoders keep their library's last message here for the cause.
void NotePngFailure(const char* message);
void NoteJpegFailure(const char* message);
void ForgetPictureFailures();
// Why the decoders refused these bytes.
std::string PictureFailureCause(const uint8_t* bytes, size_t size);
