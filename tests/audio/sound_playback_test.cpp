// Sounds played through SDL's disk audio driver, read back from the samples it wrote:
// gains of volume and pan, stereo, 8-bit at half the device rate, replaying, and
// sounds that overlap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "sound_test_support.h"

namespace soundtest {
namespace {

class Playback : public SoundTest {
protected:
    // Plays a sound once from slot 0 and answers every frame the device wrote.
    std::vector<Frame> PlayOnce(const Bytes& wav, double pan, double volume) {
        WriteBytes("sound.wav", wav);
        // The sound goes into slot 0 with one copy. A handle is the slot times 256 plus the copy,
        // so the first play answers 0.
        LoadSound("sound.wav", 0, 1);
        int32_t handle = PlaySound(0, pan, volume);
        EXPECT_EQ(handle, 0);
        WaitUntilSilent(handle);
        return CloseAndReadDevice();
    }
};

TEST_F(Playback, VolumeAndPanAreExactGains) {
    struct Case {
        double pan, volume;
        double leftGain, rightGain;
    };
    const Case cases[] = {
        {0, 1, 1, 1},                  // centred, full volume
        {0, 2.5, 1, 1},                // above full volume is full volume
        {-1, 1, 1, 0.00001},           // full left: the right side 100 dB down
        {1, 1, 0.00001, 1},
        {0.5, 1, 0.0031623, 1},        // 5000 hundredths of a decibel
        {0, 0.5, 0.0031623, 0.0031623},
        {0.25, 0.8, 0.1 * 0.056234, 0.1},  // -2000, and 2500 more on the left
        {0, -1, 0.00001, 0.00001},     // -10000: below one step of 16 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("pan " + std::to_string(c.pan) + " volume " + std::to_string(c.volume));
        // 2205 samples at the default rate of 22050 Hz make 0.1 s of tone.
        std::vector<int16_t> tone = SquareWave(2205, 30000);
        std::vector<Frame> expected;
        for (int16_t s : tone) {
            // Rounding each scaled sample gives the exact value expected. For the -10000 case,
            // 30000 × 0.00001 = 0.3, which rounds to 0, so both sides trim to empty.
            expected.push_back({static_cast<int16_t>(std::lround(s * c.leftGain)),
                                static_cast<int16_t>(std::lround(s * c.rightGain))});
        }
        // Trimming leading and trailing silence from both sides lets the device's start-up delay
        // not matter.
        std::vector<Frame> played = Sounding(PlayOnce(MonoWav16(tone), c.pan, c.volume));
        expected = Sounding(expected);
        ASSERT_EQ(played.size(), expected.size());
        for (size_t i = 0; i < played.size(); ++i) {
            ASSERT_EQ(played[i].left, expected[i].left) << "frame " << i;
            ASSERT_EQ(played[i].right, expected[i].right) << "frame " << i;
        }
        // PlayOnce closed the sound object to read its file, so the next case must reopen it.
        ReleaseSoundObject();
        ASSERT_TRUE(CreateSoundObject());
    }
}

TEST_F(Playback, StereoKeepsItsChannels) {
    // The channels differ in period (10 and 7) and in sign, so a swap or a mix of the two would
    // show in the comparison.
    std::vector<int16_t> left = SquareWave(1000, 10000, 10), right = SquareWave(1000, -20000, 7);
    std::vector<int16_t> interleaved;
    for (size_t i = 0; i < left.size(); ++i) {
        interleaved.push_back(left[i]);
        interleaved.push_back(right[i]);
    }
    std::vector<Frame> played = Sounding(PlayOnce(Wav({FormatChunk(2, 22050, 4, 16), DataChunk16(interleaved)}), 0, 1));
    ASSERT_EQ(played.size(), left.size());
    for (size_t i = 0; i < played.size(); ++i) {
        ASSERT_EQ(played[i].left, left[i]) << "frame " << i;
        ASSERT_EQ(played[i].right, right[i]) << "frame " << i;
    }
}

TEST_F(Playback, EightBitAtHalfTheRatePlaysAtItsPitch) {
    // Unsigned 8-bit samples 228 and 28: +-100 steps, +-25600 in 16 bits.
    Bytes samples;
    // 1103 samples in half periods of 10, alternating between the two levels.
    for (int i = 0; i < 1103; ++i) samples.push_back((i / 10) % 2 == 0 ? 228 : 28);
    std::vector<Frame> played =
        Sounding(PlayOnce(Wav({FormatChunk(1, 11025, 1, 8), MakeChunk("data", samples)}), 0, 1));
    // Each 8-bit sample becomes two device frames.
    ASSERT_EQ(played.size(), 2 * samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        // Worked values: 228 becomes (100) × 256 = 25600, and 28 becomes -25600. Only the first
        // frame of each pair is compared.
        int16_t value = static_cast<int16_t>((samples[i] - 128) * 256);
        ASSERT_EQ(played[2 * i].left, value) << "sample " << i;
        ASSERT_EQ(played[2 * i].right, value) << "sample " << i;
    }
}

TEST_F(Playback, AFinishedSoundPlaysAgainFromTheStart) {
    std::vector<int16_t> tone = SquareWave(1500, 12000);
    WriteBytes("sound.wav", MonoWav16(tone));
    LoadSound("sound.wav", 0, 1);
    for (int i = 0; i < 2; ++i) {
        // Each play waits for silence first, so the single copy is free and answers handle 0
        // again.
        int32_t handle = PlaySound(0, 0, 1);
        ASSERT_EQ(handle, 0);
        WaitUntilSilent(handle);
    }
    std::vector<Frame> played = CloseAndReadDevice();
    size_t sounding = std::count_if(played.begin(), played.end(), [](const Frame& f) { return f.left != 0; });
    // Both plays are complete: 2 × 1500 = 3000 sounding frames.
    EXPECT_EQ(sounding, 2 * tone.size());
}

TEST_F(Playback, OverlappingSoundsSaturate) {
    WriteBytes("loud.wav", MonoWav16(std::vector<int16_t>(11025, 30000)));
    LoadSound("loud.wav", 0, 1);
    // The same file goes into a second slot, so both sounds play at once rather than rotating
    // copies of one slot.
    LoadSound("loud.wav", 1, 1);
    int32_t first = PlaySound(0, 0, 1), second = PlaySound(1, 0, 1);
    WaitUntilSilent(first);
    WaitUntilSilent(second);
    std::vector<Frame> played = CloseAndReadDevice();
    size_t clipped = std::count_if(played.begin(), played.end(), [](const Frame& f) { return f.left == 32767; });
    // 30000 + 30000 exceeds 32767 wherever the two overlap. The threshold of 5000 out of 11025
    // allows for the two starting a little apart.
    EXPECT_GT(clipped, 5000u);
    // Saturation holds at 32767. Wrapping around in 16 bits would turn 60000 into -5536, which
    // this check would catch.
    EXPECT_TRUE(std::none_of(played.begin(), played.end(), [](const Frame& f) { return f.left < 0 || f.right < 0; }));
}

}  // namespace
}  // namespace soundtest
