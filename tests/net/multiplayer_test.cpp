// Several programs of one game in one process: the host is the program's own network
// object (through the commands), joined programs are further NetGame objects, and raw
// connections play peers that misbehave.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/net_game.h"
#include "net/wire_message.h"
#include "net_test_support.h"

namespace {

using namespace net_test;

int32_t HostOnFreePort() {
    return OnFreePort([](int32_t port) { return NetHostGame(port) == 1; });
}

std::string NextMessage(net::NetGame& game, int32_t player) {
    std::string text;
    WaitFor([&] { return !(text = game.GetMessage(player)).empty(); });
    return text;
}

std::string NextHostMessage(int32_t player) {
    std::string text;
    WaitFor([&] { return !(text = Text(NetGetMsg(player))).empty(); });
    return text;
}

std::vector<uint8_t> Description(const char* name, bool hidden = false) {
    net::PlayerDescription player;
    player.name = name;
    player.hidden = hidden;
    std::vector<uint8_t> bytes(net::kPlayerDescriptionSize);
    net::WritePlayerDescription(player, bytes.data());
    return bytes;
}

uint16_t Field(const std::vector<uint8_t>& bytes, size_t offset) {
    return offset + 1 < bytes.size() ? static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8) : 0;
}

class Multiplayer : public SocketTest {
protected:
    void TearDown() override {
        NetShutdown();
        NetTrackLeavers(0);
        SocketTest::TearDown();
    }
};

// A host with a player and two joined programs: Ann with one player, Bob with two.
class GameOfThree : public Multiplayer {
protected:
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
    EXPECT_EQ(ann.NumPlayers(), 4);
    const int32_t ids[] = {101, 102, 103, 104, 0};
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
    EXPECT_EQ(NetGetMsgSender(), a);
    EXPECT_EQ(NextMessage(bob, b1), "hello all");
    EXPECT_EQ(bob.LastSender(), a);
    EXPECT_EQ(NextMessage(bob, b2), "hello all");

    // A later broadcast from Bob shows what reached Ann and the hidden player before it.
    EXPECT_TRUE(bob.SendMessage(b1, 0, "marker", 6));
    EXPECT_EQ(NextMessage(ann, a), "marker") << "Ann got her own broadcast";
    EXPECT_EQ(NextHostMessage(host), "marker");
    EXPECT_EQ(Text(NetGetMsg(hiddenAsker)), "");
    EXPECT_EQ(NextMessage(bob, b2), "marker");
    EXPECT_EQ(bob.GetMessage(b1), "") << "Bob got his own broadcast";
}

TEST_F(GameOfThree, DirectMessagesGoToOnePlayerInOrder) {
    EXPECT_EQ(NetSendMsg(host, b2, "just Bea"), 1);
    EXPECT_EQ(NextMessage(bob, b2), "just Bea");
    EXPECT_EQ(bob.LastSender(), host);

    for (int i = 0; i < 20; ++i) {
        std::string text = "line " + std::to_string(i);
        EXPECT_TRUE(bob.SendMessage(b1, a, text.data(), text.size()));
    }
    for (int i = 0; i < 20; ++i) EXPECT_EQ(NextMessage(ann, a), "line " + std::to_string(i));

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
    EXPECT_EQ(Text(NetGetMsg(a)), "") << "Ann is not a player of the host's program";
    EXPECT_EQ(NetGetMsgSender(), 0);
}

TEST_F(GameOfThree, ShutdownEndsTheGameForEveryone) {
    NetShutdown();
    EXPECT_EQ(NetIsRunning(), 0);
    EXPECT_TRUE(WaitFor([&] { return !ann.IsRunning() && !bob.IsRunning(); }));
    EXPECT_FALSE(ann.SendMessage(a, 0, "anyone?", 7));
    EXPECT_EQ(ann.CreatePlayer("Late"), 0);
    EXPECT_EQ(ann.NumPlayers(), 0);
}

