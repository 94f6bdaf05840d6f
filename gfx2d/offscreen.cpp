/*
 * Redirects 2D drawing into a sprite's texture and copies screen areas into sprites. When the
 * driver offers EXT framebuffer objects, a target owns a framebuffer with the sprite texture as
 * its colour attachment. A target width above 0 marks this case; width 0 means the target is
 * emulated on the back buffer through grabs and redraws. CreateOffscreen must run before
 * UseOffscreen will accept a target. context.currentTarget records which target is in use, and
 * every switch goes through UseOffscreen, which first leaves the current one. LeaveOffscreen ends
 * a frame, and ReleaseOffscreenTargets forgets all targets before the context goes; the last three
 * functions act on the global display and do nothing while it is null.
 */
#include "gfx2d/offscreen.h"

#include <GL/gl.h>

#include <cstdio>
#include <vector>

#include "gfx2d/drawing.h"
#include "gfx2d/gl_extensions.h"
#include "gfx2d/sprite_store.h"
#include "quendar/drawing.h"
#include "quendar/screens.h"

namespace {

// Lets ReleaseFramebuffer skip GL deletes once the context is gone while still resetting the
// target's fields.
bool ContextAlive(const OpenGLRuduviro& context) { return context.initialised != 0 && context.window.IsOpen(); }

// If any EXT entry point this file calls is null, PrepareFramebuffer gives up and the target is
// emulated.
bool HasFramebufferObjects() {
    using namespace glext;
    return glGenFramebuffersEXT != nullptr && glGenRenderbuffersEXT != nullptr && glBindRenderbufferEXT != nullptr &&
           glRenderbufferStorageEXT != nullptr && glCheckFramebufferStatusEXT != nullptr &&
           glBindFramebufferEXT != nullptr && glDeleteFramebuffersEXT != nullptr &&
           glDeleteRenderbuffersEXT != nullptr && glFramebufferTexture2DEXT != nullptr &&
           glFramebufferRenderbufferEXT != nullptr;
}

void Report(const char* message) {
    std::printf("%s\n", message);
    // Flushed so the message appears at once even when stdout is buffered.
    std::fflush(stdout);
}

// Resetting width and height to 0 is what turns the target over to emulation (see
// UsingFramebufferObject and UseOffscreen). The sprite field is left as it was.
void ReleaseFramebuffer(const OpenGLRuduviro& context, OffscreenTarget& target) {
    if (ContextAlive(context)) {
        GLuint framebuffer = target.framebuffer, depthBuffer = target.depthBuffer;
        if (framebuffer != 0 && glext::glDeleteFramebuffersEXT != nullptr)
            glext::glDeleteFramebuffersEXT(1, &framebuffer);
        if (depthBuffer != 0 && glext::glDeleteRenderbuffersEXT != nullptr)
            glext::glDeleteRenderbuffersEXT(1, &depthBuffer);
    }
    target.framebuffer = 0;
    target.depthBuffer = 0;
    target.previousFramebuffer = 0;
    target.width = 0;
    target.height = 0;
}

// Acts on whatever framebuffer is bound, so callers bind the target's framebuffer first.
void AttachToFramebuffer(uint32_t texture, uint32_t depthBuffer) {
    glext::glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    glext::glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT, depthBuffer);
}

// Gives the target a framebuffer object drawing into the texture, with a depth buffer;
// on any failure the target stays without one and is emulated.
void PrepareFramebuffer(const OpenGLRuduviro& context, OffscreenTarget& target, uint32_t texture,
                        int32_t textureWidth, int32_t textureHeight) {
    // Frees what an earlier CreateOffscreen left on this target, so that creating it again does
    // not leak names.
    ReleaseFramebuffer(context, target);
    if (!HasFramebufferObjects()) return;
    GLuint framebuffer = 0, depthBuffer = 0;
    glext::glGenFramebuffersEXT(1, &framebuffer);
    if (framebuffer == 0) {
        Report("glGenFramebuffersExt failed");
        return;
    }
    glext::glGenRenderbuffersEXT(1, &depthBuffer);
    if (depthBuffer == 0) {
        Report("glGenRenderbuffersExt failed");
        glext::glDeleteFramebuffersEXT(1, &framebuffer);
        return;
    }
    glext::glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depthBuffer);
    // The depth storage gets the full texture size, not the requested size, so that both
    // attachments match in size.
    glext::glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, textureWidth, textureHeight);
    glext::glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);

    GLint previous = 0;
    // The binding in force is restored right after the completeness check, so preparing a target
    // does not redirect drawing; only UseOffscreen does that.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &previous);
    glext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    AttachToFramebuffer(texture, depthBuffer);
    const GLenum status = glext::glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    glext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(previous));
    // When the framebuffer is incomplete, both names are deleted and width stays 0, so the target
    // is emulated.
    if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
        Report("glCheckFramebufferStatusExt failed");
        glext::glDeleteFramebuffersEXT(1, &framebuffer);
        glext::glDeleteRenderbuffersEXT(1, &depthBuffer);
        return;
    }
    target.framebuffer = framebuffer;
    target.depthBuffer = depthBuffer;
    // A non-zero width is the mark that this target draws through its framebuffer.
    target.width = textureWidth;
    target.height = textureHeight;
}

