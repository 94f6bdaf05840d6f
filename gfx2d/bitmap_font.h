// Bitmap fonts: font n is the picture in sprite 65504 + n, a grid of 16 columns of
// equal cells; 8 rows (128 characters) when the picture is at least as wide as high,
// 16 rows (256 characters) when it is higher than wide. Rows count from the top.
#pragma once

#include <cstdint>

#include "gfx2d/image_loader.h"
#include "gfx2d/opengl_ruduviro.h"
#include "quendar/rt_string.h"

// The built-in glyphs of the characters 32..127: bit 5 * row + column (column 0..4,
// row 0..5) is set where the glyph has a pixel.
extern const uint32_t kBuiltinGlyphs[96];

// The built-in font's picture: 128 x 64, white glyphs with a dark outline on
// transparent cells of 8 x 8; the first two rows of cells (codes 0..31) are empty.
void BuildBuiltinFontImage(DecodedImage& image);
// Generates the built-in font into font slot n (0..31; others are ignored).
void MakeBuiltinFont(OpenGLRuduviro& context, int32_t font);
// Draws text with a font, the top-left of the first cell at (ceil(x), ceil(y)), at depth
// z (the 3D engine's text passes its own), in the current colour, as one triangle strip.
void DrawText(OpenGLRuduviro& context, int32_t font, const RtString& text, float x, float y, float z);
// Start-up: the built-in font into font 0, replaced by "smalfont.png" or else
// "smalfont.bmp" when the media lookup finds one; then font 0 is selected.
void LoadDefaultFont();
