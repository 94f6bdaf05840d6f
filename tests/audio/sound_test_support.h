// Shared pieces of the sound tests: WAV files built chunk by chunk, and a fixture that
// opens the sound object on SDL's disk audio driver and reads back what it wrote.
#pragma once

#include <memory>

#include "common/working_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "disk_audio.h"
#include "audio/sound_device.h"
#include "quendar/sound.h"

namespace soundtest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
inline void Put32(Bytes& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// A chunk as stored: its identifier, the size its header claims, and its body.
struct Chunk {
    std::string id;
    Bytes body;
    uint32_t claimedSize;
};
inline Chunk MakeChunk(const std::string& id, const Bytes& body) {
    return {id, body, static_cast<uint32_t>(body.size())};
}

inline Chunk FormatChunk(uint32_t channels, uint32_t rate, uint32_t blockAlign, uint32_t bits,
                         size_t extraBytes = 0) {
    Bytes body;
    Put16(body, 1);
    Put16(body, channels);
    Put32(body, rate);
    Put32(body, rate * blockAlign);
    Put16(body, blockAlign);
    Put16(body, bits);
    body.resize(body.size() + extraBytes, 0);
    return MakeChunk("fmt ", body);
}

inline Chunk DataChunk16(const std::vector<int16_t>& samples) {
    Bytes body;
    for (int16_t sample : samples) Put16(body, static_cast<uint16_t>(sample));
    return MakeChunk("data", body);
}

inline Bytes Wav(const std::vector<Chunk>& chunks, const char* riff = "RIFF", const char* wave = "WAVE") {
    Bytes out(riff, riff + 4);
    Put32(out, 0);
    out.insert(out.end(), wave, wave + 4);
    for (const Chunk& chunk : chunks) {
        out.insert(out.end(), chunk.id.begin(), chunk.id.end());
        Put32(out, chunk.claimedSize);
        out.insert(out.end(), chunk.body.begin(), chunk.body.end());
    }
    uint32_t riffSize = static_cast<uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(riffSize >> (8 * i));
    return out;
}

// A square wave of the given amplitude: every sample is +amplitude or -amplitude.
inline std::vector<int16_t> SquareWave(size_t count, int16_t amplitude, size_t halfPeriod = 25) {
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i) samples[i] = (i / halfPeriod) % 2 == 0 ? amplitude : static_cast<int16_t>(-amplitude);
    return samples;
}

// A mono 16-bit sound at the device's own rate.
inline Bytes MonoWav16(const std::vector<int16_t>& samples, uint32_t rate = 22050) {
    return Wav({FormatChunk(1, rate, 2, 16), DataChunk16(samples)});
}

struct Refused {
    const char* what;
    Bytes file;
};

// WAV files that must be refused: malformed, lying about sizes, or unplayable.
inline std::vector<Refused> RefusedFiles() {
    Chunk format = FormatChunk(1, 22050, 2, 16);
    Chunk data = DataChunk16(SquareWave(10, 1000));
    Chunk hugeList = MakeChunk("LIST", {1, 2, 3, 4});
    hugeList.claimedSize = 0xFFFFFFFF;
    Chunk longData = data;
    longData.claimedSize = 21;
    Chunk shortFormat = FormatChunk(1, 22050, 2, 16);
    shortFormat.body.resize(14);
    shortFormat.claimedSize = 14;
    Chunk cutFormat = format;
    cutFormat.body.resize(10);
    Bytes header = MonoWav16(SquareWave(10, 1000));
    return {
        {"no RIFF", Wav({format, data}, "RIFX")},
        {"no WAVE", Wav({format, data}, "RIFF", "AVI ")},
        {"shorter than the header", Bytes(header.begin(), header.begin() + 11)},
        {"no chunks", Wav({})},
        {"no format chunk", Wav({data})},
        {"data before the format", Wav({data, format})},
        {"no data chunk", Wav({format, MakeChunk("fact", {0, 0, 0, 0})})},
        {"a chunk larger than the file", Wav({hugeList, format, data})},
        {"a data chunk larger than the file", Wav({format, longData})},
        {"a format chunk of 14 bytes", Wav({shortFormat, data})},
        {"a format chunk cut off by the end", Wav({cutFormat})},
        {"a chunk header cut off", [&] { Bytes b = Wav({format}); b.insert(b.end(), {'d', 'a', 't'}); return b; }()},
        {"zero channels", Wav({FormatChunk(0, 22050, 2, 16), data})},
        {"12 bits", Wav({FormatChunk(1, 22050, 2, 12), data})},
        {"24 bits", Wav({FormatChunk(1, 22050, 3, 24), data})},
        {"zero rate", Wav({FormatChunk(1, 0, 2, 16), data})},
        {"a rate of 4 GHz", Wav({FormatChunk(1, 4000000000u, 2, 16), data})},
        {"zero block alignment", Wav({FormatChunk(1, 22050, 0, 16), data})},
        {"a block smaller than a stereo frame", Wav({FormatChunk(2, 22050, 2, 16), data})},
        {"empty data", Wav({format, MakeChunk("data", {})})},
        {"data shorter than one frame", Wav({FormatChunk(2, 22050, 4, 16), MakeChunk("data", {1, 2, 3})})},
    };
}

inline void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

using audiotest::Frame;

// Each test runs in a folder of its own (its working folder) with the sound object
// opened on the disk audio driver, which writes the device's stream to a file.
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        workingFolder_ = std::make_unique<WorkingFolder>("quendar_sound");
        folder_ = workingFolder_->path();
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", (folder_ / "device.raw").c_str(), 1);
        ASSERT_TRUE(CreateSoundObject()) << "SDL's disk audio driver did not open";
    }
    void TearDown() override {
        ReleaseSoundObject();
        workingFolder_.reset();
    }

    // Waits (at most 10 s) until the handle's copy has stopped playing.
    static void WaitUntilSilent(int32_t handle) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (SoundPlaying(handle) != 0) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "handle " << handle << " never stopped";
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Closes the device and answers every frame it wrote.
    std::vector<Frame> CloseAndReadDevice() {
        // The last mixed block goes to the file after the mixing; give it time to land.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        ReleaseSoundObject();
        return audiotest::ReadDiskAudio((folder_ / "device.raw").string());
    }

    const fs::path& folder() const { return folder_; }

private:
    fs::path folder_;
    std::unique_ptr<WorkingFolder> workingFolder_;
};

// The frames from the first to the last one that is not silent.
inline std::vector<Frame> Sounding(const std::vector<Frame>& frames) {
    auto silent = [](const Frame& f) { return f.left == 0 && f.right == 0; };
    size_t first = 0, end = frames.size();
    while (first < end && silent(frames[first])) ++first;
    while (end > first && silent(frames[end - 1])) --end;
    return std::vector<Frame>(frames.begin() + static_cast<std::ptrdiff_t>(first),
                              frames.begin() + static_cast<std::ptrdiff_t>(end));
}

}  // namespace soundtest
