// The file channel commands.
#include "files/file_channels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/media_pack.h"
#include "files/mem_file.h"
#include "platform/file.h"
#include "quendar/files.h"
#include "quendar/runtime_errors.h"
#include "runtime/error_record.h"

FileStream fileChannels[kFileChannelCount];

void CloseAllFileChannels() {
    for (FileStream& channel : fileChannels) channel.Close();
}

namespace {

constexpr int32_t kLineLimit = 1024;
constexpr int32_t kLinePiece = 64;
constexpr int32_t kCopyBlock = 4096;
// ReadStr: the first piece read from a disk file, and how far past the end of a memory
// file its zero padding may reach.
constexpr int32_t kReadPiece = 1 << 16;
constexpr int64_t kMemoryZeroTail = 1 << 16;

FileStream& Channel(int32_t channel) {
    if (channel < 0 || channel >= kFileChannelCount)
        RaiseRuntimeError(kErrorOutOfMemory, RtString("file channel ") + RtString(channel) + " is not 0 to 7");
    return fileChannels[channel];
}

// Reads width bytes (1 to 8) into a zeroed value, so bytes a memory file could not
// supply stay zero; ends the program with error 3 when the read fails.
uint64_t ReadBits(int32_t channel, int32_t width) {
    FileStream& stream = Channel(channel);
    uint8_t bytes[8] = {};
    if (!stream.Read(bytes, width))
        RaiseRuntimeError(kErrorNoSuchFile,
                          RtString("file channel ") + RtString(channel) + ": not open, or read past its end");
    uint64_t bits = 0;
    for (int32_t i = width - 1; i >= 0; --i) bits = bits << 8 | bytes[i];
    return bits;
}

void WriteBytes(int32_t channel, const void* bytes, int32_t count) {
    FileStream& stream = Channel(channel);
    if (stream.handle == 0 || !stream.Write(bytes, count))
        RaiseRuntimeError(kErrorNoSuchFile, RtString("file channel ") + RtString(channel) +
                                                ": not open for writing, or the write failed");
}

void WriteBits(int32_t channel, uint64_t bits, int32_t width) {
    uint8_t bytes[8];
    for (int32_t i = 0; i < width; ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    WriteBytes(channel, bytes, width);
}

// A line of an OS file, read in pieces of 64 bytes. The file pointer is moved back behind
// the line feed, so the next read starts with the next line.
void ReadLineFromFile(FileStream& stream, char* line) {
    int32_t got = 0;
    while (got < kLineLimit) {
        int32_t ask = std::min(kLinePiece, kLineLimit - got);
        int64_t came = platform::ReadFromFile(stream.handle, line + got, ask);
        if (came > 0) stream.position = static_cast<int32_t>(static_cast<uint32_t>(stream.position) + static_cast<uint32_t>(came));
        // Nothing at all is an error; nothing after a first piece is the end of a last
        // line whose length happens to be a multiple of the piece.
        if (came < 0 || (came == 0 && got == 0)) RaiseRuntimeError(kErrorNoSuchFile);
        int32_t end = got + static_cast<int32_t>(came);
        for (int32_t i = got; i < end; ++i) {
            if (line[i] != '\n') continue;
            int32_t behind = end - (i + 1);
            if (behind > 0) {
                stream.position -= behind;
                platform::SeekFile(stream.handle, -behind, 1);
            }
            std::memset(line + i, 0, static_cast<size_t>(end - i));
            if (i > 0 && line[i - 1] == '\r') line[i - 1] = 0;
            return;
        }
        if (came < ask) {
            // The end of the file ends the last line as a line feed would.
            if (end > 0 && line[end - 1] == '\r') line[end - 1] = 0;
            return;
        }
        got = end;
    }
}

// A line of a memory file. The block itself is never changed.
void ReadLineFromMemory(FileStream& stream, char* line) {
    if (stream.position < 0 || stream.position >= stream.size ||
        !IsMemBlockLive(stream.memData, stream.size))
        RaiseRuntimeError(kErrorNoSuchFile);
    const uint8_t* start = stream.memData + stream.position;
    int32_t remain = stream.size - stream.position;
    int32_t limit = std::min(remain, kLineLimit);
    int32_t length = 0;
    while (length < limit && start[length] != '\n') ++length;
    bool lineFeed = length < limit;
    std::memcpy(line, start, static_cast<size_t>(length));
    stream.position += length + (lineFeed ? 1 : 0);
    bool endOfData = !lineFeed && length == remain && length < kLineLimit;
    if ((lineFeed || endOfData) && length > 0 && line[length - 1] == '\r') line[length - 1] = 0;
}

}  // namespace

int32_t GenFile() {
    for (int32_t i = 0; i < kFileChannelCount; ++i) {
        if (!fileChannels[i].IsOpen()) return i;
    }
    return -1;
}

int32_t OpenFile(int32_t channel, const RtString& name, int32_t mode) {
    runtimeErrors.errorNumber = kErrorSuccess;
    FileStream& stream = Channel(channel);
    stream.Close();
    bool opened;
    if (mode > 0) {
        std::string resolved;
        bool found = ResolveMediaName(name.c_str(), resolved) != 0;
        opened = stream.OpenForReading(resolved.c_str());
        if (!found || !opened) RecordError(kErrorNoSuchFile);
    } else {
        opened = mode == 0 ? stream.OpenForWriting(name.c_str()) : stream.OpenForAppending(name.c_str());
        if (!opened) RecordError(kErrorNoSuchFile);
    }
    return opened ? 1 : 0;
}

void CloseFile(int32_t channel) { Channel(channel).Close(); }

void ReadByte(int32_t channel, int32_t& value) { value = static_cast<int8_t>(ReadBits(channel, 1)); }
void ReadWord(int32_t channel, int32_t& value) { value = static_cast<int16_t>(ReadBits(channel, 2)); }
void ReadLong(int32_t channel, int32_t& value) { value = static_cast<int32_t>(ReadBits(channel, 4)); }
void ReadUByte(int32_t channel, int32_t& value) { value = static_cast<uint8_t>(ReadBits(channel, 1)); }
void ReadUWord(int32_t channel, int32_t& value) { value = static_cast<uint16_t>(ReadBits(channel, 2)); }
void ReadULong(int32_t channel, int32_t& value) { value = static_cast<int32_t>(ReadBits(channel, 4)); }

void ReadFloat(int32_t channel, double& value) {
    auto bits = static_cast<uint32_t>(ReadBits(channel, 4));
    float single;
    std::memcpy(&single, &bits, sizeof single);
    value = single;
}

void ReadDouble(int32_t channel, double& value) {
    uint64_t bits = ReadBits(channel, 8);
    std::memcpy(&value, &bits, sizeof value);
}

void ReadStr(int32_t channel, RtString& text, int32_t count) {
    if (count < 1) {
        text = "";
        return;
    }
    FileStream& stream = Channel(channel);
    if (!stream.IsOpen()) RaiseRuntimeError(kErrorNoSuchFile);
    // The count often comes from the file itself, so nothing is reserved for bytes the
    // file cannot give. A disk file must deliver every byte: the text grows with the
    // pieces that arrive, and a claim beyond the end fails before it costs memory. A
    // memory file pads a read cut by its end with zeros, up to a bound; a count reaching
    // further past the end is bad data and fails as a disk file does.
    uint32_t reserved = static_cast<uint32_t>(count);
    if (stream.handle == 0) {
        int64_t remaining = std::max<int64_t>(0, int64_t{stream.size} - stream.position);
        if (count - remaining > kMemoryZeroTail) RaiseRuntimeError(kErrorNoSuchFile);
    } else {
        reserved = static_cast<uint32_t>(std::min(count, kReadPiece));
    }
    text.ReserveCapacity(reserved + 32, false);
    std::memset(text.data, 0, text.capacity);
    text.length = 0;
    int32_t got = 0;
    while (got < count) {
        int32_t piece = count - got;
        if (stream.handle != 0) {
            // Doubling pieces: the text is never more than twice what has arrived.
            piece = std::min(piece, std::max(kReadPiece, got));
            text.length = static_cast<uint32_t>(got);
            text.ReserveCapacity(static_cast<uint32_t>(got) + static_cast<uint32_t>(piece) + 32, true);
        }
        if (!stream.Read(text.data + got, piece)) RaiseRuntimeError(kErrorNoSuchFile);
        got += piece;
    }
    std::memset(text.data + count, 0, text.capacity - static_cast<uint32_t>(count));
    text.length = static_cast<uint32_t>(count);
}

void ReadLine(int32_t channel, RtString& text) {
    FileStream& stream = Channel(channel);
    text.ReserveCapacity(kLineLimit, false);
    std::memset(text.data, 0, text.capacity);
    text.length = 0;
    if (stream.handle != 0) {
        ReadLineFromFile(stream, text.data);
    } else if (stream.memData != nullptr) {
        ReadLineFromMemory(stream, text.data);
    } else {
        RaiseRuntimeError(kErrorNoSuchFile);
    }
    text.FixLength();
}

void ReadLineNumber(int32_t channel, double& value) {
    RtString line;
    ReadLine(channel, line);
    value = std::atof(line.c_str());
}

void ReadLineInteger(int32_t channel, int32_t& value) {
    RtString line;
    ReadLine(channel, line);
    value = std::atoi(line.c_str());
}

void WriteByte(int32_t channel, int32_t value) { WriteBits(channel, static_cast<uint32_t>(value), 1); }
void WriteWord(int32_t channel, int32_t value) { WriteBits(channel, static_cast<uint32_t>(value), 2); }
void WriteLong(int32_t channel, int32_t value) { WriteBits(channel, static_cast<uint32_t>(value), 4); }
void WriteUByte(int32_t channel, int32_t value) { WriteBits(channel, static_cast<uint32_t>(value), 1); }
void WriteUWord(int32_t channel, int32_t value) { WriteBits(channel, static_cast<uint32_t>(value), 2); }
void WriteULong(int32_t channel, int32_t value) { WriteBits(channel, static_cast<uint32_t>(value), 4); }

void WriteFloat(int32_t channel, double value) {
    auto single = static_cast<float>(value);
    uint32_t bits;
    std::memcpy(&bits, &single, sizeof bits);
    WriteBits(channel, bits, 4);
}

void WriteDouble(int32_t channel, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteBits(channel, bits, 8);
}

void WriteStr(int32_t channel, const RtString& text) {
    WriteBytes(channel, text.data, static_cast<int32_t>(text.length));
}

void WriteLine(int32_t channel, const RtString& text) {
    WriteBytes(channel, text.data, static_cast<int32_t>(text.length));
    WriteBytes(channel, "\r\n", 2);
}

int32_t FilePosition(int32_t channel) { return Channel(channel).position; }

void FileSeek(int32_t channel, int32_t offset, int32_t mode) {
    FileStream& stream = Channel(channel);
    if (!stream.IsOpen()) return;
    stream.Seek(offset, mode < 0 ? 2 : mode == 0 ? 0 : 1);
}

int32_t EndOfFile(int32_t channel) {
    if (channel < 0 || channel >= kFileChannelCount) return 1;
    const FileStream& stream = fileChannels[channel];
    if (!stream.IsOpen()) return 1;
    return stream.size <= stream.position ? 1 : 0;
}

int32_t FileLength(const RtString& name) {
    runtimeErrors.errorNumber = kErrorSuccess;
    FileStream stream;
    if (!stream.OpenForReading(name.c_str())) {
        RecordError(kErrorNoSuchFile);
        return 0;
    }
    return stream.Size();
}

// A file packed with the program exists for it too: the program opens it by the same
// name, so a loader that asks first must not be told it is missing.
int32_t FileExists(const RtString& name) {
    if (IsMemFileName(name.c_str())) return 1;
    if (platform::CanOpenForReading(name.c_str())) return 1;
    return MediaPackHolds(name.c_str());
}

void CopyFile(const RtString& source, const RtString& destination) {
    runtimeErrors.errorNumber = kErrorSuccess;
    FileStream in;
    FileStream out;
    // The destination is only emptied once the source is known to be readable.
    bool opened = in.OpenForReading(source.c_str()) && !IsMemFileName(destination.c_str()) &&
                  out.OpenForWriting(destination.c_str());
    if (!opened) {
        RecordError(kErrorNoSuchFile);
        return;
    }
    uint8_t block[kCopyBlock];
    int32_t remaining = in.size;
    while (remaining > 0) {
        int32_t count = std::min(kCopyBlock, remaining);
        if (!in.Read(block, count) || !out.Write(block, count)) {
            in.Close();
            out.Close();
            platform::DeleteFile(destination.c_str());
            return;
        }
        remaining -= count;
    }
}
