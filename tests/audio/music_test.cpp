// Music played through SDL's disk audio driver and read back: every format, the volume
// messages, looping by the frame end, rewinding, missing, broken and packed files.
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include "audio/music.h"
#include "music_test_support.h"
#include "platform/music_player.h"
#include "program/lifecycle.h"

namespace musictest {
namespace {

class Music : public EngineTest {
protected:
    // Every test in this suite gets its own folder, a 320 by 240 window, input devices, media
    // resolvers and a sound object on the disk audio driver.
    void SetUp() override { OpenEngine(320, 240); }
};

TEST_F(Music, EveryFormatPlaysForItsLength) {
    struct Case {
        const char* file;
        double length;
    } cases[] = {
        {"tone.wav", 500}, {"tone.mp3", 500}, {"tone.flac", 500}, {"tone2s.ogg", 2000}, {"tone.mid", 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case needs a fresh device file, because CloseAndReadDevice at the end of the
        // previous case released the sound object.
        OpenSound();
        PlayMusic(Fixture(c.file).c_str(), 0);
        ASSERT_NE(musicState.player, nullptr);
        // The length is allowed to be 80 ms off in either direction. For tone.wav, anything from
        // 420 to 580 passes.
        EXPECT_NEAR(musicState.player->Length(), c.length, 80);
        EXPECT_EQ(musicState.loopEnd, 0);
        EXPECT_EQ(MusicPlaying(), 1);
        // The wait grows with the piece: 3 s plus its length in seconds. For tone2s.ogg that is 5
        // s.
        EXPECT_TRUE(Eventually([] { return MusicPlaying() == 0; }, 3 + c.length / 1000));
        EXPECT_EQ(musicState.player->Position(), musicState.player->End());
        std::vector<Frame> frames = CloseAndReadDevice();
        // At least two thirds of the piece reached the device (it starts a block late).
        EXPECT_GT(CountSounding(frames), c.length * 22.05 * 2 / 3);
    }
}

TEST_F(Music, VolumeIsSentOnlyWhenItChangesAndEveryPieceStartsAtFullVolume) {
    // This is set before any piece plays, and the next PlayMusic must discard it.
    SetMusicVolume(0.3);
    PlayMusic(Fixture("tone2s.ogg").c_str(), 1);
    ASSERT_NE(musicState.player, nullptr);
    EXPECT_EQ(musicState.volume, 1);
    // The player's volume is in thousandths: 1.0 becomes 1000 and 0.5 becomes 500.
    // Mix_VolumeMusic(-1) only reads the mixer's current volume.
    EXPECT_EQ(musicState.player->Volume(), 1000);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME);

    SetMusicVolume(0.5);
    EXPECT_EQ(musicState.player->Volume(), 500);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
    // The player's volume changed behind the command's back: the same value again sends
    // nothing, a new one does.
    musicState.player->SetVolume(1000);
    // musicState.volume still holds 0.5, so the command is compared with that value and not with
    // the player's 1000, which stays.
    SetMusicVolume(0.5);
    EXPECT_EQ(musicState.player->Volume(), 1000);
    SetMusicVolume(0.25);
    EXPECT_EQ(musicState.player->Volume(), 250);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 4);

    // The last setting was 0.25, yet a new piece starts again at 1, 1000 and MIX_MAX_VOLUME.
    PlayMusic(Fixture("tone.wav").c_str(), 0);
    ASSERT_NE(musicState.player, nullptr);
    EXPECT_EQ(musicState.volume, 1);
    EXPECT_EQ(musicState.player->Volume(), 1000);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME);
}

