// The reference generator on small headers: which comment describes which command,
// what is left out, and the error numbers it finds. Each case writes a family header
// and the umbrella header into a folder of its own and runs the real tool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Each entry is matched with find, so it can be part of a line. A trailing "\n" on an entry pins
// the line's end: "- `Reset()`\n" shows that `Reset()` got no description at all.
struct ReferenceCase {
    const char* name;
    const char* header;
    std::vector<std::string> present;  // lines (or parts of lines) the reference must hold
    std::vector<std::string> absent;   // text it must not hold
};

// A case's place in this array names its subfolder, and the check test reuses the first case, so
// that case has to stay a plain, valid header.
const ReferenceCase kCases[] = {
    {"a comment at the end of the line describes that declaration alone",
     "// Things: a family.\n#pragma once\n\nint32_t Count();  // how many\nvoid Reset();\n",
     {"- `Count()` how many", "- `Reset()`\n"},
     {"- `Reset()` how many"}},
    {"a block above describes the declarations that follow it",
     "// Things: a family.\n#pragma once\n\n// Size of the screen in pixels.\nint32_t Width();\nint32_t Height();\n",
     {"- `Width()` Size of the screen in pixels.", "- `Height()` Size of the screen in pixels."},
     {"*Size of the screen in pixels.*"}},
    {"a block over more than two declarations is a heading",
     "// Things: a family.\n#pragma once\n\n// Math.\ndouble A(double x);\ndouble B(double x);\ndouble C(double x);\n",
     {"*Math.*", "- `A(x)`\n", "- `C(x)`\n"},
     {"- `A(x)` Math."}},
    {"a block above a declaration with its own comment is a heading",
     "// Things: a family.\n#pragma once\n\n// Channels.\nint32_t GenFile();  // lowest free channel\n",
     {"*Channels.*", "- `GenFile()` lowest free channel"},
     {"Channels. lowest"}},
    {"overloads gather under one entry with every signature",
     "// Things: a family.\n#pragma once\n\nvoid Put(int32_t line);  // by number\nvoid Put(double line);\n",
     {"`void Put(int32_t line)`", "`void Put(double line)`", "- `Put(line)` by number"},
     {}},
    {"operators, namespaces and class members are not commands",
     "// Things: a family.\n#pragma once\n\nnamespace detail {\nvoid Hidden();\n}\nclass Text {\npublic:\n  void Member();\n};\n"
     "bool operator==(const Text& a, const Text& b);\nvoid Shown();  // shown\n",
     {"- `Shown()` shown", "- **Text**"},
     {"Hidden", "Member", "operator"}},
    {"error numbers are gathered from the description and from the family's rules",
     "// Things: a family. A bad number ends the program with error 9.\n#pragma once\n\n"
     "void Load(int32_t n);  // on failure errors 3 and 7\n",
     {"*Error numbers: 3, 7.*", "*Error numbers of the family's rules above: 9.*"},
     {}},
    {"a run of constants is one entry",
     "// Things: a family.\n#pragma once\n\n// Key numbers.\ninline constexpr int32_t KEY_A = 30;\ninline constexpr int32_t KEY_B = 48;\n",
     {"`KEY_A = 30`, `KEY_B = 48`"},
     {"- `KEY_A"}},
};

// Lays out the umbrella header quendar.h, which includes quendar/things.h, and then the family
// header itself. It then runs the tool with the folder and an output path and returns whatever the
// tool wrote. The result is empty if no output file appeared.
std::string WriteReference(const ReferenceCase& c, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "quendar");
    std::ofstream(folder / "quendar.h") << "#include \"quendar/things.h\"\n";
    std::ofstream(folder / "quendar" / "things.h") << c.header;
    std::string output = (folder / "commands.md").string();
    std::string command = std::string(QUENDAR_MAKE_REFERENCE) + " " + folder.string() + " " + output;
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value. A
    // failed run then also shows up as missing text in the callers' checks.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(output);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(MakeReference, DescribesEachDeclarationByTheCommentsAroundIt) {
    // The process id in the folder name keeps runs at the same time from writing into each other's
    // headers.
    const std::filesystem::path root = std::filesystem::temp_directory_path() / ("make_reference_" + std::to_string(getpid()));
    int index = 0;
    for (const ReferenceCase& c : kCases) {
        // A folder per case means no header from an earlier case can end up in a later case's
        // reference.
        std::string text = WriteReference(c, root / std::to_string(index++));
        for (const std::string& part : c.present) EXPECT_NE(text.find(part), std::string::npos) << c.name << ": no \"" << part << "\" in\n" << text;
        for (const std::string& part : c.absent) EXPECT_EQ(text.find(part), std::string::npos) << c.name << ": \"" << part << "\" in\n" << text;
    }
    // Every check above is an EXPECT, so this cleanup is reached even when cases fail.
    std::filesystem::remove_all(root);
}

TEST(MakeReference, CheckFailsOnlyWhenTheReferenceIsOutOfDate) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("make_reference_check_" + std::to_string(getpid()));
    // Writes both headers and a first reference, which the check mode then compares against.
    WriteReference(kCases[0], folder);
    const std::string check = std::string(QUENDAR_MAKE_REFERENCE) + " --check " + folder.string() + " " + (folder / "commands.md").string();
    // Standard error is dropped; only the exit status tells whether the reference was judged
    // current.
    EXPECT_EQ(std::system((check + " 2>/dev/null").c_str()), 0) << "just written";
    // Appending a new declaration makes the header disagree with the reference written before.
    std::ofstream(folder / "quendar" / "things.h", std::ios::app) << "void Added();  // new\n";
    EXPECT_NE(std::system((check + " 2>/dev/null").c_str()), 0) << "a header changed since";
    std::filesystem::remove_all(folder);
}

}  // namespace
