/*
 * Encodes and decodes framed messages: each frame is a type byte, then three little-endian 16-bit
 * words for payload length, first player and second player, followed by the payload. ParseMessage
 * reads one frame through FieldReader and tells a frame not yet fully received from one whose
 * length is too large; it hands back either a view into the caller's bytes or a copy.
 * WellFormedFrom checks a frame's type against those allowed from its source. The player
 * description, a fixed-size record carried by create-player requests, is written and read here at
 * fixed offsets.
 */
#include "net/wire_message.h"

#include <cstring>

#include "files/byte_cursor.h"

namespace net {

namespace {

// Reads fields in order through the byte cursor; a read past the end gives 0 and clears
// ok, so a message is judged once, after all its fields.
class FieldReader {
public:
    FieldReader(const uint8_t* bytes, size_t size) : cursor_(bytes, size) {}

    // After any failed read, every later read gives 0, because Check has emptied the cursor.
    uint8_t Byte() {
        uint8_t value = 0;
        Check(cursor_.U8(value));
        return value;
    }
    uint16_t Word() {
        uint16_t value = 0;
        Check(cursor_.U16(value));
        return value;
    }
    int32_t Long() {
        int32_t value = 0;
        Check(cursor_.I32(value));
        return value;
    }
    // The next n bytes, or nullptr when fewer remain.
    const uint8_t* Take(size_t n) {
        const uint8_t* start = nullptr;
        Check(cursor_.Take(n, start));
        return ok_ ? start : nullptr;
    }
    bool ok() const { return ok_; }

private:
    void Check(bool read) {
        if (read) return;
        ok_ = false;
        cursor_.Skip(cursor_.Remaining());  // nothing more is read after a failure
    }

