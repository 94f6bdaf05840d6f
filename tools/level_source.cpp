/*
 * Reads a level's text grid into a Level, collecting @unreachable directives along the way, and
 * turns a loaded Level into the game's map file bytes. ReadLevel checks the path and the file
 * size, then hands the open stream to ReadLevelFrom. ReadLevelFrom walks the lines: ";" lines are
 * skipped, "@" lines go to ReadDirective, and every other line fills the next grid row. The
 * CellKinds table is the one lookup shared by parsing, Solid, KindOf and MapFileBytes. A symbol
 * not in it is reported and stored as '.'.
 */
#include "level_source.h"

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

const std::vector<CellKind>& CellKinds() {
    // Each entry is symbol, solid flag, tile number and name. 'G' and 'g' share tile 3 and differ
    // only in solidity, as do 'B' and 'b'. The function-local static is built once, on the first
    // call.
    static const std::vector<CellKind> kinds = {
        {'.', 0, 0, "empty"},
        {'#', 1, 1, "ground"},
        {'B', 1, 2, "brick"},
        {'G', 1, 3, "grass on ground"},
        {'b', 0, 2, "brick scenery"},
        {'g', 0, 3, "grass scenery"},
        {'|', 1, 0, "invisible wall"},
    };
    return kinds;
}

namespace {

// A linear search over the table that returns nullptr for any unlisted symbol, which is how
// ReadLevelFrom detects a bad cell.
const CellKind* FindKind(char symbol) {
    for (const CellKind& kind : CellKinds())
        if (kind.symbol == symbol) return &kind;
    return nullptr;
}

// "@unreachable platform C R" or "@unreachable column C".
bool ReadDirective(const std::string& text, int lineNumber, Level& level, std::string& problem) {
    // substr(1) drops the '@' and the rest is split on whitespace, so "@unreachable platform 3 5"
    // gives verb "unreachable", what "platform", then 3 and 5.
    std::istringstream words(text.substr(1));
    std::string verb, what;
    words >> verb >> what;
    if (verb != "unreachable") {
        problem = "unknown directive '@" + verb + "' (use @unreachable)";
        return false;
    }
    // Row stays -1 for a column mark, which is how Level::Mark tells a screen column from a
    // platform cell.
    Level::Mark mark{lineNumber, -1, -1};
    if (what == "platform") {
        // Extraction fails on a missing or non-numeric value, and the bounds keep column in 0..31
        // and row in 0..23, so "platform 32 0" is rejected.
        if (!(words >> mark.column >> mark.row) || mark.column < 0 || mark.column >= kLevelColumns || mark.row < 0 ||
            mark.row >= kLevelRows) {
            problem = "@unreachable platform needs a cell: COLUMN 0-31 and ROW 0-23";
            return false;
        }
    } else if (what == "column") {
        if (!(words >> mark.column) || mark.column < 0 || mark.column >= kLevelColumns) {
            problem = "@unreachable column needs a COLUMN 0-31";
            return false;
        }
    } else {
        problem = "@unreachable takes 'platform COLUMN ROW' or 'column COLUMN'";
        return false;
    }
    std::string rest;
    // A leftover word fails the whole directive, so a mark is appended only when every check
    // passed.
    if (words >> rest) {
        problem = "unexpected '" + rest + "' after the directive";
        return false;
    }
    level.unreachable.push_back(mark);
    return true;
}

}  // namespace

// symbols is indexed [row][column], the reverse of the argument order.
bool Level::Solid(int column, int row) const { return FindKind(symbols[row][column])->solid != 0; }

const CellKind& KindOf(const Level& level, int column, int row) { return *FindKind(level.symbols[row][column]); }

bool ReadLevel(const std::string& path, Level& level, std::ostream& errors) {
    // Resetting first means a failed read never leaves an earlier level's data in the caller's
    // object.
    level = Level{};
    level.path = path;
    std::error_code error;
    std::ifstream in;
    // Only a regular file is opened; a directory or a missing path leaves in closed and falls to
    // the error below.
    if (std::filesystem::is_regular_file(path, error)) in.open(path, std::ios::binary);
    if (!in.is_open()) {
        errors << "mapc: cannot read " << path << "\n";
        return false;
    }
    // A level is a few kilobytes; anything far larger is not one, and is not read.
    constexpr uintmax_t kMaxSourceBytes = 1 << 20;
    // 1 << 20 is 1048576 bytes; on a failed size query error is set and the read is refused.
    uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxSourceBytes) {
        errors << path << ": " << size << " bytes, more than a level's source can be (1 MiB)\n";
        return false;
    }
    return ReadLevelFrom(in, path, level, errors);
}

bool ReadLevelFrom(std::istream& in, const std::string& path, Level& level, std::ostream& errors) {
    level = Level{};
    level.path = path;
    std::string line;
    int lineNumber = 0, rows = 0, faults = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        // Dropping a trailing carriage return lets files with CRLF line ends give 32-character
        // rows.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Comment and directive lines are handled before the row checks, so they may appear
        // anywhere, even after row 23, and never count as rows.
        if (!line.empty() && line[0] == ';') continue;
        if (!line.empty() && line[0] == '@') {
            std::string problem;
            if (!ReadDirective(line, lineNumber, level, problem)) {
                errors << path << ":" << lineNumber << ": " << problem << "\n";
                ++faults;
            }
            continue;
        }
        // After 24 rows, blank lines are allowed; the first non-blank line is a fault and stops
        // reading.
        if (rows == kLevelRows) {
            if (line.empty()) continue;
            errors << path << ":" << lineNumber << ": more than " << kLevelRows << " rows\n";
            ++faults;
            break;
        }
        // A wrong width is reported but the row is still filled: a short line is padded with '.'
        // and extra characters are ignored. A blank line before the 24th row lands here as a row
        // of 0 cells.
        if (static_cast<int>(line.size()) != kLevelColumns) {
            errors << path << ":" << lineNumber << ": row " << rows << " has " << line.size() << " cells, "
                   << kLevelColumns << " expected\n";
            ++faults;
        }
        for (int column = 0; column < kLevelColumns; ++column) {
            char symbol = column < static_cast<int>(line.size()) ? line[column] : '.';
            if (FindKind(symbol) == nullptr) {
                errors << path << ":" << lineNumber << ":" << column + 1 << ": unknown cell '" << symbol
                       << "' (use . # B G b g |)\n";
                ++faults;
                symbol = '.';
            }
            level.symbols[rows][column] = symbol;
        }
        level.rowLines[rows] = lineNumber;
        ++rows;
    }
    // The short-file message is given only when nothing else failed, so a file with other faults
    // is not also reported for its row count.
    if (rows != kLevelRows && faults == 0) {
        errors << path << ": " << rows << " rows, " << kLevelRows << " expected\n";
        ++faults;
    }
    return faults == 0;
}

std::vector<uint8_t> MapFileBytes(const Level& level) {
    std::vector<uint8_t> bytes;
    // Each cell takes 5 bytes, so the whole map is 24 * 32 * 5 = 3840 bytes.
    bytes.reserve(kLevelRows * kLevelColumns * 5);
    for (int row = 0; row < kLevelRows; ++row)
        for (int column = 0; column < kLevelColumns; ++column) {
            const CellKind& kind = KindOf(level, column, row);
            bytes.push_back(static_cast<uint8_t>(kind.solid));
            // The tile goes out lowest byte first, so tile 3 gives 03 00 00 00 after the solid
            // byte.
            for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(kind.tile >> shift));
        }
    return bytes;
}
