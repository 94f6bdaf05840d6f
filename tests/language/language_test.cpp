// The language end to end: .qnd programs through the real qndc and the real C++
// compiler, run on the real engine, their console output compared with the expected
// output; programs with mistakes compared with the expected diagnostics; and the
// engine's headers checked for commands the language cannot call.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/engine_table.h"
#include "compiler/translate.h"

namespace fs = std::filesystem;

namespace {

// Root of the test data: programs/ holds sources with their expected output, and errors/ holds
// sources with golden diagnostics.
const fs::path kHere = fs::path(QUENDAR_SOURCE_DIR) / "tests" / "language";

// Reads the whole file in binary mode, so line endings come back unchanged. A file that cannot be
// opened gives an empty string and not an error.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Writes the bytes as given in binary mode and replaces any existing file.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Wraps text in single quotes for the POSIX shell. Each embedded quote becomes '\'' (close,
// escaped quote, reopen), so it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Holds the command's exit code, or -1 when it did not exit normally, and both captured streams.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a shell command in a folder, capturing both streams.
Outcome RunShell(const std::string& command, const fs::path& folder) {
    // The counter keeps each call's capture files apart within the process, and the pid keeps
    // parallel test processes apart.
    static int counter = 0;
    fs::path base = fs::temp_directory_path() / ("qndc_test_" + std::to_string(getpid()) + "_" + std::to_string(++counter));
    // Standard input comes from /dev/null, so a program that reads input sees its end at once
    // instead of waiting.
    std::string full = "cd " + Quote(folder.string()) + " && " + command + " >" + Quote(base.string() + ".out") +
                       " 2>" + Quote(base.string() + ".err") + " </dev/null";
    int status = std::system(full.c_str());
    Outcome outcome;
    // A run killed by a signal fails WIFEXITED and reports -1, a status that no test here expects.
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.out = ReadText(base.string() + ".out");
    outcome.err = ReadText(base.string() + ".err");
    // The capture files are removed once they have been read. A file that is missing reads as
    // empty.
    fs::remove(base.string() + ".out");
    fs::remove(base.string() + ".err");
    return outcome;
}

// A uniquely named folder under the temp directory, created on construction and removed with all
// its contents on destruction.
class TempFolder {
public:
    TempFolder() {
        path_ = fs::temp_directory_path() / ("qndc_" + std::to_string(getpid()) + "_" + std::to_string(next_++));
        fs::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code code;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(path_, code);
    }
    const fs::path& path() const { return path_; }

private:
    // Shared by all instances, so two folders created in the same process never share a name.
    static inline int next_ = 0;
    fs::path path_;
};

// Returns the stems of the folder's entries that have the given extension, which must include the
// dot, as in ".out". They are sorted, so test order and names stay stable from run to run.
std::vector<std::string> FilesWithExtension(const fs::path& folder, const std::string& extension) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == extension) names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// ---- programs: expected console output, and expected runtime errors on stderr

class ProgramTest : public testing::TestWithParam<std::string> {};

