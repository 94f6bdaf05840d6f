// mapc: compiles a level's text grid into the game's map file, and checks that the
// runner can cross it.
//
//   mapc SOURCE.txt OUTPUT.map
//   mapc --check SOURCE.txt [OUTPUT.map]
//   mapc --check SOURCE.txt --route COLUMN ROW [--from X Y] [--slack FRAMES]
//
// The source format is described in level_source.h. --check searches every state the
// runner can reach with the game's own rules and reports, as SOURCE:LINE:COLUMN, solid
// start cells, screen columns and platform tops out of reach, ways out of the grid and
// traps; the map file is written only when nothing is reported. --route prints keys,
// frame by frame in runs, that take the runner from the game's start (or from rest at
// pixel X, Y) until its box overlaps the cell; with --slack the route is made of moves
// from rest to rest that still work with every key up to FRAMES frames early or late.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "level_source.h"
#include "reach_check.h"

namespace {

int Usage() {
    std::cerr << "usage: mapc SOURCE.txt OUTPUT.map\n"
                 "       mapc --check SOURCE.txt [OUTPUT.map]\n"
                 "       mapc --check SOURCE.txt --route COLUMN ROW [--from X Y] [--slack FRAMES]\n";
    return 2;
}

bool ReadNumber(const char* text, int low, int high, int& value) {
    char* end = nullptr;
    long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || number < low || number > high) return false;
    value = static_cast<int>(number);
    return true;
}

bool WriteMap(const Level& level, const std::string& path) {
    std::vector<uint8_t> bytes = MapFileBytes(level);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::cerr << "mapc: cannot write " << path << "\n";
        return false;
    }
    return true;
}

void PrintRoute(const Route& route, int column, int row, const RunnerBody& start) {
    int runs = 0;
    for (const auto& hop : route.hops) runs += static_cast<int>(hop.size());
    std::cout << "route to cell (" << column << ", " << row << ") from x " << start.x << ", y " << start.y << ": "
              << route.Frames() << " frames, " << route.hops.size() << (route.hops.size() == 1 ? " move" : " moves")
              << "\n";
    for (const auto& hop : route.hops) {
        if (route.hops.size() > 1) std::cout << "move\n";
        for (const Run& run : hop)
            std::cout << "  " << run.frames << " " << KeysName(run.keys) << " -> " << run.x << " " << run.y << "\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0].rfind("--", 0) != 0) {
        Level level;
        if (!ReadLevel(args[0], level, std::cerr)) return 1;
        return WriteMap(level, args[1]) ? 0 : 1;
    }
    if (args.empty() || args[0] != "--check" || args.size() < 2) return Usage();

    std::string source = args[1], output;
    std::optional<std::pair<int, int>> target;
    RunnerBody start;
    int slack = -1;
    for (size_t i = 2; i < args.size(); ++i) {
        auto number = [&](int low, int high, int& value) {
            return i + 1 < args.size() && ReadNumber(args[++i].c_str(), low, high, value);
        };
        int a = 0, b = 0;
        if (args[i] == "--route") {
            if (!number(0, kLevelColumns - 1, a) || !number(0, kLevelRows - 1, b)) {
                std::cerr << "mapc: --route needs a cell: COLUMN 0-31 and ROW 0-23\n";
                return 2;
            }
            target = {a, b};
        } else if (args[i] == "--from") {
            if (!number(-20, 20 * kLevelColumns, a) || !number(-20, 20 * kLevelRows, b)) {
                std::cerr << "mapc: --from needs a pixel position X Y inside the screen\n";
                return 2;
            }
            start = RestingAt(a, b);
        } else if (args[i] == "--slack") {
            if (!number(0, 5, slack)) {
                std::cerr << "mapc: --slack needs a number of frames from 0 to 5\n";
                return 2;
            }
        } else if (output.empty() && args[i].rfind("--", 0) != 0) {
            output = args[i];
        } else {
            return Usage();
        }
    }
    if (!target && (slack >= 0 || start.dy != 0)) {
        std::cerr << "mapc: --from and --slack go with --route\n";
        return 2;
    }
    if (target && !output.empty()) return Usage();

    Level level;
    if (!ReadLevel(source, level, std::cerr)) return 1;

    if (target) {
        Route route;
        bool found = slack >= 0 ? FindSteadyRoute(level, start, target->first, target->second, slack, route)
                                : FindShortestRoute(level, start, target->first, target->second, route);
        if (!found) {
            std::cerr << "mapc: no " << (slack >= 0 ? "steady " : "") << "route reaches cell (" << target->first << ", "
                      << target->second << ")\n";
            return 1;
        }
        PrintRoute(route, target->first, target->second, start);
        return 0;
    }

    CheckResult result = CheckLevel(level, start);
    for (const Finding& finding : result.findings)
        if (!finding.excused)
            std::cerr << source << ":" << finding.line << ":" << finding.column << ": " << finding.message << "\n";
    if (!result.Passed()) {
        std::cerr << "mapc: " << source << " cannot be crossed as it is (" << result.states << " runner states, "
                  << result.trappedStates << " of them traps)\n";
        return 1;
    }
    return output.empty() || WriteMap(level, output) ? 0 : 1;
}
