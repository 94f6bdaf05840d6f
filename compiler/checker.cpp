/*
 * Checks a parsed program for type and name errors and fills the "checked" fields of its syntax
 * tree, returning a CheckedProgram that holds the records in C++ order, the globals, the accepted
 * settings, the quit hook and a few usage flags. Checker::Run works in a fixed order: records,
 * then function signatures, then the top-level statements in a global scope, then each function
 * body, then settings and DATA, so a name is known before any body uses it. Declared names live in
 * a stack of scopes keyed by lower-cased name, and loops_ tracks the enclosing loops for EXIT and
 * CONTINUE. A failed expression keeps a type whose base is None, and later checks skip such values
 * rather than report them again.
 */
#include "compiler/checker.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>

#include "compiler/parser.h"

namespace qndc {

namespace {

// Names the generated C++ uses itself, and C++ keywords: a program name equal to one
// of these gets a "_" behind it in C++.
const std::set<std::string> kReservedCpp = {
    "alignas", "alignof", "asm", "auto", "bool", "break", "case", "catch", "char", "char8_t", "char16_t",
    "char32_t", "class", "co_await", "co_return", "co_yield", "concept", "const", "consteval", "constexpr",
    "constinit", "const_cast", "continue", "decltype", "default", "delete", "do", "double", "dynamic_cast",
    "else", "enum", "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline",
    "int", "long", "mutable", "namespace", "new", "noexcept", "nullptr", "operator", "private", "protected",
    "public", "register", "reinterpret_cast", "requires", "return", "short", "signed", "sizeof", "static",
    "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local", "throw", "true",
    "try", "typedef", "typeid", "typename", "union", "unsigned", "using", "virtual", "void", "volatile",
    "wchar_t", "while", "and", "and_eq", "bitand", "bitor", "compl", "not", "not_eq", "or", "or_eq", "xor",
    "xor_eq", "int32_t", "uint32_t", "int64_t", "size_t", "RtString", "RtArray", "std", "program", "main",
    "DataItem", "DataList", "FunctionEntry", "projectSettings", "runtimeErrors", "currentModule", "NULL",
    "errno", "assert", "stdin", "stdout", "stderr", "EOF", "INT32_MIN", "INT32_MAX", "offsetof", "setjmp"};

// Maps each setting name, lower-cased as CheckSettings looks it up, to the field name that is
// stored with the setting's value in the result.
const std::map<std::string, std::string> kSettingFields = {
    {"screenwidth", "screenWidth"},   {"screenheight", "screenHeight"}, {"framerate", "frameRate"},
    {"fullscreen", "fullScreen"},     {"displayoption", "displayOption"}, {"debugmode", "debugMode"},
    {"mouseexclusive", "mouseExclusive"}, {"programname", "programName"}};

// Lower-case names of the built-in value functions; DeclareFunctions and MayDeclare refuse them as
// names of functions and variables, and CheckBuiltin checks their arguments.
const std::set<std::string> kBuiltins = {"int", "val", "str", "len", "size"};

// A scalar of the given base: rank 0 and no record name, which is what every literal, operator
// result and built-in result uses.
Type Scalar(BaseType base) {
    Type t;
    t.base = base;
    return t;
}

enum class SymbolKind { Variable, Parameter, Constant };

// One entry of a scope: what a name declared by DIM, CONST, a parameter or a FOR counter refers to
// while it is visible.
struct Symbol {
    SymbolKind kind = SymbolKind::Variable;
    Type type;
    std::string name;     // as declared
    std::string cppName;
    Position position;
    // Set from AtGlobalLevel when the name is declared; CheckName turns it into Referent::Global
    // instead of Local.
    bool global = false;
    bool byRef = false;
    // For a STRING constant, CheckName replaces every use with a string literal holding text, so
    // the constant needs no C++ variable.
    bool stringConstant = false;  // constant strings are written out as literals
    std::string text;
    // The declaration the symbol came from; CheckName and CheckFor set its read flag through this
    // pointer.
    VarDecl* decl = nullptr;
    // Only INTEGER constants whose value was folded carry this; CheckName copies it into each use,
    // so arithmetic on such constants folds further.
    bool knownInteger = false;
    long long integerValue = 0;
};

// An enclosing loop while its body is checked: its kind word and its statement, so that EXIT and
// CONTINUE can find the loop they target and mark it.
struct Loop {
    std::string kind;  // "for", "do", "while"
    Stmt* statement;
};

// One Checker runs one check of one program; its maps point into that program and into the engine
// table, so both must outlive it.
class Checker {
public:
    // Indexes the engine table by lower-cased name: commands_ collects every overload index under
    // one name in table order, so ResolveOverload can try them all; engine constants are kept as
    // pointers into the table.
    Checker(Program& program, const EngineTable& engine, Diagnostics& diagnostics)
        : program_(program), engine_(engine), diagnostics_(diagnostics) {
        for (size_t i = 0; i < engine.commands.size(); ++i) commands_[Lower(engine.commands[i].name)].push_back(i);
        for (const EngineConstant& c : engine.constants) engineConstants_[Lower(c.name)] = &c;
    }

    // Must run once: result_ is moved out at the end, and the scopes and flags are not reset.
    CheckedProgram Run() {
        DeclareTypes();
        DeclareFunctions();
        // The global scope exists only from here on: DeclareTypes and DeclareFunctions need no
        // scope, and AtGlobalLevel treats a stack of exactly this one scope as the top level.
        scopes_.emplace_back();  // the global scope
        topLevel_ = true;
        // The main block is checked with CheckBlock, not CheckScopedBlock, so its DIMs and CONSTs
        // land in the global scope and stay there for the functions, settings and DATA checked
        // later.
        CheckBlock(program_.main);
        topLevel_ = false;
        // Function bodies come after the main block, so every global declared at top level,
        // wherever it stands in the source, is visible inside every function.
        for (FunctionDecl& f : program_.functions) CheckFunction(f);
        CheckSettings();
        CheckData();
        return std::move(result_);
    }

private:
    // ---- messages

    void Error(Position at, const std::string& message) { diagnostics_.Error(at, message); }

    // Message text for a type, as TypeText writes it, such as "FLOAT" or "an array[,] of INTEGER".
    std::string TypeOf(const Type& t) const { return TypeText(t, program_); }

    // ---- types

    const TypeDecl* FindRecord(const std::string& name) const {
        // records_ is keyed by lower-case name, so a TYPE is found whatever case the program
        // writes it in.
        auto it = records_.find(Lower(name));
        return it == records_.end() ? nullptr : it->second;
    }

    // The type a declaration names, or None after an error.
    Type ResolveType(const TypeName& written, int rank, Position at, const std::string& varName) {
        // Starts with base None and rank 0, which is what every early return below gives back to
        // mark the failure.
        Type t;
        char suffix = written.suffix;
        // Suffix characters give a base: '%' INTEGER, '#' FLOAT, '$' STRING; any other character,
        // or none, gives None.
        BaseType fromSuffix = suffix == '%' ? BaseType::Integer
                              : suffix == '#' ? BaseType::Float
                              : suffix == '$' ? BaseType::String
                                              : BaseType::None;
        // A written AS name decides the type; the suffix is then only checked against it. Example:
        // "n% AS FLOAT" is reported, and n becomes FLOAT.
        if (!written.name.empty()) {
            std::string n = Lower(written.name);
            if (n == "integer") t.base = BaseType::Integer;
            else if (n == "float") t.base = BaseType::Float;
            else if (n == "string") t.base = BaseType::String;
            else if (const TypeDecl* record = FindRecord(n)) {
                t.base = BaseType::Record;
                t.record = Lower(record->name);
            } else {
                // The hint is drawn from the three scalar type words and every declared TYPE name,
                // as written.
                std::vector<std::string> names = {"INTEGER", "FLOAT", "STRING"};
                for (const TypeDecl& d : program_.types) names.push_back(d.name);
                std::string hint = ClosestName(written.name, names);
                Error(written.position, "unknown type '" + written.name + "'" +
                                            (hint.empty() ? "" : "; did you mean '" + hint + "'?"));
                // An unknown type name returns base None with rank 0, so callers skip the
                // declaration.
                return t;
            }
            if (fromSuffix != BaseType::None && fromSuffix != t.base) {
                Error(written.position, "the suffix of '" + varName + std::string(1, suffix) + "' says " +
                                            TypeOf(Scalar(fromSuffix)) + " but AS says " + TypeOf(t));
            }
        } else if (fromSuffix != BaseType::None) {
            // Without AS, the suffix alone gives the type, such as "name$" giving STRING.
            t.base = fromSuffix;
        } else {
            Error(at, "'" + varName + "' needs a type: '" + varName + " AS INTEGER', '" + varName + " AS FLOAT', '" +
                          varName + "$', ...");
            return t;
        }
        // The rank from the brackets is attached only after the base is known, so a failed type is
        // always a scalar None.
        t.rank = rank;
        return t;
    }

