// The main of every benchmark program; being part of the program, it keeps the
// engine's own process entry out of the link.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
