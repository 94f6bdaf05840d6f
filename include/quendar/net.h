// Network commands: TCP and UDP sockets, the web fetch, and multiplayer messaging.
//
// Sockets are numbered 0..1023. Addresses are integers: SockGetIp and SockUdpSend take the
// first octet in the highest byte; SockTcpAccept hands back the first octet in the lowest
// byte. No command raises a runtime error: failures answer -1, 0 or an empty text and
// leave the reason for SockGetLastError.
#pragma once

#include <cstdint>

#include "quendar/rt_string.h"

// Sockets.
int32_t SockInit();                                   // 1 when the socket layer is ready
void SockShutdown();                                  // ends one SockInit; the last closes all
int32_t SockTcpListen(int32_t port);                  // listening socket, or -1
int32_t SockTcpConnect(const RtString& host, int32_t port, int32_t timeout);  // socket, or -1
int32_t SockTcpAccept(int32_t listener, int32_t& peerAddress);  // new socket; -1 when none waits
int32_t SockUdpOpen(int32_t port);                    // port 0: unbound; socket, or -1
int32_t SockSend(int32_t socket, const RtString& text);           // bytes sent, or -1
int32_t SockUdpSend(int32_t socket, const RtString& text, int32_t address, int32_t port);  // bytes sent, or -1
// Bytes received (> 0), 0 when the peer closed, -2 when nothing is waiting, -1 on error.
int32_t SockRecv(int32_t socket, RtString& text, int32_t maximum);
int32_t SockClose(int32_t socket);                    // 1 when closed
RtString SockGetIp(int32_t address);                  // "a.b.c.d"
RtString SockGetMyIp();                               // this host's addresses, "|" between
RtString SockGetLastError();                          // "number message", or empty

// Web fetch over HTTP/1.0. The body goes to a file (1 when the server ended the exchange)
// or comes back as text of at most maximumLength characters. Port 0 means 80.
int32_t NetWebGet(const RtString& host, const RtString& path, int32_t port,
                  const RtString& fileName, int32_t timeout);
RtString NetWebGetText(const RtString& host, const RtString& path, int32_t port,
                       int32_t maximumLength, int32_t timeout);

// Multiplayer messaging. One program hosts, others join; port 0 means 27910.
int32_t NetHostGame(int32_t port);                    // 1 when the game runs
int32_t NetJoinGame(const RtString& host, int32_t port);  // 1 when joined
void NetShutdown();                                   // ends the game
int32_t NetIsRunning();                               // 1 while the game runs
void NetAllowJoin(int32_t flag);                      // host: accept new programs while set
void NetTrackLeavers(int32_t flag);                   // host: collect players that leave
int32_t NetCreatePlayer(const RtString& name);        // the player's number, 0 on failure
void NetKillPlayer(int32_t player);                   // removes a player (1..65279)
// Sends text from a player to another (receiver 0: everyone else); 1 when sent.
int32_t NetSendMsg(int32_t sender, int32_t receiver, const RtString& text);
RtString NetGetMsg(int32_t player);                   // oldest message to a local player
int32_t NetGetMsgSender();                            // sender of the last NetGetMsg text
int32_t NetNumPlayers();                              // players in the game (hidden ones not)
int32_t NetGetPlayerId(int32_t index);                // number of the player at index 0..
RtString NetGetPlayerName(int32_t player);            // its name, "NO_DATA" when none
int32_t NetGetLeftPlayer();                           // oldest player that left, 0 when none