bool UsingFramebufferObject(const OpenGLRuduviro& context) {
    // False both on the screen and for an emulated target, whose drawing goes to the back buffer.
    return context.currentTarget >= 0 && context.offscreenTargets[context.currentTarget].width > 0;
}

// Reads the colour of viewport pixel (x, y) as B, G, R, A.
void ReadViewportPixel(const OpenGLRuduviro& context, int32_t x, int32_t y, uint8_t (&bgra)[4]) {
    // GL counts rows from the bottom and y here counts from the top. In a framebuffer the viewport
    // starts at (0, 0), so with viewportHeight 256 and y 4 the row is 251. On the screen the
    // viewport offset is added, so with screenHeight 600, viewportY 100 and y 4 the row is 495.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    if (UsingFramebufferObject(context)) {
        glReadPixels(x, context.viewportHeight - 1 - y, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
    } else {
        glReadPixels(context.viewportX + x, context.screenHeight - context.viewportY - 1 - y, 1, 1, GL_BGRA,
                     GL_UNSIGNED_BYTE, bgra);
    }
}

// How the colour key looks once written into the framebuffer (its depth may round it):
// drawn at (4, 4), read back, and that pixel put back as it was.
void KeyAsStored(const OpenGLRuduviro& context, uint32_t key, uint8_t (&bgra)[4]) {
    // A key of 0 is answered as black without drawing anything; bgra[3] is left unset.
    if (key == 0) {
        bgra[0] = bgra[1] = bgra[2] = 0;
        return;
    }
    // Blending would mix the key (drawn with alpha 0) away.
    const bool blending = glIsEnabled(GL_BLEND) == GL_TRUE;
    glDisable(GL_BLEND);
    uint8_t kept[4] = {};
    // The pixel at (4, 4) is saved first so that the probe leaves the picture as it was.
    ReadViewportPixel(context, 4, 4, kept);
    SetPixel(4, 4, static_cast<int32_t>(key));
    ReadViewportPixel(context, 4, 4, bgra);
    // kept holds B, G, R, while SetPixel takes R + G*256 + B*65536. For kept = {0x10, 0x20, 0x30}
    // this gives 0x102030.
    SetPixel(4, 4, kept[2] | kept[1] << 8 | kept[0] << 16);
    if (blending) glEnable(GL_BLEND);
}

}  // namespace