    std::string CppName(const std::string& name) const {
        // The reserved set is checked both as written and in lower case: "Class" and "class" both
        // become "Class_" and "class_"; a name spelt exactly like a record's C++ name, or like a
        // macro, gets the same "_".
        std::string lower = Lower(name);
        // A name spelt exactly like a record type would hide the type in C++.
        if (kReservedCpp.count(name) || kReservedCpp.count(lower) || recordCppNames_.count(name) || IsMacro(name))
            return name + "_";
        return name;
    }

    // The macros of the headers the generated C++ includes would replace a name.
    static bool IsMacro(const std::string& name) {
        // Built once, on the first call, from the macro names the generated C++ would see.
        static const std::set<std::string> macros(EmbeddedMacroNames().begin(), EmbeddedMacroNames().end());
        return macros.count(name) != 0;
    }

    // Registers every TYPE, resolves its fields, then orders the records for C++; duplicates and
    // reserved names are reported and dropped, and the first declaration of a name wins.
    void DeclareTypes() {
        for (TypeDecl& t : program_.types) {
            std::string lower = Lower(t.name);
            if (records_.count(lower)) {
                Error(t.position, "TYPE " + t.name + " is already defined");
                continue;
            }
            // rfind with position 0 tests for a "qndc_" prefix; a TYPE also may not take a scalar
            // type word or an engine command's name.
            if (lower == "integer" || lower == "float" || lower == "string" || commands_.count(lower) ||
                lower.rfind("qndc_", 0) == 0) {
                Error(t.position, "'" + t.name + "' cannot name a TYPE");
                continue;
            }
            records_[lower] = &t;
            // A record's C++ name is only checked against C++ words and macros, not against other
            // records, since it is the record itself.
            t.cppName = kReservedCpp.count(t.name) || IsMacro(t.name) ? t.name + "_" : t.name;
            // Filled before the field pass below, so CppName already gives "_" to a field or any
            // later name spelt like any record.
            recordCppNames_.insert(t.cppName);
        }
        // Fields are resolved in a second pass, after every TYPE is registered, so a field may
        // name a TYPE declared further down.
        for (TypeDecl& t : program_.types) {
            std::set<std::string> seen;
            for (VarDecl& field : t.fields) {
                field.type = ResolveType(field.typeName, field.rank, field.position, field.name);
                field.cppName = CppName(field.name);
                if (!seen.insert(Lower(field.name)).second)
                    Error(field.position, "field '" + field.name + "' appears twice in TYPE " + t.name);
                for (ExprPtr& size : field.sizes) {
                    // Run calls this before any scope exists, so among names only engine constants
                    // can pass IsConstant here; a literal or arithmetic on them also does.
                    CheckExpr(*size);
                    if (!IsConstant(*size) || size->type.base != BaseType::Integer)
                        Error(size->position, "a field's array size must be an INTEGER constant");
                }
                if (field.initial) {
                    if (field.rank > 0 || field.type.base == BaseType::Record) {
                        Error(field.initial->position, "only number and string fields take a starting value");
                    } else {
                        CheckExpr(*field.initial);
                        if (!IsConstant(*field.initial))
                            Error(field.initial->position, "a field's starting value must be a constant");
                        // CheckAssignable returns quietly when the field's type failed, so a bad
                        // field type is reported once.
                        CheckAssignable(field.type, *field.initial, "field '" + field.name + "'");
                    }
                }
            }
        }
        // Records in the order C++ needs them: each after the records it holds.
        std::map<std::string, int> state;
        std::function<void(TypeDecl&)> visit = [&](TypeDecl& t) {
            std::string lower = Lower(t.name);
            if (state[lower] == 2) return;
            // Reaching a record still on the path means a cycle. Example: TYPE A holds a B and B
            // holds an A; visiting A reaches B, which reaches A again, and the error is reported
            // at A.
            if (state[lower] == 1) {
                Error(t.position, "TYPE " + t.name + " holds itself");
                return;
            }
            state[lower] = 1;
            for (VarDecl& field : t.fields)
                if (field.type.base == BaseType::Record)
                    if (auto it = records_.find(field.type.record); it != records_.end())
                        visit(*const_cast<TypeDecl*>(it->second));
            state[lower] = 2;
            // Post-order: a record is pushed after every record it holds, so if A holds B, B comes
            // first in recordOrder.
            result_.recordOrder.push_back(&t);
        };
        for (TypeDecl& t : program_.types)
            if (records_.count(Lower(t.name)) && records_[Lower(t.name)] == &t) visit(t);
    }

    // Records every function's signature before any body is checked, so a body may call a function
    // declared further down.
    void DeclareFunctions() {
        for (FunctionDecl& f : program_.functions) {
            std::string lower = Lower(f.name);
            // A "qndc_" name is reported but still registered, unlike the cases below.
            if (lower.rfind("qndc_", 0) == 0) Error(f.position, "names starting with qndc_ are kept for the compiler");
            // For a duplicate the first declaration stays; the note points back at it.
            if (functions_.count(lower)) {
                Error(f.position, "FUNCTION " + f.name + " is already defined");
                diagnostics_.Note(functions_[lower]->position, "the first " + f.name + " is here");
                // Each rejected function leaves its cppName empty, which is how CheckFunction
                // later knows to skip it.
                continue;
            }
            if (commands_.count(lower)) {
                Error(f.position, "'" + f.name + "' is an engine command; give the function another name");
                continue;
            }
            // The message says TYPE for a record name and "built-in value" for a built-in or
            // engine constant name.
            if (records_.count(lower) || kBuiltins.count(lower) || engineConstants_.count(lower)) {
                Error(f.position, "'" + f.name + "' is already the name of a " +
                                      (records_.count(lower) ? "TYPE" : "built-in value"));
                continue;
            }
            functions_[lower] = &f;
            f.cppName = CppName(f.name);
            // Only a written AS name gives a result; with no name the function is Void and returns
            // nothing.
            f.result = f.resultName.name.empty() ? Scalar(BaseType::Void)
                                                 : ResolveType(f.resultName, 0, f.resultName.position, f.name);
            std::set<std::string> seen;
            for (VarDecl& p : f.parameters) {
                p.type = ResolveType(p.typeName, p.rank, p.position, p.name);
                p.cppName = CppName(p.name);
                if (!seen.insert(Lower(p.name)).second) Error(p.position, "parameter '" + p.name + "' appears twice");
                // Records and arrays are passed by reference anyway (see CheckFunctionArguments),
                // so BYREF is refused on them.
                if (p.byRef && (p.rank > 0 || p.type.base == BaseType::Record))
                    Error(p.position, "records and arrays always pass by reference; BYREF is for numbers and strings");
            }
            // A function is the quit function when marked ON QUIT or named OnQuit or QND_ON_QUIT,
            // in any case.
            bool isQuit = f.onQuit || lower == "onquit" || lower == "qnd_on_quit";
            if (isQuit) {
                if (!f.parameters.empty()) Error(f.position, "the quit function takes no parameters");
                // A second quit function is reported and the first stays the hook.
                if (result_.quitHook && result_.quitHook != &f) {
                    Error(f.position, "a program has one quit function");
                    diagnostics_.Note(result_.quitHook->position, "the first is " + result_.quitHook->name);
                } else {
                    result_.quitHook = &f;
                }
            }
            // The quit hook is reached through the compiler's own QND_ON_QUIT entry.
            if (f.parameters.empty() && lower != "qnd_on_quit") result_.tableFunctions.push_back(&f);
        }
    }

    // ---- scopes

    Symbol* Lookup(const std::string& name) {
        // Searches from the innermost scope outward, so a name declared in an inner block hides
        // the same name in an outer one.
        std::string lower = Lower(name);
        for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
            auto found = it->find(lower);
            if (found != it->end()) return &found->second;
        }
        return nullptr;
    }

    // Whether name may be declared here; reports why not.
    bool MayDeclare(const std::string& name, Position at) {
        std::string lower = Lower(name);
        if (lower.rfind("qndc_", 0) == 0) {
            Error(at, "names starting with qndc_ are kept for the compiler");
            return false;
        }
        auto same = scopes_.back().find(lower);
        if (same != scopes_.back().end()) {
            // The message gives the line of the declaration that already holds the name.
            Error(at, "'" + name + "' is already declared on line " + std::to_string(same->second.position.line));
            return false;
        }
        if (functions_.count(lower)) {
            Error(at, "'" + name + "' is already a FUNCTION");
            return false;
        }
        if (commands_.count(lower)) {
            Error(at, "'" + name + "' is an engine command; choose another name");
            return false;
        }
        if (engineConstants_.count(lower) || kBuiltins.count(lower)) {
            Error(at, "'" + name + "' is already a built-in name; choose another name");
            return false;
        }
        return true;
    }

    // Candidates for "did you mean": every name in any scope, every function, each command once
    // (spelt as its first overload), and each engine constant.
    std::vector<std::string> VisibleNames() const {
        std::vector<std::string> names;
        for (const auto& scope : scopes_)
            for (const auto& [lower, symbol] : scope) names.push_back(symbol.name);
        for (const auto& [lower, f] : functions_) names.push_back(f->name);
        for (const auto& [lower, overloads] : commands_) names.push_back(engine_.commands[overloads[0]].name);
        for (const auto& [lower, c] : engineConstants_) names.push_back(c->name);
        return names;
    }

