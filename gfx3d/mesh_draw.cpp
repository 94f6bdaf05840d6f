// Drawing mesh objects: the frustum test, the vertex buffers, texturing, and the three
// modes of the shadow-casting light (dot-3 bump lighting, cel shading with a ramp
// texture and an outline, stencil shadow volumes).
//
// Frame 0 drawn unchanged comes from a static buffer object filled once; every other
// draw copies the frame's triangles into the part's draw buffer (texture offset and
// per-vertex lighting applied) and streams it through the dynamic buffer object.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "gfx2d/drawing.h"
#include "gfx2d/gl_extensions.h"
#include "gfx3d/matrix_math.h"
#include "gfx3d/ruduviro3d.h"

namespace {

// Where OpenGL finds each attribute in a vertex. The cel-shading ramp coordinates ride
// in the binormal's first two floats.
constexpr GLsizei kStride = sizeof(MeshVertex);
constexpr size_t kPositionOffset = offsetof(MeshVertex, position);
constexpr size_t kNormalOffset = offsetof(MeshVertex, normal);
constexpr size_t kUvOffset = offsetof(MeshVertex, uv);
constexpr size_t kLightVectorOffset = offsetof(MeshVertex, lightVector);
constexpr size_t kRampOffset = offsetof(MeshVertex, binormal);
constexpr size_t kColourOffset = offsetof(MeshVertex, colour);
constexpr uint8_t kDefaultRamp[16] = {100, 160, 160, 160, 160, 160, 160, 207,
                                      255, 255, 255, 255, 255, 255, 255, 255};

bool HaveMultitexture() { return glext::glActiveTextureARB != nullptr && glext::glClientActiveTextureARB != nullptr; }

bool HaveBufferObjects() {
    return glext::glGenBuffersARB != nullptr && glext::glBindBufferARB != nullptr &&
           glext::glBufferDataARB != nullptr;
}

// Binds textures by OpenGL name: a on unit 0 and b on unit 1; 0 switches the unit off.
void BindTextureNames(OpenGLRuduviro& display, uint32_t a, uint32_t b) {
    if (glext::glActiveTextureARB != nullptr) {
        glext::glActiveTextureARB(GL_TEXTURE1_ARB);
        if (b != 0) {
            glBindTexture(GL_TEXTURE_2D, b);
            glEnable(GL_TEXTURE_2D);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
        glext::glActiveTextureARB(GL_TEXTURE0_ARB);
        display.secondUnitOff = b == 0;
    }
    if (a != 0) {
        glBindTexture(GL_TEXTURE_2D, a);
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}

void TextureCoordinates(GLenum unit, const uint8_t* base, size_t offset) {
    if (glext::glClientActiveTextureARB != nullptr) glext::glClientActiveTextureARB(unit);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(2, GL_FLOAT, kStride, base + offset);
    if (glext::glClientActiveTextureARB != nullptr) glext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
}

void DisableArrays() {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    if (glext::glClientActiveTextureARB != nullptr) {
        glext::glClientActiveTextureARB(GL_TEXTURE1_ARB);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glext::glClientActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void ModulateBothUnits() {
    if (glext::glActiveTextureARB != nullptr) {
        glext::glActiveTextureARB(GL_TEXTURE1_ARB);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glext::glActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
}

// Puts the vertices where the vertex pointers can reach them: a buffer object when the
// extension is there (the answer is then the offset base, null), else client memory.
const uint8_t* UploadVertices(MeshObjectX& part, const EngineArray<MeshVertex>& vertices, bool staticFrame) {
    if (!HaveBufferObjects()) return reinterpret_cast<const uint8_t*>(vertices.Data());
    const auto bytes = static_cast<GLsizeiptrARB>(vertices.Count()) * kStride;
    if (staticFrame) {
        if (part.staticBuffer == 0) {
            GLuint name = 0;
            glext::glGenBuffersARB(1, &name);
            part.staticBuffer = name;
        }
        glext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, part.staticBuffer);
        if (!part.staticBufferCurrent) {
            glext::glBufferDataARB(GL_ARRAY_BUFFER_ARB, bytes, vertices.Data(), GL_STATIC_DRAW_ARB);
            part.staticBufferCurrent = true;
        }
    } else {
        if (part.dynamicBuffer == 0) {
            GLuint name = 0;
            glext::glGenBuffersARB(1, &name);
            part.dynamicBuffer = name;
        }
        glext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, part.dynamicBuffer);
        glext::glBufferDataARB(GL_ARRAY_BUFFER_ARB, bytes, vertices.Data(), GL_STREAM_DRAW_ARB);
    }
    return nullptr;
}

void UnbindBuffer() {
    if (HaveBufferObjects()) glext::glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
}

float LargestColumnLength(const float m[16]) {
    if (IsIdentityMatrix(m)) return 1;
    return std::max({Length(MatrixColumn(m, 0)), Length(MatrixColumn(m, 1)), Length(MatrixColumn(m, 2))});
}

}  // namespace

void Ruduviro3D::DrawObject(int32_t number, int32_t frame) {
    ObjectEntry* entry = Entry(number);
    if (entry == nullptr) return;
    BindSprite(*display, currentTextures[0], currentTextures[1], mipmapFlag != 0);
    if (!entry->inUse || entry->parts.Empty()) return;
    if (entry->world) {
        auto tableTexture = [&](int32_t index) -> uint32_t {
            return index >= 0 && index < entry->textures.Count() ? entry->textures[index] : 0;
        };
        for (MeshObjectX& part : entry->parts) {
            const uint32_t a = tableTexture(part.textureA), b = tableTexture(part.textureB);
            BindTextureNames(*display, a, b);
            DrawPart(part, frame, a, b);
        }
        return;
    }
    // The names BindSprite bound: unit 1 only holds a texture when both are sprites.
    const int32_t first = currentTextures[0], second = currentTextures[1];
    uint32_t a = 0, b = 0;
    if (IsSpriteNumber(first)) {
        const SpriteRecord& sprite = display->sprites[first];
        a = mipmapFlag != 0 ? sprite.mipTexture : sprite.texture;
        if (IsSpriteNumber(second)) b = display->sprites[second].texture;
    }
    DrawPart(entry->parts[0], frame, a, b);
}

void Ruduviro3D::DrawPart(MeshObjectX& part, int32_t frameNumber, uint32_t texture0, uint32_t texture1) {
    if (part.frames.Empty() || part.frames[0].sourceVertices.Empty()) return;
    frameNumber = std::clamp(frameNumber, 0, part.frames.Count() - 1);
    float transform[16];
    std::memcpy(transform, UpdateTransform(), sizeof transform);
    MeshFrame& frame = part.frames[frameNumber];
    const Vec3 centre = TransformPoint(transform, MakeVec3(frame.boundingCentre));
    if (!SphereInFrustum(centre.x, centre.y, centre.z, frame.boundingRadius * LargestColumnLength(transform)))
        return;

    if (part.hasColours || display->currentAlpha != 1) {
        glEnable(GL_COLOR_MATERIAL);
        glColor4f(1, 1, 1, display->currentAlpha);
    }
    const LightMode mode = shadowLightOn == 0  ? LightMode::None
                           : shadowLightMode == 1 ? LightMode::Bump
                           : shadowLightMode == 2 ? LightMode::Cel
                           : shadowLightMode == 3 ? LightMode::ShadowVolume
                                                  : LightMode::Other;
    PrepareLighting(part, mode);
    if (part.drawBuffer.Empty()) part.Build();

    Vec3 light{};
    if (mode != LightMode::None) {
        float inverse[16];
        InverseAffine(transform, inverse);
        light = TransformPoint(inverse, MakeVec3(shadowLightPosition));
    }
    if (mode == LightMode::ShadowVolume) {
        if (BuildEdgeNeighbours(part)) {
            const float lightInObject[3] = {light.x, light.y, light.z};
            DrawShadowVolume(part, frame, transform, lightInObject);
        }
    } else if (const EngineArray<MeshVertex>* vertices = VerticesToDraw(part, frame, mode, light)) {
        if (vertices->Count() > 0) {
            const uint8_t* base = UploadVertices(part, *vertices, vertices == &frame.triangleVertices && frameNumber == 0);
            glEnableClientState(GL_VERTEX_ARRAY);
            glVertexPointer(3, GL_FLOAT, kStride, base + kPositionOffset);
            switch (mode) {
                case LightMode::Bump: BindBumpLighting(base, texture1); break;
                case LightMode::Cel: BindCelShading(part, base, texture0); break;
                default: BindPlainTextures(part, base, texture0, texture1); break;
            }
            DrawTriangleArrays(transform, base, vertices->Count());
            if (mode == LightMode::Cel && cullMode != 0) DrawOutline(part, frame, transform, texture0, texture1);
            if (mode != LightMode::None) BindTextureNames(*display, texture0, texture1);
            glPopMatrix();
        }
    }
    ModulateBothUnits();
    glDisable(GL_COLOR_MATERIAL);
    glColor4f(1, 1, 1, display->currentAlpha);
}

// Normals, tangents and the ramp texture that the light mode reads, made on first need.
void Ruduviro3D::PrepareLighting(MeshObjectX& part, LightMode mode) {
    if (mode == LightMode::None) return;
    if (mode == LightMode::Bump) {
        ComputeNormals(part, autoNormalMode == 2);
        ComputeTangents(part, autoNormalMode == 2);
    } else {
        ComputeNormals(part, false);
        if (mode == LightMode::Cel && part.rampTexture == 0) MakeRampTexture(part);
    }
}

// The frame's triangles as they are drawn: the frame itself when nothing changes them,
// else the part's draw buffer with the texture offset and the per-vertex lighting of
// the light mode applied. Null when the draw buffer cannot grow.
const EngineArray<MeshVertex>* Ruduviro3D::VerticesToDraw(MeshObjectX& part, const MeshFrame& frame, LightMode mode,
                                                          const Vec3& light) {
    const bool lit = mode != LightMode::None;
    if (!lit && textureOffset[0] == 0 && textureOffset[1] == 0) return &frame.triangleVertices;
    if (!part.drawBuffer.Resize(frame.triangleVertices.Count())) return nullptr;
    for (int32_t i = 0; i < frame.triangleVertices.Count(); ++i) {
        MeshVertex& vertex = part.drawBuffer[i];
        vertex = frame.triangleVertices[i];
        vertex.uv[0] += textureOffset[0];
        vertex.uv[1] += textureOffset[1];
        if (!lit) continue;
        const Vec3 toLight = NormalisedAbove(light - MakeVec3(vertex.position), kSmallSquare);
        const Vec3 normal = MakeVec3(vertex.normal);
        if (mode == LightMode::Bump) {
            vertex.lightVector[0] = Dot(toLight, MakeVec3(vertex.tangent)) * 0.5f + 0.5f;
            vertex.lightVector[1] = Dot(toLight, MakeVec3(vertex.binormal)) * 0.5f + 0.5f;
            vertex.lightVector[2] = Dot(toLight, normal) * 0.5f + 0.5f;
        } else {
            // The lighting value picks the ramp's column, the palette index its row.
            vertex.binormal[0] = std::clamp(Dot(toLight, normal), 0.05f, 0.95f);
            vertex.binormal[1] = (static_cast<float>(vertex.paletteIndex) + 0.5f) * part.rampScale;
        }
    }
    return &part.drawBuffer;
}

// Dot-3 bump lighting: the light vector, carried as the vertex colour, dotted with the
// normal map on unit 0; the surface texture modulates on unit 1.
void Ruduviro3D::BindBumpLighting(const uint8_t* base, uint32_t texture1) {
    if (HaveMultitexture()) {
        glext::glActiveTextureARB(GL_TEXTURE1_ARB);
        if (texture1 != 0) {
            glBindTexture(GL_TEXTURE_2D, texture1);
            glEnable(GL_TEXTURE_2D);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glext::glActiveTextureARB(GL_TEXTURE0_ARB);
        display->secondUnitOff = false;
        TextureCoordinates(GL_TEXTURE1_ARB, base, kUvOffset);
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_DOT3_RGB_EXT);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE0_RGB, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND0_RGB, GL_SRC_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SOURCE1_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_OPERAND1_RGB, GL_SRC_COLOR);
    TextureCoordinates(GL_TEXTURE0_ARB, base, kUvOffset);
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(3, GL_FLOAT, kStride, base + kLightVectorOffset);
}

// Cel shading: the ramp texture on unit 1, looked up by the lighting value and the
// palette row kept in the binormal's first two floats; the surface texture on unit 0.
void Ruduviro3D::BindCelShading(MeshObjectX& part, const uint8_t* base, uint32_t texture0) {
    if (HaveMultitexture()) {
        glext::glActiveTextureARB(GL_TEXTURE1_ARB);
        glBindTexture(GL_TEXTURE_2D, part.rampTexture);
        glEnable(GL_TEXTURE_2D);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glext::glActiveTextureARB(GL_TEXTURE0_ARB);
        display->secondUnitOff = false;
        TextureCoordinates(GL_TEXTURE1_ARB, base, kRampOffset);
    }
    if (texture0 != 0) {
        glBindTexture(GL_TEXTURE_2D, texture0);
        glEnable(GL_TEXTURE_2D);
        TextureCoordinates(GL_TEXTURE0_ARB, base, kUvOffset);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}

// No shadow-casting light: the textures as bound, and the vertex colours when the part
// has them.
void Ruduviro3D::BindPlainTextures(MeshObjectX& part, const uint8_t* base, uint32_t texture0, uint32_t texture1) {
    if (texture0 != 0) TextureCoordinates(GL_TEXTURE0_ARB, base, kUvOffset);
    if (texture1 != 0 && HaveMultitexture()) TextureCoordinates(GL_TEXTURE1_ARB, base, kUvOffset);
    if (part.hasColours) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, kStride, base + kColourOffset);
    }
}

// Draws the bound arrays under the object's transform, with normals for the lights and
// sphere mapping. Leaves the transform pushed; the caller pops it after the outline.
void Ruduviro3D::DrawTriangleArrays(const float transform[16], const uint8_t* base, int32_t count) {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixf(transform);
    if (lightsMask != 0 || sphereMapping != 0) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, kStride, base + kNormalOffset);
    }
    if (sphereMapping != 0) {
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
    }
    glDrawArrays(GL_TRIANGLES, 0, count);
    if (sphereMapping != 0) {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
    DisableArrays();
    UnbindBuffer();
}

void Ruduviro3D::DrawOutline(MeshObjectX& part, const MeshFrame& frame, const float transform[16], uint32_t texture0,
                             uint32_t texture1) {
    // The distance that keeps the outline about equally thick on screen, in the object's
    // own units.
    const Vec3 camera = InverseRigidTransform(transform, MakeVec3(cameraPosition));
    float push = Length(camera - MakeVec3(frame.boundingCentre)) * cullingTangent * 0.003f;
    for (int32_t level = 0; level <= currentLevel; ++level) {
        const float* scaling = levels[level].scaling;
        const float mean = (scaling[0] + scaling[1] + scaling[2]) / 3.0f;
        if (mean != 0) push /= mean * mean;
    }
    if (!(push >= 1e-7f) || !(push <= frame.boundingRadius / 2)) return;

    for (MeshVertex& vertex : part.drawBuffer) {
        for (int k = 0; k < 3; ++k) vertex.position[k] += vertex.normal[k] * push;
    }
    const uint8_t* base = UploadVertices(part, part.drawBuffer, false);
    // Only the faces turned away are drawn, pushed out: a black rim around the object.
    glFrontFace(cullMode < 0 ? GL_CW : GL_CCW);
    BindTextureNames(*display, 0, 0);
    glDisable(GL_LIGHTING);
    glEnable(GL_COLOR_MATERIAL);
    glColor4f(0, 0, 0, display->currentAlpha);
    glDepthFunc(GL_LEQUAL);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, kStride, base);
    glDrawArrays(GL_TRIANGLES, 0, part.drawBuffer.Count());
    glDisableClientState(GL_VERTEX_ARRAY);
    UnbindBuffer();
    glDepthFunc(GL_LESS);
    BindTextureNames(*display, texture0, texture1);
    if (lightsMask != 0) glEnable(GL_LIGHTING);
    ApplyCullMode();
}

