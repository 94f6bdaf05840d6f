// The picture decoders: each alone, and the loader that lets the content decide.
#include "fuzz/targets/targets.h"
#include "gfx2d/image_loader.h"

namespace {

// A decoded picture is within the budget and holds exactly its pixels; a failed one is empty.
void CheckPicture(bool decoded, const DecodedImage& image) {
    if (!decoded) {
        FUZZ_CHECK(image.width == 0 && image.height == 0 && image.pixels.empty());
        return;
    }
    FUZZ_CHECK(FitsPictureBudget(image.width, image.height));
    FUZZ_CHECK(image.pixels.size() == static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
}

// Pure magenta keys out, as programs usually ask.
constexpr uint32_t kMagentaKey = 0xFF00FF;

}  // namespace

int FuzzBmp(const uint8_t* data, size_t size) {
    DecodedImage image;
    CheckPicture(ReadBmpImage(data, size, kMagentaKey, image), image);
    return 0;
}

int FuzzPng(const uint8_t* data, size_t size) {
    DecodedImage image;
    CheckPicture(ReadPngImage("fuzz.png", data, size, kMagentaKey, image), image);
    return 0;
}

int FuzzJpeg(const uint8_t* data, size_t size) {
    DecodedImage image;
    CheckPicture(ReadJpegImage(data, size, image), image);
    return 0;
}

int FuzzImageLoader(const uint8_t* data, size_t size) {
    FuzzMemoryFile file(data, size);
    DecodedImage image;
    CheckPicture(LoadImageFile(file.name().c_str(), kNoColourKey, image), image);
    return 0;
}
