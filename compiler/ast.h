// The syntax tree: plain records with a position on every node. The parser fills the
// shape; the checker fills the fields marked "checked" (types and what names refer to),
// which is all the generator reads besides the shape.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "compiler/diagnostics.h"

namespace qndc {

enum class BaseType { None, Integer, Float, String, Record, Bool, Void };

// A value's type: a scalar, a record, or an array of them (rank 1 to 4).
struct Type {
    BaseType base = BaseType::None;
    std::string record;  // record type name (lower case) when base is Record
    int rank = 0;        // 0 for a scalar

    bool IsNumber() const { return rank == 0 && (base == BaseType::Integer || base == BaseType::Float || base == BaseType::Bool); }
    bool IsString() const { return rank == 0 && base == BaseType::String; }
    bool IsArray() const { return rank > 0; }
    bool IsRecord() const { return rank == 0 && base == BaseType::Record; }
    Type Element() const { Type t = *this; t.rank = 0; return t; }
    bool operator==(const Type& other) const {
        return base == other.base && rank == other.rank && record == other.record;
    }
};

// A written type: "AS INTEGER", "AS Cell", a suffix, or nothing.
struct TypeName {
    Position position;
    std::string name;  // as written: "integer", "Cell", ...; "" when not given
    char suffix = 0;
};

enum class ExprKind {
    Integer,  // integerValue
    Float,    // floatValue
    String,   // text
    Name,     // name (suffix)
    Index,    // operands[0] indexed by operands[1..]
    Field,    // operands[0] . name
    Call,     // name (operands = arguments)
    Unary,    // op: "-", "not", "+"; operands[0]
    Binary,   // op; operands[0], operands[1]
};

// What a name or call refers to (checked).
enum class Referent { None, Local, Global, Parameter, Constant, EngineConstant, Function, Command, Builtin };

struct Expr {
    ExprKind kind = ExprKind::Integer;
    Position position;
    std::string name;   // names and fields as written (without suffix)
    char suffix = 0;
    std::string op;     // operator in lower case
    std::string text;   // string literal bytes
    long long integerValue = 0;
    double floatValue = 0;
    std::vector<std::unique_ptr<Expr>> operands;

    // Checked.
    Type type;
    Referent referent = Referent::None;
    std::string cppName;       // the C++ name of the variable, constant, function or command
    int overload = -1;         // the engine command overload chosen
    bool isLvalue = false;
    bool knownInteger = false;  // an INTEGER whose value the checker worked out (integerValue)
};
using ExprPtr = std::unique_ptr<Expr>;

enum class StmtKind {
    Assign,      // target = value
    Call,        // name arguments
    Dim,         // variables
    Redim,       // target (an array) with sizes
    Const,       // constant (top level or function)
    If,          // branches; elseBody
    Select,      // value; cases; elseBody
    For,         // counter; from; to; step; body
    While,       // condition; body
    Do,          // condition (may be null); conditionAtTop; until; body
    Exit,        // loopKind: "for", "do", "while", "function"
    Continue,    // loopKind
    Return,      // value (may be null)
    End,
    Read,        // targets
    Restore,     // label (may be empty)
    Data,        // values (collected into the program's DATA list)
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

// One declared variable of a DIM, a field of a TYPE, a parameter.
struct VarDecl {
    Position position;
    std::string name;  // as written
    TypeName typeName;
    int rank = 0;                     // array rank from the brackets
    std::vector<ExprPtr> sizes;       // given sizes (may be empty for "[]" or "[,]")
    ExprPtr initial;                  // "= value", may be null
    bool byRef = false;               // parameters only
    // Checked.
    Type type;
    std::string cppName;
    bool read = false;  // the value is read somewhere (else C++ would warn it unused)
};

struct IfBranch {
    Position position;
    ExprPtr condition;
    Block body;
};

struct CaseTest {
    Position position;
    std::string op;   // "=" for values, "to" for ranges, or the comparison after IS
    ExprPtr value;
    ExprPtr high;     // for ranges
};

struct CaseClause {
    Position position;
    std::vector<CaseTest> tests;
    Block body;
};

struct DataValue {
    Position position;
    bool isText = false;
    double value = 0;
    std::string text;
    ExprPtr expr;  // parsed value; folded by the checker
};

struct Stmt {
    StmtKind kind = StmtKind::End;
    Position position;
    int endLine = 0;  // the line of the block's closing keyword (END IF, NEXT, ...)

    ExprPtr target;                  // Assign, Redim
    ExprPtr value;                   // Assign, Return, Select, Do condition
    std::string name;                // Call (command or function), Restore label, Data label
    std::vector<ExprPtr> arguments;  // Call; Read targets; Redim sizes
    bool parenthesized = false;      // Call written with parentheses
    std::vector<VarDecl> variables;  // Dim, Const
    std::vector<IfBranch> branches;  // If
    std::vector<CaseClause> cases;   // Select
    Block body;                      // loops
    Block elseBody;                  // If, Select
    bool hasElse = false;
    VarDecl counter;                 // For
    ExprPtr from, to, step;          // For
    bool conditionAtTop = false;     // Do
    bool until = false;              // Do
    std::string loopKind;            // Exit, Continue
    std::vector<DataValue> data;     // Data

    // Checked.
    Type valueType;                  // Select: the type compared; Assign: target type
    bool declaresCounter = false;    // For: the FOR declares its counter
    int loopId = 0;                  // loops: a number for labels; Exit/Continue: the target loop's
    bool targetsInnermost = true;    // Exit/Continue: the target loop is the innermost one
    bool exitUsedByInner = false;      // loops: an EXIT inside a nested loop leaves this one
    bool continueUsedByInner = false;  // loops: a CONTINUE inside a nested loop continues this one
    int overload = -1;               // Call of an engine command
    std::string cppName;             // Call: C++ name of the callee
    bool isCommand = false;          // Call: an engine command, else a program function
    bool isBuiltin = false;
};

struct FunctionDecl {
    Position position;
    std::string name;
    std::vector<VarDecl> parameters;
    TypeName resultName;
    bool onQuit = false;  // marked ON QUIT
    Block body;
    int endLine = 0;
    // Checked.
    Type result;  // Void when none
    std::string cppName;
};

struct TypeDecl {
    Position position;
    std::string name;
    std::vector<VarDecl> fields;
    std::string cppName;
};

struct Setting {
    Position position;
    std::string name;
    ExprPtr value;
};

// A DATA label: the index of the first DATA value after it.
struct DataLabel {
    Position position;
    std::string name;
    size_t firstValue = 0;
};

struct Program {
    std::vector<TypeDecl> types;
    std::vector<FunctionDecl> functions;
    std::vector<Setting> settings;
    bool hasSettings = false;
    Block main;  // top-level statements in order (DIM at this level declares globals)
    std::vector<DataValue> data;
    std::vector<DataLabel> labels;
};

}  // namespace qndc
