/*
 * Turns a checked program into the text of one C++ source file for the engine. The Generator walks
 * the parsed Program (records, functions, main statements, DATA) and reads what the checker found
 * (record order, globals, settings, helper use, the callable function list), and appends text to
 * out_. Run sets the order of the parts, so that each C++ name is declared before it is used.
 * Statements pass through Line, which writes a #line directive whenever the C++ compiler's running
 * line count would not match the source line, and which puts a SetCurrentLine call in front of the
 * statement. Expressions come back as Code, whose literal flag tells callers when a quoted string
 * needs an RtString around it.
 */
#include "compiler/generator.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace qndc {

namespace {

// A piece of C++ and whether it is a plain string literal (const char*, not RtString).
struct Code {
    // The C++ expression. Binary operators come back wrapped in one pair of parentheses, so the
    // text can go inside a larger expression, and Bare strips that pair where the context needs
    // none.
    std::string text;
    // True only for a quoted string from Quote. The text is then a const char* literal, and
    // callers wrap it in RtString where its type matters: concatenation, comparison, or picking an
    // overload.
    bool literal = false;
};

std::string Quote(const std::string& bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 32 && c < 127 && c != '?') {
            out += static_cast<char>(c);
        } else {
            // A backslash, three octal digits and the terminator fit; the largest byte, 255, is
            // "\377".
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", c);
            out += octal;
        }
    }
    return out + "\"";
}

// The shortest text that reads back as the same double.
std::string FloatLiteral(double value) {
    char buffer[64];
    // Tries each precision from 1 up to 17 significant digits and keeps the first text that parses
    // back to exactly the same double. Seventeen digits always round-trip, so the loop ends with
    // exact text at worst. For 0.1 it stops at precision 1 with "0.1".
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) == value) break;
    }
    std::string text = buffer;
    // %g writes whole values without a point (3.0 gives "3"), and C++ would read that as an int,
    // so ".0" is added. Text that already has a point, an exponent, or the letter n (as in "nan"
    // and "inf") is left as it is.
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

// Drops one pair of parentheses around a whole expression.
std::string Bare(const std::string& text) {
    // Only text that starts with '(' and ends with ')' can lose a pair. If the depth falls back to
    // zero before the last character, the first '(' closes early, as in "(a) + (b)", and the text
    // comes back unchanged. "((a + b))" loses only its outer pair.
    if (text.size() < 2 || text.front() != '(' || text.back() != ')') return text;
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '(') ++depth;
        if (text[i] == ')' && --depth == 0 && i + 1 != text.size()) return text;
        // Parentheses inside quoted strings must not count, so the scan skips the literal and
        // jumps over each escaped character.
        if (text[i] == '"') {  // skip string literals
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        }
    }
    return text.substr(1, text.size() - 2);
}

// Holds references to the inputs for the length of one Run. out_ is moved out at the end, so each
// object yields its text once.
class Generator {
public:
    Generator(const Program& program, const CheckedProgram& checked, const EngineTable& engine,
              const SourceSet& sources, const GeneratorOptions& options)
        : program_(program), checked_(checked), engine_(engine), sources_(sources), options_(options) {}

    std::string Run() {
        // File 0 of the source set is the one named in the header line.
        Raw("// Made by qndc from " + sources_.File(0).path + "; edit that file, not this one.");
        Raw("#include <cstdio>");
        Raw("");
        Raw("#include \"quendar.h\"");
        Raw("");
        Raw("// A comparison the program makes, such as x = x, is its own business.");
        Raw("#pragma GCC diagnostic ignored \"-Wtautological-compare\"");
        Raw("");
        Raw("namespace program {");
        Raw("");
        // Records come before globals and prototypes, which may use record types. Prototypes come
        // before data and function bodies, so functions can call each other in any order. The
        // function table follows the functions it names, and the settings function follows the
        // table it installs.
        EmitHelpers();
        EmitRecords();
        EmitGlobals();
        EmitPrototypes();
        EmitData();
        for (const FunctionDecl& f : program_.functions)
            if (!f.cppName.empty()) EmitFunction(f);
        EmitMain();
        EmitFunctionTable();
        EmitSettings();
        Raw("}  // namespace program");
        Raw("");
        // The two functions outside the namespace only forward to the generated qndc_Settings and
        // qndc_Main.
        Raw("void ProjectSettings() { program::qndc_Settings(); }");
        Raw("");
        Raw("void GameMain() {");
        Raw("    program::qndc_Main();");
        // Set only when qndc_Main returns normally, which marks a normal end as the helper comment
        // describes.
        Raw("    program::qndc_programEnded = true;");
        Raw("}");
        // Moving the text out empties out_.
        return std::move(out_);
    }

private:
    // ---- output

    void Raw(const std::string& line) {
        // A raw line carries no #line of its own. Once a mapping exists, the C++ compiler's line
        // count still advances by one per line, so mappedLine_ follows it. Zero means no #line has
        // been written yet, and then nothing is counted.
        out_ += line;
        out_ += '\n';
        if (mappedLine_ > 0) ++mappedLine_;
    }

    // A line of C++ that stands for source line `line` of file `file`.
    void Line(const Position& at, int line, const std::string& text) {
        if (options_.lineDirectives && (at.file != mappedFile_ || line != mappedLine_)) {
            // The path goes through Quote, so backslashes in it become escapes inside the
            // directive.
            out_ += "#line " + std::to_string(line) + " " + Quote(sources_.File(at.file).path) + "\n";
            mappedFile_ = at.file;
            mappedLine_ = line;
        }
        // Four spaces per indent level; Raw writes no indent.
        out_ += std::string(static_cast<size_t>(indent_) * 4, ' ') + text + '\n';
        ++mappedLine_;
    }
    void Line(const Position& at, const std::string& text) { Line(at, at.line, text); }