TEST_P(ProgramTest, PrintsWhatItMust) {
    const std::string name = GetParam();
    const fs::path source = kHere / "programs" / (name + ".qnd");
    TempFolder folder;
    fs::path executable = folder.path() / name;
    // The build runs with programs/ as its working folder.
    Outcome build = RunShell(Quote(QNDC_PATH) + " build " + Quote(source.string()) + " -o " + Quote(executable.string()),
                        kHere / "programs");
    ASSERT_EQ(build.status, 0) << build.err;
    EXPECT_EQ(build.err, "") << "qndc said something about a program it accepted";
    std::string arguments;
    // An optional name.args file gives the command line. Trailing newlines are trimmed so they
    // cannot end the shell command early, and the text goes in unquoted, so the shell splits it
    // into words.
    if (fs::exists(kHere / "programs" / (name + ".args"))) arguments = ReadText(kHere / "programs" / (name + ".args"));
    while (!arguments.empty() && arguments.back() == '\n') arguments.pop_back();
    // Runs inside the temp folder under a 60-second timeout. A run that times out exits with
    // timeout's own status and so fails the status check.
    Outcome run = RunShell("timeout 60 " + Quote(executable.string()) + " " + arguments, folder.path());
    fs::path expectedErrors = kHere / "programs" / (name + ".err");
    // A program that ends on a runtime error exits with 1; every other way out with 0.
    EXPECT_EQ(run.status, fs::exists(expectedErrors) ? 1 : 0) << run.err;
    // Standard output must match name.out exactly, byte for byte.
    EXPECT_EQ(run.out, ReadText(kHere / "programs" / (name + ".out")));
    if (fs::exists(expectedErrors)) {
        // Each non-empty line of name.err only has to appear somewhere in stderr, so extra text
        // and a different order are allowed.
        std::istringstream lines(ReadText(expectedErrors));
        std::string line;
        while (std::getline(lines, line)) {
            if (line.empty()) continue;
            EXPECT_NE(run.err.find(line), std::string::npos) << "missing: " << line << "\nin: " << run.err;
        }
    }
}

// One instance is made per .out file. The file's stem becomes the test name, so it must be made
// only of letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Language, ProgramTest, testing::ValuesIn(FilesWithExtension(kHere / "programs", ".out")),
                         [](const auto& info) { return info.param; });

// ---- diagnostics: golden files of what `qndc check` says

class DiagnosticTest : public testing::TestWithParam<std::string> {};

TEST_P(DiagnosticTest, ReportsEveryMistake) {
    const std::string name = GetParam();
    // The file is named relative to errors/, which is the working folder of the run.
    Outcome check = RunShell(Quote(QNDC_PATH) + " check " + Quote(name + ".qnd"), kHere / "errors");
    std::string expected = ReadText(kHere / "errors" / (name + ".expected"));
    // The expected status follows the golden file: any ': error: ' text means status 1, and only
    // warnings or nothing means 0.
    bool onlyWarnings = expected.find(": error: ") == std::string::npos;
    EXPECT_EQ(check.status, onlyWarnings ? 0 : 1);
    // Standard error must equal the golden file exactly.
    EXPECT_EQ(check.err, expected);
}

INSTANTIATE_TEST_SUITE_P(Language, DiagnosticTest,
                         testing::ValuesIn(FilesWithExtension(kHere / "errors", ".expected")),
                         [](const auto& info) { return info.param; });

// ---- the engine's headers: every command is callable

