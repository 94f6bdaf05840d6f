// Turning a picture into textures. Linear filtering blends a sprite's edge texels with
// their transparent neighbours; those neighbours are given the colour of the opaque
// texels around them first, so edges do not darken. The mipmapped copy is square,
// because it is made for the 3D engine's tiled surfaces.
#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gfx2d/drawing.h"
#include "gfx2d/sprite_store.h"

namespace {

// Binding or deleting a texture changes what waiting sprite quads would sample.
void FlushDisplaySprites() {
    if (display != nullptr) FlushSprites(*display);
}

void DeleteTexture(uint32_t& texture) {
    if (texture != 0) {
        FlushDisplaySprites();
        GLuint name = texture;
        glDeleteTextures(1, &name);
        texture = 0;
    }
}

uint32_t NewTexture(GLint magnification, GLint minification) {
    FlushDisplaySprites();
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magnification);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minification);
    // The mipmapped copy also passes here; the sprite commands never change its filters.
    NoteNewTexture(name, magnification == GL_NEAREST);
    return name;
}

}  // namespace

uint32_t NewEmptyTexture(int32_t width, int32_t height) {
    uint32_t name = NewTexture(GL_LINEAR, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    return name;
}

int32_t TextureSizeFor(int32_t size) {
    int32_t texture = 16;
    while (texture < size) texture *= 2;
    return texture;
}

void FillEdgeColours(std::vector<uint8_t>& texels, int32_t width, int32_t height) {
    // The box around every texel with alpha: a texel more than one row or column
    // outside it has no neighbour with alpha and only turns black (a picture's padding
    // up to the power-of-two size, most of a background's texture).
    int32_t left = width, right = -1, bottom = height, top = -1;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = texels.data() + static_cast<size_t>(y) * width * 4;
        for (int32_t x = 0; x < width; ++x) {
            if (row[x * 4 + 3] == 0) continue;
            if (x < left) left = x;
            if (x > right) right = x;
            if (y < bottom) bottom = y;
            top = y;
        }
    }
    // Only texels with alpha are read and only texels without are written, so one pass
    // in place sees every neighbour as it was.
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* texel = texels.data() + (static_cast<size_t>(y) * width + x) * 4;
            if (texel[3] != 0) continue;
            if (x < left - 1 || x > right + 1 || y < bottom - 1 || y > top + 1) {
                texel[0] = texel[1] = texel[2] = 0;
                continue;
            }
            int sum[3] = {0, 0, 0}, count = 0;
            for (int32_t ny = y - 1; ny <= y + 1; ++ny) {
                for (int32_t nx = x - 1; nx <= x + 1; ++nx) {
                    if ((nx == x && ny == y) || nx < 1 || ny < 1 || nx > width - 2 || ny > height - 2) continue;
                    const uint8_t* neighbour = texels.data() + (static_cast<size_t>(ny) * width + nx) * 4;
                    if (neighbour[3] == 0) continue;
                    for (int c = 0; c < 3; ++c) sum[c] += neighbour[c];
                    ++count;
                }
            }
            for (int c = 0; c < 3; ++c) texel[c] = static_cast<uint8_t>(count > 0 ? sum[c] / count : 0);
        }
    }
}

void ConvertToNormalMap(std::vector<uint8_t>& texels, int32_t width, int32_t height) {
    std::vector<float> heights(static_cast<size_t>(width) * height);
    for (size_t i = 0; i < heights.size(); ++i) heights[i] = texels[i * 4 + 2] / 255.0f;
    auto at = [&](int32_t x, int32_t y) {
        x = (x + width) % width;
        y = (y + height) % height;
        return heights[static_cast<size_t>(y) * width + x];
    };
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Row y + 1 of the buffer is the next row up in the picture.
            float gy = (at(x - 1, y + 1) + 2 * at(x, y + 1) + at(x + 1, y + 1)) -
                       (at(x - 1, y - 1) + 2 * at(x, y - 1) + at(x + 1, y - 1));
            float gx = (at(x + 1, y - 1) + 2 * at(x + 1, y) + at(x + 1, y + 1)) -
                       (at(x - 1, y - 1) + 2 * at(x - 1, y) + at(x - 1, y + 1));
            float length = std::sqrt(gx * gx + gy * gy + 1.0f);
            float normal[3] = {-gx / length, gy / length, 1.0f / length};
            uint8_t* texel = texels.data() + (static_cast<size_t>(y) * width + x) * 4;
            for (int c = 0; c < 3; ++c) texel[c] = static_cast<uint8_t>((normal[c] + 1.0f) * 0.5f * 255.0f);
        }
    }
}

