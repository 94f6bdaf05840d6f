/*
 * Plays a movie file with FFmpeg into the window's current OpenGL context and through the audio
 * device. Open opens the file, the best video and audio decoders, and finds the length. Each
 * Update reads packets until enough pictures and sound wait, then shows every picture whose time
 * has come and draws it as a textured quad with the program's GL state set aside. Decoded sound is
 * resampled to the device format and queued in a MovieSound, which the audio thread mixes against
 * its own copy of the MovieClock. Play, Stop and SeekToStart change the clock and then pass it to
 * the sound. All times are milliseconds from the movie's start.
 */
#include "platform/movie_player.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <SDL_mixer.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/audio.h"
#include "platform/window.h"

namespace platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Decoding stops once this many pictures wait, whatever the sound track needs, so a
// movie whose streams are badly interleaved cannot fill the memory.
constexpr size_t kMostWaitingPictures = 32;
// How far ahead of the clock the sound track is decoded.
constexpr double kSoundAhead = 300;
// Packets read by one Update at most, so the caller's loop stays responsive.
constexpr int kMostPacketsPerUpdate = 512;

// The movie's clock: the position it was started from and, while running, the time
// since then.
struct MovieClock {
    // The position in milliseconds while stopped, or the position at the last start.
    double base = 0;
    bool running = false;
    SteadyClock::time_point startedAt;

    double Now() const {
        if (!running) return base;
        // While running, the base plus the milliseconds elapsed since startedAt.
        return base + std::chrono::duration<double, std::milli>(SteadyClock::now() - startedAt).count();
    }
    void Start() {
        // A second Start keeps the first start point, so elapsed time is not lost.
        if (running) return;
        startedAt = SteadyClock::now();
        running = true;
    }
    void Stop() {
        // Folds the elapsed time into base so that a later Start resumes where the clock stopped;
        // for example, started at 0 and stopped after 1500 ms, base becomes 1500.
        base = Now();
        running = false;
    }
};

// The decoded sound track, converted to the device's rate and channels, waiting for the
// audio thread. Frames are counted at the device rate from the start of the movie.
class MovieSound : public AudioStream {
public:
    // Channels and rate are fixed for the object's life; MixInto mixes nothing while the device
    // format differs from them.
    MovieSound(int32_t channels, int32_t samplesPerSecond) : channels_(channels), rate_(samplesPerSecond) {}

    int32_t channels() const { return channels_; }
    int32_t rate() const { return rate_; }

    void SetClock(const MovieClock& clock) {
        std::lock_guard<std::mutex> guard(lock_);
        // Copied under the lock because the audio thread reads clock_ in MixInto.
        clock_ = clock;
    }
    void Clear() {
        std::lock_guard<std::mutex> guard(lock_);
        samples_.clear();
        head_ = 0;
        headFrame_ = 0;
    }
    // Adds converted samples; firstFrame places them when nothing is waiting (a
    // negative value: right after what was there).
    void Add(const int16_t* samples, size_t frames, int64_t firstFrame) {
        std::lock_guard<std::mutex> guard(lock_);
        // Once everything waiting has been played, the buffer restarts. Only then does firstFrame
        // move headFrame_; samples added while others still wait simply follow them, whatever
        // their timestamp.
        if (head_ == samples_.size()) {
            samples_.clear();
            head_ = 0;
            if (firstFrame >= 0) headFrame_ = firstFrame;
        }
        // frames times channels samples, interleaved.
        samples_.insert(samples_.end(), samples, samples + frames * channels_);
    }
    // Where the waiting sound ends, in milliseconds.
    double QueuedUntil() const {
        std::lock_guard<std::mutex> guard(lock_);
        // For example, headFrame_ 44100 with 88200 samples waiting in stereo at 44100 Hz gives
        // 44100 more frames, ending at frame 88200, which is 2000 ms.
        int64_t end = headFrame_ + static_cast<int64_t>((samples_.size() - head_) / channels_);
        return static_cast<double>(end) * 1000 / rate_;
    }

