/*
 * Implements the socket interface on POSIX sockets, keeping one thread-local last error in the
 * numbering the header describes. Each public call ends through Succeed, Fail or a direct store:
 * Fail translates errno with kErrnoTable, FailTransfer also turns a blocking time-out into
 * kSocketTimedOut, and resolver codes have their own translation. SocketErrorMessage maps numbers
 * back through SystemErrorFor to get the system's text. Waits go through PollUntil so signals do
 * not shorten a time-out, and accept, send and receive retry on EINTR themselves.
 */
#include "platform/sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace platform {

namespace {

// Per thread, so concurrent threads each read their own last failure; starts at 0.
thread_local int32_t lastSocketError = 0;

// errno values and the numbers programs see for them. EPIPE is what a send on a
// connection the peer has reset gives here; programs know that as a reset.
struct ErrnoTranslation {
    int systemError;
    int32_t socketError;
};
// Several errno values share one number (EACCES and EPERM both become kSocketAccessDenied), so the
// reverse lookup in SystemErrorFor returns the first one listed.
constexpr ErrnoTranslation kErrnoTable[] = {
    {EINTR, kSocketInterrupted},
    {EACCES, kSocketAccessDenied},
    {EPERM, kSocketAccessDenied},
    {EFAULT, kSocketBadAddress},
    {EINVAL, kSocketInvalidArgument},
    {EMFILE, kSocketTooManyOpen},
    {ENFILE, kSocketTooManyOpen},
    {EWOULDBLOCK, kSocketWouldBlock},
    {EINPROGRESS, kSocketInProgress},
    {EALREADY, kSocketAlready},
    {ENOTSOCK, kSocketNotASocket},
    {EBADF, kSocketNotASocket},
    {EDESTADDRREQ, kSocketDestinationRequired},
    {EMSGSIZE, kSocketMessageTooLong},
    {EPROTOTYPE, kSocketWrongProtocol},
    {ENOPROTOOPT, kSocketBadOption},
    {EPROTONOSUPPORT, kSocketProtocolUnsupported},
    {ESOCKTNOSUPPORT, kSocketTypeUnsupported},
    {EOPNOTSUPP, kSocketOperationUnsupported},
    {EPFNOSUPPORT, kSocketFamilyUnsupported},
    {EAFNOSUPPORT, kSocketAddressFamilyUnsupported},
    {EADDRINUSE, kSocketAddressInUse},
    {EADDRNOTAVAIL, kSocketAddressUnavailable},
    {ENETDOWN, kSocketNetworkDown},
    {ENETUNREACH, kSocketNetworkUnreachable},
    {ENETRESET, kSocketNetworkReset},
    {ECONNABORTED, kSocketConnectionAborted},
    {ECONNRESET, kSocketConnectionReset},
    {EPIPE, kSocketConnectionReset},
    {ENOBUFS, kSocketNoBuffers},
    {ENOMEM, kSocketNoBuffers},
    {EISCONN, kSocketAlreadyConnected},
    {ENOTCONN, kSocketNotConnected},
    {ESHUTDOWN, kSocketShutDown},
    {ETOOMANYREFS, kSocketTooManyReferences},
    {ETIMEDOUT, kSocketTimedOut},
    {ECONNREFUSED, kSocketConnectionRefused},
    {ELOOP, kSocketLoop},
    {ENAMETOOLONG, kSocketNameTooLong},
    {EHOSTDOWN, kSocketHostDown},
    {EHOSTUNREACH, kSocketHostUnreachable},
};

int32_t Translate(int systemError) {
    // EAGAIN may or may not equal EWOULDBLOCK on a platform; checking it first maps it to
    // kSocketWouldBlock either way.
    if (systemError == EAGAIN) return kSocketWouldBlock;
    for (const ErrnoTranslation& t : kErrnoTable) {
        if (t.systemError == systemError) return t.socketError;
    }
    // Nothing in the numbering fits: the system's own number, which keeps its message.
    return systemError;
}

// The errno value whose message describes a number; 0 when none does.
int SystemErrorFor(int32_t socketError) {
    // kSocketNotEnoughMemory comes from the resolver and kSocketBadHandle from no table entry, so
    // both need their own line; ENOMEM's table entry maps to kSocketNoBuffers instead.
    if (socketError == kSocketNotEnoughMemory) return ENOMEM;
    if (socketError == kSocketBadHandle) return EBADF;
    for (const ErrnoTranslation& t : kErrnoTable) {
        if (t.socketError == socketError) return t.systemError;
    }
    if (socketError == kSocketWouldBlock) return EWOULDBLOCK;
    // Numbers below 10000 are errno values Translate passed through unchanged, so they are their
    // own system error.
    if (socketError > 0 && socketError < 10000) return socketError;
    return 0;
}

int32_t TranslateResolverError(int code) {
    switch (code) {
        case EAI_NONAME: return kSocketHostNotFound;
        case EAI_AGAIN: return kSocketTryAgain;
        case EAI_FAIL: return kSocketNoRecovery;
        // Both a name without data and a name without an address of the wanted family report
        // kSocketNoData.
        case EAI_NODATA:
        case EAI_ADDRFAMILY: return kSocketNoData;
        case EAI_MEMORY: return kSocketNotEnoughMemory;
        // EAI_SYSTEM means the real cause is in errno.
        case EAI_SYSTEM: return Translate(errno);
        default: return kSocketNoRecovery;
    }
}

bool Fail() {
    // errno is read at once, so Fail must be called before anything else can change it.
    lastSocketError = Translate(errno);
    return false;
}

// Like the socket layer programs know, a call that works leaves the last error alone.
bool Succeed() { return true; }

// A blocking call that gives EAGAIN ran into its send or receive time-out.
void FailTransfer(SocketHandle handle, bool dontWait) {
    // Saved because the fcntl below may overwrite errno.
    int error = errno;
    // With dontWait the caller asked not to block, so EAGAIN is a real would-block. On a socket in
    // blocking mode EAGAIN can only be the SO_SNDTIMEO or SO_RCVTIMEO time-out; a socket switched
    // to non-blocking keeps kSocketWouldBlock.
    if (!dontWait && (error == EAGAIN || error == EWOULDBLOCK)) {
        int flags = fcntl(handle, F_GETFL);
        if (flags >= 0 && (flags & O_NONBLOCK) == 0) {
            lastSocketError = kSocketTimedOut;
            return;
        }
    }
    lastSocketError = Translate(error);
}

sockaddr_in ToSockaddr(const Ipv4Endpoint& endpoint) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(endpoint.port);
    // The octets are copied in order, which is already network order; only the port is
    // byte-swapped.
    std::memcpy(&address.sin_addr, endpoint.octets, 4);
    return address;
}