    // Braces and labels: no #line of their own; they stand with the lines around them.
    void Loose(const std::string& text) {
        out_ += std::string(static_cast<size_t>(indent_) * 4, ' ') + text + '\n';
        if (mappedLine_ > 0) ++mappedLine_;
    }

    std::string Here(const Position& at) const {
        // The module number and line are passed to the runtime. The call is put in front of every
        // statement, and with the comma operator inside loop and IF conditions, so it runs again
        // at each test.
        return "SetCurrentLine(" + std::to_string(at.file) + ", " + std::to_string(at.line) + ")";
    }

    // ---- the parts of the file

    void EmitHelpers() {
        Raw("// Set by the program's own end (END, or the last top-level statement): any other end");
        Raw("// with an error number raised on the current line is a runtime error.");
        Raw("bool qndc_programEnded = false;");
        Raw("");
        // Each helper is written only when the checker recorded a use of it, so programs that
        // never convert or divide carry neither.
        if (checked_.usesToInteger) {
            Raw("// FLOAT to INTEGER: the fraction is cut off; out of range gives the nearest end.");
            Raw("inline int32_t qndc_ToInteger(double value) {");
            // NaN is the only value not equal to itself; it converts to 0.
            Raw("    if (!(value == value)) return 0;");
            // Values at or beyond the int32_t range clamp to its ends, so 3e9 gives INT32_MAX.
            // Values inside the range truncate toward zero through static_cast, so -2.7 gives -2.
            Raw("    if (value >= 2147483647.0) return INT32_MAX;");
            Raw("    if (value <= -2147483648.0) return INT32_MIN;");
            Raw("    return static_cast<int32_t>(value);");
            Raw("}");
            Raw("");
        }
        if (checked_.usesIntegerDivide) {
            Raw("// Integer division truncates toward zero; dividing by 0 gives 0, as MOD does.");
            Raw("inline int32_t qndc_IntegerDivide(int32_t a, int32_t b) {");
            Raw("    if (b == 0) return 0;");
            // In C++, INT32_MIN / -1 overflows. Negating through uint32_t wraps instead, so that
            // case gives INT32_MIN, and every other a gives -a.
            Raw("    if (b == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(a));");
            Raw("    return a / b;");
            Raw("}");
            Raw("");
        }
    }

    std::string DefaultValue(const Type& t) const {
        // Arrays, records and strings get no initializer and rely on the default construction of
        // their C++ types. Numbers and booleans start at an explicit zero, written as 0.0 for
        // FLOAT.
        if (t.rank > 0 || t.base == BaseType::Record || t.base == BaseType::String) return "";
        return t.base == BaseType::Float ? " = 0.0" : " = 0";
    }

    void EmitRecords() {
        // A C++ struct can hold another struct by value only once that type is complete, so
        // records are written in the order checked_.recordOrder gives.
        for (const TypeDecl* t : checked_.recordOrder) {
            Line(t->position, "struct " + t->cppName + " {");
            ++indent_;
            std::vector<std::string> sized;
            for (const VarDecl& field : t->fields) {
                std::string init = DefaultValue(field.type);
                // A field's own initial value replaces the zero default.
                if (field.initial) init = " = " + Bare(ValueFor(field.type, *field.initial).text);
                Line(field.position, CppType(field.type, program_) + " " + field.cppName + init + ";");
                // A member declaration cannot run a statement, so the Dimension calls of sized
                // array fields are collected and go into a constructor.
                if (!field.sizes.empty()) sized.push_back(field.cppName + ".Dimension(" + List(field.sizes) + ");");
            }
            if (!sized.empty()) {
                std::string body;
                for (const std::string& s : sized) body += " " + s;
                // A constructor is written only when some field has sizes. A record T whose field
                // a has size 10 gets "T() { a.Dimension(10); }".
                Line(t->position, t->cppName + "() {" + body + " }");
            }
            --indent_;
            Loose("};");
            Raw("");
        }
    }

    // Top-level constants become constexpr and variables get their defaults here. A variable's
    // initial value is assigned later, where its DIM statement runs in qndc_Main (see EmitDim).
    void EmitGlobals() {
        // Top-level constants and variables live at namespace scope, so functions see them.
        bool any = false;
        int lastLine = -1, lastFile = -1;
        // Declarations of one source line share its #line.
        auto emit = [&](const Position& at, const std::string& text) {
            // Declarations from the same source line share one #line. For "DIM a, b" the line of a
            // carries the directive, and b follows it loosely.
            if (at.line == lastLine && at.file == lastFile) Loose(text);
            else Line(at, text);
            lastLine = at.line;
            lastFile = at.file;
            any = true;
        };
        for (const StmtPtr& s : program_.main) {
            if (s->kind != StmtKind::Const) continue;
            for (const VarDecl& v : s->variables) {
                // Constants without a C++ name, STRING constants and constants of base None are
                // not written as constexpr.
                if (v.cppName.empty() || v.type.base == BaseType::String || v.type.base == BaseType::None) continue;
                emit(v.position, "constexpr " + CppType(v.type, program_) + " " + v.cppName + " = " +
                                     Bare(ValueFor(v.type, *v.initial).text) + ";");
            }
        }
        // Checked globals get only their default here, never their initial value.
        for (const VarDecl* v : checked_.globals)
            emit(v->position, CppType(v->type, program_) + " " + v->cppName + DefaultValue(v->type) + ";");
        if (any) Raw("");
    }

    std::string Signature(const FunctionDecl& f) const {
        // A Void result becomes void.
        std::string text = (f.result.base == BaseType::Void ? std::string("void") : CppType(f.result, program_)) + " " +
                           f.cppName + "(";
        for (size_t i = 0; i < f.parameters.size(); ++i) {
            const VarDecl& p = f.parameters[i];
            if (i) text += ", ";
            // A parameter that is never read is marked so the C++ compiler does not warn about it.
            if (!p.read) text += "[[maybe_unused]] ";
            // Arrays, records and BYREF parameters are passed by C++ reference. Every other
            // parameter is passed by value.
            bool reference = p.byRef || p.type.IsArray() || p.type.base == BaseType::Record;
            text += CppType(p.type, program_) + (reference ? "& " : " ") + p.cppName;
        }
        return text + ")";
    }

