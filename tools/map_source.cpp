/*
 * Compiles a level's text grid into map records in one pass, without building a Level. Each
 * accepted source row becomes 32 five-byte records, appended to the caller's vector as the row is
 * read. The kKinds table gives each symbol its solid flag and tile number. CompileMapSource counts
 * faults but still emits 32 records for every row it reads, so the vector is filled even when the
 * count is non-zero.
 */
#include "tools/map_source.h"

namespace {

constexpr int kColumns = 32;
constexpr int kRows = 24;

struct CellKind {
    char symbol;
    int8_t solid;
    int32_t tile;
};

const CellKind kKinds[] = {
    {'.', 0, 0},  // empty
    {'#', 1, 1},  // ground
    {'B', 1, 2},  // brick
    {'G', 1, 3},  // grass on ground
    {'b', 0, 2},  // brick scenery
    {'g', 0, 3},  // grass scenery
    {'|', 1, 0},  // invisible wall
};

const CellKind* KindOf(char symbol) {
    for (const CellKind& kind : kKinds)
        if (kind.symbol == symbol) return &kind;
    return nullptr;
}

}  // namespace

// Records are appended, so bytes already in the vector stay in front of the new ones.
int CompileMapSource(std::istream& in, const std::string& sourceName, std::vector<uint8_t>& records,
                     std::ostream& errors) {
    std::string line;
    int lineNumber = 0, rows = 0, faults = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == ';') continue;
        // After 24 rows, blank lines pass; the first other line is counted as a fault and ends the
        // read.
        if (rows == kRows) {
            if (line.empty()) continue;
            errors << sourceName << ":" << lineNumber << ": more than " << kRows << " rows\n";
            ++faults;
            break;
        }
        if (static_cast<int>(line.size()) != kColumns) {
            errors << sourceName << ":" << lineNumber << ": row " << rows << " has " << line.size()
                   << " cells, " << kColumns << " expected\n";
            ++faults;
        }
        for (int column = 0; column < kColumns; ++column) {
            char symbol = column < static_cast<int>(line.size()) ? line[column] : '.';
            const CellKind* kind = KindOf(symbol);
            if (kind == nullptr) {
                errors << sourceName << ":" << lineNumber << ":" << column + 1 << ": unknown cell '" << symbol
                          << "' (use . # B G b g |)\n";
                ++faults;
                // An unknown symbol is written as the empty cell, so its row still yields 32
                // records.
                kind = &kKinds[0];
            }
            records.push_back(static_cast<uint8_t>(kind->solid));
            for (int shift = 0; shift < 32; shift += 8) records.push_back(static_cast<uint8_t>(kind->tile >> shift));
        }
        ++rows;
    }
    if (rows != kRows && faults == 0) {
        errors << sourceName << ": " << rows << " rows, " << kRows << " expected\n";
        ++faults;
    }
    return faults;
}
