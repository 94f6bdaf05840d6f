/* What the probes preloaded into a program share: its own memory figures from
 * /proc/self/status, and the two buffer swap entries (SDL_GL_SwapWindow, and
 * glXSwapBuffers for programs that call GLX themselves), which run the real swap and then
 * the probe's own Swapped. */
#pragma once
/* Included after _GNU_SOURCE is defined (RTLD_NEXT). */

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The field's value in kB ("VmRSS:", "VmHWM:"), -1 when it cannot be read. */
static long StatusKb(const char* field) {
    FILE* status = fopen("/proc/self/status", "r");
    char line[256];
    long value = -1;
    size_t length = strlen(field);
    if (status == NULL) return -1;
    while (fgets(line, sizeof line, status) != NULL)
        if (strncmp(line, field, length) == 0) value = atol(line + length);
    fclose(status);
    return value;
}

static void Swapped(void);

void SDL_GL_SwapWindow(void* window) {
    static void (*real)(void*) = NULL;
    if (real == NULL) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    real(window);
    Swapped();
}

void glXSwapBuffers(void* display, unsigned long drawable) {
    static void (*real)(void*, unsigned long) = NULL;
    if (real == NULL) real = (void (*)(void*, unsigned long))dlsym(RTLD_NEXT, "glXSwapBuffers");
    real(display, drawable);
    Swapped();
}
