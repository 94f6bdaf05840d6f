// What SDL's disk audio driver wrote: raw interleaved 16-bit little-endian stereo frames,
// bit-exact to the mix.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace audiotest {

// One recorded stereo frame.
struct Frame {
    int16_t left;
    int16_t right;
};

inline std::vector<Frame> ReadDiskAudio(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Frame> frames(bytes.size() / 4);
    for (size_t i = 0; i < frames.size(); ++i) {
        const uint8_t* p = &bytes[i * 4];
        frames[i] = {static_cast<int16_t>(p[0] | p[1] << 8), static_cast<int16_t>(p[2] | p[3] << 8)};
    }
    return frames;
}

}  // namespace audiotest
