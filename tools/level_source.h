// A level's text source: 24 rows of 32 characters, one per 20 x 20 pixel cell.
//
// Lines starting with ";" are comments. Lines starting with "@" are directives for the
// reachability check:
//   @unreachable platform COLUMN ROW   the platform top through cell (COLUMN, ROW) is
//                                      out of the runner's reach on purpose
//   @unreachable column COLUMN         so is the screen column COLUMN, with its platform
//                                      tops; the edges the runner must be able to reach
//                                      are then the outermost columns not so marked
// Columns and rows count from 0, as the game counts cells.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <istream>
#include <string>
#include <vector>

constexpr int kLevelColumns = 32;
constexpr int kLevelRows = 24;

struct CellKind {
    char symbol;
    int8_t solid;
    int32_t tile;  // 0 none, 1..3 the tile pictures t1..t3
    const char* name;
};

struct Level {
    std::string path;
    char symbols[kLevelRows][kLevelColumns] = {};
    int rowLines[kLevelRows] = {};  // the source line of each row
    struct Mark {
        int line;
        int column;  // a screen column, or the platform's cell column
        int row;     // the platform's cell row; -1 marks a screen column
    };
    std::vector<Mark> unreachable;

    bool Solid(int column, int row) const;
};

const std::vector<CellKind>& CellKinds();
const CellKind& KindOf(const Level& level, int column, int row);

// Reads and validates a source; every fault goes to errors as "path:line[:column]: ..."
// and the result is false when there was any.
bool ReadLevel(const std::string& path, Level& level, std::ostream& errors);
// The same from a stream already open (path names it in the messages).
bool ReadLevelFrom(std::istream& in, const std::string& path, Level& level, std::ostream& errors);

// The game's map file: 768 records of 5 bytes, row by row, each a signed solid byte and
// a 32-bit little-endian tile number.
std::vector<uint8_t> MapFileBytes(const Level& level);