    // ---- functions and statements

    void CheckFunction(FunctionDecl& f) {
        // Skips functions rejected in DeclareFunctions (duplicates and names taken by commands,
        // TYPEs or built-ins), whose errors are already out.
        if (f.cppName.empty()) return;  // a duplicate, already reported
        currentFunction_ = &f;
        // The parameters' scope sits on the global scope, and the body is checked with CheckBlock
        // in this same scope, so a DIM at the top of the body cannot reuse a parameter's name.
        scopes_.emplace_back();
        for (VarDecl& p : f.parameters) {
            // A parameter whose type failed is not declared; its uses in the body then report an
            // unknown name.
            if (p.type.base == BaseType::None) continue;
            if (!MayDeclare(p.name, p.position)) continue;
            Symbol s;
            s.kind = SymbolKind::Parameter;
            s.type = p.type;
            s.name = p.name;
            s.cppName = p.cppName;
            s.position = p.position;
            s.byRef = p.byRef;
            s.decl = &p;
            scopes_.back()[Lower(p.name)] = s;
        }
        CheckBlock(f.body);
        scopes_.pop_back();
        currentFunction_ = nullptr;
    }

    // No new scope: used for the main block and for function bodies, whose declarations belong to
    // the scope already on top.
    void CheckBlock(Block& block) {
        for (StmtPtr& s : block) CheckStatement(*s);
    }

    // Each nested block gets its own scope, dropped at its end; at top level this also makes its
    // DIMs locals, since AtGlobalLevel needs a stack of exactly one scope.
    void CheckScopedBlock(Block& block) {
        scopes_.emplace_back();
        bool outer = topLevel_;
        topLevel_ = false;
        CheckBlock(block);
        topLevel_ = outer;
        scopes_.pop_back();
    }

    // Example: a DIM in the main block, with one scope, is global; the same DIM inside a top-level
    // IF, with two scopes, is local.
    bool AtGlobalLevel() const { return currentFunction_ == nullptr && scopes_.size() == 1; }

    void CheckStatement(Stmt& s) {
        switch (s.kind) {
            case StmtKind::Dim: CheckDim(s); break;
            case StmtKind::Const: CheckConst(s); break;
            case StmtKind::Assign: CheckAssign(s); break;
            case StmtKind::Call: CheckCallStatement(s); break;
            case StmtKind::Redim: CheckRedim(s); break;
            case StmtKind::If:
                for (IfBranch& b : s.branches) {
                    // Each branch condition is checked in the enclosing scope; only the branch
                    // body gets a scope of its own.
                    CheckCondition(*b.condition);
                    CheckScopedBlock(b.body);
                }
                // The ELSE block is checked even when empty, which just pushes and pops a scope.
                CheckScopedBlock(s.elseBody);
                break;
            case StmtKind::Select: CheckSelect(s); break;
            case StmtKind::For: CheckFor(s); break;
            case StmtKind::While:
                CheckCondition(*s.value);
                CheckLoopBody(s, "while");
                break;
            case StmtKind::Do:
                // A DO condition is checked where it is written: before the body at the top, after
                // it at the bottom, so messages come out in source order.
                if (s.value && s.conditionAtTop) CheckCondition(*s.value);
                CheckLoopBody(s, "do");
                if (s.value && !s.conditionAtTop) CheckCondition(*s.value);
                break;
            case StmtKind::Exit:
            case StmtKind::Continue: CheckJump(s); break;
            case StmtKind::Return: CheckReturn(s); break;
            case StmtKind::End: break;
            case StmtKind::Read:
                for (ExprPtr& target : s.arguments) {
                    // CheckTarget keeps READ x from counting as a read of x.
                    CheckTarget(*target);
                    if (target->type.base == BaseType::None) continue;
                    // Constants are not lvalues, so they are refused here along with arrays and
                    // records.
                    if (!target->isLvalue || target->type.IsArray() || target->type.IsRecord())
                        Error(target->position, "READ needs number and string variables");
                }
                break;
            case StmtKind::Restore:
                // An empty label means RESTORE to the start, which only needs some DATA to exist.
                if (program_.data.empty()) {
                    Error(s.position, "RESTORE in a program without DATA");
                } else if (!s.name.empty() && !FindLabel(s.name)) {
                    std::vector<std::string> names;
                    for (const DataLabel& l : program_.labels) names.push_back(l.name);
                    std::string hint = ClosestName(s.name, names);
                    Error(s.position, "unknown DATA label '" + s.name + "'" +
                                          (hint.empty() ? "" : "; did you mean '" + hint + "'?"));
                }
                break;
            case StmtKind::Data: break;
        }
    }

    // Case-insensitive linear search; with two labels of the same name the first wins.
    const DataLabel* FindLabel(const std::string& name) const {
        for (const DataLabel& l : program_.labels)
            if (Lower(l.name) == Lower(name)) return &l;
        return nullptr;
    }

    // Enters v in the innermost scope, replacing any entry of that name; callers check MayDeclare
    // first.
    void DeclareVariable(VarDecl& v, SymbolKind kind) {
        Symbol s;
        s.kind = kind;
        s.type = v.type;
        s.name = v.name;
        s.cppName = v.cppName;
        s.position = v.position;
        s.global = AtGlobalLevel();
        s.decl = &v;
        scopes_.back()[Lower(v.name)] = s;
    }

    void CheckDim(Stmt& s) {
        for (VarDecl& v : s.variables) {
            // The type and C++ name are filled in even when the declaration later fails, so the
            // tree is complete for messages.
            v.type = ResolveType(v.typeName, v.rank, v.position, v.name);
            v.cppName = CppName(v.name);
            for (ExprPtr& size : v.sizes) {
                CheckExpr(*size);
                CheckInteger(*size, "an array size");
            }
            // The starting value is checked before the variable is declared, so in "DIM n AS
            // INTEGER = n" the right-hand n refers to an outer n or is unknown.
            if (v.initial) {
                CheckExpr(*v.initial);
                if (v.rank > 0 || v.type.base == BaseType::Record)
                    Error(v.initial->position, "only number and string variables take a starting value");
                else if (v.type.base != BaseType::None)
                    CheckAssignable(v.type, *v.initial, "'" + v.name + "'");
            }
            // A variable whose type failed is not declared; its later uses report an unknown name
            // rather than a second type error.
            if (v.type.base == BaseType::None) continue;
            if (!MayDeclare(v.name, v.position)) continue;
            // Globals are listed in declaration order, only when the DIM stands directly in the
            // main block.
            if (AtGlobalLevel()) result_.globals.push_back(&v);
            DeclareVariable(v, SymbolKind::Variable);
        }
    }

    void CheckConst(Stmt& s) {
        for (VarDecl& v : s.variables) {
            CheckExpr(*v.initial);
            // The constant's type comes from its value unless a type is written.
            Type t = v.initial->type;
            if (t.base == BaseType::None) continue;
            if (!IsConstant(*v.initial)) {
                Error(v.initial->position, "the value of CONST " + v.name + " must be made of numbers, strings and other constants");
                continue;
            }
            // A comparison result is stored as INTEGER: CONST T = 1 < 2 becomes an INTEGER
            // constant.
            if (t.base == BaseType::Bool) t = Scalar(BaseType::Integer);
            // A written type overrides the value's type after CheckAssignable accepts it: CONST R
            // AS FLOAT = 2 makes R a FLOAT.
            if (!v.typeName.name.empty() || v.typeName.suffix) {
                Type declared = ResolveType(v.typeName, 0, v.position, v.name);
                if (declared.base == BaseType::None) continue;
                if (declared.base == BaseType::Record) {
                    Error(v.position, "a constant is a number or a string");
                    continue;
                }
                CheckAssignable(declared, *v.initial, "CONST " + v.name);
                t = declared;
            }
            // String constants must be a string node; since CheckName rewrites uses of other
            // string constants into string literals, a string constant may also be defined from
            // another one.
            if (t.base == BaseType::String && v.initial->kind != ExprKind::String) {
                Error(v.initial->position, "a STRING constant is one string in quotes");
                continue;
            }
            v.type = t;
            v.cppName = CppName(v.name);
            if (!MayDeclare(v.name, v.position)) continue;
            DeclareVariable(v, SymbolKind::Constant);
            // The symbol is fetched again from the scope after DeclareVariable to add what only
            // constants carry.
            Symbol& symbol = scopes_.back()[Lower(v.name)];
            // Only an INTEGER constant with a folded value keeps it; CONST R AS FLOAT = 2 does
            // not.
            if (t.base == BaseType::Integer && v.initial->knownInteger) {
                symbol.knownInteger = true;
                symbol.integerValue = v.initial->integerValue;
            }
            if (t.base == BaseType::String) {
                symbol.stringConstant = true;
                symbol.text = v.initial->text;
            }
        }
    }

    // Checks a store's target without counting it as a read of the variable.
    void CheckTarget(Expr& target) {
        bool outer = markRead_;
        if (target.kind == ExprKind::Name) markRead_ = false;
        CheckExpr(target);
        markRead_ = outer;
    }

