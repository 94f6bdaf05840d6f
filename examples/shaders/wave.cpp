// A GLSL shader: a flat grid of triangles becomes a rolling sea. The vertex shader
// (media/wave.vert) lifts each vertex by a wave that moves with the uniform Time, the
// fragment shader (media/wave.frag) colours it by height. Space switches the shader
// off and on; Left and Right turn the camera. Escape ends the program.
#include "quendar.h"

void ProjectSettings() {
    projectSettings.screenWidth = 640;
    projectSettings.screenHeight = 480;
    projectSettings.programName = "Shaders: wave";
    // Under the example tests: debug mode, so the error log shows how the program ended.
    projectSettings.debugMode = GetEnv("QUENDAR_EXAMPLE_FRAMES").length > 0;
}

constexpr int32_t kSea = 0, kWave = 0, kCells = 40;

// A square of 40 x 40 cells, 0.25 apart, as separate triangles.
void BuildSea() {
    StartObject3D(kSea);
    AddVertex3D(0, 0, 0, 0, 0, -1);  // colour -1: separate triangles from here
    for (int32_t i = 0; i < kCells; ++i) {
        for (int32_t j = 0; j < kCells; ++j) {
            double x = (i - kCells / 2) * 0.25, z = (j - kCells / 2) * 0.25;
            int32_t colour = (i + j) % 2 ? 0x806040 : 0x604830;
            AddVertex3D(x, 0, z, 0, 0, colour);
            AddVertex3D(x, 0, z + 0.25, 0, 0, colour);
            AddVertex3D(x + 0.25, 0, z, 0, 0, colour);
            AddVertex3D(x + 0.25, 0, z, 0, 0, colour);
            AddVertex3D(x, 0, z + 0.25, 0, 0, colour);
            AddVertex3D(x + 0.25, 0, z + 0.25, 0, 0, colour);
        }
    }
    EndObject3D();
}

void GameMain() {
    BuildSea();
    const bool built = LoadShader3D(kWave, "media/wave.vert", "media/wave.frag") == 1;
    bool shaderOn = built;
    double heading = 20;
    // QUENDAR_EXAMPLE_FRAMES=N ends the program after N frames.
    const int32_t frameLimit = GetEnv("QUENDAR_EXAMPLE_FRAMES").ToInt();
    for (int32_t frame = 1;; ++frame) {
        heading += KeyState(KEY_RIGHT) - KeyState(KEY_LEFT);
        if (InKey() == " ") shaderOn = built && !shaderOn;

        ClearScreen(0x402010);
        Begin3D(0.5, 100, 50);
        SetCamera(9 * SinDeg(heading), 4, 9 * CosDeg(heading), 0, 0, 0);
        SetCameraLight(0, 0xFFFFFF);
        if (shaderOn) {
            SetShader3D(kWave);
            SetShaderUniform3D("Time", frame / 20.0);
        }
        Movement3D(0, 0, 0);
        DrawObject3D(kSea, 0);
        SetShader3D(-1);
        End3D();
        Print(!built ? RtString("The shader could not be built") : (shaderOn ? RtString("Shader on") : RtString("Shader off")), 8, 8);
        Print("Space: shader on/off   Left/Right: turn", 8, 460);
        ShowScreen();
        if (frame == frameLimit) EndProgram();
    }
}
