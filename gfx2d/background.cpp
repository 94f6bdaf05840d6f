/*
 * Turns a decoded picture or the current screen into a grid of square tile textures held in a
 * background record, draws that record as textured quads from the top-left corner, and frees its
 * textures. Both fill paths set each tile's texture name, texture size and used size, then the
 * record's columns and rows, which DrawBackground reads; a record with zero columns is empty. Each
 * entry point that changes or draws textures first flushes pending sprites. The overloads without
 * a context act on the global display and do nothing when it is null.
 */
#include "gfx2d/background.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "gfx2d/drawing.h"
#include "gfx2d/sprite_store.h"
#include "files/media_pack.h"
#include "quendar/runtime_errors.h"
#include "runtime/error_record.h"
#include "quendar/screens.h"
#include "runtime/error_log.h"

namespace {

// Upper bound on a picture tile's side, however large the driver's texture limit.
constexpr int32_t kPictureTileLimit = 512;
// ScreenTileSize starts from this side and doubles it.
constexpr int32_t kSmallestScreenTile = 128;

bool IsBackgroundNumber(int32_t background) { return background >= 0 && background < kBackgroundCount; }

// Texture deletion happens only while this holds; otherwise DeleteTile just clears the record's
// fields.
bool ContextAlive(const OpenGLRuduviro& context) { return context.initialised != 0 && context.window.IsOpen(); }

// maxSize starts at 0, so the result is 0 if the query writes nothing.
int32_t MaxTextureSize() {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    return maxSize;
}

// The size fields are cleared even when no texture was deleted, so a tile never keeps sizes
// without a texture.
void DeleteTile(const OpenGLRuduviro& context, BackgroundImage& record, int32_t tile) {
    if (record.tileTexture[tile] != 0 && ContextAlive(context)) {
        GLuint name = static_cast<GLuint>(record.tileTexture[tile]);
        glDeleteTextures(1, &name);
    }
    record.tileTexture[tile] = 0;
    record.tileTextureWidth[tile] = 0;
    record.tileTextureHeight[tile] = 0;
    record.usedWidth[tile] = 0;
    record.usedHeight[tile] = 0;
}

// Tiles are stored column by column: with 8 tiles per side, column 2, row 3 is index 19.
int32_t TileIndex(int32_t column, int32_t row) { return column * kBackgroundTilesPerSide + row; }

// Ceiling division: 640 pixels in 512-pixel tiles gives 2.
int32_t TilesAcross(int32_t size, int32_t tile) { return (size + tile - 1) / tile; }

}  // namespace

// For a 640 x 480 screen and a 4096 limit the side goes 128, 256, 512, 1024 and stops, since 1024
// is not below 640; with a 512 limit it stops at 512.
int32_t ScreenTileSize(int32_t screenWidth, int32_t screenHeight, int32_t maxTextureSize) {
    const int32_t larger = std::max(screenWidth, screenHeight);
    int32_t tile = kSmallestScreenTile;
    while (tile < larger && tile < maxTextureSize) tile *= 2;
    return tile;
}

