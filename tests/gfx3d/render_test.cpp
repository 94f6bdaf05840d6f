// Drawing read back pixel by pixel: lit triangles, the frustum skip, animation frames,
// stencil shadows, cel shading with its outline, and dot-3 bump lighting.
#include <array>

#include "gfx3d/matrix_math.h"
#include "gfx3d_test_support.h"
#include "quendar/display.h"

namespace gfx3dtest {
namespace {

using gfxtest::Pixel;
using gfxtest::Rgb;

// Colours pack red in the low byte, then green, then blue, so this is pure red; the sprite test
// reads red back as `GetPixel(...) & 255`.
constexpr int32_t kRed = 0x0000FF;
// Grey of 200 in each channel; the shadow test expects exactly `Rgb{200, 200, 200}` on the
// unshadowed floor.
constexpr int32_t kGrey = 0xC8C8C8;

// Where a world point lands on the screen (x, y from the top), by the camera and
// projection in force.
std::array<int, 2> ScreenOf(const Vec3& p) {
    // Clip coordinates come from the GL projection times the scene's camera matrix, so this must
    // run inside `Begin3D`, and it ignores any object transform and viewport offset.
    float projection[16], clip[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    MultiplyMatrices(projection, scene3D->cameraMatrix, clip);
    // The matrices are column-major as OpenGL stores them, so row 0 of `clip` is elements 0, 4, 8
    // and 12.
    const float x = clip[0] * p.x + clip[4] * p.y + clip[8] * p.z + clip[12];
    const float y = clip[1] * p.x + clip[5] * p.y + clip[9] * p.z + clip[13];
    const float w = clip[3] * p.x + clip[7] * p.y + clip[11] * p.z + clip[15];
    // Normalised device coordinates map onto a 640×480 screen with y flipped; a point at clip x =
    // 0, y = 0 lands on (320, 240).
    return {static_cast<int>((x / w + 1) / 2 * 640), static_cast<int>((1 - y / w) / 2 * 480)};
}
// Reads back the pixel under a world point, using the same projection as `ScreenOf`.
Rgb PixelOf(const Vec3& p) {
    const auto at = ScreenOf(p);
    return Pixel(at[0], at[1]);
}

// A box of separate triangles, faces turned outwards (counter-clockwise seen from
// outside).
void AddBox(float cx, float cy, float cz, float h, int32_t colour) {
    AddVertex3D(0, 0, 0, 0, 0, -1);
    // Four corners per face, counter-clockwise seen from outside; the loop below splits each face
    // into triangles 0-1-2 and 0-2-3.
    const int faces[6][4][3] = {
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},      {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
        {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},      {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
        {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},      {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
    };
    // 6 faces × 6 corners give 36 vertices; corners 0, 1, 2 and 3 take texture coordinates (0,0),
    // (1,0), (1,1) and (0,1).
    for (const auto& face : faces)
        for (int corner : {0, 1, 2, 0, 2, 3})
            AddVertex3D(cx + h * face[corner][0], cy + h * face[corner][1], cz + h * face[corner][2],
                        corner == 1 || corner == 2 ? 1 : 0, corner >= 2 ? 1 : 0, colour);
}

// Wraps `AddBox` in its own object slot so the box can be drawn by number.
void MakeBox(int32_t object, float cx, float cy, float cz, float h, int32_t colour) {
    StartObject3D(object);
    AddBox(cx, cy, cz, h, colour);
    EndObject3D();
}

// A triangle facing the camera at the origin, around (x, y, z).
void MakeTriangle(int32_t object, float x, float y, float z, int32_t colour) {
    // The corners run counter-clockwise seen from the origin, so the front face survives
    // `SetCulling(-1)`.
    StartObject3D(object);
    AddVertex3D(x - 1, y - 1, z, 0, 0, colour);
    AddVertex3D(x + 1, y - 1, z, 0, 0, colour);
    AddVertex3D(x, y + 1, z, 0, 0, colour);
    EndObject3D();
}

// Allows up to 7 per channel, so rounding in the read-back still counts as black.
bool IsBlack(const Rgb& c) { return c[0] < 8 && c[1] < 8 && c[2] < 8; }

TEST_F(SceneTest, ALitRedTriangleInFrontOfTheCamera) {
    MakeTriangle(0, 0, 0, -5, kRed);
    struct Case {
        const char* what;
        float direction;  // the light shines along (0, 0, direction)
        int minimumRed, maximumRed;
    } cases[] = {{"lit from the camera", -1, 240, 255}, {"lit from behind", 1, 0, 20}};
    for (const Case& c : cases) {
        display->ClearWithColour(0);
        Begin3D(1, 100, 60);
        // A negative mode enables culling with counter-clockwise front faces (see
        // `CullingModeBySign`).
        SetCulling(-1);
        // A cutoff of 180 makes this a light without a spot cone.
        SetLight(0, 0xFFFFFF, 0, 0, 0, 0, 0, c.direction, 180);
        DrawObject3D(0, 0);
        const Rgb centre = Pixel(320, 240);
        EXPECT_GE(centre[0], c.minimumRed) << c.what;
        EXPECT_LE(centre[0], c.maximumRed) << c.what;
        EXPECT_LT(centre[1], 20) << c.what;
        EXPECT_LT(centre[2], 20) << c.what;
        // At z = -5 and a 60° field, the half height is 5·tan 30° ≈ 2.89, so the apex at y = 1
        // sits about 83 pixels above the centre and 100 is past it.
        EXPECT_TRUE(IsBlack(Pixel(320, 240 - 100))) << c.what << ": above the apex";
        EXPECT_TRUE(IsBlack(Pixel(20, 20))) << c.what;
        End3D();
    }
}

// Sprites still waiting in the 2D batch are drawn, in 2D, before the scene begins, and
// the scene lands on top of them.
TEST_F(SceneTest, SpritesDrawnBeforeTheSceneLieBeneathIt) {
    // The sprite covers x 220…419 and y 140…339 and is still batched when `Begin3D` runs.
    MakeTriangle(0, 0, 0, -5, kRed);
    gfxtest::SolidSprite(1, 200, 200, 0x00FF00);
    DrawSprite(1, 220, 140);
    Begin3D(1, 100, 60);
    SetCulling(-1);
    DrawObject3D(0, 0);
    End3D();
    // `GetPixel` returns the packed colour, so red is the low byte and green the next.
    const int32_t centre = GetPixel(320, 240);
    EXPECT_GE(centre & 255, 200) << "the triangle covers the sprite";
    EXPECT_LT((centre >> 8) & 255, 20);
    // The point (225, 145) is 95 pixels above the centre, past the apex at about 83, so only the
    // sprite shows there.
    EXPECT_EQ(GetPixel(225, 145), 0x00FF00) << "the sprite where the triangle is not";
    // One column left of the sprite stays the black the fixture starts with.
    EXPECT_EQ(GetPixel(219, 145), 0);
}

// The triangle has not been drawn before, so a still-zero `staticBuffer` shows the culling test
// ran before any vertex upload.
TEST_F(SceneTest, ObjectsOutsideTheFrustumAreSkippedBeforeTheirVertices) {
    MakeTriangle(0, 0, 0, -5, kRed);
    Begin3D(1, 100, 60);
    // Camera at the origin looking along +z, so the triangle at z = -5 is behind it.
    SetCamera(0, 0, 0, 0, 0, 1);  // looking away
    DrawObject3D(0, 0);
    EXPECT_EQ(Scene().objects[0].parts[0].staticBuffer, 0u) << "no buffer was filled";
    SetCamera(0, 0, 0, 0, 0, -1);
    // At z = -5 the visible half width is about 3.85 units, so x = 100 is far outside.
    Movement3D(100, 0, 0);  // far to the right
    DrawObject3D(0, 0);
    EXPECT_EQ(Scene().objects[0].parts[0].staticBuffer, 0u);
    for (int x = 0; x < 640; x += 40) EXPECT_TRUE(IsBlack(Pixel(x, 240))) << x;

    // Back at the origin the object passes the frustum test, its buffer is filled and the centre
    // is drawn.
    Movement3D(0, 0, 0);
    DrawObject3D(0, 0);
    EXPECT_NE(Scene().objects[0].parts[0].staticBuffer, 0u);
    EXPECT_FALSE(IsBlack(Pixel(320, 240)));
    End3D();
}

TEST_F(SceneTest, AFramePastTheLastDrawsTheLast) {
    // Frame 0 left of the centre, frame 1 right of it.
    DddFile file;
    file.palette = {0xFFFFFFFEu, kRed};
    file.pairs.assign(8, 0);
    // Frame 0's triangle spans x -3…-1 at z = -5; frame 1's spans x 1…3, so each sample point
    // below falls in exactly one frame.
    file.frames.push_back({{{0, 0, 0, 0, 0}, {-3, -1, -5, 5, 1}, {-1, -1, -5, 5, 1}, {-2, 1, -5, 5, 1}}});
    file.frames.push_back({{{0, 0, 0, 0, 0}, {1, -1, -5, 5, 1}, {3, -1, -5, 5, 1}, {2, 1, -5, 5, 1}}});
    WriteFile(TestFolder() / "frames.ddd", file.Encode());
    LoadObject3D((TestFolder() / "frames.ddd").c_str(), 3);
    ASSERT_EQ(Scene().objects[3].inUse, 1);
    struct Case {
        int32_t frame;
        bool left;
    } cases[] = {{0, true}, {1, false}, {7, false}, {-2, true}};
    for (const Case& c : cases) {
        display->ClearWithColour(0);
        Begin3D(1, 100, 60);
        DrawObject3D(3, c.frame);
        const Rgb left = PixelOf({-2, 0, -5}), right = PixelOf({2, 0, -5});
        EXPECT_EQ(left[0] > 200, c.left) << c.frame;
        EXPECT_EQ(right[0] > 200, !c.left) << c.frame;
        End3D();
    }
}

TEST_F(SceneTest, ShadowVolumeDarkensTheFloorBehindTheOccluderOnly) {
    StartObject3D(0);  // the floor, facing up
    AddVertex3D(-10, -1, 0, 0, 0, kGrey);
    AddVertex3D(10, -1, 0, 0, 0, kGrey);
    AddVertex3D(-10, -1, -30, 0, 0, kGrey);
    AddVertex3D(10, -1, -30, 0, 0, kGrey);
    EndObject3D();
    MakeBox(1, 0, 0, -8, 1, 0xFFFFFF);
    SetTransparency(0);  // black as the sprites' colour key must not stop the darkening
    // The light stands above and in front of the box: its shadow falls on the floor from
    // z = -9 to about z = -13.7.
    enum class Leave { kLightOff, kEnd3D, kViewport };
    // Each pass ends the shadow pass a different way; every way must apply the darkening and leave
    // the stencil mode off.
    for (Leave leave : {Leave::kLightOff, Leave::kEnd3D, Leave::kViewport}) {
        display->ClearWithColour(0);
        Begin3D(1, 100, 60);
        // The camera sits above and behind the scene, looking down towards (0, -1, -10) so the
        // floor behind the box is visible.
        SetCamera(0, 12, 2, 0, -1, -10);
        DrawObject3D(0, 0);
        DrawObject3D(1, 0);
        // The sample points are the floor before the box, inside the shadow, past it, beside it,
        // and the box's top.
        const auto front = ScreenOf({0, -1, -4}), shadow = ScreenOf({0, -1, -11.5f}), beyond = ScreenOf({0, -1, -17});
        const auto side = ScreenOf({4, -1, -11.5f}), top = ScreenOf({0, 1, -8});
        // Light -3 is the stencil-shadow light (mode 3), placed at (0, 4, -2). A ray through the
        // box's far top edge (y = 1, z = -9) reaches y = -1 at t = 5/3, giving z = -2 − 7·5/3 ≈
        // -13.7.
        SetLight(-3, 0xFFFFFF, 0, 4, -2, 0, 0, 0, 1);
        // Drawing the box again while the shadow light is on only builds its volume; no colour may
        // change until the pass ends.
        DrawObject3D(1, 0);
        EXPECT_EQ(Pixel(shadow[0], shadow[1]), (Rgb{200, 200, 200})) << "the volume alone draws nothing";
        switch (leave) {
            case Leave::kLightOff:
                // A cutoff of 0 switches the shadow light off, which ends the pass.
                SetLight(-3, 0xFFFFFF, 0, 4, -2, 0, 0, 0, 0);
                break;
            case Leave::kEnd3D:
                End3D();
                break;
            case Leave::kViewport:
                SetViewport(0, 0, 0, 0);
                break;
        }
        const int way = static_cast<int>(leave);
        EXPECT_EQ(Pixel(front[0], front[1]), (Rgb{200, 200, 200})) << way;
        EXPECT_EQ(Pixel(beyond[0], beyond[1]), (Rgb{200, 200, 200})) << way;
        EXPECT_EQ(Pixel(side[0], side[1]), (Rgb{200, 200, 200})) << way;
        // The shadowed floor drops from 200 to about half.
        EXPECT_NEAR(Pixel(shadow[0], shadow[1])[0], 100, 3) << way;
        EXPECT_EQ(Pixel(top[0], top[1]), (Rgb{255, 255, 255})) << way << ": the lit top of the box";
        End3D();
        // `End3D` always leaves the stencil mode cleared, whichever way ended the pass.
        EXPECT_EQ(Scene().shadowStencilMode, 0);
    }
}

// Light -2 selects shadow light mode 2; the ramp chooses the face's red from the light angle, and
// culling enables the outline.
TEST_F(SceneTest, CelShadingPicksTheRampByLightAndDrawsAnOutline) {
    SetAutoNormals3D(1);  // flat faces
    MakeBox(0, 0, 0, -8, 1, kRed);
    // The front face is at z = -7. `rim` lies just beyond its x = 1 edge, where the outline is
    // drawn; `outside` lies past the outline on the blue clear colour.
    const Vec3 faceCentre = {0, 0, -7}, rim = {1.03f, 0, -7}, outside = {1.3f, 0, -7};
    struct Case {
        const char* what;
        float lightX;
        double culling;
        int red;
        bool outline;
    } cases[] = {
        {"lit from the front", 0, -1, 255, true},
        {"lit from the side", 1000, -1, 100, true},
        {"no outline without culling", 0, 0, 255, false},
    };
    for (const Case& c : cases) {
        // Blue is the high byte, so the background reads back as `Rgb{0, 0, 255}`.
        display->ClearWithColour(0xFF0000);  // blue
        Begin3D(1, 100, 60);
        SetCulling(c.culling);
        // A light at x = 1000 grazes the front face, so the ramp picks about 100 instead of 255.
        SetLight(-2, 0xFFFFFF, c.lightX, 0, 0, 0, 0, 0, 1);
        DrawObject3D(0, 0);
        const Rgb centre = PixelOf(faceCentre);
        EXPECT_NEAR(centre[0], c.red, 3) << c.what;
        EXPECT_EQ(centre[1], 0) << c.what;
        EXPECT_EQ(IsBlack(PixelOf(rim)), c.outline) << c.what;
        EXPECT_EQ(PixelOf(outside), (Rgb{0, 0, 255})) << c.what;
        End3D();
    }
}

TEST_F(SceneTest, BumpLightingTakesTheDotProductOfLightAndNormalMap) {
    // Sprite 1 is the normal map (red 128, green 128, blue 255 encode the normal (0,0,1)), and
    // sprite 2 is the green colour texture.
    gfxtest::SolidSprite(1, 16, 16, 128 + 128 * 256 + 255 * 65536);  // every normal (0, 0, 1)
    gfxtest::SolidSprite(2, 16, 16, 0x00FF00);
    StartObject3D(0);
    AddVertex3D(-1, -1, -10, 0, 1, 0xFFFFFF);
    AddVertex3D(1, -1, -10, 1, 1, 0xFFFFFF);
    AddVertex3D(-1, 1, -10, 0, 0, 0xFFFFFF);
    AddVertex3D(1, 1, -10, 1, 0, 0xFFFFFF);
    EndObject3D();
    struct Case {
        const char* what;
        float lightX, lightZ;
        int minimumGreen, maximumGreen;
    } cases[] = {{"light in front", 0, 0, 240, 255}, {"light at the side", 1000, -10, 0, 30}};
    for (const Case& c : cases) {
        display->ClearWithColour(0);
        Begin3D(1, 100, 60);
        SetTextures3D(1, 2);
        // Light -1 selects shadow light mode 1, the mode the bump lighting reads here.
        SetLight(-1, 0xFFFFFF, c.lightX, 0, c.lightZ, 0, 0, 0, 1);
        DrawObject3D(0, 0);
        const Rgb centre = Pixel(320, 240);
        EXPECT_GE(centre[1], c.minimumGreen) << c.what;
        EXPECT_LE(centre[1], c.maximumGreen) << c.what;
        EXPECT_LT(centre[0], 20) << c.what;
        End3D();
    }
}

TEST_F(SceneTest, TextureOffsetShiftsTheCoordinates) {
    // A sprite half red (left), half green (right), drawn over a square of u 0 ... 0.5.
    RtArray<int32_t> pixels;
    pixels.Dimension(32 * 32);
    // `i % 32` is the column, so columns 0…15 are red and 16…31 are green, all with full alpha.
    for (int i = 0; i < 32 * 32; ++i) pixels.At(i) = static_cast<int32_t>((i % 32 < 16 ? kRed : 0x00FF00) | 0xFF000000u);
    ASSERT_EQ(Mem2Sprite(pixels, 4, 32, 32), 1);
    StartObject3D(0);
    AddVertex3D(-1, -1, -3, 0, 1, 0xFFFFFF);
    // The right edge takes u = 0.5, so without an offset only the red half is mapped and the
    // centre samples u = 0.25.
    AddVertex3D(1, -1, -3, 0.5, 1, 0xFFFFFF);
    AddVertex3D(-1, 1, -3, 0, 0, 0xFFFFFF);
    AddVertex3D(1, 1, -3, 0.5, 0, 0xFFFFFF);
    EndObject3D();
    // An offset of 0.5 moves the centre sample to u = 0.75, in the green half.
    for (double offset : {0.0, 0.5}) {
        Begin3D(1, 100, 60);
        // Only sprite 4 is bound; -1 leaves the second texture empty.
        SetTextures3D(4, -1);
        SetTextureOffset3D(offset, 0);
        DrawObject3D(0, 0);
        const Rgb centre = Pixel(320, 240);
        EXPECT_EQ(centre[0] > 200, offset == 0) << offset;
        EXPECT_EQ(centre[1] > 200, offset != 0) << offset;
        End3D();
    }
}

}  // namespace
}  // namespace gfx3dtest
