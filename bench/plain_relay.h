// A plain relay of the multiplayer wire format, the yardstick for the engine's host: one
// thread on epoll that numbers players, answers the presence question and forwards text
// to one player or all, reading each connection dry and writing out what it queued in
// one send per connection and round. It keeps no limits and trusts every peer, so it is
// as fast as a relay on these sockets can simply be.
#pragma once

#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

// Frames on the wire are a 7-byte header (type, then length, first and second as little-endian
// 16-bit values) followed by length payload bytes; Run cuts them out and Handle answers them,
// while Put builds the replies.
class PlainRelay {
public:
    // Listens on 127.0.0.1 at a port the system hands out; the port, or 0.
    int32_t Start() {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        // Value-initialising leaves sin_port at 0, which asks bind for any free port; getsockname
        // then writes the chosen port back into the same struct.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // size is both input and output for getsockname, so it must hold the struct size before
        // the call.
        socklen_t size = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener_, 128) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            return 0;
        }
        epoll_ = epoll_create1(0);
        Watch(listener_, EPOLLIN, EPOLL_CTL_ADD);
        thread_ = std::thread([this] { Run(); });
        return ntohs(address.sin_port);
    }
    ~PlainRelay() {
        // The thread is stopped and joined before any descriptor is closed, so Run never touches a
        // closed or reused descriptor; Run notices stop_ within one 50 ms wait.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (auto& connection : connections_) {
            if (connection) close(connection->fd);
        }
        if (listener_ >= 0) close(listener_);
        if (epoll_ >= 0) close(epoll_);
    }

