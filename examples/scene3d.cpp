// A small 3D scene: a chequered floor, a lit box and a cel-shaded ring with its black
// outline, both casting stencil shadows from one point light. The arrow keys turn the
// camera around the scene and raise or lower it; Escape ends the program.
#include <cmath>

#include "quendar.h"

void ProjectSettings() {
    projectSettings.screenWidth = 640;
    projectSettings.screenHeight = 480;
    projectSettings.frameRate = 60;
    projectSettings.programName = "Scene3D";
}

namespace {

constexpr int32_t kFloor = 0, kBox = 1, kRing = 2;
constexpr int32_t kKeyLeft = 203, kKeyRight = 205, kKeyUp = 200, kKeyDown = 208;
constexpr double kLightX = 5, kLightY = 9, kLightZ = 3;

int32_t Colour(int32_t red, int32_t green, int32_t blue) { return red + green * 256 + blue * 65536; }

// A floor of 12 x 12 tiles around the origin, separate triangles facing up.
void BuildFloor() {
    StartObject3D(kFloor);
    AddVertex3D(0, 0, 0, 0, 0, -1);
    for (int32_t row = -6; row < 6; ++row) {
        for (int32_t column = -6; column < 6; ++column) {
            const int32_t colour = (row + column) % 2 == 0 ? Colour(200, 196, 180) : Colour(120, 140, 150);
            const double x0 = column * 2, x1 = x0 + 2, z0 = row * 2 + 2, z1 = z0 - 2;
            const double corners[6][2] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z0}, {x1, z1}, {x0, z1}};
            for (const auto& corner : corners) AddVertex3D(corner[0], 0, corner[1], 0, 0, colour);
        }
    }
    EndObject3D();
}

// A box of side 2 standing on the floor, faces turned outwards.
void BuildBox() {
    static const int32_t faces[6][4][3] = {
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},  {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
        {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},  {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
        {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},  {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
    };
    SetAutoNormals3D(1);  // flat faces
    StartObject3D(kBox);
    AddVertex3D(0, 0, 0, 0, 0, -1);
    for (const auto& face : faces)
        for (int32_t corner : {0, 1, 2, 0, 2, 3})
            AddVertex3D(face[corner][0], face[corner][1] + 1, face[corner][2], 0, 0, Colour(230, 120, 40));
    EndObject3D();
}

// A ring (torus) of strips around the y axis, smooth normals.
void BuildRing() {
    const int32_t around = 32, tube = 16;
    const double radius = 1.4, thickness = 0.5, pi = 3.14159265358979;
    SetAutoNormals3D(2);
    StartObject3D(kRing);
    for (int32_t i = 0; i < around; ++i) {
        if (i > 0) NewGroup3D();
        for (int32_t j = 0; j <= tube; ++j) {
            const double phi = 2 * pi * j / tube;
            for (int32_t k : {i + 1, i}) {
                const double theta = 2 * pi * k / around;
                const double distance = radius + thickness * std::cos(phi);
                AddVertex3D(distance * std::cos(theta), thickness * std::sin(phi), distance * std::sin(theta), 0, 0,
                            Colour(60, 170, 255));
            }
        }
    }
    EndObject3D();
}

void PlaceRing(double spin) {
    Movement3D(2.2, 2.0, 0.5);
    Rotation3D(spin, 0, 1, 0);
    Rotation3D(65, 1, 0, 0);
}

}  // namespace

void GameMain() {
    BuildFloor();
    BuildBox();
    BuildRing();
    RtArray<double> ramp;  // three tones, from shade to full light
    ramp.Dimension(3);
    ramp.At(0) = 0.45;
    ramp.At(1) = 0.75;
    ramp.At(2) = 1.0;
    SetShadingRamp3D(ramp);
    double heading = 30, height = 6, spin = 0;
    for (;;) {
        if (KeyState(kKeyLeft)) heading -= 1.5;
        if (KeyState(kKeyRight)) heading += 1.5;
        if (KeyState(kKeyUp) && height < 14) height += 0.1;
        if (KeyState(kKeyDown) && height > 1.5) height -= 0.1;
        spin += 0.7;

        ClearScreen(Colour(40, 48, 64));
        Begin3D(0.5, 200, 55);
        SetCamera(12 * SinDeg(heading), height, 12 * CosDeg(heading), 0, 1, 0);
        SetLight(0, Colour(255, 250, 235), kLightX, kLightY, kLightZ, 0, 0, 0, 120);
        SetCulling(-1);

        // The scene, lit by light 0.
        Movement3D(0, 0, 0);
        DrawObject3D(kFloor, 0);
        Movement3D(-2, 0, -1);
        Rotation3D(20, 0, 1, 0);
        DrawObject3D(kBox, 0);

        // The ring in cel shading: the ramp's three tones and a black outline. Light 0
        // goes off for it, so the tones alone shade it.
        SetLight(0, 0, 0, 0, 0, 0, 0, 0, 0);
        SetLight(-2, 0xFFFFFF, kLightX, kLightY, kLightZ, 0, 0, 0, 1);
        PlaceRing(spin);
        DrawObject3D(kRing, 0);

        // Both cast shadows: their volumes mark the stencil buffer, and switching the
        // shadow light off darkens what they marked.
        SetLight(-3, 0xFFFFFF, kLightX, kLightY, kLightZ, 0, 0, 0, 1);
        Movement3D(-2, 0, -1);
        Rotation3D(20, 0, 1, 0);
        DrawObject3D(kBox, 0);
        PlaceRing(spin);
        DrawObject3D(kRing, 0);
        SetLight(-3, 0xFFFFFF, kLightX, kLightY, kLightZ, 0, 0, 0, 0);

        DrawDot3D(kLightX, kLightY, kLightZ, 12, Colour(255, 240, 160));
        End3D();
        ShowScreen();
    }
}
