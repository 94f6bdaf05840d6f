#include "gfx2d/image_loader.h"

#include "io/file_stream.h"

bool DecodedImage::Resize(int64_t newWidth, int64_t newHeight) {
    if (!FitsPictureBudget(newWidth, newHeight)) {
        Clear();
        return false;
    }
    width = static_cast<int32_t>(newWidth);
    height = static_cast<int32_t>(newHeight);
    pixels.resize(static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight) * 4);
    return true;
}

bool LoadImageFile(const char* name, uint32_t colourKey, DecodedImage& image) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(name, bytes)) {
        image.Clear();
        return false;
    }
    return ReadBmpImage(bytes.data(), bytes.size(), colourKey, image) ||
           ReadPngImage(name, bytes.data(), bytes.size(), colourKey, image) ||
           ReadJpegImage(bytes.data(), bytes.size(), image);
}