int32_t GrabSprite(OpenGLRuduviro& context, int32_t number, int32_t x, int32_t y, int32_t width, int32_t height,
                   GrabKeying keying) {
    // The size range is 1..kMaxImageSide; a rejected call changes nothing.
    if (!IsSpriteNumber(number) || width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide)
        return 0;
    // Queued quads are handed to GL first, so that the read sees everything drawn so far.
    FlushSprites(context);
    const int32_t textureWidth = TextureSizeFor(width), textureHeight = TextureSizeFor(height);
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // When the query yields 0, the limit check is skipped.
    if (maxSize > 0 && (textureWidth > maxSize || textureHeight > maxSize)) return 0;

    // The frame split, collision mask and outline describe the old picture, so they are dropped;
    // the mask is made again on first use.
    SpriteRecord& sprite = context.sprites[number];
    sprite.frameWidth = 0;
    sprite.frameHeight = 0;
    context.spriteMasks[number].reset();
    SetSpriteOutline(context, number, nullptr);
    // The texture is reused only if its size matches; otherwise it is freed and an empty one of
    // the new size is made.
    if (sprite.texture == 0 || sprite.textureWidth != textureWidth || sprite.textureHeight != textureHeight) {
        FreeSprite(context, number);
        sprite.texture = NewEmptyTexture(textureWidth, textureHeight);
    }
    sprite.width = static_cast<int16_t>(width);
    sprite.height = static_cast<int16_t>(height);
    sprite.textureWidth = static_cast<int16_t>(textureWidth);
    sprite.textureHeight = static_cast<int16_t>(textureHeight);
    // The texture coordinates of the used area: width 100 in a 128 texture gives 0.78125.
    sprite.uMax = static_cast<float>(width) / static_cast<float>(textureWidth);
    sprite.vMax = static_cast<float>(height) / static_cast<float>(textureHeight);

    // Starts at -1, so GL is asked only on the first grab and the answer is kept.
    if (context.framebufferAlphaBits < 0) {
        GLint bits = 0;
        glGetIntegerv(GL_ALPHA_BITS, &bits);
        context.framebufferAlphaBits = bits;
    }
    // The row of the area's bottom edge in GL's bottom-up count: screenHeight 600, y 50 and height
    // 100 give 450.
    const int32_t bottom = context.screenHeight - y - height;
    if (context.framebufferAlphaBits > 0) {
        // The framebuffer's own alpha says what is transparent; no key applies.
        glBindTexture(GL_TEXTURE_2D, sprite.texture);
        // A direct framebuffer-to-texture copy of just the requested area, which also keeps the
        // read alpha.
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, bottom, width, height);
        return 1;
    }

    // Without alpha bits every pixel reads back opaque, so the key marks what is not.
    std::vector<uint8_t> pixels(static_cast<size_t>(textureWidth) * textureHeight * 4, 0);
    // The pack state is reset so rows land tightly packed at four bytes per pixel, whatever other
    // code set before.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    // With GL_BGRA each pixel arrives as B, G, R, A, the same order in which KeyAsStored returns
    // the key.
    glReadPixels(x, bottom, textureWidth, textureHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    if (keying == GrabKeying::kKeyOut && context.spriteColourKey != kNoColourKey) {
        uint8_t key[4] = {};
        // Pixels are compared with the key as the framebuffer stores it, because a framebuffer of
        // lower colour depth may round the key's value.
        KeyAsStored(context, context.spriteColourKey, key);
        // Only alpha is cleared; colour bytes stay as read.
        for (size_t i = 0; i < pixels.size(); i += 4)
            if (pixels[i] == key[0] && pixels[i + 1] == key[1] && pixels[i + 2] == key[2]) pixels[i + 3] = 0;
    }
    // The unpack state is reset for the same reason as the pack state above.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glBindTexture(GL_TEXTURE_2D, sprite.texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, textureWidth, textureHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    return 1;
}

void CreateOffscreen(OpenGLRuduviro& context, int32_t target, int32_t sprite, int32_t width, int32_t height) {
    // Targets are numbered 0..kOffscreenTargetCount-1.
    if (target < 0 || target >= kOffscreenTargetCount || !IsSpriteNumber(sprite)) return;
    if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) return;
    FlushSprites(context);
    // The framebuffer about to be replaced must not stay bound.
    if (context.currentTarget == target) UseOffscreen(context, -1);

    DecodedImage empty;
    // The blank picture gets the full texture size. If either step fails, the function returns
    // before the target is touched.
    if (!empty.Resize(TextureSizeFor(width), TextureSizeFor(height))) return;
    if (SetSpriteFromImage(context, sprite, empty, false) == 0) return;
    // The record keeps the texture size the store made (at least 16), so that the
    // drawn area and the texture agree for small targets too.
    SpriteRecord& record = context.sprites[sprite];
    // The requested size then replaces the texture size in the record: width 100 in a 128 texture
    // gives uMax 0.78125.
    record.width = static_cast<int16_t>(width);
    record.height = static_cast<int16_t>(height);
    record.uMax = static_cast<float>(width) / static_cast<float>(record.textureWidth);
    record.vMax = static_cast<float>(height) / static_cast<float>(record.textureHeight);
    // What the picture holds from now on is drawn into it.
    SetSpriteOutline(context, sprite, nullptr);

    OffscreenTarget& offscreen = context.offscreenTargets[target];
    // If the framebuffer cannot be made, the target is left with width 0 and is emulated.
    PrepareFramebuffer(context, offscreen, record.texture, record.textureWidth, record.textureHeight);
    // Stored whether or not a framebuffer was made; UseOffscreen refuses targets whose sprite is
    // negative.
    offscreen.sprite = sprite;
}

