// The WAV reader on files built chunk by chunk: the chunk walk, the format rules and
// every way a file can lie about its sizes.
#include <gtest/gtest.h>

#include "audio/wav_reader.h"
#include "sound_test_support.h"

namespace soundtest {
namespace {

// Checks ReadWav against WAV files built from chunks: a table of accepted layouts, each compared
// field by field with the format it declares, then a list of refused files, each of which must
// fail. Accepted pairs one file with the channels, rate, block align, bits and data byte count the
// reader must report.
struct Accepted {
    const char* what;
    Bytes file;
    int32_t channels, rate, blockAlign, bits;
    size_t dataBytes;
};

TEST(WavReader, ReadsTheFormatAndTheDataChunk) {
    std::vector<int16_t> tone = SquareWave(10, 1000);
    Chunk data = DataChunk16(tone);
    const Accepted cases[] = {
        {"mono 16-bit", MonoWav16(tone), 1, 22050, 2, 16, 20},
        {"LIST before fmt, fact before data",
         Wav({MakeChunk("LIST", Bytes(26, 'x')), FormatChunk(1, 22050, 2, 16), MakeChunk("fact", {10, 0, 0, 0}), data}),
         1, 22050, 2, 16, 20},
        {"a format chunk of 18 bytes", Wav({FormatChunk(2, 44100, 4, 16, 2), data}), 2, 44100, 4, 16, 20},
        {"an odd chunk skipped without a pad byte", Wav({MakeChunk("junk", {1, 2, 3}), FormatChunk(1, 8000, 1, 8), data}),
         1, 8000, 1, 8, 20},
        {"8-bit mono 11025 Hz", Wav({FormatChunk(1, 11025, 1, 8), MakeChunk("data", Bytes(7, 200))}), 1, 11025, 1, 8, 7},
        {"four channels", Wav({FormatChunk(4, 22050, 8, 16), data}), 4, 22050, 8, 16, 20},
        {"a trailing chunk after the data", Wav({FormatChunk(1, 22050, 2, 16), data, MakeChunk("LIST", {1, 2})}), 1,
         22050, 2, 16, 20},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.what);
        WavSound sound;
        // A failed read ends the whole test, since ASSERT returns from the test body; SCOPED_TRACE
        // names the layout.
        ASSERT_TRUE(ReadWav(c.file, sound));
        EXPECT_EQ(sound.channels, c.channels);
        EXPECT_EQ(sound.samplesPerSecond, c.rate);
        EXPECT_EQ(sound.blockAlign, c.blockAlign);
        EXPECT_EQ(sound.bitsPerSample, c.bits);
        EXPECT_EQ(sound.samples.size(), c.dataBytes);
    }
    // Matching sizes would still pass a reader that copied the wrong bytes, so the mono file's
    // samples are also compared with the data chunk's body.
    WavSound sound;
    ASSERT_TRUE(ReadWav(MonoWav16(tone), sound));
    EXPECT_EQ(sound.samples, data.body);
}

TEST(WavReader, RefusesMalformedAndUnplayableFiles) {
    // Only the false result is checked; what the reader leaves in sound is not.
    for (const Refused& c : RefusedFiles()) {
        SCOPED_TRACE(c.what);
        WavSound sound;
        EXPECT_FALSE(ReadWav(c.file, sound));
    }
}

}  // namespace
}  // namespace soundtest
