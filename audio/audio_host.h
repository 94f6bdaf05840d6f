// What the sound, music and movie commands need of the rest of the engine, installed by
// the program at start-up. A hook left null does nothing: no window means a movie
// cannot play, and no idle step means a movie or wait only plays.
#pragma once

namespace platform {
class Window;
}

struct AudioHost {
    // The program's window, null while it has none.
    platform::Window* (*window)() = nullptr;
    // The mouse goes into its hidden mode while a music player is made; the answer is
    // handed back to restoreMouse afterwards.
    bool (*hideMouse)() = nullptr;
    void (*restoreMouse)(bool state) = nullptr;
    // True when a key was newly pressed or a mouse button is held: a movie is skipped.
    bool (*skipRequested)() = nullptr;
    // One idle step of a wait: keeps the music going and handles the window's messages.
    void (*idleStep)() = nullptr;
    // Starting music brings a paused program back to life.
    void (*musicStarted)() = nullptr;
};

extern AudioHost audioHost;
void SetAudioHost(const AudioHost& host);
