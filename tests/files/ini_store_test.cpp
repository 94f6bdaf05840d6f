// INI files: parsing by the line rules, storing and deleting, and the write-back.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "common/virtual_memory.h"
#include "files/file_stream.h"
#include "files/line_reader.h"
#include "text_files_support.h"

namespace {

using textfiles::ReadText;
using textfiles::WriteText;
namespace fs = textfiles::fs;

class IniTest : public textfiles::TextFileTest {};

// These cases show the rules. Section and key names ignore case, and blanks before a value go
// while trailing blanks stay. A trailing tab is dropped, and a line whose first non-blank is ';'
// is a comment. Only the first word of "[My Section]" names the section, a leading blank inside
// the brackets is dropped, and entries before any section belong to "".
TEST_F(IniTest, ReadsValuesByTheLineRules) {
    WriteText("game.ini",
              "top=level\r\n"
              "[Video]\r\n"
              "width = 640\r\n"
              "height=480\r\n"
              "title=  Hop Trail  \r\n"
              "tabbed=value\t\r\n"
              ";comment=ignored\r\n"
              "   ;indented=comment\r\n"
              "noequals\r\n"
              "nothing=\r\n"
              "\r\n"
              "[My Section]\r\n"
              "key=spaced\r\n"
              "[ Sound]\n"
              "volume=7");
    // IniOpen reads the whole file once, and every IniGet below answers from what it read.
    IniOpen("game.ini");
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"video", "WIDTH", "640"},          {"Video", "height", "480"},
        {"VIDEO", "title", "Hop Trail  "},  {"video", "tabbed", "value"},
        {"video", ";comment", "-"},         {"video", ";indented", "-"},
        {"video", "noequals", "-"},         {"video", "nothing", "-"},
        {"", "top", "level"},               {"My", "key", "spaced"},
        {"My Section", "key", "-"},         {"sound", "volume", "7"},
        {"missing", "width", "-"},          {"video", "depth", "-"},
    };
    for (const Case& c : cases) {
        // The third argument is the default, which comes back here as "-" wherever the key is
        // missing, commented out, empty or has no '='.
        EXPECT_EQ(IniGet(c.section, c.key, "-"), c.expected) << c.section << "/" << c.key;
    }
}

TEST_F(IniTest, AnUnchangedFileIsNotWrittenBack) {
    const std::string text = "; settings\r\n\r\n[Video]\r\nwidth = 640\r\n";
    WriteText("game.ini", text);
    IniOpen("game.ini");
    EXPECT_EQ(IniGet("Video", "width", ""), "640");
    // Opening another file is what writes the current one back. Because nothing was changed, the
    // original bytes stay, comment and blank line included.
    IniOpen("other.ini");
    EXPECT_EQ(ReadText("game.ini"), text);
}

TEST_F(IniTest, StoringIntoAMissingFileCreatesItAtTheNextOpen) {
    IniOpen("new.ini");
    IniPut("Video", "width", "640");
    EXPECT_EQ(IniGet("video", "Width", "-"), "640");
    // An IniPut stays in memory only, so the file does not exist until the next open writes it.
    EXPECT_FALSE(fs::exists("new.ini"));
    IniOpen("other.ini");
    // The file is written with CRLF endings and no blanks around '='. other.ini is never created,
    // because nothing was stored into it.
    EXPECT_EQ(ReadText("new.ini"), "[Video]\r\nwidth=640\r\n");
    EXPECT_FALSE(fs::exists("other.ini"));
}

TEST_F(IniTest, EmptyValuesDeleteKeysAndEmptyKeysDeleteSections) {
    WriteText("game.ini", "[A]\r\na=1\r\nb=2\r\nc=3\r\n[B]\r\nx=1\r\n[C]\r\ny=2\r\n");
    IniOpen("game.ini");
    IniPut("a", "A", "");       // the last entry, c, moves into a's place
    IniPut("b", "", "");        // the last section, C, moves into B's place
    IniPut("A", "B", "20");     // replaced; the stored key keeps its letters
    IniPut("a", "d", "4");      // appended
    IniPut("a", "gone", "");    // nothing to delete
    IniPut("missing", "", "");  // nothing to delete
    // Deleted keys and deleted sections both read back as the default.
    EXPECT_EQ(IniGet("A", "a", "-"), "-");
    EXPECT_EQ(IniGet("B", "x", "-"), "-");
    IniOpen("other.ini");
    // A stays first, holding c in a's old place, then b replaced by 20 and the appended d. C has
    // taken B's place, and section B is gone.
    EXPECT_EQ(ReadText("game.ini"), "[A]\r\nc=3\r\nb=20\r\nd=4\r\n[C]\r\ny=2\r\n");
}

TEST_F(IniTest, ASectionWithoutEntriesIsGoneAfterARoundTrip) {
    WriteText("game.ini", "[Empty]\r\n; only a comment\r\n[Full]\r\nk=v\r\n");
    IniOpen("game.ini");
    IniPut("Full", "k", "w");
    // WriteBackIniFile writes without opening another file. The section whose only line was a
    // comment is not written again, and its comment goes with it.
    WriteBackIniFile();
    EXPECT_EQ(ReadText("game.ini"), "[Full]\r\nk=w\r\n");
}

