// Saved pictures: BMP written byte by byte, PNG and JPEG through their libraries, read
// back with the engine's own decoders.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx2d/image_writer.h"
#include "text_test_support.h"

namespace texttest {
namespace {

using Saving = TextScreenTest;
using Bytes = std::vector<uint8_t>;

Bytes ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The whole file is read in binary, so every byte of a saved picture is compared unchanged.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::filesystem::path& path, const std::string& text) {
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the next line runs.
    std::ofstream(path, std::ios::binary) << text;
}

// The whole back buffer, rows from the top, as RGBA.
Bytes ScreenPixels() {
    Bytes pixels(640 * 480 * 4);
    // glFinish makes sure all queued drawing is done. The back buffer is read because that is
    // where drawing goes.
    glFinish();
    glReadBuffer(GL_BACK);
    // Each row is 640 * 4 bytes, already a multiple of 4, so alignment 4 adds no padding.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    Bytes topDown(pixels.size());
    // glReadPixels returns the bottom row first. Output row r takes GL row 479 - r, so the result
    // is top-down like the decoded files.
    for (int row = 0; row < 480; ++row)
        std::copy_n(pixels.begin() + (479 - row) * 640 * 4, 640 * 4, topDown.begin() + row * 640 * 4);
    return topDown;
}

void DrawScene() {
    DrawRect(0, 0, 640, 480, 0x203040);
    DrawRect(40, 30, 200, 100, 0x0000FF);
    DrawRect(300, 200, 120, 200, 0x00C000);
    Print("SAVED 123", 500, 20);
    // The lone white pixel in the last row and column makes a flipped or shifted picture fail the
    // exact comparison.
    SetPixel(639, 479, 0xFFFFFF);
}

TEST(PictureFormats, TheNameChoosesTheFormat) {
    struct Case {
        const char* name;
        PictureFormat format;
    } cases[] = {
        {"shot.png", PictureFormat::kPng},   {"shot.PNG", PictureFormat::kPng},  {"a.pNg", PictureFormat::kPng},
        {".png", PictureFormat::kBmp},       {"shotpng", PictureFormat::kBmp},   {"shot.jpg", PictureFormat::kJpeg},
        {"shot.JPG", PictureFormat::kJpeg},  {"shot.bmp", PictureFormat::kBmp},  {"shot", PictureFormat::kBmp},
        {"shot.jpeg", PictureFormat::kBmp},  {"png", PictureFormat::kBmp},       {"", PictureFormat::kBmp},
    };
    // Only a non-empty stem followed by .png or .jpg, in any case, picks PNG or JPEG. Names ending
    // in .jpeg, a bare ".png", no dot, or an empty name all fall back to BMP.
    for (const Case& c : cases) EXPECT_EQ(PictureFormatForName(c.name), c.format) << '"' << c.name << '"';
}

TEST_F(Saving, ABmpOfWidthThreeHasTwelveByteRowsAndMarksTransparentPixels) {
    RtArray<int32_t> pixels;
    pixels.Dimension(6);
    // Values are R + G*256 + B*65536 + A*2^24. The third pixel of each row has alpha below 255.
    const uint32_t rgba[6] = {0xFF1E140A, 0xFF3C3228, 0x805A5046, 0xFF030201, 0xFF060504, 0x00090807};
    for (int i = 0; i < 6; ++i) pixels.At(i) = static_cast<int32_t>(rgba[i]);
    // This makes sprite 12 at width 3 and height 2 from the six values, top row first.
    ASSERT_EQ(Mem2Sprite(pixels, 12, 3, 2), 1);
    const std::filesystem::path folder = FreshFolder("bmp");
    SaveSprite((folder / "sprite.bmp").c_str(), 12);
    EXPECT_EQ(runtimeErrors.errorNumber, 0);
    // 78 = 54 header bytes + 2 rows of 12. Three 3-byte pixels make 9 bytes, padded to 12. Pixels
    // are stored B, G, R. Both non-opaque pixels, alpha 0x80 and 0x00, are written as 255, 0, 128
    // instead of their colour.
    const Bytes expected = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,            // file header
        40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,         // size, width, height, planes, bits
        0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x27, 0, 0, 0x10, 0x27, 0, 0,  // compression, image size, resolution
        0, 0, 0, 0, 0, 0, 0, 0,                                    // colours used and important
        3, 2, 1, 6, 5, 4, 255, 0, 128, 0, 0, 0,                    // the bottom row first
        0x1E, 0x14, 0x0A, 0x3C, 0x32, 0x28, 255, 0, 128, 0, 0, 0,
    };
    EXPECT_EQ(ReadBytes(folder / "sprite.bmp"), expected);
    std::filesystem::remove_all(folder);
}

