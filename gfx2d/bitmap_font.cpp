// Bitmap fonts and printing.
//
// A print is one triangle strip of four vertices per character. Each character's first
// two vertices sit where the previous character's last two ended, so the triangles
// between characters have no area and the whole text draws in one call. Every
// character advances by the cell width: there is no per-glyph spacing.
#include "gfx2d/bitmap_font.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gfx2d/drawing.h"
#include "gfx2d/gl_extensions.h"
#include "gfx2d/sprite_store.h"
#include "files/media_pack.h"
#include "quendar/fonts.h"
#include "quendar/runtime_errors.h"
#include "runtime/error_log.h"
#include "runtime/error_record.h"

namespace {

// The built-in image has 8 x 8 cells: 16 across its 128 pixels and 8 down its 64.
constexpr int32_t kCellSide = 8;
constexpr int32_t kBuiltinWidth = 128;
constexpr int32_t kBuiltinHeight = 64;
// Grey level of the outline pixels around each glyph; like glyph pixels they are written fully
// opaque.
constexpr uint8_t kOutlineShade = 8;

// Out-of-range numbers move to the nearest font: -3 becomes 0, kFontCount or more becomes the last
// font.
int32_t ClampFont(int32_t font) { return font < 0 ? 0 : font >= kFontCount ? kFontCount - 1 : font; }

// Font f lives in sprite slot kFirstFontSprite + f, so fonts share the sprite table.
int32_t FontSprite(int32_t font) { return kFirstFontSprite + font; }

// Whether cell pixel (px, py) of the glyph is set; the glyph's 5 x 6 pixels start at (1, 1).
bool GlyphPixel(uint32_t glyph, int32_t px, int32_t py) {
    if (px < 1 || px > 5 || py < 1 || py > 6) return false;
    // Five bits per glyph row, row 1 in the lowest bits: pixel (1, 1) is bit 0 and (5, 6) is bit
    // 29.
    return (glyph >> (5 * (py - 1) + (px - 1))) & 1u;
}

// A taller-than-wide font image is read as 16 x 16 cells for 256 codes, any other as 16 x 8 cells
// for 128 codes.
bool IsTallFont(const SpriteRecord& sprite) { return sprite.width < sprite.height; }

}  // namespace

// Entry i is the glyph for character code 32 + i.
const uint32_t kBuiltinGlyphs[96] = {
    0x00000000, 0x08021080, 0x00002940, 0x15F57D40, 0x08E619C4, 0x14222140, 0x0ED114E0, 0x00001080,  // 32-39
    0x08210880, 0x04421040, 0x09575480, 0x08471080, 0x04400000, 0x00070000, 0x08000000, 0x04222100,  // 40-47
    0x00E5294E, 0x004210C4, 0x00E1390E, 0x00E4390E, 0x0084394A, 0x00E4384E, 0x00E5384E, 0x0042210E,  // 48-55
    0x00E5394E, 0x00E4394E, 0x00020080, 0x00220080, 0x00820888, 0x000701C0, 0x00222082, 0x0040310E,  // 56-63
    0x00E0B526, 0x00A5394E, 0x00E5194E, 0x00E5094E, 0x00E52946, 0x00E1384E, 0x0021384E, 0x00E5284E,  // 64-71
    0x00A5394A, 0x00E2108E, 0x00E5210C, 0x00A5194A, 0x00E10842, 0x015AD6BF, 0x00A5294E, 0x00E5294E,  // 72-79
    0x0021394E, 0x00F294A7, 0x00A5194E, 0x00E4384E, 0x0042108E, 0x00E5294A, 0x0045294A, 0x01FAD6B5,  // 80-87
    0x00A5114A, 0x0042394A, 0x00E1110E, 0x00610846, 0x01041041, 0x00621086, 0x00000144, 0x00E00000,  // 88-95
    0x00000082, 0x00E53000, 0x00E53842, 0x00E13800, 0x00E53908, 0x08273800, 0x00423888, 0x08873800,  // 96-103
    0x00A51842, 0x00421004, 0x04421004, 0x00A32842, 0x00421084, 0x015ABC00, 0x00A51800, 0x00E53800,  // 104-111
    0x04E51800, 0x10E53000, 0x00253800, 0x00E409C0, 0x00C23884, 0x00C52800, 0x00452800, 0x00EAD400,  // 112-119
    0x00A22800, 0x1C872800, 0x00E121C0, 0x00821888, 0x00421084, 0x00223082, 0x0002A800, 0x3F18C63F,  // 120-127
};

