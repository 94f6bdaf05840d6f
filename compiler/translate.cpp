/*
 * Turns one source file into generated C++. The main file is read from disk unless its text is
 * given. It is parsed with a loader that resolves each INCLUDE name against the including file's
 * folder and refuses a file already taken. The tree is then checked against the engine table
 * unless the diagnostics already hold too many. Code is generated only when no errors were
 * counted, and the formatted diagnostics and counts are returned either way.
 */
#include "compiler/translate.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "compiler/checker.h"
#include "compiler/generator.h"
#include "compiler/parser.h"

namespace qndc {

namespace {

// A source file larger than this is refused rather than read into memory.
constexpr std::uintmax_t kMaxSourceBytes = 64u * 1024u * 1024u;

bool ReadSource(const std::string& path, std::string& text, std::string& error) {
    std::error_code code;
    if (!std::filesystem::is_regular_file(path, code)) {
        error = "cannot open '" + path + "': no such file";
        return false;
    }
    // If file_size fails it returns the largest value, so such a file is refused here as too
    // large.
    if (std::filesystem::file_size(path, code) > kMaxSourceBytes) {
        error = "'" + path + "' is larger than 64 MB";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open '" + path + "'";
        return false;
    }
    std::ostringstream buffer;
    // The whole file is read in binary mode, so line endings reach the parser as written.
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

std::string ProgramName(const std::string& path) {
    return std::filesystem::path(path).stem().string();
}

}  // namespace

Translation TranslateFile(const std::string& path, const EngineTable& engine, const std::string* given) {
    Translation result;
    SourceSet sources;
    Diagnostics diagnostics;
    std::string text, error;
    if (given) {
        text = *given;
    } else if (!ReadSource(path, text, error)) {
        result.diagnostics = "qndc: error: " + error + "\n";
        result.errorCount = 1;
        return result;
    }
    int main = sources.Add(path, std::move(text));
    std::set<std::string> seen;
    {
        std::error_code code;
        // The main file is recorded by its canonical path, so an INCLUDE that leads back to it,
        // however spelled, is refused.
        seen.insert(std::filesystem::weakly_canonical(path, code).string());
    }
    IncludeLoader loader = [&](int including, const std::string& name, std::string& message) -> int {
        std::filesystem::path base = std::filesystem::path(sources.File(including).path).parent_path();
        std::string written = name;
        std::replace(written.begin(), written.end(), '\\', '/');  // programs may write either slash
        std::filesystem::path full =
            std::filesystem::path(written).is_absolute() ? std::filesystem::path(written) : base / written;
        std::error_code code;
        std::string canonical = std::filesystem::weakly_canonical(full, code).string();
        // This returns -1 without setting message, so a repeated or circular INCLUDE carries no
        // read error.
        if (seen.count(canonical)) return -1;  // each file is taken once
        std::string content, readError;
        if (!ReadSource(full.string(), content, readError)) {
            message = "INCLUDE: " + readError;
            return -1;
        }
        // A path is marked seen only after a successful read, so a later INCLUDE of a missing file
        // fails again with its message.
        seen.insert(canonical);
        // The stored path is normalised, e.g. "lib/../src/a.q" becomes "src/a.q", and that is the
        // base for its own includes.
        return sources.Add(full.lexically_normal().string(), std::move(content));
    };
    Program program;
    ParseFile(sources, main, diagnostics, program, loader);
    CheckedProgram checked;
    if (!diagnostics.TooMany()) checked = Check(program, engine, diagnostics);
    result.errorCount = diagnostics.ErrorCount();
    for (const Diagnostic& d : diagnostics.All())
        if (d.severity == Severity::Warning) ++result.warningCount;
    result.diagnostics = diagnostics.Format(sources);
    if (result.errorCount > 0) return result;
    GeneratorOptions options;
    // The name comes from the path's stem even when text is given, e.g. "src/game.q" gives "game".
    options.programName = ProgramName(path);
    result.cpp = Generate(program, checked, engine, sources, options);
    result.ok = true;
    return result;
}

}  // namespace qndc
