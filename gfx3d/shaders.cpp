/*
 * Loads GLSL vertex and fragment stage files through the ARB shader-object extension into the
 * scene's numbered slots, selects a slot's program for drawing and sets float uniforms on it.
 * LoadShader empties the slot, compiles each stage file it can read, then links a program from the
 * compiled stages. Failures go to the error log through ReportLoadFailure and to the optional
 * message callback. UseShader and SetShaderFloat only trust a program whose link status is set, so
 * empty slots and failed links select program 0 and find no uniforms.
 */
#include "gfx3d/shaders.h"

#include <GL/gl.h>

#include <string>
#include <vector>

#include "gfx2d/drawing.h"
#include "gfx2d/gl_extensions.h"
#include "files/media_pack.h"
#include "runtime/error_log.h"

namespace {

// A null callback drops the message.
void Report(ShaderMessageCallback report, const char* message) {
    if (report != nullptr) report(message);
}

// Every entry point the loader calls; the loader never reaches a null one.
bool LoaderEntryPointsPresent() {
    using namespace glext;
    // The check covers eight entry points; glDeleteObjectARB is not among them and is checked
    // where it is called.
    return glCreateShaderObjectARB != nullptr && glCompileShaderARB != nullptr && glLinkProgramARB != nullptr &&
           glCreateProgramObjectARB != nullptr && glShaderSourceARB != nullptr &&
           glGetObjectParameterivARB != nullptr && glAttachObjectARB != nullptr && glGetInfoLogARB != nullptr;
}

// The buffer is one longer than the reported length and zero-filled, and the count written is kept
// within 0 ... length before terminating. With length 40 and 39 written, the zero goes at index
// 39; a length of 0 reports an empty string.
void ReportInfoLog(GLhandleARB object, ShaderMessageCallback report) {
    if (report == nullptr) return;
    GLint length = 0;
    glext::glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    std::vector<GLcharARB> log(static_cast<size_t>(length > 0 ? length : 0) + 1, 0);
    GLsizei written = 0;
    if (length > 0) glext::glGetInfoLogARB(object, length, &written, log.data());
    log[static_cast<size_t>(written >= 0 && written <= length ? written : 0)] = 0;
    report(log.data());
}

// The stage's source, terminated by a zero; false when the name is empty or the file
// cannot be read.
bool ReadStageSource(const char* name, std::vector<uint8_t>& source) {
    // An empty or null name means the stage is absent and logs nothing, while an unreadable file
    // is logged as a load failure.
    if (name == nullptr || name[0] == 0) return false;
    if (!ReadMediaFile(name, source)) {
        ReportLoadFailure("LoadShader3D", name, "file not found");
        return false;
    }
    // The zero is needed because glShaderSourceARB gets a null length array and reads the text up
    // to the terminator.
    source.push_back(0);
    return true;
}

// Compiles one stage into a new object (kept even when compiling fails, so that the
// slot holds it); false on failure, with the log and the failure text reported.
bool CompileStage(GLenum type, const std::vector<uint8_t>& source, const char* failureText,
                  ShaderMessageCallback report, GLhandleARB& object) {
    object = glext::glCreateShaderObjectARB(type);
    if (object == 0) {
        Report(report, failureText);
        return false;
    }
    const auto* text = reinterpret_cast<const GLcharARB*>(source.data());
    glext::glShaderSourceARB(object, 1, &text, nullptr);
    glext::glCompileShaderARB(object);
    GLint compiled = 0;
    glext::glGetObjectParameterivARB(object, GL_OBJECT_COMPILE_STATUS_ARB, &compiled);
    // On failure the info log is reported before the failure text.
    if (compiled != 0) return true;
    ReportInfoLog(object, report);
    Report(report, failureText);
    return false;
}

bool IsLinked(GLhandleARB program) {
    // This checks the entry point itself, because UseShader and SetShaderFloat call it without the
    // loader's check.
    if (program == 0 || glext::glGetObjectParameterivARB == nullptr) return false;
    GLint linked = 0;
    glext::glGetObjectParameterivARB(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    return linked != 0;
}

// Each nonzero handle is deleted and every handle is zeroed; callers must make sure
// glDeleteObjectARB exists.
void DeleteSlot(ShaderSlot& slot) {
    for (uint32_t* object : {&slot.program, &slot.vertexShader, &slot.fragmentShader}) {
        if (*object != 0) glext::glDeleteObjectARB(*object);
        *object = 0;
    }
}

}  // namespace

bool LoadShader(Ruduviro3D& scene, int32_t slot, const char* vertexFile, const char* fragmentFile,
                ShaderMessageCallback report) {
    // An out-of-range slot fails without any message.
    if (slot < 0 || slot >= kShaderSlotCount) return false;
    if (!LoaderEntryPointsPresent()) {
        // The scene flag makes the missing-support message appear only once per scene.
        if (scene.reportMissingShaders) {
            Report(report, "No OpenGL 2.0 Shader Support");
            scene.reportMissingShaders = false;
        }
        return false;
    }
    ShaderSlot& target = scene.shaderSlots[slot];
    if (glext::glDeleteObjectARB != nullptr) DeleteSlot(target);

    bool failed = false;
    bool anyStage = false;
    std::vector<uint8_t> source;
    // The vertex stage comes first; if it fails to compile, the fragment file is never read.
    if (ReadStageSource(vertexFile, source)) {
        anyStage = true;
        GLhandleARB object = 0;
        failed = !CompileStage(GL_VERTEX_SHADER_ARB, source, "vertex shader failed", report, object);
        target.vertexShader = object;
        if (failed) ReportLoadFailure("LoadShader3D", vertexFile, "the vertex shader does not compile");
    }
    if (!failed && ReadStageSource(fragmentFile, source)) {
        anyStage = true;
        GLhandleARB object = 0;
        failed = !CompileStage(GL_FRAGMENT_SHADER_ARB, source, "fragment shader failed", report, object);
        target.fragmentShader = object;
        if (failed) ReportLoadFailure("LoadShader3D", fragmentFile, "the fragment shader does not compile");
    }
    // A program is made only when at least one stage was read and none failed; with one stage,
    // only that stage is attached.
    if (!failed && anyStage) {
        const GLhandleARB program = glext::glCreateProgramObjectARB();
        // The handle is stored even if linking fails, so the slot owns it and DeleteSlot frees it
        // later.
        target.program = program;
        if (program == 0) {
            Report(report, "link shader failed");
            failed = true;
        } else {
            if (target.vertexShader != 0) glext::glAttachObjectARB(program, target.vertexShader);
            if (target.fragmentShader != 0) glext::glAttachObjectARB(program, target.fragmentShader);
            glext::glLinkProgramARB(program);
            if (!IsLinked(program)) {
                ReportInfoLog(program, report);
                // The log names the vertex file unless that name is empty, and the fragment file
                // otherwise.
                ReportLoadFailure("LoadShader3D", vertexFile != nullptr && vertexFile[0] != 0 ? vertexFile : fragmentFile,
                                  "the shaders do not link");
                Report(report, "link shader failed");
                failed = true;
            }
        }
    }
    // The current slot keeps drawing with what it now holds, not with the deleted program.
    if (scene.currentShader == slot) UseShader(scene, slot);
    // Neither file could be read: nothing was loaded.
    return anyStage && !failed;
}

void UseShader(Ruduviro3D& scene, int32_t slot) {
    // Without this entry point nothing changes, including currentShader.
    if (glext::glUseProgramObjectARB == nullptr) return;
    // Leaving the shader program takes the state no further from the 2D one.
    const bool leaving = slot < 0 || slot >= kShaderSlotCount;
    // Leaving flushes the waiting sprites, while selecting a slot hands GL state over to the
    // scene.
    if (scene.display != nullptr) (leaving ? FlushSprites : HandOverGLState)(*scene.display);
    if (leaving) {
        glext::glUseProgramObjectARB(0);
        scene.currentShader = -1;
        if (scene.display != nullptr) scene.display->shaderInUse = false;
        return;
    }
    // A program that failed to link cannot be used; OpenGL would keep the previous one.
    const GLhandleARB program = scene.shaderSlots[slot].program;
    glext::glUseProgramObjectARB(IsLinked(program) ? program : 0);
    // The slot stays current even when its program is not linked, so a later LoadShader of that
    // slot reselects it.
    scene.currentShader = slot;
    if (scene.display != nullptr) scene.display->shaderInUse = IsLinked(program);
}

void SetShaderFloat(Ruduviro3D& scene, const char* name, float value, ShaderMessageCallback report) {
    if (glext::glGetUniformLocationARB == nullptr || glext::glUniform1fARB == nullptr) return;
    // Without a current shader the call returns silently, without a message.
    if (scene.currentShader < 0 || scene.currentShader >= kShaderSlotCount || name == nullptr) return;
    const GLhandleARB program = scene.shaderSlots[scene.currentShader].program;
    // An empty slot or a program that failed to link has no uniforms to look up.
    const GLint location = IsLinked(program) ? glext::glGetUniformLocationARB(program, name) : -1;
    // A name the program does not know and an unlinked program both produce two messages: the
    // text, then the name.
    if (location == -1) {
        Report(report, "undefined uniform:");
        Report(report, name);
        return;
    }
    glext::glUniform1fARB(location, value);
}

// Sprites are flushed and any program is deselected before every slot's objects are deleted, so
// nothing still refers to freed programs.
void DeleteShaderSlots(Ruduviro3D& scene) {
    if (glext::glDeleteObjectARB == nullptr) return;
    if (scene.display != nullptr) {
        FlushSprites(*scene.display);
        scene.display->shaderInUse = false;
    }
    if (scene.currentShader >= 0 && glext::glUseProgramObjectARB != nullptr) glext::glUseProgramObjectARB(0);
    scene.currentShader = -1;
    for (ShaderSlot& slot : scene.shaderSlots) DeleteSlot(slot);
}

void ResetShader3D() {
    // Slot -1 takes UseShader's leaving path.
    if (scene3D != nullptr) UseShader(*scene3D, -1);
}
