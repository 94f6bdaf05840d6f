// A standard MIDI file is a header chunk "MThd" (format, track count, time division)
// and track chunks "MTrk" of events, each after a variable-length tick delta. Numbers
// are big-endian. Only the timing matters here: where each track ends, and the tempo
// changes (meta event 0x51, microseconds per quarter note, 500000 until the first).
#include "audio/music_midi_length.h"

#include <algorithm>
#include <cstring>

#include "files/byte_cursor.h"

namespace {

// A variable-length quantity: seven bits a byte, at most four bytes.
bool ReadVariable(ByteCursor& cursor, uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t byte = 0;
        if (!cursor.U8(byte)) return false;
        value = value << 7 | (byte & 0x7Fu);
        if ((byte & 0x80) == 0) return true;
    }
    return false;
}

struct TempoChange {
    uint64_t tick;
    uint32_t microsecondsPerQuarter;
};

// Reads one track's events; its last tick goes to endTick, its tempo changes to tempos.
bool ReadTrack(ByteCursor track, uint64_t& endTick, std::vector<TempoChange>& tempos) {
    uint64_t tick = 0;
    uint8_t runningStatus = 0;
    while (track.Remaining() > 0) {
        uint32_t delta = 0;
        uint8_t status = 0;
        if (!ReadVariable(track, delta) || !track.PeekU8(status)) return false;
        tick += delta;
        if (status & 0x80) {
            track.Skip(1);
        } else if (runningStatus != 0) {
            status = runningStatus;
        } else {
            return false;
        }
        if (status == 0xFF) {
            uint8_t type = 0;
            uint32_t length = 0;
            if (!track.U8(type) || !ReadVariable(track, length) || length > track.Remaining()) return false;
            runningStatus = 0;
            if (type == 0x2F) break;
            if (type == 0x51 && length == 3) {
                uint8_t a = 0, b = 0, c = 0;
                track.U8(a);
                track.U8(b);
                track.U8(c);
                uint32_t tempo = static_cast<uint32_t>(a) << 16 | static_cast<uint32_t>(b) << 8 | c;
                if (tempo > 0) tempos.push_back({tick, tempo});
            } else {
                track.Skip(length);
            }
        } else if (status == 0xF0 || status == 0xF7) {
            uint32_t length = 0;
            if (!ReadVariable(track, length) || !track.Skip(length)) return false;
            runningStatus = 0;
        } else if (status >= 0xF0) {
            return false;  // system messages other than exclusive have no place in a file
        } else {
            runningStatus = status;
            uint8_t kind = status & 0xF0;
            if (!track.Skip(kind == 0xC0 || kind == 0xD0 ? 1 : 2)) return false;
        }
    }
    endTick = tick;
    return true;
}

}  // namespace

double MidiFileLength(const std::vector<uint8_t>& bytes) {
    ByteCursor cursor(bytes.data(), bytes.size());
    char tag[4];
    uint32_t headerSize = 0;
    uint16_t format = 0, trackCount = 0, division = 0;
    if (!cursor.Tag(tag) || std::memcmp(tag, "MThd", 4) != 0 || !cursor.U32BigEndian(headerSize) || headerSize < 6 ||
        headerSize > cursor.Remaining())
        return 0;
    cursor.U16BigEndian(format);
    cursor.U16BigEndian(trackCount);
    cursor.U16BigEndian(division);
    cursor.Skip(headerSize - 6);
    if (format > 2 || trackCount == 0 || division == 0) return 0;

    uint64_t lastTick = 0;
    std::vector<TempoChange> tempos;
    uint32_t tracksRead = 0;
    while (tracksRead < trackCount && cursor.Remaining() >= 8) {
        uint32_t size = 0;
        cursor.Tag(tag);
        cursor.U32BigEndian(size);
        // A track cut off by the end of the file is read as far as it goes.
        size_t available = std::min<size_t>(size, cursor.Remaining());
        if (std::memcmp(tag, "MTrk", 4) == 0) {
            uint64_t endTick = 0;
            if (!ReadTrack(ByteCursor(bytes.data() + cursor.Position(), available), endTick, tempos)) return 0;
            lastTick = std::max(lastTick, endTick);
            ++tracksRead;
        }
        cursor.Skip(available);
    }
    if (tracksRead == 0) return 0;

    double microseconds = 0;
    if (division & 0x8000) {
        // Time code: frames per second (stored negated) times ticks per frame; no tempo.
        int framesPerSecond = -static_cast<int8_t>(division >> 8);
        int ticksPerFrame = static_cast<int>(division & 0xFF);
        if (framesPerSecond <= 0 || ticksPerFrame == 0) return 0;
        microseconds = static_cast<double>(lastTick) * 1e6 / (framesPerSecond * ticksPerFrame);
    } else {
        // Changes at the same tick take effect in the order the tracks give them.
        std::stable_sort(tempos.begin(), tempos.end(),
                         [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
        uint64_t tick = 0;
        double tempo = 500000;
        for (const TempoChange& change : tempos) {
            if (change.tick >= lastTick) break;
            microseconds += static_cast<double>(change.tick - tick) * tempo / division;
            tick = change.tick;
            tempo = change.microsecondsPerQuarter;
        }
        microseconds += static_cast<double>(lastTick - tick) * tempo / division;
    }
    return microseconds / 1000;
}
