// File channels on real files in a folder of each test's own, and on memory files.
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "files_test_support.h"
#include "quendar/files.h"

using iotest::Bytes;
using iotest::BytesOf;
using iotest::MemFile;
using iotest::ReadBytes;
using iotest::WriteBytes;
using namespace std::string_literals;

namespace {

// Chooses where ChannelReadTest keeps its bytes: in a real file in the test folder or in a
// MemFile.
enum class Source { kDisk, kMemory };

// Gives each instantiated test a readable suffix instead of a bare index.
std::string SourceName(const testing::TestParamInfo<Source>& info) {
    return info.param == Source::kDisk ? "Disk" : "Memory";
}

// Reading rules that hold alike for a disk file and a memory file.
class ChannelReadTest : public iotest::FolderTest, public testing::WithParamInterface<Source> {
protected:
    // Opens channel 0 for reading on the bytes, held by a disk file or a memory file.
    void OpenOn(const Bytes& bytes) {
        // Closing first means the channel is no longer open on the old MemFile by the time memory_
        // replaces it. This matters because OpenOn is called once per loop pass.
        CloseFile(0);
        std::string name = "data.bin";
        if (GetParam() == Source::kDisk) {
            WriteBytes(name, bytes);
        } else {
            memory_ = std::make_unique<MemFile>(bytes);
            name = memory_->name();
        }
        // Mode 1 opens for reading, and a return of 1 means the channel is open. An error number
        // of 0 confirms that nothing was recorded.
        ASSERT_EQ(OpenFile(0, name.c_str(), 1), 1);
        ASSERT_EQ(runtimeErrors.errorNumber, 0);
    }

    // Copies by length, so bytes after a NUL would still be compared.
    std::string Line() {
        RtString line;
        ReadLine(0, line);
        return std::string(line.data, line.length);
    }

