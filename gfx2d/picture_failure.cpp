// Why a picture could not be loaded, in words for the error log. The decoders only
// answer yes or no; when they say no, the file's first bytes tell which kind of picture
// it claims to be and how large, and the PNG and JPEG libraries' own last message (kept
// here by the decoders) says what was wrong with it.
#include <cstdio>
#include <string>

#include "files/byte_cursor.h"
#include "gfx2d/image_loader.h"

namespace {

std::string pngMessage;
std::string jpegMessage;

enum class PictureKind { None, Bmp, Png, Jpeg };

PictureKind KindOf(const uint8_t* bytes, size_t size) {
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return PictureKind::Bmp;
    if (size >= 8 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G') return PictureKind::Png;
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return PictureKind::Jpeg;
    return PictureKind::None;
}

uint32_t BigEndian16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
uint32_t BigEndian32(const uint8_t* p) { return BigEndian16(p) << 16 | BigEndian16(p + 2); }

// The picture's sides as its header gives them; false when the header is not there.
bool PictureSides(PictureKind kind, const uint8_t* bytes, size_t size, int64_t& width, int64_t& height) {
    if (kind == PictureKind::Png) {
        if (size < 24 || std::string(reinterpret_cast<const char*>(bytes + 12), 4) != "IHDR") return false;
        width = BigEndian32(bytes + 16);
        height = BigEndian32(bytes + 20);
        return true;
    }
    if (kind == PictureKind::Bmp) {
        ByteCursor in(bytes, size);
        uint32_t headerSize = 0;
        if (!in.Skip(14) || !in.U32(headerSize)) return false;
        if (headerSize == 12) {
            uint16_t w = 0, h = 0;
            if (!in.U16(w) || !in.U16(h)) return false;
            width = w;
            height = h;
            return true;
        }
        int32_t w = 0, h = 0;
        if (!in.I32(w) || !in.I32(h)) return false;
        width = w;
        height = h < 0 ? -static_cast<int64_t>(h) : h;
        return true;
    }
    if (kind == PictureKind::Jpeg) {
        // Marker segments up to the first start-of-frame, which holds the sides.
        size_t at = 2;
        while (at + 9 <= size && bytes[at] == 0xFF) {
            const uint8_t marker = bytes[at + 1];
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                height = BigEndian16(bytes + at + 5);
                width = BigEndian16(bytes + at + 7);
                return true;
            }
            at += 2 + BigEndian16(bytes + at + 2);
        }
    }
    return false;
}

std::string BmpCause(const uint8_t* bytes, size_t size) {
    ByteCursor in(bytes, size);
    uint32_t headerSize = 0;
    if (!in.Skip(14) || !in.U32(headerSize)) return "BMP: the file ends inside its header";
    if (headerSize != 12 && headerSize != 40)
        return "BMP: a header of " + std::to_string(headerSize) + " bytes is not supported (12 or 40)";
    uint16_t bitCount = 0;
    if (!in.Skip(headerSize == 12 ? 6 : 10) || !in.U16(bitCount)) return "BMP: the file ends inside its header";
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return "BMP: " + std::to_string(bitCount) + " bits per pixel are not supported";
    return "BMP: the file is cut short or its colours are damaged";
}

}  // namespace

void NotePngFailure(const char* message) { pngMessage = message != nullptr ? message : ""; }
void NoteJpegFailure(const char* message) { jpegMessage = message != nullptr ? message : ""; }

void ForgetPictureFailures() {
    pngMessage.clear();
    jpegMessage.clear();
}

std::string PictureFailureCause(const uint8_t* bytes, size_t size) {
    if (size == 0) return "empty file";
    const PictureKind kind = KindOf(bytes, size);
    if (kind == PictureKind::None) return "not a BMP, PNG or JPEG picture";
    int64_t width = 0, height = 0;
    if (PictureSides(kind, bytes, size, width, height)) {
        const std::string sides = "picture of " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
        if (width > kMaxImageSide || height > kMaxImageSide) return sides + " exceeds " + std::to_string(kMaxImageSide);
        if (width < 1 || height < 1) return sides + " has no pixels";
    }
    if (kind == PictureKind::Png) return "PNG: " + (pngMessage.empty() ? std::string("damaged picture") : pngMessage);
    if (kind == PictureKind::Jpeg) return "JPEG: " + (jpegMessage.empty() ? std::string("damaged picture") : jpegMessage);
    return BmpCause(bytes, size);
}
