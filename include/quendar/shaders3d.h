// GLSL shaders for the 3D scene: 255 slots (0 to 254), each a program built from a
// vertex-shader file and a fragment-shader file (either may be left out with ""). The
// current shader draws everything that follows until it is switched off; every frame
// starts without one. With debugging on, compile and link logs and failures are written
// to the debug output.
#pragma once

#include <cstdint>

#include "quendar/rt_string.h"

int32_t LoadShader3D(int32_t slot, const RtString& vertexFile, const RtString& fragmentFile);  // 1 when built, else 0
void SetShader3D(int32_t slot);                                  // 0..254 selects; any other value switches shaders off
void SetShaderUniform3D(const RtString& name, double value);     // sets a float uniform of the current shader