    void MixInto(int16_t* stream, int32_t frames, int32_t channels, int32_t samplesPerSecond) override {
        std::lock_guard<std::mutex> guard(lock_);
        // Silent while the clock is stopped, or when the device asks for another format.
        if (!clock_.running || channels != channels_ || samplesPerSecond != rate_) return;
        int64_t waiting = static_cast<int64_t>((samples_.size() - head_) / channels_);
        // The frame the clock says should play now; for example, 2000 ms at 48000 Hz is frame
        // 96000.
        int64_t due = static_cast<int64_t>(clock_.Now() * rate_ / 1000);
        int64_t late = due - headFrame_;
        // A tenth of a second in frames, for example 4800 at 48000 Hz; smaller drift is left
        // alone.
        int64_t tolerance = rate_ / 10;
        int32_t offset = 0;
        // Sound behind the clock: late frames are skipped, at most as many as are waiting, so the
        // sound catches up.
        if (late > tolerance) {
            int64_t dropped = std::min(late, waiting);
            head_ += static_cast<size_t>(dropped) * channels_;
            headFrame_ += dropped;
            waiting -= dropped;
        } else if (late < -tolerance) {
            // Sound ahead of the clock: it starts that many frames into this buffer, capped at the
            // buffer's length, leaving the stream's earlier content untouched before it.
            offset = static_cast<int32_t>(std::min<int64_t>(-late, frames));
        }
        int64_t count = std::min<int64_t>(frames - offset, waiting);
        const int16_t* from = samples_.data() + head_;
        int16_t* to = stream + static_cast<size_t>(offset) * channels;
        for (int64_t i = 0; i < count * channels; ++i)
            to[i] = static_cast<int16_t>(std::clamp(to[i] + from[i], -32768, 32767));
        head_ += static_cast<size_t>(count) * channels_;
        headFrame_ += count;
        // The played part is erased only when it exceeds 65536 samples and more than half the
        // vector. This spreads the cost of erasing and keeps the vector from growing without end.
        if (head_ > 65536 && head_ * 2 > samples_.size()) {
            samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
    }

private:
    mutable std::mutex lock_;
    const int32_t channels_;
    const int32_t rate_;
    std::vector<int16_t> samples_;  // interleaved; what is before head_ has been played
    size_t head_ = 0;
    int64_t headFrame_ = 0;  // the frame samples_[head_] begins
    MovieClock clock_;
};

// A decoded picture and its time in milliseconds. The frame is owned: freed by ClearPictures, or,
// once it becomes the shown picture, when the next one replaces it.
struct Picture {
    double time = 0;
    AVFrame* frame = nullptr;
};

// The smallest power of two not below value; for example, 641 gives 1024 and 0 gives 1.
uint32_t NextPowerOfTwo(uint32_t value) {
    uint32_t power = 1;
    while (power < value) power <<= 1;
    return power;
}

// Entry points beyond OpenGL 1.1 that drawing a picture needs to set aside the
// program's drawing state; null when the driver lacks them.
struct GlEntryPoints {
    PFNGLACTIVETEXTUREARBPROC activeTexture = nullptr;
    PFNGLBINDFRAMEBUFFEREXTPROC bindFramebuffer = nullptr;
    PFNGLGETHANDLEARBPROC getHandle = nullptr;
    PFNGLUSEPROGRAMOBJECTARBPROC useProgram = nullptr;

    void Load() {
        // Looked up through GlProcAddress on each Open, once the window is known.
        activeTexture = reinterpret_cast<PFNGLACTIVETEXTUREARBPROC>(GlProcAddress("glActiveTextureARB"));
        bindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFEREXTPROC>(GlProcAddress("glBindFramebufferEXT"));
        getHandle = reinterpret_cast<PFNGLGETHANDLEARBPROC>(GlProcAddress("glGetHandleARB"));
        useProgram = reinterpret_cast<PFNGLUSEPROGRAMOBJECTARBPROC>(GlProcAddress("glUseProgramObjectARB"));
    }
};

}  // namespace

