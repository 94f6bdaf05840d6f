// A small 3D scene: a chequered floor, a lit box, a ball drawn by a GLSL toon shader
// and a cel-shaded ring with its black outline, all casting stencil shadows from one
// point light. The mouse picks objects with a ray from the eye: a dot marks where it
// meets them, the ball's rim glows while the mouse is over it, and a click makes the
// ball hop or starts and stops the box or the ring turning. The arrow keys turn the
// camera around the scene and raise or lower it; Escape ends the program.
#include <cmath>
#include <utility>

#include "quendar.h"

void ProjectSettings() {
    projectSettings.screenWidth = 640;
    projectSettings.screenHeight = 480;
    projectSettings.frameRate = 60;
    projectSettings.programName = "Scene3D";
    // Under the example tests: debug mode, so the error log shows how the program ended.
    projectSettings.debugMode = GetEnv("QUENDAR_EXAMPLE_FRAMES").length > 0;
}

namespace {

constexpr int32_t kFloor = 0, kBox = 1, kRing = 2, kBall = 3;
constexpr int32_t kToonShader = 0;
constexpr double kLightX = 5, kLightY = 9, kLightZ = 3;

// The toon shader: the lit colour in three flat tones from light 0, and a rim that
// glows by the uniform Highlight.
const char* const kToonVertex =
    "varying vec3 normal;\n"
    "varying vec3 toLight;\n"
    "varying vec3 toEye;\n"
    "void main() {\n"
    "    vec4 position = gl_ModelViewMatrix * gl_Vertex;\n"
    "    normal = gl_NormalMatrix * gl_Normal;\n"
    "    toLight = gl_LightSource[0].position.xyz - position.xyz;\n"
    "    toEye = -position.xyz;\n"
    "    gl_FrontColor = gl_Color;\n"
    "    gl_Position = ftransform();\n"
    "}\n";
const char* const kToonFragment =
    "uniform float Highlight;\n"
    "varying vec3 normal;\n"
    "varying vec3 toLight;\n"
    "varying vec3 toEye;\n"
    "void main() {\n"
    "    vec3 n = normalize(normal);\n"
    "    float diffuse = max(dot(n, normalize(toLight)), 0.0);\n"
    "    float tone = diffuse > 0.75 ? 1.0 : (diffuse > 0.35 ? 0.7 : 0.4);\n"
    "    float rim = smoothstep(0.55, 1.0, 1.0 - max(dot(n, normalize(toEye)), 0.0));\n"
    "    vec3 glow = vec3(1.0, 0.85, 0.3) * rim * Highlight;\n"
    "    gl_FragColor = vec4(gl_Color.rgb * tone + glow, 1.0);\n"
    "}\n";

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

// The shader's two files, written beside the program: shaders load from files.
void WriteTextFile(const char* name, const char* text) {
    const int32_t channel = GenFile();
    if (channel < 0 || OpenFile(channel, name, 0) == 0) return;
    WriteStr(channel, text);
    CloseFile(channel);
}

// A ball of separate triangles, turned outwards, smooth normals: bands of latitude,
// single triangles at the poles.
void BuildBall() {
    const int32_t bands = 28, segments = 48;
    const double pi = 3.14159265358979;
    const auto point = [&](int32_t band, int32_t segment, double out[3]) {
        const double phi = pi * band / bands, theta = 2 * pi * segment / segments;
        out[0] = std::sin(phi) * std::cos(theta);
        out[1] = std::cos(phi);
        out[2] = std::sin(phi) * std::sin(theta);
    };
    const auto triangle = [](const double* a, const double* b, const double* c) {
        // Counter-clockwise seen from outside: the face normal points away from the centre.
        const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        const double outwards = n[0] * (a[0] + b[0] + c[0]) + n[1] * (a[1] + b[1] + c[1]) + n[2] * (a[2] + b[2] + c[2]);
        if (outwards < 0) std::swap(b, c);
        for (const double* p : {a, b, c}) AddVertex3D(p[0], p[1], p[2], 0, 0, Colour(110, 210, 90));
    };
    SetAutoNormals3D(2);
    StartObject3D(kBall);
    AddVertex3D(0, 0, 0, 0, 0, -1);
    for (int32_t band = 0; band < bands; ++band)
        for (int32_t segment = 0; segment < segments; ++segment) {
            double a[3], b[3], c[3], d[3];
            point(band, segment, a);
            point(band + 1, segment, b);
            point(band + 1, segment + 1, c);
            point(band, segment + 1, d);
            if (band > 0) triangle(a, c, d);
            if (band < bands - 1) triangle(a, b, c);
        }
    EndObject3D();
}

void PlaceBall(double hop) { Movement3D(-0.8, 1 + hop, 3.2); }

void PlaceBox(double turn) {
    Movement3D(-2, 0, -1);
    Rotation3D(20 + turn, 0, 1, 0);
}

void PlaceRing(double spin) {
    Movement3D(2.2, 2.0, 0.5);
    Rotation3D(spin, 0, 1, 0);
    Rotation3D(65, 1, 0, 0);
}

// The ray from the eye through the mouse pointer: from the near plane to the far one.
struct Ray {
    double x = 0, y = 0, z = 0, dx = 0, dy = 0, dz = 0;
};
Ray MouseRay() {
    double mouseX, mouseY, button1, button2;
    MouseState(mouseX, mouseY, button1, button2);
    Ray ray;
    double farX = 0, farY = 0, farZ = 0;
    ScreenToWorld3D(mouseX, mouseY, 0, ray.x, ray.y, ray.z);
    ScreenToWorld3D(mouseX, mouseY, 1, farX, farY, farZ);
    ray.dx = farX - ray.x, ray.dy = farY - ray.y, ray.dz = farZ - ray.z;
    return ray;
}

// The object the ray meets first, -1 for none, and how far along the ray it is.
struct Pick {
    int32_t object = -1;
    double distance = 0;
};
Pick PickObject(const Ray& ray, double boxTurn, double spin, double hop) {
    Pick pick;
    const auto consider = [&](int32_t object) {
        const double distance = CollisionRay3D(object, 0, ray.x, ray.y, ray.z, ray.dx, ray.dy, ray.dz);
        if (distance > 0 && (pick.object < 0 || distance < pick.distance)) pick = {object, distance};
    };
    Movement3D(0, 0, 0);
    consider(kFloor);
    PlaceBox(boxTurn);
    consider(kBox);
    PlaceRing(spin);
    consider(kRing);
    PlaceBall(hop);
    consider(kBall);
    return pick;
}

}  // namespace