TEST_F(Multiplayer, EveryNewGameNumbersFrom101Again) {
    ASSERT_NE(HostOnFreePort(), 0);
    EXPECT_EQ(NetCreatePlayer("one"), 101);
    EXPECT_EQ(NetCreatePlayer("two"), 102);
    NetShutdown();
    EXPECT_EQ(NetCreatePlayer("no game"), 0);
    ASSERT_NE(HostOnFreePort(), 0);
    EXPECT_EQ(NetCreatePlayer("one again"), 101);
    EXPECT_EQ(NetNumPlayers(), 1) << "the players of the old game are gone";
}

TEST_F(Multiplayer, PortZeroMeansTheDefaultPort) {
    // Another test program on this machine may hold the fixed port for a moment.
    ASSERT_TRUE(WaitFor([] { return NetHostGame(0) == 1; }, 20000)) << "port 27910 stays taken";
    net::NetGame joiner;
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
    ASSERT_EQ(third, 103);

    ann.KillPlayer(second);
    int32_t left = 0;
    EXPECT_TRUE(WaitFor([&] { return (left = NetGetLeftPlayer()) != 0; }));
    EXPECT_EQ(left, second);

    ann.Shutdown();
    EXPECT_TRUE(WaitFor([&] { return (left = NetGetLeftPlayer()) != 0; }));
    EXPECT_EQ(left, first);
    EXPECT_EQ(NetGetLeftPlayer(), third);
    EXPECT_EQ(NetGetLeftPlayer(), 0);

    // Without tracking nothing is collected.
    NetTrackLeavers(0);
    net::NetGame bob;
    ASSERT_TRUE(bob.JoinGame("127.0.0.1", port));
    ASSERT_NE(bob.CreatePlayer("bob"), 0);
    ASSERT_EQ(NetNumPlayers(), 1);
    bob.Shutdown();
    EXPECT_TRUE(WaitFor([] { return NetNumPlayers() == 0; }));
    NetTrackLeavers(1);
    EXPECT_EQ(NetGetLeftPlayer(), 0);
}

