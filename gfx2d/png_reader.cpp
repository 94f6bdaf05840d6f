// PNG pictures through libpng, read from bytes in memory by our own read callback.
// libpng reports errors by calling our error handler, which jumps back to the decode
// function; that function therefore keeps only plain locals (everything with a
// destructor lives in the caller's frame), so nothing is skipped by the jump.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "gfx2d/image_loader.h"

namespace {

// No chunk the engine reads needs more memory than this; libpng refuses a larger one
// (a text or palette chunk claiming gigabytes) instead of allocating it.
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;
// At most this many ancillary chunks (text, suggested palettes, unknown) are kept.
constexpr png_uint_32 kMaxCachedChunks = 128;
// Deflate cannot expand its input more than about 1032 times: a file whose rows could
// not come out of the bytes left is broken, and is refused before its rows are allocated.
constexpr uint64_t kMaxDeflateRatio = 1032;

struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t position;
};

void ReadFromSource(png_structp png, png_bytep destination, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->size - source->position) png_error(png, "read past the end of the file");
    std::memcpy(destination, source->data + source->position, count);
    source->position += count;
}

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
    NotePngFailure(message);
    png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// Decodes into rows (rowBytes per row) and reports the layout after libpng's
// transformations; false on any libpng error or an unsupported layout.
bool DecodeRows(png_structp png, png_infop info, PngSource* source, const char* name, std::vector<uint8_t>& rows,
                std::vector<png_bytep>& rowPointers, png_uint_32& width, png_uint_32& height, int& colourType) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, source, ReadFromSource);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, kMaxCachedChunks);
    // Only the critical chunks and transparency make the picture: every other chunk is
    // skipped unread, so none of them allocates what its length claims.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);

    int bitDepth = png_get_bit_depth(png, info);
    colourType = png_get_color_type(png, info);
    // The budget and the bytes left decide before any row is allocated; the stored rows
    // (each with its filter byte) must be able to come out of the rest of the file.
    const png_uint_32 storedHeight = png_get_image_height(png, info);
    const uint64_t storedBytes = static_cast<uint64_t>(png_get_rowbytes(png, info) + 1) * storedHeight;
    if (!FitsPictureBudget(png_get_image_width(png, info), storedHeight) ||
        storedBytes / kMaxDeflateRatio > source->size - source->position)
        return false;
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_strip_16(png);
    if (bitDepth < 8) png_set_packing(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    bitDepth = png_get_bit_depth(png, info);
    colourType = png_get_color_type(png, info);
    if (bitDepth != 8) {
        std::printf("File %s has bit depth %d.\n", name, bitDepth);
        std::printf("Only bit depth of 8 is supported.");
        NotePngFailure("only a bit depth of 8 is supported");
        std::fflush(stdout);
        return false;
    }
    if (colourType != PNG_COLOR_TYPE_GRAY && colourType != PNG_COLOR_TYPE_RGB && colourType != PNG_COLOR_TYPE_RGBA) {
        std::printf("File %s has unsupported color type.\n", name);
        std::printf("Types GRAY, RGB and RGB_ALPHA are supported.");
        NotePngFailure("only the colour types GRAY, RGB and RGB_ALPHA are supported");
        std::fflush(stdout);
        return false;
    }
    size_t rowBytes = png_get_rowbytes(png, info);
    rows.resize(rowBytes * height);
    rowPointers.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rowPointers[y] = rows.data() + rowBytes * y;
    png_read_image(png, rowPointers.data());
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool ReadPngImage(const char* name, const uint8_t* bytes, size_t size, uint32_t colourKey, DecodedImage& image) {
    image.Clear();
    if (size < 8 || std::memcmp(bytes + 1, "PNG", 3) != 0) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source{bytes, size, 0};
    std::vector<uint8_t> rows;
    std::vector<png_bytep> rowPointers;
    png_uint_32 width = 0, height = 0;
    int colourType = 0;
    bool decoded = DecodeRows(png, info, &source, name, rows, rowPointers, width, height, colourType);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!decoded || !image.Resize(width, height)) {
        image.Clear();
        return false;
    }

    const int channels = colourType == PNG_COLOR_TYPE_GRAY ? 1 : colourType == PNG_COLOR_TYPE_RGB ? 3 : 4;
    const uint8_t* in = rows.data();
    uint8_t* out = image.pixels.data();
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i, in += channels, out += 4) {
        if (channels == 1) {
            out[0] = out[1] = out[2] = in[0];
            out[3] = 255;
        } else if (channels == 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            out[3] = 255;
            ApplyColourKey(out, colourKey);
        } else {
            std::memcpy(out, in, 4);
        }
    }
    return true;
}
