/*
 * Keeps a fixed table of sockets whose indices are the socket numbers handed to callers, with a
 * handle of -1 marking a free entry. A shared mutex guards the table: calls that claim or free
 * entries hold it exclusively, while lookups copy an entry under a shared hold and then use the
 * copy unlocked. Init and Shutdown count start-ups, so the system layer starts on the first Init
 * and stops, closing every socket still open, only when the count falls back to zero. Failures are
 * kept in lastError, and receives separate data, a closed peer (0), nothing waiting (-2) and an
 * error (-1). The global socketLayer is driven by the Sock commands at the end, which turn runtime
 * strings and packed 32-bit addresses into the layer's types.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "net/socket_layer.h"
#include "platform/sockets.h"
#include "quendar/net.h"

namespace net {

namespace {

// Passed to ListenSocket as the number of connections that may wait to be accepted.
constexpr int32_t kListenBacklog = 10;
// Ceiling in milliseconds for a connect wait, and also the value used for a request outside the
// allowed range.
constexpr int32_t kLongestConnectWait = 30000;
// Largest length of the text ListHostAddresses builds.
constexpr size_t kHostAddressTextLimit = 2047;
// SockGetLastError cuts the system message to this many characters before putting the error number
// in front.
constexpr size_t kErrorMessageLimit = 511;

// Copies the four octets and the port into the platform's endpoint, so platform calls can use a
// table address.
platform::Ipv4Endpoint ToEndpoint(const SocketAddress& address) {
    platform::Ipv4Endpoint endpoint{};
    std::memcpy(endpoint.octets, address.octets, 4);
    endpoint.port = address.port;
    return endpoint;
}

std::string DottedText(const uint8_t octets[4]) {
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", octets[0], octets[1], octets[2], octets[3]);
    return text;
}

// Leaves address untouched when the lookup fails; on success the port is cut to 16 bits, so 70000
// becomes 4464.
bool LookupAddress(const char* host, int32_t port, SocketAddress& address) {
    platform::Ipv4Endpoint found{};
    if (!platform::LookupHost(host, found)) return false;
    address.family = kFamilyIpv4;
    address.port = static_cast<uint16_t>(port);
    std::memcpy(address.octets, found.octets, 4);
    return true;
}

}  // namespace

// The one table behind every Sock command below.
SocketLayer socketLayer;

// Clamps a requested wait: 0, a negative value or 45000 all give 30000, while 500 stays 500.
int32_t ConnectTimeoutMilliseconds(int32_t requested) {
    return requested < 1 || requested > kLongestConnectWait ? kLongestConnectWait : requested;
}

SocketLayer::SocketLayer() {
    // Marks every entry free; handle -1 is what IsOpen, FindFreeEntry and Close test.
    for (SocketEntry& entry : entries) entry = SocketEntry{-1, SocketAddress{}, false, false};
}

// Called after successes as well as failures, so lastError holds whatever the platform reported
// last.
void SocketLayer::StoreSystemError() { lastError.store(platform::SocketError()); }

// Returns a copy, so the caller can use it after the shared hold is released; a number outside the
// table gives a free entry with handle -1.
SocketEntry SocketLayer::EntryOf(int32_t socket) {
    std::shared_lock<std::shared_mutex> hold(tableLock);
    if (socket < 0 || socket >= kTableSize) return SocketEntry{-1, SocketAddress{}, false, false};
    return entries[socket];
}

// Callers must already hold tableLock exclusively, so the index found stays free until they store
// into it. Returns the lowest free index, or -1 with kTableFull when every entry is taken.
int32_t SocketLayer::FindFreeEntry() {
    // Without a start-up the system's socket layer would refuse every new socket.
    if (startupCount <= 0) {
        lastError.store(platform::kSocketNotStarted);
        return -1;
    }
    for (int32_t i = 0; i < kTableSize; ++i) {
        if (entries[i].handle == -1) return i;
    }
    lastError.store(kTableFull);
    return -1;
}

int32_t SocketLayer::StartupCount() {
    std::shared_lock<std::shared_mutex> hold(tableLock);
    return startupCount;
}

bool SocketLayer::IsOpen(int32_t socket) { return EntryOf(socket).handle != -1; }

// Only the first start-up, or one after the count fell to zero or below, starts the system layer;
// a failure there leaves the count at zero and returns 0.
int32_t SocketLayer::Init() {
    std::lock_guard<std::shared_mutex> hold(tableLock);
    if (startupCount <= 0) {
        startupCount = 0;
        if (!platform::StartSocketLayer()) {
            StoreSystemError();
            return 0;
        }
    }
    ++startupCount;
    StoreSystemError();
    return 1;
}

// Each Init needs one Shutdown; only the call that brings the count to zero clears the table and
// stops the system layer.
void SocketLayer::Shutdown() {
    std::vector<SocketEntry> open;
    {
        std::lock_guard<std::shared_mutex> hold(tableLock);
        --startupCount;
        if (startupCount > 0) return;
        startupCount = 0;
        for (SocketEntry& entry : entries) {
            if (entry.handle != -1) open.push_back(entry);
            entry = SocketEntry{-1, SocketAddress{}, false, false};
        }
    }
    // Handles were collected and the table cleared under the lock, but they are closed after it is
    // released, so other threads are not held while sockets close.
    for (const SocketEntry& entry : open) CloseHandle(entry.handle, entry.isUdp);
    platform::StopSocketLayer();
}

// TCP handles get linger turned off and a shutdown before the close; UDP handles are only closed.
void SocketLayer::CloseHandle(int handle, bool isUdp) {
    if (!isUdp) {
        platform::DisableLinger(handle);
        platform::ShutdownSocket(handle);
    }
    platform::CloseSocket(handle);
}

// The lock is held from claiming the entry to storing it, so no other thread can take the same
// number. Binds to every local address on port with address reuse on; a failing step closes the
// new handle and returns -1.
int32_t SocketLayer::TcpListen(int32_t port) {
    int32_t number;
    int handle;
    {
        std::lock_guard<std::shared_mutex> hold(tableLock);
        number = FindFreeEntry();
        if (number < 0) return -1;
        handle = platform::OpenStreamSocket();
        if (handle == platform::kNoSocket) {
            StoreSystemError();
            return -1;
        }
        platform::Ipv4Endpoint any{{0, 0, 0, 0}, static_cast<uint16_t>(port)};
        if (!platform::EnableAddressReuse(handle) || !platform::BindSocket(handle, any) ||
            !platform::ListenSocket(handle, kListenBacklog)) {
            StoreSystemError();
            platform::CloseSocket(handle);
            return -1;
        }
        // A listening entry records only its port; TcpAccept copies this entry into each accepted
        // connection's entry.
        SocketAddress address{kFamilyIpv4, static_cast<uint16_t>(port), {0, 0, 0, 0}};
        entries[number] = SocketEntry{handle, address, false, false};
    }
    return number;
}

int32_t SocketLayer::ListHostAddresses(const char* separator, std::string& text) {
    text.clear();
    std::vector<platform::Ipv4Endpoint> addresses;
    if (!platform::LocalAddresses(addresses)) {
        StoreSystemError();
        return 0;
    }
    int32_t count = 0;
    for (const platform::Ipv4Endpoint& address : addresses) {
        std::string dotted = DottedText(address.octets);
        if (dotted.compare(0, 4, "127.") == 0) continue;
        std::string item = dotted + separator;
        // Stops at the first address that would pass the limit, so the text never ends in part of
        // an address.
        if (text.size() + item.size() > kHostAddressTextLimit) break;
        text += item;
        ++count;
    }
    return count;
}

SocketAddress SocketLayer::Resolve(const char* host, int32_t port) {
    SocketAddress address{};
    if (host != nullptr && host[0] != 0) {
        if (!LookupAddress(host, port, address)) {
            StoreSystemError();
            return SocketAddress{};
        }
        return address;
    }
    std::string list;
    if (ListHostAddresses("\n", list) > 0) {
        std::string first = list.substr(0, list.find('\n'));
        if (LookupAddress(first.c_str(), port, address)) return address;
    }
    if (LookupAddress("127.0.0.1", port, address)) return address;
    if (LookupAddress("localhost.local", port, address)) return address;
    StoreSystemError();
    return SocketAddress{};
}

int32_t SocketLayer::Connect(const SocketAddress& address, int32_t timeout) {
    int32_t number;
    int handle;
    {
        std::lock_guard<std::shared_mutex> hold(tableLock);
        number = FindFreeEntry();
        if (number < 0) return -1;
        handle = platform::OpenStreamSocket();
        if (handle == platform::kNoSocket) {
            StoreSystemError();
            return -1;
        }
        // Storing the entry before connecting keeps the number reserved while the lock is released
        // for the wait; release frees it again, closes the handle and keeps the given error.
        entries[number] = SocketEntry{handle, address, false, false};
    }
    auto release = [&](int32_t error) {
        {
            std::lock_guard<std::shared_mutex> hold(tableLock);
            entries[number] = SocketEntry{-1, SocketAddress{}, false, false};
        }
        CloseHandle(handle, false);
        lastError.store(error);
        return -1;
    };

    // Connecting without blocking lets WaitForConnect bound the time; the socket is set back to
    // blocking once connected.
    if (!platform::SetSocketBlocking(handle, false)) return release(platform::SocketError());
    bool connected = platform::StartConnect(handle, ToEndpoint(address));
    if (!connected) {
        int32_t error = platform::SocketError();
        // Would-block or in-progress means the connect is under way; any other error fails at
        // once.
        if (error != platform::kSocketWouldBlock && error != platform::kSocketInProgress) {
            return release(error);
        }
        int waited = platform::WaitForConnect(handle, ConnectTimeoutMilliseconds(timeout));
        // A zero result is the timeout, reported as the in-progress error.
        if (waited == 0) return release(platform::kSocketInProgress);
        if (waited < 0) return release(platform::SocketError());
    }
    if (!platform::SetSocketBlocking(handle, true)) return release(platform::SocketError());
    return number;
}

// Polls the listener without waiting: when nothing is pending it returns -1 and leaves lastError
// unchanged, so it can be called repeatedly.
int32_t SocketLayer::TcpAccept(int32_t listener, int32_t& peer) {
    SocketEntry entry = EntryOf(listener);
    // A UDP entry cannot accept; 0 is stored as the error.
    if (entry.isUdp) {
        lastError.store(0);
        return -1;
    }
    int ready = platform::WaitReadable(entry.handle, 0);
    if (ready < 0) {
        StoreSystemError();
        return -1;
    }
    if (ready == 0) return -1;
    platform::Ipv4Endpoint from{};
    int handle = platform::AcceptConnection(entry.handle, from);
    if (handle == platform::kNoSocket) {
        StoreSystemError();
        return -1;
    }
    int32_t number;
    {
        std::lock_guard<std::shared_mutex> hold(tableLock);
        // Searches the table directly; unlike FindFreeEntry, this makes no start-up check.
        for (number = 0; number < kTableSize && entries[number].handle != -1; ++number) {
        }
        if (number < kTableSize) {
            // The new entry takes the listener's address and UDP flag, the accepted handle, and
            // polling before receive turned off.
            entries[number] = entry;
            entries[number].handle = handle;
            entries[number].pollBeforeReceive = false;
        }
    }
    // With no room left, the accepted connection is closed at once and kTableFull is recorded.
    if (number == kTableSize) {
        CloseHandle(handle, false);
        lastError.store(kTableFull);
        return -1;
    }
    peer = static_cast<int32_t>(static_cast<uint32_t>(from.octets[0]) |
                                static_cast<uint32_t>(from.octets[1]) << 8 |
                                static_cast<uint32_t>(from.octets[2]) << 16 |
                                static_cast<uint32_t>(from.octets[3]) << 24);
    return number;
}

int32_t SocketLayer::UdpOpen(int32_t port) {
    // The lock covers claiming and storing the entry, as in TcpListen. Port 0 skips the bind, and
    // broadcast is enabled on every UDP socket.
    std::lock_guard<std::shared_mutex> hold(tableLock);
    int32_t number = FindFreeEntry();
    if (number < 0) return -1;
    int handle = platform::OpenDatagramSocket();
    if (handle == platform::kNoSocket) {
        StoreSystemError();
        return -1;
    }
    platform::Ipv4Endpoint any{{0, 0, 0, 0}, static_cast<uint16_t>(port)};
    if (!platform::EnableAddressReuse(handle) || (port != 0 && !platform::BindSocket(handle, any)) ||
        !platform::EnableBroadcast(handle)) {
        StoreSystemError();
        platform::CloseSocket(handle);
        return -1;
    }
    SocketAddress address{kFamilyIpv4, static_cast<uint16_t>(port), {0, 0, 0, 0}};
    entries[number] = SocketEntry{handle, address, true, false};
    return number;
}

// UDP needs a target and refuses one whose address and port are both zero; TCP ignores to. The
// loop retries after would-block until all of length is sent, returning length or -1; a length of
// 0 or less returns 0.
int32_t SocketLayer::Send(int32_t socket, const uint8_t* bytes, int32_t length, const SocketAddress* to) {
    SocketEntry entry = EntryOf(socket);
    platform::Ipv4Endpoint target{};
    if (entry.isUdp) {
        if (to == nullptr) return -1;
        target = ToEndpoint(*to);
        uint32_t octets = 0;
        std::memcpy(&octets, target.octets, 4);
        if (octets == 0 && target.port == 0) return -1;
    }
    if (length <= 0) return 0;
    int32_t sent = 0;
    while (sent < length) {
        int result = entry.isUdp ? platform::SendBytesTo(entry.handle, bytes + sent, length - sent, target)
                                 : platform::SendBytes(entry.handle, bytes + sent, length - sent, false);
        // Stored after every attempt, so lastError reflects the last send call even when it
        // succeeded.
        StoreSystemError();
        if (result > 0) {
            sent += result;
        } else if (result < 0 && platform::SocketError() != platform::kSocketWouldBlock) {
            return -1;
        }
    }
    return sent;
}

int32_t SocketLayer::Receive(int32_t socket, uint8_t* buffer, int32_t length, bool waitAll) {
    SocketEntry entry = EntryOf(socket);
    // With pollBeforeReceive set, a zero-wait readiness check returns -2 before any receive call
    // could block.
    if (entry.pollBeforeReceive) {
        int ready = platform::WaitReadable(entry.handle, 0);
        if (ready < 0) {
            StoreSystemError();
            return -1;
        }
        if (ready == 0) return -2;
    }
    if (length < 0) length = 0;
    // Without waitAll a single receive call decides the result, and a reset counts as a close.
    if (!waitAll) {
        int count = platform::ReceiveBytes(entry.handle, buffer, length, false);
        StoreSystemError();
        if (count >= 0) return count;
        int32_t error = platform::SocketError();
        if (error == platform::kSocketConnectionReset) return 0;
        if (error == platform::kSocketWouldBlock) return -2;
        return -1;
    }
    // With waitAll the loop fills all length bytes; a close partway returns 0, so bytes already
    // read are not counted. Would-block before any byte gives -2; after some bytes it retries.
    int32_t received = 0;
    while (received < length) {
        int count = platform::ReceiveBytes(entry.handle, buffer + received, length - received, false);
        StoreSystemError();
        if (count > 0) {
            received += count;
            continue;
        }
        if (count == 0) return 0;
        int32_t error = platform::SocketError();
        if (error == platform::kSocketConnectionReset) return 0;
        if (error == platform::kSocketWouldBlock) {
            if (received == 0) return -2;
            continue;
        }
        return -1;
    }
    return length;
}

// The entry is freed under the lock before the handle closes, so the number can be reused at once.
// A number that is out of range or not open gives 0 with kSocketNotASocket.
int32_t SocketLayer::Close(int32_t socket) {
    SocketEntry entry;
    {
        std::lock_guard<std::shared_mutex> hold(tableLock);
        if (socket < 0 || socket >= kTableSize || entries[socket].handle == -1) {
            lastError.store(platform::kSocketNotASocket);
            return 0;
        }
        entry = entries[socket];
        entries[socket] = SocketEntry{-1, SocketAddress{}, false, false};
    }
    // A UDP socket's handle is released here too, not kept until the layer shuts down.
    if (entry.isUdp) {
        platform::CloseSocket(entry.handle);
        return 1;
    }
    platform::DisableLinger(entry.handle);
    platform::ShutdownSocket(entry.handle);
    bool closed = platform::CloseSocket(entry.handle);
    StoreSystemError();
    return closed ? 1 : 0;
}

// Numbers that are out of range or not open are ignored.
void SocketLayer::SetPollBeforeReceive(int32_t socket, bool flag) {
    std::lock_guard<std::shared_mutex> hold(tableLock);
    if (socket >= 0 && socket < kTableSize && entries[socket].handle != -1) {
        entries[socket].pollBeforeReceive = flag;
    }
}

// Makes one send call with its last flag set, instead of Send's loop; returns the count sent, -2
// on would-block, otherwise -1.
int32_t SocketLayer::SendNow(int32_t socket, const uint8_t* bytes, int32_t length) {
    SocketEntry entry = EntryOf(socket);
    if (length <= 0) return 0;
    int count = platform::SendBytes(entry.handle, bytes, length, true);
    if (count >= 0) return count;
    StoreSystemError();
    return platform::SocketError() == platform::kSocketWouldBlock ? -2 : -1;
}

int32_t SocketLayer::ReceiveNow(int32_t socket, uint8_t* buffer, int32_t length) {
    SocketEntry entry = EntryOf(socket);
    // A length of 0 or less is reported as nothing waiting, -2.
    if (length <= 0) return -2;
    int count = platform::ReceiveBytes(entry.handle, buffer, length, true);
    if (count >= 0) return count;
    StoreSystemError();
    int32_t error = platform::SocketError();
    if (error == platform::kSocketWouldBlock) return -2;
    if (error == platform::kSocketConnectionReset) return 0;
    return -1;
}

bool SocketLayer::SetTimeouts(int32_t socket, int32_t sendMilliseconds, int32_t receiveMilliseconds) {
    SocketEntry entry = EntryOf(socket);
    // The send timeout is set first; if it fails, the receive timeout is not tried.
    bool done = platform::SetSendTimeout(entry.handle, sendMilliseconds) &&
                platform::SetReceiveTimeout(entry.handle, receiveMilliseconds);
    if (!done) StoreSystemError();
    return done;
}

// Reads the handles under a shared hold and waits after releasing it; a number that is out of
// range or not open is waited on with handle -1. Returns the platform's ready count, or -1 on
// failure.
int32_t SocketLayer::WaitForSockets(std::vector<SocketWait>& sockets, int32_t milliseconds) {
    std::vector<platform::SocketReadiness> waits(sockets.size());
    {
        std::shared_lock<std::shared_mutex> hold(tableLock);
        for (size_t i = 0; i < sockets.size(); ++i) {
            int32_t number = sockets[i].socket;
            int handle = number >= 0 && number < kTableSize ? entries[number].handle : -1;
            waits[i] = platform::SocketReadiness{handle, sockets[i].wantRead, sockets[i].wantWrite, false, false};
        }
    }
    int ready = platform::WaitForSockets(waits, milliseconds);
    if (ready < 0) {
        StoreSystemError();
        return -1;
    }
    // A number whose socket is gone counts as readable, so the reader finds out.
    for (size_t i = 0; i < sockets.size(); ++i) {
        sockets[i].readable = waits[i].readable || waits[i].handle == -1;
        sockets[i].writable = waits[i].writable;
    }
    return ready;
}

}  // namespace net

// The commands.

int32_t SockInit() { return net::socketLayer.Init(); }

void SockShutdown() { net::socketLayer.Shutdown(); }

int32_t SockTcpListen(int32_t port) { return net::socketLayer.TcpListen(port); }

int32_t SockTcpConnect(const RtString& host, int32_t port, int32_t timeout) {
    // An address that cannot be resolved gives -1 without a connect attempt; an empty host
    // connects to this machine as Resolve picks.
    net::SocketAddress address = net::socketLayer.Resolve(host.c_str(), port);
    if (address.IsEmpty()) return -1;
    return net::socketLayer.Connect(address, timeout);
}

int32_t SockTcpAccept(int32_t listener, int32_t& peerAddress) {
    return net::socketLayer.TcpAccept(listener, peerAddress);
}

int32_t SockUdpOpen(int32_t port) { return net::socketLayer.UdpOpen(port); }

int32_t SockSend(int32_t socket, const RtString& text) {
    // Without a target a UDP socket refuses.
    return net::socketLayer.Send(socket, reinterpret_cast<const uint8_t*>(text.data),
                                 static_cast<int32_t>(text.length), nullptr);
}

int32_t SockUdpSend(int32_t socket, const RtString& text, int32_t address, int32_t port) {
    auto value = static_cast<uint32_t>(address);
    net::SocketAddress target{net::kFamilyIpv4, static_cast<uint16_t>(port),
                              {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                               static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)}};
    return net::socketLayer.Send(socket, reinterpret_cast<const uint8_t*>(text.data),
                                 static_cast<int32_t>(text.length), &target);
}

int32_t SockRecv(int32_t socket, RtString& text, int32_t maximum) {
    if (maximum < 0) maximum = 0;
    // Reserves maximum plus one byte, so the terminator fits after a full read. Any result other
    // than bytes read leaves text empty and passes on Receive's 0, -1 or -2.
    text.ReserveCapacity(static_cast<uint32_t>(maximum) + 1, false);
    int32_t count = net::socketLayer.Receive(socket, reinterpret_cast<uint8_t*>(text.data), maximum, false);
    if (count > 0) {
        text.data[count] = 0;
        text.length = static_cast<uint32_t>(count);
    } else {
        text.Truncate(0);
    }
    return count;
}

int32_t SockClose(int32_t socket) { return net::socketLayer.Close(socket); }

RtString SockGetIp(int32_t address) {
    auto value = static_cast<uint32_t>(address);
    uint8_t octets[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                         static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return RtString(net::DottedText(octets).c_str());
}

RtString SockGetMyIp() {
    // Wrapped in its own start-up and shutdown, so it works before SockInit and, through the
    // count, leaves an earlier start-up running; the trailing "|" is removed below.
    SockInit();
    std::string list;
    net::socketLayer.ListHostAddresses("|", list);
    if (!list.empty()) list.pop_back();
    SockShutdown();
    return RtString(list.c_str());
}

RtString SockGetLastError() {
    int32_t error = net::socketLayer.LastError();
    std::string message = platform::SocketErrorMessage(error);
    // An error with no system message gives an empty string; otherwise the number comes first,
    // followed by one space.
    if (message.empty()) return RtString();
    if (message.size() > net::kErrorMessageLimit) message.resize(net::kErrorMessageLimit);
    // Sixteen characters hold "-2147483648 " with its terminator.
    char number[16];
    std::snprintf(number, sizeof number, "%d ", error);
    return RtString((number + message).c_str());
}