    void CheckAssign(Stmt& s) {
        // An assignment to a function, command or built-in name that no variable hides gets a
        // specific message; the value is still checked for its own errors.
        if (s.target->kind == ExprKind::Name && !Lookup(s.target->name)) {
            std::string lower = Lower(s.target->name);
            if (functions_.count(lower) || commands_.count(lower) || kBuiltins.count(lower)) {
                Error(s.target->position, "'" + s.target->name + "' is " +
                                              (functions_.count(lower) ? "a FUNCTION" : commands_.count(lower) ? "an engine command" : "built in") +
                                              ", not a variable");
                CheckExpr(*s.value);
                return;
            }
        }
        CheckTarget(*s.target);
        CheckExpr(*s.value);
        // Either side having failed means its error is already reported.
        if (s.target->type.base == BaseType::None || s.value->type.base == BaseType::None) return;
        // Constants, function results and literals are not lvalues; constants get their own
        // message.
        if (!s.target->isLvalue) {
            if (s.target->referent == Referent::Constant || s.target->referent == Referent::EngineConstant)
                Error(s.target->position, "'" + s.target->name + "' is a constant and cannot change");
            else
                Error(s.target->position, "cannot assign to this; assign to a variable, an element or a field");
            return;
        }
        // Recorded for the generator: the type the stored value takes.
        s.valueType = s.target->type;
        CheckAssignable(s.target->type, *s.value, "'" + Describe(*s.target) + "'");
    }

    // A readable name for messages. Example: p.pos[i].x is shown as "p.pos[...].x"; anything else
    // is "value".
    std::string Describe(const Expr& e) const {
        switch (e.kind) {
            case ExprKind::Name: return e.name;
            case ExprKind::Field: return Describe(*e.operands[0]) + "." + e.name;
            case ExprKind::Index: return Describe(*e.operands[0]) + "[...]";
            default: return "value";
        }
    }

    // Whether a value of this expression may be stored where type is expected.
    bool CheckAssignable(const Type& target, const Expr& value, const std::string& what) {
        const Type& v = value.type;
        if (target.base == BaseType::None || v.base == BaseType::None) return false;
        if (target.IsArray() || v.IsArray()) {
            if (target == v) return true;
            Error(value.position, "cannot store " + TypeOf(v) + " in " + what + " (" + TypeOf(target) + ")");
            return false;
        }
        if (target.base == BaseType::Record || v.base == BaseType::Record) {
            if (target == v) return true;
            Error(value.position, "cannot store " + TypeOf(v) + " in " + what + " (" + TypeOf(target) + ")");
            return false;
        }
        if (target.base == v.base) return true;
        if (target.base == BaseType::Float && (v.base == BaseType::Integer || v.base == BaseType::Bool)) return true;
        if (target.base == BaseType::Integer && v.base == BaseType::Bool) return true;
        // "argument 1 of F (x AS INTEGER)" already says the type.
        std::string typed = !what.empty() && what.back() == ')' ? what : what + " (" + TypeOf(target) + ")";
        if (target.base == BaseType::Integer && v.base == BaseType::Float) {
            Error(value.position, "storing a FLOAT in " + typed + " would lose the fraction; "
                                  "use INT(...) to cut it off, or \\ for integer division");
            return false;
        }
        if (target.base == BaseType::String) {
            Error(value.position, "cannot store a number in " + typed + "; use STR$(...)");
            return false;
        }
        // The only case left is a STRING value for a number target.
        Error(value.position, "cannot store a STRING in " + typed + "; use VAL(...)");
        return false;
    }

    // Accepts an INTEGER or a comparison, scalar only. An INTEGER array falls through to the
    // general message, which names it "an array[] of INTEGER".
    void CheckInteger(Expr& e, const std::string& what) {
        if (e.type.base == BaseType::None) return;
        if (e.type.base == BaseType::Integer || e.type.base == BaseType::Bool) {
            if (e.type.rank == 0) return;
        }
        if (e.type.IsNumber() && e.type.base == BaseType::Float) {
            Error(e.position, what + " must be an INTEGER; use INT(...) to cut off the fraction");
            return;
        }
        Error(e.position, what + " must be an INTEGER, not " + TypeOf(e.type));
    }

    // Any number, comparison or INTEGER counts as a condition; a STRING gets a hint to compare it.
    void CheckCondition(Expr& e) {
        CheckExpr(e);
        if (e.type.base == BaseType::None) return;
        if (!e.type.IsNumber()) {
            Error(e.position, "a condition must be a number or a comparison, not " + TypeOf(e.type) +
                                  (e.type.IsString() ? " (compare it: s$ <> \"\")" : ""));
            return;
        }
        // NOT of a comparison keeps its Bool type (see CheckUnary), so only NOT of an INTEGER gets
        // this warning.
        if (e.kind == ExprKind::Unary && e.op == "not" && e.type.base == BaseType::Integer) {
            diagnostics_.Warning(e.position, "NOT of an INTEGER is bitwise (NOT 1 is -2, which is true); "
                                             "compare instead: x = 0");
        }
    }

    void CheckRedim(Stmt& s) {
        // Checked as a read, not through CheckTarget, so REDIM counts as using the array.
        CheckExpr(*s.target);
        // Sizes are checked even when the target fails, so their errors show too.
        for (ExprPtr& size : s.arguments) {
            CheckExpr(*size);
            CheckInteger(*size, "an array size");
        }
        if (s.target->type.base == BaseType::None) return;
        if (!s.target->type.IsArray() || !s.target->isLvalue) {
            Error(s.target->position, "REDIM needs an array; '" + Describe(*s.target) + "' is " + TypeOf(s.target->type));
            return;
        }
        // REDIM must give exactly one size per dimension of the array's declared rank.
        if (static_cast<int>(s.arguments.size()) != s.target->type.rank)
            Error(s.target->position, "'" + Describe(*s.target) + "' has " + std::to_string(s.target->type.rank) +
                                          " dimension(s); REDIM gives " + std::to_string(s.arguments.size()));
    }

    void CheckSelect(Stmt& s) {
        CheckExpr(*s.value);
        Type t = s.value->type;
        // A comparison is compared as an INTEGER.
        if (t.base == BaseType::Bool) t = Scalar(BaseType::Integer);
        if (t.base != BaseType::None && !t.IsNumber() && !t.IsString()) {
            Error(s.value->position, "SELECT CASE needs a number or a string");
            // After an unusable SELECT value the type is None, so the CASE values below are
            // checked alone and not compared.
            t = Type();
        }
        s.valueType = t;
        for (CaseClause& clause : s.cases) {
            for (CaseTest& test : clause.tests) {
                CheckExpr(*test.value);
                if (test.high) CheckExpr(*test.high);
                for (Expr* v : {test.value.get(), test.high.get()}) {
                    if (!v || v->type.base == BaseType::None || t.base == BaseType::None) continue;
                    // STRING and number may not mix; INTEGER and FLOAT may. A range's low and high
                    // values are each compared.
                    if (v->type.IsString() != t.IsString() || (!v->type.IsString() && !v->type.IsNumber()))
                        Error(v->position, "CASE compares " + TypeOf(v->type) + " with the SELECT value (" +
                                               TypeOf(t) + ")");
                }
            }
            CheckScopedBlock(clause.body);
        }
        CheckScopedBlock(s.elseBody);
    }

