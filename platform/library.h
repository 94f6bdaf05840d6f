// Shared libraries loaded at run time and the functions inside them.
#pragma once

#include <string>

namespace platform {

// Loads a shared library by file name (searched the way the dynamic linker searches)
// or by path; nullptr when it cannot be loaded. An empty name loads nothing.
void* LoadSharedLibrary(const std::string& name);
// The address of a function of a loaded library; nullptr when it has none of that name.
void* LibraryFunction(void* library, const std::string& name);
void FreeSharedLibrary(void* library);

}  // namespace platform