    void EmitPrototypes() {
        bool any = false;
        for (const FunctionDecl& f : program_.functions) {
            if (f.cppName.empty()) continue;
            // A prototype for each function with a C++ name, so a body may call a function defined
            // after it.
            Raw(Signature(f) + ";");
            any = true;
        }
        Raw("void qndc_Main();");
        Raw("");
        (void)any;
    }

    void EmitData() {
        if (program_.data.empty()) return;
        // All DATA values share one array. A text item is written as {0, "literal"}, and a number
        // as {value, nullptr}, where the value is converted to double by AsFloat.
        Raw("const DataItem qndc_dataItems[] = {");
        for (const DataValue& d : program_.data) {
            if (d.isText) {
                Line(d.position, "{0, " + Expression(*d.expr).text + "},");
            } else {
                Line(d.position, "{" + Bare(AsFloat(*d.expr)) + ", nullptr},");
            }
        }
        Raw("};");
        size_t count = program_.data.size();
        // The whole list holds every item. A label's list starts at its first value and covers the
        // rest: with 5 items and a label at 2, it is {qndc_dataItems + 2, 3}.
        Raw("const DataList qndc_data = {qndc_dataItems, " + std::to_string(count) + "};");
        for (const DataLabel& label : program_.labels) {
            Raw("const DataList " + LabelName(label.name) + " = {qndc_dataItems + " + std::to_string(label.firstValue) +
                ", " + std::to_string(count - label.firstValue) + "};");
        }
        Raw("");
    }

    // EmitData and RESTORE both build the label's variable name here, so the two names match.
    static std::string LabelName(const std::string& name) { return "qndc_data_" + Lower(name); }

    void EmitFunction(const FunctionDecl& f) {
        // Set for the whole body, so RETURN and EXIT FUNCTION know the result type; cleared again
        // at the end.
        currentFunction_ = &f;
        Line(f.position, Signature(f) + " {");
        ++indent_;
        EmitBlock(f.body);
        // A function that returns a value ends with a return of the default value, so falling off
        // the end gives 0, 0.0 or an empty value. The return is mapped to the END line, or to the
        // function's own line when endLine is unknown.
        if (f.result.base != BaseType::Void) {
            Position end = f.position;
            Line(end, f.endLine > 0 ? f.endLine : f.position.line, "return " + ResultDefault(f.result) + ";");
        }
        --indent_;
        Loose("}");
        Raw("");
        currentFunction_ = nullptr;
    }

    std::string ResultDefault(const Type& t) const {
        if (t.base == BaseType::Float) return "0.0";
        if (t.base == BaseType::Integer || t.base == BaseType::Bool) return "0";
        // Strings, records and other types return a value-initialized object of their C++ type.
        return CppType(t, program_) + "()";
    }

    void EmitMain() {
        Raw("void qndc_Main() {");
        ++indent_;
        // The data pointer starts at the first item before any statement runs. Raw does not
        // indent, so the spaces are part of the text.
        if (!program_.data.empty()) Raw("    RestoreData(&qndc_data);");
        // The main block is top level, so its DIM assigns to the namespace globals and its CONST
        // writes nothing.
        EmitBlock(program_.main, true);
        --indent_;
        Raw("}");
        Raw("");
    }

    void EmitFunctionTable() {
        Raw("// The program's source files by module number, named in runtime error lines.");
        Raw("const char* const qndc_sourceFiles[] = {");
        // The array is indexed by module number, the same number SetCurrentLine receives.
        for (int i = 0; i < sources_.Count(); ++i) Raw("    " + Quote(sources_.File(i).path) + ",");
        Raw("};");
        Raw("");
        Raw("// Every function without parameters, for CallByName.");
        Raw("const FunctionEntry qndc_functionTable[] = {");
        for (const FunctionDecl* f : checked_.tableFunctions) {
            if (f->cppName.empty()) continue;
            if (f->result.base == BaseType::Void)
                Raw("    {" + f->cppName + ", " + Quote(f->name) + "},");
            else
                Raw("    {[] { " + f->cppName + "(); }, " + Quote(f->name) + "},");
        }
        // The quit hook chosen by the checker joins the table under the fixed name "QND_ON_QUIT".
        if (const FunctionDecl* hook = checked_.quitHook) {
            if (hook->result.base == BaseType::Void)
                Raw("    {" + hook->cppName + ", \"QND_ON_QUIT\"},");
            else
                Raw("    {[] { " + hook->cppName + "(); }, \"QND_ON_QUIT\"},");
        }
        // The null pair ends the table, so a reader can find its end without a count.
        Raw("    {nullptr, nullptr},");
        Raw("};");
        Raw("");
    }

    void EmitSettings() {
        Raw("void qndc_Settings() {");
        Raw("    SetFunctionTable(qndc_functionTable);");
        Raw("    SetSourceFiles(qndc_sourceFiles, " + std::to_string(sources_.Count()) + ");");
        bool named = false;
        for (const auto& setting : checked_.settings)
            if (setting.first == "programName") named = true;
        // The program name from the options is used only when no setting assigns programName.
        if (!named) Raw("    projectSettings.programName = " + Quote(options_.programName) + ";");
        // Line indents and Raw does not, so the level is set by hand to match the Raw lines around
        // it.
        indent_ = 1;
        for (const auto& [field, value] : checked_.settings) {
            Type wanted;
            // programName is converted as a STRING, and every other setting as an INTEGER.
            wanted.base = field == "programName" ? BaseType::String : BaseType::Integer;
            Line(value->position, "projectSettings." + field + " = " + Bare(ValueFor(wanted, *value).text) + ";");
        }
        indent_ = 0;
        Raw("}");
        Raw("");
    }

