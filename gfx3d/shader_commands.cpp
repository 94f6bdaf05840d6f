// The script-facing shader commands, and the message callback they hand the engine.
#include "gfx3d/ruduviro3d.h"
#include "gfx3d/shaders.h"
#include "quendar/settings.h"
#include "quendar/services.h"
#include "quendar/shaders3d.h"

namespace {

// Shader messages are for the program's developer: the debug output, while debugging.
void WriteShaderMessage(const char* message) {
    if (projectSettings.debugMode == 0) return;
    RtString line(message);
    line += "\n";
    DebugOutput(line);
}

float F(double value) {
    if (value > 3.4e38) return 3.4e38f;
    if (value < -3.4e38) return -3.4e38f;
    return static_cast<float>(value);
}

}  // namespace

int32_t LoadShader3D(int32_t slot, const RtString& vertexFile, const RtString& fragmentFile) {
    if (!Enter3D()) return 0;
    return LoadShader(*scene3D, slot, vertexFile.c_str(), fragmentFile.c_str(), WriteShaderMessage) ? 1 : 0;
}

void SetShader3D(int32_t slot) {
    if (Enter3D()) UseShader(*scene3D, slot);
}

void SetShaderUniform3D(const RtString& name, double value) {
    if (Enter3D()) SetShaderFloat(*scene3D, name.c_str(), F(value), WriteShaderMessage);
}