int32_t SetBackgroundFromImage(OpenGLRuduviro& context, int32_t background, const DecodedImage& image) {
    // Every check runs before FreeBackground, so a rejected picture leaves the old background in
    // place.
    if (!IsBackgroundNumber(background) || image.width <= 0 || image.height <= 0) return 0;
    FlushSprites(context);
    // With a 2048 limit tiles are 512 pixels, and a 1000 x 300 picture needs 2 columns and 1 row.
    const int32_t tile = std::min(MaxTextureSize(), kPictureTileLimit);
    // A tile side of 0 means the size query returned nothing.
    if (tile <= 0) return 0;
    const int32_t columns = TilesAcross(image.width, tile), rows = TilesAcross(image.height, tile);
    if (columns > kBackgroundTilesPerSide || rows > kBackgroundTilesPerSide) return 0;
    FreeBackground(context, background);

    BackgroundImage& record = context.backgrounds[background];
    // Every tile is a whole tile: the part of a right or bottom tile beyond the picture
    // stays transparent.
    DecodedImage window;
    // One scratch tile serves every tile; it is zeroed before each copy, which leaves the part of
    // an edge tile beyond the picture at zero alpha.
    window.Resize(tile, tile);
    for (int32_t column = 0; column < columns; ++column) {
        for (int32_t row = 0; row < rows; ++row) {
            const int32_t left = column * tile, top = row * tile;
            // In the 1000-pixel example, column 1 copies 488 pixels of each row.
            const int32_t width = std::min(tile, image.width - left), height = std::min(tile, image.height - top);
            std::fill(window.pixels.begin(), window.pixels.end(), 0);
            // Each row copies 4 bytes per pixel from picture row top + y, starting at column left,
            // into scratch row y.
            for (int32_t y = 0; y < height; ++y)
                std::memcpy(window.pixels.data() + static_cast<size_t>(y) * tile * 4,
                            image.pixels.data() + (static_cast<size_t>(top + y) * image.width + left) * 4,
                            static_cast<size_t>(width) * 4);
            uint32_t texture = 0;
            UploadTexture(window, 0, 0, 0, 0, false, false, texture, nullptr);
            const int32_t index = TileIndex(column, row);
            record.tileTexture[index] = static_cast<int32_t>(texture);
            record.tileTextureWidth[index] = tile;
            record.tileTextureHeight[index] = tile;
            // Used sizes cover the whole tile here, so DrawBackground draws picture tiles full
            // size, padding included.
            record.usedWidth[index] = tile;
            record.usedHeight[index] = tile;
        }
    }
    record.columns = columns;
    record.rows = rows;
    return 1;
}

int32_t LoadBackgroundFile(OpenGLRuduviro& context, int32_t background, const char* fileName, std::string& cause) {
    if (!IsBackgroundNumber(background)) {
        cause = "background number " + std::to_string(background) + " is not 0 to " + std::to_string(kBackgroundCount - 1);
        return 0;
    }
    DecodedImage image;
    if (!LoadImageFile(fileName, kNoColourKey, image, cause)) return 0;
    if (SetBackgroundFromImage(context, background, image) == 0) {
        cause = "a picture of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                " pixels is more than 8 x 8 tiles";
        return 0;
    }
    return 1;
}

void UseScreenAsBackground(OpenGLRuduviro& context, int32_t background) {
    // An invalid number or screen size returns with the record unchanged; so does a grid of more
    // tiles than fit, below.
    if (!IsBackgroundNumber(background) || context.screenWidth <= 0 || context.screenHeight <= 0) return;
    FlushSprites(context);
    const int32_t tile = ScreenTileSize(context.screenWidth, context.screenHeight, MaxTextureSize());
    const int32_t columns = TilesAcross(context.screenWidth, tile), rows = TilesAcross(context.screenHeight, tile);
    if (columns > kBackgroundTilesPerSide || rows > kBackgroundTilesPerSide) return;

    BackgroundImage& record = context.backgrounds[background];
    // Tiles the new grid does not use would otherwise be lost with their textures.
    for (int32_t column = 0; column < kBackgroundTilesPerSide; ++column)
        for (int32_t row = 0; row < kBackgroundTilesPerSide; ++row)
            if (column >= columns || row >= rows) DeleteTile(context, record, TileIndex(column, row));

    for (int32_t column = 0; column < columns; ++column) {
        for (int32_t row = 0; row < rows; ++row) {
            const int32_t index = TileIndex(column, row);
            const int32_t left = column * tile, top = row * tile;
            const int32_t width = std::min(tile, context.screenWidth - left);
            const int32_t height = std::min(tile, context.screenHeight - top);
            // A tile is reused only when its texture already has exactly this side; any other is
            // replaced by an empty texture of that side.
            if (record.tileTexture[index] != 0 && record.tileTextureWidth[index] == tile &&
                record.tileTextureHeight[index] == tile) {
                glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(record.tileTexture[index]));
            } else {
                DeleteTile(context, record, index);
                record.tileTexture[index] = static_cast<int32_t>(NewEmptyTexture(tile, tile));
            }
            // Texture row 0 takes the tile's bottom row, as for every sprite.
            glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, left, context.screenHeight - top - height, width, height);
            record.tileTextureWidth[index] = tile;
            record.tileTextureHeight[index] = tile;
            // The used size is the part of the tile that holds screen pixels, and DrawBackground
            // draws only that part.
            record.usedWidth[index] = width;
            record.usedHeight[index] = height;
        }
    }
    record.columns = columns;
    record.rows = rows;
}

