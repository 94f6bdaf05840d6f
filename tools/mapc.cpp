// mapc: compiles a level's text grid into the game's map file (tools/map_source.h).
//
//   mapc SOURCE.txt OUTPUT.map
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/map_source.h"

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
    // CompileMapSource prints each fault to stderr itself. Any count above zero exits with 1
    // before the output is opened, so a bad source leaves an existing map untouched.
    int errors = CompileMapSource(in, argv[1], records, std::cerr);
    if (errors != 0) return 1;
    // trunc replaces any earlier map; a failed open also leaves the stream false and is reported
    // below.
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(records.data()), static_cast<std::streamsize>(records.size()));
    if (!out) {
        std::cerr << "mapc: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
