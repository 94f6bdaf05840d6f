/*
 * Tests RtArray, the runtime's array of up to four dimensions, together with SplitString and the
 * reporting of runtime errors. Calls that end the program run inside ErrorRaisedBy or under a
 * ProgramEndCatcher. The exit then becomes a ProgramEnded exception, and the test reads
 * runtimeErrors.errorNumber instead of losing the process. Only one test uses EXPECT_EXIT to see
 * the real exit code. Tests that change the global current line or the error number reset them at
 * the end, so later tests start from zero.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "program_end.h"
#include "quendar.h"

namespace {

// A record type as generated code declares one: fields with their defaults.
struct Cell {
    // The field defaults are what Dimension must place in every element; the loop after
    // Dimension(32, 24) checks them across the whole capacity, not just the 768 elements in use.
    int32_t solid = 0;
    int32_t tile = -1;
};

std::string Text(const RtString& s) { return std::string(s.data, s.length); }

TEST(RtArray, StorageFollowsTheElementKind) {
    RtArray<int32_t> ints;
    ints.Dimension(3);
    // In every case the capacity stays strictly above the element count. Three ints fit the inline
    // 8, but 8 ints need 16 and leave the inline buffer. 16 doubles need 24, 32x24 records need
    // 832, and 64 bytes need 128.
    EXPECT_EQ(ints.capacity, 8);
    EXPECT_EQ(static_cast<void*>(ints.data), static_cast<void*>(&ints.inlineBuffer));
    ints.Dimension(8);
    EXPECT_EQ(ints.capacity, 16);
    EXPECT_NE(static_cast<void*>(ints.data), static_cast<void*>(&ints.inlineBuffer));
    ints.Dimension(2);  // a smaller dimension keeps the larger storage
    EXPECT_EQ(ints.capacity, 16);

    RtArray<double> doubles;
    doubles.Dimension(15);
    EXPECT_EQ(doubles.capacity, 16);
    EXPECT_EQ(static_cast<void*>(doubles.data), static_cast<void*>(&doubles.inlineBuffer));
    doubles.Dimension(16);
    EXPECT_EQ(doubles.capacity, 24);

    RtArray<Cell> cells;
    cells.Dimension(32, 24);
    EXPECT_EQ(cells.capacity, 832);
    for (int i = 0; i < cells.capacity; ++i) {
        ASSERT_EQ(cells.data[i].solid, 0);
        ASSERT_EQ(cells.data[i].tile, -1);
    }
    // stride1 equals size1, so element (i, j) lives at data[i + 32 * j], which is what the address
    // check in the wrapping test relies on.
    EXPECT_EQ(cells.dims, 2);
    EXPECT_EQ(cells.stride1, 32);

    RtArray<uint8_t> bytes;
    bytes.Dimension(64);
    EXPECT_EQ(bytes.capacity, 128);
}

TEST(RtArray, DimensionZeroLeavesNothingAddressable) {
    RtArray<int32_t> a;
    a.Dimension(0);
    EXPECT_EQ(a.dims, 0);
    // With no dimensions left, even index 0 fails with error 9.
    EXPECT_EQ(ErrorRaisedBy([&] { a.At(0); }), 9);
}

TEST(RtArray, ElementCheckWrapsOnlyTheFirstIndex) {
    RtArray<int32_t> line;
    line.Dimension(3);
    for (int i = 0; i < 3; ++i) line.At(i) = 10 + i;
    // A negative first index counts from the end: -1 is element 2, which holds 12, and -3 is
    // element 0, which holds 10; -4 reaches past the start and fails.
    EXPECT_EQ(line.At(-1), 12);
    EXPECT_EQ(line.At(-3), 10);

    RtArray<int32_t> grid;
    grid.Dimension(32, 24);
    grid.At(31, 0) = 5;
    EXPECT_EQ(grid.At(-1, 0), 5);
    // (2, 3) lies at 2 + 32 * 3 = 98.
    EXPECT_EQ(&grid.At(2, 3), &grid.data[2 + 32 * 3]);

    struct Case {
        RtArray<int32_t>* array;
        int i1, i2, i3, i4;
    } failing[] = {
        {&line, -4, 0, 0, 0},  {&line, 3, 0, 0, 0},   {&grid, 0, -1, 0, 0}, {&grid, 0, 24, 0, 0},
        {&grid, 32, 0, 0, 0},  {&grid, -33, 0, 0, 0}, {&line, 0, 1, 0, 0},  // dimension 2 not given
        {&grid, 0, 0, 1, 0},   {&grid, 0, 0, 0, -1},
    };
    for (const Case& c : failing) {
        EXPECT_EQ(ErrorRaisedBy([&] { c.array->At(c.i1, c.i2, c.i3, c.i4); }), 9)
            << c.i1 << "," << c.i2 << "," << c.i3 << "," << c.i4;
    }
}

TEST(RtArray, AnArrayNeverDimensionedFailsTheCheck) {
    RtArray<Cell> records;
    RtArray<int32_t> numbers;
    // A default-constructed array behaves like one dimensioned to zero, whatever its element type.
    EXPECT_EQ(ErrorRaisedBy([&] { records.At(0); }), 9);
    EXPECT_EQ(ErrorRaisedBy([&] { numbers.At(0); }), 9);
}

TEST(RtArray, RuntimeErrorEndsTheProcessWithExitCodeOneAndSaysWhy) {
    RtArray<int32_t> a;
    a.Dimension(2);
    // EXPECT_EXIT runs the statement in a child process, so this exercises the real exit path and
    // its standard error text without ProgramEndCatcher.
    EXPECT_EXIT(a.At(5), testing::ExitedWithCode(1), "runtime error 9 \\(out of bounds\\): index 5 of dimension 1, size 2");
}

TEST(RtArray, DimensionClearsEveryElement) {
    RtArray<int32_t> a;
    a.Dimension(5);
    a.At(4) = 7;
    // Dimension clears the elements even when it keeps the same storage; string elements go back
    // to empty.
    a.Dimension(5);  // no reallocation, still cleared
    EXPECT_EQ(a.At(4), 0);
    RtArray<RtString> s;
    s.Dimension(2);
    s.At(1) = "x";
    s.Dimension(3);
    EXPECT_EQ(s.At(1).length, 0u);
}

TEST(RtArray, RedimensionKeepsWhatLiesInBothShapes) {
    RtArray<int32_t> a;
    a.Dimension(3, 2);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) a.At(i, j) = 10 * j + i;
    // The first dimension grows from 3 to 4, so the stride changes. Kept values must move to their
    // new positions: (2, 1) still reads 12, and the new row and column read 0.
    a.Redimension(4, 3);
    EXPECT_EQ(a.size1, 4);
    EXPECT_EQ(a.size2, 3);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(a.At(i, j), (i < 3 && j < 2) ? 10 * j + i : 0) << i << "," << j;
    a.Redimension(2);
    EXPECT_EQ(a.dims, 1);
    // Going down to one dimension of 2 keeps the elements (0, 0) and (1, 0), so index 1 reads 10 *
    // 0 + 1 = 1.
    EXPECT_EQ(a.At(1), 1);

    RtArray<RtString> words;
    words.Dimension(2);
    words.At(0) = "one";
    words.At(1) = "two";
    words.Redimension(1);
    words.Redimension(3);  // grown again: the dropped element comes back fresh
    EXPECT_EQ(Text(words.At(0)), "one");
    EXPECT_EQ(words.At(1).length, 0u);
    words.Redimension(0);
    EXPECT_EQ(words.dims, 0);
    EXPECT_EQ(ErrorRaisedBy([&] { words.At(0); }), 9);
}

TEST(RtArray, AppendGrowsOneDimensionalArraysOnly) {
    RtArray<double> values;
    for (int i = 0; i < 40; ++i) values.Append(i * 0.5);
    EXPECT_EQ(values.size1, 40);
    // 40 appended doubles give size 40 and capacity 48, again strictly above the count.
    EXPECT_EQ(values.capacity, 48);
    EXPECT_DOUBLE_EQ(values.At(39), 19.5);
    EXPECT_DOUBLE_EQ(values.At(16), 8.0);  // crossed from the inline buffer to the heap

    RtArray<RtString> names;
    names.Append("first");
    names.Append(names.At(0));  // the value may live in the array itself
    EXPECT_EQ(Text(names.At(1)), "first");

    RtArray<int32_t> grid;
    grid.Dimension(2, 2);
    // Append needs a one-dimensional array; on a 2x2 grid it raises error 8.
    EXPECT_EQ(ErrorRaisedBy([&] { grid.Append(1); }), 8);
}

TEST(RtArray, CopyTakesShapeAndElements) {
    RtArray<Cell> source, target;
    source.Dimension(4, 2);
    source.At(3, 1).solid = 1;
    target.Dimension(100);
    // The target takes the source's shape (4x2) and not its own earlier 100. The elements are
    // copied, so a later change to the source does not reach the target.
    CopyArray(target, source);
    EXPECT_EQ(target.size1, 4);
    EXPECT_EQ(target.size2, 2);
    EXPECT_EQ(target.At(3, 1).solid, 1);
    source.At(3, 1).solid = 2;
    EXPECT_EQ(target.At(3, 1).solid, 1);
    // ArraySize numbers dimensions from 0 here: dimension 1 is the second, of size 2, and
    // dimension 4 lies past the last and gives 0.
    EXPECT_EQ(ArraySize(target, 1), 2);
    EXPECT_EQ(ArraySize(target, 4), 0);

    RtArray<int32_t> small;
    small.Dimension(2);
    small.At(1) = 9;
    RtArray<int32_t> moved(std::move(small));
    EXPECT_EQ(moved.At(1), 9);
    // After the move the data points into the new array's own inline buffer, not into the buffer
    // of the moved-from array.
    EXPECT_EQ(static_cast<void*>(moved.data), static_cast<void*>(&moved.inlineBuffer));
}

TEST(RtArray, DimensionTooLargeIsOutOfMemory) {
    RtArray<double> huge;
    // 65536 * 65536 * 2 elements exceed 32 bits; this must raise error 7 rather than wrap to a
    // small allocation.
    EXPECT_EQ(ErrorRaisedBy([&] { huge.Dimension(65536, 65536, 2); }), 7);
}

// A negative size gives a shape without elements: dimensioning succeeds (the strides
// never overflow, however large the sizes), every access fails with error 9, and a
// re-dimension to or from such a shape keeps nothing.
TEST(RtArray, NegativeSizesAdmitNoIndex) {
    struct Case {
        int32_t d1, d2, d3, d4;
    } cases[] = {
        {100000, -100000, 0, 0}, {100000, -100000, 2, 0}, {2, -3, -5, 7}, {46341, 1, -46341, 1},
        {3, 0, -2, 0},           {1, 1, 1, -2147483647 - 1},
    };
    // In the case 46341, 1, -46341, 1, the product 46341 * 46341 = 2147488281 is above INT32_MAX;
    // the negative size must keep the shape empty without overflowing.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.d1) + ", " + std::to_string(c.d2) + ", " + std::to_string(c.d3) + ", " +
                     std::to_string(c.d4));
        RtArray<int32_t> a;
        ASSERT_EQ(ErrorRaisedBy([&] { a.Dimension(c.d1, c.d2, c.d3, c.d4); }), -1);
        EXPECT_EQ(a.size2, c.d2);
        EXPECT_EQ(ErrorRaisedBy([&] { a.At(0, 0, 0, 0) = 1; }), 9);
        // An index that is valid in the first dimension still fails once a later size is negative
        // or zero.
        EXPECT_EQ(ErrorRaisedBy([&] { a.At(c.d1 - 1, 1, 1, 1) = 1; }), 9);
        ASSERT_EQ(ErrorRaisedBy([&] { a.Redimension(4, 2); }), -1);
        // Going from the empty shape to 4x2 keeps nothing, so every element reads 0.
        EXPECT_EQ(a.At(3, 1), 0);
        ASSERT_EQ(ErrorRaisedBy([&] { a.Redimension(c.d1, c.d2, c.d3, c.d4); }), -1);
        EXPECT_EQ(ErrorRaisedBy([&] { a.At(0) = 1; }), 9);
    }
}

// Runs of delimiters separate pieces and empty pieces are dropped. The array's size becomes the
// piece count, even though it was dimensioned to 5. An empty delimiter set yields the whole text
// as one piece.
TEST(SplitString, RunsOfDelimitersSeparateNonEmptyPieces) {
    struct Case {
        const char* text;
        const char* delimiters;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a,,b", ",", {"a", "b"}},       {",a,", ",", {"a"}},           {"", ",", {}},
        {"plain", ",", {"plain"}},        {"x y;z", " ;", {"x", "y", "z"}}, {",,,", ",", {}},
        {"text", "", {"text"}},
    };
    for (const Case& c : cases) {
        RtArray<RtString> pieces;
        pieces.Dimension(5);
        int32_t n = SplitString(c.text, pieces, c.delimiters);
        ASSERT_EQ(n, static_cast<int32_t>(c.pieces.size())) << c.text;
        EXPECT_EQ(pieces.size1, n);
        for (int32_t i = 0; i < n; ++i) EXPECT_EQ(Text(pieces.At(i)), c.pieces[i]);
    }
    // The array may hold the text being split.
    RtArray<RtString> self;
    self.Append("p q r");
    // The text being split is element 0 of the array being refilled; "p q r" must still give three
    // pieces.
    EXPECT_EQ(SplitString(self.At(0), self, " "), 3);
    EXPECT_EQ(Text(self.At(2)), "r");
}

// The number is zero-padded to four digits with any sign in front, and wider numbers such as 12345
// are not cut. Numbers with no name, 8 and 21 among them, read "unknown error".
TEST(RuntimeErrors, ErrorTextFormats) {
    struct Case {
        int number;
        const char* text;
    } cases[] = {
        {9, "0009 out of bounds"}, {8, "0008 unknown error"}, {0, "0000 success"},
        {3, "0003 no such file"},  {7, "0007 out of memory"}, {20, "0020 out of data"},
        {21, "0021 unknown error"}, {-5, "-0005 unknown error"}, {12345, "12345 unknown error"},
    };
    for (const Case& c : cases) {
        runtimeErrors.errorNumber = c.number;
        EXPECT_EQ(Text(ErrorText()), c.text);
    }
    ClearError();
    EXPECT_EQ(runtimeErrors.errorNumber, 0);
}

TEST(RuntimeErrors, EachErrorSaysWhatWentWrongOnStandardError) {
    RtArray<int32_t> one, never;
    one.Dimension(3);
    RtArray<Cell> grid;
    grid.Dimension(32, 24);
    // One DATA item, so the second ReadData goes past the end and raises error 20.
    static const DataItem items[] = {{1, nullptr}};
    static const DataList list = {items, 1};
    struct Case {
        const char* what;
        std::function<void()> body;
        int32_t line;
        const char* message;
    } cases[] = {
        {"past the end", [&] { one.At(3); }, 0, "runtime error 9 (out of bounds): index 3 of dimension 1, size 3\n"},
        {"before the start, as written", [&] { one.At(-4); }, 0,
         "runtime error 9 (out of bounds): index -4 of dimension 1, size 3\n"},
        {"second dimension", [&] { grid.At(0, 24); }, 42,
         "runtime error 9 (out of bounds): index 24 of dimension 2, size 24, line 42\n"},
        {"second index never wraps", [&] { grid.At(-1, -1); }, 0,
         "runtime error 9 (out of bounds): index -1 of dimension 2, size 24\n"},
        {"a dimension not given", [&] { one.At(0, 1); }, 0,
         "runtime error 9 (out of bounds): index 1 of dimension 2, size 0\n"},
        {"never dimensioned", [&] { never.At(0); }, 7,
         "runtime error 9 (out of bounds): index 0 of dimension 1, size 0, line 7\n"},
        {"append to a grid", [&] { grid.Append(Cell()); }, 0,
         "runtime error 8 (unknown error): append to an array with more than one dimension\n"},
        {"out of data", [&] { RestoreData(&list); double d; ReadData(d); ReadData(d); }, 12,
         "runtime error 20 (out of data): READ past the last DATA item, line 12\n"},
        {"assertion", [] { AssertValue(0); }, 0, "runtime error 21 (unknown error): assertion failed\n"},
        {"raised by the program", [] { RaiseRuntimeError(3); }, 5, "runtime error 3 (no such file), line 5\n"},
        {"raised with words", [] { RaiseRuntimeError(3, "the map is missing"); }, 0,
         "runtime error 3 (no such file): the map is missing\n"},
    };
    for (const Case& c : cases) {
        // A current line of 0 prints no ", line" suffix, as the expected messages show; the module
        // number is not part of the message.
        SetCurrentLine(0, c.line);
        // The catcher is created anew in each pass, and its destructor clears the exit handler
        // again before the next case.
        ProgramEndCatcher catcher;
        testing::internal::CaptureStderr();
        int exitCode = -1;
        try {
            c.body();
        } catch (const ProgramEnded& ended) {
            exitCode = ended.exitCode;
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.what;
        EXPECT_EQ(exitCode, 1) << c.what;
    }
    // Resets the current line so that messages in later tests carry no line number.
    SetCurrentLine(0, 0);
}

// An error number already stored by a failed call is only a recorded result: END afterwards must
// exit with 0 and print nothing.
TEST(RuntimeErrors, EndAfterARecordedFailureIsNoRuntimeError) {
    runtimeErrors.errorNumber = kErrorNoSuchFile;  // as a failed LoadSprite leaves it
    ProgramEndCatcher catcher;
    testing::internal::CaptureStderr();
    int exitCode = -1;
    try {
        EndProgram();
    } catch (const ProgramEnded& ended) {
        exitCode = ended.exitCode;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(exitCode, 0);
    ClearError();
}

TEST(RuntimeErrors, RaiseStoresNumberAndCurrentLine) {
    SetCurrentLine(2, 42);
    EXPECT_EQ(ErrorRaisedBy([] { RaiseRuntimeError(20.9); }), 20);
    EXPECT_EQ(runtimeErrors.errorLine, 42);
    EXPECT_EQ(currentModule, 2);
    // Numbers outside the 32-bit range are clamped to it; a NaN has no integer part.
    struct Case {
        double number;
        int32_t stored;
    } cases[] = {
        {-9.9, -9},
        {1e10, INT32_MAX},
        {2147483647.5, INT32_MAX},
        {-2147483648.9, INT32_MIN},
        {-1e300, INT32_MIN},
        {std::numeric_limits<double>::infinity(), INT32_MAX},
        {-std::numeric_limits<double>::infinity(), INT32_MIN},
        {std::numeric_limits<double>::quiet_NaN(), INT32_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorRaisedBy([&] { RaiseRuntimeError(c.number); }), c.stored) << c.number;
    SetCurrentLine(0, 0);
}

}  // namespace