    void CheckFor(Stmt& s) {
        // Bounds and STEP are checked in the enclosing scope before the counter's scope exists, so
        // they cannot use a counter this FOR declares.
        CheckExpr(*s.from);
        CheckExpr(*s.to);
        if (s.step) CheckExpr(*s.step);
        bool anyFloat = false;
        for (Expr* e : {s.from.get(), s.to.get(), s.step.get()}) {
            if (!e || e->type.base == BaseType::None) continue;
            if (!e->type.IsNumber()) Error(e->position, "FOR bounds and STEP must be numbers, not " + TypeOf(e->type));
            if (e->type.base == BaseType::Float) anyFloat = true;
        }
        // A counter this FOR declares lives in its own scope, dropped after the body, so it is not
        // visible after the loop.
        scopes_.emplace_back();
        // An existing variable is reused only when no AS type is written: "FOR i = ..." reuses an
        // outer i, while "FOR i AS INTEGER = ..." always declares a new one.
        Symbol* existing = s.counter.typeName.name.empty() ? Lookup(s.counter.name) : nullptr;
        if (existing && existing->kind != SymbolKind::Constant) {
            if (!existing->type.IsNumber() || existing->type.IsArray()) {
                Error(s.counter.position, "the FOR counter '" + s.counter.name + "' must be a number variable");
            } else {
                if (s.counter.typeName.suffix) {
                    // Any suffix other than '%' or '#' maps to STRING here, which never matches a
                    // number variable.
                    BaseType fromSuffix = s.counter.typeName.suffix == '%' ? BaseType::Integer
                                          : s.counter.typeName.suffix == '#' ? BaseType::Float : BaseType::String;
                    if (fromSuffix != existing->type.base)
                        Error(s.counter.position, "'" + s.counter.name + "' is " + TypeOf(existing->type));
                }
                if (existing->type.base == BaseType::Integer && anyFloat)
                    Error(s.counter.position, "the INTEGER counter '" + s.counter.name +
                                                  "' cannot count in FLOAT steps or to FLOAT bounds; use INT(...)");
                s.counter.type = existing->type;
                s.counter.cppName = existing->cppName;
                // A FOR reads its counter, so an existing counter is marked read.
                if (existing->decl) existing->decl->read = true;
            }
        } else if (existing && existing->kind == SymbolKind::Constant) {
            Error(s.counter.position, "'" + s.counter.name + "' is a constant and cannot count");
        } else {
            Type t;
            if (!s.counter.typeName.name.empty() || s.counter.typeName.suffix) {
                t = ResolveType(s.counter.typeName, 0, s.counter.position, s.counter.name);
                if (t.base == BaseType::Integer && anyFloat)
                    Error(s.counter.position, "the INTEGER counter '" + s.counter.name +
                                                  "' cannot count in FLOAT steps or to FLOAT bounds");
                if (t.base != BaseType::None && !t.IsNumber())
                    Error(s.counter.position, "a FOR counter is a number");
            } else {
                // Without a written type the counter is INTEGER, unless a bound or STEP is FLOAT:
                // FOR x = 0 TO 1 STEP 0.1 declares a FLOAT x.
                t = Scalar(anyFloat ? BaseType::Float : BaseType::Integer);
            }
            s.counter.type = t;
            s.counter.cppName = CppName(s.counter.name);
            s.declaresCounter = true;
            if (MayDeclare(s.counter.name, s.counter.position)) {
                Symbol sym;
                sym.type = t;
                sym.name = s.counter.name;
                sym.cppName = s.counter.cppName;
                sym.position = s.counter.position;
                sym.decl = &s.counter;
                // The loop reads its own counter, so C++ would not see it unused.
                s.counter.read = true;
                scopes_.back()[Lower(s.counter.name)] = sym;
            }
        }
        CheckLoopBody(s, "for");
        scopes_.pop_back();
    }

    void CheckLoopBody(Stmt& s, const char* kind) {
        // Loop ids count up from 1 in check order, each loop unique within the program; EXIT and
        // CONTINUE copy them for their labels.
        s.loopId = ++loopCounter_;
        // Pushed before the body so an EXIT or CONTINUE inside it can find this loop.
        loops_.push_back({kind, &s});
        CheckScopedBlock(s.body);
        loops_.pop_back();
    }

    void CheckJump(Stmt& s) {
        const char* word = s.kind == StmtKind::Exit ? "EXIT" : "CONTINUE";
        // EXIT FUNCTION only needs to stand inside a function body; no loop is looked up.
        if (s.loopKind == "function") {
            if (!currentFunction_) Error(s.position, "EXIT FUNCTION outside a FUNCTION");
            return;
        }
        // Searches from the innermost loop outward for the first loop of the named kind. Example:
        // EXIT FOR inside a DO inside a FOR targets the FOR, sets targetsInnermost false, and
        // marks the FOR's exitUsedByInner.
        for (size_t i = loops_.size(); i-- > 0;) {
            if (loops_[i].kind == s.loopKind) {
                s.loopId = loops_[i].statement->loopId;
                s.targetsInnermost = i + 1 == loops_.size();
                if (!s.targetsInnermost) {
                    if (s.kind == StmtKind::Exit) loops_[i].statement->exitUsedByInner = true;
                    else loops_[i].statement->continueUsedByInner = true;
                }
                return;
            }
        }
        std::string upper = s.loopKind == "for" ? "FOR" : s.loopKind == "do" ? "DO" : "WHILE";
        Error(s.position, std::string(word) + " " + upper + " outside a " + upper + " loop");
    }

    void CheckReturn(Stmt& s) {
        // The value is checked first so its own errors show whatever the RETURN's context.
        if (s.value) CheckExpr(*s.value);
        if (!currentFunction_) {
            // A bare RETURN at the top level is allowed; only a value is refused.
            if (s.value) Error(s.value->position, "RETURN at the top level ends the program and takes no value");
            return;
        }
        const Type& result = currentFunction_->result;
        if (result.base == BaseType::Void) {
            if (s.value)
                Error(s.value->position, "FUNCTION " + currentFunction_->name +
                                             " has no result type; give it one (AS INTEGER, ...) to return a value");
            return;
        }
        if (!s.value) {
            Error(s.position, "FUNCTION " + currentFunction_->name + " returns " + TypeOf(result) + "; RETURN needs a value");
            return;
        }
        CheckAssignable(result, *s.value, "the result of " + currentFunction_->name);
    }

    void CheckCallStatement(Stmt& s) {
        std::string lower = Lower(s.name);
        // A variable or constant name used as a statement is reported; its arguments are still
        // checked.
        if (Symbol* symbol = Lookup(s.name)) {
            Error(s.position, "'" + s.name + "' is a " + (symbol->kind == SymbolKind::Constant ? "constant" : "variable") +
                                  "; to change it write " + s.name + " = ...");
            for (ExprPtr& a : s.arguments) CheckExpr(*a);
            return;
        }
        for (ExprPtr& a : s.arguments) CheckExpr(*a);
        // Unlike CheckCall, a statement may call any function or command, whatever its result.
        if (auto f = functions_.find(lower); f != functions_.end()) {
            s.cppName = f->second->cppName;
            CheckFunctionArguments(*f->second, s.arguments, s.position);
            return;
        }
        if (auto c = commands_.find(lower); c != commands_.end()) {
            s.isCommand = true;
            s.overload = ResolveOverload(c->second, s.arguments, s.position);
            // The C++ name is the engine command's own spelling from the table.
            if (s.overload >= 0) s.cppName = engine_.commands[static_cast<size_t>(s.overload)].name;
            return;
        }
        if (kBuiltins.count(lower)) {
            Error(s.position, Upperize(s.name) + " gives a value; use it in an expression, such as x = " +
                                  Upperize(s.name) + "(...)");
            return;
        }
        UnknownName(s.name, s.position);
    }

    // Upper case for messages, so that "str" is written STR.
    static std::string Upperize(std::string t) {
        for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return t;
    }

    // The hint comes from every name in scope plus functions, commands and engine constants.
    void UnknownName(const std::string& name, Position at) {
        std::string hint = ClosestName(name, VisibleNames());
        Error(at, "unknown name '" + name + "'" + (hint.empty() ? "" : "; did you mean '" + hint + "'?"));
    }

    // A parameter as the program would write it. Example: "BYREF n AS INTEGER", or "grid[,] AS
    // INTEGER" for a rank 2 array.
    std::string ParameterText(const VarDecl& p) const {
        std::string text = (p.byRef ? "BYREF " : "") + p.name;
        if (p.rank > 0) text += "[" + std::string(static_cast<size_t>(p.rank - 1), ',') + "]";
        return text + " AS " + TypeOf(p.type.Element());
    }

    // Program functions take exactly their parameter count; the message lists each parameter with
    // ParameterText.
    void CheckFunctionArguments(const FunctionDecl& f, std::vector<ExprPtr>& args, Position at) {
        if (args.size() != f.parameters.size()) {
            std::string list;
            for (const VarDecl& p : f.parameters) list += (list.empty() ? "" : ", ") + ParameterText(p);
            Error(at, f.name + " takes " + std::to_string(f.parameters.size()) + " argument(s) (" + list + "); " +
                          std::to_string(args.size()) + " given");
            return;
        }
        for (size_t i = 0; i < args.size(); ++i) {
            const VarDecl& p = f.parameters[i];
            Expr& a = *args[i];
            if (a.type.base == BaseType::None || p.type.base == BaseType::None) continue;
            std::string what = "argument " + std::to_string(i + 1) + " of " + f.name + " (" + ParameterText(p) + ")";
            // BYREF parameters, arrays and records need an argument of exactly the same type that
            // is a variable; value parameters go through CheckAssignable, so 3 may be passed to x
            // AS FLOAT but not to BYREF n AS INTEGER.
            bool byReference = p.byRef || p.type.IsArray() || p.type.base == BaseType::Record;
            if (byReference) {
                if (!(a.type == p.type)) {
                    Error(a.position, what + " must be " + TypeOf(p.type) + "; this is " + TypeOf(a.type));
                } else if (!a.isLvalue) {
                    Error(a.position, what + " passes by reference and needs a variable");
                }
                continue;
            }
            CheckAssignable(p.type, a, what);
        }
    }

    // The parameter kinds as messages name them; a command Bool accepts any number, so it is
    // "number".
    static std::string ParamKindText(const CommandParameter& p) {
        switch (p.kind) {
            case ParamKind::Integer: return "INTEGER";
            case ParamKind::Float: return "FLOAT";
            case ParamKind::Bool: return "number";
            case ParamKind::String:
            case ParamKind::CString: return "STRING";
            case ParamKind::StringRef: return "STRING variable";
            case ParamKind::IntegerRef: return "INTEGER variable";
            case ParamKind::FloatRef: return "FLOAT variable";
            case ParamKind::Array:
                return p.element == "int32_t" ? "INTEGER array" : p.element == "double" ? "FLOAT array"
                       : p.element == "RtString" ? "STRING array" : "array";
        }
        return "?";
    }

