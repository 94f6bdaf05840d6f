// A picture that does not load keeps the command's result and error number, and says
// why in one line, naming the command, the file and the cause, in the error log and
// on standard error.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "gfx2d_test_support.h"
#include "quendar/fonts.h"
#include "quendar/runtime_errors.h"
#include "quendar/screens.h"

namespace gfxtest {
namespace {

namespace fs = std::filesystem;

void PutBigEndian32(Bytes& bytes, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// The signature and a header chunk (with its right checksum) of a PNG of the given
// sides, and nothing after it.
Bytes PngHeaderOnly(uint32_t width, uint32_t height) {
    Bytes bytes = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    PutBigEndian32(bytes, 13);
    Bytes chunk = {'I', 'H', 'D', 'R'};
    PutBigEndian32(chunk, width);
    PutBigEndian32(chunk, height);
    chunk.insert(chunk.end(), {8, 2, 0, 0, 0});
    bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    PutBigEndian32(bytes, static_cast<uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size()))));
    return bytes;
}

// A good PNG whose image data no longer matches its checksum.
Bytes PngWithBadChecksum() {
    Bytes bytes = ReadFixture("rgb.png");
    std::string text(bytes.begin(), bytes.end());
    size_t idat = text.find("IDAT");
    uint32_t length = bytes[idat - 4] << 24 | bytes[idat - 3] << 16 | bytes[idat - 2] << 8 | bytes[idat - 1];
    bytes[idat + 4 + length] ^= 0xFF;  // the first byte of the chunk's checksum
    return bytes;
}

Bytes FirstHalf(Bytes bytes) {
    bytes.resize(bytes.size() / 2);
    return bytes;
}

// Each test gets a temporary folder of its own for its files and its error log.
class LoadFailure : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        char name[] = "/tmp/quendar-load-XXXXXX";
        folder_ = mkdtemp(name);
        const char* old = std::getenv("TMPDIR");
        if (old != nullptr) oldTemp_ = old;
        setenv("TMPDIR", folder_.c_str(), 1);
    }
    void TearDown() override {
        if (oldTemp_) {
            setenv("TMPDIR", oldTemp_->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
        fs::remove_all(folder_);
        ScreenTest::TearDown();
    }

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }
    void Write(const std::string& name, const Bytes& bytes) const {
        std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // The error log's last line, without its CR LF.
    std::string LastLogLine() const {
        std::ifstream in(folder_ / "ErrorLog.txt", std::ios::binary);
        std::string line, last;
        while (std::getline(in, line)) last = line;
        if (!last.empty() && last.back() == '\r') last.pop_back();
        return last;
    }
    // Runs the load with standard error captured; what it wrote there.
    template <class Load>
    std::string StandardErrorOf(Load load) {
        testing::internal::CaptureStderr();
        load();
        return testing::internal::GetCapturedStderr();
    }

    fs::path folder_;
    std::optional<std::string> oldTemp_;
};

std::string Text(const RtString& s) { return std::string(s.data, s.length); }

TEST_F(LoadFailure, EachBadPictureNamesItsCause) {
    struct Case {
        const char* file;
        std::optional<Bytes> bytes;  // none: the file is not there
        const char* cause;
    } cases[] = {
        {"missing.png", std::nullopt, "file not found"},
        {"empty.png", Bytes{}, "empty file"},
        {"t1.bmp", Bytes{'t', 'i', 'l', 'e', ' ', 'o', 'n', 'e', '\n'}, "not a BMP, PNG or JPEG picture"},
        {"checksum.png", PngWithBadChecksum(), "PNG: IDAT: CRC error"},
        {"cut.png", FirstHalf(ReadFixture("rgb.png")), "PNG: read past the end of the file"},
        {"wide.png", PngHeaderOnly(20000, 40), "picture of 20000 x 40 pixels exceeds 16384"},
        {"cut.jpg", FirstHalf(ReadFixture("colour.jpg")), "JPEG: the file ends before the picture does"},
        {"cut.bmp", FirstHalf(ReadFixture("bits24.bmp")), "BMP: the file is cut short or its colours are damaged"},
    };
    for (const Case& c : cases) {
        if (c.bytes) Write(c.file, *c.bytes);
        ClearError();
        const std::string expected = "LoadSprite: " + Path(c.file) + ": " + c.cause;
        EXPECT_EQ(StandardErrorOf([&] { LoadSprite(Path(c.file).c_str(), 3); }), expected + "\n");
        EXPECT_EQ(LastLogLine(), expected);
        EXPECT_EQ(Text(ErrorText()), "0003 no such file") << c.file;
        EXPECT_EQ(display->sprites[3].width, 0) << c.file;
    }
}

TEST_F(LoadFailure, FontsAndBackgroundsSayWhyToo) {
    Write("text.png", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
    LoadFont(Path("missing.png").c_str(), 2);
    EXPECT_EQ(LastLogLine(), "LoadFont: " + Path("missing.png") + ": file not found");
    EXPECT_EQ(Text(ErrorText()), "0003 no such file");

    EXPECT_EQ(LoadBackground(1, Path("text.png").c_str()), 0);
    EXPECT_EQ(LastLogLine(), "LoadBackground: " + Path("text.png") + ": not a BMP, PNG or JPEG picture");
    EXPECT_EQ(LoadBackground(9, Path("text.png").c_str()), 0);
    EXPECT_EQ(LastLogLine(), "LoadBackground: " + Path("text.png") + ": background number 9 is not 0 to 7");

    ClearError();
    LoadBmp(Path("missing.bmp").c_str());
    EXPECT_EQ(LastLogLine(), "LoadBmp: " + Path("missing.bmp") + ": file not found");
    EXPECT_EQ(Text(ErrorText()), "0003 no such file");
}

TEST_F(LoadFailure, AGoodPictureWritesNothing) {
    Write("good.png", ReadFixture("rgb.png"));
    EXPECT_EQ(StandardErrorOf([&] { LoadSprite(Path("good.png").c_str(), 3); }), "");
    EXPECT_GT(display->sprites[3].width, 0);
    EXPECT_FALSE(fs::exists(folder_ / "ErrorLog.txt"));
}

}  // namespace
}  // namespace gfxtest
