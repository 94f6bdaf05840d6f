// JPEG pictures through libjpeg, decoded from bytes in memory (so a packed JPEG loads
// like any other file), one scanline at a time.
//
// libjpeg's standard error manager ends the process on a bad file; ours jumps back to
// the decode function instead, which keeps only plain locals for that reason. A file
// that ends early, or whose scan breaks off at a marker or holds bad codes, would
// otherwise decode "successfully" with grey rows: those corrupt-data warnings fail the
// load too. Other warnings go to the standard manager's output as usual.
#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "gfx2d/image_loader.h"

namespace {

// Enough for the coefficient buffers of a progressive picture within the picture budget
// (4096 x 4096 in three components); beyond it libjpeg fails instead of allocating.
constexpr long kJpegMemoryLimit = 256L * 1024 * 1024;

// The warnings that mean the compressed data is damaged or missing.
bool IsCorruptDataWarning(int code) {
    switch (code) {
        case JWRN_JPEG_EOF:
        case JWRN_HIT_MARKER:
        case JWRN_EXTRANEOUS_DATA:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
        case JWRN_BOGUS_PROGRESSION:
            return true;
        default:
            return false;
    }
}

struct JpegErrorManager {
    jpeg_error_mgr standard;
    jmp_buf jump;
    void (*standardEmit)(j_common_ptr, int);
};

[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
    char message[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, message);
    NoteJpegFailure(message);
    longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

void OnJpegMessage(j_common_ptr cinfo, int level) {
    auto* errors = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    if (level < 0 && errors->standard.msg_code == JWRN_JPEG_EOF) {
        NoteJpegFailure("the file ends before the picture does");
        longjmp(errors->jump, 1);
    }
    if (level < 0 && IsCorruptDataWarning(errors->standard.msg_code)) longjmp(errors->jump, 1);
    errors->standardEmit(cinfo, level);
}

bool DecodeScanlines(jpeg_decompress_struct* cinfo, JpegErrorManager* errors, const uint8_t* bytes, size_t size,
                     DecodedImage& image, std::vector<uint8_t>& row) {
    if (setjmp(errors->jump)) return false;
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(cinfo, TRUE);
    if (!FitsPictureBudget(cinfo->image_width, cinfo->image_height)) return false;
    // Huffman coding spends at least one bit on the DC value of every 8 x 8 block: a file
    // too short to hold them is broken, and is refused before its picture is allocated.
    if (!cinfo->arith_code &&
        static_cast<uint64_t>(cinfo->image_width) * cinfo->image_height / (64 * 8) > size)
        return false;
    cinfo->mem->max_memory_to_use = kJpegMemoryLimit;
    jpeg_start_decompress(cinfo);
    const int components = cinfo->output_components;
    if (components != 1 && components != 3 && components != 4) return false;
    if (!image.Resize(cinfo->output_width, cinfo->output_height)) return false;
    row.resize(static_cast<size_t>(cinfo->output_width) * components);
    while (cinfo->output_scanline < cinfo->output_height) {
        uint8_t* out = image.pixels.data() + static_cast<size_t>(cinfo->output_scanline) * image.width * 4;
        JSAMPROW rowPointer = row.data();
        if (jpeg_read_scanlines(cinfo, &rowPointer, 1) != 1) return false;
        const uint8_t* in = row.data();
        if (components == 1) {
            for (int32_t x = 0; x < image.width; ++x, ++in, out += 4) {
                out[0] = out[1] = out[2] = in[0];
                out[3] = 255;
            }
        } else if (components == 3) {
            for (int32_t x = 0; x < image.width; ++x, in += 3, out += 4) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = 255;
            }
        } else {
            std::memcpy(out, in, static_cast<size_t>(image.width) * 4);
        }
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

}  // namespace

bool ReadJpegImage(const uint8_t* bytes, size_t size, DecodedImage& image) {
    image.Clear();
    if (size == 0) return false;
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    JpegErrorManager errors;
    cinfo.err = jpeg_std_error(&errors.standard);
    errors.standard.error_exit = OnJpegError;
    errors.standardEmit = errors.standard.emit_message;
    errors.standard.emit_message = OnJpegMessage;
    std::vector<uint8_t> row;
    bool decoded = DecodeScanlines(&cinfo, &errors, bytes, size, image, row);
    jpeg_destroy_decompress(&cinfo);
    if (!decoded) image.Clear();
    return decoded;
}
