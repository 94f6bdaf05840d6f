/*
 * Checks the runtime's built-in services from outside: the millisecond clock and frame timing,
 * math in degrees and remainders, the seeded random generator, number formatting and character
 * codes, DATA lists read in order, calls by function name, assertions, running shell commands,
 * console input and the command line. Tests that change shared runtime state, such as frameTimes,
 * the data list or the function table, set it up themselves and put it back or clear it at the
 * end. Errors are checked through ErrorRaisedBy, which answers the error number a call raised.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>

#include "program_end.h"
#include "quendar.h"

namespace {

// Copies exactly length bytes rather than reading up to a zero byte, so comparisons see the
// string's recorded length.
std::string Text(const RtString& s) { return std::string(s.data, s.length); }

TEST(Clock, FirstReadingIsZeroAndTimeAdvances) {
    // A fresh process, so this is the clock's first reading.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the block in a freshly started copy of the test program, where
    // GetMilliseconds has not been read yet. The 19 ms lower bound allows for rounding of the 20
    // ms sleep, and the 1000 ms upper bound catches a clock that does not start at zero.
    EXPECT_EXIT(
        {
            double first = GetMilliseconds();
            SleepMilliseconds(20);
            double later = GetMilliseconds();
            std::exit(first == 0.0 && later >= 19.0 && later < 1000.0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Clock, FrameTimeIsOneUntilFramesAreTimed) {
    // frameTimes is global runtime state, so it is saved here and restored at the end.
    FrameTimes saved = frameTimes;
    frameTimes = {0, 0, 0};
    // All zeros means no frame has been timed yet, so the frame time falls back to 1.
    EXPECT_EQ(GetFrameTime(), 1.0);
    frameTimes = {116.5, 100.0, 0};
    // The difference of the first two fields, 116.5 - 100.0 = 16.5, is the frame time when it is
    // positive.
    EXPECT_EQ(GetFrameTime(), 16.5);
    frameTimes = {100.0, 116.5, 0};
    // Here the difference would be 100.0 - 116.5 = -16.5, so the fallback of 1 is used again.
    EXPECT_EQ(GetFrameTime(), 1.0);
    // The third field set to now makes the time since start count from this moment, so it must not
    // be negative.
    frameTimes = {0, 0, GetMilliseconds()};
    EXPECT_GE(GetTimeSinceStart(), 0.0);
    frameTimes = saved;
}

// Out-of-range arccos inputs are clamped: 1.5 gives 0 degrees and -2 gives 180. A zero divisor in
// FloatRemainder gives 0, and the sign follows the dividend, so -5.5 mod 2 is -1.5.
TEST(MathInDegrees, Table) {
    struct Case {
        const char* what;
        double result, expected;
    } cases[] = {
        {"sin 90", SinDeg(90), 1},          {"cos 180", CosDeg(180), -1},
        {"tan 45", TanDeg(45), 1},          {"atan2 1,1", ArcTan2Deg(1, 1), 45},
        {"atan2 1,-1", ArcTan2Deg(1, -1), 135}, {"acos 1.5", ArcCosDeg(1.5), 0},
        {"acos -2", ArcCosDeg(-2), 180},    {"acos 0", ArcCosDeg(0), 90},
        {"acos 0.5", ArcCosDeg(0.5), 60},   {"sqrt 2", SquareRoot(2), std::sqrt(2.0)},
        {"abs -3.5", AbsoluteValue(-3.5), 3.5}, {"pow 2,10", Power(2, 10), 1024},
        {"fmod 5.5,0", FloatRemainder(5.5, 0), 0}, {"fmod 5.5,2", FloatRemainder(5.5, 2), 1.5},
        {"fmod -5.5,2", FloatRemainder(-5.5, 2), -1.5},
    };
    // The 1e-12 tolerance absorbs rounding in the degree conversion, where sin 90 need not be
    // exactly 1.
    for (const Case& c : cases) EXPECT_NEAR(c.result, c.expected, 1e-12) << c.what;
}

// The remainder keeps the dividend's sign (-25 mod 20 is -5, 7 mod -3 is 1), a zero divisor gives
// 0, and INT_MIN mod -1 gives 0 instead of overflowing.
TEST(MathInDegrees, IntegerRemainderAndAbsolute) {
    struct Case {
        int32_t a, b, remainder;
    } cases[] = {{-7, 20, -7}, {7, 0, 0}, {27, 20, 7}, {-25, 20, -5}, {-5, 20, -5},
                 {7, -3, 1},   {INT_MIN, -1, 0}, {INT_MIN, 1, 0}, {INT_MAX, INT_MIN, INT_MAX}};
    for (const Case& c : cases) EXPECT_EQ(IntRemainder(c.a, c.b), c.remainder) << c.a << " mod " << c.b;
    EXPECT_EQ(AbsoluteValue(-5), 5);
    // INT_MIN has no positive int32 counterpart, so it comes back unchanged.
    EXPECT_EQ(AbsoluteValue(INT_MIN), INT_MIN);
}

// Random(n) answers 0 to n inclusive; n of zero or less gives 0.
TEST(Random, RangeAndDeterminism) {
    EXPECT_EQ(Random(0), 0);
    EXPECT_EQ(Random(-5), 0);

    SeedRandom(1234);
    int32_t first = Random(1000000);
    SeedRandom(1234);
    EXPECT_EQ(Random(0), 0);  // does not touch the generator
    EXPECT_EQ(Random(1000000), first);

    std::set<int32_t> seen;
    for (int i = 0; i < 400; ++i) {
        int32_t r = Random(6);
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 6);
        seen.insert(r);
    }
    // 400 draws from 0 to 6 should hit each of the seven values at least once.
    EXPECT_EQ(seen.size(), 7u) << "0 to n inclusive";
    std::set<int32_t> bits;
    for (int i = 0; i < 100; ++i) bits.insert(Random(1));
    EXPECT_EQ(bits, (std::set<int32_t>{0, 1}));
    // The inclusive upper bound must not overflow into negative results at INT_MAX.
    EXPECT_GE(Random(INT_MAX), 0);

    SeedRandom(1);
    int32_t a = Random(INT_MAX);
    SeedRandom(2);
    EXPECT_NE(Random(INT_MAX), a) << "different seeds give different sequences";
}

TEST(NumberCommands, FormatCharactersAndTextLength) {
    // A positive width right-aligns with spaces and a negative one left-aligns. Exact halves round
    // to even in these cases: 2.5 to "2" and 1.25 to "1.2".
    EXPECT_EQ(Text(FormatNumber(8, 2, 3.14159)), "    3.14");
    EXPECT_EQ(Text(FormatNumber(0, 0, 2.5)), "2");
    EXPECT_EQ(Text(FormatNumber(-6, 1, 1.25)), "1.2   ");
    EXPECT_EQ(FormatNumber(1000, 2, 1.0).length, 127u);  // the result holds 128 characters at most
    // A zero code gives a one-character string holding a zero byte, not an empty string.
    RtString zero = CharacterString(0);
    EXPECT_EQ(zero.length, 1u);
    EXPECT_EQ(zero.data[0], 0);
    EXPECT_EQ(Text(CharacterString(65)), "A");
    EXPECT_EQ(CharacterCode("A"), 65);
    // 0xE9 comes back as 233, so the byte is read as unsigned.
    EXPECT_EQ(CharacterCode(RtString("\xe9")), 233);
    EXPECT_EQ(CharacterCode(RtString()), 0);
    // The length of the number's text, counting the minus sign: "-2" is 2.
    EXPECT_EQ(NumberTextLength(-2), 2);
    EXPECT_EQ(NumberTextLength(1.0 / 3.0), 12);
}

TEST(DataLists, ReadItemsInOrderAndFailPastTheEnd) {
    // Items with a null text are numbers, the others are text. Reading into an int truncates
    // toward zero (42.5 to 42, -2.9 to -2), and a number read into a string comes back as its
    // text.
    static const DataItem items[] = {{3.75, nullptr}, {0, "42.5"}, {-2.9, nullptr}, {0, "word"}, {2.5, nullptr}};
    static const DataList list = {items, 5};
    RestoreData(&list);
    double d = 0;
    int32_t i = 0;
    RtString s;
    ReadData(d);
    EXPECT_EQ(d, 3.75);
    ReadData(i);
    EXPECT_EQ(i, 42);
    ReadData(i);
    EXPECT_EQ(i, -2);
    ReadData(s);
    EXPECT_EQ(Text(s), "word");
    ReadData(s);
    EXPECT_EQ(Text(s), "2.5");
    // Reading past the fifth item raises error 20; RestoreData then rewinds to the first item, and
    // a null list fails on the first read.
    EXPECT_EQ(ErrorRaisedBy([&] { ReadData(d); }), 20);
    RestoreData(&list);
    ReadData(d);
    EXPECT_EQ(d, 3.75);
    RestoreData(nullptr);
    EXPECT_EQ(ErrorRaisedBy([&] { ReadData(s); }), 20);
}

int calls = 0;
void Greet() { ++calls; }

TEST(CallByName, FindsFunctionsByExactName) {
    // The table ends at the all-null entry; names are matched exactly, case included.
    static const FunctionEntry table[] = {{Greet, "Greet"}, {nullptr, nullptr}};
    SetFunctionTable(table);
    calls = 0;
    EXPECT_EQ(CallByName("Greet"), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(CallByName("greet"), 0);
    EXPECT_EQ(CallByName("QND_ON_QUIT"), 0);
    // FindFunction only looks the name up, so calls stays at 1.
    EXPECT_EQ(FindFunction("Greet"), &Greet);
    EXPECT_EQ(FindFunction("Missing"), nullptr);
    EXPECT_EQ(calls, 1);
    SetFunctionTable(nullptr);
    EXPECT_EQ(CallByName("Greet"), 0);
}

TEST(Assertion, ZeroRaisesError21) {
    // -1 is what a call that raises nothing answers.
    EXPECT_EQ(ErrorRaisedBy([] { AssertValue(1); }), -1);
    EXPECT_EQ(ErrorRaisedBy([] { AssertValue(0); }), 21);
}

TEST(RunProgram, WaitsAndReportsTheExitCode) {
    RtString command("exit 3");
    int32_t code = -1;
    // With waiting on, the command's exit status 3 lands in code. The command keeps its text but
    // its buffer is grown to at least 1025 bytes.
    EXPECT_EQ(RunProgram(command, 1, 0, code), 1);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(Text(command), "exit 3");
    EXPECT_GE(command.capacity, 1025u);
    RtString quick("true");
    // Even with these flags the code is written: 3 from the previous call becomes 0.
    EXPECT_EQ(RunProgram(quick, 0, 1, code), 1);
    EXPECT_EQ(code, 0);
}

TEST(Console, ReadsALineWithoutItsLineFeed) {
    char path[] = "/tmp/quendar-console-XXXXXX";
    // mkstemp replaces the Xs to make a unique file; stdin is then reopened on it.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* f = fdopen(fd, "w");
    std::fputs("first line\nsecond", f);
    std::fclose(f);
    ASSERT_NE(std::freopen(path, "r", stdin), nullptr);
    EXPECT_EQ(Text(ConsoleReadLine()), "first line");
    // The last line has no line feed but is still returned; after that, end of input gives an
    // empty string.
    EXPECT_EQ(Text(ConsoleReadLine()), "second");
    EXPECT_EQ(ConsoleReadLine().length, 0u);
    std::remove(path);
}

TEST(CommandLine, HoldsTheProgramPath) {
    RtString line = GetCommandLine();
    // FindString answers -1 when the text is absent; the program's path includes the test binary's
    // name.
    EXPECT_NE(FindString(line, "test_runtime", 0), -1) << Text(line);
}

}  // namespace
