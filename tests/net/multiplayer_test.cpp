// Several programs of one game in one process: the host is the program's own network
// object (through the commands), joined programs are further NetGame objects, and raw
// connections play peers that misbehave.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/net_game.h"
#include "net/wire_message.h"
#include "net_test_support.h"

namespace {

using namespace net_test;

// Starts the host through the command interface on a port that OnFreePort picks, counting a port
// as usable only when NetHostGame reports 1; callers treat a result of 0 as failure.
int32_t HostOnFreePort() {
    return OnFreePort([](int32_t port) { return NetHostGame(port) == 1; });
}

// Polls the joined program's inbox until a message for this player comes; an empty string means
// nothing is waiting, so an empty message could not be told from none.
std::string NextMessage(net::NetGame& game, int32_t player) {
    std::string text;
    // The assignment inside the predicate keeps the last text read, so the message the poll stops
    // on is the one returned.
    WaitFor([&] { return !(text = game.GetMessage(player)).empty(); });
    return text;
}

// Does the same as NextMessage, but reads through the host program's commands.
std::string NextHostMessage(int32_t player) {
    std::string text;
    WaitFor([&] { return !(text = Text(NetGetMsg(player))).empty(); });
    return text;
}

// Builds the fixed-size description bytes that a create-player request carries, so raw peers can
// create players the way the engine does.
std::vector<uint8_t> Description(const char* name, bool hidden = false) {
    net::PlayerDescription player;
    player.name = name;
    player.hidden = hidden;
    std::vector<uint8_t> bytes(net::kPlayerDescriptionSize);
    net::WritePlayerDescription(player, bytes.data());
    return bytes;
}

uint16_t Field(const std::vector<uint8_t>& bytes, size_t offset) {
    // Reads a little-endian 16-bit value, so bytes {0x34, 0x12} give 0x1234. It gives 0 when fewer
    // than two bytes remain at the offset, so an empty payload yields 0.
    return offset + 1 < bytes.size() ? static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8) : 0;
}

// Copies the characters with no terminator, the way text payloads travel.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// A program of the game played straight on the wire, outside the engine.
class WirePeer {
public:
    // Connects only; nothing is sent until Create or Say is called.
    bool Join(int32_t port) {
        socket = RawSocket::Connect(port);
        return socket.valid();
    }
    // The number the host gives, 0 when it refuses, -1 when it does not answer.
    int32_t Create(const char* name) {
        // Each creation takes a fresh ticket in the sender field. The first call sends ticket 1,
        // and the host must echo it back.
        if (!socket.Write(WireMessage(net::kCreatePlayer, 0, ++ticket, Description(name)))) return -1;
        // The answer is a 7-byte header plus the 2-byte player number.
        std::vector<uint8_t> answer = socket.Read(9);
        // The ticket comes back at offset 5, and the number is the first payload field at offset
        // 7. A short read, a wrong type or a foreign ticket all count as no answer.
        if (answer.size() != 9 || answer[0] != net::kPlayerNumber || Field(answer, 5) != ticket) return -1;
        return Field(answer, 7);
    }
    // The sender field is whatever the caller passes, so a peer can claim any player as sender;
    // the tests below check what the host relays.
    bool Say(uint16_t sender, uint16_t receiver, const std::string& text) {
        return socket.Write(WireMessage(net::kTextMessage, receiver, sender, Bytes(text)));
    }
    // The player to remove goes in the third header field, the same slot the sender uses in Say.
    bool Remove(uint16_t player) { return socket.Write(WireMessage(net::kRemovePlayer, 0, player)); }

    // Public, so tests can write raw bytes or check for closing directly.
    RawSocket socket;
    // Counts creations; Create increments it before each request.
    uint16_t ticket = 0;
};

class Multiplayer : public SocketTest {
protected:
    // Shuts the host's own game down and resets leaver tracking and limits, so no test inherits
    // another's state.
    void TearDown() override {
        NetShutdown();
        NetTrackLeavers(0);
        net::NetworkObject().SetLimits(net::NetLimits{});
        SocketTest::TearDown();
    }
};

// A host with a player and two joined programs: Ann with one player, Bob with two.
class GameOfThree : public Multiplayer {
protected:
    // The order fixes the numbers: the host's player first (101), then Ann's (102), then Bob's two
    // (103, 104).
    void SetUp() override {
        Multiplayer::SetUp();
        port = HostOnFreePort();
        ASSERT_NE(port, 0);
        host = NetCreatePlayer("Hosty");
        ASSERT_TRUE(ann.JoinGame("127.0.0.1", port));
        ASSERT_TRUE(bob.JoinGame("127.0.0.1", port));
        a = ann.CreatePlayer("Ann");
        b1 = bob.CreatePlayer("Bob");
        b2 = bob.CreatePlayer("Bea");
    }
    // The joined programs are shut down before the host's object.
    void TearDown() override {
        ann.Shutdown();
        bob.Shutdown();
        Multiplayer::TearDown();
    }

    int32_t port = 0;
    int32_t host = 0, a = 0, b1 = 0, b2 = 0;
    net::NetGame ann, bob;
};