private:
    struct Connection {
        int fd;
        std::vector<uint8_t> input, output;
        // sent counts bytes of output already taken by send; output is cleared only once sent
        // reaches its size.
        size_t sent = 0;
        // Whether EPOLLOUT is currently registered, so Flush changes the epoll interest only when
        // this flips.
        bool waitingOut = false;
    };
    struct Player {
        uint16_t number;
        bool hidden;
        Connection* owner;
    };

    void Watch(int fd, uint32_t events, int operation) {
        epoll_event event{events, {}};
        // The descriptor is the key Run uses to find the Connection in connections_.
        event.data.fd = fd;
        epoll_ctl(epoll_, operation, fd, &event);
    }
    static void Put(std::vector<uint8_t>& out, uint8_t type, uint16_t first, uint16_t second, const uint8_t* payload,
                    uint16_t length) {
        uint8_t header[7] = {type,
                             static_cast<uint8_t>(length),
                             static_cast<uint8_t>(length >> 8),
                             static_cast<uint8_t>(first),
                             static_cast<uint8_t>(first >> 8),
                             static_cast<uint8_t>(second),
                             static_cast<uint8_t>(second >> 8)};
        out.insert(out.end(), header, header + 7);
        out.insert(out.end(), payload, payload + length);
    }
    // m points at a whole frame; Run checks that all 7 + length bytes are present before calling.
    void Handle(Connection& from, const uint8_t* m) {
        uint16_t length = static_cast<uint16_t>(m[1] | m[2] << 8), first = static_cast<uint16_t>(m[3] | m[4] << 8),
                 second = static_cast<uint16_t>(m[5] | m[6] << 8);
        const uint8_t* payload = m + 7;
        if (m[0] == 1) {  // a player: numbered, answered with its ticket
            uint16_t number = next_++;
            // The player is hidden only if the payload has a ninth byte whose low bit is set; the
            // reply's payload is the new number, and second is echoed back.
            players_.push_back(Player{number, length > 8 && (payload[8] & 1) != 0, &from});
            uint8_t bytes[2] = {static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8)};
            Put(from.output, 2, number, second, bytes, 2);
        } else if (m[0] == 3) {
            for (const Player& player : players_) {
                // A first of 0xFFFF sends to every visible player except the one numbered second;
                // for example first 0xFFFF and second 101 reaches 102 and 103 but not 101. Any
                // other first reaches only that number, hidden or not; each copy carries the
                // recipient's number as first.
                bool all = first == 0xFFFF;
                if ((all && !player.hidden && player.number != second) || (!all && player.number == first)) {
                    Put(player.owner->output, 3, player.number, second, payload, length);
                }
            }
        } else if (m[0] == 104) {
            // Any 104 frame is answered with the value 1, echoing first and second.
            uint8_t one[2] = {1, 0};
            Put(from.output, 104, first, second, one, 2);
        }
    }
    void Flush(Connection& connection) {
        while (connection.sent < connection.output.size()) {
            ssize_t n = send(connection.fd, connection.output.data() + connection.sent,
                             connection.output.size() - connection.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            // A would-block or a failure both stop the loop; the rest stays queued and EPOLLOUT
            // brings Flush back.
            if (n <= 0) break;
            connection.sent += static_cast<size_t>(n);
        }
        bool rest = connection.sent < connection.output.size();
        if (!rest) {
            connection.output.clear();
            connection.sent = 0;
        }
        if (rest != connection.waitingOut) Watch(connection.fd, EPOLLIN | (rest ? EPOLLOUT : 0u), EPOLL_CTL_MOD);
        connection.waitingOut = rest;
    }
    void Drop(int fd) {
        Connection* gone = connections_[fd].get();
        // Players are removed before the Connection is freed, so no Player is left pointing at it.
        std::erase_if(players_, [&](const Player& player) { return player.owner == gone; });
        epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
        close(fd);
        connections_[fd].reset();
    }
    void Run() {
        epoll_event events[256];
        while (!stop_) {
            // The 50 ms timeout lets the loop check stop_ even when no socket is active.
            int ready = epoll_wait(epoll_, events, 256, 50);
            for (int i = 0; i < ready; ++i) {
                int fd = events[i].data.fd;
                if (fd == listener_) {
                    // The listener is non-blocking, so accept4 returns -1 once the backlog is
                    // empty, ending the loop.
                    for (int client; (client = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
                        // connections_ is indexed by descriptor and grows to fit; for example
                        // descriptor 7 with size 5 grows it to 8.
                        if (connections_.size() <= static_cast<size_t>(client)) connections_.resize(client + 1);
                        connections_[client] = std::make_unique<Connection>(Connection{client, {}, {}, 0, false});
                        Watch(client, EPOLLIN, EPOLL_CTL_ADD);
                    }
                    continue;
                }
                Connection& connection = *connections_[fd];
                if (events[i].events & EPOLLOUT) Flush(connection);
                if (!(events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR))) continue;
                uint8_t buffer[65536];
                ssize_t n;
                // Reads until the socket is drained; n is then 0 (peer closed), or -1 with EAGAIN
                // (no more data) or another error.
                while ((n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
                    connection.input.insert(connection.input.end(), buffer, buffer + n);
                }
                if (n == 0 || (n < 0 && errno != EAGAIN)) {
                    Drop(fd);
                    continue;
                }
                size_t at = 0;
                // A partial frame waits for more input; for example 10 buffered bytes whose length
                // field is 5 need 12, so the loop breaks and keeps them.
                while (connection.input.size() - at >= 7) {
                    size_t size = 7 + (connection.input[at + 1] | connection.input[at + 2] << 8);
                    if (connection.input.size() - at < size) break;
                    Handle(connection, connection.input.data() + at);
                    at += size;
                }
                // Only the frames already handled are erased; a trailing partial frame stays at
                // the front for the next read.
                connection.input.erase(connection.input.begin(), connection.input.begin() + at);
            }
            // Replies queued while handling this round go out here in one Flush per connection.
            for (auto& connection : connections_) {
                if (connection && connection->output.size() > connection->sent) Flush(*connection);
            }
        }
    }

    int listener_ = -1, epoll_ = -1;
    // The first player gets number 101, the next 102, and so on.
    uint16_t next_ = 101;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::vector<Player> players_;
    // Atomic because the destructor writes it from another thread while Run reads it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