TEST(LanguageHeaders, EveryCommandOfTheHeadersIsCallable) {
    // Scans every .h file in include/quendar into one table, each under the include name it is
    // reached by.
    qndc::EngineTable table;
    for (const auto& entry : fs::directory_iterator(fs::path(QUENDAR_SOURCE_DIR) / "include" / "quendar"))
        if (entry.path().extension() == ".h") {
            qndc::ScanHeader(ReadText(entry.path()), "quendar/" + entry.path().filename().string(), table);
        }
    // Each declaration the scanner could not map to a command is reported as a separate failure,
    // with its header, line and reason.
    for (const qndc::SkippedDeclaration& d : table.unsupported)
        ADD_FAILURE() << d.header << ":" << d.line << ": " << d.name << " cannot be called from the language ("
                      << d.reason << ")";
    // Every name on the compiler's list of commands reached another way must still be put aside as
    // such by the scan, so a stale entry fails.
    for (const auto& [name, reason] : qndc::ReachedOtherwise()) {
        bool found = std::any_of(table.reachedOtherwise.begin(), table.reachedOtherwise.end(),
                                 [&](const qndc::SkippedDeclaration& d) { return d.name == name; });
        EXPECT_TRUE(found) << name << " is no longer declared; drop it from the compiler's list";
    }
    // A lower bound that catches a scan which quietly finds almost nothing.
    EXPECT_GT(table.commands.size(), 200u);

    // qndc carries the same headers it was built with.
    EXPECT_EQ(qndc::BuiltInEngineTable().commands.size(), table.commands.size()) << "qndc is older than the headers";

    // One call of every overload, in statement or expression form as its result says,
    // through qndc and then the C++ compiler: every command is callable by its name.
    std::string program =
        "DIM vi AS INTEGER, vf AS FLOAT, vs AS STRING\n"
        "DIM ai[4] AS INTEGER, af[4] AS FLOAT, sa[4] AS STRING\n"
        "IF GetCommandLine() = \"never\" THEN\n";
    // The calls sit inside an IF that is not expected to hold. The program is only emitted and
    // checked for syntax here, never run.
    for (const qndc::CommandOverload& c : table.commands) {
        std::string arguments;
        for (const qndc::CommandParameter& p : c.parameters) {
            std::string a;
            // Each parameter gets a variable of a matching type. Reference kinds need a variable,
            // so the same variables serve both value and reference parameters.
            switch (p.kind) {
                case qndc::ParamKind::Integer:
                case qndc::ParamKind::Bool:
                case qndc::ParamKind::IntegerRef: a = "vi"; break;
                case qndc::ParamKind::Float:
                case qndc::ParamKind::FloatRef: a = "vf"; break;
                case qndc::ParamKind::String:
                case qndc::ParamKind::CString:
                case qndc::ParamKind::StringRef: a = "vs"; break;
                // The array element type picks the array: double goes to af, RtString to sa, and
                // anything else, including the empty element of a template, to ai.
                case qndc::ParamKind::Array: a = p.element == "double" ? "af" : p.element == "RtString" ? "sa" : "ai"; break;
            }
            arguments += (arguments.empty() ? "" : ", ") + a;
        }
        // Void commands become statements, and every other command is assigned to the variable of
        // its result type.
        switch (c.result) {
            case qndc::ResultKind::Void: program += "  " + c.name + " " + arguments + "\n"; break;
            case qndc::ResultKind::Integer:
            case qndc::ResultKind::Bool: program += "  vi = " + c.name + "(" + arguments + ")\n"; break;
            case qndc::ResultKind::Float: program += "  vf = " + c.name + "(" + arguments + ")\n"; break;
            case qndc::ResultKind::String: program += "  vs = " + c.name + "(" + arguments + ")\n"; break;
        }
    }
    program += "END IF\n";
    // Constants are assigned after the IF, each to vf or vi according to its isFloat flag.
    for (const qndc::EngineConstant& constant : table.constants)
        program += std::string(constant.isFloat ? "vf" : "vi") + " = " + constant.name + "\n";
    TempFolder folder;
    WriteText(folder.path() / "every_command.qnd", program);
    // emit prints the generated C++ on stdout. The SetScreen check catches an emit that succeeds
    // but produces an empty or cut-off program.
    Outcome emit = RunShell(Quote(QNDC_PATH) + " emit every_command.qnd", folder.path());
    ASSERT_EQ(emit.status, 0) << emit.err;
    ASSERT_NE(emit.out.find("SetScreen("), std::string::npos);
    WriteText(folder.path() / "every_command.cpp", emit.out);
    // -fsyntax-only checks the generated code against the real headers without linking, and
    // -Werror turns any warning into a failure.
    Outcome compile = RunShell(Quote(QNDC_CXX) + " -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I" +
                              Quote((fs::path(QUENDAR_SOURCE_DIR) / "include").string()) + " every_command.cpp",
                          folder.path());
    EXPECT_EQ(compile.status, 0) << compile.err;
}

// ---- bad input is an error, never a crash or a hang