TEST_F(GameOfThree, PlayersAreNumberedFrom101AndEveryoneSeesTheSameList) {
    EXPECT_EQ(NetIsRunning(), 1);
    EXPECT_EQ(host, 101);
    EXPECT_EQ(a, 102);
    EXPECT_EQ(b1, 103);
    EXPECT_EQ(b2, 104);

    // The hidden query players that asking creates are not counted.
    EXPECT_EQ(NetNumPlayers(), 4);
    // Ann's program counts the same four, since hidden players are left out on every side.
    EXPECT_EQ(ann.NumPlayers(), 4);
    const int32_t ids[] = {101, 102, 103, 104, 0};
    // Index 4 is past the four visible players, so its id is 0.
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(bob.PlayerId(i), ids[i]) << "index " << i;

    struct Case {
        int32_t player;
        const char* name;
    } cases[] = {{101, "Hosty"}, {103, "Bob"}, {104, "Bea"}, {105, "query"}, {999, "NO_DATA"}, {0, "NO_DATA"}};
    for (const Case& c : cases) {
        EXPECT_EQ(ann.PlayerName(c.player), c.name) << c.player;
        EXPECT_EQ(Text(NetGetPlayerName(c.player)), c.name) << c.player;
    }
}

TEST_F(GameOfThree, BroadcastReachesEveryoneButTheSenderAndHiddenPlayers) {
    int32_t hiddenAsker = 0;
    ASSERT_EQ(NetNumPlayers(), 4);  // creates the host's hidden query player, 105
    hiddenAsker = 105;

    EXPECT_TRUE(ann.SendMessage(a, 0, "hello all", 9));
    EXPECT_EQ(NextHostMessage(host), "hello all");
    // The sender reported is that of the message NetGetMsg last returned.
    EXPECT_EQ(NetGetMsgSender(), a);
    EXPECT_EQ(NextMessage(bob, b1), "hello all");
    EXPECT_EQ(bob.LastSender(), a);
    EXPECT_EQ(NextMessage(bob, b2), "hello all");

    // A later broadcast from Bob shows what reached Ann and the hidden player before it.
    EXPECT_TRUE(bob.SendMessage(b1, 0, "marker", 6));
    // Ann's first message is the marker, so her own "hello all" was never queued for her.
    EXPECT_EQ(NextMessage(ann, a), "marker") << "Ann got her own broadcast";
    EXPECT_EQ(NextHostMessage(host), "marker");
    // The hidden asker's inbox is still empty after both broadcasts.
    EXPECT_EQ(Text(NetGetMsg(hiddenAsker)), "");
    EXPECT_EQ(NextMessage(bob, b2), "marker");
    // Bob's first player got "hello all" and then "marker" above, so an empty inbox now shows
    // Bob's own broadcast did not come back to him.
    EXPECT_EQ(bob.GetMessage(b1), "") << "Bob got his own broadcast";
}

TEST_F(GameOfThree, DirectMessagesGoToOnePlayerInOrder) {
    // This is a direct message from the host's player to one of Bob's players.
    EXPECT_EQ(NetSendMsg(host, b2, "just Bea"), 1);
    EXPECT_EQ(NextMessage(bob, b2), "just Bea");
    EXPECT_EQ(bob.LastSender(), host);

    // Twenty messages sent back to back must come out in the same order.
    for (int i = 0; i < 20; ++i) {
        std::string text = "line " + std::to_string(i);
        EXPECT_TRUE(bob.SendMessage(b1, a, text.data(), text.size()));
    }
    for (int i = 0; i < 20; ++i) EXPECT_EQ(NextMessage(ann, a), "line " + std::to_string(i));

    // A payload of exactly kMaxPayload bytes is accepted, and one byte more makes SendMessage
    // refuse.
    std::string longest(net::kMaxPayload, 'x');
    EXPECT_TRUE(ann.SendMessage(a, b1, longest.data(), longest.size()));
    EXPECT_EQ(NextMessage(bob, b1), longest);
    std::string tooLong(net::kMaxPayload + 1, 'y');
    EXPECT_FALSE(ann.SendMessage(a, b1, tooLong.data(), tooLong.size()));

    // Only Bea's and Ann's inboxes got anything; a broadcast shows nothing else is queued.
    EXPECT_TRUE(ann.SendMessage(a, 0, "end", 3));
    EXPECT_EQ(NextMessage(bob, b1), "end");
    EXPECT_EQ(NextHostMessage(host), "end");
    EXPECT_EQ(bob.GetMessage(b2), "end");
    // The host's inbox holds only its own players' messages, so asking for Ann's gives nothing,
    // and the sender then reads 0.
    EXPECT_EQ(Text(NetGetMsg(a)), "") << "Ann is not a player of the host's program";
    EXPECT_EQ(NetGetMsgSender(), 0);
}

TEST_F(GameOfThree, ShutdownEndsTheGameForEveryone) {
    NetShutdown();
    EXPECT_EQ(NetIsRunning(), 0);
    // The joined programs learn of the end over the wire, so the test polls instead of checking
    // once.
    EXPECT_TRUE(WaitFor([&] { return !ann.IsRunning() && !bob.IsRunning(); }));
    // After the end, each call fails plainly: sending returns false, creating returns 0 and
    // counting returns 0.
    EXPECT_FALSE(ann.SendMessage(a, 0, "anyone?", 7));
    EXPECT_EQ(ann.CreatePlayer("Late"), 0);
    EXPECT_EQ(ann.NumPlayers(), 0);
}

