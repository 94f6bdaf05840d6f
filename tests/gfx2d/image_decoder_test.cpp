// The picture decoders on small committed fixtures (tests/fixtures/gfx2d, written by
// make_fixtures.py there), and on damaged copies of them made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "gfx2d/image_loader.h"
#include "gfx2d_test_support.h"

namespace gfxtest {
namespace {

using Rgba = std::array<int, 4>;
using Picture = std::vector<std::vector<Rgba>>;  // rows from the top

// This is magenta as the colour key value; keyed pixels are expected to decode to all-zero RGBA,
// as Opaque builds them.
constexpr uint32_t kMagenta = 0xFF00FF;

// The picture most fixtures hold (see make_fixtures.py).
const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0},
    kMagentaRgb{255, 0, 255}, kYellow{255, 255, 0}, kCyan{0, 255, 255}, kGrey{131, 131, 131}, kMix1{65, 131, 197},
    kMix2{197, 65, 0}, kMix3{131, 0, 65};
// There are three rows of five pixels, top row first, so every expected picture is 5 x 3 unless it
// is built otherwise.
const std::vector<std::vector<Rgb>> kPictureRgb = {
    {kRed, kGreen, kBlue, kWhite, kBlack},
    {kMagentaRgb, kYellow, kCyan, kGrey, kMix1},
    {kMix2, kBlack, kWhite, kMagentaRgb, kMix3},
};

// Each colour becomes an opaque pixel; with keyMagenta set, magenta becomes 0, 0, 0, 0, so a keyed
// pixel must lose its colour as well as its alpha.
Picture Opaque(const std::vector<std::vector<Rgb>>& rgb, bool keyMagenta = false) {
    Picture picture;
    for (const auto& row : rgb) {
        picture.emplace_back();
        for (const Rgb& c : row) {
            bool keyed = keyMagenta && c == kMagentaRgb;
            picture.back().push_back(keyed ? Rgba{0, 0, 0, 0} : Rgba{c[0], c[1], c[2], 255});
        }
    }
    return picture;
}

Picture Pattern() {  // the 1-bit files: red for 0, blue for 1
    const int bits[3][5] = {{0, 1, 1, 0, 1}, {1, 1, 0, 0, 0}, {0, 0, 0, 1, 1}};
    std::vector<std::vector<Rgb>> rgb(3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) rgb[y].push_back(bits[y][x] ? kBlue : kRed);
    return Opaque(rgb);
}

// Entries go to row i / 8, so entries 0 to 7 form the top row; i = 9 gives (153, 102, 194), since
// 450 mod 256 = 194.
Picture Wide4() {  // 8 x 2 pixels, palette entry i = (17 i, 255 - 17 i, 50 i mod 256)
    std::vector<std::vector<Rgb>> rgb(2);
    for (int i = 0; i < 16; ++i) rgb[i / 8].push_back({i * 17, 255 - i * 17, (i * 50) % 256});
    return Opaque(rgb);
}

Picture Grey() {
    std::vector<std::vector<Rgb>> rgb;
    for (const auto& row : kPictureRgb) {
        rgb.emplace_back();
        for (const Rgb& c : row) {
            // The grey level is the integer mean of the three channels: kMix1 gives (65 + 131 +
            // 197) / 3 = 131.
            int g = (c[0] + c[1] + c[2]) / 3;
            rgb.back().push_back({g, g, g});
        }
    }
    return Opaque(rgb);
}

Picture Grey2() {  // 2-bit levels (x + y) mod 4, expanded to 0, 85, 170, 255
    std::vector<std::vector<Rgb>> rgb(3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            // At x = 3, y = 2 the level is 5 mod 4 = 1, which is grey 85.
            int g = ((x + y) % 4) * 85;
            rgb[y].push_back({g, g, g});
        }
    return Opaque(rgb);
}

Picture RgbaFixture() {  // magenta opaque, every other pixel alpha 60 + 10 x
    Picture picture = Opaque(kPictureRgb);
    for (auto& row : picture)
        for (size_t x = 0; x < row.size(); ++x)
            if (Rgb{row[x][0], row[x][1], row[x][2]} != kMagentaRgb) row[x][3] = 60 + 10 * static_cast<int>(x);
    return picture;
}

Picture PaletteWithTransparency() {  // tRNS: red alpha 128, green alpha 0
    Picture picture = Opaque(kPictureRgb);
    for (auto& row : picture)
        for (Rgba& p : row) {
            if (Rgb{p[0], p[1], p[2]} == kRed) p[3] = 128;
            if (Rgb{p[0], p[1], p[2]} == kGreen) p[3] = 0;
        }
    return picture;
}

Picture Decoded(const DecodedImage& image) {
    // Pixels are four bytes R, G, B, A, row after row from the top; the size_t product keeps the
    // offset from overflowing int.
    Picture picture(image.height);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.pixels.data() + (static_cast<size_t>(y) * image.width + x) * 4;
            picture[y].push_back({p[0], p[1], p[2], p[3]});
        }
    return picture;
}