    // ---- statements

    void EmitBlock(const Block& block, bool topLevel = false) {
        for (const StmtPtr& s : block) EmitStatement(*s, topLevel);
    }

    void EmitStatement(const Stmt& s, bool topLevel) {
        // The line marker that is put before each statement.
        const std::string at = Here(s.position) + "; ";
        // Every statement kind except READ first tries the one-line form. A top-level READ goes to
        // the switch instead, which writes one line per target, each with its own marker.
        if (s.kind != StmtKind::Read) {
            std::string simple = SimpleText(s);
            if (!simple.empty()) {
                Line(s.position, at + simple);
                return;
            }
        }
        switch (s.kind) {
            case StmtKind::Dim: EmitDim(s, topLevel); break;
            case StmtKind::Const:
                // A top-level constant is already at namespace scope. Inside a function it becomes
                // a local constexpr.
                if (topLevel) break;  // at namespace scope already
                for (const VarDecl& v : s.variables) {
                    if (v.cppName.empty() || v.type.base == BaseType::String || v.type.base == BaseType::None) continue;
                    Line(v.position, "[[maybe_unused]] constexpr " + CppType(v.type, program_) + " " + v.cppName +
                                         " = " + Bare(ValueFor(v.type, *v.initial).text) + ";");
                }
                break;
            case StmtKind::Assign: {
                std::string target = Expression(*s.target).text;
                // Arrays are copied with CopyArray rather than with =.
                if (s.target->type.IsArray()) {
                    Line(s.position, at + "CopyArray(" + target + ", " + Expression(*s.value).text + ");");
                } else {
                    Line(s.position, at + target + " = " + Bare(ValueFor(s.target->type, *s.value).text) + ";");
                }
                break;
            }
            case StmtKind::Call: Line(s.position, at + CallText(s) + ";"); break;
            case StmtKind::Redim:
                Line(s.position, at + Expression(*s.target).text + ".Redimension(" + List(s.arguments) + ");");
                break;
            case StmtKind::If: EmitIf(s); break;
            case StmtKind::Select: EmitSelect(s); break;
            case StmtKind::For: EmitFor(s); break;
            case StmtKind::While:
                Line(s.position, "while (" + Here(s.position) + ", " + Condition(*s.value) + ") {");
                EmitLoopBody(s);
                break;
            case StmtKind::Do: EmitDo(s); break;
            case StmtKind::Exit:
                if (s.loopKind == "function") {
                    Line(s.position, at + ReturnDefault());
                } else {
                    // EXIT of the innermost loop is a break. EXIT of an outer loop jumps to that
                    // loop's qndc_exitN label, which EmitExitLabel places after the loop. Leaving
                    // loop 3 from a nested loop gives "goto qndc_exit3;".
                    Line(s.position, at + (s.targetsInnermost ? "break;" : "goto qndc_exit" + std::to_string(s.loopId) + ";"));
                }
                break;
            case StmtKind::Continue:
                // CONTINUE of an outer loop jumps to qndc_nextN, which EmitLoopBody places at the
                // end of that loop's body.
                Line(s.position, at + (s.targetsInnermost ? "continue;" : "goto qndc_next" + std::to_string(s.loopId) + ";"));
                break;
            case StmtKind::Return:
                // Outside a function, RETURN leaves qndc_Main.
                if (!currentFunction_) {
                    Line(s.position, at + "return;");
                } else if (s.value) {
                    Line(s.position, at + "return " + Bare(ValueFor(currentFunction_->result, *s.value).text) + ";");
                } else {
                    Line(s.position, at + ReturnDefault());
                }
                break;
            // The flag is set before EndProgram, so an END counts as the program's own end.
            case StmtKind::End: Line(s.position, at + "qndc_programEnded = true; EndProgram();"); break;
            case StmtKind::Read:
                for (const ExprPtr& target : s.arguments)
                    Line(s.position, at + "ReadData(" + Bare(Expression(*target).text) + ");");
                break;
            case StmtKind::Restore:
                Line(s.position, at + "RestoreData(&" + (s.name.empty() ? std::string("qndc_data") : LabelName(s.name)) + ");");
                break;
            // DATA writes nothing here; its values live in the table from EmitData.
            case StmtKind::Data: break;
        }
    }

    std::string ReturnDefault() const {
        if (!currentFunction_ || currentFunction_->result.base == BaseType::Void) return "return;";
        return "return " + ResultDefault(currentFunction_->result) + ";";
    }

    void EmitDim(const Stmt& s, bool topLevel) {
        const std::string at = Here(s.position) + "; ";
        for (const VarDecl& v : s.variables) {
            if (v.cppName.empty() || v.type.base == BaseType::None) continue;
            bool global = topLevel;
            // At top level the variable is already declared at namespace scope, so only the
            // assignment of its initial value runs here, in order with the other statements.
            if (global) {
                if (v.initial) Line(v.position, at + v.cppName + " = " + Bare(ValueFor(v.type, *v.initial).text) + ";");
            } else {
                std::string init = DefaultValue(v.type);
                if (v.initial) {
                    init = " = " + Bare(ValueFor(v.type, *v.initial).text);
                }
                // Only scalars that are never read get [[maybe_unused]]; arrays, records and
                // strings do not.
                bool scalar = v.type.rank == 0 && v.type.base != BaseType::Record && v.type.base != BaseType::String;
                std::string declaration = (scalar && !v.read ? "[[maybe_unused]] " : "") + CppType(v.type, program_) +
                                          " " + v.cppName + init + ";";
                // The line marker goes in front only when there is an initial value to evaluate.
                Line(v.position, (v.initial ? at : std::string()) + declaration);
            }
            // The sizes are given after the declaration, both for globals and for locals.
            if (!v.sizes.empty()) Line(v.position, at + v.cppName + ".Dimension(" + List(v.sizes) + ");");
        }
    }

