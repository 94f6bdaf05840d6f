// Shared pieces of the file tests: a fresh working folder per test, byte helpers,
// memory files, and a check that a command ends the program with a given error.
#pragma once

#include "common/program_end_guard.h"

#include <memory>

#include "common/working_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/file_channels.h"
#include "files/mem_file.h"
#include "platform/process.h"
#include "quendar/runtime_errors.h"

namespace iotest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Each test runs in a folder of its own, which is its working folder, and leaves every
// channel closed.
class FolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::make_unique<WorkingFolder>("quendar_io");
        runtimeErrors.errorNumber = 0;
    }
    void TearDown() override {
        CloseAllFileChannels();
        folder_.reset();
    }
    const fs::path& folder() const { return folder_->path(); }

private:
    std::unique_ptr<WorkingFolder> folder_;
};

// A block of memory with a live memory file name, as the media resolver makes them.
class MemFile {
public:
    explicit MemFile(const Bytes& bytes) : bytes_(bytes) {
        bytes_.reserve(1);  // an empty file still needs an address
        RegisterMemBlock(bytes_.data(), static_cast<int32_t>(bytes_.size()));
        name_ = MakeMemFileName(bytes_.data(), static_cast<int32_t>(bytes_.size()));
    }
    ~MemFile() { Free(); }
    MemFile(const MemFile&) = delete;
    MemFile& operator=(const MemFile&) = delete;
    const std::string& name() const { return name_; }
    // What the maker does before freeing the block.
    void Free() { UnregisterMemBlock(bytes_.data()); }

private:
    Bytes bytes_;
    std::string name_;
};

using ::testguard::UnexpectedProgramEnd;

[[noreturn]] inline void ReportProgramEnd(int code) {
    std::fprintf(stderr, "program ended: error=%d;\n", runtimeErrors.errorNumber);
    std::fflush(stderr);
    std::_Exit(code);
}

}  // namespace iotest

// The statement ends the program (exit code 1, a runtime error) with the given error
// number stored.
#define EXPECT_RAISES(number, statement)                                          \
    EXPECT_EXIT(                                                                  \
        {                                                                         \
            platform::SetExitHandler(iotest::ReportProgramEnd);                   \
            statement;                                                            \
        },                                                                        \
        ::testing::ExitedWithCode(1), "program ended: error=" #number ";")
