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
    ByteCursor cursor(bytes.data(), bytes.size());
    char riff[4], wave[4];
    uint32_t riffSize = 0;  // not checked: writers disagree about it
    if (!cursor.Tag(riff) || !cursor.U32(riffSize) || !cursor.Tag(wave)) return false;
    if (!TagIs(riff, "RIFF") || !TagIs(wave, "WAVE")) return false;

    uint32_t formatSize = 0;
    if (!FindChunk(cursor, "fmt ", formatSize) || formatSize < 16) return false;
    uint16_t formatTag, channels, blockAlign, bitsPerSample;
    uint32_t samplesPerSecond, bytesPerSecond;
    if (!cursor.U16(formatTag) || !cursor.U16(channels) || !cursor.U32(samplesPerSecond) ||
        !cursor.U32(bytesPerSecond) || !cursor.U16(blockAlign) || !cursor.U16(bitsPerSample) ||
        !cursor.Skip(formatSize - 16)) {
        return false;
    }

    uint32_t dataSize = 0;
    if (!FindChunk(cursor, "data", dataSize)) return false;

    // The buffer takes two channels from a file of more than one.
    platform::PcmFormat format;
    format.channels = channels > 1 ? 2 : channels;
    // A rate beyond 32 bits signed becomes 0, which is refused like every unplayable rate.
    format.samplesPerSecond = samplesPerSecond > 1000000 ? 0 : static_cast<int32_t>(samplesPerSecond);
    format.blockAlign = blockAlign;
    format.bitsPerSample = bitsPerSample;
    if (!platform::IsPlayablePcmFormat(format) || dataSize < blockAlign) return false;

    sound.channels = channels;
    sound.samplesPerSecond = format.samplesPerSecond;
    sound.blockAlign = blockAlign;
    sound.bitsPerSample = bitsPerSample;
    return cursor.Bytes(dataSize, sound.samples);
}
