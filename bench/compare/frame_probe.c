/* Frame probe, preloaded into a game by bench/game_compare.sh: at every buffer swap
 * (SDL_GL_SwapWindow, or glXSwapBuffers) it notes the time and the process's CPU time
 * (every thread's, so a software OpenGL driver's rendering threads count too). It lets
 * FRAME_PROBE_SKIP frames pass first (start-up and the first fall), then measures
 * FRAME_PROBE_FRAMES frames and writes to FRAME_PROBE_OUT one line:
 *   frames  mean-interval-ms  p99-interval-ms  cpu-ms-per-frame  resident-kB  peak-resident-kB
 * and ends the process. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "swap_probe.h"

enum { kMaxFrames = 100000 };
static double intervals[kMaxFrames];
static int swaps = 0, measured = 0;
static double lastWall = 0, firstCpu = 0;

static double Ms(clockid_t clock) {
    struct timespec t;
    clock_gettime(clock, &t);
    return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static int Compare(const void* a, const void* b) {
    double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static int Env(const char* name, int fallback) {
    const char* value = getenv(name);
    return value != NULL ? atoi(value) : fallback;
}

static void Swapped(void) {
    const int skip = Env("FRAME_PROBE_SKIP", 120);
    int frames = Env("FRAME_PROBE_FRAMES", 600);
    if (frames > kMaxFrames) frames = kMaxFrames;
    double wall = Ms(CLOCK_MONOTONIC);
    ++swaps;
    if (swaps == skip) {
        firstCpu = Ms(CLOCK_PROCESS_CPUTIME_ID);
    } else if (swaps > skip) {
        intervals[measured++] = wall - lastWall;
    }
    lastWall = wall;
    if (measured < frames) return;

    double cpu = Ms(CLOCK_PROCESS_CPUTIME_ID) - firstCpu, sum = 0;
    for (int i = 0; i < measured; ++i) sum += intervals[i];
    qsort(intervals, (size_t)measured, sizeof intervals[0], Compare);
    FILE* out = fopen(getenv("FRAME_PROBE_OUT") != NULL ? getenv("FRAME_PROBE_OUT") : "/dev/stdout", "w");
    if (out != NULL) {
        fprintf(out, "%d %.3f %.3f %.3f %ld %ld\n", measured, sum / measured, intervals[(measured * 99) / 100],
                cpu / measured, StatusKb("VmRSS:"), StatusKb("VmHWM:"));
        fclose(out);
    }
    _exit(0);
}