    // The C++ of a statement that fits on one line, without its line marker; "" otherwise.
    std::string SimpleText(const Stmt& s) {
        // Returns "" for every kind that needs a block or a declaration: DIM, CONST, IF, SELECT,
        // the loops and DATA.
        switch (s.kind) {
            case StmtKind::Assign: {
                std::string target = Expression(*s.target).text;
                if (s.target->type.IsArray()) return "CopyArray(" + target + ", " + Expression(*s.value).text + ");";
                return target + " = " + Bare(ValueFor(s.target->type, *s.value).text) + ";";
            }
            case StmtKind::Call: return CallText(s) + ";";
            case StmtKind::Redim: return Expression(*s.target).text + ".Redimension(" + List(s.arguments) + ");";
            case StmtKind::Exit:
                if (s.loopKind == "function") return ReturnDefault();
                return s.targetsInnermost ? "break;" : "goto qndc_exit" + std::to_string(s.loopId) + ";";
            case StmtKind::Continue:
                return s.targetsInnermost ? "continue;" : "goto qndc_next" + std::to_string(s.loopId) + ";";
            case StmtKind::Return:
                if (!currentFunction_) return "return;";
                if (s.value) return "return " + Bare(ValueFor(currentFunction_->result, *s.value).text) + ";";
                return ReturnDefault();
            case StmtKind::End: return "qndc_programEnded = true; EndProgram();";
            case StmtKind::Read: {
                std::string text;
                for (const ExprPtr& target : s.arguments)
                    text += (text.empty() ? "" : " ") + std::string("ReadData(") + Bare(Expression(*target).text) + ");";
                return text;
            }
            case StmtKind::Restore:
                return "RestoreData(&" + (s.name.empty() ? std::string("qndc_data") : LabelName(s.name)) + ");";
            default: return "";
        }
    }

    // A one-line IF of simple statements stays on one line.
    bool EmitCompactIf(const Stmt& s) {
        if (s.endLine != s.position.line || s.branches.size() != 1) return false;
        auto body = [&](const Block& block, std::string& text) {
            for (const StmtPtr& statement : block) {
                // A body statement on another line, or one without a one-line form, sends the
                // whole IF to the block form.
                if (statement->position.line != s.position.line) return false;
                std::string one = SimpleText(*statement);
                if (one.empty()) return false;
                text += " " + one;
            }
            return true;
        };
        std::string then, otherwise;
        if (!body(s.branches[0].body, then) || !body(s.elseBody, otherwise)) return false;
        std::string text = "if (" + Here(s.position) + ", " + Condition(*s.branches[0].condition) + ") {" + then + " }";
        if (s.hasElse) text += " else {" + otherwise + " }";
        Line(s.position, text);
        return true;
    }

    void EmitIf(const Stmt& s) {
        if (EmitCompactIf(s)) return;
        for (size_t i = 0; i < s.branches.size(); ++i) {
            const IfBranch& b = s.branches[i];
            // Each ELSEIF test carries its own marker, so a failing test reports its own line.
            std::string head = Here(b.position) + ", " + Condition(*b.condition);
            if (i == 0) Line(b.position, "if (" + head + ") {");
            else Line(b.position, "} else if (" + head + ") {");
            ++indent_;
            EmitBlock(b.body);
            --indent_;
        }
        if (s.hasElse) {
            Loose("} else {");
            ++indent_;
            EmitBlock(s.elseBody);
            --indent_;
        }
        Loose("}");
    }

    void EmitSelect(const Stmt& s) {
        // The counter only grows, so nested or later SELECTs get different variable names.
        std::string name = "qndc_select" + std::to_string(++selectCounter_);
        bool anyTest = false;
        for (const CaseClause& c : s.cases)
            if (!c.tests.empty()) anyTest = true;
        Type t = s.valueType;
        // A value of base None writes nothing.
        if (t.base == BaseType::None) return;
        // The value is evaluated once into a constant. A string literal becomes an RtString, so
        // the comparisons below are not made between pointers.
        std::string value = t.IsString() ? AsString(Expression(*s.value)) : Bare(Number(*s.value));
        Line(s.position, Here(s.position) + "; " + (anyTest ? "" : "[[maybe_unused]] ") + "const " +
                             CppType(t, program_) + " " + name + " = " + value + ";");
        bool first = true;
        for (const CaseClause& c : s.cases) {
            std::string tests;
            for (const CaseTest& test : c.tests) {
                std::string one;
                auto operand = [&](const Expr& e) { return t.IsString() ? Expression(e).text : Number(e); };
                if (test.op == "to") {
                    // TO becomes a closed range check, and the tests of one CASE are joined with
                    // ||. "CASE 1 TO 3, 7" gives "(qndc_select1 >= 1 && qndc_select1 <= 3) ||
                    // qndc_select1 == 7".
                    one = "(" + name + " >= " + operand(*test.value) + " && " + name + " <= " + operand(*test.high) + ")";
                } else {
                    std::string op = test.op == "=" ? "==" : test.op == "<>" ? "!=" : test.op;
                    one = name + " " + op + " " + operand(*test.value);
                }
                tests += (tests.empty() ? "" : " || ") + one;
            }
            std::string head = Here(c.position) + ", " + tests;
            Line(c.position, (first ? "if (" : "} else if (") + head + ") {");
            first = false;
            ++indent_;
            EmitBlock(c.body);
            --indent_;
        }
        if (s.hasElse) {
            // A CASE ELSE with no cases before it becomes a plain brace block.
            Loose(first ? "{" : "} else {");
            ++indent_;
            EmitBlock(s.elseBody);
            --indent_;
            first = false;
        }
        if (!first) Loose("}");
    }