void GameMain() {
    BuildFloor();
    BuildBox();
    BuildRing();
    BuildBall();
    RtArray<double> ramp;  // three tones, from shade to full light
    ramp.Dimension(3);
    ramp.At(0) = 0.45;
    ramp.At(1) = 0.75;
    ramp.At(2) = 1.0;
    SetShadingRamp3D(ramp);
    WriteTextFile("toon.vert", kToonVertex);
    WriteTextFile("toon.frag", kToonFragment);
    const bool toon = LoadShader3D(kToonShader, "toon.vert", "toon.frag") == 1;

    double heading = 30, height = 6, spin = 0, boxTurn = 0, hop = 0, hopSpeed = 0;
    bool ringTurning = true, boxTurning = false, buttonWasDown = false;
    // QUENDAR_EXAMPLE_FRAMES=N ends the program after N frames.
    const int32_t frameLimit = GetEnv("QUENDAR_EXAMPLE_FRAMES").ToInt();
    for (int32_t frame = 1;; ++frame) {
        if (KeyState(KEY_LEFT)) heading -= 1.5;
        if (KeyState(KEY_RIGHT)) heading += 1.5;
        if (KeyState(KEY_UP) && height < 14) height += 0.1;
        if (KeyState(KEY_DOWN) && height > 1.5) height -= 0.1;
        if (ringTurning) spin += 0.7;
        if (boxTurning) boxTurn += 1.2;
        hop += hopSpeed;
        hopSpeed -= 0.012;
        if (hop <= 0) hop = hopSpeed = 0;

        ClearScreen(Colour(40, 48, 64));
        Begin3D(0.5, 200, 55);
        SetCamera(12 * SinDeg(heading), height, 12 * CosDeg(heading), 0, 1, 0);

        // Picking, with the camera in place; a click acts on what the mouse points at.
        const Ray ray = MouseRay();
        const Pick pick = PickObject(ray, boxTurn, spin, hop);
        const bool buttonDown = MouseAxis(3) != 0;
        if (buttonDown && !buttonWasDown) {
            if (pick.object == kRing) ringTurning = !ringTurning;
            if (pick.object == kBox) boxTurning = !boxTurning;
            if (pick.object == kBall && hop == 0) hopSpeed = 0.25;
        }
        buttonWasDown = buttonDown;

        SetLight(0, Colour(255, 250, 235), kLightX, kLightY, kLightZ, 0, 0, 0, 120);
        SetCulling(-1);

        // The scene, lit by light 0; the ball through the toon shader.
        Movement3D(0, 0, 0);
        DrawObject3D(kFloor, 0);
        PlaceBox(boxTurn);
        DrawObject3D(kBox, 0);
        if (toon) {
            SetShader3D(kToonShader);
            SetShaderUniform3D("Highlight", pick.object == kBall ? 1 : 0);
        }
        PlaceBall(hop);
        DrawObject3D(kBall, 0);
        SetShader3D(-1);

        // The ring in cel shading: the ramp's three tones and a black outline. Light 0
        // goes off for it, so the tones alone shade it.
        SetLight(0, 0, 0, 0, 0, 0, 0, 0, 0);
        SetLight(-2, 0xFFFFFF, kLightX, kLightY, kLightZ, 0, 0, 0, 1);
        PlaceRing(spin);
        DrawObject3D(kRing, 0);

        // All three cast shadows: their volumes mark the stencil buffer, and switching
        // the shadow light off darkens what they marked.
        SetLight(-3, 0xFFFFFF, kLightX, kLightY, kLightZ, 0, 0, 0, 1);
        PlaceBox(boxTurn);
        DrawObject3D(kBox, 0);
        PlaceRing(spin);
        DrawObject3D(kRing, 0);
        PlaceBall(hop);
        DrawObject3D(kBall, 0);
        SetLight(-3, 0xFFFFFF, kLightX, kLightY, kLightZ, 0, 0, 0, 0);

        DrawDot3D(kLightX, kLightY, kLightZ, 12, Colour(255, 240, 160));
        if (pick.object >= 0) {
            const double length = std::sqrt(ray.dx * ray.dx + ray.dy * ray.dy + ray.dz * ray.dz);
            const double t = pick.distance / length;
            DrawDot3D(ray.x + ray.dx * t, ray.y + ray.dy * t, ray.z + ray.dz * t, 8, Colour(255, 60, 60));
        }
        End3D();
        const char* const names[] = {"the floor", "the box", "the ring", "the ball"};
        RtString pointing = "Pointing at ";
        pointing += pick.object >= 0 ? names[pick.object] : "nothing";
        Print(pointing, 8, 8);
        ShowScreen();
        if (frame == frameLimit) EndProgram();
    }
}
