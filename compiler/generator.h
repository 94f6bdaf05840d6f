// The generator: a checked tree into one C++ translation unit on the engine, in the
// shape of hand-written engine programs: records as structs, RtString and RtArray
// (elements through At, the inline element check), ProjectSettings, GameMain, the
// function table for CallByName and the DATA lists. Every statement first tells the
// runtime its source line, and #line directives map the C++ back to the .qnd files.
#pragma once

#include <string>

#include "compiler/ast.h"
#include "compiler/checker.h"
#include "compiler/diagnostics.h"
#include "compiler/engine_table.h"

namespace qndc {

struct GeneratorOptions {
    bool lineDirectives = true;
    std::string programName;  // the window title when SETTINGS gives none
};

std::string Generate(const Program& program, const CheckedProgram& checked, const EngineTable& engine,
                     const SourceSet& sources, const GeneratorOptions& options);

}  // namespace qndc
