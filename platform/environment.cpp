/*
 * Reads and changes the process environment through environ, getenv, setenv and unsetenv.
 */
#include "platform/environment.h"

#include <cstdlib>

extern char** environ;

namespace platform {

std::vector<std::string> EnvironmentStrings() {
    std::vector<std::string> strings;
    // A null environ yields an empty list.
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) strings.emplace_back(*entry);
    return strings;
}

std::string EnvironmentVariable(const std::string& name, bool& found) {
    // An empty name is reported as not found without calling getenv.
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    found = value != nullptr;
    return found ? std::string(value) : std::string();
}

bool SetEnvironmentVariable(const std::string& name, const std::string& value) {
    if (name.empty() || name.find('=') != std::string::npos) return false;
    // The 1 makes setenv replace an existing value.
    return ::setenv(name.c_str(), value.c_str(), 1) == 0;
}

bool RemoveEnvironmentVariable(const std::string& name) {
    if (name.empty() || name.find('=') != std::string::npos) return false;
    return ::unsetenv(name.c_str()) == 0;
}

}  // namespace platform
