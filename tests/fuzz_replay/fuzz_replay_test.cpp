// Every fuzz seed and every committed reproducer, run through every fuzz target's entry
// (the same functions libFuzzer runs in the fuzz build), so that a fixed fault stays
// fixed. A target checks what the reader answers and ends the test when it is wrong; the
// address space the whole run needed is checked too, so a reader that allocates what a
// file claims instead of what it holds fails here as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = QUENDAR_SOURCE_DIR;

// "*" in the last part of a pattern stands for any run of characters.
bool MatchesPattern(const std::string& name, const std::string& pattern) {
    const size_t star = pattern.find('*');
    if (star == std::string::npos) return name == pattern;
    const std::string head = pattern.substr(0, star), tail = pattern.substr(star + 1);
    return name.size() >= head.size() + tail.size() && name.compare(0, head.size(), head) == 0 &&
           name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

std::vector<fs::path> FilesMatching(const fs::path& pattern) {
    std::vector<fs::path> files;
    const fs::path folder = pattern.parent_path();
    if (!fs::is_directory(folder)) return files;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && MatchesPattern(entry.path().filename().string(), pattern.filename().string()))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

struct ReplayFile {
    std::string target;  // the target it seeds; "" for a reproducer
    fs::path path;
};

// The seeds named in fuzz/seeds.txt and the reproducers under fuzz/regressions.
std::vector<ReplayFile> ReplayFiles() {
    std::vector<ReplayFile> files;
    std::ifstream list(kSourceDir / "fuzz" / "seeds.txt");
    for (std::string line; std::getline(list, line);) {
        std::istringstream fields(line);
        std::string target, pattern;
        if (!(fields >> target >> pattern) || target[0] == '#') continue;
        for (const fs::path& file : FilesMatching(kSourceDir / pattern)) files.push_back({target, file});
    }
    const fs::path regressions = kSourceDir / "fuzz" / "regressions";
    if (fs::is_directory(regressions))
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(regressions))
            if (entry.is_regular_file()) files.push_back({"", entry.path()});
    return files;
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The most address space the process has had, in bytes (0 where it cannot be told).
uint64_t PeakAddressSpace() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmPeak:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    return 0;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSpaceIsTold = false;  // the sanitizer reserves terabytes of shadow
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSpaceIsTold = false;
#else
constexpr bool kAddressSpaceIsTold = true;
#endif
#else
constexpr bool kAddressSpaceIsTold = true;
#endif

// More than the biggest picture within the budget (64 MiB of pixels and its decoder's
// buffers) needs, and far less than any claim-sized allocation a reproducer makes.
constexpr uint64_t kAddressSpaceMargin = 256ull << 20;

TEST(FuzzReplay, EveryTargetHasSeeds) {
    const std::vector<ReplayFile> files = ReplayFiles();
    for (const FuzzTarget& target : FuzzTargets()) {
        EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const ReplayFile& file) {
            return file.target == target.name;
        })) << target.name;
    }
}

class EveryTarget : public testing::TestWithParam<FuzzTarget> {};

TEST_P(EveryTarget, ReadsEverySeedAndReproducer) {
    const uint64_t start = PeakAddressSpace();
    for (const ReplayFile& file : ReplayFiles()) {
        SCOPED_TRACE(file.path.string());
        const std::vector<uint8_t> bytes = ReadBytes(file.path);
        GetParam().entry(bytes.data(), bytes.size());
        if (kAddressSpaceIsTold) {
            ASSERT_LT(PeakAddressSpace(), start + kAddressSpaceMargin);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, EveryTarget, testing::ValuesIn(FuzzTargets()),
                         [](const testing::TestParamInfo<FuzzTarget>& info) { return std::string(info.param.name); });

}  // namespace
