#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/wire_message.h"
#include "net_test_support.h"

namespace {

using net_test::WireMessage;

TEST(WireMessage, ReadingAMessageFromTheBytesReceivedSoFar) {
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
    for (const Case& c : cases) {
        net::NetMessage message;
        size_t used = 0;
        EXPECT_EQ(net::ParseMessage(c.bytes.data(), c.bytes.size(), message, used), c.result) << c.what;
        if (c.result == net::ParseResult::kComplete) {
            EXPECT_EQ(used, c.used) << c.what;
        }
    }

    net::NetMessage message;
    size_t used = 0;
    ASSERT_EQ(net::ParseMessage(full.data(), full.size(), message, used), net::ParseResult::kComplete);
    EXPECT_EQ(message.type, 3);
    EXPECT_EQ(message.firstPlayer, 0xFFFF);
    EXPECT_EQ(message.secondPlayer, 101);
    EXPECT_EQ(message.Text(), "hi");
}

TEST(PlayerDescription, RoundTripAndRejectedForms) {
    net::PlayerDescription written;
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
    bytes[net::kPlayerDescriptionSize - 1] = 'n';
    EXPECT_FALSE(net::ReadPlayerDescription(bytes, sizeof bytes, read)) << "no terminator";
}

}  // namespace