// Everything the player holds. Close frees the resources and then replaces the whole State with a
// fresh one.
struct MoviePlayer::State {
    std::string path;
    Window* window = nullptr;
    AudioDevice* audioDevice = nullptr;

    AVFormatContext* format = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int videoStream = -1;
    AVCodecContext* video = nullptr;
    int audioStream = -1;
    AVCodecContext* audio = nullptr;
    double startOffset = 0;  // the container's start time, subtracted from every time
    // The movie's length in milliseconds; 0 when FindLength finds no timed packet.
    double length = 0;
    int sourceWidth = 0;
    int sourceHeight = 0;
    // Set once av_read_frame fails. ReadPacket then does nothing until SeekToStart or a reopen
    // clears it.
    bool demuxEnded = false;

    SwrContext* resampler = nullptr;
    // The input format, rate and channel count the resampler was built for; a change rebuilds it.
    int resamplerFormat = -1, resamplerRate = 0, resamplerChannels = 0;
    std::vector<int16_t> converted;
    std::unique_ptr<MovieSound> sound;
    // True only when Open attached sound to audioDevice, so Close detaches only what it attached.
    bool soundAttached = false;

    std::deque<Picture> pictures;
    AVFrame* shown = nullptr;  // the picture on the screen
    // Set by a new picture or by SetDestination; Update redraws only then.
    bool pictureChanged = false;

    MovieClock clock;
    int destX = 0, destY = 0, destWidth = 0, destHeight = 0;
    // While false, the picture fills the whole client area.
    bool destinationSet = false;

    GlEntryPoints gl;
    GLuint texture = 0;
    int textureWidth = 0, textureHeight = 0;  // the texture's power-of-two size
    int uploadWidth = 0, uploadHeight = 0;    // the picture's size in the texture
    SwsContext* scaler = nullptr;
    uint8_t* staging = nullptr;
    int stagingStride = 0;

    double TimeOf(int64_t timestamp, AVRational base) const {
        // For example, timestamp 180000 in a 1/90000 time base is 2 s, which is 2000 ms, minus the
        // start offset.
        return static_cast<double>(timestamp) * av_q2d(base) * 1000 - startOffset;
    }

    bool OpenFile();
    void CloseFile();
    void FindLength();
    bool ReadPacket();
    void ReceiveVideo();
    void ReceiveAudio();
    void ConvertSound(const AVFrame& decoded);
    void ClearPictures();
    void Draw();
    bool PrepareTexture();
};

namespace {

AVCodecContext* OpenDecoder(AVFormatContext* format, AVMediaType type, int& index) {
    const AVCodec* codec = nullptr;
    // Picks the best stream of the type. Index -1 and nullptr come back when there is none or its
    // decoder cannot be opened, and a half-made context is freed.
    index = av_find_best_stream(format, type, -1, -1, &codec, 0);
    if (index < 0 || codec == nullptr) {
        index = -1;
        return nullptr;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (context == nullptr || avcodec_parameters_to_context(context, format->streams[index]->codecpar) < 0 ||
        avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        index = -1;
        return nullptr;
    }
    return context;
}

}  // namespace

bool MoviePlayer::State::OpenFile() {
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        // Reset so that IsOpen and every later check see no file.
        format = nullptr;
        return false;
    }
    if (avformat_find_stream_info(format, nullptr) < 0) {
        CloseFile();
        return false;
    }
    video = OpenDecoder(format, AVMEDIA_TYPE_VIDEO, videoStream);
    // A video stream without a size is discarded, leaving the movie audio-only.
    if (video != nullptr && (video->width <= 0 || video->height <= 0)) avcodec_free_context(&video);
    if (video == nullptr) videoStream = -1;
    audio = OpenDecoder(format, AVMEDIA_TYPE_AUDIO, audioStream);
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    // Playing needs at least one of the two streams, and both the packet and the frame.
    if ((video == nullptr && audio == nullptr) || packet == nullptr || frame == nullptr) {
        CloseFile();
        return false;
    }
    // start_time is in AV_TIME_BASE units, which are microseconds, so dividing by 1000 gives
    // milliseconds.
    startOffset = format->start_time != AV_NOPTS_VALUE ? static_cast<double>(format->start_time) / 1000 : 0;
    demuxEnded = false;
    return true;
}