Ipv4Endpoint FromSockaddr(const sockaddr_in& address) {
    Ipv4Endpoint endpoint{};
    std::memcpy(endpoint.octets, &address.sin_addr, 4);
    endpoint.port = ntohs(address.sin_port);
    return endpoint;
}

int64_t NowMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // A monotonic clock, so changes to the wall clock do not move deadlines.
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// poll() that keeps its deadline across interruptions.
int PollUntil(pollfd* fds, nfds_t count, int32_t milliseconds) {
    // A negative time-out becomes zero, one poll without waiting, rather than the endless wait
    // poll gives for -1. Example: a 500 ms wait interrupted after 200 ms polls again with about
    // 300 ms left.
    int64_t deadline = NowMilliseconds() + (milliseconds < 0 ? 0 : milliseconds);
    for (;;) {
        int64_t left = deadline - NowMilliseconds();
        int result = poll(fds, count, left < 0 ? 0 : static_cast<int>(left));
        if (result >= 0 || errno != EINTR) return result;
    }
}

bool SetTimeout(SocketHandle handle, int option, int32_t milliseconds) {
    timeval value{};
    // Zero or negative leaves the timeval at zero, which means no time-out; 1500 ms gives 1 s and
    // 500000 µs.
    if (milliseconds > 0) {
        value.tv_sec = milliseconds / 1000;
        value.tv_usec = (milliseconds % 1000) * 1000;
    }
    return setsockopt(handle, SOL_SOCKET, option, &value, sizeof value) == 0 ? Succeed() : Fail();
}

}  // namespace

int32_t SocketError() { return lastSocketError; }
void SetSocketError(int32_t error) { lastSocketError = error; }

bool StartSocketLayer() {
    constexpr rlim_t kWanted = 4096;
    rlimit limit{};
    // Only the soft limit is raised, never above the hard limit: soft 1024 with hard 524288
    // becomes 4096, with hard 2048 it becomes 2048. A failing setrlimit is ignored and starting
    // still succeeds.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < kWanted) {
        limit.rlim_cur = limit.rlim_max < kWanted ? limit.rlim_max : kWanted;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    return Succeed();
}

// Nothing is held between start and stop.
void StopSocketLayer() {}

SocketHandle OpenStreamSocket() {
    // SOCK_CLOEXEC keeps the descriptor from passing into programs the process execs.
    SocketHandle handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (handle < 0) {
        Fail();
        return kNoSocket;
    }
    Succeed();
    return handle;
}

