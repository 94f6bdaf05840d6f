// Line files: reading lines by index through the cache, storing them, and the write-back.
#include <cmath>
#include <string>

#include "text_files_support.h"

namespace {

using textfiles::ReadText;
using textfiles::WriteText;
namespace fs = textfiles::fs;

class LineFileTest : public textfiles::TextFileTest {};

TEST_F(LineFileTest, StoringLineFiveOfANewFileWritesTheLinesBeforeItEmpty) {
    PutLine("new.txt", 5, "five");
    EXPECT_FALSE(fs::exists("new.txt"));
    EXPECT_EQ(SelectLineFile("other.txt"), 3);
    EXPECT_EQ(ReadText("new.txt"), "\r\n\r\n\r\n\r\n\r\nfive\r\n");
}

TEST_F(LineFileTest, ReadsLinesByTheLineRules) {
    WriteText("lines.txt", "zero\r\none  \r\n\r\nthree\r\nfour\t\r\nfive\n" + std::string(1500, 'x') + "\r\nlast\r");
    struct Case {
        double line;
        std::string expected;
        int32_t error;
    } cases[] = {
        {0, "zero", 0},
        {1, "one  ", 0},                   // trailing blanks stay
        {2, "NO_DATA", 0},                 // an empty line
        {3, "three", 0},
        {3.9, "three", 0},                 // the index's integer part
        {4, "four", 0},                    // a trailing tab goes
        {5, "five", 0},                    // a line feed alone ends a line
        {6, std::string(1024, 'x'), 0},    // a long line is cut after 1024 characters
        {7, "last", 0},                    // and stays one line; the end of the data ends the last
        {8, "NO_DATA", 0},
        {255, "NO_DATA", 0},
        {256, "NO_DATA", 7},
        {300, "NO_DATA", 7},
        {-1, "NO_DATA", 7},
        {1e300, "NO_DATA", 7},
        {NAN, "NO_DATA", 7},
    };
    for (const Case& c : cases) {
        runtimeErrors.errorNumber = -1;
        EXPECT_EQ(std::string(GetLine("lines.txt", c.line).c_str()), c.expected) << "line " << c.line;
        EXPECT_EQ(runtimeErrors.errorNumber, c.error) << "line " << c.line;
    }
    EXPECT_EQ(GetLine("lines.txt", int32_t{300}), "NO_DATA");
    EXPECT_EQ(runtimeErrors.errorNumber, 7);
    EXPECT_EQ(GetLine("lines.txt", int32_t{3}), "three");
    EXPECT_EQ(runtimeErrors.errorNumber, 0);
}

TEST_F(LineFileTest, AMissingFileAnswersNoFile) {
    EXPECT_EQ(GetLine("missing.txt", 0), "NO_FILE");
    EXPECT_EQ(runtimeErrors.errorNumber, 3);
    EXPECT_EQ(GetLineNumber("other missing.txt", 0), 0);
    EXPECT_EQ(runtimeErrors.errorNumber, 3);
}

TEST_F(LineFileTest, NumbersAndIntegersAreReadAsAtofAndAtoiReadThem) {
    WriteText("numbers.txt", "2.5\r\n-7 apples\r\nabc\r\n");
    EXPECT_EQ(GetLineNumber("numbers.txt", 0), 2.5);
    EXPECT_EQ(GetLineInteger("numbers.txt", 0), 2);
    EXPECT_EQ(GetLineInteger("numbers.txt", 1), -7);
    EXPECT_EQ(GetLineNumber("numbers.txt", 2), 0);
    EXPECT_EQ(GetLineInteger("numbers.txt", 3), 0);
}

TEST_F(LineFileTest, NumbersAreStoredAsTheLanguageWritesThem) {
    PutLineNumber("numbers.txt", 0, 3);
    PutLineNumber("numbers.txt", 1, 0);
    PutLineNumber("numbers.txt", 2.7, 2.5);
    PutLineNumber("numbers.txt", 3, -0.125);
    PutLineNumber("numbers.txt", 256, 1);
    EXPECT_EQ(runtimeErrors.errorNumber, 7);
    EXPECT_EQ(SelectLineFile(), 0);
    EXPECT_EQ(ReadText("numbers.txt"), "3\r\n0\r\n2.5\r\n-0.125\r\n");
}

TEST_F(LineFileTest, StoringReplacesALineAndKeepsTheOthers) {
    WriteText("scores.txt", "alpha\r\nbeta\r\ngamma\r\n");
    PutLine("scores.txt", 1, "BETA");
    PutLine("scores.txt", 0.5, "ALPHA");
    PutLine("scores.txt", -1, "never");
    EXPECT_EQ(runtimeErrors.errorNumber, 7);
    EXPECT_EQ(GetLine("scores.txt", 1), "BETA");
    EXPECT_EQ(ReadText("scores.txt"), "alpha\r\nbeta\r\ngamma\r\n");
    SelectLineFile();
    EXPECT_EQ(ReadText("scores.txt"), "ALPHA\r\nBETA\r\ngamma\r\n");
}

TEST_F(LineFileTest, TheSameFileReadTwiceReadsTheDiskOnce) {
    WriteText("a.txt", "old\r\n");
    EXPECT_EQ(GetLine("a.txt", 0), "old");
    WriteText("a.txt", "new\r\n");
    EXPECT_EQ(GetLine("a.txt", 0), "old");
    EXPECT_EQ(GetLine("A.txt", 0), "NO_FILE");  // names match with case
    EXPECT_EQ(GetLine("a.txt", 0), "new");
}

TEST_F(LineFileTest, APackedFileReadsAndItsChangesGoToADiskFile) {
    UsePackedMedia({{"scores.txt", textfiles::BytesOf("100\r\n200\r\n")}});
    ASSERT_FALSE(fs::exists("scores.txt"));
    EXPECT_EQ(GetLine("scores.txt", 1), "200");
    PutLine("scores.txt", 2, "300");
    FlushLineCache();
    EXPECT_EQ(ReadText("scores.txt"), "100\r\n200\r\n300\r\n");
}

TEST_F(LineFileTest, ATextTooLongForItsLineKeepsItsFirst1023Characters) {
    std::string text(1500, 'y');
    text[1022] = 'z';
    PutLine("long.txt", 0, text.c_str());
    EXPECT_EQ(std::string(GetLine("long.txt", 0).c_str()), text.substr(0, 1023));
    SelectLineFile();
    EXPECT_EQ(ReadText("long.txt"), text.substr(0, 1023) + "\r\n");
}

// A line of any length stays one line: the slot keeps its first 1024 characters, the rest
// is skipped, and a write-back gives back every line that fit unchanged, byte for byte.
TEST_F(LineFileTest, LongLinesStayOneLineThroughAWriteBack) {
    struct Case {
        size_t length;
        const char* ending;
    } cases[] = {
        {1023, "\r\n"}, {1024, "\r\n"}, {1025, "\r\n"}, {3000, "\r\n"},
        {1023, "\n"},    {1024, "\n"},    {1025, "\n"},    {70000, "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + (c.ending[0] == '\r' ? " CR LF" : " LF"));
        std::string line;
        for (size_t i = 0; i < c.length; ++i) line += static_cast<char>('a' + i % 26);
        const std::string kept = line.substr(0, 1024);
        WriteText("long.txt", std::string("first") + c.ending + line + c.ending + "after" + c.ending);
        EXPECT_EQ(std::string(GetLine("long.txt", 1).c_str()), kept);
        EXPECT_EQ(GetLine("long.txt", 2), "after");
        EXPECT_EQ(GetLine("long.txt", 3), "NO_DATA");
        PutLine("long.txt", 0, "first");
        ASSERT_EQ(SelectLineFile(), 0);
        EXPECT_EQ(ReadText("long.txt"), "first\r\n" + kept + "\r\nafter\r\n");
    }
    // Written back once more, the file keeps its bytes.
    const std::string text = "first\r\n" + std::string(1024, 'q') + "\r\n" + std::string(1023, 'r') + "\r\n";
    WriteText("long.txt", text);
    PutLine("long.txt", 0, "first");
    SelectLineFile();
    EXPECT_EQ(ReadText("long.txt"), text);
    // A long last line without a line feed, and one whose rest runs to the end of the data.
    WriteText("long.txt", std::string(1023, 's') + "\r");
    EXPECT_EQ(std::string(GetLine("long.txt", 0).c_str()), std::string(1023, 's'));
    WriteText("other.txt", std::string(5000, 't'));
    EXPECT_EQ(std::string(GetLine("other.txt", 0).c_str()), std::string(1024, 't'));
    EXPECT_EQ(GetLine("other.txt", 1), "NO_DATA");
}

TEST_F(LineFileTest, TheShutdownFlushWritesBackAndKeepsTheErrorNumber) {
    PutLine("f.txt", 0, "x");
    runtimeErrors.errorNumber = 9;
    FlushLineCache();
    EXPECT_EQ(runtimeErrors.errorNumber, 9);
    EXPECT_EQ(ReadText("f.txt"), "x\r\n");
    // The cache is empty: the file is read again.
    WriteText("f.txt", "y\r\n");
    EXPECT_EQ(GetLine("f.txt", 0), "y");
}

}  // namespace
