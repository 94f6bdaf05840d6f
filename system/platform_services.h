// The platform commands' inner parts: the cache of loaded libraries and the language
// codes of the "LOCALE" answer.
#pragma once

#include <cstdint>
#include <string>

#include "quendar/rt_array.h"
#include "quendar/rt_string.h"

// Every module Declare has loaded, by lowered name; the two arrays grow together and
// the modules stay loaded while the process runs.
struct LibraryCache {
    RtArray<RtString> names;
    RtArray<void*> handles;
};
extern LibraryCache libraryCache;

// The language identifier (primary language in the low 10 bits, region above) of a
// POSIX locale name such as "pt_BR.UTF-8" or "sr_RS@latin"; 0 when the language is
// not one the table knows.
uint16_t LanguageIdentifier(const std::string& locale);
// The two-letter language code programs see for a language identifier; "us" for every
// identifier the table does not list.
std::string LanguageCode(uint16_t identifier);

// Shuts the engine down before ShellEnd opens its document; installed by the program at
// start-up (null: nothing to shut down).
void SetEngineShutdown(void (*shutdown)());