void DrawBackground(OpenGLRuduviro& context, int32_t background) {
    if (!IsBackgroundNumber(background)) return;
    const BackgroundImage& record = context.backgrounds[background];
    // Zero columns means nothing was loaded or the background was freed.
    if (record.columns <= 0) return;
    FlushSprites(context);
    // Alpha testing is off while the tiles draw and switched back on at the end.
    glDisable(GL_ALPHA_TEST);
    BindSprite(context, 0, -1, false);
    for (int32_t column = 0; column < record.columns; ++column) {
        for (int32_t row = 0; row < record.rows; ++row) {
            const int32_t index = TileIndex(column, row);
            // Positions come from the tile index times the texture side, so all tiles of one
            // record must share a side, as both fill functions ensure.
            const int32_t x = column * record.tileTextureWidth[index], y = row * record.tileTextureHeight[index];
            const int32_t width = record.usedWidth[index], height = record.usedHeight[index];
            // The fraction of the texture in use: 480 used of 512 gives 0.9375.
            const float uMax = static_cast<float>(width) / static_cast<float>(record.tileTextureWidth[index]);
            const float vMax = static_cast<float>(height) / static_cast<float>(record.tileTextureHeight[index]);
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(record.tileTexture[index]));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glBegin(GL_QUADS);
            // v 0 goes to the quad's bottom edge at y + height and vMax to its top, matching
            // textures whose row 0 holds the tile's bottom row.
            glTexCoord2f(0.0f, 0.0f);
            glVertex2i(x, y + height);
            glTexCoord2f(uMax, 0.0f);
            glVertex2i(x + width, y + height);
            glTexCoord2f(uMax, vMax);
            glVertex2i(x + width, y);
            glTexCoord2f(0.0f, vMax);
            glVertex2i(x, y);
            glEnd();
        }
    }
    BindSprite(context, -1, -1, false);
    glEnable(GL_ALPHA_TEST);
}

void FreeBackground(OpenGLRuduviro& context, int32_t background) {
    if (!IsBackgroundNumber(background)) return;
    FlushSprites(context);
    BackgroundImage& record = context.backgrounds[background];
    // Every tile slot is deleted, not only the ones in the current columns and rows.
    for (int32_t tile = 0; tile < kBackgroundTileCount; ++tile) DeleteTile(context, record, tile);
    record.columns = 0;
    record.rows = 0;
}

void ReleaseAllBackgrounds(OpenGLRuduviro& context) {
    for (int32_t background = 0; background < kBackgroundCount; ++background) FreeBackground(context, background);
}

int32_t LoadBackground(int32_t background, const RtString& fileName) {
    // Without a display this returns 0 and logs nothing.
    if (display == nullptr) return 0;
    std::string cause;
    if (LoadBackgroundFile(*display, background, fileName.c_str(), cause) == 0) {
        ReportLoadFailure("LoadBackground", fileName.c_str(), cause);
        return 0;
    }
    return 1;
}

// LoadBmp always uses background 0 and draws it at once; on failure it logs the cause, records the
// missing-file error, frees background 0 and clears the screen to colour 0.
void LoadBmp(const RtString& fileName) {
    if (display == nullptr) return;
    std::string cause;
    if (LoadBackgroundFile(*display, 0, fileName.c_str(), cause) != 0) {
        DrawBackground(*display, 0);
        return;
    }
    ReportLoadFailure("LoadBmp", fileName.c_str(), cause);
    RecordNoSuchFile();
    FreeBackground(*display, 0);
    display->ClearWithColour(0);
}

void UseScreenAsBackground() {
    if (display != nullptr) UseScreenAsBackground(*display, 0);
}

void DrawBackground(int32_t background) {
    if (display != nullptr) DrawBackground(*display, background);
}

void FreeBackground(int32_t background) {
    if (display != nullptr) FreeBackground(*display, background);
}
