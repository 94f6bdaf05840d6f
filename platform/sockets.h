// IPv4 TCP and UDP sockets of the platform.
//
// Programs of the language see the error numbers of the socket layer they were written
// for (10035 would block, 10061 refused, 11001 host not found, ...), so every failing call
// here translates the system's errno or resolver code into that numbering. The calling
// thread's last failure is read with SocketError(); a call that works leaves it alone, as
// programs of that layer expect. Sends never raise SIGPIPE.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Error numbers of the socket layer as programs see them.
enum SocketErrorNumber : int32_t {
    kSocketNotEnoughMemory = 8,
    kSocketInterrupted = 10004,
    kSocketBadHandle = 10009,
    kSocketAccessDenied = 10013,
    kSocketBadAddress = 10014,
    kSocketInvalidArgument = 10022,
    kSocketTooManyOpen = 10024,
    kSocketWouldBlock = 10035,
    kSocketInProgress = 10036,
    kSocketAlready = 10037,
    kSocketNotASocket = 10038,
    kSocketDestinationRequired = 10039,
    kSocketMessageTooLong = 10040,
    kSocketWrongProtocol = 10041,
    kSocketBadOption = 10042,
    kSocketProtocolUnsupported = 10043,
    kSocketTypeUnsupported = 10044,
    kSocketOperationUnsupported = 10045,
    kSocketFamilyUnsupported = 10046,
    kSocketAddressFamilyUnsupported = 10047,
    kSocketAddressInUse = 10048,
    kSocketAddressUnavailable = 10049,
    kSocketNetworkDown = 10050,
    kSocketNetworkUnreachable = 10051,
    kSocketNetworkReset = 10052,
    kSocketConnectionAborted = 10053,
    kSocketConnectionReset = 10054,
    kSocketNoBuffers = 10055,
    kSocketAlreadyConnected = 10056,
    kSocketNotConnected = 10057,
    kSocketShutDown = 10058,
    kSocketTooManyReferences = 10059,
    kSocketTimedOut = 10060,
    kSocketConnectionRefused = 10061,
    kSocketLoop = 10062,
    kSocketNameTooLong = 10063,
    kSocketHostDown = 10064,
    kSocketHostUnreachable = 10065,
    kSocketNotStarted = 10093,
    kSocketHostNotFound = 11001,
    kSocketTryAgain = 11002,
    kSocketNoRecovery = 11003,
    kSocketNoData = 11004,
};

// An IPv4 address (first octet first) and a port in host order.
struct Ipv4Endpoint {
    uint8_t octets[4];
    uint16_t port;
};

using SocketHandle = int;
constexpr SocketHandle kNoSocket = -1;

// The translated error of the calling thread's last failed call in this interface.
int32_t SocketError();
// Sets the calling thread's error, for callers that fail before reaching the system.
void SetSocketError(int32_t error);

// Starting and stopping the layer. Starting makes sure the process may hold a full
// table of sockets (raises the soft limit on open descriptors when it is lower).
bool StartSocketLayer();
void StopSocketLayer();

SocketHandle OpenStreamSocket();
SocketHandle OpenDatagramSocket();
bool EnableAddressReuse(SocketHandle handle);
bool EnableBroadcast(SocketHandle handle);
bool SetSocketBlocking(SocketHandle handle, bool blocking);
bool DisableLinger(SocketHandle handle);
// A blocking send or receive that waits longer than this fails with kSocketTimedOut.
bool SetSendTimeout(SocketHandle handle, int32_t milliseconds);
bool SetReceiveTimeout(SocketHandle handle, int32_t milliseconds);
bool BindSocket(SocketHandle handle, const Ipv4Endpoint& local);
bool ListenSocket(SocketHandle handle, int backlog);

// Starts a connect. True when connected at once; on a non-blocking socket a connect that
// is still going fails with kSocketInProgress.
bool StartConnect(SocketHandle handle, const Ipv4Endpoint& remote);
// Waits for a started connect: 1 connected, 0 the time-out passed, -1 it failed.
int WaitForConnect(SocketHandle handle, int32_t milliseconds);

// 1 when data (or the peer's close) is waiting, 0 after the time-out, -1 on error.
int WaitReadable(SocketHandle handle, int32_t milliseconds);

// Waits until one of the sockets is ready for what is asked of it, at most the time-out.
struct SocketReadiness {
    SocketHandle handle;
    bool wantRead;
    bool wantWrite;
    bool readable;   // also set for a closed or failed connection, so a read finds out
    bool writable;
};
// The number of ready sockets, 0 after the time-out, -1 on error.
int WaitForSockets(std::vector<SocketReadiness>& sockets, int32_t milliseconds);

SocketHandle AcceptConnection(SocketHandle listener, Ipv4Endpoint& peer);

// Bytes sent or received, or -1. With dontWait a call that would block fails with
// kSocketWouldBlock instead of waiting. A receive of 0 means the peer closed.
int SendBytes(SocketHandle handle, const void* bytes, int length, bool dontWait);
int SendBytesTo(SocketHandle handle, const void* bytes, int length, const Ipv4Endpoint& remote);
int ReceiveBytes(SocketHandle handle, void* buffer, int length, bool dontWait);

bool ShutdownSocket(SocketHandle handle);
bool CloseSocket(SocketHandle handle);

// The first IPv4 address of a host name or dotted address.
bool LookupHost(const char* name, Ipv4Endpoint& address);
// This machine's IPv4 interface addresses, loopback included, from the interfaces
// themselves, so nothing is asked of a name server.
bool LocalAddresses(std::vector<Ipv4Endpoint>& addresses);

// The platform's message for an error number of the socket layer; empty when it has none.
std::string SocketErrorMessage(int32_t error);

}  // namespace platform