    // A command form for messages, such as "Name(x AS INTEGER, value AS STRING (optional))".
    static std::string Signature(const CommandOverload& c) {
        std::string text = c.name + "(";
        for (size_t i = 0; i < c.parameters.size(); ++i) {
            const CommandParameter& p = c.parameters[i];
            text += (i ? ", " : "") + (p.name.empty() ? "value" : p.name) + " AS " + ParamKindText(p);
            if (p.hasDefault) text += " (optional)";
        }
        return text + ")";
    }

    // The cost of passing a to p: 0 exact, 1 widened, -1 impossible (why says why).
    int ArgumentCost(const CommandParameter& p, const Expr& a, std::string& why) const {
        const Type& t = a.type;
        bool number = t.IsNumber();
        switch (p.kind) {
            case ParamKind::Integer:
                if (number && t.base != BaseType::Float) return 0;
                why = number ? "is FLOAT; use INT(...) to cut off the fraction" : "is " + TypeOf(t);
                return -1;
            case ParamKind::Float:
                if (number) return t.base == BaseType::Float ? 0 : 1;
                why = "is " + TypeOf(t);
                return -1;
            case ParamKind::Bool:
                if (number) return 1;
                why = "is " + TypeOf(t);
                return -1;
            case ParamKind::String:
            case ParamKind::CString:
                if (t.IsString()) return 0;
                why = "is " + TypeOf(t) + (number ? "; use STR$(...)" : "");
                return -1;
            case ParamKind::StringRef:
            case ParamKind::IntegerRef:
            case ParamKind::FloatRef: {
                BaseType wanted = p.kind == ParamKind::StringRef ? BaseType::String
                                  : p.kind == ParamKind::IntegerRef ? BaseType::Integer : BaseType::Float;
                if (t.rank == 0 && t.base == wanted && a.isLvalue) return 0;
                if (t.rank == 0 && t.base == wanted) why = "must be a variable: the command stores into it";
                else why = "is " + TypeOf(t);
                return -1;
            }
            case ParamKind::Array: {
                if (!t.IsArray() || !a.isLvalue) {
                    why = "is " + TypeOf(t);
                    return -1;
                }
                BaseType wanted = p.element == "int32_t" ? BaseType::Integer
                                  : p.element == "double" ? BaseType::Float
                                  : p.element == "RtString" ? BaseType::String : BaseType::None;
                if (wanted == BaseType::None || wanted == t.base) return 0;
                why = "is " + TypeOf(t);
                return -1;
            }
        }
        return -1;
    }

    // Returns the table index of the overload to call, or -1 after reporting. An overload fits
    // when its count of parameters without defaults is at most the argument count, which is at
    // most its parameter count, and every argument costs 0 or more; the fitting overload with the
    // lowest total wins, ties going to the earlier one in table order.
    int ResolveOverload(const std::vector<size_t>& overloads, std::vector<ExprPtr>& args, Position at) {
        // An argument that already failed makes the call fail with no further message.
        for (const ExprPtr& a : args)
            if (a->type.base == BaseType::None) return -1;  // already reported
        int best = -1, bestCost = 0;
        std::string firstWhy;
        Position whyAt = at;
        bool anyCountFits = false;
        // Example: overloads (INTEGER) and (FLOAT). With argument 2.5 the first fails and the
        // second costs 0; with argument 2 the first costs 0 and the second 1, so the first is
        // chosen.
        for (size_t index : overloads) {
            const CommandOverload& c = engine_.commands[index];
            size_t required = 0;
            for (const CommandParameter& p : c.parameters)
                if (!p.hasDefault) ++required;
            if (args.size() < required || args.size() > c.parameters.size()) continue;
            anyCountFits = true;
            int cost = 0;
            std::string genericElement;
            bool fits = true;
            for (size_t i = 0; i < args.size() && fits; ++i) {
                std::string why;
                int k = ArgumentCost(c.parameters[i], *args[i], why);
                // Generic arrays must all hold the same element type: passing an INTEGER array and
                // a FLOAT array to two generic array parameters fails on the second.
                if (k >= 0 && c.parameters[i].kind == ParamKind::Array && c.parameters[i].element.empty()) {
                    // Template arrays: every generic array argument has the same element type.
                    std::string element = TypeOf(args[i]->type.Element());
                    if (!genericElement.empty() && genericElement != element) {
                        k = -1;
                        why = "must hold the same elements as the other array";
                    }
                    genericElement = element;
                }
                if (k < 0) {
                    fits = false;
                    // Only the first failing argument across all overloads with a fitting count is
                    // reported.
                    if (firstWhy.empty()) {
                        const CommandParameter& p = c.parameters[i];
                        firstWhy = "argument " + std::to_string(i + 1) + " of " + c.name + " ('" +
                                   (p.name.empty() ? "value" : p.name) + "', " + ParamKindText(p) + ") " + why;
                        whyAt = args[i]->position;
                    }
                } else {
                    cost += k;
                }
            }
            if (fits && (best < 0 || cost < bestCost)) {
                best = static_cast<int>(index);
                bestCost = cost;
            }
        }
        if (best >= 0) return best;
        const CommandOverload& first = engine_.commands[overloads[0]];
        // No overload accepts that many arguments, so the message lists every form with its count.
        if (!anyCountFits) {
            std::string forms;
            for (size_t index : overloads) forms += (forms.empty() ? "" : " or ") + Signature(engine_.commands[index]);
            if (overloads.size() == 1 && first.parameters.empty())
                Error(at, first.name + " takes no arguments; " + std::to_string(args.size()) + " given");
            else if (overloads.size() == 1)
                Error(at, first.name + " takes " + std::to_string(first.parameters.size()) + " argument(s): " + forms +
                              "; " + std::to_string(args.size()) + " given");
            else
                Error(at, first.name + " takes " + forms + "; " + std::to_string(args.size()) + " argument(s) given");
        } else {
            // A count fitted but an argument did not; the error stands at that argument and lists
            // all forms when there are several.
            std::string forms;
            if (overloads.size() > 1)
                for (size_t index : overloads) forms += (forms.empty() ? "" : " or ") + Signature(engine_.commands[index]);
            Error(whyAt, firstWhy + (forms.empty() ? "" : " (" + first.name + " takes " + forms + ")"));
        }
        return -1;
    }

    // ---- expressions

    static bool IsConstant(const Expr& e) {
        switch (e.kind) {
            case ExprKind::Integer:
            case ExprKind::Float:
            case ExprKind::String: return true;
            case ExprKind::Name: return e.referent == Referent::Constant || e.referent == Referent::EngineConstant;
            case ExprKind::Unary:
            case ExprKind::Binary:
                for (const ExprPtr& o : e.operands)
                    if (!IsConstant(*o)) return false;
                return e.op != "mod" && e.op != "^" && e.op != "\\" && e.type.base != BaseType::String;
            default: return false;
        }
    }

    void CheckExpr(Expr& e) {
        switch (e.kind) {
            case ExprKind::Integer:
                e.type = Scalar(BaseType::Integer);
                // Every INTEGER literal starts as a known value, the seed of constant folding.
                e.knownInteger = true;
                break;
            case ExprKind::Float: e.type = Scalar(BaseType::Float); break;
            case ExprKind::String: e.type = Scalar(BaseType::String); break;
            case ExprKind::Name: CheckName(e); break;
            case ExprKind::Index: CheckIndex(e); break;
            case ExprKind::Field: CheckField(e); break;
            case ExprKind::Call: CheckCall(e); break;
            case ExprKind::Unary: CheckUnary(e); break;
            case ExprKind::Binary: CheckBinary(e); break;
        }
    }

    // No suffix always agrees; '%' needs INTEGER, '#' FLOAT, any other suffix STRING. Example: n%
    // where n is a FLOAT is reported.
    bool SuffixAgrees(const Expr& e, const Type& t) {
        if (!e.suffix) return true;
        BaseType fromSuffix = e.suffix == '%' ? BaseType::Integer : e.suffix == '#' ? BaseType::Float : BaseType::String;
        if (t.base == fromSuffix) return true;
        Error(e.position, "'" + e.name + std::string(1, e.suffix) + "' does not match '" + e.name + "', which is " +
                              TypeOf(t));
        return false;
    }

