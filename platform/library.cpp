#include "platform/library.h"

#include <dlfcn.h>

namespace platform {

void* LoadSharedLibrary(const std::string& name) {
    // An empty name would hand back the program itself, which no program asks for.
    if (name.empty()) return nullptr;
    return ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* LibraryFunction(void* library, const std::string& name) {
    if (library == nullptr || name.empty()) return nullptr;
    return ::dlsym(library, name.c_str());
}

void FreeSharedLibrary(void* library) {
    if (library != nullptr) ::dlclose(library);
}

}  // namespace platform