    // The sign of a constant STEP: 1, -1, or 0 when it is only known at run time.
    static int ConstantSign(const Expr& e) {
        // Zero counts as positive. STEP -(2) gives -1, and STEP n gives 0.
        if (e.kind == ExprKind::Integer) return e.integerValue >= 0 ? 1 : -1;
        if (e.kind == ExprKind::Float) return e.floatValue >= 0 ? 1 : -1;
        if (e.kind == ExprKind::Unary && (e.op == "-" || e.op == "+")) {
            int inner = ConstantSign(*e.operands[0]);
            return e.op == "-" ? -inner : inner;
        }
        return 0;
    }

    static bool IsSimple(const Expr& e) {
        // Literals, named constants and their negations cannot change while the loop runs, so the
        // loop condition can use them directly.
        return e.kind == ExprKind::Integer || e.kind == ExprKind::Float ||
               (e.kind == ExprKind::Name && (e.referent == Referent::Constant || e.referent == Referent::EngineConstant)) ||
               (e.kind == ExprKind::Unary && e.op == "-" && IsSimple(*e.operands[0]));
    }

    void EmitFor(const Stmt& s) {
        int id = s.loopId;
        std::string type = CppType(s.counter.type, program_);
        std::string counter = s.counter.cppName;
        std::string from = Bare(ValueFor(s.counter.type, *s.from).text);
        std::string to = Bare(ValueFor(s.counter.type, *s.to).text);
        std::string prefix = Here(s.position) + "; ";
        // Any other limit is evaluated once, before the loop, into qndc_toN. The line marker goes
        // on the first line written, and prefix is then cleared.
        if (!IsSimple(*s.to)) {
            std::string name = "qndc_to" + std::to_string(id);
            Line(s.position, prefix + "const " + type + " " + name + " = " + to + ";");
            to = name;
            prefix.clear();
        }
        std::string condition, step;
        // Without a STEP, the loop counts up by one.
        int sign = s.step ? ConstantSign(*s.step) : 1;
        if (!s.step) {
            condition = counter + " <= " + to;
            step = "++" + counter;
        } else {
            std::string stepValue = Bare(ValueFor(s.counter.type, *s.step).text);
            if (!IsSimple(*s.step)) {
                std::string name = "qndc_step" + std::to_string(id);
                Line(s.position, prefix + "const " + type + " " + name + " = " + stepValue + ";");
                stepValue = name;
                prefix.clear();
            }
            if (sign > 0) condition = counter + " <= " + to;
            else if (sign < 0) condition = counter + " >= " + to;
            else condition = "(" + stepValue + " >= 0 ? " + counter + " <= " + to + " : " + counter + " >= " + to + ")";
            step = counter + " += " + stepValue;
        }
        // When the FOR declares its counter, the counter's type is written, so the counter is
        // local to the C++ for.
        std::string init = (s.declaresCounter ? type + " " : std::string()) + counter + " = " + from;
        Line(s.position, prefix + "for (" + init + "; " + condition + "; " + step + ") {");
        EmitLoopBody(s);
    }

    void EmitDo(const Stmt& s) {
        std::string condition;
        // UNTIL negates the condition.
        if (s.value) condition = s.until ? "!(" + Condition(*s.value) + ")" : Condition(*s.value);
        if (s.value && s.conditionAtTop) {
            Line(s.position, "while (" + Here(s.position) + ", " + condition + ") {");
            EmitLoopBody(s);
        } else if (s.value) {
            Line(s.position, "do {");
            EmitLoopBody(s, false);
            Position end = s.value->position;
            Line(end, "} while (" + Here(end) + ", " + condition + ");");
            EmitExitLabel(s);
        } else {
            // A DO without any condition loops until an EXIT or a RETURN leaves it.
            Line(s.position, "for (;;) {");
            EmitLoopBody(s);
        }
    }

    // The loop's body and closing brace; labels only where a nested loop jumps to them.
    void EmitLoopBody(const Stmt& s, bool close = true) {
        ++indent_;
        // When an inner loop continues this one, the body goes into its own braces and the
        // qndc_nextN label follows them. A goto may not jump past an initialized declaration into
        // its scope, and the braces end that scope before the label. The ":;" gives the label a
        // statement.
        if (s.continueUsedByInner) {
            Loose("{");
            ++indent_;
        }
        EmitBlock(s.body);
        int endLine = s.endLine > 0 ? s.endLine : s.position.line;
        if (s.continueUsedByInner) {
            --indent_;
            Loose("}");
            Loose("qndc_next" + std::to_string(s.loopId) + ":;");
        }
        --indent_;
        (void)endLine;
        if (close) {
            Loose("}");
            EmitExitLabel(s);
        }
    }

    void EmitExitLabel(const Stmt& s) {
        // The label is written only when an inner loop exits to it.
        if (s.exitUsedByInner) Loose("qndc_exit" + std::to_string(s.loopId) + ":;");
    }

    std::string CallText(const Stmt& s) {
        if (s.isCommand) {
            // An overload index below zero yields no call text.
            if (s.overload < 0) return "";
            return CommandCall(engine_.commands[static_cast<size_t>(s.overload)], s.arguments);
        }
        return s.cppName + "(" + FunctionArguments(s.arguments) + ")";
    }

    // ---- expressions

    std::string List(const std::vector<ExprPtr>& values) {
        std::string out;
        // Sizes and indices go in as numbers, so a comparison becomes 0 or 1.
        for (const ExprPtr& v : values) out += (out.empty() ? "" : ", ") + Bare(Number(*v));
        return out;
    }

