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

MusicState musicState;

namespace {

constexpr double kShortestLength = 500;

void CloseMusicPlayer() {
    if (musicState.player == nullptr) return;
    musicState.player->Stop();
    delete musicState.player;
    musicState.player = nullptr;
}

// The piece's length as looping uses it: never below 500 ms.
double LoopLength() { return std::max(musicState.player->Length(), kShortestLength); }

// MIDI decoders cannot tell a piece's length; the file itself can.
void FindMidiLength(platform::MusicPlayer& player, const std::string& path) {
    if (!player.IsMidi() || player.Length() > 0) return;
    std::vector<uint8_t> bytes;
    if (ReadWholeFile(path.c_str(), bytes)) player.SetKnownLength(MidiFileLength(bytes));
}

}  // namespace

void PlayMusic(const RtString& name, int32_t loop) {
    musicState.volume = -1;
    musicState.loopEnd = 0;
    CloseMusicPlayer();

    std::string resolved;
    if (ResolvePlaybackMediaName(name.c_str(), resolved) == 0) {
        ReportLoadFailure("PlayMusic", name.c_str(), "file not found");
        return;
    }
    musicState.name = resolved.c_str();

    // The mouse goes into its hidden mode while the player is made, and afterwards gets
    // back the mode it had.
    bool mouseState = audioHost.hideMouse != nullptr && audioHost.hideMouse();
    musicState.player = new platform::MusicPlayer();
    // A file that cannot be decoded still gets its player, which plays nothing.
    std::string error;
    if (musicState.player->Open(resolved, &error)) {
        FindMidiLength(*musicState.player, resolved);
    } else {
        ReportLoadFailure("PlayMusic", name.c_str(), error.empty() ? "the music cannot be decoded" : error);
    }
    double length = LoopLength();
    musicState.loopEnd = loop != 0 ? GetMilliseconds() + length : 0;
    musicState.player->SeekToStart();
    musicState.player->Play();
    if (audioHost.restoreMouse != nullptr) audioHost.restoreMouse(mouseState);

    SetMusicVolume(1);
    if (audioHost.musicStarted != nullptr) audioHost.musicStarted();
}

void KeepMusicLooping() {
    if (musicState.loopEnd <= 0 || musicState.player == nullptr) return;
    double now = GetMilliseconds();
    if (now < musicState.loopEnd) return;
    musicState.loopEnd = now + LoopLength();
    musicState.player->Play();
    musicState.player->SeekToStart();
    musicState.player->Play();
}

void StopMusic() {
    musicState.volume = -1.0;
    musicState.loopEnd = 0;
    CloseMusicPlayer();
}

void RewindMusic() {
    if (musicState.player != nullptr) musicState.player->SeekToStart();
}

void SetMusicVolume(double volume) {
    if (volume == musicState.volume) return;
    musicState.volume = volume;
    if (musicState.player == nullptr) return;
    // Not a number sends silence; the player clamps the rest to 0..1000.
    double level = std::round(volume * 1000);
    musicState.player->SetVolume(level >= 0 ? static_cast<int32_t>(std::min(level, 1000.0)) : 0);
}

int32_t MusicPlaying() {
    if (musicState.player == nullptr) return 0;
    if (musicState.loopEnd > 0) return 1;
    return musicState.player->Position() < musicState.player->End() ? 1 : 0;
}
