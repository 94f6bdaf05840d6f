// What arrives from the network: the multiplayer messages on either side of a
// connection, and a web server's response.
#include <cstdio>
#include <string>

#include "fuzz/targets/targets.h"
#include "net/web_fetch.h"
#include "net/wire_message.h"

namespace {

// Cuts the bytes as the worker does, once whole and once as they might arrive in two
// pieces (the first byte says where the cut falls): both give the same messages, and
// every message's fields can be read.
void CheckMessages(const uint8_t* data, size_t size, net::MessageSource from) {
    if (size == 0) return;
    const size_t split = 1 + data[0] % size;
    std::vector<net::NetMessage> whole, pieces;
    size_t used = 0;
    const bool wholeOk = net::CutMessages(data, size, from, whole, used);
    FUZZ_CHECK(used <= size);

    // The first piece, then what was left of it with the rest, as the stream buffer keeps it.
    std::vector<uint8_t> buffer(data, data + split);
    size_t firstUsed = 0;
    bool piecesOk = net::CutMessages(buffer.data(), buffer.size(), from, pieces, firstUsed);
    if (piecesOk) {
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(firstUsed));
        buffer.insert(buffer.end(), data + split, data + size);
        size_t restUsed = 0;
        piecesOk = net::CutMessages(buffer.data(), buffer.size(), from, pieces, restUsed);
        if (piecesOk) FUZZ_CHECK(firstUsed + restUsed == used);
    }
    FUZZ_CHECK(piecesOk == wholeOk);
    FUZZ_CHECK(pieces.size() == whole.size());
    for (size_t i = 0; i < whole.size(); ++i) {
        const net::NetMessage& message = whole[i];
        FUZZ_CHECK(message.length <= net::kMaxPayload && message.payload[message.length] == 0);
        FUZZ_CHECK(pieces[i].type == message.type && pieces[i].length == message.length);
        FUZZ_CHECK(message.Text().size() <= message.length);
        message.Number();
        net::PlayerDescription player;
        if (net::ReadPlayerDescription(message.payload, message.length, player))
            FUZZ_CHECK(player.name.size() < net::kPlayerNameSize);
    }
}

}  // namespace

int FuzzNetHost(const uint8_t* data, size_t size) {
    CheckMessages(data, size, net::MessageSource::kJoinedProgram);
    return 0;
}

int FuzzNetClient(const uint8_t* data, size_t size) {
    CheckMessages(data, size, net::MessageSource::kHost);
    return 0;
}

int FuzzWebResponse(const uint8_t* data, size_t size) {
    // Two bytes of room for the text, then the response, which arrives once in the
    // socket's chunks and once in chunks of a size the third byte picks: the body is the
    // same either way, and the text keeps within its room.
    FuzzChoices choices(data, size);
    const size_t textSize = choices.Word();
    const size_t chunk = 1 + choices.Byte() % 64;
    const uint8_t* response = choices.Rest();
    const size_t length = choices.RestSize();

    std::string bodies[2];
    std::string texts[2];
    for (int pass = 0; pass < 2; ++pass) {
        std::FILE* file = std::tmpfile();
        if (file == nullptr) return 0;
        net::WebResponseReader reader(file, &texts[pass], textSize);
        const size_t step = pass == 0 ? 1023 : chunk;
        for (size_t at = 0; at < length; at += step)
            FUZZ_CHECK(reader.Take(response + at, std::min(step, length - at)));
        std::fflush(file);
        std::rewind(file);
        char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bodies[pass].append(buffer, got);
        FUZZ_CHECK(reader.Close());
        FUZZ_CHECK(texts[pass].size() < std::max<size_t>(textSize, 1));
        FUZZ_CHECK(texts[pass].find('\0') == std::string::npos);
    }
    FUZZ_CHECK(bodies[0] == bodies[1]);
    FUZZ_CHECK(bodies[0].size() <= length);
    return 0;
}