void Ruduviro3D::DrawShadowVolume(MeshObjectX& part, const MeshFrame& frame, const float transform[16],
                                  const float lightPosition[3]) {
    // The edge neighbours belong to frame 0's triangles; another frame with the same
    // triangles casts its own shadow.
    const EngineArray<MeshVertex>& triangles = frame.triangleVertices.Count() == part.frames[0].triangleVertices.Count()
                                                   ? frame.triangleVertices
                                                   : part.frames[0].triangleVertices;
    const int32_t triangleCount = triangles.Count() / 3;
    if (triangleCount == 0 || part.litFaces.Count() < triangleCount) return;
    const Vec3 light = MakeVec3(lightPosition);
    auto corner = [&](int32_t t, int32_t k) { return MakeVec3(triangles[3 * t + k].position); };
    for (int32_t t = 0; t < triangleCount; ++t) {
        const Vec3 a = corner(t, 0), b = corner(t, 1), c = corner(t, 2);
        const Vec3 centroid = (a + b + c) * (1.0f / 3.0f);
        part.litFaces[t] = Dot(Cross(b - a, c - a), light - centroid) >= 0 ? 1 : 0;
    }
    for (int32_t t = 0; t < triangleCount; ++t)
        for (int32_t k = 0; k < 3; ++k) {
            EdgeRecord& edge = part.silhouetteEdges[3 * t + k];
            edge.silhouette = part.litFaces[t] && (edge.neighbour < 0 || !part.litFaces[edge.neighbour]);
        }

    BindTextureNames(*display, 0, 0);
    glDisable(GL_LIGHTING);
    glDepthFunc(GL_LEQUAL);
    glStencilFunc(GL_ALWAYS, 0, ~0u);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixf(transform);
    glEnable(GL_CULL_FACE);
    auto extruded = [&](const Vec3& v) {
        const Vec3 away = v - light;
        glVertex4f(away.x, away.y, away.z, 0);
    };
    // The stencil counts the sides a ray passes in front of the depth buffer: +1 entering,
    // -1 leaving. No caps are drawn: the light cap lies on the lit faces themselves and
    // would count them as shadowed, and the far cap lies at infinity, past the far plane.
    for (int pass = 0; pass < 2; ++pass) {
        glCullFace(pass == 0 ? GL_BACK : GL_FRONT);
        glStencilOp(GL_KEEP, GL_KEEP, pass == 0 ? GL_INCR : GL_DECR);
        glBegin(GL_QUADS);
        for (int32_t t = 0; t < triangleCount; ++t) {
            if (!part.litFaces[t]) continue;
            for (int32_t k = 0; k < 3; ++k) {
                if (!part.silhouetteEdges[3 * t + k].silhouette) continue;
                const Vec3 a = corner(t, k), b = corner(t, (k + 1) % 3);
                glVertex3f(b.x, b.y, b.z);
                glVertex3f(a.x, a.y, a.z);
                extruded(a);
                extruded(b);
            }
        }
        glEnd();
    }
    glDepthFunc(GL_LESS);
    glPopMatrix();
    glCullFace(GL_BACK);
    ApplyCullMode();
    if (lightsMask != 0) glEnable(GL_LIGHTING);
}

