#include "platform/music_player.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

enum class Phase {
    kAtStart,  // stopped at the start
    kPlaying,
    kStopped,  // stopped part-way; Play resumes
    kEnded,    // played out; stays at the end
};

// The player whose music the mixer's one music stream holds, or none.
const MusicPlayer* streamOwner = nullptr;

}  // namespace

struct MusicPlayer::State {
    Mix_Music* music = nullptr;
    Phase phase = Phase::kAtStart;
    double knownLength = 0;
    double playedBefore = 0;  // time played before the current run of playing
    SteadyClock::time_point resumedAt;
    double endedAt = 0;  // the position reached when the piece played out
    int32_t volume = 1000;
};

MusicPlayer::MusicPlayer() : state_(std::make_unique<State>()) {}

MusicPlayer::~MusicPlayer() { Close(); }

bool MusicPlayer::Open(const std::string& path, std::string* error) {
    Close();
    // Mix_LoadMUS itself refuses when no device is open.
    state_->music = Mix_LoadMUS(path.c_str());
    if (state_->music == nullptr && error != nullptr) *error = Mix_GetError();
    return state_->music != nullptr;
}

void MusicPlayer::Close() {
    if (state_->music == nullptr) return;
    if (streamOwner == this) {
        Mix_HaltMusic();
        streamOwner = nullptr;
    }
    Mix_FreeMusic(state_->music);
    *state_ = State();
}

bool MusicPlayer::IsOpen() const { return state_->music != nullptr; }

bool MusicPlayer::IsMidi() const { return state_->music != nullptr && Mix_GetMusicType(state_->music) == MUS_MID; }

void MusicPlayer::SetKnownLength(double milliseconds) {
    state_->knownLength = std::isfinite(milliseconds) && milliseconds > 0 ? milliseconds : 0;
}

double MusicPlayer::Length() const {
    if (state_->music == nullptr) return 0;
    double seconds = Mix_MusicDuration(state_->music);
    if (seconds > 0) return seconds * 1000;
    return state_->knownLength;
}

double MusicPlayer::ClockPosition() const {
    double played = state_->playedBefore;
    if (state_->phase == Phase::kPlaying)
        played += std::chrono::duration<double, std::milli>(SteadyClock::now() - state_->resumedAt).count();
    return played;
}

// Notices a piece that has played out: the mixer let go of it, another player took the
// stream, or (for a piece timed by the own clock) its known length has passed.
void MusicPlayer::Refresh() {
    State& state = *state_;
    if (state.phase != Phase::kPlaying && state.phase != Phase::kStopped) return;
    bool ended = streamOwner != this || Mix_PlayingMusic() == 0;
    double length = Length();
    if (!ended && state.phase == Phase::kPlaying && length > 0 && Mix_GetMusicPosition(state.music) < 0 &&
        ClockPosition() >= length) {
        // FluidSynth keeps its voices ringing for a while after the last event; the
        // piece itself is over.
        Mix_HaltMusic();
        ended = true;
    }
    if (!ended) return;
    state.endedAt = length > 0 ? length : ClockPosition();
    state.phase = Phase::kEnded;
    if (streamOwner == this) streamOwner = nullptr;
}

double MusicPlayer::Position() {
    Refresh();
    switch (state_->phase) {
        case Phase::kAtStart: return 0;
        case Phase::kEnded: return state_->endedAt;
        case Phase::kPlaying:
        case Phase::kStopped: break;
    }
    // Some decoders report how far they have read rather than what has been heard (the
    // WAV decoder reads a whole short file at once); neither runs behind the time played.
    double position = ClockPosition();
    double seconds = Mix_GetMusicPosition(state_->music);
    if (seconds >= 0) position = std::min(position, seconds * 1000);
    double length = Length();
    return length > 0 ? std::min(position, length) : position;
}

double MusicPlayer::End() {
    if (state_->music == nullptr) return 0;
    double length = Length();
    if (length > 0) return length;
    Refresh();
    return state_->phase == Phase::kEnded ? state_->endedAt : std::numeric_limits<double>::infinity();
}

void MusicPlayer::Play() {
    State& state = *state_;
    if (state.music == nullptr) return;
    Refresh();
    switch (state.phase) {
        case Phase::kAtStart:
            Mix_VolumeMusic(static_cast<int>(std::lround(state.volume * MIX_MAX_VOLUME / 1000.0)));
            if (Mix_PlayMusic(state.music, 1) != 0) return;
            // A stream paused by another player stays paused through a new start.
            Mix_ResumeMusic();
            streamOwner = this;
            state.playedBefore = 0;
            break;
        case Phase::kStopped:
            Mix_ResumeMusic();
            break;
        case Phase::kPlaying:
        case Phase::kEnded: return;
    }
    state.resumedAt = SteadyClock::now();
    state.phase = Phase::kPlaying;
}

void MusicPlayer::Stop() {
    State& state = *state_;
    Refresh();
    if (state.phase != Phase::kPlaying) return;
    state.playedBefore = ClockPosition();
    Mix_PauseMusic();
    state.phase = Phase::kStopped;
}

void MusicPlayer::SeekToStart() {
    State& state = *state_;
    if (state.music == nullptr) return;
    if (streamOwner == this) {
        Mix_HaltMusic();
        streamOwner = nullptr;
    }
    state.phase = Phase::kAtStart;
    state.playedBefore = 0;
    state.endedAt = 0;
}

void MusicPlayer::SetVolume(int32_t level) {
    state_->volume = std::clamp(level, 0, 1000);
    if (streamOwner == this)
        Mix_VolumeMusic(static_cast<int>(std::lround(state_->volume * MIX_MAX_VOLUME / 1000.0)));
}

int32_t MusicPlayer::Volume() const { return state_->volume; }

}  // namespace platform
