/*
 * Keeps the sprite slots of the display object: it loads picture files into them, builds them from
 * pixel arrays, frees them and answers questions about them. Every way of filling a slot first
 * frees it through FreeSprite, so a failure leaves the slot empty. SetSpriteFromImage uploads the
 * picture and fills the record. FreeSprite draws any waiting quads before it deletes the textures,
 * then resets the record, the cached alpha mask and the outline. The commands do nothing, or
 * record an error, while there is no display.
 */
#include "gfx2d/sprite_store.h"

#include <GL/gl.h>

#include <string>

#include "files/media_pack.h"
#include "gfx2d/drawing.h"
#include "quendar/runtime_errors.h"
#include "quendar/sprites.h"
#include "runtime/error_log.h"
#include "runtime/error_record.h"

namespace {

// Shared by LoadSprite and LoadBumpTexture. A bad sprite number is logged only when a display
// exists, but RecordNoSuchFile is called in both cases.
void LoadSpriteFile(const char* command, const RtString& fileName, int32_t number, bool makeNormalMap) {
    if (display == nullptr || !IsSpriteNumber(number)) {
        if (display != nullptr)
            ReportLoadFailure(command, fileName.c_str(), "sprite number " + std::to_string(number) + " is not 0 to 65535");
        RecordNoSuchFile();
        return;
    }
    // The slot is emptied before decoding, so a picture that fails to load leaves no old sprite
    // behind.
    FreeSprite(*display, number);
    // Names are cut to 1023 bytes, as the engine's name buffers are.
    std::string name = fileName.c_str();
    if (name.size() > 1023) name.resize(1023);
    std::string cause;
    DecodedImage image;
    bool loaded = LoadImageFile(name.c_str(), display->spriteColourKey, image, cause);
    // A picture that decodes but cannot be uploaded still counts as a failed load, with its own
    // cause for the log.
    if (loaded && SetSpriteFromImage(*display, number, image, makeNormalMap) == 0) {
        loaded = false;
        cause = "the picture could not be made into a texture";
    }
    if (!loaded) {
        ReportLoadFailure(command, fileName.c_str(), cause);
        RecordNoSuchFile();
    }
}

}  // namespace

// Safe to call on a slot that is already free: zero texture names are skipped, and the record is
// reset the same way every time.
void FreeSprite(OpenGLRuduviro& context, int32_t number) {
    if (!IsSpriteNumber(number)) return;
    SpriteRecord& sprite = context.sprites[number];
    // Without a context the names are gone already.
    if (context.initialised != 0 && context.window.IsOpen()) {
        // Quads waiting may sample the textures about to go.
        FlushSprites(context);
        // Both the drawing texture and its mipmapped copy are deleted; a name of 0 means the slot
        // has none.
        for (uint32_t* name : {&sprite.texture, &sprite.mipTexture}) {
            if (*name != 0) {
                GLuint texture = *name;
                glDeleteTextures(1, &texture);
            }
        }
    }
    sprite.texture = 0;
    sprite.mipTexture = 0;
    sprite.textureWidth = -1;
    sprite.textureHeight = -1;
    sprite.width = 0;
    sprite.height = 0;
    sprite.uMax = 1.0f;
    sprite.vMax = 1.0f;
    // The cached collision mask goes too, so SpriteCollision reads a fresh mask from the next
    // picture put in this slot.
    context.spriteMasks[number].reset();
    SetSpriteOutline(context, number, nullptr);
}

void ReleaseAllSprites(OpenGLRuduviro& context) {
    for (int32_t number = 0; number < kSpriteCount; ++number) FreeSprite(context, number);
}