int32_t MakeSquare(std::vector<uint8_t>& texels, int32_t width, int32_t height) {
    uint8_t* t = texels.data();
    while (width > height) {
        int32_t half = width / 2;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < half; ++x)
                for (int c = 0; c < 4; ++c) {
                    const uint8_t* pair = t + (static_cast<size_t>(y) * width + 2 * x) * 4 + c;
                    t[(static_cast<size_t>(y) * half + x) * 4 + c] = static_cast<uint8_t>((pair[0] + pair[4]) >> 1);
                }
        width = half;
    }
    while (height > width) {
        int32_t half = height / 2;
        const size_t rowBytes = static_cast<size_t>(width) * 4;
        for (int32_t y = 0; y < half; ++y)
            for (size_t i = 0; i < rowBytes; ++i) {
                const uint8_t* upper = t + static_cast<size_t>(2 * y) * rowBytes + i;
                t[static_cast<size_t>(y) * rowBytes + i] = static_cast<uint8_t>((upper[0] + upper[rowBytes]) >> 1);
            }
        height = half;
    }
    return width;
}

void BuildNextMipLevel(std::vector<uint8_t>& texels, int32_t side) {
    // Each output texel lies at or before every texel it reads, so the level is built
    // over the previous one.
    const int32_t next = side / 2;
    uint8_t* t = texels.data();
    auto texel = [&](int32_t x, int32_t y) { return t + (static_cast<size_t>(y) * side + x) * 4; };
    for (int32_t y = 0; y < next; ++y) {
        for (int32_t x = 0; x < next; ++x) {
            const bool hasRight = 2 * x + 1 < side, hasLower = 2 * y + 1 < side;
            const uint8_t* own = texel(2 * x, 2 * y);
            uint8_t* out = t + (static_cast<size_t>(y) * next + x) * 4;
            for (int c = 0; c < 4; ++c) {
                int value = own[c];
                if (hasRight && hasLower) {
                    value = (4 * own[c] + 2 * texel(2 * x + 1, 2 * y)[c] + 2 * texel(2 * x, 2 * y + 1)[c] +
                             texel(2 * x + 1, 2 * y + 1)[c]) / 9;
                } else if (hasRight) {
                    value = (2 * own[c] + texel(2 * x + 1, 2 * y)[c]) / 3;
                } else if (hasLower) {
                    value = (2 * own[c] + texel(2 * x, 2 * y + 1)[c]) / 3;
                }
                out[c] = static_cast<uint8_t>(value);
            }
        }
    }
}

int32_t UploadTexture(const DecodedImage& image, int32_t x, int32_t y, int32_t w, int32_t h, bool nearest,
                      bool makeNormalMap, uint32_t& texture, uint32_t* mipTexture) {
    if (x < 0 || y < 0) return 0;
    if (w == 0) w = image.width - x;
    if (h == 0) h = image.height - y;
    // The window never reaches past the picture.
    if (w > image.width - x) w = image.width - x;
    if (h > image.height - y) h = image.height - y;
    if (w <= 0 || h <= 0) return 0;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (maxSize > 0 && w > maxSize) w = maxSize;
    if (maxSize > 0 && h > maxSize) h = maxSize;

    const int32_t textureWidth = TextureSizeFor(w), textureHeight = TextureSizeFor(h);
    std::vector<uint8_t> texels(static_cast<size_t>(textureWidth) * textureHeight * 4, 0);
    for (int32_t j = 0; j < h; ++j) {
        const uint8_t* source = image.pixels.data() + (static_cast<size_t>(y + j) * image.width + x) * 4;
        std::memcpy(texels.data() + static_cast<size_t>(h - 1 - j) * textureWidth * 4, source,
                    static_cast<size_t>(w) * 4);
    }
    if (!nearest) FillEdgeColours(texels, textureWidth, textureHeight);
    if (makeNormalMap) ConvertToNormalMap(texels, textureWidth, textureHeight);

    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    DeleteTexture(texture);
    const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
    texture = NewTexture(filter, filter);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, textureWidth, textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());

    if (mipTexture != nullptr) {
        DeleteTexture(*mipTexture);
        *mipTexture = NewTexture(GL_LINEAR, GL_LINEAR_MIPMAP_LINEAR);
        int32_t side = MakeSquare(texels, textureWidth, textureHeight);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        for (GLint level = 1; side / 2 >= 1; ++level) {
            BuildNextMipLevel(texels, side);
            side /= 2;
            glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        }
    }
    return 1;
}
