// The socket table behind the socket commands, the web fetch and the multiplayer layer.
//
// Programs name sockets by small numbers 0..1023; each number is an entry of one table
// that holds the system handle. The layer is started and stopped by a count, so every
// user (a program's own SockInit, a web fetch, a running game) holds one start-up and the
// last one to let go closes whatever is still open. The multiplayer worker uses the table
// from its own thread, so entries are taken and freed under the table's lock; the lock is
// never held while a call waits on the network.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

namespace net {

constexpr uint16_t kFamilyIpv4 = 2;

// An IPv4 address: family 0 marks the empty address a failed lookup gives.
struct SocketAddress {
    uint16_t family;
    uint16_t port;      // host order
    uint8_t octets[4];  // first octet first
    bool IsEmpty() const { return family == 0; }
};

struct SocketEntry {
    int handle;  // -1 while the entry is free
    SocketAddress address;
    bool isUdp;
    bool pollBeforeReceive;
};

// One socket the worker waits on, by number.
struct SocketWait {
    int32_t socket;
    bool wantRead;
    bool wantWrite;
    bool readable;
    bool writable;
};

// How long a connect may wait: the asked time, or 30 s when it is below 1 or above 30 s.
int32_t ConnectTimeoutMilliseconds(int32_t requested);

class SocketLayer {
public:
    static constexpr int32_t kTableSize = 1024;
    static constexpr int32_t kTableFull = 8;  // the last error when no entry is free

    SocketLayer();

    int32_t Init();
    void Shutdown();

    int32_t TcpListen(int32_t port);
    SocketAddress Resolve(const char* host, int32_t port);
    int32_t Connect(const SocketAddress& address, int32_t timeout);
    int32_t TcpAccept(int32_t listener, int32_t& peer);
    int32_t UdpOpen(int32_t port);
    // Sends all bytes; UDP sockets send to `to`. Bytes sent, 0 for nothing to send, or -1.
    int32_t Send(int32_t socket, const uint8_t* bytes, int32_t length, const SocketAddress* to);
    // Bytes received, 0 when the peer closed, -2 when nothing is waiting, -1 on error.
    int32_t Receive(int32_t socket, uint8_t* buffer, int32_t length, bool waitAll);
    int32_t Close(int32_t socket);
    void SetPollBeforeReceive(int32_t socket, bool flag);
    // This host's non-loopback addresses, each followed by the separator; the count.
    int32_t ListHostAddresses(const char* separator, std::string& text);

    // Calls that never wait, for the multiplayer worker: SendNow gives the bytes the
    // system took (-2 when it takes none now), ReceiveNow what was waiting (0 closed,
    // -2 nothing waiting). Both -1 on error.
    int32_t SendNow(int32_t socket, const uint8_t* bytes, int32_t length);
    int32_t ReceiveNow(int32_t socket, uint8_t* buffer, int32_t length);
    // A blocking send or receive that waits longer fails (0: wait as long as it takes).
    bool SetTimeouts(int32_t socket, int32_t sendMilliseconds, int32_t receiveMilliseconds);
    // Waits until a socket is ready or the time passes; the count of ready sockets or -1.
    int32_t WaitForSockets(std::vector<SocketWait>& sockets, int32_t milliseconds);

    int32_t LastError() const { return lastError.load(); }
    void SetLastError(int32_t error) { lastError.store(error); }
    int32_t StartupCount();
    bool IsOpen(int32_t socket);

private:
    // Copies an entry; a number outside the table gives a free entry.
    SocketEntry EntryOf(int32_t socket);
    // The first free entry, or -1 with the last error set. Called with the lock held.
    int32_t FindFreeEntry();
    void StoreSystemError();
    void CloseHandle(int handle, bool isUdp);

    // Shared by the many lookups of a running game, taken alone to change an entry.
    std::shared_mutex tableLock;
    SocketEntry entries[kTableSize];
    int32_t startupCount = 0;
    std::atomic<int32_t> lastError{0};
};

extern SocketLayer socketLayer;

}  // namespace net