    ByteCursor cursor_;
    bool ok_ = true;
};

// Little-endian: 0x1234 is written as 0x34, then 0x12.
void PutWord(uint8_t* out, uint16_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

// Four bytes, lowest first: -2 is written FE FF FF FF.
void PutLong(uint8_t* out, int32_t value) {
    auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(bits >> (8 * i));
}

// Where the fields of a player description lie; the rest of it stays zero.
constexpr size_t kOwnerOffset = 0;
constexpr size_t kNumberOffset = 4;
constexpr size_t kStatusOffset = 6;
constexpr size_t kFlagsOffset = 8;
constexpr size_t kNameOffset = 12;
constexpr uint8_t kHiddenFlag = 1;
// Fails the build unless the name runs exactly to the end of the description.
static_assert(kNameOffset + kPlayerNameSize == kPlayerDescriptionSize);

}  // namespace

std::string NetMessage::Text() const {
    // Stops at the first zero byte or at length, whichever comes first.
    size_t n = strnlen(reinterpret_cast<const char*>(payload), length);
    return std::string(reinterpret_cast<const char*>(payload), n);
}

// Reads the first payload word, as AppendNumberMessage writes it; a payload shorter than two bytes
// gives 0.
uint16_t NetMessage::Number() const {
    FieldReader cursor(payload, length);
    return cursor.Word();
}

std::string MessageView::Text() const {
    // A zero length returns an empty string without touching payload.
    size_t n = length == 0 ? 0 : strnlen(reinterpret_cast<const char*>(payload), length);
    return std::string(reinterpret_cast<const char*>(payload), n);
}

uint16_t MessageView::Number() const {
    FieldReader cursor(payload, length);
    return cursor.Word();
}

// message.payload must hold length plus one bytes, because a zero is written after the copied
// bytes even when length is 0.
void MessageView::CopyTo(NetMessage& message) const {
    message.type = type;
    message.length = length;
    message.firstPlayer = firstPlayer;
    message.secondPlayer = secondPlayer;
    if (length > 0) std::memcpy(message.payload, payload, length);
    message.payload[length] = 0;
}

// Types accepted from a non-host source; every type numbered from kCountQuestion to
// kPresenceQuestion counts.
bool IsRequestType(uint8_t type) {
    return type == kCreatePlayer || type == kTextMessage || type == kRemovePlayer ||
           (type >= kCountQuestion && type <= kPresenceQuestion);
}

// Types accepted from the host; kPlayerNumber is accepted only here, while kTextMessage and the
// question range are shared with IsRequestType.
bool IsDeliveryType(uint8_t type) {
    return type == kPlayerNumber || type == kTextMessage || (type >= kCountQuestion && type <= kPresenceQuestion);
}

// Writes the header (type byte, then length, first player and second player as little-endian
// words) and then the payload itself.
void AppendMessage(std::vector<uint8_t>& out, uint8_t type, uint16_t firstPlayer, uint16_t secondPlayer,
                   const void* payload, size_t length) {
    uint8_t header[kHeaderSize];
    header[0] = type;
    PutWord(header + 1, static_cast<uint16_t>(length));
    PutWord(header + 3, firstPlayer);
    PutWord(header + 5, secondPlayer);
    out.insert(out.end(), header, header + kHeaderSize);
    const auto* bytes = static_cast<const uint8_t*>(payload);
    if (length > 0) out.insert(out.end(), bytes, bytes + length);
}

void AppendNumberMessage(std::vector<uint8_t>& out, uint8_t type, uint16_t firstPlayer, uint16_t secondPlayer,
                         uint16_t number) {
    uint8_t payload[2];
    PutWord(payload, number);
    AppendMessage(out, type, firstPlayer, secondPlayer, payload, 2);
}

// Gives kIncomplete while the header or payload is not all within available. Gives kMalformed for
// a length above kMaxPayload, checked before the payload so an oversized frame is not waited on.
// On success payload points into bytes, so the view lasts only as long as they do, and used is
// header plus length, the bytes to drop before the next frame.
ParseResult ParseMessage(const uint8_t* bytes, size_t available, MessageView& message, size_t& used) {
    FieldReader cursor(bytes, available);
    uint8_t type = cursor.Byte();
    uint16_t length = cursor.Word();
    uint16_t firstPlayer = cursor.Word();
    uint16_t secondPlayer = cursor.Word();
    if (!cursor.ok()) return ParseResult::kIncomplete;
    if (length > kMaxPayload) return ParseResult::kMalformed;
    const uint8_t* payload = cursor.Take(length);
    if (payload == nullptr) return ParseResult::kIncomplete;
    message.type = type;
    message.length = length;
    message.firstPlayer = firstPlayer;
    message.secondPlayer = secondPlayer;
    message.payload = payload;
    used = kHeaderSize + static_cast<size_t>(length);
    return ParseResult::kComplete;
}

// Same results, but the payload is copied, so message outlives bytes.
ParseResult ParseMessage(const uint8_t* bytes, size_t available, NetMessage& message, size_t& used) {
    MessageView view;
    ParseResult result = ParseMessage(bytes, available, view, used);
    if (result == ParseResult::kComplete) view.CopyTo(message);
    return result;
}

// From the host only the type is checked; from elsewhere a create-player request also needs a
// payload that reads as a full description.
bool WellFormedFrom(MessageSource from, const MessageView& message) {
    if (from == MessageSource::kHost) return IsDeliveryType(message.type);
    if (!IsRequestType(message.type)) return false;
    if (message.type != kCreatePlayer) return true;
    PlayerDescription description;
    return ReadPlayerDescription(message.payload, message.length, description);
}

bool CutMessages(const uint8_t* bytes, size_t available, MessageSource from, std::vector<NetMessage>& out,
                 size_t& used) {
    // Each complete frame is copied onto the end of out.
    return CutMessages(bytes, available, from, used, [&out](const MessageView& message) {
        message.CopyTo(out.emplace_back());
    });
}

// Layout of the 148 bytes, little-endian:
//   offset 0   4 bytes    owner socket (the sender's own socket number; the host keeps its own)
//   offset 4   2 bytes    player number (0 while the host has not given one)
//   offset 6   2 bytes    status (-2 not yet sent, -4 sent and waiting)
//   offset 8   1 byte     flags: bit 0 hidden
//   offset 9   3 bytes    zero
//   offset 12  136 bytes  name, zero-terminated inside these bytes, zero-filled after
void WritePlayerDescription(const PlayerDescription& player, uint8_t out[kPlayerDescriptionSize]) {
    // Zero-filling first leaves the padding and the rest of the name zero.
    std::memset(out, 0, kPlayerDescriptionSize);
    PutLong(out + kOwnerOffset, player.ownerSocket);
    PutWord(out + kNumberOffset, player.number);
    PutWord(out + kStatusOffset, static_cast<uint16_t>(player.status));
    out[kFlagsOffset] = player.hidden ? kHiddenFlag : 0;
    // At most kPlayerNameSize - 1 bytes are copied, so a zero always ends the name: with 136
    // bytes, a 200-character name keeps 135.
    size_t n = player.name.size() < kPlayerNameSize - 1 ? player.name.size() : kPlayerNameSize - 1;
    std::memcpy(out + kNameOffset, player.name.data(), n);
}

bool ReadPlayerDescription(const uint8_t* bytes, size_t size, PlayerDescription& player) {
    // Only the exact size is accepted; any other size fails before a field is read.
    if (size != kPlayerDescriptionSize) return false;
    FieldReader cursor(bytes, size);
    player.ownerSocket = cursor.Long();
    player.number = cursor.Word();
    player.status = static_cast<int16_t>(cursor.Word());
    // Only bit 0 of the flags byte is read; the other bits are ignored.
    player.hidden = (cursor.Byte() & kHiddenFlag) != 0;
    // Skips the three padding bytes between the flags and the name.
    cursor.Take(kNameOffset - kFlagsOffset - 1);
    const uint8_t* name = cursor.Take(kPlayerNameSize);
    if (!cursor.ok()) return false;
    const void* end = std::memchr(name, 0, kPlayerNameSize);
    // A name with no zero inside its bytes is rejected.
    if (end == nullptr) return false;
    player.name.assign(reinterpret_cast<const char*>(name), static_cast<const uint8_t*>(end) - name);
    return true;
}

}  // namespace net
