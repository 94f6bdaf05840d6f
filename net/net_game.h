// The multiplayer layer's game object and the network object of the running program.
//
// One program hosts: it listens, connects to itself, and its worker thread accepts the
// programs that join, keeps the list of every player in the game and forwards messages.
// Every program (the host too) reaches the host through its one server connection: it
// sends player creations, text and questions there and its worker receives numbers, text
// and answers from it. The program's commands and the worker share the object's state
// under one lock; neither holds it while a socket call may wait. Whole messages go out on
// the server connection one at a time: a sender takes the connection's send turn under
// the lock, sends without it, and gives the turn back.
//
// The process start-up creates the network object and the shutdown closes it; commands
// used without a start-up create it on first use. Tests and benchmarks may create more
// NetGame objects to play several programs in one process.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "net/wire_message.h"

namespace net {

struct WorkerState;
struct PeerStream;
struct SocketWait;

// The bounds a host keeps on what one peer may take, and a program on what its players'
// inboxes may hold. The defaults serve games; tests shorten the times.
struct NetLimits {
    // While the client table is more than half full, a connection that has held no
    // player of its own for this long is closed (ms).
    int64_t playerlessTimeout = 30000;
    // Live players one connection may own; the host's own program is not limited.
    int32_t playersPerConnection = 64;
    // The highest number the host gives before it reuses numbers of players that left.
    int32_t highestPlayer = kHighestPlayer;
    // Bytes waiting for one peer above which the peers whose messages go there are not
    // read until it has taken them.
    size_t peerQueueBound = 256u << 10;
    // A peer whose waiting bytes stay above that bound for this long is closed (ms).
    int64_t slowPeerTimeout = 5000;
    // What one player's inbox holds before the oldest messages of the busiest sender go.
    size_t inboxMessages = 4096;
    size_t inboxBytes = 1u << 20;
};

class NetGame {
public:
    static constexpr int32_t kDefaultPort = 27910;
    static constexpr int32_t kFirstPlayerNumber = 101;

    NetGame();
    ~NetGame();
    NetGame(const NetGame&) = delete;
    NetGame& operator=(const NetGame&) = delete;

    bool HostGame(int32_t port);
    bool JoinGame(const char* host, int32_t port);
    // Tells the host that every player of this program leaves.
    void Leave();
    // Ends the game: stops the worker (waiting in 50 ms steps), closes the connections and
    // gives back the game's start-up of the socket layer.
    void Shutdown();
    bool IsRunning();
    void SetAllowJoin(bool flag);
    void SetTrackLeavers(bool flag);

    // An empty name creates the hidden player "query". The number, or 0.
    int32_t CreatePlayer(const std::string& name);
    void KillPlayer(int32_t player);
    bool SendMessage(int32_t sender, int32_t receiver, const char* text, size_t length);
    // The oldest message to a local player ("" when none); remembers its sender.
    std::string GetMessage(int32_t player);
    int32_t LastSender();
    int32_t NumPlayers();
    int32_t PlayerId(int32_t index);
    // "" when the host did not answer.
    std::string PlayerName(int32_t player);
    int32_t LeftPlayer();

    // Takes effect for the next game; a running game keeps the limits it started with,
    // except the inbox limits, which apply at once.
    void SetLimits(const NetLimits& newLimits);

private:
    // A player's inbox: records of sender (2 bytes), text length (2 bytes) and text, oldest
    // first, in one buffer let go of from the front as it is read, so a message costs no
    // allocation of its own.
    class Inbox {
    public:
        void Push(uint16_t sender, const uint8_t* text, size_t length);
        bool Pop(uint16_t& sender, std::string& text);
        size_t Count() const { return count; }
        size_t TextBytes() const { return textBytes; }
        // Lets go of the oldest messages of the sender that holds most of the inbox,
        // then of the next, until the inbox is within the counts given.
        void Trim(size_t keepMessages, size_t keepBytes);

    private:
        std::vector<uint8_t> bytes;
        size_t front = 0;
        size_t count = 0;
        size_t textBytes = 0;
    };
    // A player this program created. status: -2 not yet sent, -4 sent and waiting for
    // its number, 0 refused by the host, otherwise the number.
    struct LocalPlayer {
        int32_t status;
        uint16_t ticket;
        bool hidden;
        std::string name;
        Inbox inbox;
    };
    // A player in the host's list, owned by the connection it was created on.
    struct HostPlayer {
        int32_t ownerSocket;
        uint16_t number;
        bool hidden;
        std::string name;
    };
    bool StartGame();
    void ResetGameState();
    void StartWorker(int32_t firstClient);
    bool SendToServer(const std::vector<uint8_t>& bytes);
    bool Ask(uint8_t type, bool withArgument, uint16_t argument, NetMessage& answer);
    uint16_t NewTicket();
    void Deliver(LocalPlayer& player, const MessageView& message);

    void RunWorker(int32_t firstClient);
    bool WorkerPass(WorkerState& state, bool& busy);
    void CollectCreations(WorkerState& state, int32_t server, std::vector<uint8_t>& bytes);
    bool ReadFromServer(WorkerState& state, bool readable, bool& moved);
    void HandleDeliveries(WorkerState& state, const std::vector<MessageView>& messages);
    void ServeClients(WorkerState& state, const std::vector<SocketWait>& waits, size_t firstClientWait, bool& moved);
    void Dispatch(WorkerState& state, const std::vector<std::pair<size_t, MessageView>>& requests);
    void CreateHostPlayer(WorkerState& state, PeerStream& asker, const MessageView& message);
    void RemoveHostPlayer(WorkerState& state, size_t index);
    void CheckLimits(WorkerState& state, PeerStream& client, int64_t now);
    bool AcceptClient(WorkerState& state, int32_t listener);
    void DropClients(WorkerState& state);
    void EndWorker(WorkerState& state);

    std::mutex lock;
    std::condition_variable serverSendDone;
    int32_t nextPlayerNumber = kFirstPlayerNumber;
    int32_t queryPlayer = 0;
    int32_t listenSocket = -1;
    int32_t serverSocket = -1;
    std::list<LocalPlayer> localPlayers;
    std::vector<HostPlayer> allPlayers;
    std::deque<NetMessage> answers;
    std::deque<int32_t> leavers;
    // Numbers of players that left and have been reported (or were not tracked): the
    // host gives them again once the fresh numbers are used up.
    std::deque<uint16_t> reusableNumbers;
    NetLimits limits;
    bool trackLeavers = false;
    bool stopRequested = true;
    bool running = false;
    bool allowJoin = true;
    bool serverSendBusy = false;
    bool workerWaitsForTurn = false;
    bool holdsStartup = false;
    uint16_t lastTicket = 0;
    int32_t lastSender = 0;
    std::thread worker;
};

// The network object of the running program, for the process start-up and shutdown.
void CreateNetworkObject();
// Leave messages, the game's end (waiting for its worker), then 16 socket-layer shutdowns.
void CloseNetworkObject();
// The network object; created here when the start-up has not.
NetGame& NetworkObject();

}  // namespace net
