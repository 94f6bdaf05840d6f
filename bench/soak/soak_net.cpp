// The multiplayer soak's two sides, one program on the engine.
//
//   soak_net host PORT SECONDS   hosts a game for SECONDS, greets everyone once a second,
//                                counts what arrives and who comes and goes, then prints
//                                "host: ..." totals (or "host error: ...") and ends.
//   soak_net client PORT FRAMES N  joins, makes player "guestN", talks to everyone every few frames
//                                and reads what comes, then leaves after FRAMES frames
//                                (30 a second); "client error: ..." when something failed.
#include <cstdio>

#include "quendar.h"

namespace {

RtArray<RtString> Words() {
    RtArray<RtString> words;
    SplitString(GetCommandLine(), words, " ");
    return words;
}

RtString Word(int32_t index) {
    RtArray<RtString> words = Words();
    return index < words.size1 ? words.At(index) : RtString();
}

void Fail(const char* side, const RtString& what) {
    std::printf("%s error: %s\n", side, what.c_str());
    std::fflush(stdout);
    EndProgram();
}

void Host(int32_t port, int32_t seconds) {
    if (NetHostGame(port) == 0) Fail("host", "cannot host on the port");
    NetTrackLeavers(1);
    const int32_t me = NetCreatePlayer("host");
    if (me == 0) Fail("host", "no player for the host");
    int64_t received = 0, left = 0, greetings = 0, mostPlayers = 0;
    const int32_t frames = seconds * 30;
    for (int32_t frame = 1; frame <= frames; ++frame) {
        if (NetIsRunning() == 0) Fail("host", "the game stopped running");
        for (RtString text = NetGetMsg(me); text != "NO_DATA" && text.length > 0; text = NetGetMsg(me)) ++received;
        while (NetGetLeftPlayer() != 0) ++left;
        const int64_t players = NetNumPlayers();
        if (players > mostPlayers) mostPlayers = players;
        if (frame % 30 == 0) {
            if (NetSendMsg(me, 0, "hello from the host") == 0) Fail("host", "a greeting could not be sent");
            ++greetings;
        }
        ClearScreen(0x203040);
        Print(RtString("received ") + RtString(static_cast<int32_t>(received)), 4, 4);
        ShowScreen();
    }
    std::printf("host: %lld messages received, %lld players left, %lld greetings sent, at most %lld players\n",
                static_cast<long long>(received), static_cast<long long>(left), static_cast<long long>(greetings),
                static_cast<long long>(mostPlayers));
    std::fflush(stdout);
    NetShutdown();
    EndProgram();
}

void Client(int32_t port, int32_t frames, const RtString& name) {
    if (NetJoinGame("127.0.0.1", port) == 0) Fail("client", "cannot join");
    const int32_t me = NetCreatePlayer(name);
    if (me == 0) Fail("client", "no player");
    for (int32_t frame = 1; frame <= frames; ++frame) {
        if (NetIsRunning() == 0) Fail("client", "the game stopped running");
        for (RtString text = NetGetMsg(me); text != "NO_DATA" && text.length > 0; text = NetGetMsg(me)) {
        }
        if (frame % 3 == 0 && NetSendMsg(me, 0, "line " + RtString(frame) + " of a chatty guest") == 0)
            Fail("client", "a line could not be sent");
        ShowScreen();
    }
    NetKillPlayer(me);
    NetShutdown();
    EndProgram();
}

}  // namespace

void ProjectSettings() {
    projectSettings.screenWidth = 160;
    projectSettings.screenHeight = 40;
    projectSettings.frameRate = 30;
    projectSettings.programName = "soak_net";
}

void GameMain() {
    SetPauseOnDeactivation(0);
    const RtString role = Word(1);
    const int32_t port = Word(2).ToInt();
    const int32_t amount = Word(3).ToInt();
    if (role == "host") Host(port, amount);
    if (role == "client") Client(port, amount, "guest" + Word(4));
    Fail("soak_net", "usage: soak_net host PORT SECONDS | client PORT FRAMES N");
}