SocketHandle OpenDatagramSocket() {
    SocketHandle handle = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (handle < 0) {
        Fail();
        return kNoSocket;
    }
    Succeed();
    return handle;
}

bool EnableAddressReuse(SocketHandle handle) {
    int on = 1;
    return setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 ? Succeed() : Fail();
}

bool EnableBroadcast(SocketHandle handle) {
    int on = 1;
    return setsockopt(handle, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0 ? Succeed() : Fail();
}

bool SetSocketBlocking(SocketHandle handle, bool blocking) {
    int flags = fcntl(handle, F_GETFL);
    if (flags < 0) return Fail();
    flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
    return fcntl(handle, F_SETFL, flags) == 0 ? Succeed() : Fail();
}

bool DisableLinger(SocketHandle handle) {
    linger value{};
    // A zero linger has l_onoff 0, which turns lingering off so close returns at once.
    return setsockopt(handle, SOL_SOCKET, SO_LINGER, &value, sizeof value) == 0 ? Succeed() : Fail();
}

bool SetSendTimeout(SocketHandle handle, int32_t milliseconds) {
    return SetTimeout(handle, SO_SNDTIMEO, milliseconds);
}

bool SetReceiveTimeout(SocketHandle handle, int32_t milliseconds) {
    return SetTimeout(handle, SO_RCVTIMEO, milliseconds);
}

bool BindSocket(SocketHandle handle, const Ipv4Endpoint& local) {
    sockaddr_in address = ToSockaddr(local);
    return bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? Succeed() : Fail();
}

bool ListenSocket(SocketHandle handle, int backlog) {
    return listen(handle, backlog) == 0 ? Succeed() : Fail();
}

bool StartConnect(SocketHandle handle, const Ipv4Endpoint& remote) {
    sockaddr_in address = ToSockaddr(remote);
    int result = connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // An interrupted connect goes on in the background, like one that is in progress.
    if (result != 0 && errno == EINTR) errno = EINPROGRESS;
    return result == 0 ? Succeed() : Fail();
}

int WaitForConnect(SocketHandle handle, int32_t milliseconds) {
    pollfd entry{handle, POLLOUT, 0};
    int ready = PollUntil(&entry, 1, milliseconds);
    if (ready < 0) {
        Fail();
        return -1;
    }
    // A time-out is not a failure: 0 is returned and the last error stays as it was.
    if (ready == 0) {
        Succeed();
        return 0;
    }
    // Writable also when the connect failed: the pending error tells which.
    int pending = 0;
    socklen_t size = sizeof pending;
    if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &pending, &size) != 0) {
        Fail();
        return -1;
    }
    // The connect's own failure, such as ECONNREFUSED becoming kSocketConnectionRefused; reading
    // SO_ERROR also clears it on the socket.
    if (pending != 0) {
        lastSocketError = Translate(pending);
        return -1;
    }
    Succeed();
    return 1;
}

int WaitReadable(SocketHandle handle, int32_t milliseconds) {
    pollfd entry{handle, POLLIN, 0};
    int ready = PollUntil(&entry, 1, milliseconds);
    // POLLNVAL means the handle is not open; it is reported as EBADF, which translates to
    // kSocketNotASocket.
    if (ready < 0 || (entry.revents & POLLNVAL) != 0) {
        if (ready >= 0) errno = EBADF;
        Fail();
        return -1;
    }
    Succeed();
    // poll counts POLLHUP and POLLERR as ready too, so a closed or failed connection also gives 1
    // and the next receive reports it.
    return ready > 0 ? 1 : 0;
}

int WaitForSockets(std::vector<SocketReadiness>& sockets, int32_t milliseconds) {
    std::vector<pollfd> entries(sockets.size());
    for (size_t i = 0; i < sockets.size(); ++i) {
        short events = 0;
        if (sockets[i].wantRead) events |= POLLIN;
        if (sockets[i].wantWrite) events |= POLLOUT;
        entries[i] = pollfd{sockets[i].handle, events, 0};
    }
    int ready = PollUntil(entries.data(), entries.size(), milliseconds);
    if (ready < 0) {
        Fail();
        return -1;
    }
    for (size_t i = 0; i < sockets.size(); ++i) {
        short got = entries[i].revents;
        // Hang-up, error and invalid-handle bits count as readable so the following read reports
        // the condition; sockets with no bits get both flags cleared.
        sockets[i].readable = (got & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
        sockets[i].writable = (got & POLLOUT) != 0;
    }
    Succeed();
    // ready counts sockets with any bit set, not directions, so a socket both readable and
    // writable counts once.
    return ready;
}

SocketHandle AcceptConnection(SocketHandle listener, Ipv4Endpoint& peer) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    SocketHandle handle;
    do {
        // The accepted socket gets close-on-exec atomically, and a signal does not end the wait.
        handle = accept4(listener, reinterpret_cast<sockaddr*>(&address), &size, SOCK_CLOEXEC);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0) {
        Fail();
        return kNoSocket;
    }
    peer = FromSockaddr(address);
    Succeed();
    return handle;
}