bool Load(const std::string& file, uint32_t key, DecodedImage& image) {
    return LoadImageFile(Fixture(file).c_str(), key, image);
}

TEST(ImageDecoders, FixturesDecodeToTheirPictures) {
    struct Case {
        const char* file;
        uint32_t key;
        Picture expected;
    } cases[] = {
        {"bits1.bmp", kNoColourKey, Pattern()},
        {"bits4.bmp", kNoColourKey, Opaque(kPictureRgb)},
        {"bits8.bmp", kNoColourKey, Opaque(kPictureRgb)},
        {"bits16.bmp", kNoColourKey, Opaque(kPictureRgb)},
        {"bits24.bmp", kNoColourKey, Opaque(kPictureRgb)},
        {"bits32.bmp", kNoColourKey, Opaque(kPictureRgb)},  // the fourth byte is not alpha
        {"core1.bmp", kNoColourKey, Pattern()},
        {"core8.bmp", kNoColourKey, Opaque(kPictureRgb)},
        {"core24.bmp", kNoColourKey, Opaque(kPictureRgb)},
        {"topdown24.bmp", kNoColourKey, Opaque(kPictureRgb)},
        {"topdown8.bmp", kNoColourKey, Opaque(kPictureRgb)},
        {"wide4.bmp", kNoColourKey, Wide4()},
        {"bits24.bmp", kMagenta, Opaque(kPictureRgb, true)},
        {"bits8.bmp", kMagenta, Opaque(kPictureRgb, true)},
        {"rgb.png", kNoColourKey, Opaque(kPictureRgb)},
        {"rgb.png", kMagenta, Opaque(kPictureRgb, true)},
        {"palette.png", kMagenta, Opaque(kPictureRgb, true)},
        {"palette_trns.png", kMagenta, PaletteWithTransparency()},  // an alpha channel: no key
        {"rgba.png", kMagenta, RgbaFixture()},
        {"rgb16.png", kNoColourKey, Opaque(kPictureRgb)},
        {"grey.png", kNoColourKey, Grey()},
        {"grey2.png", kNoColourKey, Grey2()},
    };
    DecodedImage image;  // reused, as the loaders reuse their buffer
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.key == kMagenta ? " keyed" : ""));
        // ASSERT ends the whole test at the first file that fails to load, because the checks
        // below would otherwise read a failed load.
        ASSERT_TRUE(Load(c.file, c.key, image));
        EXPECT_EQ(image.width, static_cast<int>(c.expected[0].size()));
        EXPECT_EQ(image.height, static_cast<int>(c.expected.size()));
        // Pictures are equal only when every channel of every pixel matches, alpha included.
        EXPECT_EQ(Decoded(image), c.expected);
    }
}

TEST(ImageDecoders, JpegGreyAndColourDecodeCloseToTheirBlocks) {
    struct Case {
        const char* file;
        bool grey;
    } cases[] = {{"colour.jpg", false}, {"grey.jpg", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        DecodedImage image;
        ASSERT_TRUE(Load(c.file, kMagenta, image));
        ASSERT_EQ(image.width, 16);
        ASSERT_EQ(image.height, 8);
        Picture picture = Decoded(image);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                const Rgba& p = picture[y][x];
                EXPECT_EQ(p[3], 255);
                if (c.grey) {
                    // A grey JPEG must come out with its level copied into all three channels.
                    EXPECT_EQ(p[0], p[1]);
                    EXPECT_EQ(p[1], p[2]);
                } else {
                    // The colour fixture is expected to hold two 8 x 8 blocks: columns 0 to 7 in
                    // one colour and columns 8 to 15 in the other.
                    Rgb block = x < 8 ? Rgb{200, 40, 40} : Rgb{30, 60, 220};
                    // JPEG is lossy, so each channel only needs to come within 4 of its block's
                    // colour.
                    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], block[k], 4) << x << "," << y;
                }
            }
        if (c.grey) {
            EXPECT_NEAR(picture[0][0][0], 74, 3);  // the blocks' grey levels as the fixture holds them
            EXPECT_NEAR(picture[0][15][0], 65, 3);
        }
    }
}