    std::string FunctionArguments(const std::vector<ExprPtr>& args) {
        std::string out;
        for (const ExprPtr& a : args) {
            Code code = Expression(*a);
            // A comparison passed to a program function goes in as int32_t 0 or 1.
            std::string text = a->type.base == BaseType::Bool ? "int32_t(" + Bare(code.text) + ")" : Bare(code.text);
            out += (out.empty() ? "" : ", ") + text;
        }
        return out;
    }

    std::string CommandCall(const CommandOverload& c, const std::vector<ExprPtr>& args) {
        std::string out;
        for (size_t i = 0; i < args.size(); ++i) {
            // Arguments are matched to parameters by position.
            const CommandParameter& p = c.parameters[i];
            const Expr& a = *args[i];
            Code code = Expression(a);
            std::string text;
            switch (p.kind) {
                case ParamKind::Integer: text = Bare(Number(a)); break;
                case ParamKind::Float:
                    // INTEGER values are cast to double; FLOAT values pass as they are.
                    text = a.type.base == BaseType::Float ? Bare(code.text) : "double(" + Bare(code.text) + ")";
                    break;
                // The engine's bool receives any non-zero number as true.
                case ParamKind::Bool: text = Bare(Number(a)) + " != 0"; break;
                case ParamKind::String:
                    // A literal becomes an RtString only where that picks the overload.
                    text = code.literal && Overloaded(c.name) ? "RtString(" + code.text + ")" : Bare(code.text);
                    break;
                // A const char* parameter takes a literal directly and takes the data member of an
                // RtString.
                case ParamKind::CString: text = code.literal ? code.text : code.text + ".data"; break;
                default: text = Bare(code.text); break;
            }
            out += (i ? ", " : "") + text;
        }
        return c.name + "(" + out + ")";
    }

    bool Overloaded(const std::string& name) const {
        // Stops counting as soon as a second declaration with the same name appears.
        int count = 0;
        for (const CommandOverload& c : engine_.commands)
            if (c.name == name && ++count > 1) return true;
        return false;
    }

    // An expression as a number (comparisons become 0 or 1).
    std::string Number(const Expr& e) {
        std::string text = Expression(e).text;
        // A comparison such as (a < b) becomes int32_t(a < b).
        if (e.type.base == BaseType::Bool) return "int32_t(" + Bare(text) + ")";
        return text;
    }

    std::string AsFloat(const Expr& e) {
        if (e.type.base == BaseType::Float) return Expression(e).text;
        return "double(" + Bare(Number(e)) + ")";
    }

    static std::string AsString(const Code& code) { return code.literal ? "RtString(" + code.text + ")" : code.text; }

    // The value converted for storing into a place of type t (the checker allowed it).
    Code ValueFor(const Type& t, const Expr& e) {
        // Scalar numbers go through Number, so a comparison stored into an INTEGER is 0 or 1.
        // Every other value keeps its text and its literal flag.
        if (t.rank == 0 && (t.base == BaseType::Integer || t.base == BaseType::Float)) return {Number(e), false};
        return Expression(e);
    }

    std::string Condition(const Expr& e) {
        std::string text = Expression(e).text;
        if (e.type.base == BaseType::Bool) return Bare(text);
        // A number counts as true when it is not zero: WHILE n gives "n != 0".
        return text + " != 0";
    }

    Code Expression(const Expr& e) {
        switch (e.kind) {
            case ExprKind::Integer:
                // Hex stays hex where C++ reads it as the same int (0xFF00FF, not 0xFFFFFFFF).
                if (e.text.size() > 2 && (e.text[1] == 'x' || e.text[1] == 'X') && e.integerValue >= 0)
                    return {e.text, false};
                // A hex value that is negative as int32_t is written in decimal, so 0xFFFFFFFF,
                // read as -1, becomes "-1".
                return {std::to_string(e.integerValue), false};
            case ExprKind::Float: return {FloatLiteral(e.floatValue), false};
            case ExprKind::String: return {Quote(e.text), true};
            case ExprKind::Name:
                if (e.referent == Referent::EngineConstant)
                    return {(e.type.base == BaseType::Float ? "double(" : "int32_t(") + e.cppName + ")", false};
                return {e.cppName, false};
            case ExprKind::Index: {
                std::string base = Expression(*e.operands[0]).text;
                std::string indices;
                for (size_t i = 1; i < e.operands.size(); ++i)
                    indices += (i > 1 ? ", " : "") + Bare(Number(*e.operands[i]));
                return {base + ".At(" + indices + ")", false};
            }
            case ExprKind::Field: return {Expression(*e.operands[0]).text + "." + e.cppName, false};
            case ExprKind::Call: return {CallExpression(e), false};
            case ExprKind::Unary: {
                const Expr& operand = *e.operands[0];
                if (e.op == "not") {
                    if (operand.type.base == BaseType::Bool) return {"(!" + Expression(operand).text + ")", false};
                    // NOT is logical for a comparison and bitwise for a number, so NOT 0 gives ~0,
                    // which is -1.
                    return {"(~" + Number(operand) + ")", false};
                }
                if (e.op == "+") return {Number(operand), false};
                std::string text = Number(operand);
                // Writing a minus sign straight before "-5" would form the "--" token, so the
                // operand is wrapped: "(-(-5))".
                if (text[0] == '-') return {"(-(" + text + "))", false};  // never "--"
                // A literal gets its sign directly, as in "-5".
                if (operand.kind == ExprKind::Integer || operand.kind == ExprKind::Float) return {"-" + text, false};
                return {"(-" + text + ")", false};
            }
            case ExprKind::Binary: return {BinaryExpression(e), false};
        }
        return {"0", false};
    }