TEST(LanguageFrontEnd, MalformedInputGivesErrorsNotCrashes) {
    // The texts go straight into TranslateFile in this process, in place of a file, so a crash or
    // runaway recursion on the deep cases brings down the whole test binary.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"deep parentheses", "DIM x AS INTEGER\nx = " + std::string(5000, '(') + "1" + std::string(5000, ')') + "\n"},
        {"long sign chain", "DIM x AS INTEGER\nx = " + std::string(20000, '-') + "1\n"},
        {"deep NOT chain", "DIM x AS INTEGER\nx = " + [] { std::string s; for (int i = 0; i < 5000; ++i) s += "NOT "; return s; }() + "1\n"},
        {"long operator chain", "DIM x AS INTEGER\nx = 1" + [] { std::string s; for (int i = 0; i < 100000; ++i) s += " + 1"; return s; }() + "\n"},
        {"deeply nested blocks", [] { std::string s; for (int i = 0; i < 20000; ++i) s += "IF 1 THEN\n"; return s; }()},
        {"one-line IFs in a chain", [] { std::string s; for (int i = 0; i < 50000; ++i) s += "IF 1 THEN "; return s + "END\n"; }()},
        {"unclosed string", "DIM s$\ns = \"abc\n"},
        {"binary bytes", std::string("\x01\x02\xff\xfe\x00 DIM", 10) + "\n"},
        {"huge number", "DIM x AS FLOAT\nx = 1e999999\n"},
        {"too many errors", [] { std::string s; for (int i = 0; i < 500; ++i) s += "nosuch" + std::to_string(i) + " = 1\n"; return s; }()},
        {"unclosed blocks", "IF 1 THEN\nFOR i = 1 TO 2\nWHILE 1\nDO\nSELECT CASE 1\nFUNCTION f()\n"},
        {"stray closers", "NEXT\nWEND\nLOOP\nEND IF\nEND SELECT\nCASE 1\nELSE\n"},
        {"continuation at the end", "DIM x AS INTEGER _"},
        {"only comments", "' nothing\nREM nothing\n"},
        {"byte order mark and CR LF", "\xEF\xBB\xBF" "DIM x AS INTEGER\r\nx = 1 + _\r\n  2\r\n"},
    };
    // These three cases look odd but are well formed and must translate. Every other case must
    // fail with a located diagnostic.
    const std::set<std::string> valid = {"continuation at the end", "only comments", "byte order mark and CR LF"};
    for (const auto& [what, text] : cases) {
        qndc::Translation t = qndc::TranslateFile("input.qnd", qndc::BuiltInEngineTable(), &text);
        if (valid.count(what)) {
            EXPECT_TRUE(t.ok) << what << "\n" << t.diagnostics;
        } else {
            EXPECT_FALSE(t.ok) << what;
            // Diagnostics must name the input file, so a rejection that gives no location also
            // fails.
            EXPECT_NE(t.diagnostics.find("input.qnd:"), std::string::npos) << what;
        }
        // Even the 500 bad lines must produce at most 50 errors, so the count stays bounded and
        // does not grow with the input.
        EXPECT_LE(t.errorCount, 50) << what;
    }
}

