// The map compiler's reader.
#include <sstream>

#include "fuzz/targets/targets.h"
#include "tools/level_source.h"

int FuzzMapSource(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream errors;
    Level level;
    // A level that reads is the game's 24 rows of 32 five-byte records.
    if (ReadLevelFrom(in, "fuzz.txt", level, errors)) FUZZ_CHECK(MapFileBytes(level).size() == 24 * 32 * 5);
    return 0;
}