TEST_F(Music, HalfVolumeHalvesTheSamples) {
    PlayMusic(Fixture("tone2s.ogg").c_str(), 0);
    SetMusicVolume(0.5);
    Pause(600);
    std::vector<Frame> half = CloseAndReadDevice();
    OpenSound();
    PlayMusic(Fixture("tone2s.ogg").c_str(), 0);
    Pause(600);
    std::vector<Frame> full = CloseAndReadDevice();
    // Peak of the left channel, counted from the first non-silent frame plus 4096.
    auto peak = [](const std::vector<Frame>& frames) {
        size_t first = 0;
        while (first < frames.size() && frames[first].left == 0) ++first;
        int value = 0;
        // Past the first blocks, which may have been mixed before the volume was set.
        for (size_t i = first + 4096; i < frames.size(); ++i)
            value = std::max(value, std::abs(static_cast<int>(frames[i].left)));
        return value;
    };
    // A loud reference keeps the comparison from passing with two silent recordings.
    ASSERT_GT(peak(full), 2000);
    // The tolerance is 3% of the full peak. With a full peak of 20000, the half peak must lie
    // between 9400 and 10600.
    EXPECT_NEAR(peak(half), peak(full) / 2.0, peak(full) * 0.03);
}

TEST_F(Music, ALoopingPieceRestartsAtTheFirstFrameAfterItsLength) {
    PlayMusic(Fixture("tone2s.ogg").c_str(), 1);
    ASSERT_NE(musicState.player, nullptr);
    double length = musicState.player->Length();
    ASSERT_NEAR(length, 2000, 1);
    // loopEnd is the time at which the piece is due to restart. The restart time is recovered
    // below as loopEnd minus the length.
    double firstEnd = musicState.loopEnd;
    double previousFrameStart = -1, restart = -1;
    // Frames are drawn until loopEnd moves, which marks the restart, or 1000 frames have passed.
    for (int frame = 0; frame < 1000 && restart < 0; ++frame) {
        double frameStart = GetMilliseconds();
        ShowScreen();
        ASSERT_EQ(MusicPlaying(), 1);
        if (musicState.loopEnd != firstEnd) {
            restart = musicState.loopEnd - length;
            // The restart time must fall within the frame that noticed the change, at or after
            // that frame's start.
            EXPECT_GE(restart, frameStart);
        } else {
            previousFrameStart = frameStart;
        }
    }
    ASSERT_GE(restart, 0) << "the piece never restarted";
    EXPECT_GE(restart, firstEnd) << "restarted before its length had passed";
    // Together with the check above, this shows the restart came on the first frame that started
    // at or after the end.
    EXPECT_LT(previousFrameStart, firstEnd) << "a whole frame began after the end without restarting";
    EXPECT_LT(musicState.player->Position(), 500);
    EXPECT_EQ(Mix_PlayingMusic(), 1);

    // Without frames nothing restarts it: the piece plays out and waits, still counted
    // as playing.
    double secondEnd = musicState.loopEnd;
    // With no ShowScreen the mixer plays to End and stops (Mix_PlayingMusic 0), while MusicPlaying
    // still answers 1.
    ASSERT_TRUE(Eventually([] { return musicState.player->Position() >= musicState.player->End(); }, 5));
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_EQ(MusicPlaying(), 1);
    ASSERT_TRUE(Eventually([&] { return GetMilliseconds() >= secondEnd; }, 5));
    EXPECT_EQ(musicState.loopEnd, secondEnd);
    EXPECT_EQ(MusicPlaying(), 1);
    // A single frame after the due time is enough to restart the piece and push loopEnd forward.
    ShowScreen();
    EXPECT_GT(musicState.loopEnd, secondEnd);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    EXPECT_LT(musicState.player->Position(), 500);
}

TEST_F(Music, TheWaitsKeepTheLoopGoing) {
    PlayMusic(Fixture("tone.wav").c_str(), 1);
    double firstEnd = musicState.loopEnd;
    // The test waits until 50 ms past the due time without drawing, so that only RunIdleStep can
    // be the thing that restarts the piece.
    ASSERT_TRUE(Eventually([] { return GetMilliseconds() >= musicState.loopEnd + 50; }, 3));
    RunIdleStep();
    EXPECT_GT(musicState.loopEnd, firstEnd);
}

