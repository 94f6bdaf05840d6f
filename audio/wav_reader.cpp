#include "audio/wav_reader.h"

#include <cstring>

#include "files/byte_cursor.h"
#include "platform/audio.h"

namespace {

bool TagIs(const char (&tag)[4], const char* expected) { return std::memcmp(tag, expected, 4) == 0; }

// Moves the cursor to the body of the next chunk named id; its size goes to size.
// Every chunk on the way must lie inside the file.
bool FindChunk(ByteCursor& cursor, const char* id, uint32_t& size) {
    for (;;) {
        char tag[4];
        if (!cursor.Tag(tag) || !cursor.U32(size)) return false;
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
    ByteCursor cursor(bytes.data(), bytes.size());
    char riff[4], wave[4];
    uint32_t riffSize = 0;  // not checked: writers disagree about it
    if (bytes.empty()) {
        cause = "empty file";
        return false;
    }
    cause = "not a WAV sound (no RIFF/WAVE header)";
    if (!cursor.Tag(riff) || !cursor.U32(riffSize) || !cursor.Tag(wave)) return false;
    if (!TagIs(riff, "RIFF") || !TagIs(wave, "WAVE")) return false;

    uint32_t formatSize = 0;
    cause = "WAV: no format chunk of at least 16 bytes";
    if (!FindChunk(cursor, "fmt ", formatSize) || formatSize < 16) return false;
    uint16_t formatTag, channels, blockAlign, bitsPerSample;
    uint32_t samplesPerSecond, bytesPerSecond;
    if (!cursor.U16(formatTag) || !cursor.U16(channels) || !cursor.U32(samplesPerSecond) ||
        !cursor.U32(bytesPerSecond) || !cursor.U16(blockAlign) || !cursor.U16(bitsPerSample) ||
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
    if (!cursor.Bytes(dataSize, sound.samples)) return false;
    cause.clear();
    return true;
}
