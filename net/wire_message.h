// The multiplayer wire protocol.
//
// Every message is a 7-byte little-endian header followed by its payload:
//   offset 0  1 byte   type
//   offset 1  2 bytes  payload length n, at most 1024
//   offset 3  2 bytes  first player field
//   offset 5  2 bytes  second player field
//   offset 7  n bytes  payload
// Programs ask the host (types 1, 3, 4 and the questions 101..104); the host hands out
// numbers (2), forwards text (3) and answers each question with a message of the same
// type. Bytes from a peer are untrusted: a header with a longer payload or a type that
// does not belong on that direction of the connection is malformed, and a malformed
// peer is dropped like a closed one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace net {

constexpr int32_t kHeaderSize = 7;
constexpr int32_t kMaxPayload = 1024;
constexpr int32_t kPlayerDescriptionSize = 148;
constexpr int32_t kPlayerNameSize = 136;  // name bytes in a description, terminator included
constexpr uint16_t kAllPlayers = 0xFFFF;
constexpr int32_t kLowestPlayer = 1;
constexpr int32_t kHighestPlayer = 65279;

enum MessageType : uint8_t {
    kCreatePlayer = 1,     // program -> host: payload a player description; second field a ticket
    kPlayerNumber = 2,     // host -> creator: payload the number (2 bytes); second field the ticket
    kTextMessage = 3,      // both ways: first field the receiver (0xFFFF all), second the sender
    kRemovePlayer = 4,     // program -> host: second field the player
    kCountQuestion = 101,  // questions: first field a ticket the answer repeats, second the asker
    kIdQuestion = 102,     // payload the index (2 bytes)
    kNameQuestion = 103,   // payload the player number (2 bytes)
    kPresenceQuestion = 104,
};

struct NetMessage {
    uint8_t type = 0;
    uint16_t length = 0;
    uint16_t firstPlayer = 0;
    uint16_t secondPlayer = 0;
    uint8_t payload[kMaxPayload + 1] = {};  // always zero-terminated after `length` bytes

    // The payload up to its first zero byte.
    std::string Text() const;
    // The first two payload bytes as a little-endian number; 0 when there are fewer.
    uint16_t Number() const;
};

// A message where it lies in a buffer of received bytes, valid while those bytes are:
// the worker reads and forwards messages without copying them into records.
struct MessageView {
    uint8_t type = 0;
    uint16_t length = 0;
    uint16_t firstPlayer = 0;
    uint16_t secondPlayer = 0;
    const uint8_t* payload = nullptr;  // `length` bytes, not zero-terminated

    std::string Text() const;
    uint16_t Number() const;
    // A record of its own, zero-terminated, for a queue that outlives the bytes.
    void CopyTo(NetMessage& message) const;
};

// Which types may arrive on a connection: from a joined program at the host, or from the
// host at a program.
bool IsRequestType(uint8_t type);
bool IsDeliveryType(uint8_t type);

// Appends one encoded message; a payload longer than 1024 bytes is the caller's error.
void AppendMessage(std::vector<uint8_t>& out, uint8_t type, uint16_t firstPlayer, uint16_t secondPlayer,
                   const void* payload, size_t length);
void AppendNumberMessage(std::vector<uint8_t>& out, uint8_t type, uint16_t firstPlayer, uint16_t secondPlayer,
                         uint16_t number);

enum class ParseResult { kIncomplete, kComplete, kMalformed };

// Reads one message from the front of the bytes received so far. kComplete sets `used`
// to its size; kMalformed when the header announces more than 1024 payload bytes.
ParseResult ParseMessage(const uint8_t* bytes, size_t available, NetMessage& message, size_t& used);
ParseResult ParseMessage(const uint8_t* bytes, size_t available, MessageView& message, size_t& used);

// Which end of a connection sent the bytes: a joined program sends requests to the host,
// the host sends deliveries to a program.
enum class MessageSource { kJoinedProgram, kHost };

// True when a whole message belongs on that direction: a joined program sends requests,
// and a create message must carry exactly one well-formed player description; the host
// sends deliveries.
bool WellFormedFrom(MessageSource from, const MessageView& message);

// Cuts the whole messages at the front of the bytes received from a peer and hands each
// to take, in order, as a view into the bytes; used is set to the bytes they took (an
// unfinished message stays). False when a message is malformed or does not belong on that
// direction: the messages before it are handed out all the same, nothing after it, and
// the peer is then dropped. The worker cuts every connection's input with this.
template <class Take>
bool CutMessages(const uint8_t* bytes, size_t available, MessageSource from, size_t& used, Take&& take) {
    used = 0;
    for (;;) {
        MessageView message;
        size_t size = 0;
        ParseResult result = ParseMessage(bytes + used, available - used, message, size);
        if (result == ParseResult::kMalformed) return false;
        if (result == ParseResult::kIncomplete) return true;
        if (!WellFormedFrom(from, message)) return false;
        take(message);
        used += size;
    }
}

// The same, appending records of their own to out.
bool CutMessages(const uint8_t* bytes, size_t available, MessageSource from, std::vector<NetMessage>& out,
                 size_t& used);

// The player description carried by a create message.
struct PlayerDescription {
    int32_t ownerSocket = -1;
    uint16_t number = 0;
    int16_t status = 0;
    bool hidden = false;
    std::string name;  // at most 135 bytes travel
};

void WritePlayerDescription(const PlayerDescription& player, uint8_t out[kPlayerDescriptionSize]);
// False when the payload is not one description or its name has no terminator inside it.
bool ReadPlayerDescription(const uint8_t* bytes, size_t size, PlayerDescription& player);

}  // namespace net