void MoviePlayer::State::CloseFile() {
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    av_packet_free(&packet);
    av_frame_free(&frame);
    if (format != nullptr) avformat_close_input(&format);
    format = nullptr;
    videoStream = audioStream = -1;
}

// The container's duration when it states one; otherwise the end of the last packet,
// found by reading the whole file once.
void MoviePlayer::State::FindLength() {
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
        // duration is also in microseconds.
        length = static_cast<double>(format->duration) / 1000;
        return;
    }
    length = 0;
    // Reads every packet once and skips those of other streams.
    while (av_read_frame(format, packet) >= 0) {
        if ((packet->stream_index == videoStream || packet->stream_index == audioStream) &&
            packet->pts != AV_NOPTS_VALUE) {
            AVRational base = format->streams[packet->stream_index]->time_base;
            // A packet ends at pts plus its duration, with a negative duration treated as 0; the
            // latest end is the length.
            length = std::max(length, TimeOf(packet->pts + std::max<int64_t>(packet->duration, 0), base));
        }
        av_packet_unref(packet);
    }
    int64_t start = format->start_time != AV_NOPTS_VALUE ? format->start_time : 0;
    // Rewinds so that playback begins at the start. When seeking fails, the file is opened again;
    // if that fails too, format is null and Open returns false.
    if (av_seek_frame(format, -1, start, AVSEEK_FLAG_BACKWARD) < 0) {
        CloseFile();
        OpenFile();
    }
}

bool MoviePlayer::State::ReadPacket() {
    if (demuxEnded || format == nullptr) return false;
    if (av_read_frame(format, packet) < 0) {
        // Drains what the decoders still hold.
        demuxEnded = true;
        // A null packet puts each decoder in draining mode, so the frames it still holds come out.
        if (video != nullptr && avcodec_send_packet(video, nullptr) >= 0) ReceiveVideo();
        if (audio != nullptr && avcodec_send_packet(audio, nullptr) >= 0) ReceiveAudio();
        return false;
    }
    if (packet->stream_index == videoStream && video != nullptr) {
        if (avcodec_send_packet(video, packet) >= 0) ReceiveVideo();
    } else if (packet->stream_index == audioStream && audio != nullptr && sound != nullptr) {
        if (avcodec_send_packet(audio, packet) >= 0) ReceiveAudio();
    }
    // The packet is reused for the next read.
    av_packet_unref(packet);
    return true;
}

void MoviePlayer::State::ReceiveVideo() {
    AVRational base = format->streams[videoStream]->time_base;
    while (avcodec_receive_frame(video, frame) == 0) {
        Picture picture;
        int64_t timestamp = frame->best_effort_timestamp;
        // A picture without a timestamp takes the previous picture's time, or 0 when none waits.
        picture.time = timestamp != AV_NOPTS_VALUE ? TimeOf(timestamp, base)
                       : pictures.empty()          ? 0
                                                   : pictures.back().time;
        // The clone holds its own reference, so frame can be unreferenced and reused for the next
        // picture.
        picture.frame = av_frame_clone(frame);
        av_frame_unref(frame);
        if (picture.frame != nullptr) pictures.push_back(picture);
    }
}

void MoviePlayer::State::ReceiveAudio() {
    while (avcodec_receive_frame(audio, frame) == 0) {
        ConvertSound(*frame);
        av_frame_unref(frame);
    }
}

