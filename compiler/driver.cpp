/*
 * Turns a source file into an executable. It translates the file to C++ and finds a C++ compiler
 * and the engine, from pkg-config or from the build tree. It writes the C++ beside the output,
 * then compiles and links it, with a cached precompiled engine header and a faster linker where
 * available. Afterwards it either packs the media into the executable or copies the media folder
 * beside it. Commands are built as strings with each path passed through ShellQuote, and
 * RunProgram starts the result the same way.
 */
#include "compiler/driver.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "build_tree_paths.h"
#include "compiler/engine_table.h"
#include "compiler/translate.h"

namespace qndc {

namespace fs = std::filesystem;

namespace {

// Wraps the text in single quotes and turns each embedded quote into '\'' (close, escaped quote,
// reopen), so it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

// Runs a shell command; the exit status of the command, or -1 when it could not start.
int Shell(const std::string& command, bool verbose) {
    if (verbose) std::fprintf(stderr, "%s\n", command.c_str());
    // Flushing first makes anything already written to stdout appear before the child's output.
    std::fflush(stdout);
    int status = std::system(command.c_str());
    if (status == -1) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A death by signal maps to 128 plus the signal, as shells report it, so signal 11 gives 139.
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// The first line a command prints, or "" when it fails.
std::string Capture(const std::string& command) {
    std::string out;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    if (pclose(pipe) != 0) return "";
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

bool OnPath(const std::string& program) {
    // A name containing a slash is checked as given. Otherwise each PATH entry is tried, skipping
    // empty entries.
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        if (access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

std::string CppCompiler(std::string& error) {
    // A non-empty CXX is final: if it is not found, the result is an error and the usual
    // candidates are not tried.
    if (const char* cxx = std::getenv("CXX"); cxx && *cxx) {
        if (OnPath(cxx)) return cxx;
        error = "the C++ compiler named by CXX ('" + std::string(cxx) + "') was not found";
        return "";
    }
    // QNDC_CXX may be empty; the *candidate check skips it.
    for (const char* candidate : {QNDC_CXX, "g++", "c++"})
        if (*candidate && OnPath(candidate)) return candidate;
    error = "no C++ compiler found (g++ or c++); install one (apt-get install g++) or name it in CXX";
    return "";
}

std::string SelfPath() {
    std::error_code code;
    // Any failure here gives "", which FindEngine treats as not running from the build tree.
    fs::path self = fs::read_symlink("/proc/self/exe", code);
    return code ? std::string() : self.string();
}

struct Engine {
    std::string compileFlags;  // include path and the engine's own flags
    std::string linkFlags;     // the library and what it needs
    std::string packmedia;
    std::string description;
};

// A qndc inside the build tree it was built in uses that tree's engine (its embedded
// headers are that tree's); an installed qndc prefers the installed package.
bool FindEngine(Engine& engine, std::string& error) {
    std::string self = SelfPath();
    // The prefix test uses rfind at 0, and the trailing slash keeps a sibling folder whose name
    // merely begins with the build folder's name from matching.
    bool inBuildTree = !self.empty() && self.rfind(std::string(QNDC_BUILD_DIR) + "/", 0) == 0;
    if (!inBuildTree && Shell("pkg-config --exists quendar 2>/dev/null", false) == 0) {
        engine.compileFlags = Capture("pkg-config --cflags quendar");
        engine.linkFlags = Capture("pkg-config --libs --static quendar");
        // Capture returns "" on failure as well, so the dynamic flags are the fallback whenever
        // the static query yields nothing.
        if (engine.linkFlags.empty()) engine.linkFlags = Capture("pkg-config --libs quendar");
        fs::path beside = fs::path(self).parent_path() / "packmedia";
        // A packmedia beside qndc is preferred; otherwise it is run by name from PATH.
        engine.packmedia = fs::exists(beside) ? beside.string() : "packmedia";
        engine.description = "the installed quendar package (pkg-config)";
        return true;
    }
    std::error_code code;
    // The build tree counts only when both the library and quendar.h exist.
    if (!fs::exists(QNDC_ENGINE_LIBRARY, code) || !fs::exists(std::string(QNDC_INCLUDE_DIR) + "/quendar.h", code)) {
        error = "the engine was not found: neither pkg-config knows 'quendar' nor does the build tree hold " +
                std::string(QNDC_ENGINE_LIBRARY) + "; build it (cmake --build " + QNDC_BUILD_DIR +
                " --target quendar) or install the quendar package";
        return false;
    }
    // The include folder is quoted, while the configured flag strings are inserted unquoted.
    engine.compileFlags = std::string("-I") + ShellQuote(QNDC_INCLUDE_DIR) + " " + QNDC_COMPILE_FLAGS;
    engine.linkFlags = ShellQuote(QNDC_ENGINE_LIBRARY) + " " + QNDC_LINK_FLAGS;
    engine.packmedia = QNDC_PACKMEDIA;
    engine.description = std::string("the build tree ") + QNDC_BUILD_DIR;
    return true;
}

std::string CacheDir() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // The cache goes in XDG_CACHE_HOME, else HOME/.cache, else the system temporary folder.
    if (xdg && *xdg) return std::string(xdg) + "/qndc";
    if (home && *home) return std::string(home) + "/.cache/qndc";
    return (fs::temp_directory_path() / "qndc-cache").string();
}

std::string Hex(size_t value) {
    char buffer[32];
    // Sixteen zero-padded hex digits, so 255 becomes 00000000000000ff.
    std::snprintf(buffer, sizeof buffer, "%016zx", value);
    return buffer;
}

// Keeps the newest few precompiled headers (a normal and a --debug build, an engine
// update or two); older ones go.
void PruneCache(const std::string& keep) {
    constexpr size_t kKept = 4;
    std::error_code code;
    std::vector<std::pair<fs::file_time_type, fs::path>> entries;
    // A read error ends the scan quietly. Only pch- entries other than the kept one are listed.
    for (fs::directory_iterator it(CacheDir(), code), end; it != end && !code; it.increment(code)) {
        if (it->path().filename().string().rfind("pch-", 0) == 0 && it->path() != fs::path(keep))
            entries.push_back({it->last_write_time(code), it->path()});
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // The kept folder is not in entries, so starting at kKept-1 leaves the three newest others
    // plus the kept one, four in all.
    for (size_t i = kKept - 1; i < entries.size(); ++i) fs::remove_all(entries[i].second, code);
}

// The engine header, precompiled once per compiler, flags and header content; "" when
// it cannot be made (the build then simply goes without).
std::string PrecompiledHeaderDir(const std::string& cxx, const std::string& flags, const Engine& engine,
                                 bool verbose) {
    // The key covers the compiler, its flags, the engine flags and every embedded header's text.
    // The loop below adds each installed header's path, size and modification time.
    std::string key = cxx + "\n" + flags + "\n" + engine.compileFlags + "\n";
    for (const auto& [name, text] : EmbeddedHeaders()) key += name + "\n" + text;
    // Headers edited since qndc was built make another precompiled header, never a stale one.
    std::error_code code;
    for (const fs::path& dir : {fs::path(QNDC_INCLUDE_DIR), fs::path(QNDC_INCLUDE_DIR) / "quendar"}) {
        for (fs::directory_iterator it(dir, code), end; it != end && !code; it.increment(code)) {
            if (!it->is_regular_file()) continue;
            key += it->path().string() + std::to_string(it->file_size()) +
                   std::to_string(it->last_write_time().time_since_epoch().count());
        }
    }
    std::string dir = CacheDir() + "/pch-" + Hex(std::hash<std::string>{}(key));
    std::string gch = dir + "/quendar.h.gch";
    // An existing .gch under the same key is reused without rebuilding.
    if (fs::exists(gch, code)) return dir;
    fs::create_directories(dir, code);
    if (code) return "";
    // The header is compiled to a pid-suffixed file and renamed into place, so a concurrent qndc
    // never picks up a half-written .gch.
    std::string temporary = gch + ".tmp" + std::to_string(getpid());
    std::string source = dir + "/pch_source.h";
    {
        std::ofstream out(source);
        out << "#include \"quendar.h\"\n";
        if (!out) return "";
    }
    // The output is named quendar.h.gch inside dir. Passing -I dir later lets the compiler use it
    // in place of quendar.h.
    std::string command = cxx + " " + flags + " " + engine.compileFlags + " -x c++-header " + ShellQuote(source) +
                          " -o " + ShellQuote(temporary);
    if (Shell(command, verbose) != 0) {
        fs::remove(temporary, code);
        return "";
    }
    fs::rename(temporary, gch, code);
    if (code) return "";
    PruneCache(dir);
    return dir;
}

bool CollectMedia(const std::string& dir, std::vector<std::string>& files, std::string& error) {
    std::error_code code;
    if (!fs::is_directory(dir, code)) {
        error = "--media: '" + dir + "' is not a folder";
        return false;
    }
    for (fs::recursive_directory_iterator it(dir, code), end; it != end && !code; it.increment(code))
        if (it->is_regular_file()) files.push_back(it->path().string());
    if (code) {
        error = "--media: cannot read '" + dir + "': " + code.message();
        return false;
    }
    return true;
}

}  // namespace

int BuildProgram(const BuildOptions& options, std::string& executable) {
    // Diagnostics are printed even when translation succeeds, so warnings show.
    Translation translation = TranslateFile(options.source, BuiltInEngineTable());
    std::fputs(translation.diagnostics.c_str(), stderr);
    if (!translation.ok) return 1;

    std::string error;
    std::string cxx = CppCompiler(error);
    if (cxx.empty()) {
        std::fprintf(stderr, "qndc: error: %s\n", error.c_str());
        return 1;
    }
    Engine engine;
    if (!FindEngine(engine, error)) {
        std::fprintf(stderr, "qndc: error: %s\n", error.c_str());
        return 1;
    }

    fs::path source(options.source);
    // By default the program is the source path without its extension, so games/pong.qnd gives
    // games/pong. A source with no extension gets ".out" added so it is not overwritten.
    executable = options.output.empty() ? (source.parent_path() / source.stem()).string() : options.output;
    if (executable == options.source) executable += ".out";
    {
        std::error_code code;
        if (fs::is_directory(executable, code)) {
            std::fprintf(stderr, "qndc: error: '%s' is a folder; -o takes the program's file name\n", executable.c_str());
            return 1;
        }
    }
    // The C++ is kept beside the program for the curious.
    std::string cppPath = executable + ".qnd.cpp";
    {
        std::ofstream out(cppPath, std::ios::binary);
        out << translation.cpp;
        if (!out) {
            std::fprintf(stderr, "qndc: error: cannot write '%s'\n", cppPath.c_str());
            return 1;
        }
    }

    // -fwrapv gives the generated code wrapping signed overflow.
    std::string flags = "-std=c++20 -fwrapv -Wall -Wextra";
    flags += options.debug ? " -O0 -g" : " -O1";
    std::string pch = PrecompiledHeaderDir(cxx, flags, engine, options.verbose);
    // Linking the engine's static library dominates the build: lld or gold take half
    // the time of the default linker, so one of them is used where installed.
    std::string linker = OnPath("ld.lld") ? " -fuse-ld=lld" : OnPath("ld.gold") ? " -fuse-ld=gold" : "";
    // A packed build links to an intermediate file, and packmedia then writes the final
    // executable.
    std::string built = options.packed ? executable + ".unpacked" : executable;
    std::string command = cxx + " " + flags + (pch.empty() ? "" : " -I" + ShellQuote(pch)) + " " +
                          engine.compileFlags + " " + ShellQuote(cppPath) + " -o " + ShellQuote(built) + linker + " " +
                          engine.linkFlags;
    int status = Shell(command, options.verbose);
    if (status != 0) {
        // The checker is meant to accept only programs that compile, so a compiler failure here is
        // reported as qndc's own fault.
        std::fprintf(stderr,
                     "qndc: internal error: the C++ compiler rejected the generated code (%s); "
                     "this is a fault of qndc, please report it with the program\n",
                     cppPath.c_str());
        return 1;
    }

    if (options.packed) {
        std::vector<std::string> files;
        if (!options.mediaDir.empty() && !CollectMedia(options.mediaDir, files, error)) {
            std::fprintf(stderr, "qndc: error: %s\n", error.c_str());
            return 1;
        }
        // Arguments: the linked program, the output, then each media file.
        std::string pack = ShellQuote(engine.packmedia) + " " + ShellQuote(built) + " " + ShellQuote(executable);
        for (const std::string& f : files) pack += " " + ShellQuote(f);
        if (Shell(pack, options.verbose) != 0) {
            std::fprintf(stderr, "qndc: error: packing the media into '%s' failed\n", executable.c_str());
            return 1;
        }
        std::error_code code;
        fs::remove(built, code);
        // Execute bits are added for owner, group and others on the packed output; any error is
        // ignored.
        fs::permissions(executable, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add, code);
    } else if (!options.mediaDir.empty()) {
        // The program looks for its media beside itself: copy the folder there.
        std::error_code code;
        fs::path media(options.mediaDir);
        // The target is a folder named like the media folder, placed beside the executable.
        fs::path target = fs::absolute(executable).parent_path() / fs::absolute(media).lexically_normal().filename();
        if (!fs::is_directory(media, code)) {
            std::fprintf(stderr, "qndc: error: --media: '%s' is not a folder\n", options.mediaDir.c_str());
            return 1;
        }
        // No copy is made when the media folder already is the target. A missing target makes
        // equivalent report false, so the copy proceeds.
        if (!fs::equivalent(media, target, code)) {
            fs::copy(media, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, code);
            if (code) {
                std::fprintf(stderr, "qndc: error: copying the media to '%s' failed: %s\n", target.c_str(),
                             code.message().c_str());
                return 1;
            }
        }
    }
    return 0;
}

int RunProgram(const std::string& executable, const std::vector<std::string>& arguments) {
    // An absolute path keeps the shell from searching PATH for a bare name.
    std::string command = ShellQuote(fs::absolute(executable).string());
    for (const std::string& a : arguments) command += " " + ShellQuote(a);
    int status = Shell(command, false);
    if (status < 0) {
        std::fprintf(stderr, "qndc: error: cannot start '%s'\n", executable.c_str());
        return 1;
    }
    // The program's own exit status is passed through, or 128 plus the signal when it was killed.
    return status;
}

}  // namespace qndc