int SendBytes(SocketHandle handle, const void* bytes, int length, bool dontWait) {
    // MSG_NOSIGNAL makes a send on a reset connection fail with EPIPE instead of raising SIGPIPE;
    // the table reports EPIPE as kSocketConnectionReset.
    int flags = MSG_NOSIGNAL | (dontWait ? MSG_DONTWAIT : 0);
    ssize_t sent;
    do {
        sent = send(handle, bytes, static_cast<size_t>(length), flags);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        FailTransfer(handle, dontWait);
        return -1;
    }
    Succeed();
    // May be less than length; the caller sends the rest.
    return static_cast<int>(sent);
}

int SendBytesTo(SocketHandle handle, const void* bytes, int length, const Ipv4Endpoint& remote) {
    sockaddr_in address = ToSockaddr(remote);
    ssize_t sent;
    do {
        sent = sendto(handle, bytes, static_cast<size_t>(length), MSG_NOSIGNAL,
                      reinterpret_cast<sockaddr*>(&address), sizeof address);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        // sendto never uses MSG_DONTWAIT, so a blocking socket's send time-out reads as
        // kSocketTimedOut.
        FailTransfer(handle, false);
        return -1;
    }
    Succeed();
    return static_cast<int>(sent);
}

int ReceiveBytes(SocketHandle handle, void* buffer, int length, bool dontWait) {
    ssize_t received;
    do {
        received = recv(handle, buffer, static_cast<size_t>(length), dontWait ? MSG_DONTWAIT : 0);
    } while (received < 0 && errno == EINTR);
    if (received < 0) {
        FailTransfer(handle, dontWait);
        return -1;
    }
    Succeed();
    return static_cast<int>(received);
}

bool ShutdownSocket(SocketHandle handle) {
    return shutdown(handle, SHUT_RDWR) == 0 ? Succeed() : Fail();
}

bool CloseSocket(SocketHandle handle) {
    // The descriptor is gone even when close reports an interruption: never retried.
    return close(handle) == 0 ? Succeed() : Fail();
}

bool LookupHost(const char* name, Ipv4Endpoint& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Asking for one socket type keeps each address from appearing once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int code = getaddrinfo(name, nullptr, &hints, &found);
    if (code != 0) {
        lastSocketError = TranslateResolverError(code);
        return false;
    }
    for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
            address = FromSockaddr(*reinterpret_cast<sockaddr_in*>(entry->ai_addr));
            // No service was looked up, so the port is always 0.
            address.port = 0;
            freeaddrinfo(found);
            return Succeed();
        }
    }
    freeaddrinfo(found);
    // The lookup worked but gave no usable IPv4 entry.
    lastSocketError = kSocketNoData;
    return false;
}

bool LocalAddresses(std::vector<Ipv4Endpoint>& addresses) {
    // Cleared first, so a failure leaves an empty list.
    addresses.clear();
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) return Fail();
    for (ifaddrs* entry = interfaces; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
        // Interfaces that are down are skipped; loopback is kept when up.
        if ((entry->ifa_flags & IFF_UP) == 0) continue;
        addresses.push_back(FromSockaddr(*reinterpret_cast<sockaddr_in*>(entry->ifa_addr)));
    }
    freeifaddrs(interfaces);
    return Succeed();
}

std::string SocketErrorMessage(int32_t error) {
    switch (error) {
        case kSocketNotStarted: return "socket layer not started";
        // Resolver numbers take the resolver's message; all others go back to an errno value and
        // use strerrordesc_np, which gives the untranslated description.
        case kSocketHostNotFound: return gai_strerror(EAI_NONAME);
        case kSocketTryAgain: return gai_strerror(EAI_AGAIN);
        case kSocketNoRecovery: return gai_strerror(EAI_FAIL);
        case kSocketNoData: return gai_strerror(EAI_NODATA);
        default: break;
    }
    if (error == 0) return strerrordesc_np(0);
    int systemError = SystemErrorFor(error);
    // Numbers with no errno counterpart, such as an unknown one above 10000, give an empty
    // message.
    if (systemError == 0) return std::string();
    const char* text = strerrordesc_np(systemError);
    return text != nullptr ? std::string(text) : std::string();
}

}  // namespace platform
