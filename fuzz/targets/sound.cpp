// The sound readers: WAV files and the MIDI length.
#include <cmath>

#include "fuzz/targets/targets.h"
#include "audio/music_midi_length.h"
#include "audio/wav_reader.h"

int FuzzWav(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    WavSound sound;
    if (ReadWav(bytes, sound)) {
        // A sound that reads never holds more sample entries than the input had bytes.
        FUZZ_CHECK(sound.samples.size() <= size);
        FUZZ_CHECK(sound.channels > 0 && sound.samplesPerSecond > 0 && sound.blockAlign > 0);
    }
    return 0;
}

int FuzzMidiLength(const uint8_t* data, size_t size) {
    // Any input, including an empty one, must give a finite, non-negative length. A failed read
    // counts as zero or more, never NaN.
    const double length = MidiFileLength(std::vector<uint8_t>(data, data + size));
    FUZZ_CHECK(std::isfinite(length) && length >= 0);
    return 0;
}
