// Memory file names: "mem://" followed by a block's size and address in hexadecimal,
// so that code which only accepts a file name can read a block of memory.
//
// A name alone proves nothing about the memory it points at, so the engine keeps a
// register of the blocks it has handed out names for; a name opens only while its
// address and size match a registered block. Whoever makes a block registers it when
// it makes the name and unregisters it before freeing the block.
#pragma once

#include <cstdint>
#include <string>

// True when the first 6 bytes are "mem://" (case matters).
bool IsMemFileName(const char* name);

// The name of a block: "mem://%8x.%8x" of size and address (the address takes as many
// digits as it needs).
std::string MakeMemFileName(const void* block, int32_t size);

// Adds a block to the register, or updates the size of one already there.
void RegisterMemBlock(const void* block, int32_t size);
// Removes a block from the register; nothing happens for an unknown block.
void UnregisterMemBlock(const void* block);

// True while block is registered with exactly this size. Streams ask before every read,
// so a stream left open on a block that has since been freed reads nothing.
bool IsMemBlockLive(const void* block, int32_t size);

// The block a memory file name names, when its address and size match a registered
// block; nullptr otherwise (also for a name that is no memory file name).
const uint8_t* FindMemBlock(const char* name, int32_t& size);