    // Keeps the memory block alive as long as channel 0 may read it.
    std::unique_ptr<MemFile> memory_;
};

TEST_P(ChannelReadTest, TypedReadsTakeLittleEndianBytesWithOrWithoutSign) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::function<double()> read;
        std::vector<double> expected;
    };
    // The value starts at 12345, so a reader that leaves its output untouched cannot pass for one
    // that read a result.
    auto integer = [](void (*reader)(int32_t, int32_t&)) {
        return [reader] {
            int32_t value = 12345;
            reader(0, value);
            return static_cast<double>(value);
        };
    };
    auto number = [](void (*reader)(int32_t, double&)) {
        return [reader] {
            double value = 12345;
            reader(0, value);
            return value;
        };
    };
    // Worked bytes: FF FE as a word is 0xFEFF, which is -257 with sign and 65279 without. FE FF FF
    // FF read unsigned still compares as -2 because it lands in an int32_t. The float and double
    // bytes are the IEEE 754 patterns for -1.0, 10.0 and 1.5.
    const Case cases[] = {
        {"ReadByte", {0xFF, 0xFE}, integer(ReadByte), {-1, -2}},
        {"ReadUByte", {0xFF, 0xFE}, integer(ReadUByte), {255, 254}},
        {"ReadWord", {0xFF, 0xFE}, integer(ReadWord), {-257}},
        {"ReadUWord", {0xFF, 0xFE}, integer(ReadUWord), {65279}},
        {"ReadLong", {0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01}, integer(ReadLong), {-2, 0x01020304}},
        {"ReadULong", {0xFE, 0xFF, 0xFF, 0xFF}, integer(ReadULong), {-2}},
        {"ReadFloat", {0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x20, 0x41}, number(ReadFloat), {-1.0, 10.0}},
        {"ReadDouble", {0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, number(ReadDouble), {1.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenOn(c.bytes);
        for (double expected : c.expected) EXPECT_EQ(c.read(), expected);
        // After all bytes are consumed, the channel reports its end and a position equal to the
        // byte count.
        EXPECT_EQ(EndOfFile(0), 1);
        EXPECT_EQ(FilePosition(0), static_cast<int32_t>(c.bytes.size()));
    }
}

TEST_P(ChannelReadTest, LinesEndAtLineFeedsWithoutTheirCarriageReturns) {
    // After "ab\r\n" the position is 4: the carriage return and the line feed are both consumed,
    // but neither is returned.
    OpenOn(BytesOf("ab\r\ncd"));
    EXPECT_EQ(Line(), "ab");
    EXPECT_EQ(FilePosition(0), 4);
    EXPECT_EQ(EndOfFile(0), 0);
    EXPECT_EQ(Line(), "cd");
    EXPECT_EQ(EndOfFile(0), 1);
    RtString line;
    // Reading a line once the end is reached records error 3 and ends the program.
    EXPECT_RAISES(3, ReadLine(0, line));

    // Two line feeds in a row give an empty line. A closing "\r\n" does not produce an extra empty
    // line after "third".
    OpenOn(BytesOf("first\n\nthird\r\n"));
    EXPECT_EQ(Line(), "first");
    EXPECT_EQ(Line(), "");
    EXPECT_EQ(Line(), "third");
    EXPECT_EQ(EndOfFile(0), 1);
}

TEST_P(ChannelReadTest, LongLinesComeBackInPartsOf1024Characters) {
    // With 'a' at index 0 and 'b' at index 1024, the check shows that the cut falls exactly at
    // 1024 and drops nothing: 1024 plus 476 is 1500.
    std::string text(1500, 'x');
    text[0] = 'a';
    text[1024] = 'b';
    OpenOn(BytesOf(text));
    std::string first = Line();
    EXPECT_EQ(first.size(), 1024u);
    EXPECT_EQ(first, text.substr(0, 1024));
    std::string rest = Line();
    EXPECT_EQ(rest.size(), 476u);
    EXPECT_EQ(rest, text.substr(1024));
    EXPECT_EQ(EndOfFile(0), 1);
}

TEST_P(ChannelReadTest, ALastLineWithoutLineFeedIsReadWhateverItsLength) {
    // 64 bytes fill exactly one piece of a disk read; the empty piece behind it is the
    // end of the line, not an error.
    for (size_t length : {1u, 63u, 64u, 128u, 1000u}) {
        // The lengths sit on both sides of the 64-byte piece boundary, including one exactly on
        // it.
        SCOPED_TRACE(length);
        std::string last(length, 'y');
        OpenOn(BytesOf("head\r\n" + last));
        EXPECT_EQ(Line(), "head");
        EXPECT_EQ(Line(), last);
        EXPECT_EQ(EndOfFile(0), 1);
    }
}

TEST_P(ChannelReadTest, LineNumbersAreReadAsAtofAndAtoiReadThem) {
    // "-17 apples" gives -17 because the number stops at the first non-digit, and "none" gives 0.
    // Both outputs start at 1, so the zero shows the value really was written.
    OpenOn(BytesOf("3.25\r\n-17 apples\nnone\n"));
    double number = 1;
    ReadLineNumber(0, number);
    EXPECT_EQ(number, 3.25);
    int32_t integer = 1;
    ReadLineInteger(0, integer);
    EXPECT_EQ(integer, -17);
    ReadLineInteger(0, integer);
    EXPECT_EQ(integer, 0);
}

TEST_P(ChannelReadTest, SeekModesCountFromTheEndTheStartOrThePosition) {
    OpenOn({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    int32_t value = 0;
    // Mode -1 counts from the end, so -4 on 10 bytes gives position 6. Mode 0 is absolute, and
    // mode 1 adds to the current position: 3 plus 2 gives 5.
    FileSeek(0, -4, -1);
    EXPECT_EQ(FilePosition(0), 6);
    ReadUByte(0, value);
    EXPECT_EQ(value, 6);
    FileSeek(0, 3, 0);
    EXPECT_EQ(FilePosition(0), 3);
    FileSeek(0, 2, 1);
    EXPECT_EQ(FilePosition(0), 5);
    ReadUByte(0, value);
    EXPECT_EQ(value, 5);
    // An offset of 0 from the end puts the channel at its end.
    FileSeek(0, 0, -1);
    EXPECT_EQ(EndOfFile(0), 1);
}

TEST_P(ChannelReadTest, ReadStrTakesExactlyCountBytes) {
    // The NUL inside the data is kept: the read takes a count of bytes, not a C string.
    OpenOn(BytesOf("abc\0ef"s));
    RtString text = "old";
    ReadStr(0, text, 5);
    ASSERT_EQ(text.length, 5u);
    EXPECT_EQ(std::memcmp(text.data, "abc\0e", 5), 0);
    EXPECT_EQ(FilePosition(0), 5);
    // A count of 0 empties the text and leaves the position at 5.
    ReadStr(0, text, 0);
    EXPECT_EQ(text.length, 0u);
    EXPECT_EQ(FilePosition(0), 5);
}

// Every TEST_P above runs twice, once with the Disk suffix and once with Memory.
INSTANTIATE_TEST_SUITE_P(Sources, ChannelReadTest, testing::Values(Source::kDisk, Source::kMemory),
                         SourceName);

using ChannelTest = iotest::FolderTest;

TEST_F(ChannelTest, ReadsCutByTheEndFailOnDiskAndKeepZerosInMemory) {
    // The second ReadLong finds only 2 of its 4 bytes. On disk that records error 3; in memory it
    // yields 34 12 padded with zeros, which is 0x1234.
    WriteBytes("six.bin", {1, 2, 3, 4, 0x34, 0x12});
    ASSERT_EQ(OpenFile(0, "six.bin", 1), 1);
    int32_t value = 0;
    ReadLong(0, value);
    EXPECT_RAISES(3, ReadLong(0, value));

    MemFile memory({1, 2, 3, 4, 0x34, 0x12});
    ASSERT_EQ(OpenFile(1, memory.name().c_str(), 1), 1);
    ReadLong(1, value);
    ReadLong(1, value);
    EXPECT_EQ(value, 0x1234);
    EXPECT_EQ(EndOfFile(1), 1);
    // In memory, reading at the end is not an error.
    ReadLong(1, value);  // at the very end: nothing, and a value of 0
    EXPECT_EQ(value, 0);
}

TEST_F(ChannelTest, ReadStrPastTheEndOfAMemoryFileIsPaddedWithZeros) {
    MemFile memory(BytesOf("ab"));
    ASSERT_EQ(OpenFile(0, memory.name().c_str(), 1), 1);
    RtString text;
    ReadStr(0, text, 5);
    ASSERT_EQ(text.length, 5u);
    EXPECT_EQ(std::memcmp(text.data, "ab\0\0\0", 5), 0);
    // A count below 1 does not even look at the channel number.
    ReadStr(99, text, 0);
    EXPECT_EQ(text.length, 0u);
}

// A count read from the file may claim far more than the file holds: nothing is reserved
// for bytes that cannot come. A disk file fails as soon as it runs out; a memory file
// pads with zeros up to 64 KiB past its end and fails beyond that.
TEST_F(ChannelTest, ReadStrReservesNoMoreThanTheFileCanGive) {
    // The varying pattern would reveal a piece that was copied to the wrong place. 200000 bytes
    // span many read pieces.
    Bytes big(200000);
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + 1);
    WriteBytes("four.bin", {1, 2, 3, 4});
    WriteBytes("big.bin", big);
    MemFile fourInMemory({1, 2, 3, 4});
    struct Case {
        const char* what;
        std::string name;
        int32_t count;
        bool fails;
    } cases[] = {
        {"disk, claim of 2 GiB", "four.bin", 2046820474, true},
        {"disk, one byte too many", "four.bin", 5, true},
        {"disk, many pieces", "big.bin", 200000, false},
        {"memory, claim of 2 GiB", fourInMemory.name(), 2046820474, true},
        {"memory, just beyond the zero padding", fourInMemory.name(), 4 + 65537, true},
        {"memory, up to the end of the zero padding", fourInMemory.name(), 4 + 65536, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(OpenFile(0, c.name.c_str(), 1), 1);
        RtString text;
        bool failed = false;
        try {
            ReadStr(0, text, c.count);
        } catch (const iotest::UnexpectedProgramEnd&) {
            failed = true;
            EXPECT_EQ(runtimeErrors.errorNumber, 3);
        }
        EXPECT_EQ(failed, c.fails);
        // Checked on failure too: the capacity must never be sized from the claimed count. The cap
        // of 2 * 200000 + 64 allows for the largest read that can succeed.
        EXPECT_LE(text.capacity, 2u * 200000 + 64) << "reserved for bytes the file cannot give";
        if (!c.fails) {
            ASSERT_EQ(text.length, static_cast<uint32_t>(c.count));
            // The text is NUL-terminated just past its count.
            EXPECT_EQ(text.data[c.count], 0);
            if (c.name == "big.bin") EXPECT_EQ(std::memcmp(text.data, big.data(), big.size()), 0);
            else EXPECT_EQ(std::count(text.data + 4, text.data + c.count, 0), c.count - 4);
        }
        CloseFile(0);
    }
    // Clears the error 3 that the failing cases left behind.
    runtimeErrors.errorNumber = 0;
}

TEST_F(ChannelTest, MemoryFilesAreNeverReadOutsideTheirBlock) {
    MemFile memory(BytesOf("abcd"));
    ASSERT_EQ(OpenFile(0, memory.name().c_str(), 1), 1);
    int32_t value = 0;
    RtString line;
    // Mode 0 with -3 puts the position before the start and 9 puts it past the 4 bytes. Reads from
    // either position record error 3 instead of touching memory outside the block.
    FileSeek(0, -3, 0);
    EXPECT_RAISES(3, ReadByte(0, value));
    EXPECT_RAISES(3, ReadLine(0, line));
    FileSeek(0, 9, 0);
    EXPECT_RAISES(3, ReadLine(0, line));

    // Once the maker frees the block, a channel still open on it reads nothing.
    FileSeek(0, 0, 0);
    memory.Free();
    EXPECT_RAISES(3, ReadByte(0, value));
    EXPECT_RAISES(3, ReadLine(0, line));
}

TEST_F(ChannelTest, MemoryNamesOpenOnlyForALiveBlockOfTheNamedSize) {
    MemFile memory(BytesOf("abcd"));
    std::string wrongSize = memory.name();
    wrongSize[13] = '5';  // the last digit of the size field
    const std::string names[] = {
        "mem://       4.    1000", "mem://1", "mem://", wrongSize,
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        runtimeErrors.errorNumber = 0;
        EXPECT_EQ(OpenFile(0, name.c_str(), 1), 0);
        EXPECT_EQ(runtimeErrors.errorNumber, 3);
        EXPECT_EQ(FileLength(name.c_str()), 0);
        EXPECT_EQ(runtimeErrors.errorNumber, 3);
        EXPECT_EQ(FileExists(name.c_str()), 1);
    }
    // Only the exact name of the live block opens, and its length is the block's 4 bytes.
    EXPECT_EQ(OpenFile(0, memory.name().c_str(), 1), 1);
    EXPECT_EQ(FileLength(memory.name().c_str()), 4);
}

TEST_F(ChannelTest, TypedWritesLayOutLittleEndianBytesAndLeaveThePosition) {
    ASSERT_EQ(OpenFile(0, "out.bin", 0), 1);
    // Values are cut to their width: 0x1FE writes FE, 0x12345 writes 45 23, and -2 as a word
    // writes FE FF.
    WriteByte(0, -1);
    WriteUByte(0, 0x1FE);
    WriteWord(0, 0x12345);
    WriteUWord(0, -2);
    WriteLong(0, -2);
    WriteULong(0, 0x01020304);
    WriteFloat(0, -1.0);
    WriteDouble(0, 1.5);
    WriteStr(0, "hi");
    // WriteStr adds nothing after its text, while WriteLine ends with CR LF (13, 10).
    WriteLine(0, "x");
    // Writing leaves the reported position at 0 and EndOfFile at 1 on a channel opened for
    // writing.
    EXPECT_EQ(FilePosition(0), 0);
    EXPECT_EQ(EndOfFile(0), 1);
    CloseFile(0);
    Bytes expected = {0xFF, 0xFE, 0x45, 0x23, 0xFE, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x04, 0x03,
                      0x02, 0x01, 0x00, 0x00, 0x80, 0xBF, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F,
                      'h', 'i', 'x', 13, 10};
    EXPECT_EQ(ReadBytes("out.bin"), expected);
}

TEST_F(ChannelTest, WriteModeEmptiesAndAppendModeWritesBehind) {
    WriteBytes("log.txt", BytesOf("old contents"));
    // Mode -1 appends after the existing bytes. The last case shows it also creates a file that is
    // missing.
    ASSERT_EQ(OpenFile(0, "log.txt", -1), 1);
    WriteLine(0, "more");
    CloseFile(0);
    EXPECT_EQ(ReadBytes("log.txt"), BytesOf("old contentsmore\r\n"));

    // Mode 0 empties an existing file even when nothing is written.
    ASSERT_EQ(OpenFile(0, "log.txt", 0), 1);
    CloseFile(0);
    EXPECT_TRUE(ReadBytes("log.txt").empty());

    ASSERT_EQ(OpenFile(0, "new.txt", -1), 1);
    WriteStr(0, "n");
    CloseFile(0);
    EXPECT_EQ(ReadBytes("new.txt"), BytesOf("n"));
}

TEST_F(ChannelTest, FailedOpensRecordError3AndLeaveTheChannelClosed) {
    MemFile memory(BytesOf("abcd"));
    struct Case {
        std::string name;
        int32_t mode;
    };
    // Memory names cannot be opened for writing or appending. A missing file cannot be opened for
    // reading, and a missing folder cannot be written into.
    const Case cases[] = {
        {memory.name(), 0}, {memory.name(), -1}, {"mem://       4.    1000", 0},
        {"missing.txt", 1}, {"no/such/folder/file.txt", 0}, {"no/such/folder/file.txt", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " mode " + std::to_string(c.mode));
        runtimeErrors.errorNumber = 0;
        EXPECT_EQ(OpenFile(0, c.name.c_str(), c.mode), 0);
        EXPECT_EQ(runtimeErrors.errorNumber, 3);
        // GenFile answering 0 shows that the failed open left channel 0 free.
        EXPECT_EQ(GenFile(), 0);
    }
    // A successful open leaves the error number at 0.
    ASSERT_EQ(OpenFile(0, "fine.txt", 0), 1);
    EXPECT_EQ(runtimeErrors.errorNumber, 0);
}

TEST_F(ChannelTest, WritesWithoutADiskFileAndReadsOfClosedChannelsEndTheProgram) {
    MemFile memory(BytesOf("abcd"));
    ASSERT_EQ(OpenFile(1, memory.name().c_str(), 1), 1);
    int32_t value = 0;
    RtString text;
    // Channel 0 is closed. Channel 1 is open on memory, which refuses writes.
    EXPECT_RAISES(3, WriteByte(0, 1));
    EXPECT_RAISES(3, WriteLine(0, "x"));
    EXPECT_RAISES(3, WriteStr(1, "x"));
    EXPECT_RAISES(3, ReadByte(0, value));
    EXPECT_RAISES(3, ReadStr(0, text, 1));
    EXPECT_RAISES(3, ReadLine(0, text));
}

TEST_F(ChannelTest, ChannelNumbersOutside0To7EndTheProgramWithError7) {
    int32_t value = 0;
    double number = 0;
    RtString text;
    EXPECT_RAISES(7, OpenFile(8, "x.txt", 0));
    EXPECT_RAISES(7, CloseFile(-1));
    EXPECT_RAISES(7, ReadUWord(8, value));
    EXPECT_RAISES(7, ReadDouble(-1, number));
    EXPECT_RAISES(7, ReadStr(8, text, 1));
    EXPECT_RAISES(7, ReadLine(8, text));
    EXPECT_RAISES(7, WriteLong(8, 1));
    EXPECT_RAISES(7, FilePosition(8));
    EXPECT_RAISES(7, FileSeek(-1, 0, 0));
    // Unlike the other calls, EndOfFile answers 1 for a channel outside 0 to 7 instead of ending
    // the program.
    EXPECT_EQ(EndOfFile(8), 1);
    EXPECT_EQ(EndOfFile(-1), 1);
}

TEST_F(ChannelTest, GenFileAnswersTheLowestFreeChannel) {
    EXPECT_EQ(GenFile(), 0);
    ASSERT_EQ(OpenFile(0, "a.txt", 0), 1);
    ASSERT_EQ(OpenFile(2, "b.txt", 0), 1);
    EXPECT_EQ(GenFile(), 1);
    for (int32_t channel = 0; channel < 8; ++channel) {
        ASSERT_EQ(OpenFile(channel, ("f" + std::to_string(channel)).c_str(), 0), 1);
    }
    // With all eight channels open, -1 means no channel is free.
    EXPECT_EQ(GenFile(), -1);
    CloseFile(5);
    // Closing an already closed channel raises nothing.
    CloseFile(5);
    EXPECT_EQ(GenFile(), 5);
    EXPECT_EQ(EndOfFile(5), 1);
}

TEST_F(ChannelTest, FileLengthAndFileExistsTakeNamesAsGiven) {
    iotest::fs::create_directory("sub");
    WriteBytes("sub/ten.bin", Bytes(10, 7));
    // FileExists leaves the error number as it found it, which this 5 makes visible.
    runtimeErrors.errorNumber = 5;
    // A backslash works as a folder separator, and a folder does not count as an existing file.
    EXPECT_EQ(FileExists("sub\\ten.bin"), 1);
    EXPECT_EQ(FileExists("sub/ten.bin"), 1);
    EXPECT_EQ(FileExists("sub"), 0);
    EXPECT_EQ(FileExists("missing.bin"), 0);
    EXPECT_EQ(FileExists("mem://anything"), 1);
    EXPECT_EQ(runtimeErrors.errorNumber, 5);

    // FileLength sets the error number to 0 on success and to 3 when the file is missing,
    // answering 0.
    EXPECT_EQ(FileLength("sub\\ten.bin"), 10);
    EXPECT_EQ(runtimeErrors.errorNumber, 0);
    EXPECT_EQ(FileLength("missing.bin"), 0);
    EXPECT_EQ(runtimeErrors.errorNumber, 3);

    ASSERT_EQ(OpenFile(3, "sub\\made.txt", 0), 1);
    CloseFile(3);
    EXPECT_TRUE(iotest::fs::exists("sub/made.txt"));
}

TEST_F(ChannelTest, CopyFileCopiesDiskAndMemoryFilesExactly) {
    Bytes big(10000);
    // The i / 256 term shifts the pattern every 256 bytes, so a block copied to the wrong offset
    // would differ.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7 + i / 256);
    WriteBytes("big.bin", big);
    CopyFile("big.bin", "copy.bin");
    EXPECT_EQ(runtimeErrors.errorNumber, 0);
    EXPECT_EQ(ReadBytes("copy.bin"), big);

    MemFile memory(BytesOf("from memory\r\n"));
    // The destination is longer than the source, so an exact result shows it was emptied before
    // the copy, not written over in place.
    WriteBytes("target.txt", BytesOf("a longer text that must go entirely"));
    CopyFile(memory.name().c_str(), "target.txt");
    EXPECT_EQ(runtimeErrors.errorNumber, 0);
    EXPECT_EQ(ReadBytes("target.txt"), BytesOf("from memory\r\n"));

    // Copying an empty memory file still creates the destination, with no bytes in it.
    MemFile empty(Bytes{});
    CopyFile(empty.name().c_str(), "empty.bin");
    EXPECT_TRUE(iotest::fs::exists("empty.bin"));
    EXPECT_TRUE(ReadBytes("empty.bin").empty());
}

TEST_F(ChannelTest, CopyFileFailuresRecordError3AndKeepTheDestination) {
    WriteBytes("keep.txt", BytesOf("precious"));
    MemFile memory(BytesOf("abcd"));
    struct Case {
        std::string source;
        std::string destination;
    };
    // A missing source, a memory destination and a missing folder each record error 3, and
    // keep.txt must stay unchanged.
    const Case cases[] = {
        {"missing.txt", "keep.txt"},
        {"keep.txt", memory.name()},
        {"keep.txt", "no/such/folder/x.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " -> " + c.destination);
        runtimeErrors.errorNumber = 0;
        CopyFile(c.source.c_str(), c.destination.c_str());
        EXPECT_EQ(runtimeErrors.errorNumber, 3);
        EXPECT_EQ(ReadBytes("keep.txt"), BytesOf("precious"));
    }
}

}  // namespace