void UseOffscreen(OpenGLRuduviro& context, int32_t target) {
    // Negative numbers pass on and mean the screen.
    if (target >= kOffscreenTargetCount) return;
    if (target >= 0) {
        const int32_t sprite = context.offscreenTargets[target].sprite;
        // A sprite of width 0 has been freed. The call is refused before anything changes, so the
        // current target stays in use.
        if (sprite < 0 || context.sprites[sprite].width == 0) return;
    }
    // Queued quads go into the target being left, not into the next one.
    FlushSprites(context);

    if (context.currentTarget >= 0) {
        const OffscreenTarget& current = context.offscreenTargets[context.currentTarget];
        if (current.width > 0) {
            // Restores the binding saved on entry.
            glext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(current.previousFramebuffer));
        } else {
            const SpriteRecord& sprite = context.sprites[current.sprite];
            if (sprite.width > 0) {
                // Leaving an emulated target: the area is grabbed back into the target's sprite
                // with the key colour made transparent, covered with colour 0, and then the saved
                // screen is drawn over it. If the sprite was freed meanwhile, only the screen is
                // restored.
                GrabSprite(context, current.sprite, 0, 0, sprite.width, sprite.height, GrabKeying::kKeyOut);
                DrawRect(0, 0, sprite.textureWidth, sprite.textureHeight, 0);
            }
            DrawSprite(kSavedScreenSprite, 0, 0);
        }
        context.currentTarget = -1;
    }
    // From here on the viewport is the whole screen, whatever comes next.
    context.SetViewport(0, 0, 0, 0);
    if (target < 0) return;

    context.currentTarget = target;
    OffscreenTarget& offscreen = context.offscreenTargets[target];
    const SpriteRecord& sprite = context.sprites[offscreen.sprite];
    if (offscreen.width > 0) {
        GLint previous = 0;
        // Saved so that leaving puts back this binding rather than the default framebuffer.
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &previous);
        offscreen.previousFramebuffer = previous;
        glext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, offscreen.framebuffer);
        // The sprite's texture is attached again on every entry.
        AttachToFramebuffer(sprite.texture, offscreen.depthBuffer);
        context.SetViewport(0, 0, sprite.width, sprite.height);
        // The viewport set for the screen counts from the window's top; the
        // framebuffer's origin is its own bottom-left corner.
        glViewport(0, 0, sprite.width, sprite.height);
    } else {
        // Emulation draws into the top-left sprite-sized area of the screen.
        context.SetViewport(0, 0, sprite.width, sprite.height);
        // The screen beneath is kept exactly, key colour included, to be put back.
        GrabSprite(context, kSavedScreenSprite, 0, 0, sprite.width, sprite.height, GrabKeying::kKeepAll);
        // Filled with the key colour so that transparent parts of the target read back as key; on
        // leave, kKeyOut makes them transparent again when the framebuffer has no alpha.
        DrawRect(0, 0, sprite.width, sprite.height, static_cast<int32_t>(context.spriteColourKey));
        DrawSprite(offscreen.sprite, 0, 0);
    }
    // The mask and outline would no longer fit what is drawn into the sprite, so both are dropped.
    context.spriteMasks[offscreen.sprite].reset();
    SetSpriteOutline(context, offscreen.sprite, nullptr);
}

void LeaveOffscreen(OpenGLRuduviro& context) {
    if (context.currentTarget >= 0) UseOffscreen(context, -1);
}

void ReleaseOffscreenTargets(OpenGLRuduviro& context) {
    FlushSprites(context);
    // Unbinds the target's framebuffer before its name is deleted, but only while the context
    // lives.
    if (UsingFramebufferObject(context) && ContextAlive(context)) glext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    for (OffscreenTarget& target : context.offscreenTargets) {
        ReleaseFramebuffer(context, target);
        // Negative, so UseOffscreen refuses these targets until they are created again.
        target.sprite = -1;
    }
    context.currentTarget = -1;
}

void CreateOffscreen(int32_t target, int32_t sprite, int32_t width, int32_t height) {
    if (display != nullptr) CreateOffscreen(*display, target, sprite, width, height);
}

void UseOffscreen(int32_t target) {
    if (display != nullptr) UseOffscreen(*display, target);
}

int32_t GrabSprite(int32_t sprite, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (display == nullptr) return 0;
    // The public grab always keys out the sprite colour key.
    return GrabSprite(*display, sprite, x, y, width, height, GrabKeying::kKeyOut);
}
