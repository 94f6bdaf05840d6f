// GLSL shaders through the ARB shader-object entry points: 255 slots of a program with
// its vertex and fragment stage, one slot current for the following drawing, and
// uniforms set by name on the current program.
//
// Messages (compile and link logs, failures, unknown uniforms) go to a callback that
// the caller supplies; a null callback drops them. Without the entry points every
// operation does nothing, and loading reports the missing support once per scene
// object, which lives for the whole run.
#pragma once

#include <cstdint>

#include "gfx3d/ruduviro3d.h"

// Receives one message at a time.
using ShaderMessageCallback = void (*)(const char* message);

// Loads the stages from the named files (disk, memory file or media pack); an empty
// name or a file that cannot be opened leaves that stage out. The slot's old objects
// are deleted first. True when at least one stage compiled and the program linked.
bool LoadShader(Ruduviro3D& scene, int32_t slot, const char* vertexFile, const char* fragmentFile,
                ShaderMessageCallback report);
// 0 ... 254 selects the slot's program; any other value selects fixed-function drawing.
void UseShader(Ruduviro3D& scene, int32_t slot);
// Sets a float uniform of the current program; "undefined uniform:" and the name when the
// program has no such uniform. Nothing happens while no shader is current.
void SetShaderFloat(Ruduviro3D& scene, const char* name, float value, ShaderMessageCallback report);
// Deletes every slot's objects (the OpenGL context must be current).
void DeleteShaderSlots(Ruduviro3D& scene);
