/*
 * Mixes static PCM buffers and one optional stream into SDL2_mixer's output through its post-mix
 * hook. Open starts SDL audio and the mixer, records the rate and channel count the mixer settled
 * on, and installs PostMix. On the audio thread, PostMix calls MixInto for the buffers and then
 * MixStreamInto for the attached stream. Buffers live in State::buffers, owned by unique_ptr.
 * Every call that reads or changes a buffer takes State::lock, the lock MixInto holds while it
 * advances positions, and the stream has its own lock so attaching waits only on stream mixing.
 */
#include "platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace platform {

class AudioBuffer {
public:
    std::shared_ptr<const std::vector<uint8_t>> pcm;  // shared with duplicates
    PcmFormat format;
    // Whole frames in pcm; MixInto stops the buffer once the integer part of position reaches this
    // count.
    int64_t frameCount = 0;
    // In frames of the buffer, 32 fractional bits, so resampling keeps exact time.
    uint64_t position = 0;
    bool playing = false;
    float leftGain = 1;
    float rightGain = 1;
    // volume and pan are in hundredths of a decibel; MixInto never reads them, only the leftGain
    // and rightGain that UpdateGains derives from them.
    int32_t volume = 0;
    int32_t pan = 0;
    // Lets the device reject buffers that belong to another device.
    const AudioDevice* owner = nullptr;
    size_t index = 0;  // place in the device's list, for removal in constant time

    // Converts hundredths of a decibel to linear gain: volume -2000 gives 10^-1 = 0.1. Positive
    // pan attenuates only the left side and negative pan only the right, so volume -2000 with pan
    // 1000 gives left 0.1 × 10^-0.5 ≈ 0.032 and right 0.1.
    void UpdateGains() {
        double gain = std::pow(10.0, volume / 2000.0);
        leftGain = static_cast<float>(pan > 0 ? gain * std::pow(10.0, -pan / 2000.0) : gain);
        rightGain = static_cast<float>(pan < 0 ? gain * std::pow(10.0, pan / 2000.0) : gain);
    }

    // The frame's two channels as signed 16-bit values (a mono frame on both).
    void Frame(int64_t frame, float& left, float& right) const {
        // MixInto only asks for frames below frameCount, so the read stays within pcm's whole
        // frames.
        const uint8_t* bytes = pcm->data() + frame * format.blockAlign;
        if (format.bitsPerSample == 8) {
            // 8-bit samples are unsigned around 128; shifting and scaling puts them on the 16-bit
            // range, so 255 becomes 32512 and 0 becomes -32768.
            left = static_cast<float>((bytes[0] - 128) * 256);
            right = format.channels == 2 ? static_cast<float>((bytes[1] - 128) * 256) : left;
        } else {
            // Little-endian bytes assembled and cast to int16_t for the sign: bytes 0x00 0x80 give
            // -32768.
            left = static_cast<float>(static_cast<int16_t>(bytes[0] | bytes[1] << 8));
            right = format.channels == 2 ? static_cast<float>(static_cast<int16_t>(bytes[2] | bytes[3] << 8)) : left;
        }
    }
};

struct AudioDevice::State {
    // mutable so the const IsPlaying can lock it.
    mutable std::mutex lock;
    bool open = false;
    int32_t deviceRate = 0;
    int32_t deviceChannels = 0;
    std::vector<std::unique_ptr<AudioBuffer>> buffers;
    std::vector<float> mix;  // the buffers' sum for one callback, two channels
    // The attached stream has a lock of its own so that a stream's work never holds up
    // the buffer calls of the main thread.
    std::mutex streamLock;
    AudioStream* stream = nullptr;
};

namespace {

// SDL2_mixer has one device per process; this is the object that feeds it.
AudioDevice* openDevice = nullptr;

// SDL2_mixer calls this on its audio thread with output it has already mixed; length is in bytes
// of 16-bit samples, so 2048 bytes in stereo are 512 frames. The spec is queried on each call, and
// buffers are added before the stream.
void SDLCALL PostMix(void* device, Uint8* stream, int length) {
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0 || channels <= 0) return;
    int32_t frames = length / (2 * channels);
    static_cast<AudioDevice*>(device)->MixInto(reinterpret_cast<int16_t*>(stream), frames, channels, frequency);
    static_cast<AudioDevice*>(device)->MixStreamInto(reinterpret_cast<int16_t*>(stream), frames, channels, frequency);
}

// Clamps a sum of samples to the 16-bit range: 30000 + 10000 gives 32767.
int16_t Saturate(int32_t value) { return static_cast<int16_t>(std::clamp(value, -32768, 32767)); }

}  // namespace

