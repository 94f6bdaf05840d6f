// Small runtime services: clock and timers, running programs, math in degrees,
// random numbers, number formatting, DATA lists, calls by name, debug output,
// assertions and the console.
#pragma once

#include <cstdint>

#include "quendar/rt_string.h"

// Clock and timers, all in milliseconds.
double GetMilliseconds();        // time since the first call of this clock (first call: 0)
double GetTimeSinceStart();      // clock minus the start-up time
double GetFrameTime();           // time between the last two frames; 1 when not positive
void SleepMilliseconds(double ms);  // waits that long without handling window messages

// Frame timestamps, set by the frame loop.
struct FrameTimes {
    double current;
    double previous;
    double start;
};
extern FrameTimes frameTimes;

// The process command line as the program was started (path and arguments).
RtString GetCommandLine();
void SetCommandLine(const RtString& text);

// Starts command through the shell; returns 1 when it started, 0 otherwise. With wait,
// exitCode receives the program's exit code.
int32_t RunProgram(RtString& command, int32_t wait, int32_t show, int32_t& exitCode);

// Math; angles in degrees.
double SinDeg(double a);                 // sine of a degrees
double CosDeg(double a);                 // cosine of a degrees
double TanDeg(double a);                 // tangent of a degrees
double ArcTan2Deg(double y, double x);   // the angle of (x, y) in degrees, -180..180
double ArcCosDeg(double x);              // degrees 0..180: 0 for x >= 1, 180 for x <= -1
double SquareRoot(double x);             // NaN for a negative x
double AbsoluteValue(double x);
int32_t AbsoluteValue(int32_t x);  // the most negative value stays the most negative
double Power(double x, double y);              // x to the power y
double FloatRemainder(double x, double y);     // 0 when y is 0
int32_t IntRemainder(int32_t a, int32_t b);    // 0 when b is 0; sign of a

// Random numbers (ISAAC).
void SeedRandom(int32_t seed);  // restarts the sequence from the seed
int32_t Random(int32_t n);  // 0 to n inclusive; 0 when n < 1

// Number and text commands.
RtString FormatNumber(int32_t width, int32_t decimals, double value);  // "%<w>.<d>f"
RtString CharacterString(int32_t code);     // one byte; code 0 gives one zero byte
int32_t CharacterCode(const RtString& text);  // first byte, 0 for empty
int32_t NumberTextLength(int32_t value);    // characters NumberToText gives for the value
int32_t NumberTextLength(double value);

// DATA lists: the program's constant lists. An item with text is a text item.
struct DataItem {
    double value;
    const char* text;
};
struct DataList {
    const DataItem* items;
    int32_t count;
};
void RestoreData(const DataList* list);   // selects a list and starts at its first item
void ReadData(double& value);   // the next item; error 20 when the list is used up
void ReadData(int32_t& value);
void ReadData(RtString& value);

// Calls by name. The program hands over its table of functions, ended by a null function.
using ProgramFunction = void (*)();
struct FunctionEntry {
    ProgramFunction function;
    const char* name;
};
void SetFunctionTable(const FunctionEntry* table);  // the table CallByName and FindFunction search
double CallByName(const RtString& name);            // 1 when called, 0 when absent
ProgramFunction FindFunction(const RtString& name);  // nullptr when absent

// Debug output: "TX" and the text on standard error, only while a debugger is attached.
void DebugOutput(const RtString& text);
// Ends the program with error 21 when value is 0.
void AssertValue(int32_t value);

// Console.
void OpenConsole();                           // nothing to open here: standard input and output serve
void ConsoleWrite(const RtString& text);      // the text on standard output, no line end added
void ConsoleWriteError(const RtString& text); // the text on standard error
RtString ConsoleReadLine();                   // a line of standard input without its LF; "" at the end