void MoviePlayer::State::ConvertSound(const AVFrame& decoded) {
    int channels = decoded.ch_layout.nb_channels;
    if (decoded.nb_samples <= 0 || channels <= 0 || decoded.sample_rate <= 0) return;
    // The resampler is rebuilt only when the input format, rate or channel count changes, for
    // example when a stream switches from 44100 to 48000 Hz.
    if (resampler == nullptr || resamplerFormat != decoded.format || resamplerRate != decoded.sample_rate ||
        resamplerChannels != channels) {
        swr_free(&resampler);
        AVChannelLayout input{}, output{};
        // An unspecified channel order gets the default layout for that channel count.
        if (decoded.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&input, channels);
        else
            av_channel_layout_copy(&input, &decoded.ch_layout);
        av_channel_layout_default(&output, sound->channels());
        int made = swr_alloc_set_opts2(&resampler, &output, AV_SAMPLE_FMT_S16, sound->rate(), &input,
                                       static_cast<AVSampleFormat>(decoded.format), decoded.sample_rate, 0, nullptr);
        av_channel_layout_uninit(&input);
        av_channel_layout_uninit(&output);
        // On failure this frame's sound is dropped; the resampler is null, so the next frame tries
        // to build it again.
        if (made < 0 || swr_init(resampler) < 0) {
            swr_free(&resampler);
            return;
        }
        resamplerFormat = decoded.format;
        resamplerRate = decoded.sample_rate;
        resamplerChannels = channels;
    }
    // An upper bound on output frames, including samples the resampler still holds from earlier
    // input.
    int room = swr_get_out_samples(resampler, decoded.nb_samples);
    if (room <= 0) return;
    converted.resize(static_cast<size_t>(room) * sound->channels());
    uint8_t* out = reinterpret_cast<uint8_t*>(converted.data());
    int frames = swr_convert(resampler, &out, room, const_cast<const uint8_t**>(decoded.extended_data),
                             decoded.nb_samples);
    if (frames <= 0) return;
    // -1 without a timestamp: MovieSound::Add then appends after what waits.
    int64_t first = -1;
    if (decoded.best_effort_timestamp != AV_NOPTS_VALUE) {
        double time = TimeOf(decoded.best_effort_timestamp, format->streams[audioStream]->time_base);
        // For example, 1500 ms at 48000 Hz is frame 72000; negative times clamp to frame 0.
        first = std::max<int64_t>(0, static_cast<int64_t>(time * sound->rate() / 1000));
    }
    sound->Add(converted.data(), static_cast<size_t>(frames), first);
}

void MoviePlayer::State::ClearPictures() {
    for (Picture& picture : pictures) av_frame_free(&picture.frame);
    pictures.clear();
}

bool MoviePlayer::State::PrepareTexture() {
    // Built once per open, on the first draw.
    if (texture != 0) return true;
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (largest < 2) return false;
    // One texel of the texture beyond the picture repeats its last column and row, so
    // that filtering at the picture's edges never reaches the unused part.
    uploadWidth = std::min(sourceWidth, largest - 1);
    uploadHeight = std::min(sourceHeight, largest - 1);
    // For example, a 640 by 360 picture under a limit of 8192 gives a 1024 by 512 texture, because
    // 641 rounds to 1024 and 361 to 512.
    textureWidth = static_cast<int>(NextPowerOfTwo(static_cast<uint32_t>(uploadWidth + 1)));
    textureHeight = static_cast<int>(NextPowerOfTwo(static_cast<uint32_t>(uploadHeight + 1)));
    // Reached only when the limit is not a power of two. The picture then shrinks to half the
    // limit minus one, so it and its spare texel fit.
    if (textureWidth > largest || textureHeight > largest) {
        uploadWidth = std::min(uploadWidth, largest / 2 - 1);
        uploadHeight = std::min(uploadHeight, largest / 2 - 1);
        textureWidth = std::min(textureWidth, largest);
        textureHeight = std::min(textureHeight, largest);
    }
    // A row of uploadWidth + 1 RGBA pixels, rounded up to 64 bytes, plus one spare row. For
    // example, 640 wide gives 2564 bytes, rounded to 2624.
    stagingStride = ((uploadWidth + 1) * 4 + 63) / 64 * 64;
    staging = static_cast<uint8_t*>(av_mallocz(static_cast<size_t>(stagingStride) * (uploadHeight + 1)));
    if (staging == nullptr) return false;

    // Saving the texture attributes keeps creating the texture from changing the program's
    // binding.
    glPushAttrib(GL_TEXTURE_BIT);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, textureWidth, textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glPopAttrib();
    return true;
}

