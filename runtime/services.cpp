/*
 * Implements the services a compiled program calls: clock and frame timing, the command line and
 * shell commands, math in degrees and guarded remainders, random numbers, number formatting, DATA
 * reads, calls by name, debug output, assertions and the console. Their shared state sits in one
 * file-local ServiceState. The clock base, DATA position and function table stay unset until the
 * first clock read, RestoreData or SetFunctionTable. Failures that cannot go on, such as reading
 * past the DATA list or a failed assertion, go to RaiseRuntimeError, which ends the program.
 */
#include "quendar/services.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/clock.h"
#include "platform/process.h"
#include "quendar/runtime_errors.h"
#include "runtime/isaac.h"

// Read by GetTimeSinceStart and GetFrameTime; this file never writes its fields.
FrameTimes frameTimes = {0.0, 0.0, 0.0};

namespace {

// The state behind the services: the clock's zero, the stored command line, the random
// generator, the DATA read position and the program's function table.
struct ServiceState {
    double clockBase = 0.0;
    RtString commandLine;
    bool commandLineStored = false;
    IsaacState random;
    const DataList* dataList = nullptr;
    int32_t dataIndex = 0;
    const FunctionEntry* functionTable = nullptr;
};
ServiceState state;

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;

}  // namespace

// Clock and timers.

double GetMilliseconds() {
    // Counter ticks times 1000, divided by ticks per second, gives milliseconds. The first call
    // stores its result as the base, so it returns 0 and later values count from it.
    int64_t product = platform::Clock::Counter() * 1000;
    double now = static_cast<double>(product) / static_cast<double>(platform::Clock::Frequency());
    if (state.clockBase == 0.0) state.clockBase = now;
    return now - state.clockBase;
}

double GetTimeSinceStart() { return GetMilliseconds() - frameTimes.start; }

double GetFrameTime() {
    double difference = frameTimes.current - frameTimes.previous;
    // A zero or negative frame difference is reported as 1.0.
    return difference <= 0 ? 1.0 : difference;
}

void SleepMilliseconds(double ms) { platform::Clock::Sleep(ms); }

// Command line and programs.

RtString GetCommandLine() {
    // Reads the platform's command line on first use, unless SetCommandLine has already stored
    // one.
    if (!state.commandLineStored) SetCommandLine(platform::CommandLine().c_str());
    return state.commandLine;
}
void SetCommandLine(const RtString& text) {
    state.commandLine = text;
    state.commandLineStored = true;
}

int32_t RunProgram(RtString& command, int32_t wait, int32_t /*show: no windows to show or hide here*/,
                   int32_t& exitCode) {
    exitCode = 0;
    // Grows the buffer to at least 1025 bytes, keeping its text, before the platform call gets the
    // raw buffer. FixLength afterwards re-derives the length from the first zero byte.
    command.ReserveCapacity(1024, true);
    int code = 0;
    bool started = platform::RunShellCommand(command.data, wait != 0, code);
    command.FixLength();
    if (!started) return 0;
    // exitCode stays 0 unless the call waited; the return value is 1 whenever the command started.
    if (wait != 0) exitCode = code;
    return 1;
}

// Math in degrees.

double SinDeg(double a) { return std::sin(a * kDegreesToRadians); }
double CosDeg(double a) { return std::cos(a * kDegreesToRadians); }
double TanDeg(double a) { return std::tan(a * kDegreesToRadians); }
double ArcTan2Deg(double y, double x) { return std::atan2(y, x) * kRadiansToDegrees; }
// Inputs at or beyond ±1 are clamped to 0 or 180 degrees instead of going to acos outside its
// domain.
double ArcCosDeg(double x) {
    if (x >= 1) return 0;
    if (x <= -1) return 180;
    return std::acos(x) * kRadiansToDegrees;
}
double SquareRoot(double x) { return std::sqrt(x); }
double AbsoluteValue(double x) { return x >= 0 ? x : -x; }
int32_t AbsoluteValue(int32_t x) {
    // Negated as unsigned so the most negative value maps to itself.
    return x >= 0 ? x : static_cast<int32_t>(0u - static_cast<uint32_t>(x));
}
double Power(double x, double y) { return std::pow(x, y); }
// A zero divisor gives 0.
double FloatRemainder(double x, double y) { return y == 0 ? 0 : std::fmod(x, y); }
int32_t IntRemainder(int32_t a, int32_t b) {
    if (b == 0) return 0;
    if (b == -1) return 0;  // also the most negative value by -1, where division traps
    return a % b;
}

// Random numbers.

void SeedRandom(int32_t seed) { IsaacSeed(state.random, static_cast<uint32_t>(seed)); }

// Returns a value from 0 to n inclusive as results[0] modulo n+1, so n=6 gives 0 to 6, and n below
// 1 gives 0. Each call generates a fresh batch of 256 words and uses only the first.
int32_t Random(int32_t n) {
    if (n < 1) return 0;
    IsaacGenerate(state.random);
    return static_cast<int32_t>(state.random.results[0] % (static_cast<uint32_t>(n) + 1u));
}

// Number and text commands.