TEST_F(Multiplayer, AHostCanCloseItsDoors) {
    int32_t port = HostOnFreePort();
    ASSERT_NE(port, 0);
    NetAllowJoin(0);
    EXPECT_EQ(NetNumPlayers(), 0) << "the host's own connection is in even with the doors closed";
    net::NetGame late;
    ASSERT_TRUE(late.JoinGame("127.0.0.1", port));
    int32_t number = -1;
    std::thread creating([&] { number = late.CreatePlayer("late"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(NetNumPlayers(), 0) << "a program outside was let in";
    NetAllowJoin(1);
    creating.join();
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
    EXPECT_EQ(NetNumPlayers(), 3);

    std::vector<uint8_t> unterminated = Description("");
    std::fill(unterminated.begin() + 12, unterminated.end(), 'E');
    std::vector<uint8_t> header = WireMessage(net::kTextMessage, 0xFFFF, 0, {}, 10);
    ASSERT_TRUE(stalled.Write(std::vector<uint8_t>(header.begin(), header.begin() + 4)));
    ASSERT_TRUE(tooLong.Write(WireMessage(net::kTextMessage, 0xFFFF, 0, {}, net::kMaxPayload + 1)));
    ASSERT_TRUE(unknownType.Write(WireMessage(77, 0, 0)));
    ASSERT_TRUE(badName.Write(WireMessage(net::kCreatePlayer, 0, 8, unterminated)));

    // The stalled peer holds half a message; the others are served meanwhile.
    EXPECT_TRUE(ann.SendMessage(a, b, "still here", 10));
    EXPECT_EQ(NextMessage(bob, b), "still here");
    EXPECT_FALSE(stalled.ClosedByPeer(0)) << "dropped before it had time to finish";

    EXPECT_TRUE(tooLong.ClosedByPeer()) << "payload over 1024 bytes";
    EXPECT_TRUE(unknownType.ClosedByPeer()) << "unknown type";
    EXPECT_TRUE(badName.ClosedByPeer()) << "name without its terminator";
    EXPECT_TRUE(stalled.ClosedByPeer(10000)) << "stalled in the middle of a message";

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
        port = RawSocket::ListenOnFreePort(listener);
        ASSERT_NE(port, 0);
    }
    // Joins with the program's own network object and reads its presence question.
    void JoinWithCommands() {
        ASSERT_EQ(NetJoinGame("127.0.0.1", port), 1);
        connection = listener.Accept();
        ASSERT_TRUE(connection.valid());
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
    std::thread creating([&] { number = NetCreatePlayer("Zed"); });
    std::vector<uint8_t> request = connection.Read(7 + net::kPlayerDescriptionSize);
    ASSERT_EQ(request.size(), 7u + net::kPlayerDescriptionSize);
    EXPECT_EQ(request[0], net::kCreatePlayer);
    EXPECT_EQ(Field(request, 1), net::kPlayerDescriptionSize);
    net::PlayerDescription player;
    ASSERT_TRUE(net::ReadPlayerDescription(request.data() + 7, net::kPlayerDescriptionSize, player));
    EXPECT_EQ(player.name, "Zed");
    EXPECT_FALSE(player.hidden);
    EXPECT_EQ(player.status, -4);
    ASSERT_TRUE(connection.Write(WireMessage(net::kPlayerNumber, 4321, Field(request, 5), {0xE1, 0x10})));
    creating.join();
    EXPECT_EQ(number, 4321);
}

TEST_F(RawHost, AQuestionToASilentHostGivesUpAfterFiveSeconds) {
    JoinWithCommands();
    auto start = Clock::now();
    EXPECT_EQ(NetNumPlayers(), 0);
    int64_t waited = MillisecondsSince(start);
    EXPECT_GE(waited, 4500);
    EXPECT_LT(waited, 15000);

    // The hidden asker was asked for; when its number comes after all, it is handed back.
    std::vector<uint8_t> request = connection.Read(7 + net::kPlayerDescriptionSize);
    ASSERT_EQ(request.size(), 7u + net::kPlayerDescriptionSize);
    net::PlayerDescription asker;
    ASSERT_TRUE(net::ReadPlayerDescription(request.data() + 7, net::kPlayerDescriptionSize, asker));
    EXPECT_EQ(asker.name, "query");
    EXPECT_TRUE(asker.hidden);
    ASSERT_TRUE(connection.Write(WireMessage(net::kPlayerNumber, 777, Field(request, 5), {0x09, 0x03})));
    std::vector<uint8_t> handedBack = connection.Read(7);
    EXPECT_EQ(handedBack, WireMessage(net::kRemovePlayer, 0, 777));
}

TEST_F(RawHost, KillPlayerSendsOnlyPlayerNumbers) {
    JoinWithCommands();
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
        net::NetGame joined;
        ASSERT_TRUE(joined.JoinGame("127.0.0.1", port));
        RawSocket peer = listener.Accept();
        ASSERT_TRUE(peer.valid());
        ASSERT_TRUE(peer.Write(c.bytes));
        EXPECT_TRUE(WaitFor([&] { return !joined.IsRunning(); }, 10000)) << c.what;
        joined.Shutdown();
    }
}

TEST(NetworkObject, ClosingSaysGoodbyeThenShutsTheSocketLayerDown) {
    ASSERT_EQ(net::socketLayer.StartupCount(), 0);
    RawSocket listener;
    int32_t port = RawSocket::ListenOnFreePort(listener);
    ASSERT_NE(port, 0);
    net::CreateNetworkObject();
    ASSERT_EQ(NetJoinGame("127.0.0.1", port), 1);
    RawSocket host = listener.Accept();
    ASSERT_EQ(host.Read(7).size(), 7u);

    int32_t number = 0;
    std::thread creating([&] { number = NetCreatePlayer("Kim"); });
    std::vector<uint8_t> request = host.Read(7 + net::kPlayerDescriptionSize);
    ASSERT_TRUE(host.Write(WireMessage(net::kPlayerNumber, 101, Field(request, 5), {101, 0})));
    creating.join();
    ASSERT_EQ(number, 101);

    net::CloseNetworkObject();
    EXPECT_EQ(host.Read(7), WireMessage(net::kRemovePlayer, 0, 101));
    EXPECT_TRUE(host.ClosedByPeer());
    EXPECT_EQ(net::socketLayer.StartupCount(), 0);
    EXPECT_EQ(NetIsRunning(), 0) << "a command after the close makes a fresh object";
}

}  // namespace
