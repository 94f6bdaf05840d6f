// File channels: the program writes a small record file, typed values and a text line,
// then reads it back value by value and shows what it read, with the file's length and
// the read position after each value. Space writes it again with the next count.
// Escape ends the program.
#include "quendar.h"

void ProjectSettings() {
    projectSettings.screenWidth = 640;
    projectSettings.screenHeight = 480;
    projectSettings.programName = "Files: channels";
    // Under the example tests: debug mode, so the error log shows how the program ended.
    projectSettings.debugMode = GetEnv("QUENDAR_EXAMPLE_FRAMES").length > 0;
}

void WriteRecord(int32_t count) {
    int32_t channel = GenFile();
    OpenFile(channel, "record.dat", 0);  // 0: write
    WriteLong(channel, count);
    WriteWord(channel, -1234);
    WriteUByte(channel, 200);
    WriteDouble(channel, 3.14159);
    WriteLine(channel, "a line of text");
    CloseFile(channel);
}

RtArray<RtString> ReadRecord() {
    RtArray<RtString> shown;
    int32_t channel = GenFile(), number;
    double real;
    RtString line;
    if (OpenFile(channel, "record.dat", 1) == 0) return shown;  // 1: read
    ReadLong(channel, number);
    shown.Append("ReadLong   " + NumberToText(number) + "   at " + NumberToText(FilePosition(channel)));
    ReadWord(channel, number);
    shown.Append("ReadWord   " + NumberToText(number) + "   at " + NumberToText(FilePosition(channel)));
    ReadUByte(channel, number);
    shown.Append("ReadUByte  " + NumberToText(number) + "   at " + NumberToText(FilePosition(channel)));
    ReadDouble(channel, real);
    shown.Append("ReadDouble " + NumberToText(real) + "   at " + NumberToText(FilePosition(channel)));
    ReadLine(channel, line);
    shown.Append("ReadLine   \"" + line + "\"   at " + NumberToText(FilePosition(channel)));
    shown.Append(EndOfFile(channel) ? RtString("EndOfFile: 1, all read") : RtString("EndOfFile: 0"));
    CloseFile(channel);
    return shown;
}

void GameMain() {
    int32_t count = 1;
    WriteRecord(count);
    RtArray<RtString> shown = ReadRecord();
    // QUENDAR_EXAMPLE_FRAMES=N ends the program after N frames.
    const int32_t frameLimit = GetEnv("QUENDAR_EXAMPLE_FRAMES").ToInt();
    for (int32_t frame = 1;; ++frame) {
        if (InKey() == " ") {
            WriteRecord(++count);
            shown = ReadRecord();
        }
        ClearScreen(0x283018);
        Print("record.dat: " + NumberToText(FileLength("record.dat")) + " bytes", 16, 16);
        for (int32_t i = 0; i < shown.size1; ++i) Print(shown.At(i), 16, 48 + 16 * i);
        Print("Space: write it again with the next count", 16, 460);
        ShowScreen();
        if (frame == frameLimit) EndProgram();
    }
}