TEST_F(GameOfThree, APeerSpeaksAndRemovesOnlyForItsOwnPlayers) {
    WirePeer eve;
    ASSERT_TRUE(eve.Join(port));
    // The raw peer gets 105 right after the four players of the setup.
    int32_t e = eve.Create("Eve");
    ASSERT_EQ(e, 105);

    // Posing as others, and removing them: none of it may take effect.
    ASSERT_TRUE(eve.Say(host, a, "from Hosty, honestly"));
    ASSERT_TRUE(eve.Say(b1, net::kAllPlayers, "from Bob, honestly"));
    ASSERT_TRUE(eve.Remove(a));
    ASSERT_TRUE(eve.Remove(host));
    // Eve's own messages are written after the forged ones on the same socket. When they arrive,
    // the host has already handled every request before them.
    ASSERT_TRUE(eve.Say(e, a, "from Eve"));
    ASSERT_TRUE(eve.Say(e, net::kAllPlayers, "all from Eve"));

    // Ann's first message is Eve's real one, so the message posing as the host never reached her.
    EXPECT_EQ(NextMessage(ann, a), "from Eve") << "a message posing as another player was relayed";
    EXPECT_EQ(ann.LastSender(), e);
    EXPECT_EQ(NextMessage(ann, a), "all from Eve");
    // Bea's first message is Eve's broadcast, so the broadcast posing as Bob was not relayed
    // either.
    EXPECT_EQ(NextMessage(bob, b2), "all from Eve") << "a broadcast posing as Bob was relayed";
    EXPECT_EQ(NextHostMessage(host), "all from Eve");
    // Both names still resolve after Eve's later messages got through, so the removal requests
    // were refused, not merely delayed.
    EXPECT_EQ(Text(NetGetPlayerName(a)), "Ann") << "a peer removed another program's player";
    EXPECT_EQ(Text(NetGetPlayerName(host)), "Hosty") << "a peer removed the host's player";

    // Its own player it may remove; the host's program may remove anyone.
    ASSERT_TRUE(eve.Remove(static_cast<uint16_t>(e)));
    // Removal over the wire is asynchronous, so the name is polled until it reports "NO_DATA".
    EXPECT_TRUE(WaitFor([&] { return Text(NetGetPlayerName(e)) == "NO_DATA"; }));
    NetKillPlayer(b2);
    EXPECT_TRUE(WaitFor([&] { return Text(NetGetPlayerName(b2)) == "NO_DATA"; }));
    // Eve's player and Bea are gone, which leaves host, Ann and Bob; hidden players are not
    // counted.
    EXPECT_EQ(NetNumPlayers(), 3);
}

// Floods of well-formed messages: the peer that floods is slowed, a peer that does not
// take what is sent to it is closed, and the game and its well-behaved players go on.
TEST_F(Multiplayer, AFloodNeitherEndsTheGameNorCostsOthersTheirMessages) {
    net::NetLimits limits;
    // A short slow-peer timeout, so a peer that stops reading is given up on quickly.
    limits.slowPeerTimeout = 300;
    net::NetworkObject().SetLimits(limits);
    int32_t port = HostOnFreePort();
    ASSERT_NE(port, 0);
    // Two players on the host: its own connection carries two copies of every broadcast.
    int32_t h1 = NetCreatePlayer("H1"), h2 = NetCreatePlayer("H2");
    net::NetGame ann;
    ASSERT_TRUE(ann.JoinGame("127.0.0.1", port));
    int32_t a = ann.CreatePlayer("Ann");
    WirePeer flooder, sink;
    ASSERT_TRUE(flooder.Join(port) && sink.Join(port));
    int32_t f = flooder.Create("Flood");
    ASSERT_GT(f, 0);
    ASSERT_GT(sink.Create("Sink"), 0);  // never reads what the flood sends it

    std::vector<uint8_t> burst;
    const std::string filler(100, 'f');
    // The burst is built from 107-byte broadcasts (7-byte header plus 100 filler bytes). About
    // 9,800 of them make the 1 MiB, and the thread sends it ten times.
    while (burst.size() < (1u << 20)) {
        std::vector<uint8_t> one = WireMessage(net::kTextMessage, 0xFFFF, static_cast<uint16_t>(f), Bytes(filler));
        burst.insert(burst.end(), one.begin(), one.end());
    }
    std::thread flood([&] {
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(flooder.socket.Write(burst));
        // "flood over" is written last on the flooder's socket, so everything of the flood comes
        // before it at each receiver.
        ASSERT_TRUE(flooder.Say(static_cast<uint16_t>(f), 0xFFFF, "flood over"));
    });
    const int kLines = 200;
    // Ann and the host trade 200 numbered lines each way while the flood runs.
    for (int i = 0; i < kLines; ++i) {
        std::string line = "line " + std::to_string(i);
        EXPECT_TRUE(ann.SendMessage(a, h1, line.data(), line.size()));
        EXPECT_EQ(NetSendMsg(h2, a, RtString(line.c_str())), 1);
    }
    flood.join();

    // Everyone gets the end of the flood, and every line of the others in order.
    auto linesUntilFloodOver = [&](auto next, auto sender, int32_t wellBehaved) {
        std::vector<std::string> lines;
        std::string text;
        bool over = WaitFor(
            [&] {
                while (!(text = next()).empty()) {
                    if (text == "flood over") return true;
                    if (sender() == wellBehaved) lines.push_back(text);
                }
                return false;
            },
            30000);
        EXPECT_TRUE(over) << "the end of the flood never came";
        return lines;
    };
    std::vector<std::string> atHost = linesUntilFloodOver([&] { return Text(NetGetMsg(h1)); },
                                                          [] { return NetGetMsgSender(); }, a);
    std::vector<std::string> atAnn =
        linesUntilFloodOver([&] { return ann.GetMessage(a); }, [&] { return ann.LastSender(); }, h2);
    ASSERT_EQ(atHost.size(), static_cast<size_t>(kLines));
    ASSERT_EQ(atAnn.size(), static_cast<size_t>(kLines));
    for (int i = 0; i < kLines; ++i) {
        EXPECT_EQ(atHost[i], "line " + std::to_string(i));
        EXPECT_EQ(atAnn[i], "line " + std::to_string(i));
    }
    // Called with sender 0, which no message has here, so it only waits for the flood's end to
    // reach the host's second player as well.
    linesUntilFloodOver([&] { return Text(NetGetMsg(h2)); }, [] { return NetGetMsgSender(); }, 0);
    // The sink never read anything, so the host is expected to have closed its connection.
    EXPECT_TRUE(sink.socket.ClosedByPeer()) << "a peer that takes nothing stays";
    EXPECT_EQ(NetIsRunning(), 1);
    EXPECT_TRUE(ann.IsRunning());
    // The flooder's player is still known, so its connection was kept.
    EXPECT_EQ(Text(NetGetPlayerName(f)), "Flood") << "the flooder was slowed, not dropped";
    ann.Shutdown();
}

