// Shared pieces of the music and movie tests: a real window, the input object, and the
// sound object on SDL's disk audio driver, whose output file is read back.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gfx2d/opengl_ruduviro.h"
#include "input/input_devices.h"
#include "program/lifecycle.h"
#include "files/media_pack.h"
#include "disk_audio.h"
#include "audio/sound_device.h"
#include "quendar.h"
#include "quendar/music.h"

namespace musictest {

namespace fs = std::filesystem;

inline std::string Fixture(const char* name) { return std::string(QUENDAR_FIXTURES "/music/") + name; }

inline void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// Polls until the condition holds or the time is up.
inline bool Eventually(const std::function<bool()>& condition, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (condition()) return true;
        Pause(10);
    }
    return condition();
}

using audiotest::Frame;

inline size_t CountSounding(const std::vector<Frame>& frames) {
    size_t count = 0;
    for (const Frame& f : frames) count += (f.left != 0 || f.right != 0) ? 1 : 0;
    return count;
}

// Sign changes of the left channel per second over the sounding frames: twice the
// frequency of a pure tone.
inline double CrossingsPerSecond(const std::vector<Frame>& frames, int rate) {
    size_t first = 0, end = frames.size();
    while (first < end && frames[first].left == 0) ++first;
    while (end > first && frames[end - 1].left == 0) --end;
    if (end - first < 2) return 0;
    size_t crossings = 0;
    for (size_t i = first + 1; i < end; ++i)
        if ((frames[i - 1].left < 0) != (frames[i].left < 0)) ++crossings;
    return crossings * static_cast<double>(rate) / static_cast<double>(end - first);
}

// Each test runs in a folder of its own with a window of the given size, the input
// object for it and the sound object on the disk audio driver.
class EngineTest : public testing::Test {
protected:
    void OpenEngine(int width, int height) {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run inside scripts/with-display";
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        folder_ = fs::temp_directory_path() / ("quendar_music_" + name + "_" + std::to_string(std::random_device{}()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        previous_ = fs::current_path();
        fs::current_path(folder_);

        InstallEngineHooks();  // the engine is put together by hand here
        display = new OpenGLRuduviro();
        ASSERT_EQ(display->CreateScreen(width, height, 0, 60, 0), 1);
        display->SetWindowedMode();
        CreateInputDevices(false);
        CreateMediaResolvers();
        OpenSound();
    }

    void TearDown() override {
        StopMusic();
        ReleaseSoundObject();
        DestroyMediaResolvers();
        DestroyInputDevices();
        delete display;
        display = nullptr;
        if (!previous_.empty()) fs::current_path(previous_);
        if (!folder_.empty()) fs::remove_all(folder_);
    }

    // (Re)opens the sound object on a fresh output file.
    void OpenSound() {
        ReleaseSoundObject();
        ++deviceNumber_;
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", DevicePath().c_str(), 1);
        ASSERT_TRUE(CreateSoundObject()) << "SDL's disk audio driver did not open";
    }

    // Closes the sound object and answers every frame the device wrote.
    std::vector<Frame> CloseAndReadDevice() {
        // The last mixed block goes to the file after the mixing; give it time to land.
        Pause(150);
        StopMusic();
        ReleaseSoundObject();
        return audiotest::ReadDiskAudio(DevicePath());
    }

    const fs::path& folder() const { return folder_; }

private:
    std::string DevicePath() const { return (folder_ / ("device" + std::to_string(deviceNumber_) + ".raw")).string(); }

    fs::path folder_;
    fs::path previous_;
    int deviceNumber_ = 0;
};

}  // namespace musictest
