// The playing time of MIDI files, which the MIDI decoder cannot tell: tempo changes in
// any track, running status, time-code division, and files that must give 0.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/music_midi_length.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Concatenates the parts in order into one byte string.
Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Builds an MThd chunk with big-endian fields. size is written as the chunk length and also
// decides how many field bytes follow. Above 6 the fields are padded with zeros; below 6 they are
// cut, so size 5 drops the division's low byte.
Bytes Header(uint16_t format, uint16_t tracks, uint16_t division, uint32_t size = 6) {
    Bytes out = {'M', 'T', 'h', 'd', static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
                 static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)};
    Bytes fields = {static_cast<uint8_t>(format >> 8), static_cast<uint8_t>(format),
                    static_cast<uint8_t>(tracks >> 8), static_cast<uint8_t>(tracks),
                    static_cast<uint8_t>(division >> 8), static_cast<uint8_t>(division)};
    fields.resize(size >= 6 ? size : fields.size(), 0);
    out.insert(out.end(), fields.begin(), fields.begin() + std::min<size_t>(fields.size(), size));
    return out;
}

// When claimedSize is given, it replaces the true length in the chunk header, so a test can
// announce more bytes than follow.
Bytes Track(const Bytes& events, int64_t claimedSize = -1) {
    uint32_t size = claimedSize >= 0 ? static_cast<uint32_t>(claimedSize) : static_cast<uint32_t>(events.size());
    Bytes out = {'M', 'T', 'r', 'k', static_cast<uint8_t>(size >> 24), static_cast<uint8_t>(size >> 16),
                 static_cast<uint8_t>(size >> 8), static_cast<uint8_t>(size)};
    out.insert(out.end(), events.begin(), events.end());
    return out;
}

// The end-of-track meta event at delta 0.
const Bytes kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

// A set-tempo meta event: a one-byte delta (below 0x80), then the microseconds per quarter note in
// three big-endian bytes.
Bytes Tempo(uint8_t delta, uint32_t microsecondsPerQuarter) {
    return {delta, 0xFF, 0x51, 0x03, static_cast<uint8_t>(microsecondsPerQuarter >> 16),
            static_cast<uint8_t>(microsecondsPerQuarter >> 8), static_cast<uint8_t>(microsecondsPerQuarter)};
}

// A note of 192 ticks (two delta bytes, 0x81 0x40) with running status for the
// note-off given as a note-on of velocity 0.
const Bytes kNote = {0x00, 0x90, 0x3C, 0x64, 0x81, 0x40, 0x3C, 0x00};

