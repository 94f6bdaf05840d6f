// Writing a media pack. Only the packer tool and tests write packs; kept apart from the
// reader so programs do not carry the compressor.
#include <lzo/lzo1x.h>

#include <cstdint>
#include <vector>

#include "files/media_pack.h"

namespace {

// The reader refuses larger files, so the writer does too.
constexpr size_t kMaxFileSize = size_t{1} << 30;

// Writes the low 32 bits in little-endian order. For example, 300 becomes 2C 01 00 00, and a
// negative shifted offset such as -16 becomes F0 FF FF FF.
void PutInt32(std::vector<uint8_t>& out, int64_t value) {
    auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// Only A to Z change, so other bytes are compared exactly.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Lowered(const std::string& name) {
    std::string lower = name;
    for (char& c : lower) c = LowerAscii(c);
    return lower;
}

// The unpacked size and the LZO1X stream; an empty file has no stream at all.
bool Compress(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& packed) {
    // Each packed file starts with its 4-byte unpacked size, followed by the compressed stream.
    packed.clear();
    PutInt32(packed, static_cast<int64_t>(bytes.size()));
    if (bytes.empty()) return true;
    std::vector<uint8_t> work(LZO1X_999_MEM_COMPRESS);
    // Leaves room for input that grows when compressed. For example, 1600 bytes gets a buffer of
    // 1767.
    std::vector<uint8_t> stream(bytes.size() + bytes.size() / 16 + 64 + 3);
    // On input this is the buffer's capacity; on output it is the number of bytes actually
    // written.
    lzo_uint length = stream.size();
    if (lzo1x_999_compress(bytes.data(), bytes.size(), stream.data(), &length, work.data()) !=
        LZO_E_OK)
        return false;
    packed.insert(packed.end(), stream.begin(), stream.begin() + static_cast<ptrdiff_t>(length));
    return true;
}

}  // namespace

bool AppendMediaPack(std::vector<uint8_t>& image, const std::vector<MediaPackFile>& files,
                     bool offsetsFromEnd, std::string& error) {
    // Every failure returns before image is first changed, so a refused call leaves image as it
    // was.
    error.clear();
    std::vector<std::string> seen;
    for (const MediaPackFile& file : files) {
        if (file.name.empty() || file.name.size() > 255) {
            error = "name must be 1 to 255 bytes long: \"" + file.name + "\"";
            return false;
        }
        if (file.name.find_first_of("/\\") != std::string::npos) {
            error = "name must not contain a folder: \"" + file.name + "\"";
            return false;
        }
        std::string lower = Lowered(file.name);
        // Names are compared in lowercase, so "A.png" and "a.PNG" clash.
        for (const std::string& other : seen) {
            if (other == lower) {
                error = "two files share the name \"" + file.name + "\" (case is ignored)";
                return false;
            }
        }
        seen.push_back(lower);
        if (file.bytes.size() > kMaxFileSize) {
            error = "file larger than 1 GiB: \"" + file.name + "\"";
            return false;
        }
    }
    if (!EnsureLzoReady()) {
        error = "the LZO library does not match its header";
        return false;
    }

    std::vector<uint8_t> data;
    std::vector<int64_t> places;
    std::vector<int64_t> packedSizes;
    std::vector<uint8_t> packed;
    for (const MediaPackFile& file : files) {
        if (!Compress(file.bytes, packed)) {
            error = "compression failed: \"" + file.name + "\"";
            return false;
        }
        // Places are absolute offsets in the finished image, because data goes after the bytes
        // image already holds.
        places.push_back(static_cast<int64_t>(image.size() + data.size()));
        packedSizes.push_back(static_cast<int64_t>(packed.size()));
        data.insert(data.end(), packed.begin(), packed.end());
    }

    int64_t directory = static_cast<int64_t>(image.size() + data.size());
    int64_t directoryBytes = 1;
    // Each entry takes a length byte, the name, and two 4-byte integers. The extra 1 is the zero
    // byte that ends the directory. With two 5-byte names this gives 1 + 2 × 14 = 29.
    for (const MediaPackFile& file : files) directoryBytes += 1 + file.name.size() + 8;
    // The 7 covers the three marker bytes and the 4-byte directory offset that end the file.
    int64_t total = directory + directoryBytes + 7;
    if (total > INT32_MAX) {
        error = "the packed file would be larger than 2 GiB";
        return false;
    }
    // Offsets from the end are negative distances from the end of the finished file.
    int64_t shift = offsetsFromEnd ? -total : 0;

    image.reserve(static_cast<size_t>(total));
    image.insert(image.end(), data.begin(), data.end());
    for (size_t i = 0; i < files.size(); ++i) {
        image.push_back(static_cast<uint8_t>(files[i].name.size()));
        image.insert(image.end(), files[i].name.begin(), files[i].name.end());
        PutInt32(image, places[i] + shift);
        PutInt32(image, packedSizes[i]);
    }
    // A zero length byte marks the end of the directory.
    image.push_back(0);
    image.insert(image.end(), {'z', 'i', 'R'});
    // The last four bytes locate the directory, so the pack can be found by reading back from the
    // end of the file.
    PutInt32(image, directory + shift);
    return true;
}
