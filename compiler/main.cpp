// qndc: the language's compiler.
//
//   qndc check FILE        diagnose only
//   qndc emit FILE         print the C++
//   qndc build FILE [-o OUT] [--media DIR] [--packed] [--debug] [-v]
//   qndc run FILE [args]   build beside the program, then run it
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/driver.h"
#include "compiler/engine_table.h"
#include "compiler/translate.h"

namespace {

// Returns 2, so callers can hand it straight back as the exit status for bad usage.
int Usage() {
    std::fprintf(stderr,
                 "usage: qndc check FILE\n"
                 "       qndc emit FILE\n"
                 "       qndc build FILE [-o OUT] [--media DIR] [--packed] [--debug] [-v]\n"
                 "       qndc run FILE [args...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Every verb needs at least the FILE argument after it.
    if (argc < 3) return Usage();
    std::string verb = argv[1];
    if (verb == "check" || verb == "emit") {
        if (argc != 3) return Usage();
        // check and emit run the same full translation; emit also prints the C++. Diagnostics go
        // to stderr even when the translation succeeds.
        qndc::Translation t = qndc::TranslateFile(argv[2], qndc::BuiltInEngineTable());
        std::fputs(t.diagnostics.c_str(), stderr);
        if (!t.ok) return 1;
        if (verb == "emit") std::fputs(t.cpp.c_str(), stdout);
        return 0;
    }
    if (verb == "build") {
        qndc::BuildOptions options;
        // The first argument that does not start with '-' is the source, and a second one is a
        // usage error. "-o" or "--media" as the last argument has no value, so it falls through to
        // the unknown-option branch.
        for (int i = 2; i < argc; ++i) {
            std::string a = argv[i];
            if (a == "-o" && i + 1 < argc) options.output = argv[++i];
            else if (a == "--media" && i + 1 < argc) options.mediaDir = argv[++i];
            else if (a == "--packed") options.packed = true;
            else if (a == "--debug") options.debug = true;
            else if (a == "-v") options.verbose = true;
            else if (!a.empty() && a[0] == '-') {
                std::fprintf(stderr, "qndc: unknown option '%s'\n", a.c_str());
                return Usage();
            } else if (options.source.empty()) options.source = a;
            else return Usage();
        }
        if (options.source.empty()) return Usage();
        // --packed embeds the files of a media folder, so it is refused without --media.
        if (options.packed && options.mediaDir.empty()) {
            std::fprintf(stderr, "qndc: --packed needs --media DIR: the folder whose files go into the program\n");
            return 2;
        }
        std::string executable;
        // BuildProgram's status becomes the exit status; the executable path it fills in is not
        // used here.
        return qndc::BuildProgram(options, executable);
    }
    if (verb == "run") {
        qndc::BuildOptions options;
        options.source = argv[2];
        // run parses no options: everything after FILE is passed on to the built program
        // unchanged.
        std::vector<std::string> arguments(argv + 3, argv + argc);
        std::string executable;
        int status = qndc::BuildProgram(options, executable);
        // A failed build returns its status without running anything.
        if (status != 0) return status;
        return qndc::RunProgram(executable, arguments);
    }
    return Usage();
}