TEST(ImageDecoders, GreyWithAlphaPngIsRefusedWithItsMessage) {
    DecodedImage image;
    // The refusal goes to standard output as two lines with no final newline, and the exact
    // comparison below depends on that.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Load("grey_alpha.png", kNoColourKey, image));
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output, "File " + Fixture("grey_alpha.png") +
                          " has unsupported color type.\nTypes GRAY, RGB and RGB_ALPHA are supported.");
    // A refused file leaves the image 0 wide.
    EXPECT_EQ(image.width, 0);
}

// Damaged files, made from good fixtures. Each must fail every decoder cleanly.
void Put32(Bytes& bytes, size_t at, uint32_t value) {
    // Bytes are written little-endian, the byte order BMP uses for its numbers: 64 becomes 40 00
    // 00 00 in hex.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t Get32(const Bytes& bytes, size_t at) {
    uint32_t value = 0;
    // The loop starts at the highest byte and shifts it up, so it reads the four bytes as
    // little-endian.
    for (int i = 3; i >= 0; --i) value = value << 8 | bytes[at + i];
    return value;
}

// A PNG header of another size, its checksum made right, so only the size is wrong.
void PutPngSize(Bytes& bytes, uint32_t width, uint32_t height) {
    for (int i = 0; i < 4; ++i) {
        // Width and height are big-endian at bytes 16 and 20, inside the header chunk that follows
        // the 8-byte signature, the 4-byte length and the 4-byte type.
        bytes[16 + i] = static_cast<uint8_t>(width >> (24 - 8 * i));
        bytes[20 + i] = static_cast<uint8_t>(height >> (24 - 8 * i));
    }
    // The checksum covers the chunk type and the 13 data bytes, bytes 12 to 28, and is stored
    // big-endian at byte 29.
    const uint32_t crc = static_cast<uint32_t>(crc32(0, bytes.data() + 12, 17));
    for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
}

// The baseline frame header of a JPEG says another size.
void PutJpegSize(Bytes& bytes, uint16_t width, uint16_t height) {
    // The loop finds the first 0xFF 0xC0 marker, where the segment length and sample precision
    // come before the height at +5 and the width at +7, both big-endian; a file with no such
    // marker is left as it is.
    for (size_t i = 0; i + 8 < bytes.size(); ++i) {
        if (bytes[i] != 0xFF || bytes[i + 1] != 0xC0) continue;
        bytes[i + 5] = static_cast<uint8_t>(height >> 8);
        bytes[i + 6] = static_cast<uint8_t>(height);
        bytes[i + 7] = static_cast<uint8_t>(width >> 8);
        bytes[i + 8] = static_cast<uint8_t>(width);
        return;
    }
}

TEST(ImageDecoders, PictureBudget) {
    struct Case {
        int64_t width, height;
        bool fits;
    } cases[] = {
        {1, 1, true},         {16384, 1024, true}, {1024, 16384, true},  {4096, 4096, true},
        {16385, 1, false},    {1, 16385, false},   {4097, 4096, false},  {16384, 16384, false},
        {0, 10, false},       {10, 0, false},      {-4096, -4096, false},
    };
    // The cases show the rule: each side may be up to 16384, with at most 4096 x 4096 = 16777216
    // pixels in all, so 16384 x 1024 fits exactly; a side of 0 or less never fits.
    for (const Case& c : cases)
        EXPECT_EQ(FitsPictureBudget(c.width, c.height), c.fits) << c.width << " x " << c.height;
    DecodedImage image;
    // 8192 x 4096 is twice the pixel budget, so Resize refuses it; 16384 x 1024 is exactly the
    // budget and gets 4 bytes per pixel.
    EXPECT_FALSE(image.Resize(8192, 4096));
    EXPECT_TRUE(image.Resize(16384, 1024));
    EXPECT_EQ(image.pixels.size(), size_t{16384} * 1024 * 4);
}

