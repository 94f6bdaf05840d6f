// GLSL shaders in a real context: what a program draws read back pixel by pixel,
// switching shading off, uniforms by name, the texture units Begin3D and SetTextures3D
// hand to the samplers, the messages of failed compiles, links and uniforms, memory
// file names, and the frame end leaving no shader selected.
#include <string>
#include <vector>

#include "gfx2d/gfx2d_test_support.h"
#include "gfx2d/gl_extensions.h"
#include "gfx3d/gfx3d_test_support.h"
#include "gfx3d/shaders.h"
#include "input/input_devices.h"
#include "files/mem_file.h"
#include "quendar/lifecycle.h"
#include "quendar/shaders3d.h"

namespace gfx3dtest {
namespace {

using gfxtest::Pixel;
using gfxtest::Rgb;

constexpr int32_t kRed = 0x0000FF;

// Passes position, first texture coordinate and vertex colour through the fixed transform.
const char* const kPassVertex =
    "void main() {\n"
    "    gl_Position = ftransform();\n"
    "    gl_TexCoord[0] = gl_MultiTexCoord0;\n"
    "    gl_FrontColor = gl_Color;\n"
    "}\n";
// Blue until Level is set: a constant colour plus a uniform.
const char* const kLevelFragment =
    "uniform float Level;\n"
    "void main() { gl_FragColor = vec4(0.0, Level, 1.0, 1.0); }\n";
const char* const kWhiteFragment = "void main() { gl_FragColor = vec4(1.0); }\n";

// Collects every message the loader reports through `Capture`; `SetUp` empties it for each test.
std::vector<std::string> messages;
void Capture(const char* message) { messages.emplace_back(message); }

// Writes the source into the test folder and returns its path for `LoadShader`.
std::string ShaderFile(const std::string& name, const std::string& source) {
    const fs::path path = TestFolder() / name;
    WriteFile(path, source);
    return path.string();
}

// A red triangle in front of the default camera, over the screen's centre.
void MakeRedTriangle() {
    StartObject3D(0);
    AddVertex3D(-2, -2, -5, 0, 0, kRed);
    AddVertex3D(2, -2, -5, 1, 0, kRed);
    AddVertex3D(0, 2, -5, 0.5, 1, kRed);
    EndObject3D();
}

// Each test starts with a red triangle in slot 0 and the pass-through vertex and `Level` fragment
// files on disk.
class Shaders : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        messages.clear();
        MakeRedTriangle();
        passVertex = ShaderFile("pass.vert", kPassVertex);
        levelFragment = ShaderFile("level.frag", kLevelFragment);
    }
    // The centre pixel of the triangle drawn in a fresh scene.
    Rgb Drawn() {
        display->ClearWithColour(0);
        Begin3D(1, 100, 60);
        DrawObject3D(0, 0);
        const Rgb centre = Pixel(320, 240);
        End3D();
        return centre;
    }
    // Reports failures through `Capture`, where `LoadShader3D` returns 1 or 0.
    bool Load(int32_t slot, const std::string& vertex, const std::string& fragment) {
        return LoadShader(Scene(), slot, vertex.c_str(), fragment.c_str(), Capture);
    }
    std::string passVertex, levelFragment;
};

TEST_F(Shaders, AConstantColourIsDrawnAndAUniformChangesIt) {
    // Loading alone does not select the program.
    ASSERT_EQ(LoadShader3D(0, passVertex.c_str(), levelFragment.c_str()), 1);
    EXPECT_EQ(Drawn(), (Rgb{255, 0, 0})) << "fixed-function drawing until a shader is selected";
    SetShader3D(0);
    EXPECT_EQ(Scene().currentShader, 0);
    // `Level` starts at 0, so the fragment is (0, 0, 1): blue.
    EXPECT_EQ(Drawn(), (Rgb{0, 0, 255}));
    SetShaderUniform3D("Level", 1);
    EXPECT_EQ(Drawn(), (Rgb{0, 255, 255}));
    SetShaderUniform3D("Level", 0.5);
    const Rgb half = Drawn();
    // 0.5 × 255 = 127.5 gives 128 within one.
    EXPECT_NEAR(half[1], 128, 1);
}

