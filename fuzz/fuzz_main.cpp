// The libFuzzer entry of one target: FUZZ_TARGET_NAME names it (fuzz/CMakeLists.txt).
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "runtime/error_log.h"

namespace {

FuzzEntry TargetEntry() {
    for (const FuzzTarget& target : FuzzTargets())
        if (std::strcmp(target.name, FUZZ_TARGET_NAME) == 0) return target.entry;
    FuzzCheckFailed("the target is in the table", __FILE__, __LINE__);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzEntry entry = TargetEntry();
    const int result = entry(data, size);
    // Readers log what they refuse, and a million runs would grow the log without end.
    DeleteErrorLog();
    return result;
}