TEST_F(Music, RewindStopsAtTheStartAndStopCloses) {
    PlayMusic(Fixture("tone2s.ogg").c_str(), 0);
    ASSERT_TRUE(Eventually([] { return musicState.player->Position() > 200; }, 3));
    RewindMusic();
    EXPECT_EQ(musicState.player->Position(), 0);
    // Rewinding halts the mixer at position 0 but keeps the player.
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_EQ(MusicPlaying(), 1) << "stopped at the start is below the end";
    StopMusic();
    EXPECT_EQ(musicState.player, nullptr);
    // A volume of -1 after StopMusic means no volume has been sent, so the next SetMusicVolume
    // always differs from it.
    EXPECT_EQ(musicState.volume, -1);
    EXPECT_EQ(MusicPlaying(), 0);
    // With no player, rewinding must not bring MusicPlaying back.
    RewindMusic();
    EXPECT_EQ(MusicPlaying(), 0);
}

TEST_F(Music, AMissingFilePlaysNothingAndTheOldMusicStaysStopped) {
    PlayMusic(Fixture("tone2s.ogg").c_str(), 1);
    ASSERT_EQ(Mix_PlayingMusic(), 1);
    testing::internal::CaptureStderr();
    PlayMusic("no-such-music.ogg", 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "PlayMusic: no-such-music.ogg: file not found\n");
    EXPECT_EQ(musicState.player, nullptr);
    EXPECT_EQ(musicState.loopEnd, 0);
    EXPECT_EQ(MusicPlaying(), 0);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    // A frame must not restart the old piece, since loopEnd is 0.
    ShowScreen();
    EXPECT_EQ(Mix_PlayingMusic(), 0);

    OpenSound();
    PlayMusic("no-such-music.ogg", 0);
    Pause(400);
    std::vector<Frame> frames = CloseAndReadDevice();
    // Frames were written, so the silence counted below is real and not an empty file.
    ASSERT_GT(frames.size(), 0u);
    EXPECT_EQ(CountSounding(frames), 0u);
}

TEST_F(Music, AFileThatCannotBeDecodedGetsAPlayerThatPlaysNothing) {
    std::ofstream(folder() / "broken.ogg") << "OggS but not really a stream";
    testing::internal::CaptureStderr();
    PlayMusic("broken.ogg", 0);
    const std::string said = testing::internal::GetCapturedStderr();
    // An rfind at position 0 checks only that the message starts with this prefix.
    EXPECT_EQ(said.rfind("PlayMusic: broken.ogg: ", 0), 0u) << said;
    EXPECT_GT(said.size(), std::string("PlayMusic: broken.ogg: \n").size()) << "the decoder's reason";
    ASSERT_NE(musicState.player, nullptr);
    EXPECT_FALSE(musicState.player->IsOpen());
    EXPECT_EQ(MusicPlaying(), 0);
    // The second PlayMusic loops the same undecodable file.
    PlayMusic("broken.ogg", 1);
    EXPECT_EQ(MusicPlaying(), 1) << "a looping piece counts as playing, whether it sounds or not";
    Pause(300);
    std::vector<Frame> frames = CloseAndReadDevice();
    EXPECT_EQ(CountSounding(frames), 0u);
}

TEST_F(Music, PackedMusicPlaysFromATemporaryFile) {
    std::ifstream in(Fixture("tone.wav"), std::ios::binary);
    std::vector<uint8_t> tone((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Unrelated bytes come first, so the pack is read from after the carrier's own data.
    std::vector<uint8_t> carrier(100, 0x5A);
    std::string error;
    ASSERT_TRUE(AppendMediaPack(carrier, {{"packed.wav", tone}}, false, error)) << error;
    fs::path carrierPath = folder() / "carrier.bin";
    std::ofstream(carrierPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(carrier.data()), static_cast<std::streamsize>(carrier.size()));
    ResetMediaResolvers(carrierPath.string());

    PlayMusic("Media/packed.wav", 0);
    ASSERT_NE(musicState.player, nullptr);
    EXPECT_TRUE(musicState.player->IsOpen());
    // The name that was played differs from the pack path and exists on disk, so the piece was
    // played from a file extracted out of the pack.
    std::string played = musicState.name.c_str();
    EXPECT_NE(played, "Media/packed.wav");
    EXPECT_TRUE(fs::exists(played));
    EXPECT_TRUE(Eventually([] { return MusicPlaying() == 0; }, 3));
    std::vector<Frame> frames = CloseAndReadDevice();
    EXPECT_GT(CountSounding(frames), 500 * 22.05 * 2 / 3);
}

}  // namespace
}  // namespace musictest