TEST_F(Shaders, SwitchingOffDrawsFixedFunctionAndMakesUniformsDoNothing) {
    ASSERT_TRUE(Load(0, passVertex, levelFragment));
    // -1, 255 and 1000 all switch shading off.
    for (int32_t off : {-1, 255, 1000}) {
        UseShader(Scene(), 0);
        SetShaderFloat(Scene(), "Level", 0.0f, Capture);
        UseShader(Scene(), off);
        EXPECT_EQ(Scene().currentShader, -1) << off;
        EXPECT_EQ(Drawn(), (Rgb{255, 0, 0})) << off;
        // With no program selected, both names go nowhere and neither is reported, not even the
        // misspelt one.
        SetShaderFloat(Scene(), "Level", 1.0f, Capture);
        SetShaderFloat(Scene(), "Misspelt", 1.0f, Capture);
        EXPECT_TRUE(messages.empty()) << off << ": " << messages.front();
        // The program kept the value it had before shading went off.
        UseShader(Scene(), 0);
        // `Level` is still 0 from before shading went off, so the drawing is blue again.
        EXPECT_EQ(Drawn(), (Rgb{0, 0, 255})) << off;
    }
}

TEST_F(Shaders, SlotsOutsideTheTableFailWithoutAMessage) {
    // 255 is already outside the table, as are -1 and 100000; none is reported.
    for (int32_t slot : {255, -1, 100000}) {
        EXPECT_FALSE(Load(slot, passVertex, levelFragment)) << slot;
        EXPECT_EQ(LoadShader3D(slot, passVertex.c_str(), levelFragment.c_str()), 0) << slot;
    }
    EXPECT_TRUE(messages.empty());
    ASSERT_TRUE(Load(254, passVertex, levelFragment));
    UseShader(Scene(), 254);
    EXPECT_EQ(Drawn(), (Rgb{0, 0, 255})) << "the last slot works";
}

