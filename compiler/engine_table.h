// The engine's commands and named constants as the language sees them, read from the
// declarations of the engine's public headers (include/quendar/*.h). qndc carries the
// text of those headers (embedded when it is built) and scans it when it starts, so the
// table can never drift from the engine it compiles for.
#pragma once

#include <string>
#include <vector>

namespace qndc {

enum class ParamKind {
    Integer,    // int32_t, int, uint32_t: an INTEGER value
    Float,      // double, float: a FLOAT value
    Bool,       // bool: a number, non-zero is true
    String,     // const RtString& or RtString: a STRING value
    CString,    // const char*: a STRING value
    StringRef,  // RtString&: a STRING variable (read and written)
    IntegerRef, // int32_t&: an INTEGER variable that receives a result
    FloatRef,   // double&: a FLOAT variable that receives a result
    Array,      // RtArray<element>& (const or not): an array variable
};

enum class ResultKind { Void, Integer, Float, String, Bool };

struct CommandParameter {
    std::string name;
    ParamKind kind = ParamKind::Integer;
    std::string element;  // arrays: "int32_t", "double", "RtString", or "" for any (a template)
    bool hasDefault = false;
};

struct CommandOverload {
    std::string name;  // as declared (mixed case)
    ResultKind result = ResultKind::Void;
    std::vector<CommandParameter> parameters;
    std::string header;  // "quendar/sprites.h"
    int line = 0;
};

struct EngineConstant {
    std::string name;
    bool isFloat = false;
    std::string header;
};

// A function the scanner found whose declaration the language cannot call.
struct SkippedDeclaration {
    std::string name;
    std::string header;
    int line = 0;
    std::string reason;
};

struct EngineTable {
    std::vector<CommandOverload> commands;
    std::vector<EngineConstant> constants;
    std::vector<SkippedDeclaration> unsupported;  // neither callable nor reached by a statement
    std::vector<SkippedDeclaration> reachedOtherwise;  // used by the language's own statements
};

// Adds the declarations of one header's text to table.
void ScanHeader(const std::string& text, const std::string& headerName, EngineTable& table);

// Functions of the headers that programs reach through the language's own statements or
// that the compiler itself calls, with the reason; they are not commands.
const std::vector<std::pair<std::string, std::string>>& ReachedOtherwise();

// The headers embedded into qndc when it was built: (name, text) pairs.
const std::vector<std::pair<std::string, std::string>>& EmbeddedHeaders();

// The macros the generated C++ sees (from <cstdio> and quendar.h), found when qndc was
// built; a program name equal to one is renamed in the C++.
const std::vector<std::string>& EmbeddedMacroNames();

// The table of the embedded headers, scanned once.
const EngineTable& BuiltInEngineTable();

}  // namespace qndc
