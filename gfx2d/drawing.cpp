// 2D drawing: sprites, frames, solid primitives and polygons.
//
// Texture row 0 holds a picture's bottom row, so v = vMax is a sprite's top edge.
// DrawSprite and DrawAnim draw quads with integer corners, gathered in a batch while
// texture and state stay the same; the stretched, zoomed and rotated forms go through
// one client-array quad routine with clamped texture edges. Solid primitives are
// shifted by 3/8 of a pixel so that integer coordinates land on pixel centres.
#include "gfx2d/drawing.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "gfx2d/gl_extensions.h"
#include "gfx2d/sprite_outline.h"
#include "quendar/drawing.h"

namespace {

struct QuadVertex {
    float x, y;
    float u, v;
};
static_assert(sizeof(QuadVertex) == 16, "the quad arrays are read with a stride of 16 bytes");

// The sprite commands set a texture's filter and wrap parameters only where they differ
// from what the texture has (setting one, even to its current value, costs the driver
// dearly), so each texture's parameters are remembered by GL name from its making on.
enum : uint8_t {
    kNearest = 1,  // filter values; 0 = unknown
    kLinear = 2,
    kRepeat = 1,  // wrap values; 0 = unknown
    kClamp = 2,
};
struct TextureState {
    uint8_t filter = 0, wrap = 0;
};
std::vector<TextureState> textureStates;

TextureState& StateOf(uint32_t texture) {
    if (texture >= textureStates.size()) textureStates.resize(texture + 64);
    return textureStates[texture];
}

// Sets the bound texture's filter and wrap where they differ; 0 leaves one as it is.
void SetTextureParameters(uint32_t texture, uint8_t filter, uint8_t wrap) {
    TextureState& state = StateOf(texture);
    if (filter != 0 && state.filter != filter) {
        const GLint value = filter == kLinear ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, value);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, value);
        state.filter = filter;
    }
    if (wrap != 0 && state.wrap != wrap) {
        const GLint value = wrap == kClamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, value);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, value);
        state.wrap = wrap;
    }
}

// A sprite drawn unscaled on whole pixels samples every texel at its centre, where
// linear filtering gives the texel itself: the same pixels as nearest filtering, at a
// good deal more work for a software rasteriser. Such draws sample through a sampler
// object with nearest filtering, bound on unit 0 while they follow one another; the
// texture keeps the filter the smoothing choice gives it. Anything else that samples
// on unit 0 unbinds it first (BindSprite, the other sprite commands).
void UseNearestSampler(OpenGLRuduviro& context, bool wanted) {
    if (wanted == context.nearestSamplerBound || glext::glBindSampler == nullptr) return;
    if (wanted && context.nearestSampler == 0) {
        GLuint sampler = 0;
        glext::glGenSamplers(1, &sampler);
        glext::glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glext::glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        context.nearestSampler = sampler;
    }
    glext::glBindSampler(0, wanted ? context.nearestSampler : 0);
    context.nearestSamplerBound = wanted;
}

// Binds a sprite's drawing texture on unit 0 (unit 1 off) for a 2D command, without
// touching its parameters.
void BindSpriteTexture(OpenGLRuduviro& context, int32_t number) {
    context.boundSprite = number;
    if (glext::glActiveTextureARB != nullptr && !context.secondUnitOff) {
        glext::glActiveTextureARB(GL_TEXTURE1_ARB);
        glDisable(GL_TEXTURE_2D);
        glext::glActiveTextureARB(GL_TEXTURE0_ARB);
        context.secondUnitOff = true;
    }
    glBindTexture(GL_TEXTURE_2D, context.sprites[number].texture);
    glEnable(GL_TEXTURE_2D);
}

// How a sprite command samples its texture.
enum class Sampling {
    WholePixels,  // unscaled on whole pixels: through the nearest sampler
    Repeat,       // wrap repeat (polygons)
    Clamp,        // clamped edges (stretched and rotated quads)
};