    void CheckName(Expr& e) {
        // Looks the name up in scopes, then engine constants, then functions, commands and
        // built-ins, before calling it unknown.
        std::string lower = Lower(e.name);
        if (Symbol* s = Lookup(e.name)) {
            if (!SuffixAgrees(e, s->type)) return;
            if (s->kind == SymbolKind::Constant) {
                // The node itself becomes a string literal, so the generator never sees the
                // constant's name.
                if (s->stringConstant) {
                    e.kind = ExprKind::String;
                    e.text = s->text;
                    e.type = Scalar(BaseType::String);
                    return;
                }
                // Constants are not lvalues, so CheckAssign reports any store into them.
                e.referent = Referent::Constant;
                e.type = s->type;
                e.cppName = s->cppName;
                e.knownInteger = s->knownInteger;
                e.integerValue = s->integerValue;
                return;
            }
            e.referent = s->kind == SymbolKind::Parameter ? Referent::Parameter
                         : s->global                      ? Referent::Global
                                                          : Referent::Local;
            e.type = s->type;
            e.cppName = s->cppName;
            e.isLvalue = true;
            // markRead_ is false only while CheckTarget checks a bare store target.
            if (s->decl && markRead_) s->decl->read = true;
            return;
        }
        if (auto c = engineConstants_.find(lower); c != engineConstants_.end()) {
            e.referent = Referent::EngineConstant;
            // Engine constants are FLOAT or INTEGER as the table says, and are not lvalues.
            e.type = Scalar(c->second->isFloat ? BaseType::Float : BaseType::Integer);
            e.cppName = c->second->name;
            return;
        }
        if (functions_.count(lower) || commands_.count(lower) || kBuiltins.count(lower)) {
            // A call without parentheses: x = GenSprite
            e.kind = ExprKind::Call;
            CheckCall(e);
            return;
        }
        UnknownName(e.name + (e.suffix ? std::string(1, e.suffix) : ""), e.position);
    }

    void CheckIndex(Expr& e) {
        Expr& base = *e.operands[0];
        CheckExpr(base);
        // Indexes are checked even when the base fails, so their errors show too.
        for (size_t i = 1; i < e.operands.size(); ++i) {
            CheckExpr(*e.operands[i]);
            CheckInteger(*e.operands[i], "an array index");
        }
        if (base.type.base == BaseType::None) return;
        if (!base.type.IsArray()) {
            Error(e.position, "'" + Describe(base) + "' is " + TypeOf(base.type) + ", not an array");
            return;
        }
        // One index per dimension: grid[1] on a rank 2 grid is reported.
        int given = static_cast<int>(e.operands.size()) - 1;
        if (given != base.type.rank) {
            Error(e.position, "'" + Describe(base) + "' has " + std::to_string(base.type.rank) + " dimension(s); " +
                                  std::to_string(given) + " index(es) given");
            return;
        }
        e.type = base.type.Element();
        // An element is assignable exactly when its array is.
        e.isLvalue = base.isLvalue;
    }

    void CheckField(Expr& e) {
        Expr& base = *e.operands[0];
        CheckExpr(base);
        if (base.type.base == BaseType::None) return;
        if (!base.type.IsRecord()) {
            Error(e.position, "'" + Describe(base) + "' is " + TypeOf(base.type) + " and has no fields");
            return;
        }
        const TypeDecl* record = FindRecord(base.type.record);
        // With no record of that name, nothing more is reported.
        if (!record) return;
        std::vector<std::string> names;
        for (const VarDecl& field : record->fields) {
            if (Lower(field.name) == Lower(e.name)) {
                if (!SuffixAgrees(e, field.type)) return;
                e.type = field.type;
                e.cppName = field.cppName;
                // A field is assignable exactly when its base is, so a field of a function's
                // result cannot be assigned.
                e.isLvalue = base.isLvalue;
                return;
            }
            names.push_back(field.name);
        }
        std::string hint = ClosestName(e.name, names);
        Error(e.position, "TYPE " + record->name + " has no field '" + e.name + "'" +
                              (hint.empty() ? "" : "; did you mean '" + hint + "'?"));
    }

    void CheckCall(Expr& e) {
        std::string lower = Lower(e.name);
        // Arguments are checked first, so their errors show even when the callee is wrong.
        for (ExprPtr& a : e.operands) CheckExpr(*a);
        if (Symbol* s = Lookup(e.name)) {
            Error(e.position, "'" + e.name + "' is " + std::string(s->type.IsArray() ? "an array: index it with [ ]" : "a variable, not a function"));
            return;
        }
        if (auto f = functions_.find(lower); f != functions_.end()) {
            e.referent = Referent::Function;
            e.cppName = f->second->cppName;
            // A FUNCTION with no result in an expression is reported and the node's type stays
            // None; its arguments are not matched against its parameters.
            if (f->second->result.base == BaseType::Void) {
                Error(e.position, "FUNCTION " + f->second->name + " gives no value; call it as a statement");
                return;
            }
            CheckFunctionArguments(*f->second, e.operands, e.position);
            e.type = f->second->result;
            return;
        }
        if (auto c = commands_.find(lower); c != commands_.end()) {
            e.referent = Referent::Command;
            int chosen = ResolveOverload(c->second, e.operands, e.position);
            // A failed overload leaves the type None, so enclosing expressions say nothing more.
            if (chosen < 0) return;
            const CommandOverload& command = engine_.commands[static_cast<size_t>(chosen)];
            e.overload = chosen;
            e.cppName = command.name;
            switch (command.result) {
                case ResultKind::Void:
                    Error(e.position, command.name + " gives no value; call it as a statement");
                    return;
                case ResultKind::Integer: e.type = Scalar(BaseType::Integer); break;
                case ResultKind::Float: e.type = Scalar(BaseType::Float); break;
                case ResultKind::String: e.type = Scalar(BaseType::String); break;
                case ResultKind::Bool: e.type = Scalar(BaseType::Bool); break;
            }
            return;
        }
        if (kBuiltins.count(lower)) {
            CheckBuiltin(e, lower);
            return;
        }
        UnknownName(e.name, e.position);
    }

    void CheckBuiltin(Expr& e, const std::string& lower) {
        e.referent = Referent::Builtin;
        e.cppName = lower;
        // Fails both on a wrong argument count and on any argument that already failed, reporting
        // only the count.
        auto expectCount = [&](size_t low, size_t high, const char* form) {
            if (e.operands.size() < low || e.operands.size() > high) {
                Error(e.position, std::string(form) + " takes " +
                                      (low == high ? std::to_string(low) : std::to_string(low) + " or " + std::to_string(high)) +
                                      " argument(s); " + std::to_string(e.operands.size()) + " given");
                return false;
            }
            for (const ExprPtr& a : e.operands)
                if (a->type.base == BaseType::None) return false;
            return true;
        };
        if (lower == "int") {
            if (!expectCount(1, 1, "INT(number)")) return;
            if (!e.operands[0]->type.IsNumber()) {
                Error(e.operands[0]->position, "INT needs a number; for a STRING use VAL(...)");
                return;
            }
            // INT of a FLOAT sets usesToInteger; INT of an INTEGER is the value itself and sets
            // nothing.
            if (e.operands[0]->type.base == BaseType::Float) result_.usesToInteger = true;
            e.type = Scalar(BaseType::Integer);
        } else if (lower == "val") {
            if (!expectCount(1, 1, "VAL(text$)")) return;
            if (!e.operands[0]->type.IsString()) {
                Error(e.operands[0]->position, "VAL needs a STRING");
                return;
            }
            e.type = Scalar(BaseType::Float);
        } else if (lower == "str") {
            if (!expectCount(1, 1, "STR$(number)")) return;
            if (!e.operands[0]->type.IsNumber()) {
                Error(e.operands[0]->position, "STR$ needs a number");
                return;
            }
            e.type = Scalar(BaseType::String);
        } else if (lower == "len") {
            if (!expectCount(1, 1, "LEN(text$)")) return;
            if (!e.operands[0]->type.IsString()) {
                Error(e.operands[0]->position, "LEN needs a STRING");
                return;
            }
            e.type = Scalar(BaseType::Integer);
        } else if (lower == "size") {
            // SIZE takes an array, and optionally which dimension, as an INTEGER.
            if (!expectCount(1, 2, "SIZE(array, dimension)")) return;
            if (!e.operands[0]->type.IsArray()) {
                Error(e.operands[0]->position, "SIZE needs an array");
                return;
            }
            if (e.operands.size() == 2) CheckInteger(*e.operands[1], "the dimension");
            e.type = Scalar(BaseType::Integer);
        }
        // A suffix on a built-in must match its result: STR$ is allowed, LEN$ is reported. Calls
        // that failed above returned before reaching this.
        if (e.suffix && !(lower == "str" && e.suffix == '$')) SuffixAgrees(e, e.type);
    }

    void CheckUnary(Expr& e) {
        Expr& operand = *e.operands[0];
        CheckExpr(operand);
        if (operand.type.base == BaseType::None) return;
        // NOT keeps its operand's type, so NOT of a comparison is still a comparison; a FLOAT is
        // refused.
        if (e.op == "not") {
            if (operand.type.IsNumber() && operand.type.base != BaseType::Float) {
                e.type = operand.type;
                return;
            }
            Error(e.position, "NOT works on INTEGERs and conditions, not " + TypeOf(operand.type));
            return;
        }
        if (!operand.type.IsNumber()) {
            Error(e.position, "'" + e.op + "' needs a number, not " + TypeOf(operand.type));
            return;
        }
        // Sign of a comparison gives an INTEGER. A known INTEGER operand folds: -5 becomes the
        // known value -5, and "-2147483648" folds the literal 2147483648 to a value inside the
        // range.
        e.type = operand.type.base == BaseType::Bool ? Scalar(BaseType::Integer) : operand.type;
        if (operand.knownInteger && e.type.base == BaseType::Integer)
            FoldInteger(e, e.op == "-" ? -operand.integerValue : operand.integerValue);
    }

