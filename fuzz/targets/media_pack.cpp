// The media pack: a program image with a pack at its end, listed and every file in it
// unpacked by the resolver, as a program's loaders find their files.
#include <cctype>
#include <set>

#include "fuzz/targets/targets.h"
#include "files/media_pack.h"
#include "files/mem_file.h"

int FuzzMediaPack(const uint8_t* data, size_t size) {
    const std::string image = FuzzScratchFolder() + "/program";
    if (!WriteFuzzFile(image, data, size)) return 0;
    std::vector<MediaPackEntry> entries;
    bool offsetsFromEnd = false;
    const bool listed = ListMediaPack(image.c_str(), entries, offsetsFromEnd);
    FUZZ_CHECK(listed || entries.empty());

    MediaResolver resolver;
    ResetMediaResolver(resolver, image);
    // The names are looked for on disk first: the scratch folder's names are not in it,
    // and the resolver is asked from there only by the name without folders.
    std::set<std::string> seen;
    size_t tried = 0;
    for (const MediaPackEntry& entry : entries) {
        if (++tried > 16) break;
        // The resolver finds the first entry of a name (letters in either case), by the
        // name's last part: only that entry's claim describes what it unpacks. A program
        // asks by a C string, so a stored name is asked for up to its first zero byte.
        std::string lower = entry.name.c_str();
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const bool first = seen.insert(lower).second && lower.find_first_of("/\\") == std::string::npos;
        std::string resolved;
        if (ResolveMediaName(resolver, entry.name.c_str(), resolved, MediaForm::kMemory) == 0) continue;
        int32_t blockSize = 0;
        const uint8_t* block = FindMemBlock(resolved.c_str(), blockSize);
        if (block == nullptr) continue;  // a disk file of that name
        FUZZ_CHECK(blockSize >= 0);
        FUZZ_CHECK(!first || entry.unpackedSize == blockSize);
        // Every byte of the block can be read.
        uint32_t sum = 0;
        for (int32_t i = 0; i < blockSize; ++i) sum += block[i];
        (void)sum;
    }
    ReleaseMediaResolver(resolver);
    return 0;
}
