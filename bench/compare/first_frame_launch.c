/* Launcher for the start-up probe: takes CLOCK_MONOTONIC, passes it in
 * FIRST_FRAME_T0_NS and execs the program given on the command line (with the probe
 * preloaded by the caller's environment). */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: first_frame_launch program [arguments]\n");
        return 2;
    }
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char t0[32];
    snprintf(t0, sizeof t0, "%.0f", (double)now.tv_sec * 1e9 + (double)now.tv_nsec);
    setenv("FIRST_FRAME_T0_NS", t0, 1);
    execv(argv[1], argv + 1);
    perror("first_frame_launch");
    return 127;
}
