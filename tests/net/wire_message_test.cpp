/*
 * Checks the message format shared with peers: a 7-byte header followed by at most 1024 payload
 * bytes. The header holds a type byte, then three little-endian 16-bit values: payload length,
 * first player and second player. ParseMessage reads one message from the bytes received so far.
 * CutMessages reads as many whole messages as are present and rejects types not allowed from the
 * given direction. WritePlayerDescription and ReadPlayerDescription handle the fixed-size
 * description that a creation message carries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "net/wire_message.h"
#include "net_test_support.h"

namespace {

using net_test::WireMessage;

TEST(WireMessage, ReadingAMessageFromTheBytesReceivedSoFar) {
    // full is 7 header bytes plus "hi", 9 bytes in all. longest carries the largest accepted
    // payload: 7 + 1024 = 1031 bytes.
    std::vector<uint8_t> full = WireMessage(3, 0xFFFF, 101, {'h', 'i'});
    std::vector<uint8_t> longest = WireMessage(3, 1, 2, std::vector<uint8_t>(1024, 'z'));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        net::ParseResult result;
        size_t used;
    } cases[] = {
        {"nothing yet", {}, net::ParseResult::kIncomplete, 0},
        {"part of the header", std::vector<uint8_t>(full.begin(), full.begin() + 6), net::ParseResult::kIncomplete, 0},
        {"part of the payload", std::vector<uint8_t>(full.begin(), full.end() - 1), net::ParseResult::kIncomplete, 0},
        {"a whole message", full, net::ParseResult::kComplete, 9},
        {"a message and the start of the next", [&] { auto b = full; b.push_back(4); return b; }(),
         net::ParseResult::kComplete, 9},
        {"1024 payload bytes", longest, net::ParseResult::kComplete, 1031},
        {"1025 announced", WireMessage(3, 1, 2, {}, 1025), net::ParseResult::kMalformed, 0},
        {"65535 announced", WireMessage(3, 1, 2, {}, 65535), net::ParseResult::kMalformed, 0},
    };
    // A stated length above 1024 is malformed from the header alone, even though no payload bytes
    // follow.
    for (const Case& c : cases) {
        net::NetMessage message;
        size_t used = 0;
        EXPECT_EQ(net::ParseMessage(c.bytes.data(), c.bytes.size(), message, used), c.result) << c.what;
        // used counts one message only, so a trailing byte of the next message still leaves it at
        // 9.
        if (c.result == net::ParseResult::kComplete) {
            EXPECT_EQ(used, c.used) << c.what;
        }
    }

    net::NetMessage message;
    size_t used = 0;
    ASSERT_EQ(net::ParseMessage(full.data(), full.size(), message, used), net::ParseResult::kComplete);
    EXPECT_EQ(message.type, 3);
    // The first player, 0xFFFF, comes back intact from the two little-endian bytes.
    EXPECT_EQ(message.firstPlayer, 0xFFFF);
    EXPECT_EQ(message.secondPlayer, 101);
    EXPECT_EQ(message.Text(), "hi");
}

TEST(WireMessage, CuttingReceivedBytesByTheDirectionTheyCame) {
    auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> bytes;
        for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
        return bytes;
    };
    net::PlayerDescription player;
    player.name = "anna";
    // A creation message with this buffer is 155 bytes long, so kPlayerDescriptionSize is 155 - 7
    // = 148.
    std::vector<uint8_t> description(net::kPlayerDescriptionSize);
    net::WritePlayerDescription(player, description.data());
    std::vector<uint8_t> unterminated = description;
    // The round trip below shows a 135-character name plus its terminator ending at the buffer's
    // last byte, so the name starts at offset 12 (148 - 136). Filling from there with 'x' removes
    // the terminator after "anna".
    std::fill(unterminated.begin() + 12, unterminated.end(), 'x');
    const auto text = WireMessage(3, 0xFFFF, 101, {'h', 'i'});
    using net::MessageSource;
    struct Case {
        const char* what;
        MessageSource from;
        std::vector<uint8_t> bytes;
        bool ok;
        size_t messages, used;
    } cases[] = {
        {"text and a question to the host", MessageSource::kJoinedProgram,
         join({text, WireMessage(101, 9, 101, {})}), true, 2, 16},
        {"a creation with its description", MessageSource::kJoinedProgram, WireMessage(1, 0, 7, description), true, 1,
         155},
        {"a creation whose name runs off its description", MessageSource::kJoinedProgram,
         WireMessage(1, 0, 7, unterminated), false, 0, 0},
        {"a creation with a short description", MessageSource::kJoinedProgram, WireMessage(1, 0, 7, {'a', 0}), false,
         0, 0},
        {"a number handed to the host", MessageSource::kJoinedProgram, join({text, WireMessage(2, 1, 1, {1, 0})}),
         false, 1, 0},
        {"a number and text from the host", MessageSource::kHost, join({WireMessage(2, 101, 7, {101, 0}), text}),
         true, 2, 18},
        {"a creation sent by the host", MessageSource::kHost, WireMessage(1, 0, 7, description), false, 0, 0},
        {"a removal sent by the host", MessageSource::kHost, WireMessage(4, 0, 101, {}), false, 0, 0},
        {"a whole message and the start of the next", MessageSource::kHost,
         join({text, std::vector<uint8_t>(text.begin(), text.begin() + 4)}), true, 1, 9},
        {"a payload longer than 1024", MessageSource::kHost, WireMessage(3, 1, 2, {}, 1025), false, 0, 0},
    };
    // When cutting fails, messages cut before the bad one stay in out: a text message followed by
    // a number sent from a joined program leaves one. The used counts are 16 = 9 + 7 and 18 = 9 +
    // 9, and a partial next message adds nothing.
    for (const Case& c : cases) {
        std::vector<net::NetMessage> out;
        size_t used = 0;
        EXPECT_EQ(net::CutMessages(c.bytes.data(), c.bytes.size(), c.from, out, used), c.ok) << c.what;
        EXPECT_EQ(out.size(), c.messages) << c.what;
        if (c.ok) {
            EXPECT_EQ(used, c.used) << c.what;
        }
    }
}

TEST(PlayerDescription, RoundTripAndRejectedForms) {
    net::PlayerDescription written;
    // The fields take values away from their defaults, including a negative status and a name
    // longer than its field.
    written.ownerSocket = 17;
    written.number = 40000;
    written.status = -4;
    written.hidden = true;
    written.name = std::string(200, 'n');
    uint8_t bytes[net::kPlayerDescriptionSize];
    net::WritePlayerDescription(written, bytes);

    net::PlayerDescription read;
    ASSERT_TRUE(net::ReadPlayerDescription(bytes, sizeof bytes, read));
    EXPECT_EQ(read.ownerSocket, 17);
    EXPECT_EQ(read.number, 40000);
    EXPECT_EQ(read.status, -4);
    EXPECT_TRUE(read.hidden);
    EXPECT_EQ(read.name, std::string(135, 'n')) << "a long name is cut to fit with its terminator";

    EXPECT_FALSE(net::ReadPlayerDescription(bytes, sizeof bytes - 1, read)) << "too short";
    // The buffer's last byte holds the name's terminator, so overwriting it leaves a name that
    // runs off the end.
    bytes[net::kPlayerDescriptionSize - 1] = 'n';
    EXPECT_FALSE(net::ReadPlayerDescription(bytes, sizeof bytes, read)) << "no terminator";
}

}  // namespace
