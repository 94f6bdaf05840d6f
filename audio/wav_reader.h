// The engine's WAV reader: the PCM of a RIFF/WAVE file, parsed from bytes in memory.
//
// The chunks are walked in order: first to "fmt " and then to "data", every other
// chunk skipped by exactly its size (no pad byte after odd sizes). The format tag and
// the average byte rate are not looked at. A chunk that claims more bytes than the file
// holds, a format chunk shorter than 16 bytes, and a format the sound buffers cannot
// play all refuse the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WavSound {
    int32_t channels = 0;       // as the file says; more than 2 plays the first two
    int32_t samplesPerSecond = 0;
    int32_t blockAlign = 0;
    int32_t bitsPerSample = 0;
    std::vector<uint8_t> samples;  // the data chunk as stored
};

// Reads a WAV file's bytes; false (sound unspecified) when they are not a playable WAV.
bool ReadWav(const std::vector<uint8_t>& bytes, WavSound& sound);
// The same; when it fails, cause says why in words for the error log.
bool ReadWav(const std::vector<uint8_t>& bytes, WavSound& sound, std::string& cause);
