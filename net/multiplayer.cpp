// The multiplayer commands: each acts on the program's network object.
#include <string>

#include "net/net_game.h"
#include "quendar/net.h"

// Each command turns the network object's result into 1 or 0; NetworkObject creates that object on
// first use.
int32_t NetHostGame(int32_t port) { return net::NetworkObject().HostGame(port) ? 1 : 0; }

int32_t NetJoinGame(const RtString& host, int32_t port) {
    return net::NetworkObject().JoinGame(host.c_str(), port) ? 1 : 0;
}

void NetShutdown() { net::NetworkObject().Shutdown(); }

int32_t NetIsRunning() { return net::NetworkObject().IsRunning() ? 1 : 0; }

void NetAllowJoin(int32_t flag) { net::NetworkObject().SetAllowJoin(flag != 0); }

void NetTrackLeavers(int32_t flag) { net::NetworkObject().SetTrackLeavers(flag != 0); }

int32_t NetCreatePlayer(const RtString& name) {
    // An empty name makes CreatePlayer add a hidden player.
    return net::NetworkObject().CreatePlayer(std::string(name.data, name.length));
}

void NetKillPlayer(int32_t player) { net::NetworkObject().KillPlayer(player); }

int32_t NetSendMsg(int32_t sender, int32_t receiver, const RtString& text) {
    // Text longer than kMaxPayload is not sent and gives 0.
    return net::NetworkObject().SendMessage(sender, receiver, text.data, text.length) ? 1 : 0;
}

// GetMessage sets the sender that NetGetMsgSender reports, or 0 when nothing is waiting, so read
// the sender after this call.
RtString NetGetMsg(int32_t player) { return RtString(net::NetworkObject().GetMessage(player).c_str()); }

int32_t NetGetMsgSender() { return net::NetworkObject().LastSender(); }

int32_t NetNumPlayers() { return net::NetworkObject().NumPlayers(); }

int32_t NetGetPlayerId(int32_t index) { return net::NetworkObject().PlayerId(index); }

RtString NetGetPlayerName(int32_t player) { return RtString(net::NetworkObject().PlayerName(player).c_str()); }

// Gives 0 unless leavers are tracked; reporting a leaver lets the host give its number again.
int32_t NetGetLeftPlayer() { return net::NetworkObject().LeftPlayer(); }
