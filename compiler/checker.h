// The checker: names, types, scopes, argument lists and the shape of loops and
// functions. It annotates the tree (the fields marked "checked" in ast.h) and returns
// what the generator needs beyond it. A program the checker accepts becomes C++ that
// compiles without warnings.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "compiler/ast.h"
#include "compiler/diagnostics.h"
#include "compiler/engine_table.h"

namespace qndc {

struct CheckedProgram {
    std::vector<const TypeDecl*> recordOrder;    // every record after the records it holds
    std::vector<const VarDecl*> globals;         // variables of top-level DIMs
    std::vector<const FunctionDecl*> tableFunctions;  // parameterless functions, for CallByName
    const FunctionDecl* quitHook = nullptr;      // OnQuit or the function marked ON QUIT
    std::vector<std::pair<std::string, const Expr*>> settings;  // field of ProjectSettingsRecord, value
    bool usesToInteger = false;
    bool usesIntegerDivide = false;
};

CheckedProgram Check(Program& program, const EngineTable& engine, Diagnostics& diagnostics);

// The built-in values (INT, VAL, STR$, LEN, SIZE), in lower case without suffix.
const std::set<std::string>& BuiltinNames();

// The C++ type of a language type ("int32_t", "RtArray<Cell>", ...); records by their C++ name.
std::string CppType(const Type& type, const Program& program);

// A readable name of a type for messages: "INTEGER", "array of FLOAT", "Player".
std::string TypeText(const Type& type, const Program& program);

}  // namespace qndc
