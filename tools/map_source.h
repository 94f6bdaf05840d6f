// The map compiler's reader: a level's text grid into the game's map records.
//
// The source has 24 rows of 32 characters, one per cell; lines starting with ";" are
// comments. The map file holds 768 records of 5 bytes, row by row: a signed solid byte
// and a 32-bit little-endian tile number (0 none, 1..3 the tile pictures t1..t3).
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

// Reads the source and appends its records; every fault is reported on errors as
// "sourceName:line: ..." and counted. The records are complete only when the answer is 0.
int CompileMapSource(std::istream& in, const std::string& sourceName, std::vector<uint8_t>& records,
                     std::ostream& errors);
