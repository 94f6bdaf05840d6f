// OpenGLRuduviro: the engine-wide display object. It owns the one game window and its
// OpenGL context, switches between windowed and full-screen display, and sets up the
// 2D drawing state every other graphics command draws into: one unit is one pixel,
// the origin is the viewport's top-left corner and y grows downward.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx2d/display_records.h"
#include "gfx2d/sprite_record.h"
#include "platform/window.h"

class OpenGLRuduviro {
public:
    OpenGLRuduviro() = default;
    ~OpenGLRuduviro();
    OpenGLRuduviro(const OpenGLRuduviro&) = delete;
    OpenGLRuduviro& operator=(const OpenGLRuduviro&) = delete;

    // Creates the window (hidden) and its context; 1 on success, 0 otherwise.
    int32_t CreateScreen(int32_t width, int32_t height, int32_t colourBits, int32_t framesPerSecond,
                         int32_t multisample);
    void LimitFps(double framesPerSecond);
    int32_t SetScreen(int32_t width, int32_t height, int32_t colourBits, int32_t fullScreenWanted);
    int32_t SetWindowedMode();
    int32_t SetFullScreenMode();
    int32_t HideScreen();
    void CloseScreen();
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
    void SetScreenSize(int32_t width, int32_t height);
    void ClearWithColour(int32_t colour);
    // Clears the colour and depth buffers for the next frame (the clear colour as set).
    void ClearFrameBuffers();
    // The largest sample count from samples down (halving) that a window can be made
    // with, or 0 when multisampling is not to be had.
    int32_t ChooseMultisampleFormat(int32_t samples);

    platform::Window window;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    int32_t colourBits = 0;
    uint8_t fullScreen = 0;
    int32_t multisampleRequest = 0;
    int32_t viewportX = 0;
    int32_t viewportY = 0;
    int32_t viewportWidth = 0;
    int32_t viewportHeight = 0;
    uint8_t smoothTextures = 1;
    float currentAlpha = 1.0f;
    int32_t initialised = 0;
    double creationTime = 0;
    double frameInterval = 2.0;
    double nextFrameTime = 0;  // when the next frame is due, on the engine clock
    std::string title;         // the window text
    // Called before the viewport changes, so that a layer drawn on top of the display
    // (the 3D scene, which installs it) can end what it has open; null when none.
    void (*beforeViewportChange)() = nullptr;

    // The sprite store (gfx2d/sprite_store.h): every sprite's record, and per sprite the
    // alpha mask that collision tests read, made on first use.
    std::vector<SpriteRecord> sprites = std::vector<SpriteRecord>(kSpriteCount);
    std::vector<std::unique_ptr<uint8_t[]>> spriteMasks = std::vector<std::unique_ptr<uint8_t[]>>(kSpriteCount);
    // Colours keyed out of pictures loaded from now on (R + G*256 + B*65536);
    // 0xFFFFFFFF keys out nothing.
    uint32_t spriteColourKey = 0xFFFFFFFFu;
    uint32_t fontColourKey = 0xFFFFFFFFu;
    // 2D drawing (gfx2d/drawing.h): the sprite bound for drawing (-1 for none) and the
    // polygon being built.
    int32_t boundSprite = -1;
    // True while texture unit 1 is known to have texturing off, so that binding a sprite
    // need not select unit 1 again (selecting a unit ends the driver's batching of
    // quads). Code that changes unit 1 other than through BindSprite clears it;
    // SetViewport clears it too.
    bool secondUnitOff = false;
    // The sampler object with nearest filtering that sprites drawn unscaled on whole
    // pixels are sampled through (0 until first made), and whether it is bound on
    // texture unit 0 (gfx2d/drawing.cpp).
    uint32_t nearestSampler = 0;
    bool nearestSamplerBound = false;
    PolygonBuffer polygon;
    // Sprite quads not yet handed to GL (gfx2d/drawing.h), and per sprite the outline of
    // its picture (grown as sprites are made; a missing entry is not known).
    SpriteBatch spriteBatch;
    std::vector<SpriteOutline> spriteOutlines;
    // True from a viewport reset until code above the 2D layer changes GL state (the 3D
    // scene, a movie): while it holds, blending is off or one of the two alpha blend
    // modes, depth and stencil tests are off and texturing modulates, so a fully
    // transparent texel changes nothing. shaderInUse is set by the 3D scene while a
    // shader program is in use, which a viewport reset does not undo.
    bool plain2D = false;
    bool shaderInUse = false;

    // Text (gfx2d/bitmap_font.h): the font Print uses, and the vertices of the last
    // print, kept so that printing allocates only to grow.
    int32_t currentFont = 0;
    std::vector<TextVertex> textVertices;
    // Offscreen targets (gfx2d/offscreen.h): the target in use, -1 for the screen.
    OffscreenTarget offscreenTargets[kOffscreenTargetCount];
    int32_t currentTarget = -1;
    // The framebuffer's alpha bits, asked once on the first grab; -1 until then.
    int32_t framebufferAlphaBits = -1;
    // Tiled background pictures (gfx2d/background.h).
    BackgroundImage backgrounds[kBackgroundCount];

private:
    void CheckSoftwareDriver();
};

// The display object; null before start-up and after shutdown.
extern OpenGLRuduviro* display;

// Whether a renderer name is one of the software rasterisers.
bool IsSoftwareRenderer(const char* renderer);

// The frame schedule: given the due time of this frame, the interval and the time t
// the frame's wait ended, the due time of the next frame.
double NextFrameTime(double next, double interval, double t);
