// The audio device and its static sound buffers.
//
// One device for the program, opened through SDL2_mixer so that music can share it:
// 22050 Hz, 16-bit, stereo. The mixer's post-mix hook adds the playing sound buffers
// into the device stream after the mixer's own sources, with exact gains (see
// AudioDevice::SetVolume and SetPan) and linear resampling from each buffer's rate.
//
// A static buffer holds PCM exactly as a WAV file gives it (8-bit unsigned or 16-bit
// signed, one or two channels, any block alignment that holds a frame). Duplicates
// share their original's memory and have their own position, playing flag, volume and
// pan. A buffer plays once from its position; reaching the end stops it and moves the
// position back to the start. Stop keeps the position; Rewind moves it to the start.
//
// The mixing runs on the audio thread; every call here takes the device's lock, so
// the calls belong to one thread (the main thread) and may overlap the mixing.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// The layout of PCM data.
struct PcmFormat {
    int32_t channels = 0;          // 1 or 2
    int32_t samplesPerSecond = 0;  // frames per second
    int32_t blockAlign = 0;        // bytes from one frame to the next
    int32_t bitsPerSample = 0;     // 8 (unsigned) or 16 (signed, little-endian)
};

// Whether a buffer can be made in this format: 1 or 2 channels, 8 or 16 bits, a rate
// of 100..200000 frames per second, and a block alignment that holds one frame.
bool IsPlayablePcmFormat(const PcmFormat& format);

class AudioBuffer;

// A source that streams into the device beside the static buffers (a movie's sound
// track). MixInto runs on the device's audio thread and adds its samples into stream,
// saturating.
class AudioStream {
public:
    virtual ~AudioStream() = default;
    virtual void MixInto(int16_t* stream, int32_t frames, int32_t channels, int32_t samplesPerSecond) = 0;
};

class AudioDevice {
public:
    static constexpr int32_t kSamplesPerSecond = 22050;
    static constexpr int32_t kChannels = 2;
    static constexpr int32_t kBufferFrames = 512;

    AudioDevice();
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Opens the device; false when there is none (or another device is open).
    bool Open();
    // Releases every buffer and closes the device.
    void Close();
    bool IsOpen() const;

    // A new buffer holding pcm (its whole frames play); nullptr when the device is not
    // open, the format is not playable or pcm holds no whole frame.
    AudioBuffer* CreateStaticBuffer(const PcmFormat& format, std::vector<uint8_t> pcm);
    // A new buffer sharing original's memory, stopped at the start, at full volume and
    // centred; nullptr when original is nullptr.
    AudioBuffer* DuplicateBuffer(const AudioBuffer* original);
    // Stops and frees a buffer of this device; nullptr does nothing.
    void ReleaseBuffer(AudioBuffer* buffer);

    void Play(AudioBuffer* buffer);
    void Stop(AudioBuffer* buffer);
    void Rewind(AudioBuffer* buffer);
    bool IsPlaying(const AudioBuffer* buffer) const;
    // Volume in hundredths of a decibel, -10000..0 (clamped): a gain of 10^(volume/2000).
    void SetVolume(AudioBuffer* buffer, int32_t volume);
    // Pan in hundredths of a decibel, -10000 (left) .. 10000 (right) (clamped): the other
    // side is attenuated by |pan| hundredths of a decibel.
    void SetPan(AudioBuffer* buffer, int32_t pan);

    // The buffers' share of the mix: adds every playing buffer into stream, interleaved
    // signed 16-bit frames of the given channel count at the given rate, saturating.
    // Called by the device's audio thread.
    void MixInto(int16_t* stream, int32_t frames, int32_t channels, int32_t samplesPerSecond);

    // Streaming: at most one stream is mixed after the buffers. Attaching nullptr detaches;
    // once that returns the stream is no longer called and may be destroyed.
    void AttachStream(AudioStream* stream);
    void MixStreamInto(int16_t* stream, int32_t frames, int32_t channels, int32_t samplesPerSecond);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