// The shapes of declaration the header scanner must read, as future headers may write them.
TEST(LanguageHeaders, ScannerReadsEveryDeclarationShape) {
    // Written as a real header would write it. Names in comments, namespaces, classes, scoped
    // enums, the guard and the function-like macro must all be ignored.
    const std::string header = R"(
#pragma once
#include <cstdint>
// A comment with DrawThing(int) in it.
/* and a block comment: void Hidden(); */
namespace detail { void Internal(int32_t x); constexpr int32_t kHidden = 3; }
struct Record { int32_t field; void Member(int32_t x); };
class Engine { public: void Method(); };
enum KeyCode : int32_t { KEY_ESCAPE = 1, KEY_RETURN = 28, KEY_SPACE };
enum class Scoped { Hidden };
constexpr int32_t KEY_LEFT = 203;
inline constexpr double kPi = 3.14159;
const int32_t KEY_UP = 200;
#define KEY_DOWN 208
#define KEY_TAB (15)
#define QUENDAR_TEST_H
#define SQUARE(x) ((x) * (x))
[[noreturn]] void Quit();
int32_t Add(int32_t a, int32_t b = 2);       // a default argument
double Scale(double value, float factor);
void Measure(const RtString& text, int32_t& width, double& height);
RtString Name(RtString& inOut, const char* raw);
bool Flag(bool on);
void Fill(RtArray<int32_t>& cells, const RtArray<double>& weights, RtArray<RtString>& names);
template <class T>
void Swap(RtArray<T>& a, RtArray<T>& b);
static inline RtString Wrapped(const RtString& key) { return key; }
RtString operator+(const RtString& a, int32_t b);
void Unknown(SomeStruct* pointer);
void Empty(void);
)";
    qndc::EngineTable table;
    qndc::ScanHeader(header, "quendar/test.h", table);
    std::vector<std::string> names;
    for (const qndc::CommandOverload& c : table.commands) names.push_back(c.name);
    // Commands come in declaration order. Members, namespaced functions and the operator are left
    // out, while the template, the static inline function and the explicit (void) list are kept.
    EXPECT_EQ(names, (std::vector<std::string>{"Quit", "Add", "Scale", "Measure", "Name", "Flag", "Fill", "Swap",
                                                "Wrapped", "Empty"}));
    std::vector<std::string> constants;
    for (const qndc::EngineConstant& c : table.constants) constants.push_back(c.name);
    // The order differs from the header: #define values come first, then enumerators, then typed
    // constants. KEY_SPACE is kept with no explicit value, while QUENDAR_TEST_H and SQUARE are
    // dropped.
    EXPECT_EQ(constants, (std::vector<std::string>{"KEY_DOWN", "KEY_TAB", "KEY_ESCAPE", "KEY_RETURN", "KEY_SPACE",
                                                    "KEY_LEFT", "kPi", "KEY_UP"}));
    // Only the pointer parameter makes a declaration unsupported.
    ASSERT_EQ(table.unsupported.size(), 1u);
    EXPECT_EQ(table.unsupported[0].name, "Unknown");

    // Dereferences the search result without checking for the end, so it is used only for names
    // the check above proved present.
    auto find = [&](const std::string& name) -> const qndc::CommandOverload& {
        return *std::find_if(table.commands.begin(), table.commands.end(),
                             [&](const qndc::CommandOverload& c) { return c.name == name; });
    };
    const auto& add = find("Add");
    ASSERT_EQ(add.parameters.size(), 2u);
    EXPECT_FALSE(add.parameters[0].hasDefault);
    EXPECT_TRUE(add.parameters[1].hasDefault);
    EXPECT_EQ(add.parameters[1].name, "b");
    const auto& measure = find("Measure");
    EXPECT_EQ(measure.parameters[0].kind, qndc::ParamKind::String);
    EXPECT_EQ(measure.parameters[1].kind, qndc::ParamKind::IntegerRef);
    EXPECT_EQ(measure.parameters[2].kind, qndc::ParamKind::FloatRef);
    EXPECT_EQ(find("Name").parameters[0].kind, qndc::ParamKind::StringRef);
    EXPECT_EQ(find("Name").parameters[1].kind, qndc::ParamKind::CString);
    EXPECT_EQ(find("Name").result, qndc::ResultKind::String);
    EXPECT_EQ(find("Scale").parameters[1].kind, qndc::ParamKind::Float);
    const auto& fill = find("Fill");
    EXPECT_EQ(fill.parameters[0].element, "int32_t");
    EXPECT_EQ(fill.parameters[1].element, "double");
    EXPECT_EQ(fill.parameters[2].element, "RtString");
    // A template's RtArray<T> has no concrete element type, so its element is empty.
    EXPECT_EQ(find("Swap").parameters[0].element, "");
    EXPECT_TRUE(find("Empty").parameters.empty());
    EXPECT_TRUE(std::any_of(table.constants.begin(), table.constants.end(),
                            [](const qndc::EngineConstant& c) { return c.name == "kPi" && c.isFloat; }));
}

