// The text-file readers: INI files (read, changed, written back and read again), line
// files (the same), and the typed reads of the file channels.
#include <string>
#include <vector>

#include "fuzz/targets/targets.h"
#include "files/file_channels.h"
#include "files/ini_store.h"
#include "quendar/files.h"
#include "quendar/ini.h"
#include "quendar/line_files.h"

namespace {

using IniSnapshot = std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;

IniSnapshot SnapshotIniStore() {
    IniSnapshot snapshot;
    for (int32_t i = 0; i < iniStore.sections.size1; ++i) {
        IniSection& section = iniStore.sections.At(i);
        snapshot.push_back({section.name.c_str(), {}});
        for (int32_t j = 0; j < section.entries.size1; ++j) {
            IniEntry& entry = section.entries.At(j);
            snapshot.back().second.push_back({entry.key.c_str(), entry.value.c_str()});
        }
    }
    return snapshot;
}

// True when a line of the bytes holds 1024 characters or more before its line feed.
bool HasCutLine(const uint8_t* data, size_t size) {
    size_t length = 0;
    for (size_t i = 0; i < size; ++i) {
        length = data[i] == '\n' ? 0 : length + 1;
        if (length >= 1024) return true;
    }
    return false;
}

}  // namespace

int FuzzIni(const uint8_t* data, size_t size) {
    const std::string path = FuzzScratchFolder() + "/settings.ini";
    const std::string other = FuzzScratchFolder() + "/other.ini";
    if (!WriteFuzzFile(path, data, size)) return 0;
    IniOpen(path.c_str());
    IniGet("General", "Name", "none");
    // A stored value makes the store write the file back when the next file is opened;
    // what it held then is what reading the written file gives.
    IniPut("FuzzSection", "FuzzKey", "stored value");
    const IniSnapshot stored = SnapshotIniStore();
    IniOpen(other.c_str());
    IniOpen(path.c_str());
    FUZZ_CHECK(SnapshotIniStore() == stored);
    FUZZ_CHECK(std::string(IniGet("fuzzsection", "fuzzkey", "").c_str()) == "stored value");
    IniOpen("");
    return 0;
}

int FuzzLineFile(const uint8_t* data, size_t size) {
    const std::string path = FuzzScratchFolder() + "/lines.txt";
    if (!WriteFuzzFile(path, data, size)) return 0;
    const RtString name(path.c_str());
    constexpr int32_t kStoredLine = 7;
    std::vector<std::string> lines;
    for (int32_t i = 0; i < 256; ++i) lines.push_back(GetLine(name, i).c_str());
    // A stored line is written back with the others when the cache lets go of the file,
    // and every other line reads again as it did.
    PutLine(name, kStoredLine, RtString("stored line"));
    SelectLineFile();
    lines[kStoredLine] = "stored line";
    // A line cut at 1024 characters comes back followed by an empty line (its rest
    // then starts after the written line end), so only files without one read the same.
    if (!HasCutLine(data, size))
        for (int32_t i = 0; i < 256; ++i) FUZZ_CHECK(lines[i] == GetLine(name, i).c_str());
    SelectLineFile();
    return 0;
}

int FuzzFileChannel(const uint8_t* data, size_t size) {
    // The first byte says disk or memory file and how many reads follow, one byte each
    // (and one more for a count or an offset); the rest is the file.
    FuzzChoices choices(data, size);
    const uint8_t setup = choices.Byte();
    const bool onDisk = (setup & 0x80) != 0;
    const int32_t readCount = setup & 0x3F;
    std::vector<uint8_t> reads;
    for (int32_t i = 0; i < readCount * 2; ++i) reads.push_back(choices.Byte());
    const std::vector<uint8_t> file(choices.Rest(), choices.Rest() + choices.RestSize());

    constexpr int32_t kChannel = 3;
    FuzzMemoryFile memory(file.data(), file.size());
    const std::string diskName = FuzzScratchFolder() + "/channel.bin";
    if (onDisk && !WriteFuzzFile(diskName, file.data(), file.size())) return 0;
    if (OpenFile(kChannel, (onDisk ? diskName : memory.name()).c_str(), 1) != 1) {
        FUZZ_CHECK(false);
    }
    const FileStream& stream = fileChannels[kChannel];
    FUZZ_CHECK(stream.size == static_cast<int32_t>(file.size()));
    // Reading past the end of a disk file ends the program by design, so a disk read
    // is made only where the bytes are there; a memory file gives what remains.
    auto fits = [&](int32_t width) {
        return stream.position >= 0 && stream.position <= stream.size &&
               (!onDisk || int64_t{stream.position} + width <= stream.size);
    };
    for (int32_t i = 0; i < readCount; ++i) {
        const uint8_t kind = reads[2 * i], argument = reads[2 * i + 1];
        int32_t integer = 0;
        double number = 0;
        RtString text;
        switch (kind % 12) {
            case 0: if (fits(1)) ReadByte(kChannel, integer); break;
            case 1: if (fits(2)) ReadWord(kChannel, integer); break;
            case 2: if (fits(4)) ReadLong(kChannel, integer); break;
            case 3: if (fits(1)) ReadUByte(kChannel, integer); FUZZ_CHECK(integer >= 0 && integer < 256); break;
            case 4: if (fits(2)) ReadUWord(kChannel, integer); FUZZ_CHECK(integer >= 0 && integer < 65536); break;
            case 5: if (fits(4)) ReadULong(kChannel, integer); break;
            case 6: if (fits(4)) ReadFloat(kChannel, number); break;
            case 7: if (fits(8)) ReadDouble(kChannel, number); break;
            case 8:
                if (fits(argument)) {
                    ReadStr(kChannel, text, argument);
                    FUZZ_CHECK(text.length == argument);
                }
                break;
            case 9:
                if (EndOfFile(kChannel) == 0 && stream.position >= 0) {
                    ReadLine(kChannel, text);
                    FUZZ_CHECK(text.length <= 1024);
                }
                break;
            case 10:
                if (EndOfFile(kChannel) == 0 && stream.position >= 0) ReadLineInteger(kChannel, integer);
                break;
            default:
                // Anywhere in the file, its end included.
                FileSeek(kChannel, stream.size == 0 ? 0 : argument % (stream.size + 1), 0);
                break;
        }
        FUZZ_CHECK(!onDisk || stream.position <= stream.size);
    }
    CloseFile(kChannel);
    return 0;
}
