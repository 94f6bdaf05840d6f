// Source files and diagnostics shared by every stage of the compiler.
//
// A position names a file by its index in the SourceSet, a line (from 1) and a column
// (from 1, counted in bytes). Every diagnostic is printed as
// "file:line:column: error: message", then the source line and a caret under the column.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qndc {

struct Position {
    int file = 0;
    int line = 0;
    int column = 0;
};

struct SourceFile {
    std::string path;                // as given or as found through INCLUDE
    std::string text;
    std::vector<size_t> lineStarts;  // byte offset of each line's first byte
};

class SourceSet {
public:
    // Adds a file and returns its index; the lines are indexed for diagnostics.
    int Add(std::string path, std::string text);
    const SourceFile& File(int index) const { return files_[static_cast<size_t>(index)]; }
    int Count() const { return static_cast<int>(files_.size()); }
    std::string LineText(int file, int line) const;

private:
    std::vector<SourceFile> files_;
};

enum class Severity { Error, Warning, Note };

struct Diagnostic {
    Severity severity = Severity::Error;
    Position position;
    std::string message;
};

class Diagnostics {
public:
    static constexpr int kErrorLimit = 50;

    void Error(Position position, std::string message);
    void Warning(Position position, std::string message);
    void Note(Position position, std::string message);

    int ErrorCount() const { return errorCount_; }
    bool TooMany() const { return errorCount_ >= kErrorLimit; }
    const std::vector<Diagnostic>& All() const { return items_; }

    // Every diagnostic in the order found, with its source line and caret.
    std::string Format(const SourceSet& sources) const;

private:
    std::vector<Diagnostic> items_;
    int errorCount_ = 0;
};

// The closest of the candidates to name (case ignored), or "" when none is close.
std::string ClosestName(const std::string& name, const std::vector<std::string>& candidates);

std::string Lower(const std::string& text);

}  // namespace qndc
