// PNG pictures written through libpng into bytes in memory. As in the reader, libpng's
// errors jump back to the encode function, which keeps only plain locals.
#include <png.h>

#include <csetjmp>
#include <vector>

#include "gfx2d/image_writer.h"

namespace {

// The write callback appends each block libpng produces to the vector given to png_set_write_fn,
// so the file builds up in memory in order.
void AppendToBytes(png_structp png, png_bytep data, png_size_t count) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + count);
}

// There is nothing to flush, because the bytes already sit in memory.
void FlushNothing(png_structp) {}

// The message is dropped; the jump lands at the setjmp in EncodeRows, which then returns false.
[[noreturn]] void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

bool EncodeRows(png_structp png, png_infop info, const DecodedImage* image, std::vector<uint8_t>* bytes,
                std::vector<png_bytep>* rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, bytes, AppendToBytes, FlushNothing);
    // The output is always 8-bit RGBA and not interlaced, matching the image's four bytes per
    // pixel.
    png_set_IHDR(png, info, static_cast<png_uint_32>(image->width), static_cast<png_uint_32>(image->height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows->data());
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

// bytes is cleared on entry and again on failure, so it holds data only when true is returned.
bool EncodePng(const DecodedImage& image, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (image.width <= 0 || image.height <= 0) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // The row pointers are built here, outside the frame libpng jumps into. Row y starts y * width
    // * 4 bytes in, with the top row first.
    std::vector<png_bytep> rows(static_cast<size_t>(image.height));
    for (int32_t y = 0; y < image.height; ++y)
        rows[y] = const_cast<png_bytep>(image.pixels.data() + static_cast<size_t>(y) * image.width * 4);
    const bool encoded = EncodeRows(png, info, &image, &bytes, &rows);
    // Runs after success and failure alike, so the libpng structures are never kept.
    png_destroy_write_struct(&png, &info);
    if (!encoded) bytes.clear();
    return encoded;
}
