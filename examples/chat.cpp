// A chat over the multiplayer layer. Started without arguments it hosts a game on
// port 27910; started with a host name ("chat 127.0.0.1") it joins one. Press Return to
// write a line; everyone else sees it, and everyone sees who joins and who leaves.
// Escape ends it.
#include "quendar.h"

namespace {

constexpr int32_t kPort = 27910;
constexpr int32_t kShownLines = 24;

RtArray<RtString> lines;
RtArray<int32_t> knownPlayers;
RtArray<RtString> knownNames;

void AddLine(const RtString& text) {
    lines.Append(text);
    if (lines.size1 > kShownLines) {
        RtArray<RtString> kept;
        for (int32_t i = lines.size1 - kShownLines; i < lines.size1; ++i) kept.Append(lines.At(i));
        lines = kept;
    }
}

int32_t IndexOfKnown(int32_t player) {
    for (int32_t i = 0; i < knownPlayers.size1; ++i)
        if (knownPlayers.At(i) == player) return i;
    return -1;
}

// Compares the game's players with the ones seen before: who joined, who left.
void NoticeJoinsAndLeaves(int32_t me) {
    RtArray<int32_t> nowPlayers;
    RtArray<RtString> nowNames;
    int32_t count = NetNumPlayers();
    for (int32_t i = 0; i < count; ++i) {
        int32_t player = NetGetPlayerId(i);
        if (player == 0) continue;
        RtString name = NetGetPlayerName(player);
        int32_t known = IndexOfKnown(player);
        // A name that cannot be had right now keeps the one seen before.
        if (name == "NO_DATA" && known >= 0) name = knownNames.At(known);
        nowPlayers.Append(player);
        nowNames.Append(name);
        if (known < 0 && player != me) AddLine(name + " joined");
    }
    for (int32_t i = 0; i < knownPlayers.size1; ++i) {
        bool stillHere = false;
        for (int32_t j = 0; j < nowPlayers.size1; ++j)
            if (nowPlayers.At(j) == knownPlayers.At(i)) stillHere = true;
        if (!stillHere) AddLine(knownNames.At(i) + " left");
    }
    knownPlayers = nowPlayers;
    knownNames = nowNames;
}

RtString HostToJoin() {
    RtArray<RtString> words;
    int32_t count = SplitString(GetCommandLine(), words, " ");
    return count >= 2 ? words.At(count - 1) : RtString();
}

void Draw(const RtString& status) {
    ClearScreen(0x402010);
    Print(status, 8, 8);
    for (int32_t i = 0; i < lines.size1; ++i) Print(lines.At(i), 8, 32 + 12 * i);
    Print("Return: write a line    Escape: quit", 8, 460);
}

}  // namespace

void ProjectSettings() {
    projectSettings.screenWidth = 640;
    projectSettings.screenHeight = 480;
    projectSettings.frameRate = 30;
    projectSettings.programName = "Quendar Chat";
    // Under the example tests: debug mode, so the error log shows how the program ended.
    projectSettings.debugMode = GetEnv("QUENDAR_EXAMPLE_FRAMES").length > 0;
}

void GameMain() {
    // QUENDAR_EXAMPLE_FRAMES=N ends the program after N frames.
    const int32_t frameLimit = GetEnv("QUENDAR_EXAMPLE_FRAMES").ToInt();
    RtString host = HostToJoin();
    int32_t started = host.length == 0 ? NetHostGame(kPort) : NetJoinGame(host, kPort);
    RtString status = host.length == 0 ? RtString("Hosting on port 27910") : "Joined " + host;
    if (started == 0) {
        for (int32_t frame = 1;; ++frame) {
            Draw(host.length == 0 ? RtString("Cannot host: port 27910 is in use") : "Cannot join " + host);
            ShowScreen();
            if (frame == frameLimit) EndProgram();
        }
    }

    RtString name;
    ClearScreen(0x402010);
    Print("Your name:", 8, 8);
    InputLine(name, 96, 8);
    if (name.length == 0) name = host.length == 0 ? "host" : "guest";
    int32_t me = NetCreatePlayer(name);
    status += "  as " + name;

    for (int32_t frame = 1;; ++frame) {
        for (RtString text = NetGetMsg(me); text != "NO_DATA" && text.length > 0; text = NetGetMsg(me))
            AddLine(NetGetPlayerName(NetGetMsgSender()) + ": " + text);
        NoticeJoinsAndLeaves(me);
        if (NetIsRunning() == 0) status = "The game has ended";
        Draw(status);
        // Return (read as a typed key, so the InputLine that follows does not take the
        // same press as the end of its line).
        if (InKey() == "\n") {
            RtString line;
            Print(">", 8, 446);
            InputLine(line, 20, 446);
            if (line.length > 0 && NetSendMsg(me, 0, line) != 0) AddLine(name + ": " + line);
        }
        ShowScreen();
        if (frame == frameLimit) EndProgram();
    }
}
