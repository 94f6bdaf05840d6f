// 2D drawing into the current viewport: one unit is one pixel, the origin is the
// viewport's top-left corner and y grows downward. Colours are red + green * 256 +
// blue * 65536; angles are degrees, positive turning counter-clockwise.
#pragma once

#include <cstdint>

// Sprites.
void DrawSprite(int32_t sprite, double x, double y);                                  // top-left corner at (x, y)
void StretchSprite(int32_t sprite, double x, double y, double width, double height);  // scaled into the rectangle
void ZoomSprite(int32_t sprite, double x, double y, double zoomX, double zoomY);       // scaled about its centre
void RotoSprite(int32_t sprite, double x, double y, double angle);                    // turned about its centre
void RotoZoomSprite(int32_t sprite, double x, double y, double angle, double zoom);   // turned and scaled

// Animation frames: a sprite cut into frames, numbered left to right, then top down.
void SetSpriteAnim(int32_t sprite, int32_t frameWidth, int32_t frameHeight);  // the frame size; 0 for none
void DrawAnim(int32_t sprite, int32_t frame, double x, double y);  // the frame with its top-left corner at (x, y)
void StretchAnim(int32_t sprite, int32_t frame, double x, double y, double width, double height);  // scaled into the rectangle
void RotoZoomAnim(int32_t sprite, int32_t frame, double x, double y, double angle, double zoom);  // turned and scaled about its centre

// Drawing state.
void AlphaMode(double alpha);    // 0: opaque; > 0 additive, < 0 blended, fading with |alpha|
void SetSmoothing(int32_t flag); // 1: sprites filtered linearly, 0: nearest texel

// Pixels, lines and rectangles (pixels in the sprite colour key are drawn with alpha 0).
void SetPixel(double x, double y, int32_t colour);  // one pixel
void DrawLine(double x1, double y1, double x2, double y2, int32_t colour);  // both end pixels included
// A filled rectangle; a negative width or height extends it to the left or up.
void DrawRect(double x, double y, double width, double height, int32_t colour);
int32_t GetPixel(double x, double y);  // the colour at a pixel of the screen, y from the top

// Polygons: vertices with a sprite's image pixels (tx, ty) and a colour each.
void StartPoly(int32_t sprite, int32_t mode);  // sprite -1 for none; mode 0 fan, 1 triangles, 2 strip
void PolyVector(double x, double y, double tx, double ty, int32_t colour);  // 0xFFFFFF is plain white
void PolyNewStrip();                           // the next vertices start a new strip
void EndPoly();                                // draws the polygon

// 1 when an opaque pixel of one sprite (or frame; -1 or any frame without frames) drawn
// at (x1, y1) covers an opaque pixel of the other at (x2, y2).
int32_t SpriteCollision(int32_t sprite1, int32_t frame1, double x1, double y1, int32_t sprite2, int32_t frame2,
                        double x2, double y2);

// The viewport and the screen.
void GetViewport(int32_t& x, int32_t& y, int32_t& width, int32_t& height);  // the 2D drawing area
void GetScreenSize(int32_t& width, int32_t& height);  // the screen in pixels
