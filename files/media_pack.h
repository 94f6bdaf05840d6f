// The media pack: a program's media files, LZO1X-compressed, appended to the end of its
// own executable, and the resolvers that find a requested file on disk or in the pack.
//
// Layout at the end of the file (all integers 32-bit little-endian):
//   data       per file: the unpacked size, then the LZO1X stream
//   directory  per file: name length (1 byte, 1..255), the name without folders, the
//              data offset, the packed size (4 + stream length); then a name length of 0
//   trailer    the last 7 bytes: "ziR" and the directory offset
// A directory offset of 0 or more counts from the start of the file, and so do that
// pack's data offsets; a negative one counts from the end, and so do its data offsets.
//
// A disk file always wins over the pack. Loaders take the one road, ReadMediaFile: the
// name resolved and the bytes handed over, a packed file unpacked straight into the
// caller's buffer. For file channels a packed file is unpacked into a block the resolver
// owns and named by a memory file name (files/mem_file.h), and for players that need a
// real file it is written to a temporary file; either lives until the next resolution on
// the same resolver.
#pragma once

#include "quendar/tools/media_packing.h"

#include <cstdint>
#include <string>
#include <vector>

enum class MediaForm {
    kMemory,         // a "mem://" name
    kTemporaryFile,  // a file in the temporary folder
};

struct MediaResolver {
    uint8_t packPresent = 0;   // 1 while the pack may be consulted
    std::string packPath;      // the file that carries the pack, with "/" only
    std::string lastTempFile;  // made by the last resolution, or empty
    uint8_t* lastBlock = nullptr;  // made by the last resolution, or none
};

// Frees what the resolver made and points it at a pack (usually the executable).
void ResetMediaResolver(MediaResolver& resolver, const std::string& packPath);
// Frees the last block and deletes the last temporary file.
void ReleaseMediaResolver(MediaResolver& resolver);

// Resolves name: output is the name to open. Answers 1 when the output names something
// that exists, else 0 (output empty when a valid pack lacks the file, the requested
// name when there is no pack).
int32_t ResolveMediaName(MediaResolver& resolver, const char* name, std::string& output,
                         MediaForm form);

// 1 when the pack the resolver points at holds a file of that last name; nothing is
// unpacked and the resolver's last block or temporary file stays.
int32_t MediaPackHolds(MediaResolver& resolver, const char* name);
// The same for the loader resolver (0 before start-up).
int32_t MediaPackHolds(const char* name);

// The engine's two resolvers: one for every loader, one for music and movies, so the
// temporary file of the playing music survives the loading of other files. Both are
// null until start-up creates them.
extern MediaResolver* loaderMediaResolver;
extern MediaResolver* playbackMediaResolver;

// Start-up: creates both resolvers (without a pack until they are reset).
void CreateMediaResolvers();
// Start-up: resets both with the executable's path.
void ResetMediaResolvers(const std::string& packPath);
// Shutdown: releases and destroys both.
void DestroyMediaResolvers();

// What loaders call: the loader resolver, memory form. Before start-up, and after
// shutdown, only disk files are found.
int32_t ResolveMediaName(const char* name, std::string& output);
// What music and movie playback call: the playback resolver, temporary-file form.
int32_t ResolvePlaybackMediaName(const char* name, std::string& output);
// The one road for loaders: resolves name (a memory file, a disk file, else the loader
// resolver's pack) and reads the file into bytes, at most mostBytes of its head when that
// is not negative. A packed file is unpacked straight into bytes. False (bytes empty)
// when the file is not found or cannot be read.
bool ReadMediaFile(const char* name, std::vector<uint8_t>& bytes, int32_t mostBytes = -1);
// True when ReadMediaFile would find name; nothing is unpacked.
bool MediaFileExists(const char* name);

// LZO's one-time set-up (done on first use); false when the library does not match its
// header.
bool EnsureLzoReady();