    // An INTEGER made of constants is worked out here: C++ would otherwise fold it and
    // warn about an overflow the language defines as wrapping.
    void FoldInteger(Expr& e, long long value) {
        // Values are worked in long long and then checked against the INTEGER range. Example:
        // 2147483647 + 1 gives 2147483648 and is reported; the node keeps its INTEGER type but no
        // known value.
        if (value < INT32_MIN || value > INT32_MAX) {
            Error(e.position, "this constant INTEGER expression overflows (" + std::to_string(value) +
                                  " is outside -2147483648 to 2147483647); use FLOAT numbers");
            return;
        }
        e.knownInteger = true;
        e.integerValue = value;
    }

    // Decides a binary expression's type: comparisons give a comparison, + with a STRING joins,
    // and other operators need numbers; INTEGER +, - and * of two known values fold.
    void CheckBinary(Expr& e) {
        Expr& left = *e.operands[0];
        Expr& right = *e.operands[1];
        CheckExpr(left);
        CheckExpr(right);
        const Type& a = left.type;
        const Type& b = right.type;
        if (a.base == BaseType::None || b.base == BaseType::None) return;
        const std::string& op = e.op;
        auto bad = [&]() {
            Error(e.position, "'" + Upperize(op) + "' cannot combine " + TypeOf(a) + " and " + TypeOf(b));
        };
        bool comparison = op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=";
        if (comparison) {
            // Any mix of numbers and strings may be compared here.
            if ((a.IsNumber() || a.IsString()) && (b.IsNumber() || b.IsString())) e.type = Scalar(BaseType::Bool);
            else bad();
            return;
        }
        // Either side a STRING makes + a join, with a number side allowed: "x=" + 5 is a STRING.
        if (op == "+" && (a.IsString() || b.IsString())) {
            if ((a.IsString() || a.IsNumber()) && (b.IsString() || b.IsNumber())) e.type = Scalar(BaseType::String);
            else bad();
            return;
        }
        if (!a.IsNumber() || !b.IsNumber()) {
            bad();
            return;
        }
        bool anyFloat = a.base == BaseType::Float || b.base == BaseType::Float;
        if (op == "and" || op == "or" || op == "xor") {
            if (anyFloat) {
                Error(e.position, Upperize(op) + " works on INTEGERs and conditions; use INT(...) for a FLOAT");
                return;
            }
            // AND, OR and XOR of two comparisons stay a comparison; if either side is an INTEGER,
            // the result is an INTEGER.
            e.type = Scalar(a.base == BaseType::Bool && b.base == BaseType::Bool ? BaseType::Bool : BaseType::Integer);
            return;
        }
        if (op == "\\") {
            if (anyFloat) {
                Error(e.position, "\\ divides INTEGERs; use INT(...) on the FLOAT, or / to divide FLOATs");
                return;
            }
            result_.usesIntegerDivide = true;
            e.type = Scalar(BaseType::Integer);
            return;
        }
        // / and ^ always give FLOAT, even for two INTEGERs: 7 / 2 is FLOAT.
        if (op == "/" || op == "^") {
            e.type = Scalar(BaseType::Float);
            return;
        }
        // Other arithmetic is FLOAT if either side is, else INTEGER, so two comparisons added give
        // an INTEGER; only +, - and * are folded, MOD is not.
        e.type = Scalar(anyFloat ? BaseType::Float : BaseType::Integer);
        if (!anyFloat && left.knownInteger && right.knownInteger) {
            long long a = left.integerValue, b = right.integerValue;
            if (op == "+") FoldInteger(e, a + b);
            else if (op == "-") FoldInteger(e, a - b);
            else if (op == "*") FoldInteger(e, a * b);
        }
    }

    // ---- settings and DATA

    void CheckSettings() {
        for (Setting& s : program_.settings) {
            std::string lower = Lower(s.name);
            auto field = kSettingFields.find(lower);
            // The value is checked even for an unknown setting, so its own errors show.
            CheckExpr(*s.value);
            if (field == kSettingFields.end()) {
                std::vector<std::string> names = {"ScreenWidth", "ScreenHeight", "FrameRate", "FullScreen",
                                                  "DisplayOption", "DebugMode", "MouseExclusive", "ProgramName"};
                std::string hint = ClosestName(s.name, names);
                Error(s.position, "unknown setting '" + s.name + "'" + (hint.empty() ? "" : "; did you mean '" + hint + "'?"));
                continue;
            }
            if (s.value->type.base == BaseType::None) continue;
            if (!IsConstant(*s.value)) {
                Error(s.value->position, "a setting's value must be a constant");
                continue;
            }
            // ProgramName wants a STRING and every other setting an INTEGER, so a FLOAT value is
            // refused while a comparison is accepted.
            Type wanted = Scalar(lower == "programname" ? BaseType::String : BaseType::Integer);
            // The stored expression is the program's own node, not a copy.
            if (CheckAssignable(wanted, *s.value, "setting " + s.name)) result_.settings.push_back({field->second, s.value.get()});
        }
    }

    void CheckData() {
        for (DataValue& d : program_.data) {
            // Runs last, while the global scope is still on the stack, so DATA may use constants
            // declared in the main block.
            CheckExpr(*d.expr);
            if (d.expr->type.base == BaseType::None) continue;
            if (!IsConstant(*d.expr) || (!d.expr->type.IsNumber() && !d.expr->type.IsString()))
                Error(d.expr->position, "DATA holds numbers and strings written out, or constants");
            // isText follows the value's type even after an error was reported.
            d.isText = d.expr->type.IsString();
        }
    }

    Program& program_;
    const EngineTable& engine_;
    Diagnostics& diagnostics_;
    CheckedProgram result_;
    // First declaration of each TYPE, by lower-case name.
    std::map<std::string, const TypeDecl*> records_;
    // C++ names of all records, which CppName avoids for other names.
    std::set<std::string> recordCppNames_;
    // First declaration of each function, by lower-case name.
    std::map<std::string, FunctionDecl*> functions_;
    // Indices into engine_.commands of every overload, by lower-case command name.
    std::map<std::string, std::vector<size_t>> commands_;
    std::map<std::string, const EngineConstant*> engineConstants_;
    // Bottom entry is the global scope; the back is the innermost block.
    std::vector<std::map<std::string, Symbol>> scopes_;
    std::vector<Loop> loops_;
    // Null in the main block; it decides what RETURN and EXIT FUNCTION accept and whether a DIM
    // can be global.
    FunctionDecl* currentFunction_ = nullptr;
    bool topLevel_ = false;
    bool markRead_ = true;
    // Incremented before use, so the first loop gets id 1.
    int loopCounter_ = 0;
};

}  // namespace

// One Checker per call, so no state carries over between programs.
CheckedProgram Check(Program& program, const EngineTable& engine, Diagnostics& diagnostics) {
    return Checker(program, engine, diagnostics).Run();
}

// INTEGER and comparison are int32_t, FLOAT double, STRING RtString; a record uses the cppName of
// a TYPE with that lower-case name, and any other base is void. Arrays wrap the element whatever
// their rank: a rank 2 FLOAT array is RtArray<double>.
std::string CppType(const Type& type, const Program& program) {
    std::string element;
    switch (type.base) {
        case BaseType::Integer:
        case BaseType::Bool: element = "int32_t"; break;
        case BaseType::Float: element = "double"; break;
        case BaseType::String: element = "RtString"; break;
        case BaseType::Record:
            for (const TypeDecl& t : program.types)
                if (Lower(t.name) == type.record) element = t.cppName;
            break;
        default: element = "void"; break;
    }
    return type.rank > 0 ? "RtArray<" + element + ">" : element;
}

// Message text for a type: a record keeps its declared spelling, a comparison reads "a
// comparison", and a rank 2 INTEGER array reads "an array[,] of INTEGER".
std::string TypeText(const Type& type, const Program& program) {
    std::string element;
    switch (type.base) {
        case BaseType::Integer: element = "INTEGER"; break;
        case BaseType::Bool: element = "a comparison"; break;
        case BaseType::Float: element = "FLOAT"; break;
        case BaseType::String: element = "STRING"; break;
        case BaseType::Record:
            element = type.record;
            for (const TypeDecl& t : program.types)
                if (Lower(t.name) == type.record) element = t.name;
            break;
        case BaseType::Void: element = "nothing"; break;
        default: element = "?"; break;
    }
    if (type.rank == 0) return element;
    return "an array[" + std::string(static_cast<size_t>(type.rank - 1), ',') + "] of " + element;
}

// The same set CheckBuiltin and MayDeclare use.
const std::set<std::string>& BuiltinNames() { return kBuiltins; }

}  // namespace qndc