// Binds a sprite for one of the sprite commands, its texture filtered per the smoothing
// choice; null when there is nothing to draw with.
const SpriteRecord* BindForDrawing(int32_t number, Sampling sampling) {
    if (display == nullptr || !IsSpriteNumber(number)) return nullptr;
    OpenGLRuduviro& context = *display;
    FlushSprites(context);
    BindSpriteTexture(context, number);
    const SpriteRecord& record = context.sprites[number];
    SetTextureParameters(record.texture, context.smoothTextures ? kLinear : kNearest,
                         sampling == Sampling::Clamp ? kClamp : kRepeat);
    UseNearestSampler(context, sampling == Sampling::WholePixels);
    return &record;
}

// Whether a sprite drawn unscaled on whole pixels can join the quads waiting: the same
// texture, still bound and sampled as they are.
bool JoinsBatch(const OpenGLRuduviro& context, const SpriteRecord& record) {
    const SpriteBatch& batch = context.spriteBatch;
    if (batch.vertices.empty() || record.texture == 0 || record.texture != batch.texture) return false;
    if (glext::glBindSampler != nullptr && !context.nearestSamplerBound) return false;
    const TextureState& state = StateOf(record.texture);
    return state.filter == (context.smoothTextures ? kLinear : kNearest) && state.wrap == kRepeat;
}

// The corners a batch holds at most (1 MB): a longer run is drawn in pieces.
constexpr size_t kMaxBatchVertices = 4 * 16384;

// Readies the batch for a quad of the sprite: joins the quads waiting, or draws them
// and binds the sprite for a new batch. False when there is nothing to draw.
bool PrepareBatch(OpenGLRuduviro& context, int32_t number) {
    const SpriteRecord& record = context.sprites[number];
    if (context.spriteBatch.vertices.size() >= kMaxBatchVertices) FlushSprites(context);
    if (JoinsBatch(context, record)) {
        context.boundSprite = number;
        return true;
    }
    BindForDrawing(number, Sampling::WholePixels);
    context.spriteBatch.texture = record.texture;
    return record.texture != 0;
}

// Adds the quad with pixel corners (left, top) and (right, bottom) and the texture
// coordinates of those corners, in the order the corners were always drawn.
void AddQuad(SpriteBatch& batch, float left, float top, float right, float bottom, float uLeft, float vTop,
             float uRight, float vBottom) {
    batch.vertices.push_back({right, top, uRight, vTop});
    batch.vertices.push_back({left, top, uLeft, vTop});
    batch.vertices.push_back({left, bottom, uLeft, vBottom});
    batch.vertices.push_back({right, bottom, uRight, vBottom});
}

void DrawQuad(const QuadVertex (&quad)[4]) {
    const bool textured = display->boundSprite >= 0;
    if (glext::glClientActiveTextureARB != nullptr) glext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(QuadVertex), &quad[0].x);
    if (textured) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, sizeof(QuadVertex), &quad[0].u);
    }
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    // The arrays point into this frame: they must not outlive it.
    if (textured) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// A frame's rectangle in texture coordinates.
struct FrameRect {
    float uLeft, uRight, vBottom, vTop;
};

bool FrameRectOf(const SpriteRecord& sprite, int32_t frame, FrameRect& rect) {
    if (sprite.frameWidth <= 0 || sprite.frameHeight <= 0) return false;
    const FrameCell cell = FrameCellOf(sprite, frame);
    const float textureWidth = sprite.textureWidth, textureHeight = sprite.textureHeight;
    const float du = sprite.frameWidth / textureWidth;
    rect.uLeft = static_cast<float>(cell.column) * du;
    rect.uRight = rect.uLeft + du;
    rect.vBottom = static_cast<float>(sprite.height - sprite.frameHeight * (cell.row + 1)) / textureHeight;
    rect.vTop = rect.vBottom + sprite.frameHeight / textureHeight;
    return true;
}

uint8_t AlphaByte(float alpha) { return static_cast<uint8_t>(alpha * 255.0f); }