void MoviePlayer::State::Draw() {
    if (window == nullptr || shown == nullptr || !PrepareTexture()) return;
    // The cached context is reused while sizes and formats stay the same; the picture is scaled to
    // the upload size in RGBA.
    scaler = sws_getCachedContext(scaler, shown->width, shown->height, static_cast<AVPixelFormat>(shown->format),
                                  uploadWidth, uploadHeight, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr,
                                  nullptr);
    if (scaler == nullptr) return;
    uint8_t* planes[4] = {staging, nullptr, nullptr, nullptr};
    int strides[4] = {stagingStride, 0, 0, 0};
    if (sws_scale(scaler, shown->data, shown->linesize, 0, shown->height, planes, strides) <= 0) return;
    // Copies each row's last pixel into the spare column.
    for (int y = 0; y < uploadHeight; ++y) {
        uint8_t* row = staging + static_cast<size_t>(y) * stagingStride;
        std::memcpy(row + uploadWidth * 4, row + (uploadWidth - 1) * 4, 4);
    }
    // Copies the last row into the spare row.
    std::memcpy(staging + static_cast<size_t>(uploadHeight) * stagingStride,
                staging + static_cast<size_t>(uploadHeight - 1) * stagingStride, static_cast<size_t>(stagingStride));
    // Kept within the texture when the texture size was clamped to the limit.
    int uploadColumns = std::min(uploadWidth + 1, textureWidth);
    int uploadRows = std::min(uploadHeight + 1, textureHeight);

    int clientWidth = 0, clientHeight = 0;
    window->ClientSize(clientWidth, clientHeight);
    int x = destX, y = destY, width = destWidth, height = destHeight;
    if (!destinationSet) {
        x = y = 0;
        width = clientWidth;
        height = clientHeight;
    }

    // The program's drawing state is set aside and given back afterwards: offscreen
    // target, shader, matrices, and every attribute.
    GLint framebuffer = 0;
    GLhandleARB program = 0;
    // An offscreen framebuffer is unbound so the picture reaches the window. It is bound again
    // after the swap.
    if (gl.bindFramebuffer != nullptr) {
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &framebuffer);
        if (framebuffer != 0) gl.bindFramebuffer(GL_FRAMEBUFFER_EXT, 0);
    }
    if (gl.getHandle != nullptr && gl.useProgram != nullptr) {
        // The current shader program is suspended so fixed-function texturing applies; it is
        // restored before the swap.
        program = gl.getHandle(GL_PROGRAM_OBJECT_ARB);
        if (program != 0) gl.useProgram(0);
    }
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // Texturing is turned off on the second unit so only the movie texture on unit 0 colours the
    // quad.
    if (gl.activeTexture != nullptr) {
        gl.activeTexture(GL_TEXTURE1_ARB);
        glDisable(GL_TEXTURE_2D);
        gl.activeTexture(GL_TEXTURE0_ARB);
    }
    glMatrixMode(GL_TEXTURE);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Client pixels with the origin at the top left and y downwards, matching the destination
    // rectangle.
    glOrtho(0, clientWidth, clientHeight, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    for (GLenum capability : {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_SCISSOR_TEST, GL_BLEND, GL_ALPHA_TEST, GL_LIGHTING,
                              GL_FOG, GL_CULL_FACE, GL_COLOR_LOGIC_OP, GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T})
        glDisable(capability);
    glDrawBuffer(GL_BACK);
    glViewport(0, 0, clientWidth, clientHeight);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glClearColor(0, 0, 0, 1);
    // The whole window is cleared to black, so whatever lies outside the destination is black.
    glClear(GL_COLOR_BUFFER_BIT);

    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    // A sampler object the 2D drawing left bound on the unit would replace the movie
    // texture's own filters.
    static const auto bindSampler = reinterpret_cast<PFNGLBINDSAMPLERPROC>(GlProcAddress("glBindSampler"));
    GLint unit = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    // The sampler is unbound on the unit that is active now, whose index is its offset from
    // GL_TEXTURE0.
    if (bindSampler != nullptr) bindSampler(static_cast<GLuint>(unit - GL_TEXTURE0), 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The row length in pixels lets GL step over the padding; for example, 2624 bytes is 656
    // pixels.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, stagingStride / 4);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, uploadColumns, uploadRows, GL_RGBA, GL_UNSIGNED_BYTE, staging);
    // Texels replace the colour outright, whatever colour or lighting is set.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // Texture coordinates cover only the picture, leaving out the spare texel and the unused part;
    // for example, 640 of 1024 gives 0.625.
    float right = static_cast<float>(uploadWidth) / textureWidth;
    float bottom = static_cast<float>(uploadHeight) / textureHeight;
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2i(x, y);
    glTexCoord2f(right, 0);
    glVertex2i(x + width, y);
    glTexCoord2f(right, bottom);
    glVertex2i(x + width, y + height);
    glTexCoord2f(0, bottom);
    glVertex2i(x, y + height);
    glEnd();

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_TEXTURE);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    if (program != 0) gl.useProgram(program);
    window->SwapBuffers();
    if (framebuffer != 0) gl.bindFramebuffer(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(framebuffer));
}

