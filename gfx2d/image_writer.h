// Writing pictures: BMP by our own writer, PNG through libpng and JPEG through libjpeg,
// each encoded into bytes in memory first. A file is only replaced once its new bytes
// are complete, so a failed save leaves an existing picture as it was.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx2d/image_loader.h"

enum class PictureFormat { kBmp, kPng, kJpeg };

// PNG for a name of at least 5 characters ending in ".png", else JPEG for one ending in
// "jpg", else BMP; letters in any case.
PictureFormat PictureFormatForName(const char* name);

// 24-bit bottom-up BMP; a pixel that is not fully opaque is written as red 128, green 0,
// blue 255.
void EncodeBmp(const DecodedImage& image, std::vector<uint8_t>& bytes);
// 8-bit RGBA PNG; false when libpng fails.
bool EncodePng(const DecodedImage& image, std::vector<uint8_t>& bytes);
// Baseline RGB JPEG (alpha dropped); false when libjpeg fails.
bool EncodeJpeg(const DecodedImage& image, std::vector<uint8_t>& bytes);

// Writes the image (rows from the top) in the format its name asks for; false when the
// image is empty or encoding or writing fails.
bool SaveImage(const char* name, const DecodedImage& image);
