// Mesh objects 0 to 4095: built vertex by vertex, loaded from .ddd files (data or "DDDA"
// text form) or ";DDW" world files, saved as .ddd, drawn with the scene's transform,
// lights and shadow-casting light. Numbers outside 0 to 4095 are ignored.
#pragma once

#include <cstdint>

#include "quendar/rt_array.h"
#include "quendar/rt_string.h"

// Building: vertices form a strip until NewGroup3D starts another; a vertex whose colour
// is -1 starts separate triangles, -2 a strip, -3 a fan.
void StartObject3D(int32_t object);  // empties the object and starts building it
void AddVertex3D(double x, double y, double z, double u, double v, int32_t colour);  // position, texture coordinates, colour
void NewGroup3D();  // the next vertices start a new strip
void EndObject3D();  // fewer than three vertices leave the object empty

void LoadObject3D(const RtString& fileName, int32_t object);    // a failure is logged and leaves it empty
int32_t SaveObject3D(const RtString& fileName, int32_t object);  // writes a version 2.0 .ddd; returns 1
void DrawObject3D(int32_t object, int32_t frame);               // frames past the last draw the last
int32_t NumFaces3D(int32_t object);                             // triangles of frame 0
int32_t FreeObject3D();                                         // the lowest empty object number, or -1
// The cel-shading ramp: one brightness (0..1) per element; an empty array means full
// brightness everywhere.
void SetShadingRamp3D(const RtArray<double>& ramp);
