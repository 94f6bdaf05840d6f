/*
 * Shows warning boxes through SDL, which takes UTF-8, so caption and text are converted from
 * Latin-1 first.
 */
#include "platform/dialog.h"

#include <SDL.h>

#include <string>

namespace platform {

namespace {

std::string Latin1ToUtf8(const char* text) {
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        if (*p < 0x80) {
            out += static_cast<char>(*p);
        } else {
            // Each byte of 0x80 or more becomes two UTF-8 bytes: 0xE9 gives 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (*p >> 6));
            out += static_cast<char>(0x80 | (*p & 0x3F));
        }
    }
    return out;
}

}  // namespace

void ShowWarningBox(const char* caption, const char* text) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, Latin1ToUtf8(caption).c_str(), Latin1ToUtf8(text).c_str(),
                             nullptr);
}

}  // namespace platform