TEST_F(Multiplayer, TheHostProgramMayCreatePlayersWhileItSendsInBursts) {
    ASSERT_NE(HostOnFreePort(), 0);
    int32_t host = NetCreatePlayer("Hosty");
    RtString text(std::string(1000, 'x').c_str());
    std::atomic<bool> sending{true};
    std::thread burst([&] {
        while (sending.load()) NetSendMsg(host, host, text);
    });
    std::vector<int32_t> created;
    // Players are created from the main thread while the other thread sends.
    for (int i = 0; i < 20; ++i) created.push_back(NetCreatePlayer(("p" + std::to_string(i)).c_str()));
    sending.store(false);
    burst.join();
    // No hidden query player was made in this test, so the twenty new players take 102 through 121
    // in order, right after the host's 101.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(created[i], 102 + i);
    EXPECT_EQ(NetIsRunning(), 1);
}

// What one peer may take is bounded: time without a player, players, numbers, inboxes.
TEST_F(Multiplayer, ConnectionsWithoutPlayersAreClosedSoTheTableCannotFillForGood) {
    net::NetLimits limits;
    limits.playerlessTimeout = 300;
    net::NetworkObject().SetLimits(limits);
    int32_t port = HostOnFreePort();
    ASSERT_NE(port, 0);
    WirePeer player;
    ASSERT_TRUE(player.Join(port));
    // The only connection with a player takes 101.
    ASSERT_EQ(player.Create("stays"), 101);
    // Enough idle connections to fill the table: the host closes them until half of it is free.
    std::vector<RawSocket> idle;
    for (int i = 0; i < 128; ++i) idle.push_back(RawSocket::Connect(port));
    std::vector<bool> closed(idle.size());
    auto countClosed = [&] {
        // A socket once seen closed stays counted, so the count never goes down between polls.
        for (size_t i = 0; i < idle.size(); ++i) closed[i] = closed[i] || idle[i].ClosedByPeer(1);
        return std::count(closed.begin(), closed.end(), true);
    };
    // At least half of the 128 idle connections must be closed within 30 s.
    EXPECT_TRUE(WaitFor([&] { return countClosed() >= 64; }, 30000)) << countClosed() << " idle connections closed";

    net::NetGame late;
    ASSERT_TRUE(late.JoinGame("127.0.0.1", port));
    // A new program can still join and create a player once the idle connections are closed.
    EXPECT_EQ(late.CreatePlayer("late"), 102) << "the table stayed full";
    // The connection that owns a player was kept and can still create more.
    EXPECT_EQ(player.Create("still here"), 103) << "a connection with a player was closed";
    late.Shutdown();
}

TEST_F(Multiplayer, PlayersPerConnectionAreLimitedAndNumbersComeBackAfterTheyAreReported) {
    net::NetLimits limits;
    // Three players per connection, and no player number above 106.
    limits.playersPerConnection = 3;
    limits.highestPlayer = 106;
    net::NetworkObject().SetLimits(limits);
    int32_t port = HostOnFreePort();
    ASSERT_NE(port, 0);
    // With tracking on, a player's number is held until NetGetLeftPlayer has reported its leaving.
    NetTrackLeavers(1);
    net::NetGame ann;
    ASSERT_TRUE(ann.JoinGame("127.0.0.1", port));
    EXPECT_EQ(ann.CreatePlayer("a1"), 101);
    EXPECT_EQ(ann.CreatePlayer("a2"), 102);
    EXPECT_EQ(ann.CreatePlayer("a3"), 103);
    EXPECT_EQ(ann.CreatePlayer("a4"), 0) << "over the limit of one connection";
    ann.KillPlayer(102);
    // The fourth player is allowed again once Ann has only two, and it gets fresh 104 rather than
    // the freed 102.
    EXPECT_EQ(ann.CreatePlayer("a4"), 104) << "fresh numbers first";

    // The host's own program is not limited; it takes the last fresh numbers.
    EXPECT_EQ(NetCreatePlayer("h1"), 105);
    EXPECT_EQ(NetCreatePlayer("h2"), 106);
    // 105 and 106 used the last fresh numbers. 102 is still held because its leaving is
    // unreported, so creation fails.
    EXPECT_EQ(NetCreatePlayer("h3"), 0) << "102 is given again before its leaving is reported";
    EXPECT_EQ(NetGetLeftPlayer(), 102);
    // Reading the leaver released 102 for reuse.
    EXPECT_EQ(NetCreatePlayer("h3"), 102);

    // Without tracking a number is free again as soon as its player leaves.
    NetTrackLeavers(0);
    ann.KillPlayer(103);
    // The next creation right after the kill gets 103, with nothing read in between.
    EXPECT_EQ(NetCreatePlayer("h4"), 103);
    ann.Shutdown();
}