MoviePlayer::MoviePlayer() : state_(std::make_unique<State>()) {}

MoviePlayer::~MoviePlayer() { Close(); }

bool MoviePlayer::Open(const std::string& path, Window& window, AudioDevice* audio) {
    Close();
    // The engine reports a movie that cannot be played by its result, not on the console.
    av_log_set_level(AV_LOG_QUIET);
    State& state = *state_;
    state.path = path;
    if (!state.OpenFile()) return false;
    state.window = &window;
    state.gl.Load();
    // FindLength may reopen the file; a null format afterwards means the reopen failed.
    state.FindLength();
    if (state.format == nullptr) return false;
    if (state.video != nullptr) {
        state.sourceWidth = state.video->width;
        state.sourceHeight = state.video->height;
    }
    int frequency = 0, channels = 0;
    Uint16 sampleFormat = 0;
    // Sound plays only when the movie has audio, the device is open, and the mixer reports a
    // usable format; otherwise the movie plays silent.
    if (state.audio != nullptr && audio != nullptr && audio->IsOpen() &&
        Mix_QuerySpec(&frequency, &sampleFormat, &channels) != 0 && frequency > 0 && channels > 0) {
        state.sound = std::make_unique<MovieSound>(channels, frequency);
        state.audioDevice = audio;
        audio->AttachStream(state.sound.get());
        state.soundAttached = true;
    }
    return true;
}

void MoviePlayer::Close() {
    State& state = *state_;
    // The stream is detached before it is freed, so the audio thread stops mixing it first.
    if (state.soundAttached) state.audioDevice->AttachStream(nullptr);
    state.ClearPictures();
    av_frame_free(&state.shown);
    state.CloseFile();
    swr_free(&state.resampler);
    sws_freeContext(state.scaler);
    av_free(state.staging);
    if (state.texture != 0) glDeleteTextures(1, &state.texture);
    *state_ = State();
}

bool MoviePlayer::IsOpen() const { return state_->format != nullptr; }

// Always 0, because every time is shifted by the container's start offset.
double MoviePlayer::Start() const { return 0; }

