// Packing media into a program: listing the pack appended to a program file, and
// appending one. For the tools (the media packer), not a command family: a running
// program reads its pack through the file commands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One entry of a pack's directory, as stored.
struct MediaPackEntry {
    std::string name;
    int32_t dataOffset = 0;
    int32_t packedSize = 0;
    int32_t unpackedSize = 0;  // -1 when the entry's data cannot be read
};
// Lists the pack at the end of the file at path; false when it carries no valid pack.
bool ListMediaPack(const char* path, std::vector<MediaPackEntry>& entries, bool& offsetsFromEnd);

// A file to pack: the name it is found by, and its bytes.
struct MediaPackFile {
    std::string name;
    std::vector<uint8_t> bytes;
};
// Appends a pack of files to image (the carrier's bytes), compressed with LZO1X at its
// best compression. On failure image is unchanged and error says why.
bool AppendMediaPack(std::vector<uint8_t>& image, const std::vector<MediaPackFile>& files,
                     bool offsetsFromEnd, std::string& error);
