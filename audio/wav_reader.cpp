#include "audio/wav_reader.h"

#include <cstring>

#include "platform/audio.h"

namespace {

// Reads little-endian values from a block of bytes; a read past the end fails and
// leaves the cursor where it was.
class ByteCursor {
public:
    explicit ByteCursor(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    size_t Remaining() const { return bytes_.size() - position_; }

    bool Skip(uint64_t count) {
        if (count > Remaining()) return false;
        position_ += static_cast<size_t>(count);
        return true;
    }
    bool ReadTag(char (&tag)[4]) {
        if (Remaining() < 4) return false;
        std::memcpy(tag, bytes_.data() + position_, 4);
        position_ += 4;
        return true;
    }
    bool Read16(uint16_t& value) {
        if (Remaining() < 2) return false;
        const uint8_t* p = bytes_.data() + position_;
        value = static_cast<uint16_t>(p[0] | p[1] << 8);
        position_ += 2;
        return true;
    }
    bool Read32(uint32_t& value) {
        if (Remaining() < 4) return false;
        const uint8_t* p = bytes_.data() + position_;
        value = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                static_cast<uint32_t>(p[3]) << 24;
        position_ += 4;
        return true;
    }
    bool ReadBytes(uint64_t count, std::vector<uint8_t>& out) {
        if (count > Remaining()) return false;
        auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(position_);
        out.assign(first, first + static_cast<std::ptrdiff_t>(count));
        position_ += static_cast<size_t>(count);
        return true;
    }

private:
    const std::vector<uint8_t>& bytes_;
    size_t position_ = 0;
};

bool TagIs(const char (&tag)[4], const char* expected) { return std::memcmp(tag, expected, 4) == 0; }

// Moves the cursor to the body of the next chunk named id; its size goes to size.
// Every chunk on the way must lie inside the file.
bool FindChunk(ByteCursor& cursor, const char* id, uint32_t& size) {
    for (;;) {
        char tag[4];
        if (!cursor.ReadTag(tag) || !cursor.Read32(size)) return false;
        if (TagIs(tag, id)) return size <= cursor.Remaining();
        if (!cursor.Skip(size)) return false;
    }
}

}  // namespace

bool ReadWav(const std::vector<uint8_t>& bytes, WavSound& sound) {
    std::string cause;
    return ReadWav(bytes, sound, cause);
}

bool ReadWav(const std::vector<uint8_t>& bytes, WavSound& sound, std::string& cause) {
    ByteCursor cursor(bytes);
    char riff[4], wave[4];
    uint32_t riffSize = 0;  // not checked: writers disagree about it
    if (bytes.empty()) {
        cause = "empty file";
        return false;
    }
    cause = "not a WAV sound (no RIFF/WAVE header)";
    if (!cursor.ReadTag(riff) || !cursor.Read32(riffSize) || !cursor.ReadTag(wave)) return false;
    if (!TagIs(riff, "RIFF") || !TagIs(wave, "WAVE")) return false;

    uint32_t formatSize = 0;
    cause = "WAV: no format chunk of at least 16 bytes";
    if (!FindChunk(cursor, "fmt ", formatSize) || formatSize < 16) return false;
    uint16_t formatTag, channels, blockAlign, bitsPerSample;
    uint32_t samplesPerSecond, bytesPerSecond;
    if (!cursor.Read16(formatTag) || !cursor.Read16(channels) || !cursor.Read32(samplesPerSecond) ||
        !cursor.Read32(bytesPerSecond) || !cursor.Read16(blockAlign) || !cursor.Read16(bitsPerSample) ||
        !cursor.Skip(formatSize - 16)) {
        return false;
    }

    uint32_t dataSize = 0;
    cause = "WAV: no data chunk, or one longer than the file";
    if (!FindChunk(cursor, "data", dataSize)) return false;

    // The buffer takes two channels from a file of more than one.
    platform::PcmFormat format;
    format.channels = channels > 1 ? 2 : channels;
    // A rate beyond 32 bits signed becomes 0, which is refused like every unplayable rate.
    format.samplesPerSecond = samplesPerSecond > 1000000 ? 0 : static_cast<int32_t>(samplesPerSecond);
    format.blockAlign = blockAlign;
    format.bitsPerSample = bitsPerSample;
    cause = "WAV: a format the device cannot play (channels " + std::to_string(channels) + ", " +
            std::to_string(samplesPerSecond) + " Hz, " + std::to_string(bitsPerSample) + " bits, block " +
            std::to_string(blockAlign) + ")";
    if (!platform::IsPlayablePcmFormat(format)) return false;
    cause = "WAV: the data chunk holds less than one sample";
    if (dataSize < blockAlign) return false;

    sound.channels = channels;
    sound.samplesPerSecond = format.samplesPerSecond;
    sound.blockAlign = blockAlign;
    sound.bitsPerSample = bitsPerSample;
    cause = "WAV: the data chunk is cut short";
    if (!cursor.ReadBytes(dataSize, sound.samples)) return false;
    cause.clear();
    return true;
}
