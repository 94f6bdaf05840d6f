// The driver's work after translation: finding the C++ compiler and the engine,
// building the program (with a precompiled engine header), packing media, running it.
#pragma once

#include <string>
#include <vector>

namespace qndc {

struct BuildOptions {
    std::string source;     // the .qnd file
    std::string output;     // the executable; "" for the default beside the source
    std::string mediaDir;   // --media
    bool packed = false;    // --packed
    bool debug = false;     // --debug
    bool verbose = false;   // -v: show the commands
};

// Builds the program; returns the process exit code (0 on success) and sets executable.
int BuildProgram(const BuildOptions& options, std::string& executable);

// Runs the built program with its arguments; returns its exit code.
int RunProgram(const std::string& executable, const std::vector<std::string>& arguments);

}  // namespace qndc