TEST(ImageDecoders, DamagedFilesFailCleanly) {
    struct Case {
        const char* what;
        const char* file;
        std::function<void(Bytes&)> damage;
    } cases[] = {
        {"BMP header size 108", "header108.bmp", [](Bytes&) {}},
        {"BMP header size 124", "header124.bmp", [](Bytes&) {}},
        {"BMP header size 64", "bits24.bmp", [](Bytes& b) { Put32(b, 14, 64); }},
        {"BMP 2 bits", "bits24.bmp", [](Bytes& b) { b[28] = 2; }},
        {"BMP pixel rows cut short", "bits24.bmp", [](Bytes& b) { b.resize(b.size() - 5); }},
        {"BMP cut inside the header", "bits24.bmp", [](Bytes& b) { b.resize(30); }},
        {"BMP palette index beyond the palette", "bits8.bmp", [](Bytes& b) { b.back() = 0; b[b.size() - 4] = 200; }},
        {"BMP palette beyond the file", "bits8.bmp", [](Bytes& b) { Put32(b, 10, 14 + 40 + 4 * 1000); }},
        {"BMP core palette cut short", "core8.bmp", [](Bytes& b) { b.resize(26 + 3 * 100); }},
        {"BMP width 0", "bits24.bmp", [](Bytes& b) { Put32(b, 18, 0); }},
        {"BMP height 0", "bits24.bmp", [](Bytes& b) { Put32(b, 22, 0); }},
        {"BMP negative width", "bits24.bmp", [](Bytes& b) { Put32(b, 18, static_cast<uint32_t>(-5)); }},
        {"BMP smallest height", "bits24.bmp", [](Bytes& b) { Put32(b, 22, 0x80000000u); }},
        {"BMP wider than a texture", "bits1.bmp",
         [](Bytes& b) {  // 20000 x 1 at 1 bit: every row byte is in the file
             // A 1-bit row of 20000 pixels is 2500 bytes, already a multiple of 4, so adding 2500
             // zero bytes puts the whole row in the file.
             Put32(b, 18, 20000);
             Put32(b, 22, 1);
             b.resize(b.size() + 2500, 0);
         }},
        {"BMP over the pixel budget", "bits1.bmp",
         [](Bytes& b) {  // 4097 x 4096 at 1 bit, every row byte in the file
             Put32(b, 18, 4097);
             Put32(b, 22, 4096);
             // 4097 bits round up to 513 bytes, padded to 516 per row; the file is sized to end
             // right after 4096 such rows, counted from the pixel offset at byte 10.
             b.resize(Get32(b, 10) + size_t{516} * 4096, 0);
         }},
        {"PNG chunk claiming more than the file", "rgb.png",
         [](Bytes& b) {  // after the header: a suggested palette of 1.2 GB
             // 0x48 is the top byte of the big-endian length; inserting at byte 33 puts the chunk
             // right after the 8-byte signature and the 25-byte header chunk.
             const uint8_t chunk[8] = {0x48, 0, 0, 0, 's', 'P', 'L', 'T'};
             b.insert(b.begin() + 33, chunk, chunk + 8);
         }},
        {"PNG rows that the data left cannot hold", "rgb.png",
         [](Bytes& b) { PutPngSize(b, 4096, 4096); }},
        {"PNG over the pixel budget", "rgb.png", [](Bytes& b) { PutPngSize(b, 16384, 16384); }},
        {"PNG cut inside the image data", "rgb.png", [](Bytes& b) { b.resize(b.size() - 20); }},
        {"PNG without its end", "rgb.png", [](Bytes& b) { b.resize(b.size() - 12); }},
        {"PNG image data damaged", "rgb.png", [](Bytes& b) { b[45] ^= 0x5A; }},
        {"PNG header damaged", "rgb.png", [](Bytes& b) { b[17] ^= 0x01; }},
        {"PNG signature only", "rgb.png", [](Bytes& b) { b.resize(8); }},
        {"JPEG cut in half", "colour.jpg", [](Bytes& b) { b.resize(b.size() / 2); }},
        {"JPEG without its end", "colour.jpg", [](Bytes& b) { b.resize(b.size() - 2); }},
        {"JPEG cut in half and closed with its end marker", "colour.jpg",
         [](Bytes& b) {
             b.resize(b.size() / 2);
             // 0xFF 0xD9 is the JPEG end-of-image marker, so the file looks complete even though
             // its data is cut.
             b.push_back(0xFF);
             b.push_back(0xD9);
         }},
        {"JPEG frame larger than its blocks can be in the file", "colour.jpg",
         [](Bytes& b) { PutJpegSize(b, 4096, 4096); }},
        {"JPEG over the pixel budget", "colour.jpg", [](Bytes& b) { PutJpegSize(b, 16384, 16384); }},
        {"JPEG frame header damaged", "colour.jpg",
         [](Bytes& b) {
             // This sets both height bytes to 0 after every 0xFF 0xC0 pair in the file, not only
             // after the first one.
             for (size_t i = 0; i + 1 < b.size(); ++i)
                 if (b[i] == 0xFF && b[i + 1] == 0xC0) b[i + 5] = b[i + 6] = 0;  // height 0
         }},
        {"JPEG marker only", "colour.jpg", [](Bytes& b) { b.resize(2); }},
        {"empty file", "rgb.png", [](Bytes& b) { b.clear(); }},
    };
    DecodedImage image;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = ReadFixture(c.file);
        ASSERT_FALSE(bytes.empty());
        c.damage(bytes);
        // The decoders may print why they refuse, and capturing keeps that out of the test log.
        testing::internal::CaptureStdout();
        // Every damaged file goes to all three decoders, so each decoder must also refuse data in
        // the other two formats.
        EXPECT_FALSE(ReadBmpImage(bytes.data(), bytes.size(), kMagenta, image));
        EXPECT_FALSE(ReadPngImage("damaged", bytes.data(), bytes.size(), kMagenta, image));
        EXPECT_FALSE(ReadJpegImage(bytes.data(), bytes.size(), image));
        testing::internal::GetCapturedStdout();
        // One image is shared by every case and decoder, and each refusal is expected to leave it
        // 0 by 0.
        EXPECT_EQ(image.width, 0);
        EXPECT_EQ(image.height, 0);
    }
}