TEST_F(Shaders, EitherStageAloneBuildsAProgram) {
    const std::string white = ShaderFile("white.frag", kWhiteFragment);
    // Only a vertex stage: the fixed-function fragment stage takes the vertex colour,
    // which this one replaces.
    const std::string greenVertex = ShaderFile("green.vert",
                                               "void main() { gl_Position = ftransform();"
                                               " gl_FrontColor = vec4(0.0, 1.0, 0.0, 1.0); }\n");
    struct Case {
        const char* what;
        std::string vertex, fragment;
        bool vertexStage, fragmentStage;
        Rgb drawn;
    } cases[] = {
        {"a fragment stage alone", "", white, false, true, {255, 255, 255}},
        {"a vertex file that does not exist", (TestFolder() / "missing.vert").string(), white, false, true,
         {255, 255, 255}},
        {"a vertex stage alone", greenVertex, "", true, false, {0, 255, 0}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Load(3, c.vertex, c.fragment)) << c.what;
        EXPECT_EQ(Scene().shaderSlots[3].vertexShader != 0, c.vertexStage) << c.what;
        EXPECT_EQ(Scene().shaderSlots[3].fragmentShader != 0, c.fragmentStage) << c.what;
        UseShader(Scene(), 3);
        EXPECT_EQ(Drawn(), c.drawn) << c.what;
        UseShader(Scene(), -1);
    }
    EXPECT_TRUE(messages.empty());
    // Nothing to read at all: nothing was loaded.
    testing::internal::CaptureStderr();
    // With no stage readable, the load fails with only a line on standard error and no program in
    // the slot.
    EXPECT_FALSE(Load(3, "", (TestFolder() / "missing.frag").string()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "LoadShader3D: " + (TestFolder() / "missing.frag").string() + ": file not found\n");
    EXPECT_EQ(Scene().shaderSlots[3].program, 0u);
    EXPECT_TRUE(messages.empty());
}

TEST_F(Shaders, FailuresReportTheLogAndTheStage) {
    const std::string broken = "void main() { gl_Position = ftransform() }\n";  // no semicolon
    const std::string withoutMain = "void other() { gl_FragColor = vec4(1.0); }\n";
    struct Case {
        const char* what;
        std::string vertex, fragment;
        const char* failure;
        bool vertexKept, fragmentKept, programKept;
        const char* namedFile;
        const char* logged;  // the line on standard error and in the error log
    } cases[] = {
        // The fragment stage is not compiled after the vertex stage failed.
        {"vertex", broken, broken, "vertex shader failed", true, false, false, "case.vert",
         "the vertex shader does not compile"},
        {"fragment", kPassVertex, broken, "fragment shader failed", true, true, false, "case.frag",
         "the fragment shader does not compile"},
        {"link", kPassVertex, withoutMain, "link shader failed", true, true, true, "case.vert",
         "the shaders do not link"},
    };
    for (const Case& c : cases) {
        messages.clear();
        const std::string vertexFile = ShaderFile("case.vert", c.vertex);
        const std::string fragmentFile = ShaderFile("case.frag", c.fragment);
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Load(5, vertexFile, fragmentFile)) << c.what;
        const std::string line = "LoadShader3D: " + (TestFolder() / c.namedFile).string() + ": " + c.logged + "\n";
        EXPECT_NE(testing::internal::GetCapturedStderr().find(line), std::string::npos) << line;
        ASSERT_EQ(messages.size(), 2u) << c.what;
        EXPECT_FALSE(messages[0].empty()) << c.what << ": the compiler's or linker's log";
        EXPECT_EQ(messages[1], c.failure);
        // What was made before the failure stays in the slot.
        const ShaderSlot& slot = Scene().shaderSlots[5];
        EXPECT_EQ(slot.vertexShader != 0, c.vertexKept) << c.what;
        EXPECT_EQ(slot.fragmentShader != 0, c.fragmentKept) << c.what;
        EXPECT_EQ(slot.program != 0, c.programKept) << c.what;
        // Selecting the slot draws without a program rather than with a stale one.
        UseShader(Scene(), 5);
        // A slot whose program failed draws fixed-function red when selected.
        EXPECT_EQ(Drawn(), (Rgb{255, 0, 0})) << c.what;
        UseShader(Scene(), -1);
    }
}

TEST_F(Shaders, AnUndefinedUniformReportsItsName) {
    ASSERT_TRUE(Load(0, passVertex, levelFragment));
    UseShader(Scene(), 0);
    SetShaderFloat(Scene(), "Levle", 1.0f, Capture);
    // An undefined name gives two messages: the heading, then the name.
    EXPECT_EQ(messages, (std::vector<std::string>{"undefined uniform:", "Levle"}));
    messages.clear();
    SetShaderFloat(Scene(), "Level", 1.0f, Capture);
    EXPECT_TRUE(messages.empty());
    // The engine's own uniforms ask without a callback: a shader without them hears nothing.
    Scene().SetIntegerUniform("TextureID1", 0);
    EXPECT_TRUE(messages.empty());
    // `Level` was set to 1 above, so the fragment is (0, 1, 1): cyan.
    EXPECT_EQ(Drawn(), (Rgb{0, 255, 255}));
}

TEST_F(Shaders, ReloadingTheCurrentSlotDrawsTheNewProgram) {
    ASSERT_TRUE(Load(2, passVertex, levelFragment));
    UseShader(Scene(), 2);
    EXPECT_EQ(Drawn(), (Rgb{0, 0, 255}));
    ASSERT_TRUE(Load(2, passVertex, ShaderFile("white.frag", kWhiteFragment)));
    // Reloading keeps the slot selected and draws with the new program.
    EXPECT_EQ(Scene().currentShader, 2);
    EXPECT_EQ(Drawn(), (Rgb{255, 255, 255}));
}

