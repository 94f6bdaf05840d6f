// The whole front end in one call: read a .qnd file (and its INCLUDE files), parse,
// check and generate C++. The driver and the tests use it alike.
#pragma once

#include <string>

#include "compiler/diagnostics.h"
#include "compiler/engine_table.h"

namespace qndc {

struct Translation {
    bool ok = false;
    std::string cpp;          // the generated C++ when ok
    std::string diagnostics;  // formatted errors and warnings
    int errorCount = 0;
    int warningCount = 0;
};

// Translates the file at path; text, when given, is used instead of reading the file.
Translation TranslateFile(const std::string& path, const EngineTable& engine, const std::string* text = nullptr);

}  // namespace qndc
