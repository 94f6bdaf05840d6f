// mapc: compiles a level's text grid into the game's map file.
//
//   mapc SOURCE.txt OUTPUT.map
//
// The source has 24 rows of 32 characters, one per cell; lines starting with ";" are
// comments. The map file holds 768 records of 5 bytes, row by row: a signed solid byte
// and a 32-bit little-endian tile number (0 none, 1..3 the tile pictures t1..t3).
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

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

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: mapc SOURCE.txt OUTPUT.map\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "mapc: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::vector<uint8_t> records;
    std::string line;
    int lineNumber = 0, rows = 0, errors = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == ';') continue;
        if (rows == kRows) {
            if (line.empty()) continue;
            std::cerr << argv[1] << ":" << lineNumber << ": more than " << kRows << " rows\n";
            ++errors;
            break;
        }
        if (static_cast<int>(line.size()) != kColumns) {
            std::cerr << argv[1] << ":" << lineNumber << ": row " << rows << " has " << line.size()
                      << " cells, " << kColumns << " expected\n";
            ++errors;
        }
        for (int column = 0; column < kColumns; ++column) {
            char symbol = column < static_cast<int>(line.size()) ? line[column] : '.';
            const CellKind* kind = KindOf(symbol);
            if (kind == nullptr) {
                std::cerr << argv[1] << ":" << lineNumber << ":" << column + 1 << ": unknown cell '" << symbol
                          << "' (use . # B G b g |)\n";
                ++errors;
                kind = &kKinds[0];
            }
            records.push_back(static_cast<uint8_t>(kind->solid));
            for (int shift = 0; shift < 32; shift += 8) records.push_back(static_cast<uint8_t>(kind->tile >> shift));
        }
        ++rows;
    }
    if (rows != kRows && errors == 0) {
        std::cerr << argv[1] << ": " << rows << " rows, " << kRows << " expected\n";
        ++errors;
    }
    if (errors != 0) return 1;
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(records.data()), static_cast<std::streamsize>(records.size()));
    if (!out) {
        std::cerr << "mapc: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
