// PlayMovie: a movie shown over the program's window, scaled to fit and centred, until
// it ends or a new key press or click skips it. The program's own frames stop meanwhile,
// but the window's messages are handled and music keeps looping, so the program can
// still be closed.
#include <algorithm>
#include <string>

#include "audio/audio_host.h"
#include "audio/sound_device.h"
#include "files/media_pack.h"
#include "platform/movie_player.h"
#include "platform/window.h"
#include "quendar/music.h"
#include "runtime/error_log.h"

namespace {

constexpr int32_t kCannotPlay = 3;

// A character key newly pressed, or a mouse button held.
bool SkipRequested() { return audioHost.skipRequested != nullptr && audioHost.skipRequested(); }

void IdleStep() {
    if (audioHost.idleStep != nullptr) audioHost.idleStep();
}

// The largest size of the movie's proportions inside the client area, centred.
void FitIntoWindow(platform::MoviePlayer& movie, platform::Window& window) {
    int movieWidth = 0, movieHeight = 0, clientWidth = 0, clientHeight = 0;
    movie.SourceSize(movieWidth, movieHeight);
    window.ClientSize(clientWidth, clientHeight);
    if (movieWidth <= 0 || movieHeight <= 0 || clientWidth <= 0 || clientHeight <= 0) return;
    double scale = std::min(static_cast<double>(clientWidth) / movieWidth,
                            static_cast<double>(clientHeight) / movieHeight);
    int width = static_cast<int>(movieWidth * scale);
    int height = static_cast<int>(movieHeight * scale);
    movie.SetDestination((clientWidth - width) / 2, (clientHeight - height) / 2, width, height);
}

}  // namespace

int32_t PlayMovie(const RtString& name, int32_t loop) {
    std::string resolved;
    if (ResolvePlaybackMediaName(name.c_str(), resolved) == 0) {
        ReportLoadFailure("PlayMovie", name.c_str(), "file not found");
        return kCannotPlay;
    }
    platform::Window* window = audioHost.window != nullptr ? audioHost.window() : nullptr;
    if (window == nullptr || !window->IsOpen()) return kCannotPlay;
    platform::AudioDevice* audio = soundDevice != nullptr ? soundDevice->audio : nullptr;
    platform::MoviePlayer movie;
    if (!movie.Open(resolved, *window, audio)) {
        ReportLoadFailure("PlayMovie", name.c_str(), "neither a picture nor a sound track that can be decoded");
        return kCannotPlay;
    }
    double end = movie.Start() + movie.Length();
    FitIntoWindow(movie, *window);

    // The key press or click that started the movie does not end it.
    while (SkipRequested()) IdleStep();

    if (movie.Play()) {
        for (;;) {
            movie.Update();
            if (movie.Position() >= end) {
                if (loop == 0) break;
                movie.SeekToStart();
                movie.Play();
            }
            if (SkipRequested()) break;
            // Keeps the music looping and handles the window's messages: a close
            // request ends the program from in here.
            IdleStep();
        }
    }
    movie.Stop();
    movie.Close();
    return 0;
}
