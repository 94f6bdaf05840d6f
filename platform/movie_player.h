// Movies decoded with the FFmpeg libraries: the picture goes into an OpenGL texture
// drawn into the game window, the sound track into the audio device beside the sound
// buffers and the music. Times are in milliseconds from the start of the movie.
//
// The movie's clock is the wall clock while it plays. Pictures are decoded on the
// calling thread by Update, which shows the latest picture that is due; the sound track
// is decoded ahead into a queue the audio thread takes from, and that thread keeps the
// sound within 100 ms of the clock, dropping what is late and waiting with what is early.
// Calls belong to the main thread, with the window's OpenGL context current.
#pragma once

#include <memory>
#include <string>

namespace platform {

class AudioDevice;
class Window;

class MoviePlayer {
public:
    MoviePlayer();
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    // Opens a movie file to be shown in window and heard through audio (none: silent);
    // false when the file has neither a picture nor a sound track that can be decoded.
    bool Open(const std::string& path, Window& window, AudioDevice* audio);
    void Close();
    bool IsOpen() const;

    double Start() const;
    double Length() const;
    double Position() const;
    // The size of the movie's pictures; 0 x 0 for a movie without pictures.
    void SourceSize(int& width, int& height) const;
    // Where the pictures are drawn, in pixels of the window's client area from its
    // top-left corner; the rest of the window is black while the movie shows. Until
    // this is set, the pictures fill the client area.
    void SetDestination(int x, int y, int width, int height);

    // Starts or resumes the clock; false when nothing is open.
    bool Play();
    // Stops the clock; the position stays.
    void Stop();
    // Back to the first picture, stopped.
    void SeekToStart();
    // Decodes what the clock has reached and shows the latest picture that is due.
    void Update();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
