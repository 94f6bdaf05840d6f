/* Start-up probe, preloaded into a program by bench/startup.sh: at the program's
 * FIRST_FRAME_SWAP-th buffer swap (SDL_GL_SwapWindow, or glXSwapBuffers for programs
 * that call GLX themselves) it writes the milliseconds since FIRST_FRAME_T0_NS (the
 * launcher's CLOCK_MONOTONIC just before exec), the resident and peak resident
 * memory in kB and the processor time of all its threads in milliseconds (which a busy
 * machine inflates less than the wall time) to the file FIRST_FRAME_OUT, then ends the
 * process. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "swap_probe.h"

static int swaps = 0;

static void Swapped(void) {
    const char* wanted = getenv("FIRST_FRAME_SWAP");
    if (++swaps < (wanted != NULL ? atoi(wanted) : 1)) return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double t0 = atof(getenv("FIRST_FRAME_T0_NS") != NULL ? getenv("FIRST_FRAME_T0_NS") : "0");
    const double ms = ((double)now.tv_sec * 1e9 + (double)now.tv_nsec - t0) / 1e6;
    FILE* out = fopen(getenv("FIRST_FRAME_OUT") != NULL ? getenv("FIRST_FRAME_OUT") : "/dev/stdout", "w");
    if (out != NULL) {
        struct rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        const double cpu = (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                           (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
        fprintf(out, "%.1f %ld %ld %.1f\n", ms, StatusKb("VmRSS:"), StatusKb("VmHWM:"), cpu);
        fclose(out);
    }
    _exit(0);
}
