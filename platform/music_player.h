// Music on the audio device's music stream (SDL2_mixer): WAV, OGG, MP3, FLAC, and MIDI
// through FluidSynth where a sound font is installed. Times are in milliseconds.
//
// A player behaves like a media-control device: Stop keeps the position and Play
// resumes from it; SeekToStart leaves the player stopped at the start; a piece that has
// played out stays at its end until it is sought back. The mixer has one music stream,
// so a player that starts takes it over from any other.
//
// Where the decoder cannot tell the length or the position (MIDI), the player keeps
// its own clock of the time played, and a length found another way can be given to it.
// Calls belong to the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class MusicPlayer {
public:
    MusicPlayer();
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // Opens a music file on the open audio device; false when there is no device or the
    // file cannot be decoded (with the decoder's reason in error when one is given). A
    // player that did not open plays nothing.
    bool Open(const std::string& path, std::string* error = nullptr);
    // Stops the music and frees it.
    void Close();
    bool IsOpen() const;
    // Whether the open file is MIDI music.
    bool IsMidi() const;

    // The length for a piece whose decoder cannot tell it (ignored when it can).
    void SetKnownLength(double milliseconds);
    // The length; 0 when unknown.
    double Length() const;
    double Position();
    // The position the piece ends at: its length when known; when not, where it ended
    // once it has played out, and until then a position never reached.
    double End();

    void Play();
    void Stop();
    void SeekToStart();
    // Volume in thousandths of full volume, 0..1000 (clamped).
    void SetVolume(int32_t level);
    // The last volume set (1000 until one is set).
    int32_t Volume() const;

private:
    struct State;
    std::unique_ptr<State> state_;
    void Refresh();
    double ClockPosition() const;
};

}  // namespace platform