// Solid primitives: no alpha test, no texture, the colour (alpha 0 in the key colour),
// and the projection shifted onto pixel centres until EndSolid.
bool BeginSolid(int32_t colour) {
    if (display == nullptr) return false;
    FlushSprites(*display);
    glDisable(GL_ALPHA_TEST);
    const uint8_t alpha =
        static_cast<uint32_t>(colour) == display->spriteColourKey ? 0 : AlphaByte(display->currentAlpha);
    glColor4ub(static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8), static_cast<uint8_t>(colour >> 16),
               alpha);
    UnbindSprite(*display);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glTranslatef(0.375f, 0.375f, 0.0f);
    glMatrixMode(GL_MODELVIEW);
    return true;
}

void EndSolid(bool colourAsBytes) {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    if (colourAsBytes) {
        glColor4ub(255, 255, 255, AlphaByte(display->currentAlpha));
    } else {
        glColor4f(1.0f, 1.0f, 1.0f, display->currentAlpha);
    }
    glEnable(GL_ALPHA_TEST);
}

}  // namespace

void FlushSprites(OpenGLRuduviro& context) {
    SpriteBatch& batch = context.spriteBatch;
    if (batch.vertices.empty()) return;
    if (context.window.IsOpen()) {
        if (glext::glClientActiveTextureARB != nullptr) glext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(2, GL_FLOAT, sizeof(BatchVertex), &batch.vertices[0].x);
        glTexCoordPointer(2, GL_FLOAT, sizeof(BatchVertex), &batch.vertices[0].u);
        glDrawArrays(GL_QUADS, 0, static_cast<GLsizei>(batch.vertices.size()));
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    batch.vertices.clear();
}

void HandOverGLState(OpenGLRuduviro& context) {
    FlushSprites(context);
    context.plain2D = false;
}

void SetSpriteOutline(OpenGLRuduviro& context, int32_t number, const DecodedImage* image) {
    if (!IsSpriteNumber(number)) return;
    std::vector<SpriteOutline>& outlines = context.spriteOutlines;
    if (image == nullptr) {
        if (static_cast<size_t>(number) < outlines.size()) {
            outlines[number].known = false;
            outlines[number].rects.clear();
        }
        return;
    }
    if (static_cast<size_t>(number) >= outlines.size()) outlines.resize(static_cast<size_t>(number) + 1);
    SpriteOutline& outline = outlines[number];
    outline.known = BuildSpriteOutline(image->pixels.data(), image->width, image->height, outline.rects);
}

void BindSprite(OpenGLRuduviro& context, int32_t number, int32_t second, bool useMip) {
    FlushSprites(context);
    UseNearestSampler(context, false);
    if (!IsSpriteNumber(number)) number = -1;
    context.boundSprite = number;
    const bool useSecond = second >= 0 && number >= 0 && IsSpriteNumber(second);
    if (glext::glActiveTextureARB != nullptr && (useSecond || !context.secondUnitOff)) {
        glext::glActiveTextureARB(GL_TEXTURE1_ARB);
        if (useSecond) {
            glBindTexture(GL_TEXTURE_2D, context.sprites[second].texture);
            glEnable(GL_TEXTURE_2D);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
        glext::glActiveTextureARB(GL_TEXTURE0_ARB);
        context.secondUnitOff = !useSecond;
    }
    if (number < 0) {
        UnbindSprite(context);
        return;
    }
    const SpriteRecord& sprite = context.sprites[number];
    const uint32_t texture = useMip ? sprite.mipTexture : sprite.texture;
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);
    SetTextureParameters(texture, 0, kRepeat);
}

void UnbindSprite(OpenGLRuduviro& context) {
    FlushSprites(context);
    context.boundSprite = -1;
    if (glext::glActiveTextureARB != nullptr && !context.secondUnitOff) {
        glext::glActiveTextureARB(GL_TEXTURE1_ARB);
        glDisable(GL_TEXTURE_2D);
        glext::glActiveTextureARB(GL_TEXTURE0_ARB);
        context.secondUnitOff = true;
    }
    glDisable(GL_TEXTURE_2D);
    if (glext::glActiveTextureARB == nullptr) glEnable(GL_COLOR_MATERIAL);
}

void NoteNewTexture(uint32_t texture, bool nearest) {
    StateOf(texture) = TextureState{nearest ? kNearest : kLinear, kRepeat};
}

void DrawSprite(int32_t sprite, double x, double y) {
    if (display == nullptr || !IsSpriteNumber(sprite)) return;
    OpenGLRuduviro& context = *display;
    if (!PrepareBatch(context, sprite)) return;
    const SpriteRecord& record = context.sprites[sprite];
    const int32_t left = ToPixel(x), top = ToPixel(y);
    SpriteBatch& batch = context.spriteBatch;
    const SpriteOutline* outline =
        static_cast<size_t>(sprite) < context.spriteOutlines.size() ? &context.spriteOutlines[sprite] : nullptr;
    // The outline needs every texel sampled at its centre with nothing of its
    // neighbours (the nearest sampler) and a state in which a transparent texel
    // changes nothing.
    if (outline != nullptr && outline->known && context.plain2D && context.nearestSamplerBound) {
        const float inverseWidth = 1.0f / static_cast<float>(record.textureWidth);
        const float inverseHeight = 1.0f / static_cast<float>(record.textureHeight);
        for (const OutlineRect& rect : outline->rects)
            AddQuad(batch, static_cast<float>(left + rect.left), static_cast<float>(top + rect.top),
                    static_cast<float>(left + rect.right), static_cast<float>(top + rect.bottom),
                    static_cast<float>(rect.left) * inverseWidth,
                    static_cast<float>(record.height - rect.top) * inverseHeight,
                    static_cast<float>(rect.right) * inverseWidth,
                    static_cast<float>(record.height - rect.bottom) * inverseHeight);
        return;
    }
    const int32_t right = left + record.width, bottom = top + record.height;
    AddQuad(batch, static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
            static_cast<float>(bottom), 0.0f, record.vMax, record.uMax, 0.0f);
}

void StretchSprite(int32_t sprite, double x, double y, double width, double height) {
    const SpriteRecord* record = BindForDrawing(sprite, Sampling::Clamp);
    if (record == nullptr) return;
    const float left = static_cast<float>(x), top = static_cast<float>(y);
    const float right = static_cast<float>(x + width), bottom = static_cast<float>(y + height);
    const QuadVertex quad[4] = {{left, bottom, 0.0f, 0.0f},
                                {right, bottom, record->uMax, 0.0f},
                                {right, top, record->uMax, record->vMax},
                                {left, top, 0.0f, record->vMax}};
    DrawQuad(quad);
}

void ZoomSprite(int32_t sprite, double x, double y, double zoomX, double zoomY) {
    if (display == nullptr || !IsSpriteNumber(sprite)) return;
    const SpriteRecord& record = display->sprites[sprite];
    const float width = static_cast<float>(record.width) * static_cast<float>(zoomX);
    const float height = static_cast<float>(record.height) * static_cast<float>(zoomY);
    StretchSprite(sprite, ToPixel(x - (width - record.width) * 0.5), ToPixel(y - (height - record.height) * 0.5),
                  ToPixel(width), ToPixel(height));
}

void RotoZoomSprite(int32_t sprite, double x, double y, double angle, double zoom) {
    const SpriteRecord* record = BindForDrawing(sprite, Sampling::Clamp);
    if (record == nullptr) return;
    const float textureWidth = record->textureWidth, textureHeight = record->textureHeight;
    const float halfWidth = record->width * static_cast<float>(zoom) * 0.5f;
    const float halfHeight = record->height * static_cast<float>(zoom) * 0.5f;
    // Half a texel in from each edge, so clamped filtering never reaches the padding.
    const float uLeft = 0.5f / textureWidth, uRight = (record->width - 0.5f) / textureWidth;
    const float vBottom = 0.5f / textureHeight, vTop = (record->height - 0.5f) / textureHeight;
    glPushMatrix();
    glTranslatef(static_cast<float>(x + (record->width >> 1)), static_cast<float>(y + (record->height >> 1)), 0.0f);
    glRotatef(static_cast<float>(angle), 0.0f, 0.0f, -1.0f);
    const QuadVertex quad[4] = {{-halfWidth, halfHeight, uLeft, vBottom},
                                {halfWidth, halfHeight, uRight, vBottom},
                                {halfWidth, -halfHeight, uRight, vTop},
                                {-halfWidth, -halfHeight, uLeft, vTop}};
    DrawQuad(quad);
    glPopMatrix();
}

void RotoSprite(int32_t sprite, double x, double y, double angle) { RotoZoomSprite(sprite, x, y, angle, 1.0); }

void SetSpriteAnim(int32_t sprite, int32_t frameWidth, int32_t frameHeight) {
    if (display == nullptr || !IsSpriteNumber(sprite)) return;
    SpriteRecord& record = display->sprites[sprite];
    if (record.width == 0) return;
    auto clamp = [](int32_t size) { return static_cast<int16_t>(size < 0 ? 0 : size > INT16_MAX ? INT16_MAX : size); };
    record.frameWidth = clamp(frameWidth);
    record.frameHeight = clamp(frameHeight);
}

void DrawAnim(int32_t sprite, int32_t frame, double x, double y) {
    FrameRect rect;
    if (display == nullptr || !IsSpriteNumber(sprite) || !FrameRectOf(display->sprites[sprite], frame, rect)) return;
    OpenGLRuduviro& context = *display;
    if (!PrepareBatch(context, sprite)) return;
    const SpriteRecord& record = context.sprites[sprite];
    const int32_t left = ToPixel(x), top = ToPixel(y);
    const int32_t right = left + record.frameWidth, bottom = top + record.frameHeight;
    AddQuad(context.spriteBatch, static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
            static_cast<float>(bottom), rect.uLeft, rect.vTop, rect.uRight, rect.vBottom);
}

void StretchAnim(int32_t sprite, int32_t frame, double x, double y, double width, double height) {
    FrameRect rect;
    if (display == nullptr || !IsSpriteNumber(sprite) || !FrameRectOf(display->sprites[sprite], frame, rect)) return;
    BindForDrawing(sprite, Sampling::Clamp);
    // The right and bottom edges reach 0.1 pixel further, so that a stretched frame
    // covers the pixel centres on its last row and column.
    const float left = static_cast<float>(x), top = static_cast<float>(y);
    const float right = static_cast<float>(x + width + 0.1), bottom = static_cast<float>(y + height + 0.1);
    const QuadVertex quad[4] = {{left, top, rect.uLeft, rect.vTop},
                                {left, bottom, rect.uLeft, rect.vBottom},
                                {right, bottom, rect.uRight, rect.vBottom},
                                {right, top, rect.uRight, rect.vTop}};
    DrawQuad(quad);
}

void RotoZoomAnim(int32_t sprite, int32_t frame, double x, double y, double angle, double zoom) {
    FrameRect rect;
    if (display == nullptr || !IsSpriteNumber(sprite) || !FrameRectOf(display->sprites[sprite], frame, rect)) return;
    const SpriteRecord* record = BindForDrawing(sprite, Sampling::Clamp);
    const float halfTexelU = 0.5f / record->textureWidth, halfTexelV = 0.5f / record->textureHeight;
    const float left = rect.uLeft + halfTexelU, right = rect.uRight - halfTexelU;
    const float bottom = rect.vBottom + halfTexelV, top = rect.vTop - halfTexelV;
    const double centreX = x + record->frameWidth / 2, centreY = y + record->frameHeight / 2;
    const double halfWidth = record->frameWidth * zoom * 0.5, halfHeight = record->frameHeight * zoom * 0.5;
    const double c = std::cos(angle * 0.017453292), s = std::sin(angle * 0.017453292);
    auto corner = [&](double dx, double dy, float u, float v) {
        return QuadVertex{static_cast<float>(centreX + dx * c + dy * s), static_cast<float>(centreY + dy * c - dx * s),
                          u, v};
    };
    const QuadVertex quad[4] = {corner(-halfWidth, -halfHeight, left, top),
                                corner(-halfWidth, halfHeight, left, bottom),
                                corner(halfWidth, halfHeight, right, bottom),
                                corner(halfWidth, -halfHeight, right, top)};
    DrawQuad(quad);
}

void AlphaMode(double alpha) {
    if (display == nullptr) return;
    FlushSprites(*display);
    glEnable(GL_BLEND);
    if (alpha > 0) {
        glDisable(GL_ALPHA_TEST);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    } else if (alpha < 0) {
        glDisable(GL_ALPHA_TEST);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
        glEnable(GL_ALPHA_TEST);
    }
    const double magnitude = std::fabs(alpha);
    display->currentAlpha = alpha == 0 ? 1.0f : static_cast<float>(magnitude > 1.0 ? 1.0 : magnitude);
    glColor4f(1.0f, 1.0f, 1.0f, display->currentAlpha);
}

void SetSmoothing(int32_t flag) {
    if (display != nullptr) display->smoothTextures = flag != 0 ? 1 : 0;
}

void SetPixel(double x, double y, int32_t colour) {
    if (!BeginSolid(colour)) return;
    glBegin(GL_POINTS);
    glVertex2d(x, y);
    glEnd();
    EndSolid(false);
}

void DrawLine(double x1, double y1, double x2, double y2, int32_t colour) {
    if (!BeginSolid(colour)) return;
    glBegin(GL_LINES);
    glVertex2d(x1, y1);
    glVertex2d(x2, y2);
    glEnd();
    // A line leaves out its last pixel; this point puts it in.
    glBegin(GL_POINTS);
    glVertex2d(x2, y2);
    glEnd();
    EndSolid(true);
}

void DrawRect(double x, double y, double width, double height, int32_t colour) {
    if (width < 0) {
        x += width + 1;
        width = -width;
    }
    if (height < 0) {
        y += height + 1;
        height = -height;
    }
    if (!BeginSolid(colour)) return;
    const float left = static_cast<float>(x), top = static_cast<float>(y);
    const float right = static_cast<float>(x + width), bottom = static_cast<float>(y + height);
    const QuadVertex quad[4] = {{left, bottom, 0.0f, 0.0f},
                                {right, bottom, 0.0f, 0.0f},
                                {right, top, 0.0f, 0.0f},
                                {left, top, 0.0f, 0.0f}};
    DrawQuad(quad);
    EndSolid(false);
}

int32_t GetPixel(double x, double y) {
    if (display == nullptr) return 0;
    const int32_t column = ToPixel(x), row = ToPixel(y);
    int32_t width = display->screenWidth, height = display->screenHeight;
    int32_t readRow = height - 1 - row;
    if (display->currentTarget >= 0) {
        const OffscreenTarget& target = display->offscreenTargets[display->currentTarget];
        const SpriteRecord& sprite = display->sprites[target.sprite];
        width = sprite.width;
        height = sprite.height;
        // A framebuffer object holds the target alone, from its own origin; an emulated
        // target lies at the screen's top-left.
        readRow = target.width > 0 ? height - 1 - row : display->screenHeight - 1 - row;
    }
    if (column < 0 || row < 0 || column >= width || row >= height) return 0;
    FlushSprites(*display);
    uint8_t pixel[4] = {0, 0, 0, 0};
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(column, readRow, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return pixel[0] + pixel[1] * 256 + pixel[2] * 65536;
}

void StartPoly(int32_t sprite, int32_t mode) {
    if (display == nullptr) return;
    PolygonBuffer& polygon = display->polygon;
    const bool textured = IsSpriteNumber(sprite);
    if (textured) {
        BindForDrawing(sprite, Sampling::Repeat);
    } else {
        UnbindSprite(*display);
    }
    polygon.vertices.clear();
    polygon.hasColour = false;
    polygon.stripPending = false;
    polygon.mode = mode;
    polygon.textured = textured;
    if (textured) {
        const SpriteRecord& record = display->sprites[sprite];
        polygon.inverseTextureWidth = 1.0f / record.textureWidth;
        polygon.inverseTextureHeight = 1.0f / record.textureHeight;
        polygon.imageHeight = record.height;
    }
}

void PolyVector(double x, double y, double tx, double ty, int32_t colour) {
    if (display == nullptr) return;
    PolygonBuffer& polygon = display->polygon;
    PolyVertex vertex{static_cast<float>(x), static_cast<float>(y), 0.0f, 0.0f, 255, 255, 255, 255};
    if (polygon.textured) {
        vertex.u = static_cast<float>(tx) * polygon.inverseTextureWidth;
        vertex.v = static_cast<float>(polygon.imageHeight - ty) * polygon.inverseTextureHeight;
    }
    if (colour != 0xFFFFFF) {
        vertex.red = static_cast<uint8_t>(colour);
        vertex.green = static_cast<uint8_t>(colour >> 8);
        vertex.blue = static_cast<uint8_t>(colour >> 16);
        polygon.hasColour = true;
    }
    vertex.alpha = static_cast<uint32_t>(colour) == display->spriteColourKey ? 0 : AlphaByte(display->currentAlpha);
    // Joining strips: the vertex repeated makes degenerate triangles that draw nothing.
    if (polygon.stripPending) {
        polygon.vertices.push_back(vertex);
        polygon.stripPending = false;
    }
    polygon.vertices.push_back(vertex);
}

void PolyNewStrip() {
    if (display == nullptr) return;
    PolygonBuffer& polygon = display->polygon;
    if (polygon.vertices.empty() || polygon.stripPending) return;
    polygon.vertices.push_back(polygon.vertices.back());
    polygon.stripPending = true;
}

void EndPoly() {
    if (display == nullptr) return;
    PolygonBuffer& polygon = display->polygon;
    GLenum primitive = 0;
    switch (polygon.mode) {
        case 0: primitive = GL_TRIANGLE_FAN; break;
        case 1: primitive = GL_TRIANGLES; break;
        case 2: primitive = GL_TRIANGLE_STRIP; break;
        default: return;
    }
    if (polygon.vertices.empty()) return;
    FlushSprites(*display);
    const bool coloured = polygon.hasColour || display->currentAlpha != 1.0f;
    const PolyVertex* first = polygon.vertices.data();
    if (glext::glClientActiveTextureARB != nullptr) glext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, sizeof(PolyVertex), &first->x);
    if (polygon.textured) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, sizeof(PolyVertex), &first->u);
    }
    if (coloured) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(PolyVertex), &first->red);
        glEnable(GL_DITHER);
        glShadeModel(GL_SMOOTH);
    }
    glDrawArrays(primitive, 0, static_cast<GLsizei>(polygon.vertices.size()));
    if (coloured) glDisableClientState(GL_COLOR_ARRAY);
    if (polygon.textured) glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glColor4f(1.0f, 1.0f, 1.0f, display->currentAlpha);
    glShadeModel(GL_FLAT);
    glDisable(GL_DITHER);
}

void GetViewport(int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
    x = y = width = height = 0;
    if (display == nullptr) return;
    x = display->viewportX;
    y = display->viewportY;
    width = display->viewportWidth;
    height = display->viewportHeight;
}

void GetScreenSize(int32_t& width, int32_t& height) {
    width = height = 0;
    if (display == nullptr) return;
    width = display->screenWidth;
    height = display->screenHeight;
}
