// Helpers of the network tests: bounded waiting, free loopback ports, and raw
// connections that live outside the engine's socket table (so they see exactly the bytes
// the engine sends, and survive the engine closing every socket it has).
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "net/socket_layer.h"
#include "platform/sockets.h"
#include "quendar.h"

namespace net_test {

using Clock = std::chrono::steady_clock;

inline int64_t MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Checks `done` every 5 ms until it holds or the time passes; true when it held.
template <class Done>
bool WaitFor(Done done, int milliseconds = 5000) {
    auto start = Clock::now();
    for (;;) {
        if (done()) return true;
        if (MillisecondsSince(start) > milliseconds) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// A port the system hands out for 127.0.0.1 now (bound at 0 and read back), so tests never
// depend on a fixed port that another program may hold; 0 when it hands none out.
inline int32_t SystemPort() {
    int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int32_t port = 0;
    if (bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(handle, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    close(handle);
    return port;
}

// Ports to try: each one the system has just handed out. Another program may take it
// between then and the test's own bind; the caller then asks for the next.
class PortCandidates {
public:
    int32_t Next() { return SystemPort(); }
};

// Tries ports until start(port) succeeds; the port, or 0.
template <class Start>
int32_t OnFreePort(Start start) {
    PortCandidates ports;
    for (int attempt = 0; attempt < 200; ++attempt) {
        int32_t port = ports.Next();
        if (port != 0 && start(port)) return port;
    }
    return 0;
}

// A TCP connection or listener made straight on the platform layer.
class RawSocket {
public:
    RawSocket() = default;
    explicit RawSocket(platform::SocketHandle handle) : handle_(handle) {}
    RawSocket(RawSocket&& other) noexcept : handle_(other.handle_) { other.handle_ = platform::kNoSocket; }
    RawSocket& operator=(RawSocket&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~RawSocket() { Close(); }

    void Close() {
        if (handle_ != platform::kNoSocket) platform::CloseSocket(handle_);
        handle_ = platform::kNoSocket;
    }
    bool valid() const { return handle_ != platform::kNoSocket; }

    // Listens on 127.0.0.1; the port, or 0.
    static int32_t ListenOnFreePort(RawSocket& listener) {
        return OnFreePort([&](int32_t port) {
            RawSocket candidate(platform::OpenStreamSocket());
            platform::Ipv4Endpoint local{{127, 0, 0, 1}, static_cast<uint16_t>(port)};
            if (!platform::BindSocket(candidate.handle_, local) || !platform::ListenSocket(candidate.handle_, 16)) {
                return false;
            }
            listener = std::move(candidate);
            return true;
        });
    }

    static RawSocket Connect(int32_t port) {
        RawSocket connection(platform::OpenStreamSocket());
        platform::Ipv4Endpoint remote{{127, 0, 0, 1}, static_cast<uint16_t>(port)};
        if (!platform::StartConnect(connection.handle_, remote)) connection.Close();
        return connection;
    }

    RawSocket Accept(int milliseconds = 5000) {
        if (platform::WaitReadable(handle_, milliseconds) != 1) return RawSocket();
        platform::Ipv4Endpoint peer{};
        return RawSocket(platform::AcceptConnection(handle_, peer));
    }

    bool Write(const std::vector<uint8_t>& bytes) {
        return platform::SendBytes(handle_, bytes.data(), static_cast<int>(bytes.size()), false) ==
               static_cast<int>(bytes.size());
    }

    // Exactly n bytes, waiting at most the time given; fewer when the peer closed or the
    // time passed.
    std::vector<uint8_t> Read(size_t n, int milliseconds = 5000) {
        std::vector<uint8_t> bytes;
        auto start = Clock::now();
        while (bytes.size() < n) {
            int64_t left = milliseconds - MillisecondsSince(start);
            if (left <= 0 || platform::WaitReadable(handle_, static_cast<int32_t>(left)) != 1) break;
            uint8_t buffer[4096];
            size_t want = std::min(sizeof buffer, n - bytes.size());
            int got = platform::ReceiveBytes(handle_, buffer, static_cast<int>(want), true);
            if (got <= 0) break;
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        return bytes;
    }

    // True once the peer has closed (or reset) the connection, within the time given.
    // Bytes still arriving before the close are read and dropped.
    bool ClosedByPeer(int milliseconds = 5000) {
        auto start = Clock::now();
        for (;;) {
            int64_t left = milliseconds - MillisecondsSince(start);
            if (left <= 0 || platform::WaitReadable(handle_, static_cast<int32_t>(left)) != 1) return false;
            uint8_t buffer[4096];
            int got = platform::ReceiveBytes(handle_, buffer, sizeof buffer, true);
            if (got == 0) return true;
            if (got < 0 && platform::SocketError() != platform::kSocketWouldBlock) return true;
        }
    }

private:
    platform::SocketHandle handle_ = platform::kNoSocket;
};

// Little-endian message bytes, as a peer writes them.
inline std::vector<uint8_t> WireMessage(uint8_t type, uint16_t first, uint16_t second,
                                        const std::vector<uint8_t>& payload = {}, int32_t statedLength = -1) {
    uint16_t length = statedLength >= 0 ? static_cast<uint16_t>(statedLength) : static_cast<uint16_t>(payload.size());
    std::vector<uint8_t> bytes = {type,
                                  static_cast<uint8_t>(length),
                                  static_cast<uint8_t>(length >> 8),
                                  static_cast<uint8_t>(first),
                                  static_cast<uint8_t>(first >> 8),
                                  static_cast<uint8_t>(second),
                                  static_cast<uint8_t>(second >> 8)};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

inline std::string Text(const RtString& text) { return std::string(text.data, text.length); }

// Holds one start-up of the socket layer for the test and checks that the test gave back
// every other one it made.
class SocketTest : public testing::Test {
protected:
    void SetUp() override {
        baseCount_ = net::socketLayer.StartupCount();
        ASSERT_EQ(SockInit(), 1);
    }
    void TearDown() override {
        EXPECT_EQ(net::socketLayer.StartupCount(), baseCount_ + 1) << "a start-up of the socket layer leaked";
        SockShutdown();
    }

private:
    int32_t baseCount_ = 0;
};

}  // namespace net_test
