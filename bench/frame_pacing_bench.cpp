// Frame pacing: 600 frames at 60 fps through ShowScreen, and the same frames (a clear
// and a swap each) paced by a plain sleep until the due time, by a plain loop of
// absolute sleeps on the monotonic clock, and by Allegro 5's timer event queue (when
// liballegro5-dev is installed). Reports how far frame starts stray from the
// 1000/60 ms schedule (mean and 99th percentile), the CPU time each frame costs and
// the CPU seconds the process uses per second (cpu_s_per_s); the last row sets the
// engine's figures beside the others' of the same run. Needs a display (make bench
// runs it inside a virtual one).
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <sys/resource.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#ifdef HAVE_ALLEGRO5
#include <allegro5/allegro.h>
#endif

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
struct Figures {
    double meanDeviation = 0, p99Deviation = 0, cpuPerSecond = 0;
};
std::map<std::string, Figures> figures;  // by row, for the comparison row

void Report(benchmark::State& state, const char* row, const std::vector<double>& starts, double cpu) {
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
    const double wall = starts.back() - starts.front() + kInterval;
    state.counters["cpu_s_per_s"] = cpu / wall;
    figures[row] = {mean, deviations[deviations.size() * 99 / 100], cpu / wall};
}

// One frame's work for the comparison loops: what ShowScreen's frame end draws.
void ClearAndSwap(int i) {
    display->ClearWithColour(i & 255);
    display->window.SwapBuffers();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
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
        Report(state, "ShowScreen", starts, CpuMilliseconds() - cpu);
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
            ClearAndSwap(i);
            double remaining = next - GetMilliseconds();
            if (remaining > 0) platform::Clock::Sleep(remaining);
            next += kInterval;
        }
        Report(state, "PlainSleep", starts, CpuMilliseconds() - cpu);
    }
}
BENCHMARK(FramePacing_PlainSleep)->Iterations(1)->Unit(benchmark::kMillisecond);

// A loop of clock_nanosleep calls to absolute due times on the monotonic clock.
void FramePacing_PlainAbsoluteSleep(benchmark::State& state) {
    if (!EnsureDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        std::vector<double> starts;
        timespec due{};
        clock_gettime(CLOCK_MONOTONIC, &due);
        double cpu = CpuMilliseconds();
        for (int i = 0; i < kFrames; ++i) {
            starts.push_back(GetMilliseconds());
            ClearAndSwap(i);
            due.tv_nsec += 16666667;
            if (i % 3 == 2) due.tv_nsec -= 1;  // three frames are 50,000,000 ns exactly
            if (due.tv_nsec >= 1000000000) {
                due.tv_nsec -= 1000000000;
                ++due.tv_sec;
            }
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
            }
        }
        Report(state, "PlainAbsoluteSleep", starts, CpuMilliseconds() - cpu);
    }
}
BENCHMARK(FramePacing_PlainAbsoluteSleep)->Iterations(1)->Unit(benchmark::kMillisecond);

#ifdef HAVE_ALLEGRO5
// Allegro 5's way: a timer at 60 Hz feeding an event queue, the loop waiting for its
// events.
void FramePacing_AllegroTimerQueue(benchmark::State& state) {
    if (!EnsureDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    if (!al_is_system_installed() && !al_install_system(ALLEGRO_VERSION_INT, nullptr)) {
        state.SkipWithError("no Allegro system");
        return;
    }
    ALLEGRO_TIMER* timer = al_create_timer(1.0 / 60.0);
    ALLEGRO_EVENT_QUEUE* queue = al_create_event_queue();
    al_register_event_source(queue, al_get_timer_event_source(timer));
    for (auto _ : state) {
        std::vector<double> starts;
        al_start_timer(timer);
        double cpu = CpuMilliseconds();
        for (int i = 0; i < kFrames; ++i) {
            starts.push_back(GetMilliseconds());
            ClearAndSwap(i);
            ALLEGRO_EVENT event;
            al_wait_for_event(queue, &event);
        }
        Report(state, "AllegroTimerQueue", starts, CpuMilliseconds() - cpu);
        al_stop_timer(timer);
    }
    al_destroy_event_queue(queue);
    al_destroy_timer(timer);
}
BENCHMARK(FramePacing_AllegroTimerQueue)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

// The engine's figures over the others' from the rows above (same run): CPU seconds
// per second, mean and 99th-percentile deviation.
void FramePacing_Ratios(benchmark::State& state) {
    for (auto _ : state) {
    }
    auto ours = figures.find("ShowScreen");
    if (ours == figures.end()) return state.SkipWithError("run with the ShowScreen row");
    for (const auto& [name, other] : figures) {
        if (name == ours->first) continue;
        if (other.cpuPerSecond > 0) state.counters["cpu_vs_" + name] = ours->second.cpuPerSecond / other.cpuPerSecond;
        if (other.p99Deviation > 0) state.counters["p99_vs_" + name] = ours->second.p99Deviation / other.p99Deviation;
    }
    state.counters["ours_cpu_s_per_s"] = ours->second.cpuPerSecond;
    state.counters["ours_mean_dev_ms"] = ours->second.meanDeviation;
    state.counters["ours_p99_dev_ms"] = ours->second.p99Deviation;
}
BENCHMARK(FramePacing_Ratios)->Iterations(1);

}  // namespace