// blockAlign may exceed the frame size but not fall short of it: stereo 16-bit needs at least 4
// bytes.
bool IsPlayablePcmFormat(const PcmFormat& format) {
    if (format.channels < 1 || format.channels > 2) return false;
    if (format.bitsPerSample != 8 && format.bitsPerSample != 16) return false;
    if (format.samplesPerSecond < 100 || format.samplesPerSecond > 200000) return false;
    return format.blockAlign >= format.channels * format.bitsPerSample / 8;
}

AudioDevice::AudioDevice() : state_(std::make_unique<State>()) {}

AudioDevice::~AudioDevice() { Close(); }

bool AudioDevice::Open() {
    // openDevice allows one open device per process, since the mixer itself is single.
    if (state_->open || openDevice != nullptr) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // Each failure path undoes the earlier steps in reverse order.
    if (Mix_OpenAudio(kSamplesPerSecond, AUDIO_S16LSB, kChannels, kBufferFrames) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    // The mixer may take another rate or channel count from the device; the format it
    // keeps, converting where the device needs it.
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0 || format != AUDIO_S16LSB || channels < 1 ||
        frequency <= 0) {
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        state_->open = true;
        state_->deviceRate = frequency;
        state_->deviceChannels = channels;
        // Sized for the requested buffer; MixInto resizes it whenever a callback asks for a
        // different frame count.
        state_->mix.assign(static_cast<size_t>(kBufferFrames) * 2, 0.0f);
    }
    openDevice = this;
    // The hook goes in last, after State is filled, so the first callback sees an open device and
    // its rate.
    Mix_SetPostMix(PostMix, this);
    return true;
}

void AudioDevice::Close() {
    if (!state_->open) return;
    // Removing the hook waits for a running callback, so nothing mixes from here on.
    Mix_SetPostMix(nullptr, nullptr);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::lock_guard<std::mutex> guard(state_->lock);
    // Every AudioBuffer pointer handed out by this device is freed here.
    state_->buffers.clear();
    state_->open = false;
    openDevice = nullptr;
}

bool AudioDevice::IsOpen() const { return state_->open; }

AudioBuffer* AudioDevice::CreateStaticBuffer(const PcmFormat& format, std::vector<uint8_t> pcm) {
    if (!state_->open || !IsPlayablePcmFormat(format)) return nullptr;
    // Trailing bytes short of a whole frame are dropped: 10 bytes with blockAlign 4 give 2 frames.
    int64_t frames = static_cast<int64_t>(pcm.size()) / format.blockAlign;
    if (frames == 0) return nullptr;
    auto buffer = std::make_unique<AudioBuffer>();
    buffer->pcm = std::make_shared<const std::vector<uint8_t>>(std::move(pcm));
    buffer->format = format;
    buffer->frameCount = frames;
    buffer->owner = this;
    std::lock_guard<std::mutex> guard(state_->lock);
    // The index is taken under the lock as the slot push_back will fill, so it matches the vector
    // position.
    buffer->index = state_->buffers.size();
    state_->buffers.push_back(std::move(buffer));
    return state_->buffers.back().get();
}

AudioBuffer* AudioDevice::DuplicateBuffer(const AudioBuffer* original) {
    // The copy shares pcm through the shared_ptr and starts with the default position, playing
    // flag, volume and pan.
    if (original == nullptr || original->owner != this) return nullptr;
    auto buffer = std::make_unique<AudioBuffer>();
    buffer->pcm = original->pcm;
    buffer->format = original->format;
    buffer->frameCount = original->frameCount;
    buffer->owner = this;
    std::lock_guard<std::mutex> guard(state_->lock);
    buffer->index = state_->buffers.size();
    state_->buffers.push_back(std::move(buffer));
    return state_->buffers.back().get();
}

void AudioDevice::ReleaseBuffer(AudioBuffer* buffer) {
    if (buffer == nullptr || buffer->owner != this) return;
    // Declared before the guard, so it is destroyed after the guard unlocks and the buffer is
    // freed outside the lock.
    std::unique_ptr<AudioBuffer> released;
    std::lock_guard<std::mutex> guard(state_->lock);
    auto& buffers = state_->buffers;
    size_t index = buffer->index;
    // Does nothing when the recorded slot does not hold this buffer.
    if (index >= buffers.size() || buffers[index].get() != buffer) return;
    released = std::move(buffers[index]);
    // Constant-time removal: the last buffer moves into the freed slot and its index is updated.
    if (index + 1 != buffers.size()) {
        buffers[index] = std::move(buffers.back());
        buffers[index]->index = index;
    }
    buffers.pop_back();
}

// Play, Stop, Rewind and IsPlaying lock because MixInto reads and changes playing and position on
// the audio thread.
void AudioDevice::Play(AudioBuffer* buffer) {
    if (buffer == nullptr) return;
    std::lock_guard<std::mutex> guard(state_->lock);
    buffer->playing = true;
}

