// JPEG pictures written through libjpeg into bytes in memory, one scanline at a time.
// As in the reader, libjpeg's errors jump back to the encode function instead of ending
// the process, and that function keeps only plain locals.
#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <csetjmp>
#include <vector>

#include "gfx2d/image_writer.h"

namespace {

// Passed to jpeg_set_quality on libjpeg's 0..100 scale; with force_baseline TRUE the quantisation
// tables are limited to the baseline range.
constexpr int kJpegQuality = 90;
// Each time the buffer fills, the vector grows by this many bytes, so n bytes of output cost about
// n / 65536 resizes.
constexpr size_t kOutputChunk = 64 * 1024;

// Collects the compressed bytes in a vector that grows by chunks.
struct VectorDestination {
    // Must stay the first member: cinfo->dest points at it, and DestinationOf casts that pointer
    // back to the whole struct.
    jpeg_destination_mgr manager;
    std::vector<uint8_t>* bytes;
};

VectorDestination* DestinationOf(j_compress_ptr cinfo) { return reinterpret_cast<VectorDestination*>(cinfo->dest); }

void StartDestination(j_compress_ptr cinfo) {
    VectorDestination* destination = DestinationOf(cinfo);
    // EncodeJpeg has cleared the vector, so the first chunk starts at offset 0.
    destination->bytes->resize(kOutputChunk);
    destination->manager.next_output_byte = destination->bytes->data();
    destination->manager.free_in_buffer = kOutputChunk;
}

// Called when the whole buffer is full.
boolean GrowDestination(j_compress_ptr cinfo) {
    VectorDestination* destination = DestinationOf(cinfo);
    const size_t used = destination->bytes->size();
    destination->bytes->resize(used + kOutputChunk);
    // The resize may move the storage, so the write position is rebuilt from data(): with 65536
    // bytes used, the vector becomes 131072 long and writing resumes at offset 65536.
    destination->manager.next_output_byte = destination->bytes->data() + used;
    destination->manager.free_in_buffer = kOutputChunk;
    // TRUE tells libjpeg the new space is ready rather than asking it to suspend.
    return TRUE;
}

void EndDestination(j_compress_ptr cinfo) {
    VectorDestination* destination = DestinationOf(cinfo);
    // Cuts off the part of the last chunk that libjpeg never wrote: 131072 bytes with 1000 still
    // free leave 130072.
    destination->bytes->resize(destination->bytes->size() - destination->manager.free_in_buffer);
}

struct JpegErrorManager {
    // First member, so OnJpegError can cast cinfo->err, which EncodeJpeg points at this field,
    // back to the struct.
    jpeg_error_mgr standard;
    jmp_buf jump;
};

// Replaces libjpeg's error_exit, which must not return. It jumps to the setjmp in EncodeScanlines,
// which then returns false.
[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
    longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

bool EncodeScanlines(jpeg_compress_struct* cinfo, JpegErrorManager* errors, const DecodedImage* image,
                     VectorDestination* destination, std::vector<uint8_t>* row) {
    // Every libjpeg call below comes after this point, so any error lands here. EncodeJpeg then
    // destroys the struct and clears the output.
    if (setjmp(errors->jump)) return false;
    jpeg_create_compress(cinfo);
    cinfo->dest = &destination->manager;
    cinfo->image_width = static_cast<JDIMENSION>(image->width);
    cinfo->image_height = static_cast<JDIMENSION>(image->height);
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, kJpegQuality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    row->resize(static_cast<size_t>(image->width) * 3);
    while (cinfo->next_scanline < cinfo->image_height) {
        // Input rows hold four bytes per pixel: with width 100, scanline 2 starts at byte 800.
        const uint8_t* in = image->pixels.data() + static_cast<size_t>(cinfo->next_scanline) * image->width * 4;
        // Only the first three bytes of each pixel are copied; the fourth is dropped, since
        // input_components is 3.
        for (int32_t x = 0; x < image->width; ++x)
            for (int c = 0; c < 3; ++c) (*row)[static_cast<size_t>(x) * 3 + c] = in[x * 4 + c];
        JSAMPROW rowPointer = row->data();
        jpeg_write_scanlines(cinfo, &rowPointer, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

}  // namespace

bool EncodeJpeg(const DecodedImage& image, std::vector<uint8_t>& bytes) {
    bytes.clear();
    // Returning here, before jpeg_create_compress, means there is nothing to destroy.
    if (image.width <= 0 || image.height <= 0) return false;
    jpeg_compress_struct cinfo{};
    JpegErrorManager errors{};
    // The error manager has to be in place before jpeg_create_compress runs inside
    // EncodeScanlines.
    cinfo.err = jpeg_std_error(&errors.standard);
    errors.standard.error_exit = OnJpegError;
    VectorDestination destination{};
    destination.manager.init_destination = StartDestination;
    destination.manager.empty_output_buffer = GrowDestination;
    destination.manager.term_destination = EndDestination;
    destination.bytes = &bytes;
    std::vector<uint8_t> row;
    const bool encoded = EncodeScanlines(&cinfo, &errors, &image, &destination, &row);
    // Runs on both paths, so libjpeg's memory is freed whether or not the encode finished.
    jpeg_destroy_compress(&cinfo);
    if (!encoded) bytes.clear();
    // Empty output counts as failure too.
    return encoded && !bytes.empty();
}
