// qndc's speed: translating a generated 20,000-line program (lines per second), and the
// wall time of `qndc build` of a small program with a cold and a warm cache.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "compiler/engine_table.h"
#include "compiler/translate.h"

namespace {

namespace fs = std::filesystem;

// A program of about `lines` lines in the shape games have: records, arrays, functions
// with loops and branches, string joins and engine commands.
std::string MakeProgram(int lines) {
    std::string text =
        "TYPE Thing\n  x AS INTEGER\n  y AS FLOAT\n  name AS STRING\n  cells[4] AS INTEGER\nEND TYPE\n"
        "DIM things[100] AS Thing\nDIM total AS INTEGER\n";
    int count = 0, n = 0;
    while (count < lines) {
        std::string f = "Work" + std::to_string(n++);
        text += "FUNCTION " + f + "(t AS Thing, limit AS INTEGER) AS INTEGER\n"
                "  DIM sum AS INTEGER\n"
                "  FOR i = 0 TO limit - 1\n"
                "    IF i MOD 3 = 0 THEN\n"
                "      sum = sum + t.cells[i MOD 4] * 2\n"
                "    ELSEIF i > 10 AND t.y < 2.5 THEN\n"
                "      sum = sum - i \\ 2\n"
                "    ELSE\n"
                "      t.name = \"step \" + i\n"
                "    END IF\n"
                "  NEXT\n"
                "  SELECT CASE sum\n"
                "    CASE 0 TO 10: sum = sum + 1\n"
                "    CASE IS > 100: DrawSprite 0, t.x, t.y\n"
                "    CASE ELSE: sum = sum * 2\n"
                "  END SELECT\n"
                "  WHILE sum > 1000\n"
                "    sum = sum \\ 2\n"
                "  WEND\n"
                "  RETURN sum + things[limit MOD 100].x\n"
                "END FUNCTION\n"
                "total = total + " + f + "(things[0], 20)\n";
        count = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
    return text;
}

void TranslateProgram(benchmark::State& state) {
    const int lines = static_cast<int>(state.range(0));
    std::string program = MakeProgram(lines);
    int actual = 0;
    for (char c : program) actual += c == '\n';
    const qndc::EngineTable& engine = qndc::BuiltInEngineTable();
    for (auto _ : state) {
        qndc::Translation t = qndc::TranslateFile("bench.qnd", engine, &program);
        if (!t.ok) {
            state.SkipWithError(t.diagnostics.c_str());
            break;
        }
        benchmark::DoNotOptimize(t.cpp.data());
    }
    state.counters["lines"] = actual;
    state.counters["lines_per_second"] =
        benchmark::Counter(static_cast<double>(actual) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(TranslateProgram)->Arg(20000)->Unit(benchmark::kMillisecond);

// `qndc build` of a small program as a user runs it. Cold: a fresh cache, so the engine
// header is precompiled first; warm: the cache of an earlier build.
void BuildSmallProgram(benchmark::State& state) {
    const bool cold = state.range(0) == 0;
    fs::path folder = fs::temp_directory_path() / ("qndc_bench_" + std::to_string(getpid()));
    fs::create_directories(folder);
    {
        std::ofstream out(folder / "small.qnd");
        out << "DIM frame AS INTEGER\n"
               "FOR frame = 1 TO 3\n"
               "  ClearScreen frame * 40\n"
               "  Print \"frame \" + frame, 10, 10\n"
               "  ShowScreen\n"
               "NEXT\n";
    }
    std::string cache = (folder / "cache").string();
    std::string command = "cd '" + folder.string() + "' && XDG_CACHE_HOME='" + cache + "' '" + QNDC_PATH +
                          "' build small.qnd >/dev/null 2>&1";
    if (!cold && std::system(command.c_str()) != 0) state.SkipWithError("qndc build failed");
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            fs::remove_all(cache);
            state.ResumeTiming();
        }
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("qndc build failed");
            break;
        }
    }
    fs::remove_all(folder);
}
BENCHMARK(BuildSmallProgram)->Arg(0)->Arg(1)->ArgNames({"warm"})->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
