/*
 * Loads pictures: reads the file's bytes, then offers them to each decoder in turn, and gives back
 * a cause in words when none accepts them.
 */
#include "gfx2d/image_loader.h"

#include "files/media_pack.h"

// A refused size clears the image. An accepted one sets 4 bytes per pixel, for example 100 x 50
// gives 20000 bytes.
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
    std::string cause;
    return LoadImageFile(name, colourKey, image, cause);
}

bool LoadImageFile(const char* name, uint32_t colourKey, DecodedImage& image, std::string& cause) {
    std::vector<uint8_t> bytes;
    if (!ReadMediaFile(name, bytes)) {
        image.Clear();
        cause = MediaFileExists(name) ? "the file could not be read" : "file not found";
        return false;
    }
    // Clears earlier messages so that the cause describes only this file.
    ForgetPictureFailures();
    // Each decoder that refuses the bytes leaves the image empty, and the first one that accepts
    // them ends the search.
    if (ReadBmpImage(bytes.data(), bytes.size(), colourKey, image) ||
        ReadPngImage(name, bytes.data(), bytes.size(), colourKey, image) ||
        ReadJpegImage(bytes.data(), bytes.size(), image))
        return true;
    cause = PictureFailureCause(bytes.data(), bytes.size());
    return false;
}