void BuildBuiltinFontImage(DecodedImage& image) {
    image.Resize(kBuiltinWidth, kBuiltinHeight);
    std::fill(image.pixels.begin(), image.pixels.end(), 0);
    for (int32_t index = 0; index < 96; ++index) {
        const uint32_t glyph = kBuiltinGlyphs[index];
        // Glyphs start two cell rows down, so the cells of codes 0 to 31 stay empty: index 0 (code
        // 32) lands at (0, 16), index 17 (code 49) at (8, 24).
        const int32_t left = kCellSide * (index % 16), top = 2 * kCellSide + kCellSide * (index / 16);
        // Column 7 stays empty, so neighbouring glyphs never touch.
        for (int32_t py = 0; py < kCellSide; ++py) {
            for (int32_t px = 0; px < kCellSide - 1; ++px) {
                uint8_t shade = 0;
                if (GlyphPixel(glyph, px, py)) {
                    shade = 255;
                } else if (GlyphPixel(glyph, px - 1, py) || GlyphPixel(glyph, px + 1, py) ||
                           GlyphPixel(glyph, px, py - 1) || GlyphPixel(glyph, px, py + 1)) {
                    // A pixel next to a set pixel on any of four sides takes the outline shade; a
                    // pixel neither set nor adjacent stays zero, fully transparent.
                    shade = kOutlineShade;
                } else {
                    continue;
                }
                uint8_t* pixel = image.pixels.data() + (static_cast<size_t>(top + py) * kBuiltinWidth + left + px) * 4;
                pixel[0] = pixel[1] = pixel[2] = shade;
                pixel[3] = 255;
            }
        }
    }
}

void MakeBuiltinFont(OpenGLRuduviro& context, int32_t font) {
    if (font < 0 || font >= kFontCount) return;
    DecodedImage image;
    BuildBuiltinFontImage(image);
    // A bad font number returns above without touching any sprite.
    SetSpriteFromImage(context, FontSprite(font), image, false);
}

