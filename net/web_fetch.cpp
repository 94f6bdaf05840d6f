// The response is not parsed: everything up to the first empty line is header and is
// thrown away, everything after it is body, until the server closes the connection. The
// empty line is found by counting line ends ("\r" does not count, any other byte starts
// over), and the count carries from one received chunk to the next, so the split may
// fall anywhere between chunks.
#include "net/web_fetch.h"

#include <cstdio>
#include <cstring>

#include "net/socket_layer.h"
#include "platform/clock.h"
#include "quendar/net.h"

namespace net {

namespace {

constexpr int32_t kChunkSize = 1023;
constexpr double kEmptyPollSleep = 5;

}  // namespace

void WebResponseReader::TakeBody(const uint8_t* bytes, size_t count) {
    if (count == 0) return;
    if (file_ != nullptr && std::fwrite(bytes, 1, count, file_) != count) writeFailed_ = true;
    if (text_ != nullptr && textSize_ > text_->size() && count < textSize_ - text_->size()) {
        const void* zero = std::memchr(bytes, 0, count);
        size_t copied = zero == nullptr ? count : static_cast<size_t>(static_cast<const uint8_t*>(zero) - bytes);
        text_->append(reinterpret_cast<const char*>(bytes), copied);
    }
}

bool WebResponseReader::Take(const uint8_t* chunk, size_t count) {
    size_t bodyStart = 0;
    if (inHeaders_) {
        bodyStart = count;
        for (size_t i = 0; i < count; ++i) {
            if (chunk[i] == '\r') continue;
            if (chunk[i] != '\n') {
                lineEnds_ = 0;
                continue;
            }
            if (++lineEnds_ == 2) {
                inHeaders_ = false;
                bodyStart = i + 1;
                break;
            }
        }
    }
    TakeBody(chunk + bodyStart, count - bodyStart);
    return !writeFailed_;
}

bool WebResponseReader::Close() {
    if (file_ == nullptr) return !writeFailed_;
    bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed && !writeFailed_;
}

WebRequest BuildWebRequest(const char* host, const char* path, int32_t port) {
    WebRequest request;
    request.port = port == 0 ? kWebPort : port;
    request.text = "GET ";
    request.text += path;
    request.text += " HTTP/1.0\r\nHost:";
    request.text += host;
    request.text += "\r\nAccept: */*\r\nUser-Agent: Quendar\r\n\r\n";
    return request;
}

int32_t WebGet(const char* host, const char* path, int32_t port, const char* fileName, std::string* text,
               size_t textSize, int32_t timeout) {
    WebRequest request = BuildWebRequest(host, path, port);
    std::FILE* file = nullptr;
    if (fileName != nullptr) {
        if (std::strncmp(fileName, "mem://", 6) == 0) return 0;
        std::string local = fileName;
        for (char& c : local) {
            if (c == '\\') c = '/';
        }
        std::remove(local.c_str());
        file = std::fopen(local.c_str(), "w+b");
        if (file == nullptr) return 0;
    }
    WebResponseReader sink(file, text, textSize);

    if (socketLayer.Init() == 0) {
        sink.Close();
        return 0;
    }
    // Every way out from here gives back the start-up made above, keeping the socket
    // error that explains the outcome.
    int32_t socket = -1;
    auto finish = [&](int32_t result) {
        if (socket >= 0) socketLayer.Close(socket);
        int32_t error = socketLayer.LastError();
        socketLayer.Shutdown();
        socketLayer.SetLastError(error);
        bool written = sink.Close();
        return result == 1 && written ? 1 : 0;
    };

    SocketAddress address = socketLayer.Resolve(host, request.port);
    if (address.IsEmpty()) return finish(0);
    socket = socketLayer.Connect(address, timeout);
    if (socket < 0) return finish(0);
    socketLayer.SetPollBeforeReceive(socket, false);
    // A server that goes silent for longer than the connect may wait fails the fetch
    // instead of holding the program forever.
    int32_t silence = ConnectTimeoutMilliseconds(timeout);
    socketLayer.SetTimeouts(socket, silence, silence);
    int32_t sent = socketLayer.Send(socket, reinterpret_cast<const uint8_t*>(request.text.data()),
                                    static_cast<int32_t>(request.text.size()), nullptr);
    if (sent <= 0) return finish(0);

    uint8_t chunk[kChunkSize];
    for (;;) {
        int32_t count = socketLayer.Receive(socket, chunk, kChunkSize, false);
        if (count == -2) {
            platform::Clock::Sleep(kEmptyPollSleep);
            continue;
        }
        if (count == 0) return finish(1);
        if (count < 0) return finish(0);
        if (!sink.Take(chunk, static_cast<size_t>(count))) return finish(0);
    }
}

}  // namespace net

int32_t NetWebGet(const RtString& host, const RtString& path, int32_t port, const RtString& fileName,
                  int32_t timeout) {
    return net::WebGet(host.c_str(), path.c_str(), port, fileName.c_str(), nullptr, 0, timeout);
}

RtString NetWebGetText(const RtString& host, const RtString& path, int32_t port, int32_t maximumLength,
                       int32_t timeout) {
    if (maximumLength < 0) maximumLength = 0;
    std::string body;
    if (net::WebGet(host.c_str(), path.c_str(), port, nullptr, &body, static_cast<size_t>(maximumLength) + 1,
                    timeout) == 0) {
        return RtString();
    }
    if (body.size() > static_cast<size_t>(maximumLength)) body.resize(static_cast<size_t>(maximumLength));
    return RtString(body.c_str());
}
