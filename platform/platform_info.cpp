/*
 * Answers questions about the machine and the user by reading small system files, environment
 * variables and SDL's OpenGL state; the functions share no state. Text files go through
 * ReadSmallTextFile, which keeps only the first line, so sysfs attributes and the machine id
 * compare as bare words. The documents folder is found in layers: the XDG user-dirs file, then the
 * environment, then the home folder, with HomeFolder and UserDirsValue doing the path work.
 * GlEntryPointKnown answers false unless a GL context is current, as Window::TryCreate leaves one.
 */
#include "platform/platform_info.h"

#include <SDL.h>
#include <dirent.h>
#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "platform/window.h"

namespace platform {

namespace {

// Only the first line is read, without its newline; a missing or unreadable file leaves text
// empty, so callers see an empty string.
std::string ReadSmallTextFile(const std::string& path) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

// An unset variable and one set to the empty string both give an empty string, so callers cannot
// tell them apart.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// $HOME wins over the password database entry; the result is empty only when both are missing.
std::string HomeFolder() {
    std::string home = Environment("HOME");
    if (!home.empty()) return home;
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) return user->pw_dir;
    return std::string();
}

// The value of one assignment line of user-dirs.dirs (shell syntax: double quotes,
// backslash escapes, "$HOME" at the start); empty when it is not a usable path.
std::string UserDirsValue(const std::string& raw, const std::string& home) {
    std::string value;
    bool quoted = false;
    // Quotes only switch whether blanks and '#' end the value and are never copied; a backslash
    // copies the next character as it is. Example: raw "$HOME/My Docs" (quoted) builds $HOME/My
    // Docs, which with home /home/u becomes /home/u/My Docs below.
    for (size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\' && i + 1 < raw.size()) {
            value += raw[++i];
        } else if (!quoted && (c == ' ' || c == '\t' || c == '#')) {
            break;
        } else {
            value += c;
        }
    }
    // Only a bare "$HOME" or one followed by a slash is expanded; substr(5) keeps that slash, so
    // "$HOME/Documents" becomes home + "/Documents". Relative paths and any other variable give
    // empty, so the caller ignores the line.
    if (value == "$HOME") return home;
    if (value.rfind("$HOME/", 0) == 0) return home.empty() ? std::string() : home + value.substr(5);
    return !value.empty() && value[0] == '/' ? value : std::string();
}

}  // namespace

bool GlEntryPointKnown(const char* name) {
    // A null or empty name, or no current context, is answered false before any lookup.
    if (name == nullptr || name[0] == 0 || SDL_GL_GetCurrentContext() == nullptr) return false;
    if (GlProcAddress(name) == nullptr) return false;
    // GLX hands out a dispatch function for every name that starts with "gl", known or not;
    // the GL libraries export exactly the entry points they know.
    return ::dlsym(RTLD_DEFAULT, name) != nullptr;
}

bool ReadMachineSerial(const std::string& path, uint32_t& serial) {
    std::string id = ReadSmallTextFile(path);
    // Fewer than eight characters, or any non-hex among the first eight, fails and leaves serial
    // untouched.
    if (id.size() < 8) return false;
    uint32_t value = 0;
    for (int i = 0; i < 8; ++i) {
        char c = id[i];
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        // tolower lets 'A' to 'F' and 'a' to 'f' both give 10 to 15.
        int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10;
        // Each digit shifts the value four bits left, so eight digits fill all 32 bits: an id
        // starting 1a2b3c4d gives 0x1a2b3c4d.
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    serial = value;
    return true;
}

bool MachineSerial(uint32_t& serial) {
    // The second file is read only when the first is missing, too short or not hex.
    return ReadMachineSerial("/etc/machine-id", serial) || ReadMachineSerial("/var/lib/dbus/machine-id", serial);
}

int BatteryPercent(const std::string& powerSupplyFolder) {
    DIR* folder = ::opendir(powerSupplyFolder.c_str());
    if (folder == nullptr) return -1;
    int batteries = 0;
    int total = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] == '.') continue;
        // Each entry is one power supply whose attributes are single-line files in its own folder.
        std::string supply = powerSupplyFolder + "/" + entry->d_name + "/";
        if (ReadSmallTextFile(supply + "type") != "Battery") continue;
        // Batteries of mice, keyboards and pads report the scope "Device"; they do not
        // power the machine.
        if (ReadSmallTextFile(supply + "scope") == "Device") continue;
        if (ReadSmallTextFile(supply + "present") == "0") continue;
        std::string capacity = ReadSmallTextFile(supply + "capacity");
        // A supply without a numeric capacity is skipped rather than counted as empty.
        if (capacity.empty() || !std::isdigit(static_cast<unsigned char>(capacity[0]))) continue;
        int percent = std::atoi(capacity.c_str());
        // Capacities above 100 are clamped; the result is the integer mean, so batteries at 80 and
        // 55 give 135 / 2 = 67.
        total += percent > 100 ? 100 : percent;
        ++batteries;
    }
    ::closedir(folder);
    // Also -1 when the folder opens but holds no usable battery.
    return batteries == 0 ? -1 : total / batteries;
}

LocalDateTime LocalTimeNow() {
    std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    // tm counts years from 1900 and months from 0, hence the offsets.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::string MessagesLocale() {
    // LC_ALL is looked at first because it overrides the others; a variable set to the empty
    // string counts as unset and the search goes on.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string value = Environment(name);
        if (!value.empty()) return value;
    }
    return std::string();
}

std::string DocumentsFolder() {
    std::string home = HomeFolder();
    std::string configHome = Environment("XDG_CONFIG_HOME");
    // The XDG default when XDG_CONFIG_HOME is unset.
    if (configHome.empty() && !home.empty()) configHome = home + "/.config";
    if (!configHome.empty()) {
        std::ifstream in(configHome + "/user-dirs.dirs");
        std::string line;
        std::string found;
        // The file is a shell script: the last assignment wins.
        while (std::getline(in, line)) {
            size_t start = line.find_first_not_of(" \t");
            // Leading blanks are skipped; 18 is the length of "XDG_DOCUMENTS_DIR=", so commented
            // lines and other variables do not match.
            if (start == std::string::npos || line.compare(start, 18, "XDG_DOCUMENTS_DIR=") != 0) continue;
            std::string value = UserDirsValue(line.substr(start + 18), home);
            // An unusable value never clears an earlier usable one.
            if (!value.empty()) found = value;
        }
        // A missing file makes getline fail at once, found stays empty and the search falls
        // through to the environment.
        if (!found.empty()) return found;
    }
    std::string fromEnvironment = Environment("XDG_DOCUMENTS_DIR");
    if (!fromEnvironment.empty()) return fromEnvironment;
    // Last resort; empty when no home folder is known either.
    return home;
}

}  // namespace platform
