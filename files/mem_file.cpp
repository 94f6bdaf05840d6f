#include "files/mem_file.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct MemBlock {
    const void* address;
    int32_t size;
};

// Only a handful of blocks are alive at a time (one per media resolver). Never
// destroyed, so makers may still release their blocks while the process exits.
std::vector<MemBlock>& LiveBlocks() {
    static auto* blocks = new std::vector<MemBlock>;
    return *blocks;
}

constexpr size_t kSizeStart = 6;      // after "mem://"
constexpr size_t kAddressStart = 15;  // after "mem://", 8 characters of size and "."

}  // namespace

bool IsMemFileName(const char* name) {
    return name != nullptr && std::strncmp(name, "mem://", 6) == 0;
}

std::string MakeMemFileName(const void* block, int32_t size) {
    char text[64];
    std::snprintf(text, sizeof text, "mem://%8x.%8" PRIxPTR, static_cast<unsigned>(size),
                  reinterpret_cast<uintptr_t>(block));
    return text;
}

void RegisterMemBlock(const void* block, int32_t size) {
    if (block == nullptr) return;
    for (MemBlock& live : LiveBlocks()) {
        if (live.address == block) {
            live.size = size;
            return;
        }
    }
    LiveBlocks().push_back({block, size});
}

void UnregisterMemBlock(const void* block) {
    std::erase_if(LiveBlocks(), [block](const MemBlock& live) { return live.address == block; });
}

bool IsMemBlockLive(const void* block, int32_t size) {
    for (const MemBlock& live : LiveBlocks()) {
        if (live.address == block) return live.size == size;
    }
    return false;
}

const uint8_t* FindMemBlock(const char* name, int32_t& size) {
    size = 0;
    if (!IsMemFileName(name) || std::strlen(name) <= kAddressStart) return nullptr;
    // The fields are read as strtol reads them: blanks skipped, up to the first
    // character that is no hexadecimal digit.
    unsigned long long namedSize = std::strtoull(name + kSizeStart, nullptr, 16);
    unsigned long long namedAddress = std::strtoull(name + kAddressStart, nullptr, 16);
    for (const MemBlock& live : LiveBlocks()) {
        if (reinterpret_cast<uintptr_t>(live.address) == namedAddress && live.size >= 0 &&
            static_cast<unsigned long long>(live.size) == namedSize) {
            size = live.size;
            return static_cast<const uint8_t*>(live.address);
        }
    }
    return nullptr;
}