TEST_F(Multiplayer, AFullInboxLetsGoOfTheBusiestSendersOldestMessages) {
    int32_t port = HostOnFreePort();
    ASSERT_NE(port, 0);
    int32_t host = NetCreatePlayer("Hosty");
    net::NetGame ann, bob;
    net::NetLimits limits;
    limits.inboxMessages = 16;
    // The limit is set on Ann's program before it joins, so her inbox keeps at most 16 messages.
    ann.SetLimits(limits);
    ASSERT_TRUE(ann.JoinGame("127.0.0.1", port));
    ASSERT_TRUE(bob.JoinGame("127.0.0.1", port));
    int32_t a = ann.CreatePlayer("Ann"), sync = ann.CreatePlayer("Sync"), b = bob.CreatePlayer("Bob");
    ASSERT_NE(b, 0);

    // Messages from one sender to a player and then to another of the same program arrive
    // in that order: a message to the second shows the first has all before it.
    for (const char* text : {"b0", "b1", "b2"}) ASSERT_TRUE(bob.SendMessage(b, a, text, 2));
    ASSERT_TRUE(bob.SendMessage(b, sync, "sync", 4));
    ASSERT_EQ(NextMessage(ann, sync), "sync");
    // Forty host messages overflow Ann's inbox.
    for (int i = 0; i < 40; ++i) ASSERT_EQ(NetSendMsg(host, a, RtString(("h" + std::to_string(i)).c_str())), 1);
    ASSERT_EQ(NetSendMsg(host, sync, "sync"), 1);
    // Once the second sync arrives, all forty host messages to Ann have been handled.
    ASSERT_EQ(NextMessage(ann, sync), "sync");

    std::vector<std::string> inbox;
    for (std::string text; !(text = ann.GetMessage(a)).empty();) inbox.push_back(text);
    // The kept count stays within the limit, and at least one host message must survive after
    // Bob's three.
    ASSERT_LE(inbox.size(), 16u);
    ASSERT_GE(inbox.size(), 4u);
    // Bob, who sent fewer, keeps all his messages; only the host's oldest were let go.
    EXPECT_EQ(std::vector<std::string>(inbox.begin(), inbox.begin() + 3), (std::vector<std::string>{"b0", "b1", "b2"}));
    // The host's newest messages, without a gap.
    for (size_t i = 3; i < inbox.size(); ++i) EXPECT_EQ(inbox[i], "h" + std::to_string(40 - inbox.size() + i));
    ann.Shutdown();
    bob.Shutdown();
}

TEST_F(Multiplayer, EveryNewGameNumbersFrom101Again) {
    ASSERT_NE(HostOnFreePort(), 0);
    EXPECT_EQ(NetCreatePlayer("one"), 101);
    EXPECT_EQ(NetCreatePlayer("two"), 102);
    NetShutdown();
    // Without a running game, creation returns 0.
    EXPECT_EQ(NetCreatePlayer("no game"), 0);
    ASSERT_NE(HostOnFreePort(), 0);
    EXPECT_EQ(NetCreatePlayer("one again"), 101);
    // The new game counts only its own player.
    EXPECT_EQ(NetNumPlayers(), 1) << "the players of the old game are gone";
}

TEST_F(Multiplayer, PortZeroMeansTheDefaultPort) {
    // Another test program on this machine may hold the fixed port for a moment.
    ASSERT_TRUE(WaitFor([] { return NetHostGame(0) == 1; }, 20000)) << "port 27910 stays taken";
    net::NetGame joiner;
    // Port 0 also makes the joiner use the default port.
    ASSERT_TRUE(joiner.JoinGame("127.0.0.1", 0));
    EXPECT_EQ(joiner.CreatePlayer("via default"), 101);
    joiner.Shutdown();
}

TEST_F(Multiplayer, LeaversAreReportedOldestFirstWhileTracking) {
    int32_t port = HostOnFreePort();
    ASSERT_NE(port, 0);
    NetTrackLeavers(1);
    net::NetGame ann;
    ASSERT_TRUE(ann.JoinGame("127.0.0.1", port));
    int32_t first = ann.CreatePlayer("first"), second = ann.CreatePlayer("second"), third = ann.CreatePlayer("third");
    // The three players are 101, 102 and 103.
    ASSERT_EQ(third, 103);

    ann.KillPlayer(second);
    int32_t left = 0;
    // The leaving travels over the wire, so the test polls until a leaver is reported.
    EXPECT_TRUE(WaitFor([&] { return (left = NetGetLeftPlayer()) != 0; }));
    EXPECT_EQ(left, second);

    ann.Shutdown();
    // Shutting Ann down removes her two remaining players. They are reported oldest first, one per
    // call, and then 0 once none are left.
    EXPECT_TRUE(WaitFor([&] { return (left = NetGetLeftPlayer()) != 0; }));
    EXPECT_EQ(left, first);
    EXPECT_EQ(NetGetLeftPlayer(), third);
    EXPECT_EQ(NetGetLeftPlayer(), 0);

    // Without tracking nothing is collected.
    NetTrackLeavers(0);
    net::NetGame bob;
    ASSERT_TRUE(bob.JoinGame("127.0.0.1", port));
    ASSERT_NE(bob.CreatePlayer("bob"), 0);
    // Only Bob's player is counted; the leavers of the earlier program are gone.
    ASSERT_EQ(NetNumPlayers(), 1);
    bob.Shutdown();
    EXPECT_TRUE(WaitFor([] { return NetNumPlayers() == 0; }));
    NetTrackLeavers(1);
    // Turning tracking back on reports nothing for the time it was off.
    EXPECT_EQ(NetGetLeftPlayer(), 0);
}

