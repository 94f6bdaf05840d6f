// Shared pieces of the font, offscreen and background tests: the 2D tests' window (see
// tests/gfx2d), reset further for the state these tests change, and their fixtures.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gfx2d/background.h"
#include "gfx2d/bitmap_font.h"
#include "gfx2d/offscreen.h"
#include "quendar/fonts.h"
#include "quendar/runtime_errors.h"
#include "quendar/screens.h"
#include "gfx2d_test_support.h"

namespace texttest {

using gfxtest::Pixel;
using gfxtest::Rgb;

inline std::string Fixture(const std::string& name) { return std::string(QUENDAR_FIXTURES "/gfx2d_text/") + name; }

// A folder of its own for the files a test writes, removed afterwards.
inline std::filesystem::path FreshFolder(const std::string& name) {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quendar_text_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Every test starts on the screen with no target in use, no backgrounds, the built-in
// font in font 0 (the other fonts free) and font 0 selected.
class TextScreenTest : public gfxtest::ScreenTest {
protected:
    void SetUp() override {
        gfxtest::ScreenTest::SetUp();
        ReleaseOffscreenTargets(*display);
        ReleaseAllBackgrounds(*display);
        display->framebufferAlphaBits = -1;
        display->SetViewport(0, 0, 0, 0);
        MakeBuiltinFont(*display, 0);
        display->currentFont = 0;
        ClearError();
    }
};

// The screen's pixels in the box [left, left + width) x [top, top + height).
inline std::vector<Rgb> Block(int left, int top, int width, int height) {
    std::vector<Rgb> block;
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) block.push_back(Pixel(x, y));
    return block;
}

}  // namespace texttest
