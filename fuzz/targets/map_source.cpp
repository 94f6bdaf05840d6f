// The map compiler's reader.
#include <sstream>

#include "fuzz/targets/targets.h"
#include "tools/map_source.h"

int FuzzMapSource(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream errors;
    std::vector<uint8_t> records;
    const int faults = CompileMapSource(in, "fuzz.txt", records, errors);
    FUZZ_CHECK(faults >= 0);
    // A map that compiles is the game's 24 rows of 32 five-byte records.
    if (faults == 0) FUZZ_CHECK(records.size() == 24 * 32 * 5);
    return 0;
}