TEST_F(Multiplayer, AHostCanCloseItsDoors) {
    int32_t port = HostOnFreePort();
    ASSERT_NE(port, 0);
    NetAllowJoin(0);
    // The count goes over the host's own connection and answers while joining is closed. Its
    // hidden query player takes 101.
    EXPECT_EQ(NetNumPlayers(), 0) << "the host's own connection is in even with the doors closed";
    net::NetGame late;
    ASSERT_TRUE(late.JoinGame("127.0.0.1", port));
    int32_t number = -1;
    // Creation blocks while joining is closed, so it runs on its own thread.
    std::thread creating([&] { number = late.CreatePlayer("late"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // After 300 ms the creation still has not gone through.
    EXPECT_EQ(NetNumPlayers(), 0) << "a program outside was let in";
    NetAllowJoin(1);
    creating.join();
    // It gets 102 because the hidden query player holds 101.
    EXPECT_EQ(number, 102);
    EXPECT_EQ(NetNumPlayers(), 1);
    late.Shutdown();
}

TEST_F(Multiplayer, MalformedPeersAreDroppedWhileTheOthersPlayOn) {
    int32_t port = HostOnFreePort();
    ASSERT_NE(port, 0);
    net::NetGame ann, bob;
    ASSERT_TRUE(ann.JoinGame("127.0.0.1", port));
    ASSERT_TRUE(bob.JoinGame("127.0.0.1", port));
    int32_t a = ann.CreatePlayer("Ann"), b = bob.CreatePlayer("Bob");
    ASSERT_EQ(b, 102);

    RawSocket tooLong = RawSocket::Connect(port), unknownType = RawSocket::Connect(port),
              badName = RawSocket::Connect(port), stalled = RawSocket::Connect(port);
    ASSERT_TRUE(tooLong.valid() && unknownType.valid() && badName.valid() && stalled.valid());

    // This peer first plays by the rules and owns a player.
    ASSERT_TRUE(badName.Write(WireMessage(net::kCreatePlayer, 0, 7, Description("Eve"))));
    std::vector<uint8_t> answer = badName.Read(9);
    ASSERT_EQ(answer.size(), 9u);
    EXPECT_EQ(answer[0], net::kPlayerNumber);
    EXPECT_EQ(Field(answer, 5), 7) << "the creation's ticket comes back";
    int32_t eve = Field(answer, 7);
    EXPECT_EQ(eve, 103);
    // Three visible players; the hidden asker the count creates is not counted.
    EXPECT_EQ(NetNumPlayers(), 3);

    std::vector<uint8_t> unterminated = Description("");
    // Every byte from offset 12 to the end is 'E', so no zero byte remains there.
    std::fill(unterminated.begin() + 12, unterminated.end(), 'E');
    // The header announces a 10-byte payload, but only its first 4 bytes are written, so the
    // stalled peer stops mid-header.
    std::vector<uint8_t> header = WireMessage(net::kTextMessage, 0xFFFF, 0, {}, 10);
    ASSERT_TRUE(stalled.Write(std::vector<uint8_t>(header.begin(), header.begin() + 4)));
    // The header alone announces a payload one byte over the limit; no payload follows.
    ASSERT_TRUE(tooLong.Write(WireMessage(net::kTextMessage, 0xFFFF, 0, {}, net::kMaxPayload + 1)));
    ASSERT_TRUE(unknownType.Write(WireMessage(77, 0, 0)));
    ASSERT_TRUE(badName.Write(WireMessage(net::kCreatePlayer, 0, 8, unterminated)));

    // The stalled peer holds half a message; the others are served meanwhile.
    EXPECT_TRUE(ann.SendMessage(a, b, "still here", 10));
    EXPECT_EQ(NextMessage(bob, b), "still here");
    // Checked without waiting: the stalled peer must not be closed yet.
    EXPECT_FALSE(stalled.ClosedByPeer(0)) << "dropped before it had time to finish";

    EXPECT_TRUE(tooLong.ClosedByPeer()) << "payload over 1024 bytes";
    EXPECT_TRUE(unknownType.ClosedByPeer()) << "unknown type";
    EXPECT_TRUE(badName.ClosedByPeer()) << "name without its terminator";
    // The stalled peer gets up to 10 s to be closed.
    EXPECT_TRUE(stalled.ClosedByPeer(10000)) << "stalled in the middle of a message";

    // Dropping the peer that sent the bad name also removed its player, 103.
    EXPECT_EQ(NetNumPlayers(), 2) << "the dropped peer's player left";
    EXPECT_EQ(Text(NetGetPlayerName(eve)), "NO_DATA");
    EXPECT_EQ(Text(NetGetPlayerName(a)), "Ann");
    EXPECT_TRUE(bob.SendMessage(b, 0, "after", 5));
    EXPECT_EQ(NextMessage(ann, a), "after");
    ann.Shutdown();
    bob.Shutdown();
}

// A joined program talking to a raw host.
class RawHost : public Multiplayer {
protected:
    void SetUp() override {
        Multiplayer::SetUp();
        // The test itself listens, so it can play the host byte by byte.
        port = RawSocket::ListenOnFreePort(listener);
        ASSERT_NE(port, 0);
    }
    // Joins with the program's own network object and reads its presence question.
    void JoinWithCommands() {
        ASSERT_EQ(NetJoinGame("127.0.0.1", port), 1);
        connection = listener.Accept();
        ASSERT_TRUE(connection.valid());
        // The presence question is a bare header, and its length field at offset 1 is 0.
        std::vector<uint8_t> presence = connection.Read(7);
        ASSERT_EQ(presence.size(), 7u);
        EXPECT_EQ(presence[0], net::kPresenceQuestion);
        EXPECT_EQ(Field(presence, 1), 0);
    }

    int32_t port = 0;
    RawSocket listener, connection;
};

TEST_F(RawHost, PlayerCreationOnTheWire) {
    JoinWithCommands();
    int32_t number = 0;
    // Creation waits for the host's answer, so it runs on its own thread while the test answers.
    std::thread creating([&] { number = NetCreatePlayer("Zed"); });
    std::vector<uint8_t> request = connection.Read(7 + net::kPlayerDescriptionSize);
    ASSERT_EQ(request.size(), 7u + net::kPlayerDescriptionSize);
    EXPECT_EQ(request[0], net::kCreatePlayer);
    // The length field equals the description size, and the ticket to echo is at offset 5.
    EXPECT_EQ(Field(request, 1), net::kPlayerDescriptionSize);
    net::PlayerDescription player;
    ASSERT_TRUE(net::ReadPlayerDescription(request.data() + 7, net::kPlayerDescriptionSize, player));
    EXPECT_EQ(player.name, "Zed");
    EXPECT_FALSE(player.hidden);
    // A new player's description carries status -4.
    EXPECT_EQ(player.status, -4);
    // The answer echoes the request's ticket from offset 5 so the engine can match it.
    ASSERT_TRUE(connection.Write(WireMessage(net::kPlayerNumber, 4321, Field(request, 5), {0xE1, 0x10})));
    creating.join();
    // The engine takes 4321 as the new player's number.
    EXPECT_EQ(number, 4321);
}

// A host written from the wire format alone: it numbers players from 501, answers each
// question with a message of its type, and carries no tickets (its player fields are 0).
void ServeAsMinimalHost(RawSocket& connection) {
    struct Player {
        uint16_t number;
        bool hidden;
        std::string name;
    };
    std::vector<Player> players;
    auto number = [](uint16_t value) { return std::vector<uint8_t>{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)}; };
    for (;;) {
        // Each request starts with a 7-byte header. A short read, after 10 s of silence or a
        // closed socket, ends the host.
        std::vector<uint8_t> header = connection.Read(7, 10000);
        if (header.size() != 7) return;
        uint8_t type = header[0];
        // The payload is read to the declared length; its first field is the argument of a
        // question.
        std::vector<uint8_t> payload = connection.Read(Field(header, 1));
        uint16_t argument = Field(payload, 0);
        std::vector<uint8_t> answer;
        if (type == net::kCreatePlayer) {
            net::PlayerDescription player;
            if (!net::ReadPlayerDescription(payload.data(), payload.size(), player)) return;
            // Players are numbered from 501 in order of creation, hidden ones included.
            players.push_back(Player{static_cast<uint16_t>(501 + players.size()), player.hidden, player.name});
            // Both header fields are 0; the number travels only in the payload.
            answer = WireMessage(net::kPlayerNumber, 0, 0, number(players.back().number));
        } else if (type == net::kCountQuestion || type == net::kIdQuestion) {
            std::vector<uint16_t> visible;
            for (const Player& player : players) {
                if (!player.hidden) visible.push_back(player.number);
            }
            // Only visible players are counted or indexed. With 501, 502 and a hidden 503, the
            // count is 2, index 1 gives 502 and any index from 2 up gives 0.
            uint16_t value = type == net::kCountQuestion ? static_cast<uint16_t>(visible.size())
                             : argument < visible.size() ? visible[argument]
                                                          : 0;
            answer = WireMessage(type, 0, 0, number(value));
        } else if (type == net::kNameQuestion) {
            // Unknown numbers give "NO_DATA", and if a number matched twice the last match would
            // win.
            std::string name = "NO_DATA";
            for (const Player& player : players) {
                if (player.number == argument) name = player.name;
            }
            answer = WireMessage(type, 0, 0, Bytes(name));
        } else if (type == net::kPresenceQuestion) {
            // The presence question is answered with 1.
            answer = WireMessage(type, 0, 0, number(1));
        }
        // Other types, such as texts or removals, get no answer; a failed write ends the host.
        if (!answer.empty() && !connection.Write(answer)) return;
    }
}

TEST_F(RawHost, AHostThatCarriesNoTicketsIsUnderstood) {
    JoinWithCommands();
    // This answers the presence question JoinWithCommands read, before the serving loop takes
    // over.
    ASSERT_TRUE(connection.Write(WireMessage(net::kPresenceQuestion, 0, 0, {1, 0})));
    std::thread host([&] { ServeAsMinimalHost(connection); });
    EXPECT_EQ(NetCreatePlayer("Zed"), 501);
    EXPECT_EQ(NetCreatePlayer("Yve"), 502);
    // The count creates the hidden asker 503, which the answer leaves out.
    EXPECT_EQ(NetNumPlayers(), 2) << "the hidden asker is 503";
    EXPECT_EQ(NetGetPlayerId(1), 502);
    EXPECT_EQ(Text(NetGetPlayerName(501)), "Zed");
    EXPECT_EQ(Text(NetGetPlayerName(7)), "NO_DATA");
    // Shutting down closes the connection, which ends the serving loop so the thread can be
    // joined.
    NetShutdown();
    host.join();
}

TEST_F(RawHost, AQuestionToASilentHostGivesUpAfterFiveSeconds) {
    JoinWithCommands();
    auto start = Clock::now();
    // No answer comes, so the count gives 0.
    EXPECT_EQ(NetNumPlayers(), 0);
    int64_t waited = MillisecondsSince(start);
    // The wait lasts at least 4.5 s and well under 15 s.
    EXPECT_GE(waited, 4500);
    EXPECT_LT(waited, 15000);

    // The hidden asker was asked for; when its number comes after all, it is handed back.
    std::vector<uint8_t> request = connection.Read(7 + net::kPlayerDescriptionSize);
    ASSERT_EQ(request.size(), 7u + net::kPlayerDescriptionSize);
    net::PlayerDescription asker;
    ASSERT_TRUE(net::ReadPlayerDescription(request.data() + 7, net::kPlayerDescriptionSize, asker));
    EXPECT_EQ(asker.name, "query");
    EXPECT_TRUE(asker.hidden);
    // The asker's number comes only after the question was given up.
    ASSERT_TRUE(connection.Write(WireMessage(net::kPlayerNumber, 777, Field(request, 5), {0x09, 0x03})));
    std::vector<uint8_t> handedBack = connection.Read(7);
    // The engine answers at once by removing 777, the number that came too late.
    EXPECT_EQ(handedBack, WireMessage(net::kRemovePlayer, 0, 777));
}

TEST_F(RawHost, KillPlayerSendsOnlyPlayerNumbers) {
    JoinWithCommands();
    // Three numbers are expected to be refused and 65279 accepted. The first bytes after the
    // presence question are that removal, so the refused calls sent nothing.
    NetKillPlayer(0);
    NetKillPlayer(65280);
    NetKillPlayer(-3);
    NetKillPlayer(65279);
    // Anything sent for the numbers before would come first.
    EXPECT_EQ(connection.Read(7), WireMessage(net::kRemovePlayer, 0, 65279));
}

TEST_F(RawHost, AJoinedProgramLeavesAHostThatMisbehaves) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"payload over 1024 bytes", WireMessage(net::kTextMessage, 101, 102, {}, 2000)},
        {"a type hosts do not send", WireMessage(net::kCreatePlayer, 0, 0, Description("x"))},
        {"half a header, then silence", {net::kTextMessage, 4, 0}},
    };
    for (const Case& c : cases) {
        // A fresh joined program per case, each accepted as its own connection.
        net::NetGame joined;
        ASSERT_TRUE(joined.JoinGame("127.0.0.1", port));
        RawSocket peer = listener.Accept();
        ASSERT_TRUE(peer.valid());
        ASSERT_TRUE(peer.Write(c.bytes));
        // The program has to stop running within 10 s of the bad bytes.
        EXPECT_TRUE(WaitFor([&] { return !joined.IsRunning(); }, 10000)) << c.what;
        joined.Shutdown();
    }
}

