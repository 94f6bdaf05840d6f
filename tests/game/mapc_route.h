// Runs the map compiler as the build does, and reads the routes it prints: lines of
// "FRAMES KEYS -> X Y" runs, grouped into moves by "move" lines.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

struct MapcOutcome {
    int status;
    std::string output;  // standard output and error together
};

inline MapcOutcome Mapc(const std::string& arguments) {
    std::string command = std::string(QUENDAR_MAPC) + " " + arguments + " 2>&1";
    MapcOutcome outcome{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return outcome;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.output.append(buffer, n);
    int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

struct RouteRun {
    int frames = 0;
    bool right = false, left = false, jump = false;
    int x = 0, y = 0;  // where the runner is after the run
};

struct PrintedRoute {
    int frames = 0;  // as the first line says
    std::vector<std::vector<RouteRun>> moves;
};

inline PrintedRoute ParseRoute(const std::string& text) {
    PrintedRoute route;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    size_t colon = line.rfind(": ");
    if (line.rfind("route to cell", 0) == 0 && colon != std::string::npos)
        route.frames = std::stoi(line.substr(colon + 2));
    route.moves.emplace_back();
    while (std::getline(lines, line)) {
        if (line == "move") {
            if (!route.moves.back().empty()) route.moves.emplace_back();
            continue;
        }
        std::istringstream words(line);
        RouteRun run;
        std::string word;
        words >> run.frames;
        while (words >> word && word != "->") {
            run.right = run.right || word == "right";
            run.left = run.left || word == "left";
            run.jump = run.jump || word == "jump";
        }
        words >> run.x >> run.y;
        route.moves.back().push_back(run);
    }
    return route;
}