// Programs at the edges of the language: each one qndc accepts must compile without a
// single warning, since the C++ compiler must never be the one to report a mistake.
TEST(LanguageFrontEnd, AcceptedProgramsCompileWithoutWarnings) {
    // Each string is one program, with ':' separating statements on a line. They cover division by
    // zero, mixed-type comparison and concatenation, variable and fractional steps, nested exits,
    // DATA and READ, chained constants, nested types with arrays, and names that clash with C++
    // keywords or C library names.
    const std::vector<std::string> programs = {
        "DIM f#: f = 1: f = f / 0: f = f ^ 2: f = -f",
        "DIM a%: a = 5 MOD 2 + 7 \\ 0 - -a + (1 < 2) * 3",
        "DIM c%: c = NOT (1 < 2): c = 3 AND (1 < 2): c = (1 < 2) = (2 < 3)",
        "DIM s$: s = \"a\" + (1 < 2) + STR$(2.5) + 3: IF \"3\" = 3.5 OR s < \"b\" THEN s = \"\"",
        "SELECT CASE \"a\": CASE \"a\" TO \"c\": CASE IS < \"z\": END SELECT\nSELECT CASE 1 < 2: END SELECT",
        "DIM k%, st%: st = 2: FOR k = 1 TO 10 STEP st: NEXT: FOR q# = 0 TO 1 STEP 0.1: NEXT",
        "DO: DO: EXIT DO: LOOP: EXIT DO: LOOP\nFOR i = 1 TO 2: WHILE 1: CONTINUE FOR: WEND: NEXT",
        "FOR i = 1 TO 2\n  DO\n    IF i THEN EXIT FOR\n    DIM inner AS INTEGER = i\n    CONTINUE FOR\n  LOOP\nNEXT",
        "DATA 1, \"a\", -2.5, TRUE\nDIM v%, w$, y#, z%: READ v, w, y, z: RESTORE",
        "CONST A1 = 1, B1 = A1 + 2, C1# = B1 / 2\nCONST S1 = \"text\"\nDIM x#: x = C1 + A1 + LEN(S1 + S1)",
        "DIM x%: x = kErrorOutOfBounds * 2 + (kErrorOutOfBounds = 9)",
        "DIM x#, y#, b1#, b2#: MouseState x, y, b1, b2\nDIM s$: s = PlatformInfo(\"TIME\"): s = PlatformInfo(s)",
        "DIM a[2] AS INTEGER, b[2] AS INTEGER: CopyArray a, b: a = b\nDIM n%: n = ArraySize(a, 0) + SIZE(b)",
        "FUNCTION F(a AS INTEGER) AS FLOAT\n  DIM unused AS INTEGER\n  CONST ALSO_UNUSED = 2\nEND FUNCTION",
        "FUNCTION F(BYREF s AS STRING, a[] AS STRING, BYREF n AS FLOAT)\n  s = s + \"x\": n = SIZE(a)\nEND FUNCTION",
        "FUNCTION F() AS INTEGER\n  EXIT FUNCTION\nEND FUNCTION\nFUNCTION G() AS STRING\nEND FUNCTION",
        "TYPE U: v AS INTEGER: END TYPE\nTYPE T: u AS U: us[] AS U: grid[2, 2] AS STRING: END TYPE\n"
        "DIM t AS T: REDIM t.us[2]: t.us[0].v = t.u.v: t.grid[1, 1] = \"x\"",
        "TYPE class: new AS INTEGER: END TYPE\nDIM c AS class: c.new = 1\nDIM delete#, this%, auto%, main%, std%, RtString%",
        "CONST EOF = 2: DIM stdin$, RAND_MAX%, htobe16#, SEEK_SET%\nFUNCTION abs(x AS INTEGER) AS INTEGER\n  RETURN x\nEND FUNCTION",
        "DIM s$: s = \"tab\tand ?\?= and \\n and \xe9 and \"\"quoted\"\"\"",
        "FUNCTION OnQuit(): END FUNCTION\nFUNCTION Tick() AS INTEGER: RETURN 1: END FUNCTION\nDIM x#: x = CallByName(\"Tick\")",
        "IF 1 THEN DIM a AS INTEGER ELSE DIM b AS STRING\nDIM x AS INTEGER = 5: DIM y AS FLOAT = x",
        "DIM a%: a = -(-2) + -(-a) - -3: IF a = a OR (a AND 0) = 0 OR (a OR 3) <> 0 THEN a = 1",
        "DIM x#: x = -(-2.5) ^ -(-1): IF x = x THEN x = 0",
    };
    TempFolder folder;
    for (size_t i = 0; i < programs.size(); ++i) {
        qndc::Translation t = qndc::TranslateFile("edge.qnd", qndc::BuiltInEngineTable(), &programs[i]);
        ASSERT_TRUE(t.ok) << programs[i] << "\n" << t.diagnostics;
        std::string name = "edge" + std::to_string(i) + ".cpp";
        WriteText(folder.path() / name, t.cpp);
        // -fwrapv is passed here, unlike in the every-command check, so signed overflow in these
        // programs wraps instead of being undefined.
        Outcome compile = RunShell(Quote(QNDC_CXX) + " -std=c++20 -fwrapv -fsyntax-only -Wall -Wextra -Werror -I" +
                                       Quote((fs::path(QUENDAR_SOURCE_DIR) / "include").string()) + " " + name,
                                   folder.path());
        EXPECT_EQ(compile.status, 0) << programs[i] << "\n" << compile.err;
    }
}

