// INI files: parsing by the line rules, storing and deleting, and the write-back.
#include "text_files_support.h"

namespace {

using textfiles::ReadText;
using textfiles::WriteText;
namespace fs = textfiles::fs;

class IniTest : public textfiles::TextFileTest {};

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
        EXPECT_EQ(IniGet(c.section, c.key, "-"), c.expected) << c.section << "/" << c.key;
    }
}

TEST_F(IniTest, AnUnchangedFileIsNotWrittenBack) {
    const std::string text = "; settings\r\n\r\n[Video]\r\nwidth = 640\r\n";
    WriteText("game.ini", text);
    IniOpen("game.ini");
    EXPECT_EQ(IniGet("Video", "width", ""), "640");
    IniOpen("other.ini");
    EXPECT_EQ(ReadText("game.ini"), text);
}

TEST_F(IniTest, StoringIntoAMissingFileCreatesItAtTheNextOpen) {
    IniOpen("new.ini");
    IniPut("Video", "width", "640");
    EXPECT_EQ(IniGet("video", "Width", "-"), "640");
    EXPECT_FALSE(fs::exists("new.ini"));
    IniOpen("other.ini");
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
    EXPECT_EQ(IniGet("A", "a", "-"), "-");
    EXPECT_EQ(IniGet("B", "x", "-"), "-");
    IniOpen("other.ini");
    EXPECT_EQ(ReadText("game.ini"), "[A]\r\nc=3\r\nb=20\r\nd=4\r\n[C]\r\ny=2\r\n");
}

TEST_F(IniTest, ASectionWithoutEntriesIsGoneAfterARoundTrip) {
    WriteText("game.ini", "[Empty]\r\n; only a comment\r\n[Full]\r\nk=v\r\n");
    IniOpen("game.ini");
    IniPut("Full", "k", "w");
    WriteBackIniFile();
    EXPECT_EQ(ReadText("game.ini"), "[Full]\r\nk=w\r\n");
}

TEST_F(IniTest, APackedFileReadsAndItsChangesGoToADiskFile) {
    UsePackedMedia({{"packed.ini", textfiles::BytesOf("[Video]\r\nwidth=320\r\n")}});
    ASSERT_FALSE(fs::exists("packed.ini"));
    IniOpen("packed.ini");
    EXPECT_EQ(IniGet("video", "width", "-"), "320");
    IniPut("Video", "height", "200");
    WriteBackIniFile();
    EXPECT_EQ(ReadText("packed.ini"), "[Video]\r\nwidth=320\r\nheight=200\r\n");
}

}  // namespace