TEST_F(IniTest, APackedFileReadsAndItsChangesGoToADiskFile) {
    // UsePackedMedia makes packed.ini readable with no disk file of that name.
    UsePackedMedia({{"packed.ini", textfiles::BytesOf("[Video]\r\nwidth=320\r\n")}});
    ASSERT_FALSE(fs::exists("packed.ini"));
    IniOpen("packed.ini");
    EXPECT_EQ(IniGet("video", "width", "-"), "320");
    IniPut("Video", "height", "200");
    WriteBackIniFile();
    // The write-back creates a disk file under the packed name, holding the packed entries plus
    // the change.
    EXPECT_EQ(ReadText("packed.ini"), "[Video]\r\nwidth=320\r\nheight=200\r\n");
}

}  // namespace

namespace {

// A large file is read a piece at a time: its entries are all found, and memory for the
// whole file is never taken.
TEST_F(IniTest, ALargeFileIsReadWithoutHoldingItWhole) {
    // This is 256 MiB, so [last] comes after about a quarter of a gigabyte of zero bytes, far more
    // than the 64 KiB the test allows.
    const long long kFileBytes = 256LL << 20;
    {
        std::ofstream out("large.ini", std::ios::binary);
        out << "[first]\r\nkey=1\r\n";
        out.seekp(kFileBytes);  // a hole of zero bytes: lines of nothing
        out << "\n[last]\r\nkey=2\r\n";
    }
    // The test runs in a child process, so the peak of its virtual memory measures what IniOpen
    // reserved. Exit code 2 marks a child whose peak was already high before the open.
    EXPECT_EXIT(
        {
            const VirtualMemory before = ReadVirtualMemory();
            if (before.peak - before.size > 64 * 1024) {
                std::fprintf(stderr, "peak already far above the size\n");
                std::_Exit(2);
            }
            IniOpen("large.ini");
            const VirtualMemory after = ReadVirtualMemory();
            const bool found = IniGet("first", "key", "") == "1" && IniGet("last", "key", "") == "2";
            std::fprintf(stderr, "found %d, reserved %lld KiB\n", found ? 1 : 0,
                         static_cast<long long>(after.peak - before.size));
            std::_Exit(found && after.peak - before.size < 64 * 1024 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "found 1");
}

// Lines read from a stream a piece at a time are the lines of the whole file, also where
// a line, a cut or a carriage return meets the end of a piece.
TEST_F(IniTest, StreamedLinesAreTheLinesOfTheWholeFile) {
    std::string text;
    // The first line is 65534 characters, so its CRLF ends exactly at byte 65536. The others sit
    // around 1024, and a length of 0 makes an empty line.
    for (int length : {65534, 1023, 1024, 1025, 3000, 0, 5}) {
        text.append(static_cast<size_t>(length), 'x');
        text += "\r\n";
    }
    // The padding is 65536 - size % 65536 - 1 bytes, so the total becomes one less than a multiple
    // of 65536. The '\r' that follows then lands on the last byte of a piece, and its '\n' lands
    // on the first byte of the next piece.
    text.append(65536 - text.size() % 65536 - 1, 'y');
    text += "\r\nlast\r";
    // A 70000-character line is longer than one 65536-byte piece, and the data ends in a lone CR
    // with no line feed.
    text += std::string(70000, 'z') + "\r\n" + std::string(1023, 'w') + "\r\n" + std::string(1023, 'v') + "\r";
    for (LongLineRest rest : {LongLineRest::kNextLine, LongLineRest::kSkipped}) {
        // The cuts are the whole text, the text without its final CR, and 66560, 65536 and 131072
        // bytes. These make the data end in the middle of a line or exactly at the end of a piece.
        for (size_t cut : {text.size(), text.size() - 1, size_t{65536} + 1024, size_t{65536}, size_t{65536 * 2}}) {
            SCOPED_TRACE(std::to_string(cut) + (rest == LongLineRest::kSkipped ? " skipping" : ""));
            const std::string data = text.substr(0, cut);
            WriteText("lines.txt", data);
            FileStream stream;
            ASSERT_TRUE(stream.OpenForReading("lines.txt"));
            StreamLineReader streamed(stream, rest);
            // TextLineReader reads the whole buffer at once and serves as the reference. The
            // streamed reader must give the same lines and stop at the same point.
            TextLineReader whole(reinterpret_cast<const uint8_t*>(data.data()), data.size(), rest);
            char expected[kTextLineLimit + 1], line[kTextLineLimit + 1];
            int count = 0;
            // count also counts the final call that answers false, so count > 1 means at least one
            // line was read.
            for (bool more = true; more; ++count) {
                more = whole.Next(expected);
                ASSERT_EQ(streamed.Next(line), more) << "line " << count;
                if (more) {
                    ASSERT_STREQ(line, expected) << "line " << count;
                }
            }
            // failed() stays false, so the cut data never counted as a read error.
            EXPECT_FALSE(streamed.failed());
            EXPECT_GT(count, 1);
        }
    }
}

}  // namespace
