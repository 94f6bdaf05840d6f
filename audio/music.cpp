#include "audio/music.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/audio_host.h"
#include "files/file_stream.h"
#include "files/media_pack.h"
#include "audio/music_midi_length.h"
#include "platform/music_player.h"
#include "quendar/music.h"
#include "quendar/services.h"
#include "runtime/error_log.h"

platform::MusicPlayer* musicPlayer = nullptr;
double musicLoopEnd = 0;
double musicVolume = -1;
RtString musicName;

namespace {

constexpr double kShortestLength = 500;

void CloseMusicPlayer() {
    if (musicPlayer == nullptr) return;
    musicPlayer->Stop();
    delete musicPlayer;
    musicPlayer = nullptr;
}

// The piece's length as looping uses it: never below 500 ms.
double LoopLength() { return std::max(musicPlayer->Length(), kShortestLength); }

// MIDI decoders cannot tell a piece's length; the file itself can.
void FindMidiLength(platform::MusicPlayer& player, const std::string& path) {
    if (!player.IsMidi() || player.Length() > 0) return;
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(path.c_str(), bytes)) player.SetKnownLength(MidiFileLength(bytes));
}

}  // namespace

void PlayMusic(const RtString& name, int32_t loop) {
    musicVolume = -1;
    musicLoopEnd = 0;
    CloseMusicPlayer();

    std::string resolved;
    if (ResolvePlaybackMediaName(name.c_str(), resolved) == 0) {
        ReportLoadFailure("PlayMusic", name.c_str(), "file not found");
        return;
    }
    musicName = resolved.c_str();

    // The mouse goes into its hidden mode while the player is made, and afterwards gets
    // back the mode it had.
    bool mouseState = audioHost.hideMouse != nullptr && audioHost.hideMouse();
    musicPlayer = new platform::MusicPlayer();
    // A file that cannot be decoded still gets its player, which plays nothing.
    std::string error;
    if (musicPlayer->Open(resolved, &error)) {
        FindMidiLength(*musicPlayer, resolved);
    } else {
        ReportLoadFailure("PlayMusic", name.c_str(), error.empty() ? "the music cannot be decoded" : error);
    }
    double length = LoopLength();
    musicLoopEnd = loop != 0 ? GetMilliseconds() + length : 0;
    musicPlayer->SeekToStart();
    musicPlayer->Play();
    if (audioHost.restoreMouse != nullptr) audioHost.restoreMouse(mouseState);

    SetMusicVolume(1);
    if (audioHost.musicStarted != nullptr) audioHost.musicStarted();
}

void KeepMusicLooping() {
    if (musicLoopEnd <= 0 || musicPlayer == nullptr) return;
    double now = GetMilliseconds();
    if (now < musicLoopEnd) return;
    musicLoopEnd = now + LoopLength();
    musicPlayer->Play();
    musicPlayer->SeekToStart();
    musicPlayer->Play();
}

void StopMusic() {
    musicVolume = -1.0;
    musicLoopEnd = 0;
    CloseMusicPlayer();
}

void RewindMusic() {
    if (musicPlayer != nullptr) musicPlayer->SeekToStart();
}

void SetMusicVolume(double volume) {
    if (volume == musicVolume) return;
    musicVolume = volume;
    if (musicPlayer == nullptr) return;
    // Not a number sends silence; the player clamps the rest to 0..1000.
    double level = std::round(volume * 1000);
    musicPlayer->SetVolume(level >= 0 ? static_cast<int32_t>(std::min(level, 1000.0)) : 0);
}

int32_t MusicPlaying() {
    if (musicPlayer == nullptr) return 0;
    if (musicLoopEnd > 0) return 1;
    return musicPlayer->Position() < musicPlayer->End() ? 1 : 0;
}