double MoviePlayer::Length() const { return state_->length; }

double MoviePlayer::Position() const {
    double position = state_->clock.Now();
    // Clamped to the length once that is known, so the clock running past the end reads as the
    // end.
    return state_->length > 0 ? std::min(position, state_->length) : position;
}

void MoviePlayer::SourceSize(int& width, int& height) const {
    width = state_->sourceWidth;
    height = state_->sourceHeight;
}

void MoviePlayer::SetDestination(int x, int y, int width, int height) {
    State& state = *state_;
    state.destX = x;
    state.destY = y;
    state.destWidth = width;
    state.destHeight = height;
    state.destinationSet = true;
    // The picture is redrawn at the new place on the next Update.
    state.pictureChanged = true;
}

bool MoviePlayer::Play() {
    State& state = *state_;
    if (state.format == nullptr) return false;
    state.clock.Start();
    // The sound keeps its own copy, so every change to the clock must be passed on.
    if (state.sound != nullptr) state.sound->SetClock(state.clock);
    return true;
}

void MoviePlayer::Stop() {
    State& state = *state_;
    state.clock.Stop();
    if (state.sound != nullptr) state.sound->SetClock(state.clock);
}

void MoviePlayer::SeekToStart() {
    State& state = *state_;
    if (state.format == nullptr) return;
    // A fresh clock is stopped at 0, so playback resumes only after Play.
    state.clock = MovieClock();
    if (state.sound != nullptr) {
        state.sound->SetClock(state.clock);
        state.sound->Clear();
    }
    state.ClearPictures();
    int64_t start = state.format->start_time != AV_NOPTS_VALUE ? state.format->start_time : 0;
    if (av_seek_frame(state.format, -1, start, AVSEEK_FLAG_BACKWARD) >= 0) {
        // Flushing drops frames the decoders held from before the seek.
        if (state.video != nullptr) avcodec_flush_buffers(state.video);
        if (state.audio != nullptr) avcodec_flush_buffers(state.audio);
        state.demuxEnded = false;
    } else {
        // A file that cannot seek is opened again from its start.
        state.CloseFile();
        state.OpenFile();
    }
    // Freeing the resampler discards samples it buffered from before the seek; the next sound
    // frame builds a new one.
    swr_free(&state.resampler);
}

void MoviePlayer::Update() {
    State& state = *state_;
    if (state.format == nullptr) return;
    double position = Position();
    for (int packets = 0; packets < kMostPacketsPerUpdate; ++packets) {
        // A picture is needed when none waits or the newest is already due, so one picture ahead
        // of the clock is enough.
        bool needPicture = state.video != nullptr && state.pictures.size() < kMostWaitingPictures &&
                           (state.pictures.empty() || state.pictures.back().time <= position);
        // Sound is kept kSoundAhead ms ahead of the clock. Both needs yield to the cap on waiting
        // pictures, so reading stops once that many pictures wait.
        bool needSound = state.sound != nullptr && state.pictures.size() < kMostWaitingPictures &&
                         state.sound->QueuedUntil() < position + kSoundAhead;
        // Stops when nothing is needed or the file has ended; at most kMostPacketsPerUpdate
        // packets are read per call.
        if ((!needPicture && !needSound) || !state.ReadPacket()) break;
    }
    // Shows the latest due picture and frees any it passes over. For example, at position 1000
    // with pictures at 960, 1000 and 1040, the 1000 picture ends up shown and 1040 waits.
    while (!state.pictures.empty() && state.pictures.front().time <= position) {
        av_frame_free(&state.shown);
        state.shown = state.pictures.front().frame;
        state.pictures.pop_front();
        state.pictureChanged = true;
    }
    if (state.pictureChanged && state.shown != nullptr) {
        state.pictureChanged = false;
        // Draws and swaps only when the picture or destination changed, not on every Update.
        state.Draw();
    }
}

}  // namespace platform