// Returns 1 on success and 0 otherwise; the slot is freed first, so on 0 it stays empty.
int32_t SetSpriteFromImage(OpenGLRuduviro& context, int32_t number, const DecodedImage& image, bool makeNormalMap) {
    if (!IsSpriteNumber(number)) return 0;
    FreeSprite(context, number);
    // A side beyond the largest picture would not fit the record's 16-bit sizes.
    if (image.width <= 0 || image.height <= 0 || image.width > kMaxImageSide || image.height > kMaxImageSide)
        return 0;
    SpriteRecord& sprite = context.sprites[number];
    // Slots from kFirstFontSprite up hold fonts: they get no mipmapped copy, no normal map and no
    // outline.
    const bool fontSlot = number >= kFirstFontSprite;
    uint32_t texture = 0, mipTexture = 0;
    if (UploadTexture(image, 0, 0, 0, 0, fontSlot, makeNormalMap && !fontSlot, texture,
                      fontSlot ? nullptr : &mipTexture) == 0)
        return 0;
    sprite.texture = texture;
    sprite.mipTexture = mipTexture;
    sprite.textureWidth = static_cast<int16_t>(TextureSizeFor(image.width));
    sprite.textureHeight = static_cast<int16_t>(TextureSizeFor(image.height));
    sprite.width = static_cast<int16_t>(image.width);
    sprite.height = static_cast<int16_t>(image.height);
    // For example, if TextureSizeFor gives 128 for a 100-pixel width, then uMax is 100 / 128 =
    // 0.78125, the share of the texture the picture covers.
    sprite.uMax = static_cast<float>(image.width) / static_cast<float>(sprite.textureWidth);
    sprite.vMax = static_cast<float>(image.height) / static_cast<float>(sprite.textureHeight);
    if (!fontSlot) SetSpriteOutline(context, number, &image);
    return 1;
}

// The sprite key is read when LoadSpriteFile decodes a picture, so sprites already loaded keep
// their pixels.
void SetTransparency(int32_t colour) {
    if (display == nullptr) return;
    display->spriteColourKey = static_cast<uint32_t>(colour);
    display->fontColourKey = static_cast<uint32_t>(colour);
}

void LoadSprite(const RtString& fileName, int32_t sprite) { LoadSpriteFile("LoadSprite", fileName, sprite, false); }

void LoadBumpTexture(const RtString& fileName, int32_t sprite) {
    LoadSpriteFile("LoadBumpTexture", fileName, sprite, true);
}

// Returns the first slot below the font slots whose width is 0, or -1 when all are taken. The slot
// is not reserved, so two calls without a load in between give the same number.
int32_t GenSprite() {
    if (display == nullptr) return -1;
    for (int32_t number = 0; number < kFirstFontSprite; ++number)
        if (display->sprites[number].width == 0) return number;
    return -1;
}

// Both sizes are 0 for a bad number, a free slot or no display.
void GetSpriteSize(int32_t sprite, int32_t& width, int32_t& height) {
    width = 0;
    height = 0;
    if (display == nullptr || !IsSpriteNumber(sprite)) return;
    width = display->sprites[sprite].width;
    height = display->sprites[sprite].height;
}

int32_t GetSpriteTexture(int32_t sprite) {
    if (display == nullptr || !IsSpriteNumber(sprite)) return 0;
    return static_cast<int32_t>(display->sprites[sprite].texture);
}

// Each int becomes one pixel, split with the low byte first. For example, 0xFF102030 gives the
// bytes 0x30, 0x20, 0x10, 0xFF. The count check is done in 64 bits, so width * height cannot
// overflow.
int32_t Mem2Sprite(RtArray<int32_t>& pixels, int32_t sprite, int32_t width, int32_t height) {
    if (display == nullptr || width <= 0 || height <= 0) return 0;
    if (static_cast<int64_t>(pixels.Count()) != static_cast<int64_t>(width) * height) return 0;
    DecodedImage image;
    if (!image.Resize(width, height)) return 0;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t value = static_cast<uint32_t>(pixels.data[i]);
        for (int c = 0; c < 4; ++c) image.pixels[i * 4 + c] = static_cast<uint8_t>(value >> (8 * c));
    }
    return SetSpriteFromImage(*display, sprite, image, false);
}

void FreeSprite(int32_t sprite) {
    if (display != nullptr) FreeSprite(*display, sprite);
}