// At division 96 a quarter note is 96 ticks. The expected times assume 500000 microseconds a
// quarter until a tempo event says otherwise, so kNote's 192 ticks are 2 quarters, or 1000 ms.
TEST(MidiFileLength, FollowsTempoChangesAndDivisions) {
    // Worked numbers for the cases. The half-way change gives 96 ticks at 500 ms plus 96 at 250
    // ms, 750 in all. A tempo of 1000000 makes the 192 ticks of the other track 2000 ms. A delta
    // of 0x83 0x00 is 384 ticks, 4 quarters, 2000 ms. Division 0xE728 is 25 frames of 0x28 = 40
    // ticks a second, 1000 ticks a second, so a delta of 0x83 0x74 = 500 ticks gives 500 ms.
    struct Case {
        const char* what;
        Bytes file;
        double milliseconds;
    } cases[] = {
        {"one note at the default tempo", Join({Header(0, 1, 96), Track(Join({kNote, kEndOfTrack}))}), 1000},
        {"a tempo change half way",
         Join({Header(0, 1, 96), Track(Join({{0x00, 0x90, 0x3C, 0x64}, Tempo(0x60, 250000),
                                             {0x60, 0x80, 0x3C, 0x40}, kEndOfTrack}))}),
         500 + 250},
        {"the tempo of another track",
         Join({Header(1, 2, 96), Track(Join({Tempo(0, 1000000), kEndOfTrack})), Track(Join({kNote, kEndOfTrack}))}),
         2000},
        {"a tempo change at the last event counts nothing",
         Join({Header(1, 2, 96), Track(Join({kNote, kEndOfTrack})),
               Track(Join({{0x81, 0x40, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x64}, kEndOfTrack}))}),
         1000},
        {"the longest track decides",
         Join({Header(1, 2, 96), Track(Join({kNote, kEndOfTrack})),
               Track(Join({{0x83, 0x00, 0xC0, 0x05}, kEndOfTrack}))}),
         2000},
        {"25 frames of 40 ticks a second", Join({Header(0, 1, 0xE728), Track(Join({{0x83, 0x74, 0xB0, 0x07, 0x64}, kEndOfTrack}))}),
         500},
        {"system exclusive and text events are skipped",
         Join({Header(0, 1, 96), Track(Join({{0x00, 0xF0, 0x03, 0x7E, 0x7F, 0xF7}, {0x00, 0xFF, 0x01, 0x02, 'h', 'i'},
                                             kNote, kEndOfTrack}))}),
         1000},
        {"a track without its end event ends at its last event", Join({Header(0, 1, 96), Track(kNote)}), 1000},
        {"events after the end of track are not read",
         Join({Header(0, 1, 96), Track(Join({kNote, kEndOfTrack, {0x83, 0x00, 0xC0, 0x05}}))}), 1000},
        {"unknown chunks are passed over",
         Join({Header(0, 1, 96), {'X', 'Y', 'Z', 'W', 0, 0, 0, 2, 1, 2}, Track(Join({kNote, kEndOfTrack}))}), 1000},
        {"a longer header", Join({Header(0, 1, 96, 8), Track(Join({kNote, kEndOfTrack}))}), 1000},
        {"a track longer than the file is read as far as it goes",
         Join({Header(0, 1, 96), Track(Join({kNote, kEndOfTrack}), 4000)}), 1000},
    };
    // Each case is checked to within 1e-6 ms, and its description names the case that fails.
    for (const Case& c : cases) EXPECT_NEAR(MidiFileLength(c.file), c.milliseconds, 1e-6) << c.what;
}

TEST(MidiFileLength, UnreadableFilesGiveZero) {
    // One well-formed track is appended after each broken header, so in those cases only the
    // header is at fault.
    Bytes track = Track(Join({kNote, kEndOfTrack}));
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"not a MIDI file", Join({{'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}, track})},
        {"a header of 5 bytes", Join({Header(0, 1, 96, 5), track})},
        {"a header longer than the file", [] { Bytes h = Header(0, 1, 96); h[7] = 100; return h; }()},
        {"no tracks announced", Join({Header(0, 0, 96), track})},
        {"no track chunk", Header(0, 1, 96)},
        {"format 3", Join({Header(3, 1, 96), track})},
        {"division 0", Join({Header(0, 1, 0), track})},
        {"time code with 0 ticks a frame", Join({Header(0, 1, 0xE700), track})},
        {"a data byte without running status", Join({Header(0, 1, 96), Track({0x00, 0x3C, 0x64})})},
        {"running status cancelled by a meta event",
         Join({Header(0, 1, 96), Track({0x00, 0x90, 0x3C, 0x64, 0x00, 0xFF, 0x01, 0x00, 0x00, 0x3C, 0x00})})},
        {"a delta of five bytes", Join({Header(0, 1, 96), Track({0x81, 0x81, 0x81, 0x81, 0x01, 0xC0, 0x00})})},
        {"a meta event longer than its track", Join({Header(0, 1, 96), Track({0x00, 0xFF, 0x01, 0x7F, 'a'})})},
        {"a system exclusive longer than its track", Join({Header(0, 1, 96), Track({0x00, 0xF0, 0x05, 0x01})})},
        {"a note cut off", Join({Header(0, 1, 96), Track({0x00, 0x90, 0x3C})})},
        {"a system message", Join({Header(0, 1, 96), Track({0x00, 0xF1, 0x00})})},
    };
    // Every case must answer exactly 0, not a partial length.
    for (const Case& c : cases) EXPECT_EQ(MidiFileLength(c.file), 0) << c.what;
}

TEST(MidiFileLength, TheCommittedFixtureLastsOneSecond) {
    std::ifstream in(QUENDAR_FIXTURES "/music/tone.mid", std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing fixture fails here instead of passing as a zero-length file.
    ASSERT_FALSE(bytes.empty());
    EXPECT_NEAR(MidiFileLength(bytes), 1000, 1e-6);
}

}  // namespace
