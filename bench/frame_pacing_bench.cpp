// Frame pacing: 600 frames at 60 fps through ShowScreen, and the same frames paced by a
// plain sleep until the due time. Reports how far frame starts stray from the
// 1000/60 ms schedule (mean and 99th percentile) and the CPU time each frame costs.
// Needs a display (make bench runs it inside a virtual one).
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gfx2d/opengl_ruduviro.h"
#include "platform/clock.h"
#include "quendar.h"

namespace {

constexpr int kFrames = 600;
constexpr double kInterval = 1000.0 / 60.0;

double CpuMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

bool EnsureDisplay() {
    if (display != nullptr) return true;
    display = new OpenGLRuduviro();
    if (!display->CreateScreen(640, 480, 0, 60, 0)) return false;
    display->SetWindowedMode();
    return true;
}

// Deviations of frame starts from a 1000/60 ms schedule; the schedule's phase is the
// median phase of the frames, so a frame loop that is regular but started off-phase
// shows no deviation.
void Report(benchmark::State& state, const std::vector<double>& starts, double cpu) {
    std::vector<double> phases;
    for (size_t i = 0; i < starts.size(); ++i) phases.push_back(starts[i] - static_cast<double>(i) * kInterval);
    std::vector<double> sorted = phases;
    std::sort(sorted.begin(), sorted.end());
    double phase = sorted[sorted.size() / 2];
    std::vector<double> deviations;
    for (double p : phases) deviations.push_back(std::fabs(p - phase));
    std::sort(deviations.begin(), deviations.end());
    double mean = 0;
    for (double d : deviations) mean += d;
    mean /= static_cast<double>(deviations.size());
    state.counters["mean_dev_ms"] = mean;
    state.counters["p99_dev_ms"] = deviations[deviations.size() * 99 / 100];
    state.counters["cpu_ms_per_frame"] = cpu / kFrames;
}

void FramePacing_ShowScreen(benchmark::State& state) {
    if (!EnsureDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        std::vector<double> starts;
        ShowScreen();  // starts the schedule
        double cpu = CpuMilliseconds();
        for (int i = 0; i < kFrames; ++i) {
            starts.push_back(GetMilliseconds());
            display->ClearWithColour(i & 255);
            ShowScreen();
        }
        Report(state, starts, CpuMilliseconds() - cpu);
    }
}
BENCHMARK(FramePacing_ShowScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

void FramePacing_PlainSleep(benchmark::State& state) {
    if (!EnsureDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        std::vector<double> starts;
        double next = GetMilliseconds() + kInterval;
        double cpu = CpuMilliseconds();
        for (int i = 0; i < kFrames; ++i) {
            starts.push_back(GetMilliseconds());
            display->ClearWithColour(i & 255);
            display->window.SwapBuffers();
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            double remaining = next - GetMilliseconds();
            if (remaining > 0) platform::Clock::Sleep(remaining);
            next += kInterval;
        }
        Report(state, starts, CpuMilliseconds() - cpu);
    }
}
BENCHMARK(FramePacing_PlainSleep)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
