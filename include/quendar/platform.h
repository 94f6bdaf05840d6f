// Platform commands: the process environment, starting other programs and documents,
// the file dialog, functions of shared libraries, and named facts about the platform.
#pragma once

#include <cstdint>
#include <type_traits>

#include "quendar/rt_string.h"

// Environment.
RtString GetEnv(const RtString& name);                     // the value, "" when unset; "" as name: every "name=value" line
void PutEnv(const RtString& name, const RtString& value);  // sets the variable; an empty value removes it

// Other programs and documents.

// Runs the command line through /bin/sh (visible has no meaning here); with wait, waits
// and stores the exit code. 1 when started, 0 otherwise.
int32_t ShellCmd(const RtString& commandLine, int32_t wait, int32_t visible, int32_t& exitCode);
// Shuts the engine down, opens file as the desktop does (a program is started) and ends.
[[noreturn]] void ShellEnd(const RtString& file);

// The file dialog (open when open is non-zero, else save); filter is pairs written as
// description|pattern|description|pattern, a pattern listing several with ";".
// Answers the chosen path, or "NO_FILE" when cancelled or no dialog can be shown.
RtString FileRequest(int32_t open, const RtString& filter);

// Functions of shared libraries. The module name is lowered (in the variable too);
// each module is loaded once. pointer is null when the module or the function is missing.
void Declare(RtString& module, const RtString& function, void*& pointer);
void Declare(const RtString& module, const RtString& function, void*& pointer);
template <class Module, class Function>
    requires std::is_function_v<Function>
void Declare(Module&& module, const RtString& function, Function*& pointer) {
    void* address = nullptr;
    Declare(module, function, address);
    pointer = reinterpret_cast<Function*>(address);
}

// Facts about the platform by key, answered as text: "" (the platform's name),
// "GLEXT:<entry point>", "ID", "DEVICE", "TIME", "BATTERY", "COMPILED", "LOCALE",
// "DOCUMENTS"; "NO_DATA" for any other. Keys are upper-cased (in the variable too);
// the entry point's name is taken as written.
RtString PlatformInfoBuiltAt(RtString& key, const char* buildTime);
// Inline in each program so that "COMPILED" answers when the asking program was built.
static inline RtString PlatformInfo(RtString& key) { return PlatformInfoBuiltAt(key, __DATE__ "-" __TIME__); }
static inline RtString PlatformInfo(const RtString& key) {
    RtString copy = key;
    return PlatformInfo(copy);
}