RtString FormatNumber(int32_t width, int32_t decimals, double value) {
    // Widths and precisions beyond what fits the 128-character result mean nothing.
    if (width > 127) width = 127;
    if (width < -127) width = -127;
    if (decimals < 0) decimals = 0;
    if (decimals > 100) decimals = 100;
    char format[32];
    // Width 8 and decimals 2 build "%8.2f", so 3.14159 gives "    3.14". A negative width pads on
    // the right instead.
    std::snprintf(format, sizeof format, "%%%d.%df", width, decimals);
    RtString result;
    // The buffer holds at least 129 bytes; snprintf truncates anything longer, and FixLength sets
    // the length from its terminator.
    result.ReserveCapacity(128, false);
    std::snprintf(result.data, result.capacity, format, value);
    result.FixLength();
    return result;
}

RtString CharacterString(int32_t code) {
    RtString result;
    result.ReserveCapacity(1, false);
    // The code is narrowed to one byte; code 0 still gives length 1, with a zero byte inside.
    result.data[0] = static_cast<char>(code);
    result.data[1] = 0;
    result.length = 1;
    return result;
}

// An empty string reads its terminator and gives 0; other results range from 0 to 255.
int32_t CharacterCode(const RtString& text) { return static_cast<unsigned char>(text.data[0]); }

// The length of the text SetNumber gives, e.g. 3 for -42.
int32_t NumberTextLength(int32_t value) { return static_cast<int32_t>(RtString(value).length); }
int32_t NumberTextLength(double value) { return static_cast<int32_t>(RtString(value).length); }

// DATA lists.

void RestoreData(const DataList* list) {
    // Points READ at the first item of list; a null list makes the next READ fail.
    state.dataList = list;
    state.dataIndex = 0;
}

namespace {
const DataItem& NextDataItem() {
    // Reading past the last item, or reading with no list or no items, raises out of data, and
    // RaiseRuntimeError ends the program.
    if (state.dataList == nullptr || state.dataList->items == nullptr || state.dataIndex >= state.dataList->count)
        RaiseRuntimeError(kErrorOutOfData, "READ past the last DATA item");
    return state.dataList->items[state.dataIndex++];
}
}  // namespace

void ReadData(double& value) {
    const DataItem& item = NextDataItem();
    // Text items are parsed with atof, so "3.5x" reads as 3.5; number items are used directly.
    value = item.text != nullptr ? std::atof(item.text) : item.value;
}
void ReadData(int32_t& value) {
    const DataItem& item = NextDataItem();
    if (item.text != nullptr) {
        value = std::atoi(item.text);
    } else {
        // A number item is truncated toward zero. One outside the int32 range, or NaN, where both
        // tests fail, reads as INT32_MIN.
        double v = std::trunc(item.value);
        value = (v >= INT32_MIN && v <= INT32_MAX) ? static_cast<int32_t>(v) : INT32_MIN;
    }
}
void ReadData(RtString& value) {
    const DataItem& item = NextDataItem();
    value = item.text != nullptr ? RtString(item.text) : RtString(item.value);
}

// Calls by name.

void SetFunctionTable(const FunctionEntry* table) { state.functionTable = table; }

ProgramFunction FindFunction(const RtString& name) {
    if (state.functionTable == nullptr) return nullptr;
    // The table ends at the first entry whose function is null. Entries with a null name are
    // skipped, and the first exact, case-sensitive name match wins.
    for (const FunctionEntry* entry = state.functionTable; entry->function != nullptr; ++entry) {
        if (entry->name != nullptr && std::strcmp(entry->name, name.data) == 0) return entry->function;
    }
    return nullptr;
}

double CallByName(const RtString& name) {
    ProgramFunction function = FindFunction(name);
    if (function != nullptr) {
        function();
        return 1;
    }
    // A missing QND_ON_QUIT or QND_WIN32_MSG is not reported; any other missing name goes to
    // DebugOutput. The result is 1 when a function ran and 0 otherwise.
    if (name != "QND_ON_QUIT" && name != "QND_WIN32_MSG") {
        DebugOutput("CALLBYNAME \"" + name + "\" *** failed ***\n");
    }
    return 0;
}

// Debug output and assertions.

void DebugOutput(const RtString& text) {
    // Writes nothing unless a debugger is attached. The text follows a "TX" marker and is written
    // at its full length, zero bytes included.
    if (!platform::DebuggerAttached()) return;
    std::fputs("TX", stderr);
    std::fwrite(text.data, 1, text.length, stderr);
    std::fflush(stderr);
}

// Any nonzero value passes; zero is written to the debug output and then raised as an assertion
// error.
void AssertValue(int32_t value) {
    if (value != 0) return;
    RtString line("Assertion: Value = ");
    line += value;
    line += "\n";
    DebugOutput(line);
    RaiseRuntimeError(kErrorAssertion, "assertion failed");
}

// Console. A process here always has its standard streams, so opening one is a no-op.

void OpenConsole() {}

void ConsoleWrite(const RtString& text) {
    // %s prints up to the first zero byte, and stdout is flushed on every write.
    std::printf("%s", text.data);
    std::fflush(stdout);
}

void ConsoleWriteError(const RtString& text) { std::fprintf(stderr, "%s", text.data); }

RtString ConsoleReadLine() {
    std::string buffer(4096, '\0');
    // Reads at most 4094 characters, so a longer line comes back in pieces on later calls; end of
    // input gives an empty string.
    if (std::fgets(buffer.data(), 4095, stdin) == nullptr) return RtString();
    size_t n = std::strlen(buffer.c_str());
    // Only the trailing newline is removed; a CR before it stays.
    if (n > 0 && buffer[n - 1] == '\n') buffer[n - 1] = 0;
    return RtString(buffer.c_str());
}
