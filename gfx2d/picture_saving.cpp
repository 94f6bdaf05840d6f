// SaveScreen and SaveSprite: pixels read back from the GL and written as a picture file.
#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "gfx2d/drawing.h"
#include "gfx2d/gl_extensions.h"
#include "gfx2d/image_writer.h"
#include "gfx2d/opengl_ruduviro.h"
#include "quendar/runtime_errors.h"
#include "quendar/screens.h"
#include "runtime/error_record.h"

namespace {

// GL rows run bottom-up; pictures run top-down.
void FlipRows(DecodedImage& image) {
    // Rows are width * 4 bytes of RGBA. Pairs are swapped from the outside in, and the middle row
    // of an odd height stays put. For example, with height 5 the swaps are 0↔4 and 1↔3, and row 2
    // is left alone.
    const size_t rowBytes = static_cast<size_t>(image.width) * 4;
    std::vector<uint8_t> swap(rowBytes);
    for (int32_t top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom) {
        uint8_t* upper = image.pixels.data() + static_cast<size_t>(top) * rowBytes;
        uint8_t* lower = image.pixels.data() + static_cast<size_t>(bottom) * rowBytes;
        std::memcpy(swap.data(), upper, rowBytes);
        std::memcpy(upper, lower, rowBytes);
        std::memcpy(lower, swap.data(), rowBytes);
    }
}

// Sizes the image to the screen before reading, and gives false when Resize fails.
bool ReadScreen(const OpenGLRuduviro& context, DecodedImage& image) {
    if (!image.Resize(context.screenWidth, context.screenHeight)) return false;
    // While an offscreen target is drawn into, the screen is still the window's back buffer.
    GLint framebuffer = 0;
    // The binding is queried only when the extension's entry point was loaded; otherwise
    // framebuffer stays 0 and nothing is rebound.
    if (glext::glBindFramebufferEXT != nullptr) {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
        if (framebuffer != 0) glext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }
    glReadBuffer(GL_BACK);
    // Clearing the pack state makes rows come out tight at width * 4 bytes, which is a multiple of
    // 4, so they match the image's layout.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    // The offscreen target is bound again, so later drawing goes on into it.
    if (framebuffer != 0) glext::glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(framebuffer));
    FlipRows(image);
    return true;
}

bool ReadSprite(const OpenGLRuduviro& context, int32_t number, DecodedImage& image) {
    if (!IsSpriteNumber(number)) return false;
    const SpriteRecord& sprite = context.sprites[number];
    if (sprite.width <= 0 || sprite.height <= 0 || sprite.texture == 0) return false;
    // The picture must lie inside the texture, or the row copies below would read past texels.
    if (sprite.width > sprite.textureWidth || sprite.height > sprite.textureHeight) return false;
    // glGetTexImage writes the whole of level 0, so the buffer is sized to the texture, not to the
    // picture.
    std::vector<uint8_t> texels(static_cast<size_t>(sprite.textureWidth) * sprite.textureHeight * 4);
    glBindTexture(GL_TEXTURE_2D, sprite.texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    if (!image.Resize(sprite.width, sprite.height)) return false;
    // Texture row 0 holds the picture's bottom row.
    const size_t rowBytes = static_cast<size_t>(sprite.width) * 4;
    // Image row r comes from texture row height - 1 - r, with a stride of textureWidth * 4. For
    // example, with a 3-row sprite, image row 0 is texture row 2.
    for (int32_t row = 0; row < sprite.height; ++row)
        std::memcpy(image.pixels.data() + static_cast<size_t>(row) * rowBytes,
                    texels.data() + static_cast<size_t>(sprite.height - 1 - row) * sprite.textureWidth * 4, rowBytes);
    return true;
}

}  // namespace

// Waiting sprite quads are drawn first so the capture shows them. No display, a failed read and a
// failed write all record the same error.
void SaveScreen(const RtString& fileName) {
    DecodedImage image;
    if (display != nullptr) FlushSprites(*display);
    if (display == nullptr || !ReadScreen(*display, image) || !SaveImage(fileName.c_str(), image))
        RecordNoSuchFile();
}

void SaveSprite(const RtString& fileName, int32_t sprite) {
    DecodedImage image;
    // The sprite may be an offscreen target that waiting quads draw into.
    if (display != nullptr) FlushSprites(*display);
    if (display == nullptr || !ReadSprite(*display, sprite, image) || !SaveImage(fileName.c_str(), image))
        RecordNoSuchFile();
}