// Random damage to every fixture: flipped bytes, cut ends, runs of 0xFF. Whatever a
// decoder makes of it, it returns, and a picture it reports has the pixels it claims.
TEST(ImageDecoders, RandomlyDamagedFixturesNeverBreakTheDecoders) {
    const char* files[] = {"bits1.bmp",  "bits4.bmp",  "bits8.bmp",    "bits16.bmp",       "bits24.bmp",
                           "bits32.bmp", "core1.bmp",  "core8.bmp",    "topdown24.bmp",    "wide4.bmp",
                           "rgb.png",    "rgba.png",   "palette.png",  "palette_trns.png", "grey2.png",
                           "rgb16.png",  "colour.jpg", "grey.jpg"};
    // A fixed seed makes the same damage on every run, so any failure can be repeated.
    std::mt19937 random(20240611);
    DecodedImage image;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();  // libjpeg's warnings about corrupt data
    for (const char* file : files) {
        const Bytes original = ReadFixture(file);
        ASSERT_FALSE(original.empty()) << file;
        for (int round = 0; round < 300; ++round) {
            Bytes bytes = original;
            // The 300 rounds rotate through the three kinds of damage, 100 rounds of each for
            // every file.
            const int kind = round % 3;
            if (kind == 0) {
                // This makes one to four single-bit flips, each at a random byte and a random bit.
                for (int flips = 1 + random() % 4; flips > 0; --flips)
                    bytes[random() % bytes.size()] ^= static_cast<uint8_t>(1 << (random() % 8));
            } else if (kind == 1) {
                // The new length is shorter than the old one and may be 0, which gives an empty
                // input.
                bytes.resize(random() % bytes.size());
            } else {
                size_t at = random() % bytes.size();
                // This writes a run of one to six 0xFF bytes, clipped at the end of the file.
                for (size_t i = at; i < std::min(bytes.size(), at + 1 + random() % 6); ++i) bytes[i] = 0xFF;
            }
            for (int decoder = 0; decoder < 3; ++decoder) {
                bool ok = decoder == 0   ? ReadBmpImage(bytes.data(), bytes.size(), kMagenta, image)
                          : decoder == 1 ? ReadPngImage(file, bytes.data(), bytes.size(), kMagenta, image)
                                         : ReadJpegImage(bytes.data(), bytes.size(), image);
                if (ok) {
                    // An accepted picture must have both sides from 1 to kMaxImageSide and exactly
                    // four bytes per pixel.
                    ASSERT_GT(image.width, 0);
                    ASSERT_LE(image.width, kMaxImageSide);
                    ASSERT_GT(image.height, 0);
                    ASSERT_LE(image.height, kMaxImageSide);
                    ASSERT_EQ(image.pixels.size(), static_cast<size_t>(image.width) * image.height * 4);
                } else {
                    ASSERT_EQ(image.width, 0);
                }
            }
        }
    }
    // Both captures are fetched only to end them; what the decoders wrote is not checked.
    testing::internal::GetCapturedStderr();
    testing::internal::GetCapturedStdout();
}

TEST(ImageDecoders, MissingFileFails) {
    DecodedImage image;
    EXPECT_FALSE(LoadImageFile("no/such/picture.bmp", kNoColourKey, image));
}

}  // namespace
}  // namespace gfxtest