TEST_F(Shaders, MemoryFileNamesAreRead) {
    const std::string fragment = kWhiteFragment;
    std::vector<uint8_t> block(fragment.begin(), fragment.end());
    const auto size = static_cast<int32_t>(block.size());
    // The block must be registered while `LoadShader3D` reads the name made from its address and
    // size; the compiled program survives unregistering.
    RegisterMemBlock(block.data(), size);
    const std::string name = MakeMemFileName(block.data(), size);
    EXPECT_EQ(LoadShader3D(1, "", name.c_str()), 1);
    UnregisterMemBlock(block.data());
    SetShader3D(1);
    EXPECT_EQ(Drawn(), (Rgb{255, 255, 255}));
}

TEST_F(Shaders, SamplersGetTheTextureUnitsOfBegin3DAndSetTextures3D) {
    const int32_t redSprite = gfxtest::SolidSprite(1, 8, 8, kRed);
    const int32_t blueSprite = gfxtest::SolidSprite(2, 8, 8, 0xFF0000);
    const std::string second = ShaderFile("second.frag",
                                          "uniform sampler2D TextureID1;\n"
                                          "uniform sampler2D TextureID2;\n"
                                          "void main() { gl_FragColor = texture2D(TextureID2, gl_TexCoord[0].xy); }\n");
    enum class Select { kBeforeBegin3D, kBeforeSetTextures3D, kAfterBoth };
    struct Case {
        const char* what;
        Select select;
        Rgb drawn;
    } cases[] = {
        {"selected before Begin3D", Select::kBeforeBegin3D, {0, 0, 255}},
        {"selected before SetTextures3D", Select::kBeforeSetTextures3D, {0, 0, 255}},
        // Nobody set the sampler: it reads unit 0, texture a.
        {"selected after both", Select::kAfterBoth, {255, 0, 0}},
    };
    for (const Case& c : cases) {
        // Reloading gives a fresh program whose samplers all start at unit 0.
        ASSERT_TRUE(Load(4, passVertex, second)) << c.what;  // a fresh program: samplers at 0
        UseShader(Scene(), -1);
        display->ClearWithColour(0);
        if (c.select == Select::kBeforeBegin3D) SetShader3D(4);
        Begin3D(1, 100, 60);
        if (c.select == Select::kBeforeSetTextures3D) SetShader3D(4);
        SetTextures3D(redSprite, blueSprite);
        if (c.select == Select::kAfterBoth) SetShader3D(4);
        DrawObject3D(0, 0);
        EXPECT_EQ(Pixel(320, 240), c.drawn) << c.what;
        End3D();
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(Shaders, MissingShaderSupportIsReportedOnce) {
    const auto saved = glext::glCreateShaderObjectARB;
    // Without the shader entry point every load fails, but the message comes once across both
    // loads; the pointer is restored before the checks.
    glext::glCreateShaderObjectARB = nullptr;
    EXPECT_FALSE(Load(0, passVertex, levelFragment));
    EXPECT_FALSE(Load(1, passVertex, levelFragment));
    glext::glCreateShaderObjectARB = saved;
    EXPECT_EQ(messages, (std::vector<std::string>{"No OpenGL 2.0 Shader Support"}));
    EXPECT_EQ(Scene().shaderSlots[0].program, 0u);
}

TEST_F(Shaders, TheFrameEndSwitchesTheShaderOff) {
    CreateInputDevices(false);
    ASSERT_EQ(LoadShader3D(0, passVertex.c_str(), levelFragment.c_str()), 1);
    SetShader3D(0);
    // The frame end deselects the program in the scene and in GL, so the next drawing is
    // fixed-function red.
    ShowScreen();
    DestroyInputDevices();
    EXPECT_EQ(Scene().currentShader, -1);
    GLint program = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    EXPECT_EQ(program, 0);
    EXPECT_EQ(Drawn(), (Rgb{255, 0, 0}));
}

}  // namespace
}  // namespace gfx3dtest
