// The mesh file formats.
//
// A .ddd data file (little-endian, no padding): the magic 0xC6B317, a float64 version
// (1.02 to 2.0), the frame count, the palette (count and 32-bit colour values), the
// texture-coordinate pairs (count and float32 u, v), then per frame its vertex count and
// vertices. Version 2.0 stores a vertex as float32 x, y, z, a normal index and a palette
// index; older versions store the frame's bounds a and b and per vertex three bytes q
// (position (q - a) * b), a normal index and a palette index, and negate v. Normal
// indices name entries of the normal table.
//
// A file without the magic is read as the "DDDA" text form: faces with their colours and
// corners (vertex index, texture-coordinate index), and per frame the vertex positions
// (and normals from version 1.1); each face becomes a fan.
//
// A world file (";DDW" on its first line) is a settings file naming textures and .ddd
// parts beside it.
//
// Every count is checked against the bytes that remain before anything is allocated,
// palette indices must lie below the palette count, and a frame may not have more
// vertices than there are texture-coordinate pairs. A failed read appends the reader's
// lines to the error log and leaves the part empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx3d/mesh_object.h"

constexpr int32_t kDddMagic = 0xC6B317;

// Reads a .ddd file (data or text form) from memory into part. logName is the name the
// failure lines carry. A text file without normals gets them by autoNormalMode (1 per
// vertex, 2 smoothed). On failure the part is cleared and false returned.
bool ReadDddPart(const uint8_t* bytes, size_t size, const std::string& logName, int32_t autoNormalMode,
                 MeshObjectX& part);
// Resolves the name (disk or packed media), reads and parses it. A file that cannot be
// opened fails without a message.
bool LoadDddPart(const std::string& name, int32_t autoNormalMode, MeshObjectX& part);

// The entry of the normal table (0 ... 161) nearest to the normalised vector.
int32_t NearestNormalIndex(const float normal[3]);
// The part as a version 2.0 data file; false (nothing written) for a part without frames.
bool WriteDddPart(const MeshObjectX& part, std::vector<uint8_t>& bytes);
// Writes the part to the file, replacing it; false when nothing was written.
bool SaveDddPart(const std::string& name, const MeshObjectX& part);

// The settings of a world file: sections of keys and values, names compared without
// regard to case.
struct WorldSettings {
    struct Entry {
        std::string section;  // lower case
        std::string key;      // lower case
        std::string value;
    };
    std::vector<Entry> entries;

    // The value, or "0" for a missing key.
    std::string Value(const std::string& section, const std::string& key) const;
    // How many keys the section holds.
    int32_t KeyCount(const std::string& section) const;
};
WorldSettings ParseWorldSettings(const uint8_t* bytes, size_t size);

// Loads the world file's textures and parts into the (cleared) entry; requestedName is
// the name the program gave, whose folder the file names in it are relative to.
void LoadWorldFile(const std::string& requestedName, const uint8_t* bytes, size_t size, int32_t autoNormalMode,
                   uint32_t colourKey, ObjectEntry& entry);