void DrawText(OpenGLRuduviro& context, int32_t font, const RtString& text, float x, float y, float z) {
    if (text.length == 0 || font < 0 || font >= kFontCount) return;
    const int32_t number = FontSprite(font);
    const SpriteRecord& sprite = context.sprites[number];
    // A width of 0 means the font's slot holds no picture, so nothing is drawn.
    if (sprite.width == 0) return;
    BindSprite(context, number, -1, false);

    const bool tall = IsTallFont(sprite);
    const float du = sprite.uMax / 16.0f;
    // For a 128 x 64 image: cells are 8 x 8 pixels, du is uMax / 16 and dv is vMax / 8.
    const float dv = tall ? sprite.vMax / 16.0f : sprite.vMax / 8.0f;
    const float cellHeight = static_cast<float>(tall ? sprite.height >> 4 : sprite.height >> 3);
    const float cellWidth = static_cast<float>(sprite.width >> 4);
    const int32_t lastRow = tall ? 15 : 7;
    // Codes are reduced modulo the cell count, so every byte value maps to a cell.
    const uint32_t modulus = tall ? 256 : 128;

    std::vector<TextVertex>& vertices = context.textVertices;
    // The buffer lives on the context and is reused across prints, four vertices per character.
    vertices.resize(static_cast<size_t>(text.length) * 4);
    // The start is rounded up to a whole pixel; cell widths come from integer shifts, so every
    // character stays on whole pixels.
    x = std::ceil(x);
    y = std::ceil(y);
    TextVertex* vertex = vertices.data();
    for (uint32_t i = 0; i < text.length; ++i) {
        // Code 65 in the 16 x 8 layout: column 65 & 15 = 1, row 65 >> 4 = 4, and rows count from
        // the bottom, so vLow = (7 - 4) * dv = 3 dv.
        const uint32_t code = static_cast<uint8_t>(text.data[i]) % modulus;
        const float uLeft = static_cast<float>(code & 15) * du;
        const float vLow = static_cast<float>(lastRow - static_cast<int32_t>(code >> 4)) * dv;
        *vertex++ = {x, y + cellHeight, z, uLeft, vLow};
        *vertex++ = {x, y, z, uLeft, vLow + dv};
        *vertex++ = {x + cellWidth, y + cellHeight, z, uLeft + du, vLow};
        *vertex++ = {x + cellWidth, y, z, uLeft + du, vLow + dv};
        x += cellWidth;
    }

    // When the extension entry point is absent, the client texture unit is left as it is.
    if (glext::glClientActiveTextureARB != nullptr) glext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(TextVertex), &vertices[0].x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(TextVertex), &vertices[0].u);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(vertices.size()));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void LoadDefaultFont() {
    if (display == nullptr) return;
    MakeBuiltinFont(*display, 0);
    // The built-in font is made first, so font 0 prints even when neither file exists; the PNG
    // name is tried before the BMP.
    for (const char* name : {"smalfont.png", "smalfont.bmp"}) {
        if (MediaFileExists(name)) {
            LoadFont(name, 0);
            break;
        }
    }
    // LoadFont moves the selection to the font it loads, so font 0 is selected here explicitly.
    SetFont(0);
}

void LoadFont(const RtString& fileName, int32_t font) {
    ClearError();
    if (display == nullptr) return;
    if (fileName.length == 0) {
        // An empty name releases the font; the selection stays as it was.
        if (font >= 0 && font < kFontCount) FreeSprite(*display, FontSprite(font));
        return;
    }
    // The selection moves to the clamped slot before loading, so it stays there even when loading
    // fails and the built-in glyphs fill the slot.
    font = ClampFont(font);
    display->currentFont = font;
    std::string cause;
    DecodedImage image;
    bool loaded = LoadImageFile(fileName.c_str(), display->fontColourKey, image, cause);
    // A picture that decodes but cannot become a sprite counts as a failure too.
    if (loaded && SetSpriteFromImage(*display, FontSprite(font), image, false) == 0) {
        loaded = false;
        cause = "the picture could not be made into a texture";
    }
    if (!loaded) {
        // A font that cannot be loaded still prints: with the built-in glyphs.
        ReportLoadFailure("LoadFont", fileName.c_str(), cause);
        RecordNoSuchFile();
        MakeBuiltinFont(*display, font);
    }
}

void SetFont(int32_t font) {
    if (display != nullptr) display->currentFont = ClampFont(font);
}

int32_t GenFont() {
    if (display == nullptr) return -1;
    // The last slot is never handed out.
    for (int32_t font = 0; font < kFontCount - 1; ++font)
        if (display->sprites[FontSprite(font)].width / 16 == 0) return font;
    return -1;
}

void GetFontSize(int32_t& width, int32_t& height) {
    width = 0;
    height = 0;
    if (display == nullptr) return;
    const SpriteRecord& sprite = display->sprites[FontSprite(display->currentFont)];
    width = sprite.width / 16;
    // Cell height follows the same tall or wide rule as DrawText; without a display both sizes
    // stay 0.
    height = IsTallFont(sprite) ? sprite.height / 16 : sprite.height / 8;
}

void Print(const RtString& text, double x, double y) {
    if (display == nullptr) return;
    // The coordinates are narrowed to float at depth 0; DrawText rounds them up to whole pixels.
    DrawText(*display, display->currentFont, text, static_cast<float>(x), static_cast<float>(y), 0.0f);
}
