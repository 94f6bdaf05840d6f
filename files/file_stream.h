// FileStream: the engine's one way of reading and writing a file, for the file
// channels and for every loader.
//
// A stream is either a file of the operating system or a memory file (a block named by
// a "mem://" name, see files/mem_file.h). Memory files are read-only. `position` is the
// engine's own read count: reads advance it, Seek sets it, writes leave it alone.
//
// Loaders read the whole file through ReadMediaFile (files/media_pack.h) and parse from
// memory, so disk, pack and memory files share one parser path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FileStream {
public:
    int64_t handle = 0;                // OS file handle; 0 when none
    const uint8_t* memData = nullptr;  // first byte of an open memory file
    int32_t size = 0;       // OS size at open for reading, the named size of a memory file
    int32_t position = 0;   // read position kept by the engine

    FileStream() = default;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;
    ~FileStream() { Close(); }

    bool IsOpen() const { return handle != 0 || memData != nullptr; }

    // Each open closes the stream first. Writing empties or creates the file; appending
    // keeps its contents and writes behind them. Memory files open only for reading.
    bool OpenForReading(const char* name);
    bool OpenForWriting(const char* name);
    bool OpenForAppending(const char* name);

    // Reads count bytes. An OS file must deliver all of them. A memory file delivers the
    // bytes that remain before its end (the rest of the destination is left as it was)
    // and fails when the position lies outside the block or the block has been freed.
    bool Read(void* destination, int32_t count);
    // Reads a 32-bit little-endian value by the rule of Read.
    bool Read32(uint32_t& value);
    // Reads exactly count bytes or fails, for any kind of stream.
    bool ReadFully(void* destination, int32_t count);
    // Reads up to count bytes, fewer only at the end; the bytes read, or -1 on failure.
    int32_t ReadSome(void* destination, int32_t count);
    // Writes count bytes to an OS file; fails on a memory file or a short write.
    bool Write(const void* source, int32_t count);
    // origin 0: from the start, 1: from the position, 2: from the end.
    bool Seek(int32_t offset, int origin);
    // The memory file's size, the OS file's current size, 0 when closed.
    int32_t Size() const;
    void Close();
};

// Reads the whole file (OS or memory file; the name is not resolved) into bytes.
bool ReadWholeFile(const char* name, std::vector<uint8_t>& bytes);
// Reads at most mostBytes from the start of the file (the whole file when negative).
bool ReadFileHead(const char* name, std::vector<uint8_t>& bytes, int32_t mostBytes);