// ---- the game written in the language draws exactly what the game in C++ draws

// A screenshot of the whole display once the program's window shows and its picture has
// settled (the player has fallen onto the ground and nothing moves any more): shots are
// taken until three in a row are the same, so a slow machine only takes longer.
bool Screenshot(const fs::path& program, const fs::path& shot) {
    // xdotool waits until a visible window named HopTrail_1 exists. The root window is then
    // captured every 0.25 s for at most 120 rounds, about 30 s. compare prints its count of
    // differing pixels on stderr, and the last shot is moved to shot before the program is killed.
    RunShell("(" + Quote(program.string()) + " & pid=$!; " +
                 "xdotool search --sync --onlyvisible --name HopTrail_1 >/dev/null; same=0; " +
                 "import -window root previous.png; " +
                 "for i in $(seq 1 120); do sleep 0.25; import -window root current.png; " +
                 "if [ \"$(compare -metric AE current.png previous.png null: 2>&1)\" = 0 ]; " +
                 "then same=$((same + 1)); else same=0; fi; mv current.png previous.png; " +
                 "[ $same -ge 2 ] && break; done; mv previous.png " + Quote(shot.string()) +
                 "; kill $pid; wait $pid) 2>/dev/null",
             program.parent_path());
    // The loop moves the last shot into place whether or not the picture settled, so this return
    // value reports only that a shot was taken.
    return fs::exists(shot);
}