bool Ruduviro3D::MakeRampTexture(MeshObjectX& part) {
    if (shadingRamp.empty()) shadingRamp.assign(std::begin(kDefaultRamp), std::end(kDefaultRamp));
    const int64_t rampLength = static_cast<int64_t>(shadingRamp.size());
    // Rows are reached through the palette-index byte, so no more than 256 are needed.
    const int32_t rows = std::clamp(part.palette.Count(), 1, 256);
    int32_t height = 1;
    while (height < rows) height *= 2;
    int32_t width = 64;
    while (width < 4 * rampLength && width < 512) width *= 2;
    std::vector<uint8_t> texels(static_cast<size_t>(width) * height * 4);
    for (int32_t r = 0; r < height; ++r) {
        uint32_t value = 0xFFFFFFu;
        if (!part.palette.Empty()) value = part.palette[r < part.palette.Count() ? r : 0];
        for (int32_t c = 0; c < width; ++c) {
            const uint32_t ramp = shadingRamp[static_cast<size_t>(c * rampLength / width)];
            uint8_t* texel = texels.data() + (static_cast<size_t>(r) * width + c) * 4;
            if (IsMarkerValue(value)) {
                texel[0] = texel[1] = texel[2] = static_cast<uint8_t>(ramp);
            } else {
                texel[0] = static_cast<uint8_t>((value & 255) * ramp / 255);
                texel[1] = static_cast<uint8_t>(((value >> 8) & 255) * ramp / 255);
                texel[2] = static_cast<uint8_t>(((value >> 16) & 255) * ramp / 255);
            }
            texel[3] = 255;
        }
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    part.rampTexture = name;
    part.rampScale = 1.0f / static_cast<float>(height);
    return true;
}