    std::string BinaryExpression(const Expr& e) {
        const Expr& a = *e.operands[0];
        const Expr& b = *e.operands[1];
        const std::string& op = e.op;
        bool comparison = op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=";
        if (comparison) {
            std::string cpp = op == "=" ? "==" : op == "<>" ? "!=" : op;
            // Strings are compared as their own text; numbers go through Number.
            Code left = Expression(a), right = Expression(b);
            std::string l = a.type.IsString() ? left.text : Number(a);
            std::string r = b.type.IsString() ? right.text : Number(b);
            // Two literals, or a literal against a number: the literal becomes an RtString.
            if (left.literal && (right.literal || !b.type.IsString())) l = "RtString(" + l + ")";
            else if (right.literal && !a.type.IsString()) r = "RtString(" + r + ")";
            return "(" + l + " " + cpp + " " + r + ")";
        }
        if (e.type.IsString()) {
            Code left = Expression(a), right = Expression(b);
            // A number joined to a string is first made an RtString of its value.
            std::string l = a.type.IsString() ? left.text : "RtString(" + Bare(Number(a)) + ")";
            // Concatenation associates to the left, so a nested left + needs no parentheses: a + b
            // + c gives "(a + b + c)".
            if (a.kind == ExprKind::Binary && a.op == "+" && a.type.IsString()) l = Bare(l);
            std::string r = b.type.IsString() ? right.text : "RtString(" + Bare(Number(b)) + ")";
            // Two literals, or a literal on the left, would otherwise add pointers; the left one
            // becomes an RtString.
            if (left.literal && (right.literal || !b.type.IsString())) l = "RtString(" + l + ")";
            return "(" + l + " + " + r + ")";
        }
        if (op == "and" || op == "or" || op == "xor") {
            if (e.type.base == BaseType::Bool) {
                // On comparisons, AND and OR are logical and XOR is !=; on numbers all three are
                // bitwise.
                std::string cpp = op == "and" ? "&&" : op == "or" ? "||" : "!=";
                return "(" + Expression(a).text + " " + cpp + " " + Expression(b).text + ")";
            }
            std::string cpp = op == "and" ? "&" : op == "or" ? "|" : "^";
            return "(" + Number(a) + " " + cpp + " " + Number(b) + ")";
        }
        if (op == "\\") return "qndc_IntegerDivide(" + Bare(Number(a)) + ", " + Bare(Number(b)) + ")";
        if (op == "mod") {
            // MOD uses the float remainder when the result is FLOAT, and the integer remainder
            // otherwise.
            if (e.type.base == BaseType::Float)
                return "FloatRemainder(" + Bare(AsFloat(a)) + ", " + Bare(AsFloat(b)) + ")";
            return "IntRemainder(" + Bare(Number(a)) + ", " + Bare(Number(b)) + ")";
        }
        if (op == "^") return "Power(" + Bare(AsFloat(a)) + ", " + Bare(AsFloat(b)) + ")";
        // / always divides as doubles: 7 / 2 gives (double(7) / double(2)), which is 3.5.
        if (op == "/") return "(" + AsFloat(a) + " / " + AsFloat(b) + ")";
        // a + b - c needs no parentheses around a + b; the same for * after *.
        std::string l = Number(a);
        bool additive = op == "+" || op == "-";
        // Only the left side is flattened. a - b + c keeps its meaning without inner parentheses,
        // but a - (b + c) would not, so the right side keeps them.
        if (a.kind == ExprKind::Binary && a.type.base != BaseType::Bool &&
            ((additive && (a.op == "+" || a.op == "-")) || (op == "*" && a.op == "*")))
            l = Bare(l);
        return "(" + l + " " + op + " " + Number(b) + ")";
    }

    std::string CallExpression(const Expr& e) {
        if (e.referent == Referent::Command) {
            if (e.overload < 0) return "0";
            return CommandCall(engine_.commands[static_cast<size_t>(e.overload)], e.operands);
        }
        if (e.referent == Referent::Function) return e.cppName + "(" + FunctionArguments(e.operands) + ")";
        // Built-in values.
        const std::string& name = e.cppName;
        if (name == "int") {
            const Expr& x = *e.operands[0];
            // Only a FLOAT needs the clamping helper; every other value is already whole.
            if (x.type.base == BaseType::Float) return "qndc_ToInteger(" + Bare(Expression(x).text) + ")";
            return Number(x);
        }
        if (name == "val") return AsString(Expression(*e.operands[0])) + ".ToDouble()";
        if (name == "str") return "RtString(" + Bare(Number(*e.operands[0])) + ")";
        if (name == "len") return "int32_t(" + AsString(Expression(*e.operands[0])) + ".length)";
        if (name == "size") {
            std::string array = Expression(*e.operands[0]).text;
            if (e.operands.size() < 2) return array + ".Size(0)";
            const Expr& d = *e.operands[1];
            // Dimensions count from 1 in the language and from 0 in Size: SIZE(a, 2) gives
            // a.Size(1), and with no dimension it is a.Size(0).
            if (d.kind == ExprKind::Integer) return array + ".Size(" + std::to_string(d.integerValue - 1) + ")";
            return array + ".Size(" + Bare(Number(d)) + " - 1)";
        }
        // A name not matched above yields "0".
        return "0";
    }

    const Program& program_;
    const CheckedProgram& checked_;
    const EngineTable& engine_;
    const SourceSet& sources_;
    const GeneratorOptions& options_;
    std::string out_;
    int indent_ = 0;
    // -1 matches no file, so the first Line always writes a #line.
    int mappedFile_ = -1;
    // Zero means no mapping yet, so Raw and Loose do not count lines before the first #line.
    int mappedLine_ = 0;
    int selectCounter_ = 0;
    // Null while qndc_Main is written.
    const FunctionDecl* currentFunction_ = nullptr;
};

}  // namespace

// Builds a Generator for the inputs and runs it once.
std::string Generate(const Program& program, const CheckedProgram& checked, const EngineTable& engine,
                     const SourceSet& sources, const GeneratorOptions& options) {
    return Generator(program, checked, engine, sources, options).Run();
}

}  // namespace qndc
