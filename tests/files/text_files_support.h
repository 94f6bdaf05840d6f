// Shared pieces of the INI and line-file tests: a fresh working folder per test, file
// text helpers, a media pack on a copy of a real executable, and running a test again
// as an unprivileged user where permissions alone must refuse a write.
#pragma once

#include "common/program_end_guard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/ini_store.h"
#include "files/line_cache.h"
#include "files/media_pack.h"
#include "platform/file.h"
#include "platform/process.h"
#include "quendar/ini.h"
#include "quendar/line_files.h"
#include "quendar/runtime_errors.h"

namespace textfiles {

namespace fs = std::filesystem;

inline std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::vector<uint8_t> BytesOf(const std::string& text) { return {text.begin(), text.end()}; }

inline std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Each test runs in a folder of its own, which is its working folder, and starts and
// ends with no INI file open and an empty line cache.
class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        folder_ = fs::temp_directory_path() /
                  ("quendar_text_" + name + "_" + std::to_string(std::random_device{}()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        previous_ = fs::current_path();
        fs::current_path(folder_);
        ForgetTextFiles();
        runtimeErrors.errorNumber = 0;
    }
    void TearDown() override {
        ForgetTextFiles();
        DestroyMediaResolvers();
        fs::current_path(previous_);
        std::error_code ignored;
        fs::permissions(folder_, fs::perms::owner_all, ignored);
        fs::remove_all(folder_, ignored);
    }
    const fs::path& folder() const { return folder_; }

    // Packs files onto a copy of a real executable and makes that the pack every loader
    // consults, as start-up does with the program's own executable.
    void UsePackedMedia(const std::vector<MediaPackFile>& files) {
        std::ifstream in("/bin/true", std::ios::binary);
        std::vector<uint8_t> image(std::istreambuf_iterator<char>(in), {});
        ASSERT_FALSE(image.empty());
        std::string error;
        ASSERT_TRUE(AppendMediaPack(image, files, false, error)) << error;
        WriteText("carrier", std::string(image.begin(), image.end()));
        ResetMediaResolvers((folder_ / "carrier").string());
    }

private:
    // Whatever a test left pending goes into its own folder before the folder goes.
    static void ForgetTextFiles() {
        IniOpen(RtString());
        FlushLineCache();
    }

    fs::path folder_;
    fs::path previous_;
};

// True when this process can create a file in a folder whose permissions forbid it, as
// root can.
inline bool PermissionsAreBypassed() {
    fs::create_directory("probe");
    fs::permissions("probe", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    bool bypassed = std::ofstream("probe/file").is_open();
    fs::permissions("probe", fs::perms::owner_all, fs::perm_options::replace);
    fs::remove_all("probe");
    return bypassed;
}

// Where permissions cannot refuse this process anything, the running test is run again
// in a child process as the unprivileged user "nobody", and true is answered when that
// child passed; the caller then returns. False means: run the test here.
inline bool RanAsUnprivilegedChild() {
    if (!PermissionsAreBypassed()) return false;
    if (std::getenv("QUENDAR_UNPRIVILEGED_CHILD") != nullptr) {
        ADD_FAILURE() << "the child still bypasses permissions";
        return true;
    }
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    std::string command = "QUENDAR_UNPRIVILEGED_CHILD=1 setpriv --reuid=65534 --regid=65534 --clear-groups " +
                          Quoted(platform::ExecutablePath()) + " --gtest_filter=" + filter +
                          " > child.out 2>&1";
    int exitCode = -1;
    EXPECT_TRUE(platform::RunShellCommand(command, true, exitCode));
    std::string output = ReadText("child.out");
    EXPECT_EQ(exitCode, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
    return true;
}

using ::testguard::UnexpectedProgramEnd;

}  // namespace textfiles