TEST_F(Saving, TheScreenSavedInEachFormatReadsBack) {
    DrawScene();
    const Bytes screen = ScreenPixels();
    const std::filesystem::path folder = FreshFolder("screen");
    struct Case {
        const char* name;
        std::string magic;
        int tolerance;  // per component inside flat areas; JPEG is lossy
    } cases[] = {{"shot.bmp", "BM", 0}, {"shot", "BM", 0}, {"shot.PNG", "\x89PNG", 0}, {"shot.jpg", "\xFF\xD8\xFF", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = folder / c.name;
        SaveScreen(path.c_str());
        EXPECT_EQ(runtimeErrors.errorNumber, 0);
        const Bytes file = ReadBytes(path);
        ASSERT_GE(file.size(), c.magic.size());
        EXPECT_EQ(std::string(file.begin(), file.begin() + c.magic.size()), c.magic);
        DecodedImage image;
        ASSERT_TRUE(LoadImageFile(path.c_str(), kNoColourKey, image));
        ASSERT_EQ(image.width, 640);
        ASSERT_EQ(image.height, 480);
        if (c.tolerance == 0) {
            // For lossless formats the decoded RGBA must match the screen read exactly, alpha
            // included.
            EXPECT_TRUE(image.pixels == screen) << "the picture equals the screen pixel for pixel";
            continue;
        }
        long total = 0;
        for (size_t i = 0; i < screen.size(); ++i)
            if (i % 4 != 3) total += std::abs(image.pixels[i] - screen[i]);
        EXPECT_LT(static_cast<double>(total) / (640.0 * 480 * 3), 2.0);
        // Inside the flat areas the colours come back nearly exact.
        for (auto [x, y] : {std::pair{140, 80}, {360, 300}, {10, 400}}) {
            for (int channel = 0; channel < 3; ++channel) {
                const size_t at = (static_cast<size_t>(y) * 640 + x) * 4 + channel;
                EXPECT_NEAR(image.pixels[at], screen[at], c.tolerance) << x << ", " << y;
            }
        }
    }
    std::filesystem::remove_all(folder);
}

TEST_F(Saving, AnOffscreenTargetsSpriteSavesWhatWasDrawnIntoIt) {
    // Creates target 0 backed by sprite 20 at 30 x 10.
    CreateOffscreen(0, 20, 30, 10);
    UseOffscreen(0);
    DrawRect(0, 0, 30, 10, 0x0000FF);
    DrawRect(5, 2, 3, 3, 0x00FF00);
    UseOffscreen(-1);
    const std::filesystem::path folder = FreshFolder("target");
    SaveSprite((folder / "target.png").c_str(), 20);
    DecodedImage image;
    ASSERT_TRUE(LoadImageFile((folder / "target.png").c_str(), kNoColourKey, image));
    ASSERT_EQ(image.width, 30);
    ASSERT_EQ(image.height, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 30; ++x) {
            const uint8_t* pixel = image.pixels.data() + (y * 30 + x) * 4;
            const bool inner = x >= 5 && x < 8 && y >= 2 && y < 5;
            // 0x0000FF draws red and 0x00FF00 draws green, since the low byte is red. Every saved
            // pixel must be opaque.
            ASSERT_EQ((Rgb{pixel[0], pixel[1], pixel[2]}), (inner ? Rgb{0, 255, 0} : Rgb{255, 0, 0})) << x << ", " << y;
            ASSERT_EQ(pixel[3], 255);
        }
    std::filesystem::remove_all(folder);
}

TEST_F(Saving, AFailedSaveReportsNoSuchFileAndKeepsTheOldPicture) {
    DrawScene();
    const std::filesystem::path folder = FreshFolder("failed");
    const std::filesystem::path old = folder / "old.bmp";
    WriteBytes(old, "old picture");

    // The parent folder does not exist, so the save fails with kErrorNoSuchFile.
    SaveScreen((folder / "missing_folder" / "shot.bmp").c_str());
    EXPECT_EQ(runtimeErrors.errorNumber, kErrorNoSuchFile);

    ClearError();
    SaveSprite(old.c_str(), 99);  // a free sprite
    EXPECT_EQ(runtimeErrors.errorNumber, kErrorNoSuchFile);

    // A file size limit far below the picture makes the write itself fail part way.
    ClearError();
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Lowering the soft RLIMIT_FSIZE to 512 bytes makes a larger write raise SIGXFSZ. Ignoring
    // that signal makes the write fail with an error instead of ending the process.
    small.rlim_cur = 512;
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    for (const char* name : {"old.bmp", "old.png"}) {
        // old.png is written just before, so each format has an existing file that a failed save
        // must leave intact.
        if (std::string(name) == "old.png") WriteBytes(folder / name, "old picture");
        SaveScreen((folder / name).c_str());
    }
    // The limit and signal handler are restored before the files are read back and removed.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(runtimeErrors.errorNumber, kErrorNoSuchFile);
    for (const char* name : {"old.bmp", "old.png"}) {
        const Bytes bytes = ReadBytes(folder / name);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old picture") << name;
    }
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++entries;
    // Only old.bmp and old.png may remain. Any extra file a failed save left behind would raise
    // the count.
    EXPECT_EQ(entries, 2) << "no temporary file is left behind";
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace texttest
