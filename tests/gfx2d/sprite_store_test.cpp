// The sprite store in a real GL context: texture sizes and layout, the edge colour
// fill, the mipmapped copy and the normal map, sprite numbers, and loading from disk,
// from memory files and from the media pack.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gfx2d_test_support.h"
#include "files/media_pack.h"
#include "files/mem_file.h"
#include "quendar/runtime_errors.h"

namespace gfxtest {
namespace {

// The texels of a sprite's texture (level 0 unless given), row 0 first.
std::vector<uint8_t> Texels(uint32_t texture, int level, int& width, int& height) {
    // The texture is left bound, and both sizes are read from the given level.
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
    std::vector<uint8_t> texels(static_cast<size_t>(width) * height * 4);
    // Pack alignment 1 keeps rows tightly packed at width * 4 bytes, matching the vector's size
    // for any width.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

using SpriteStore = ScreenTest;

TEST_F(SpriteStore, TexturesArePowersOfTwoFromSixteen) {
    struct Case {
        int width, height, textureWidth, textureHeight;
        float uMax, vMax;
    } cases[] = {
        {1, 1, 16, 16, 0.0625f, 0.0625f},
        {17, 16, 32, 16, 17.0f / 32, 1.0f},
        {16, 33, 16, 64, 1.0f, 33.0f / 64},
        {100, 3, 128, 16, 100.0f / 128, 3.0f / 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // Sprite 4 is reused for every case, so each case also replaces the previous texture.
        SolidSprite(4, c.width, c.height, 0x0000FF);
        const SpriteRecord& record = display->sprites[4];
        EXPECT_EQ(record.textureWidth, c.textureWidth);
        EXPECT_EQ(record.textureHeight, c.textureHeight);
        EXPECT_FLOAT_EQ(record.uMax, c.uMax);
        EXPECT_FLOAT_EQ(record.vMax, c.vMax);
        int width = 0, height = 0;
        // This checks that the GL texture really has the size the record claims.
        Texels(record.texture, 0, width, height);
        EXPECT_EQ(width, c.textureWidth);
        EXPECT_EQ(height, c.textureHeight);
        int32_t w = 0, h = 0;
        GetSpriteSize(4, w, h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

TEST_F(SpriteStore, TextureHoldsThePictureUpsideDownWithFilledEdges) {
    // 2 x 2: top row red, green; bottom row blue, transparent.
    RtArray<int32_t> pixels;
    pixels.Dimension(4);
    // The low byte is red, so 0xFF0000FF is opaque red. The last pixel has alpha 0.
    pixels.At(0) = static_cast<int32_t>(0xFF0000FFu);
    pixels.At(1) = static_cast<int32_t>(0xFF00FF00u);
    pixels.At(2) = static_cast<int32_t>(0xFFFF0000u);
    pixels.At(3) = 0x00123456;
    ASSERT_EQ(Mem2Sprite(pixels, 9, 2, 2), 1);
    int width = 0, height = 0;
    std::vector<uint8_t> t = Texels(display->sprites[9].texture, 0, width, height);
    auto texel = [&](int x, int y) {
        const uint8_t* p = &t[(y * width + x) * 4];
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    // Texture rows run bottom-up: picture row 0 of 2 lands in texture row 2 - 1 - 0 = 1.
    EXPECT_EQ(texel(0, 1), (std::array<int, 4>{255, 0, 0, 255}));  // row 1 of the texture is the top row
    EXPECT_EQ(texel(1, 1), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(texel(0, 0), (std::array<int, 4>{0, 0, 255, 255}));
    // The edge fill reads only opaque neighbours off the texture's border: here green (1, 1).
    EXPECT_EQ(texel(1, 0), (std::array<int, 4>{0, 255, 0, 0}));
    EXPECT_EQ(texel(2, 2), (std::array<int, 4>{0, 255, 0, 0}));
    // Like (1, 0), texels (2, 2) and (2, 1) have only (1, 1) as an inner opaque neighbour, so they
    // take green with alpha 0.
    EXPECT_EQ(texel(2, 1), (std::array<int, 4>{0, 255, 0, 0}));
    // Its neighbours are all transparent, and filled texels keep alpha 0, so it stays black.
    EXPECT_EQ(texel(3, 3), (std::array<int, 4>{0, 0, 0, 0}));  // no opaque neighbour
    EXPECT_EQ(texel(15, 15), (std::array<int, 4>{0, 0, 0, 0}));
}

TEST(SpriteStoreTexels, EdgeFillTakesTheTruncatedMeanOfInnerOpaqueNeighbours) {
    // 4 x 4 buffer: two opaque inner texels (1, 1) = 10, 20, 30 and (2, 1) = 11, 0, 255.
    std::vector<uint8_t> t(4 * 4 * 4, 0);
    auto set = [&](int x, int y, std::array<uint8_t, 4> v) {
        for (int c = 0; c < 4; ++c) t[(y * 4 + x) * 4 + c] = v[c];
    };
    set(1, 1, {10, 20, 30, 255});
    set(2, 1, {11, 0, 255, 1});
    set(3, 3, {99, 99, 99, 0});  // transparent, far away: becomes black
    set(0, 0, {200, 200, 200, 255});  // opaque but on the border: never a neighbour
    FillEdgeColours(t, 4, 4);
    auto at = [&](int x, int y) {
        const uint8_t* p = &t[(y * 4 + x) * 4];
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    // Each channel is truncated: (30 + 255) / 2 = 142.5 becomes 142.
    EXPECT_EQ(at(1, 0), (std::array<int, 4>{10, 10, 142, 0}));  // both: (10+11)/2, (20+0)/2, (30+255)/2
    // Only the diagonal neighbour (2, 1) is opaque here, so its colour is copied whole.
    EXPECT_EQ(at(3, 0), (std::array<int, 4>{11, 0, 255, 0}));   // only (2, 1)
    EXPECT_EQ(at(3, 3), (std::array<int, 4>{0, 0, 0, 0}));
    // Opaque texels keep their own colour, alpha included.
    EXPECT_EQ(at(0, 0), (std::array<int, 4>{200, 200, 200, 255}));
    EXPECT_EQ(at(1, 1), (std::array<int, 4>{10, 20, 30, 255}));
}

TEST(SpriteStoreTexels, MipmapSourceIsMadeSquareThenHalvedWithWeights) {
    // 4 x 2 made square: pairs averaged across; then a 2 x 2 level gives one texel
    // (4 own + 2 right + 2 lower + 1 diagonal) / 9.
    std::vector<uint8_t> t = {10, 0, 0, 0, 21, 0, 0, 0, 100, 0, 0, 0, 200, 0, 0, 0,
                              1,  0, 0, 0, 2,  0, 0, 0, 3,   0, 0, 0, 5,   0, 0, 0};
    // MakeSquare returns the new square side, here 2 for a 4 x 2 picture.
    EXPECT_EQ(MakeSquare(t, 4, 2), 2);
    EXPECT_EQ(t[0], 15);   // (10 + 21) >> 1
    EXPECT_EQ(t[4], 150);  // (100 + 200) >> 1
    EXPECT_EQ(t[8], 1);    // (1 + 2) >> 1
    EXPECT_EQ(t[12], 4);   // (3 + 5) >> 1
    BuildNextMipLevel(t, 2);
    // (60 + 300 + 2 + 4) / 9 = 366 / 9, which truncates to 40.
    EXPECT_EQ(t[0], (4 * 15 + 2 * 150 + 2 * 1 + 4) / 9);

    std::vector<uint8_t> tall = {8, 0, 0, 0, 9, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};  // 1 x 4
    EXPECT_EQ(MakeSquare(tall, 1, 4), 1);
    // A 1 x 4 picture returns side 1.
    EXPECT_EQ(tall[0], 5);  // 1 x 4 -> 1 x 2 (8, 2) -> 1 x 1 (8 + 2) >> 1
}

TEST_F(SpriteStore, ProgramSpritesGetAMipmappedCopyAndFontSlotsDoNot) {
    SolidSprite(3, 40, 20, 0x00FF00);
    const SpriteRecord& sprite = display->sprites[3];
    ASSERT_NE(sprite.mipTexture, 0u);
    int width = 0, height = 0;
    Texels(sprite.mipTexture, 0, width, height);
    // A 40 x 20 picture has a 64 x 32 texture. Halving it across gives a 32 x 32 square.
    EXPECT_EQ(width, 32);  // the 64 x 32 texture halved across
    EXPECT_EQ(height, 32);
    // Level 5 is 1 x 1, after five halvings: 32 -> 16 -> 8 -> 4 -> 2 -> 1.
    Texels(sprite.mipTexture, 5, width, height);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 1);
    GLint filter = 0;
    glBindTexture(GL_TEXTURE_2D, sprite.mipTexture);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(filter, GL_LINEAR_MIPMAP_LINEAR);

    SolidSprite(kFirstFontSprite + 2, 8, 8, 0x00FF00);
    const SpriteRecord& font = display->sprites[kFirstFontSprite + 2];
    EXPECT_EQ(font.mipTexture, 0u);
    glBindTexture(GL_TEXTURE_2D, font.texture);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    EXPECT_EQ(filter, GL_NEAREST);
    std::vector<uint8_t> t = Texels(font.texture, 0, width, height);
    // Texel (8, 4) lies just right of the 8 x 8 picture in the 16 x 16 texture. Its green channel
    // stays 0.
    EXPECT_EQ(t[(4 * 16 + 8) * 4 + 1], 0);  // no edge fill beside the picture
}

TEST_F(SpriteStore, BumpTextureTurnsHeightsIntoNormals) {
    // A flat picture points straight out: (127, 127, 255). A ramp rising to the right
    // leans the normal left (red below 127).
    struct Case {
        const char* file;
        bool flat;
    } cases[] = {{"bump_flat.bmp", true}, {"bump_ramp.bmp", false}};
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("quendar_gfx2d_bump_" + std::to_string(getpid()));
    fs::create_directories(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // 16 x 16, 24 bits: blue = 0 (flat) or 16 x (ramp).
        std::vector<uint8_t> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 16, 0, 0, 0,
                                    16,  0,   0, 0, 1, 0, 24, 0};
        bmp.resize(54, 0);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // BMP pixels are stored B, G, R. Each 16-pixel row is 48 bytes, so no padding is
                // needed.
                bmp.push_back(static_cast<uint8_t>(c.flat ? 0 : x * 16));
                bmp.push_back(0);
                bmp.push_back(0);
            }
        std::string path = (folder / c.file).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()),
                                                    static_cast<std::streamsize>(bmp.size()));
        LoadBumpTexture(path.c_str(), 6);
        ASSERT_EQ(display->sprites[6].width, 16);
        int width = 0, height = 0;
        std::vector<uint8_t> t = Texels(display->sprites[6].texture, 0, width, height);
        // Texel (8, 8) sits in the middle of the 16 x 16 texture.
        const uint8_t* middle = &t[(8 * 16 + 8) * 4];
        if (c.flat) {
            EXPECT_EQ(middle[0], 127);
            EXPECT_EQ(middle[1], 127);
            EXPECT_EQ(middle[2], 255);
        } else {
            EXPECT_LT(middle[0], 127);
            EXPECT_EQ(middle[1], 127);
        }
        EXPECT_EQ(middle[3], 255);
    }
    fs::remove_all(folder);
}

TEST_F(SpriteStore, GenSpriteHandsOutTheLowestFreeNumber) {
    EXPECT_EQ(GenSprite(), 0);
    // Filling 0, 1 and 3 leaves 2 as the lowest free number.
    for (int32_t n : {0, 1, 3}) SolidSprite(n, 2, 2, 0xFFFFFF);
    EXPECT_EQ(GenSprite(), 2);
    SolidSprite(2, 2, 2, 0xFFFFFF);
    EXPECT_EQ(GenSprite(), 4);
    FreeSprite(1);
    EXPECT_EQ(GenSprite(), 1);
    // A freed slot reads textureWidth -1 and has no texture.
    EXPECT_EQ(display->sprites[1].textureWidth, -1);
    EXPECT_EQ(display->sprites[1].texture, 0u);
    // Font slots are never handed out.
    for (int32_t n = 0; n < kFirstFontSprite; ++n) display->sprites[n].width = 1;
    EXPECT_EQ(GenSprite(), -1);
    // The widths are reset so these marks do not linger in the fixture's store.
    for (int32_t n = 0; n < kFirstFontSprite; ++n) display->sprites[n].width = 0;
}

TEST_F(SpriteStore, LoadSpriteReplacesTheSlotAndAFailedLoadLeavesItFree) {
    runtimeErrors.errorNumber = 0;
    LoadSprite(Fixture("bits24.bmp").c_str(), 5);
    EXPECT_EQ(runtimeErrors.errorNumber, 0);
    EXPECT_EQ(display->sprites[5].width, 5);
    EXPECT_NE(GetSpriteTexture(5), 0);

    for (const char* name : {"no/such/file.bmp", "header108.bmp", "grey_alpha.png"}) {
        SCOPED_TRACE(name);
        // The slot is reloaded first, so each failing load starts from an occupied slot.
        LoadSprite(Fixture("bits24.bmp").c_str(), 5);
        runtimeErrors.errorNumber = 0;
        // Anything the failing load prints is captured and discarded.
        testing::internal::CaptureStdout();
        LoadSprite(Fixture(name).c_str(), 5);
        testing::internal::GetCapturedStdout();
        // A missing file, header108.bmp and grey_alpha.png all report kErrorNoSuchFile and leave
        // the slot empty.
        EXPECT_EQ(runtimeErrors.errorNumber, kErrorNoSuchFile);
        EXPECT_EQ(display->sprites[5].width, 0);
        EXPECT_EQ(GetSpriteTexture(5), 0);
        int32_t w = -1, h = -1;
        GetSpriteSize(5, w, h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
    }
}

TEST_F(SpriteStore, ColourKeyAppliesToPicturesLoadedAfterSetTransparency) {
    LoadSprite(Fixture("bits24.bmp").c_str(), 1);
    SetTransparency(0xFF00FF);
    LoadSprite(Fixture("bits24.bmp").c_str(), 2);
    int width = 0, height = 0;
    // Magenta is pixel (0, 1) of the picture: texture row 1 of 3 rows.
    std::vector<uint8_t> before = Texels(display->sprites[1].texture, 0, width, height);
    std::vector<uint8_t> after = Texels(display->sprites[2].texture, 0, width, height);
    // Sprite 1 was loaded before the key was set, so its magenta pixel stays opaque.
    EXPECT_EQ(before[(1 * width + 0) * 4 + 3], 255);
    EXPECT_EQ(after[(1 * width + 0) * 4 + 3], 0);
    // Setting the transparency also sets the font colour key.
    EXPECT_EQ(display->fontColourKey, 0xFF00FFu);
}

TEST_F(SpriteStore, Mem2SpriteNeedsAMatchingNonEmptyArray) {
    RtArray<int32_t> pixels;
    pixels.Dimension(6);
    // Six elements do not match 2 x 2, so the call is refused.
    EXPECT_EQ(Mem2Sprite(pixels, 1, 2, 2), 0);
    EXPECT_EQ(Mem2Sprite(pixels, 1, 0, 6), 0);
    EXPECT_EQ(Mem2Sprite(pixels, 1, -2, -3), 0);
    // 2 x 3 matches the six elements, so only the sprite number 70000 causes the refusal.
    EXPECT_EQ(Mem2Sprite(pixels, 70000, 2, 3), 0);
    EXPECT_EQ(display->sprites[1].width, 0);
    pixels.Dimension(3, 2);
    EXPECT_EQ(Mem2Sprite(pixels, 1, 2, 3), 1);
    EXPECT_EQ(display->sprites[1].width, 2);
    EXPECT_EQ(display->sprites[1].height, 3);
}

TEST_F(SpriteStore, PicturesLoadFromMemoryFilesAndFromTheMediaPack) {
    const char* files[] = {"bits8.bmp", "rgb.png", "colour.jpg"};
    for (const char* file : files) {
        SCOPED_TRACE(file);
        Bytes bytes = ReadFixture(file);
        // The block stays registered until after LoadSprite, which reads it through the name made
        // from its address and size.
        RegisterMemBlock(bytes.data(), static_cast<int32_t>(bytes.size()));
        LoadSprite(MakeMemFileName(bytes.data(), static_cast<int32_t>(bytes.size())).c_str(), 7);
        UnregisterMemBlock(bytes.data());
        EXPECT_GT(display->sprites[7].width, 0);
    }

    namespace fs = std::filesystem;
    fs::path carrier = fs::temp_directory_path() / ("quendar_gfx2d_pack_" + std::to_string(getpid()));
    // The carrier is 100 'x' bytes, with the packed files appended after them.
    std::vector<uint8_t> image(100, 'x');
    std::vector<MediaPackFile> packed;
    for (const char* file : files) packed.push_back({file, ReadFixture(file)});
    std::string error;
    ASSERT_TRUE(AppendMediaPack(image, packed, false, error)) << error;
    std::ofstream(carrier, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                   static_cast<std::streamsize>(image.size()));
    CreateMediaResolvers();
    // Pointing the resolvers at the carrier makes names starting with "Media/" resolve to its
    // packed files.
    ResetMediaResolvers(carrier.string());
    int32_t number = 10;
    for (const char* file : files) {
        SCOPED_TRACE(std::string("packed ") + file);
        runtimeErrors.errorNumber = 0;
        LoadSprite((std::string("Media/") + file).c_str(), number);
        EXPECT_EQ(runtimeErrors.errorNumber, 0);
        EXPECT_GT(display->sprites[number++].width, 0);
    }
    // A name that is not in the pack fails with kErrorNoSuchFile.
    LoadSprite("Media/absent.png", number);
    EXPECT_EQ(runtimeErrors.errorNumber, kErrorNoSuchFile);
    // The resolvers are destroyed before the carrier file is removed.
    DestroyMediaResolvers();
    fs::remove(carrier);
}

}  // namespace
}  // namespace gfxtest
