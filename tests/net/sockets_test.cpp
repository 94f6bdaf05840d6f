/*
 * Exercises the integer-numbered socket commands (SockTcpListen, SockTcpConnect, SockSend,
 * SockRecv, SockUdpOpen and the rest) against real loopback sockets. Each fixture test runs inside
 * one start-up of the socket layer held by SocketTest, whose TearDown also checks that the
 * start-up count came back to that level. Non-blocking accepts and polled receives are wrapped in
 * helpers that retry every 5 ms, so a test waits only as long as the loopback needs. Failures are
 * checked through the error number in net::socketLayer.LastError and the text SockGetLastError
 * builds from it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "net_test_support.h"

namespace {

using namespace net_test;

class Sockets : public SocketTest {};

// Returns the listener's number and stores its port. OnFreePort asks for up to 200 system ports,
// so on failure the result stays -1 and port becomes 0.
int32_t ListenOnFreePort(int32_t& port) {
    int32_t listener = -1;
    port = OnFreePort([&](int32_t candidate) {
        listener = SockTcpListen(candidate);
        return listener >= 0;
    });
    return listener;
}

// SockTcpAccept answers -1 at once when nobody waits, so it is retried through WaitFor until it
// gives a number of 0 or more. The result is -1 when the time runs out.
int32_t AcceptWithin(int32_t listener, int32_t& peer, int milliseconds = 5000) {
    int32_t accepted = -1;
    WaitFor([&] { return (accepted = SockTcpAccept(listener, peer)) >= 0; }, milliseconds);
    return accepted;
}

// Receives on a socket whose receive polls first, until something arrives.
int32_t ReceiveWithin(int32_t socket, RtString& text, int32_t maximum, int milliseconds = 5000) {
    // -2 is what a polled receive answers when nothing waits. Any other result ends the wait:
    // data, 0 for a closed peer, or -1.
    int32_t result = -2;
    WaitFor([&] { return (result = SockRecv(socket, text, maximum)) != -2; }, milliseconds);
    return result;
}

// Counts the entries of /proc/self/fd, a Linux interface. The listing's own descriptor is counted
// the same way on every call, so only differences between calls carry meaning.
size_t OpenDescriptors() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

TEST_F(Sockets, TcpConnectAcceptSendReceiveAndClose) {
    int32_t port = 0;
    int32_t listener = ListenOnFreePort(port);
    ASSERT_GE(listener, 0);
    int32_t peer = 0;
    EXPECT_EQ(SockTcpAccept(listener, peer), -1) << "nobody is waiting yet, and accepting must not block";

    int32_t client = SockTcpConnect("127.0.0.1", port, 2000);
    ASSERT_GE(client, 0);
    int32_t server = AcceptWithin(listener, peer);
    ASSERT_GE(server, 0);
    EXPECT_EQ(static_cast<uint32_t>(peer), 0x0100007Fu) << "first octet in the lowest byte";

    EXPECT_EQ(SockSend(client, "hello, host"), 11);
    RtString text;
    EXPECT_EQ(SockRecv(server, text, 100), 11);
    EXPECT_EQ(Text(text), "hello, host");

    EXPECT_EQ(SockSend(server, "abcdef"), 6);
    // "abcdef" is waiting on the client. A maximum of 4 takes "abcd" and leaves "ef", which the
    // next receive answers with 2.
    EXPECT_EQ(SockRecv(client, text, 4), 4) << "at most the maximum";
    EXPECT_EQ(Text(text), "abcd");
    EXPECT_EQ(SockRecv(client, text, 100), 2);
    EXPECT_EQ(Text(text), "ef");

    // After the server side closes, the client's receive answers 0 and empties the text. Closing
    // the same number a second time answers 0.
    EXPECT_EQ(SockClose(server), 1);
    EXPECT_EQ(SockRecv(client, text, 100), 0) << "the peer closed";
    EXPECT_EQ(Text(text), "");
    EXPECT_EQ(SockClose(client), 1);
    EXPECT_EQ(SockClose(client), 0) << "already closed";
    EXPECT_EQ(SockClose(listener), 1);
}

TEST_F(Sockets, PollBeforeReceiveAnswersAtOnceWhenNothingWaits) {
    int32_t port = 0;
    int32_t listener = ListenOnFreePort(port);
    int32_t client = SockTcpConnect("127.0.0.1", port, 2000);
    ASSERT_GE(client, 0);
    net::socketLayer.SetPollBeforeReceive(client, true);
    // The text starts non-empty so the test can see that the -2 answer also clears it.
    RtString text = "stale";
    auto start = Clock::now();
    EXPECT_EQ(SockRecv(client, text, 100), -2);
    EXPECT_LT(MillisecondsSince(start), 1000) << "the poll does not wait";
    EXPECT_EQ(Text(text), "");
    SockClose(client);
    SockClose(listener);
}

TEST_F(Sockets, SmallResultsOfTheCommands) {
    int32_t udp = SockUdpOpen(0);
    ASSERT_GE(udp, 0);
    int32_t port = 0;
    int32_t listener = ListenOnFreePort(port);
    int32_t tcp = SockTcpConnect("127.0.0.1", port, 2000);
    ASSERT_GE(tcp, 0);
    RtString text;
    // Every result is computed while the array is built, in the listed order, before any check
    // runs. The later SockClose calls therefore see the sockets untouched by the checks.
    struct Case {
        const char* what;
        int32_t result, expected;
    } cases[] = {
        {"empty TCP send", SockSend(tcp, ""), 0},
        {"empty UDP send", SockUdpSend(udp, "", 0x7F000001, 9), 0},
        {"UDP send to 0.0.0.0 port 0", SockUdpSend(udp, "x", 0, 0), -1},
        {"SockSend on a UDP socket", SockSend(udp, "x"), -1},
        {"send on a free number", SockSend(1000, "x"), -1},
        {"send on a number outside the table", SockSend(5000, "x"), -1},
        {"receive on a number outside the table", SockRecv(-1, text, 10), -1},
        {"close a free number", SockClose(1001), 0},
        {"accept on a UDP socket", [&] { int32_t peer = 0; return SockTcpAccept(udp, peer); }(), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
    SockClose(tcp);
    SockClose(listener);
    SockClose(udp);
}

TEST_F(Sockets, AddressesAsText) {
    struct Case {
        uint32_t address;
        const char* text;
    } cases[] = {{0x7F000001u, "127.0.0.1"}, {0xC0A8010Au, "192.168.1.10"}, {0xFFFFFFFFu, "255.255.255.255"},
                 {0, "0.0.0.0"}};
    // The value carries the first octet in its highest byte, so 0xC0A8010A prints as 192.168.1.10.
    for (const Case& c : cases) EXPECT_EQ(Text(SockGetIp(static_cast<int32_t>(c.address))), c.text);

    // SockGetMyIp may answer empty. When it does not, the text must not end in '|' and must hold
    // no address starting with 127.
    std::string mine = Text(SockGetMyIp());
    EXPECT_TRUE(mine.empty() || mine.back() != '|') << mine;
    EXPECT_EQ(mine.find("127."), std::string::npos) << mine;
}

TEST_F(Sockets, ErrorTexts) {
    // The layer's last error is shared by every test, so it is saved here and put back after the
    // cases overwrite it.
    int32_t saved = net::socketLayer.LastError();
    struct Case {
        int32_t error;
        const char* text;
    } cases[] = {
        {10061, "10061 Connection refused"},
        {10054, "10054 Connection reset by peer"},
        {10035, "10035 Resource temporarily unavailable"},
        {11001, "11001 Name or service not known"},
        {8, "8 Cannot allocate memory"},
        {10999, ""},
    };
    // A number with no known text, such as 10999, gives an empty text rather than the bare number.
    for (const Case& c : cases) {
        net::socketLayer.SetLastError(c.error);
        EXPECT_EQ(Text(SockGetLastError()), c.text);
    }
    net::socketLayer.SetLastError(saved);
}

TEST_F(Sockets, FailedConnectsTellWhy) {
    // A port nobody listens on: take one, then let it go.
    int32_t port = 0;
    // Closing the listener frees the port, so the connect that follows is refused. It records
    // 10061, whose text starts with the number and a space.
    SockClose(ListenOnFreePort(port));
    EXPECT_EQ(SockTcpConnect("127.0.0.1", port, 2000), -1);
    EXPECT_EQ(net::socketLayer.LastError(), 10061);
    EXPECT_EQ(Text(SockGetLastError()).substr(0, 6), "10061 ");

    // Malformed, so the resolver answers without asking a name server.
    EXPECT_EQ(SockTcpConnect("no..such.host.invalid", 80, 2000), -1);
    EXPECT_EQ(net::socketLayer.LastError(), 11001);
}

TEST(ConnectTimeout, OutOfRangeTimesWaitThirtySeconds) {
    struct Case {
        int32_t asked, waited;
    } cases[] = {{0, 30000}, {-5, 30000}, {1, 1}, {250, 250}, {30000, 30000}, {30001, 30000}};
    // Requests of 0 or less and above 30000 become 30000. Values from 1 through 30000 pass
    // unchanged, so 250 waits 250 and 30001 waits 30000.
    for (const Case& c : cases) EXPECT_EQ(net::ConnectTimeoutMilliseconds(c.asked), c.waited) << c.asked;
}

TEST_F(Sockets, ConnectGivesUpAfterItsTimeout) {
    // Connections nobody accepts fill the listener's queue; then a connect is never
    // answered and must give up on its own.
    int32_t port = 0;
    int32_t listener = ListenOnFreePort(port);
    std::vector<int32_t> queued;
    int32_t result = 0;
    auto start = Clock::now();
    // Up to 64 connects of 300 ms each are made. Start is reset before each one, so waited
    // measures only the connect that failed. That connect must take about its 300 ms: at least
    // 250, and well under 10 s.
    for (int attempt = 0; attempt < 64; ++attempt) {
        start = Clock::now();
        result = SockTcpConnect("127.0.0.1", port, 300);
        if (result < 0) break;
        queued.push_back(result);
    }
    int64_t waited = MillisecondsSince(start);
    ASSERT_EQ(result, -1) << "the listener's queue never filled";
    EXPECT_EQ(net::socketLayer.LastError(), 10036);
    EXPECT_GE(waited, 250);
    EXPECT_LT(waited, 10000);
    for (int32_t socket : queued) SockClose(socket);
    SockClose(listener);
}

TEST_F(Sockets, TheTableHoldsOneThousandTwentyFourSockets) {
    std::vector<int32_t> opened;
    int32_t result = 0;
    // The loop stops at the first failure or after 1025 tries. 1024 successes followed by a -1
    // show the table's size, and that failure records error 8.
    for (int i = 0; i < 1025 && (result = SockUdpOpen(0)) >= 0; ++i) opened.push_back(result);
    EXPECT_EQ(opened.size(), 1024u);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(net::socketLayer.LastError(), 8);
    EXPECT_EQ(Text(SockGetLastError()), "8 Cannot allocate memory");

    // A freed number is the first one handed out again.
    EXPECT_EQ(SockClose(opened[500]), 1);
    EXPECT_EQ(SockUdpOpen(0), opened[500]);
    for (int32_t socket : opened) SockClose(socket);
}

TEST_F(Sockets, ClosingAUdpSocketReleasesItsHandleAtOnce) {
    // Closing must free the descriptor at once, so the count drops straight back to its value
    // before the open.
    size_t before = OpenDescriptors();
    int32_t udp = SockUdpOpen(0);
    ASSERT_GE(udp, 0);
    EXPECT_EQ(OpenDescriptors(), before + 1);
    EXPECT_EQ(SockClose(udp), 1);
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(Sockets, UdpRoundTrip) {
    int32_t port = 0;
    int32_t receiver = -1;
    // The receiver binds to a system port through OnFreePort, which tries another if some other
    // program took the first. The sender takes any port by asking for 0.
    port = OnFreePort([&](int32_t candidate) { return (receiver = SockUdpOpen(candidate)) >= 0; });
    ASSERT_GE(receiver, 0);
    int32_t sender = SockUdpOpen(0);
    ASSERT_GE(sender, 0);
    // With polling on, a receive with nothing waiting answers -2 instead of blocking.
    // ReceiveWithin relies on this.
    net::socketLayer.SetPollBeforeReceive(receiver, true);

    EXPECT_EQ(SockUdpSend(sender, "datagram one", 0x7F000001, port), 12);
    RtString text;
    EXPECT_EQ(ReceiveWithin(receiver, text, 100), 12);
    EXPECT_EQ(Text(text), "datagram one");
    // The 12-byte datagram was taken whole by one receive, so a second receive finds nothing.
    EXPECT_EQ(SockRecv(receiver, text, 100), -2) << "one datagram, one receive";
    SockClose(sender);
    SockClose(receiver);
}

// A plain test without the fixture, so it starts with no start-up held and must leave none. Two
// SockInit calls need two SockShutdown calls before the open sockets are closed.
TEST(SocketStartup, EveryStartupNeedsItsOwnShutdown) {
    ASSERT_EQ(net::socketLayer.StartupCount(), 0);
    EXPECT_EQ(SockTcpListen(0), -1) << "no socket before the layer is started";
    EXPECT_EQ(net::socketLayer.LastError(), 10093);

    ASSERT_EQ(SockInit(), 1);
    ASSERT_EQ(SockInit(), 1);
    int32_t udp = SockUdpOpen(0);
    ASSERT_GE(udp, 0);
    SockShutdown();
    EXPECT_TRUE(net::socketLayer.IsOpen(udp)) << "one start-up is still held";
    SockShutdown();
    EXPECT_FALSE(net::socketLayer.IsOpen(udp)) << "the last shutdown closes every socket";
    EXPECT_EQ(net::socketLayer.StartupCount(), 0);
    SockShutdown();
    EXPECT_EQ(net::socketLayer.StartupCount(), 0) << "extra shutdowns do not go below zero";
}

}  // namespace
