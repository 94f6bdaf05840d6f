#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "files/mem_file.h"
#include "platform/file.h"

// Writes to stderr before abort, so the message survives even though no destructors or exit
// handlers run.
void FuzzCheckFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

// The bytes are copied into block_, and block_ is never resized afterwards, so the registered
// address stays valid until the destructor runs.
FuzzMemoryFile::FuzzMemoryFile(const uint8_t* data, size_t size) : block_(data, data + size) {
    // A block of at least one byte, so an empty file still has an address.
    if (block_.empty()) block_.reserve(1);
    const uint8_t* address = block_.data();
    RegisterMemBlock(address, static_cast<int32_t>(size));
    name_ = MakeMemFileName(address, static_cast<int32_t>(size));
}

// Unregistering here runs before block_ is destroyed, so the name stops opening before the memory
// is freed.
FuzzMemoryFile::~FuzzMemoryFile() { UnregisterMemBlock(block_.data()); }

namespace {

std::string& ScratchFolder() {
    static std::string folder;
    return folder;
}

void RemoveScratchFolder() {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing while the process exits.
    if (!ScratchFolder().empty()) std::filesystem::remove_all(ScratchFolder(), ignored);
}

}  // namespace

const std::string& FuzzScratchFolder() {
    std::string& folder = ScratchFolder();
    if (folder.empty()) {
        std::random_device random;
        // create_directory returns false for a name that already exists, so each attempt draws a
        // new random number, up to 100 tries.
        for (int attempt = 0; folder.empty() && attempt < 100; ++attempt) {
            std::string name = platform::TemporaryFolder() + "quendar-fuzz-" + std::to_string(random());
            std::error_code error;
            if (std::filesystem::create_directory(name, error)) folder = name;
        }
        if (folder.empty()) FuzzCheckFailed("a scratch folder could be made", __FILE__, __LINE__);
        // Registered only once, because folder is no longer empty after the first call.
        std::atexit(RemoveScratchFolder);
    }
    return folder;
}

bool WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // The stream's state reports a failure to open the file as well as a failed write.
    return static_cast<bool>(out);
}

std::vector<uint8_t> ReadFuzzFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