// This runs without the Multiplayer fixture: it creates and closes the network object itself and
// checks the socket layer's startup count around it.
TEST(NetworkObject, ClosingSaysGoodbyeThenShutsTheSocketLayerDown) {
    ASSERT_EQ(net::socketLayer.StartupCount(), 0);
    RawSocket listener;
    int32_t port = RawSocket::ListenOnFreePort(listener);
    ASSERT_NE(port, 0);
    net::CreateNetworkObject();
    ASSERT_EQ(NetJoinGame("127.0.0.1", port), 1);
    RawSocket host = listener.Accept();
    // The first 7 bytes are the presence question, which is read and left unanswered.
    ASSERT_EQ(host.Read(7).size(), 7u);

    int32_t number = 0;
    std::thread creating([&] { number = NetCreatePlayer("Kim"); });
    std::vector<uint8_t> request = host.Read(7 + net::kPlayerDescriptionSize);
    // The ticket from offset 5 is echoed, and the number is 101.
    ASSERT_TRUE(host.Write(WireMessage(net::kPlayerNumber, 101, Field(request, 5), {101, 0})));
    creating.join();
    ASSERT_EQ(number, 101);

    net::CloseNetworkObject();
    // Closing first removes the object's player on the wire, then closes the connection.
    EXPECT_EQ(host.Read(7), WireMessage(net::kRemovePlayer, 0, 101));
    EXPECT_TRUE(host.ClosedByPeer());
    // The socket layer count is back to 0, as before the object existed.
    EXPECT_EQ(net::socketLayer.StartupCount(), 0);
    EXPECT_EQ(NetIsRunning(), 0) << "a command after the close makes a fresh object";
}

}  // namespace