TEST(LanguageGame, TheGameInTheLanguageDrawsWhatTheGameDraws) {
    // The media and the C++ game both come from the build tree, so the HopTrail_1 target must be
    // built before this test.
    const fs::path media = fs::path(QUENDAR_BINARY_DIR) / "game" / "Media";
    const fs::path game = fs::path(QUENDAR_BINARY_DIR) / "game" / "HopTrail_1";
    ASSERT_TRUE(fs::exists(media / "maps" / "map01.map")) << "build the target HopTrail_1 first";
    ASSERT_TRUE(fs::exists(game));
    TempFolder folder;
    fs::path program = folder.path() / "hoptrail";
    // --media must bring the media into the output folder, as the check for Media/maps/map01.map
    // below requires.
    Outcome build = RunShell(Quote(QNDC_PATH) + " build " +
                                 Quote((fs::path(QUENDAR_SOURCE_DIR) / "game" / "hoptrail.qnd").string()) +
                                 " -o " + Quote(program.string()) + " --media " + Quote(media.string()),
                             folder.path());
    ASSERT_EQ(build.status, 0) << build.err;
    EXPECT_EQ(build.err, "");
    ASSERT_TRUE(fs::exists(folder.path() / "Media" / "maps" / "map01.map"));
    ASSERT_TRUE(Screenshot(program, folder.path() / "language.png"));
    ASSERT_TRUE(Screenshot(game, folder.path() / "cpp.png"));
    Outcome compare = RunShell("compare -metric AE language.png cpp.png null:", folder.path());
    // compare writes its count of differing pixels to stderr, so "0" and nothing else means
    // identical pictures.
    EXPECT_EQ(compare.err, "0") << "pixels that differ";
}

// ---- the driver: clear words when a tool is missing

TEST(LanguageDriver, SaysWhichToolIsMissing) {
    TempFolder folder;
    WriteText(folder.path() / "tiny.qnd", "ConsoleWrite \"x\"\n");
    // CXX names the compiler the driver runs. An unknown name must give status 1 and a message
    // that names it.
    Outcome noCompiler = RunShell("CXX=no-such-compiler " + Quote(QNDC_PATH) + " build tiny.qnd", folder.path());
    EXPECT_EQ(noCompiler.status, 1);
    EXPECT_NE(noCompiler.err.find("the C++ compiler named by CXX ('no-such-compiler') was not found"), std::string::npos)
        << noCompiler.err;
    Outcome noFile = RunShell(Quote(QNDC_PATH) + " check missing.qnd", folder.path());
    EXPECT_EQ(noFile.status, 1);
    EXPECT_EQ(noFile.err, "qndc: error: cannot open 'missing.qnd': no such file\n");
    Outcome packedAlone = RunShell(Quote(QNDC_PATH) + " build tiny.qnd --packed", folder.path());
    // A wrong command line, here --packed without --media, gives status 2 and not 1.
    EXPECT_EQ(packedAlone.status, 2);
    EXPECT_NE(packedAlone.err.find("--packed needs --media DIR"), std::string::npos);
}

// ---- the driver: media packed into the program, and its own output name

TEST(LanguageDriver, PackedMediaTravelsInsideTheProgram) {
    TempFolder folder;
    fs::create_directories(folder.path() / "assets");
    // The line ends in CR LF, while the expected output ends in a bare newline, so ReadLine must
    // drop the whole line ending, CR included.
    WriteText(folder.path() / "assets" / "greeting.txt", "packed hello\r\n");
    WriteText(folder.path() / "packed.qnd",
              "DIM channel AS INTEGER, text AS STRING\n"
              "channel = GenFile\n"
              "IF OpenFile(channel, \"greeting.txt\", 1) THEN\n"
              "  ReadLine channel, text\n"
              "  ConsoleWrite text + CharacterString(10)\n"
              "ELSE\n"
              "  ConsoleWrite \"not found\" + CharacterString(10)\n"
              "END IF\n");
    fs::create_directories(folder.path() / "out");
    // --packed puts the media inside out/game, so no copy of the file may appear next to it.
    Outcome build = RunShell(Quote(QNDC_PATH) + " build packed.qnd --packed --media assets -o out/game", folder.path());
    ASSERT_EQ(build.status, 0) << build.err;
    EXPECT_FALSE(fs::exists(folder.path() / "out" / "greeting.txt"));
    // Run from the test folder, whose top level has no greeting.txt.
    Outcome run = RunShell("timeout 60 ./out/game", folder.path());
    EXPECT_EQ(run.out, "packed hello\n");
}

}  // namespace