void AudioDevice::Stop(AudioBuffer* buffer) {
    if (buffer == nullptr) return;
    std::lock_guard<std::mutex> guard(state_->lock);
    buffer->playing = false;
}

void AudioDevice::Rewind(AudioBuffer* buffer) {
    if (buffer == nullptr) return;
    std::lock_guard<std::mutex> guard(state_->lock);
    buffer->position = 0;
}

bool AudioDevice::IsPlaying(const AudioBuffer* buffer) const {
    if (buffer == nullptr) return false;
    std::lock_guard<std::mutex> guard(state_->lock);
    return buffer->playing;
}

void AudioDevice::SetVolume(AudioBuffer* buffer, int32_t volume) {
    if (buffer == nullptr) return;
    std::lock_guard<std::mutex> guard(state_->lock);
    // -10000 is 100 dB down, a gain of 10^-5; positive values are cut to full gain.
    buffer->volume = std::clamp(volume, -10000, 0);
    buffer->UpdateGains();
}

void AudioDevice::SetPan(AudioBuffer* buffer, int32_t pan) {
    if (buffer == nullptr) return;
    std::lock_guard<std::mutex> guard(state_->lock);
    buffer->pan = std::clamp(pan, -10000, 10000);
    buffer->UpdateGains();
}

void AudioDevice::MixInto(int16_t* stream, int32_t frames, int32_t channels, int32_t samplesPerSecond) {
    if (frames <= 0 || channels <= 0 || samplesPerSecond <= 0) return;
    std::lock_guard<std::mutex> guard(state_->lock);
    std::vector<float>& mix = state_->mix;
    bool mixed = false;
    for (const auto& owned : state_->buffers) {
        AudioBuffer& buffer = *owned;
        if (!buffer.playing) continue;
        if (!mixed) {
            // mix is cleared only when some buffer plays; with none playing, the stream is left as
            // the mixer wrote it.
            mix.assign(static_cast<size_t>(frames) * 2, 0.0f);
            mixed = true;
        }
        // Source frames per output frame in 32.32 fixed point: an 11025 Hz buffer on a 22050 Hz
        // device steps 2^31, half a frame, so every other output frame lies halfway between two
        // source frames.
        uint64_t step = (static_cast<uint64_t>(buffer.format.samplesPerSecond) << 32) /
                        static_cast<uint64_t>(samplesPerSecond);
        uint64_t position = buffer.position;
        for (int32_t frame = 0; frame < frames; ++frame) {
            int64_t whole = static_cast<int64_t>(position >> 32);
            float fraction = static_cast<float>(position & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
            float left, right;
            buffer.Frame(whole, left, right);
            // The last frame has no successor and is used as it is.
            if (fraction != 0.0f && whole + 1 < buffer.frameCount) {
                float nextLeft, nextRight;
                buffer.Frame(whole + 1, nextLeft, nextRight);
                left += (nextLeft - left) * fraction;
                right += (nextRight - right) * fraction;
            }
            mix[2 * frame] += left * buffer.leftGain;
            mix[2 * frame + 1] += right * buffer.rightGain;
            position += step;
            // Reaching the end stops the buffer and rewinds it to 0 in the same callback; the
            // remaining output frames get nothing from it.
            if (static_cast<int64_t>(position >> 32) >= buffer.frameCount) {
                buffer.playing = false;
                position = 0;
                break;
            }
        }
        buffer.position = position;
    }
    if (!mixed) return;
    for (int32_t frame = 0; frame < frames; ++frame) {
        // lrint rounds to nearest, and the rounded sum is added to what the mixer already wrote.
        int32_t left = static_cast<int32_t>(std::lrint(mix[2 * frame]));
        int32_t right = static_cast<int32_t>(std::lrint(mix[2 * frame + 1]));
        int16_t* out = stream + static_cast<size_t>(frame) * channels;
        if (channels == 1) {
            // A mono device gets the average of both channels.
            out[0] = Saturate(out[0] + (left + right) / 2);
        } else {
            out[0] = Saturate(out[0] + left);
            out[1] = Saturate(out[1] + right);
        }
    }
}

// MixStreamInto holds streamLock through the whole of the stream's MixInto, so once this returns
// the earlier stream is no longer in use.
void AudioDevice::AttachStream(AudioStream* stream) {
    std::lock_guard<std::mutex> guard(state_->streamLock);
    state_->stream = stream;
}

void AudioDevice::MixStreamInto(int16_t* stream, int32_t frames, int32_t channels, int32_t samplesPerSecond) {
    if (frames <= 0 || channels <= 0 || samplesPerSecond <= 0) return;
    std::lock_guard<std::mutex> guard(state_->streamLock);
    if (state_->stream != nullptr) state_->stream->MixInto(stream, frames, channels, samplesPerSecond);
}

}  // namespace platform
