#include "net/net_game.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <unordered_map>

#include "net/socket_layer.h"
#include "platform/clock.h"

namespace net {

namespace {

constexpr int32_t kConnectWait = 5000;
constexpr int32_t kPollStep = 20;            // ms between looks of a waiting command
constexpr int32_t kPollLooks = 250;          // so a command waits 5 s at most
constexpr int32_t kIdleWait = 10;            // ms a worker pass waits when nothing happened
constexpr int32_t kShutdownStep = 50;
constexpr size_t kMaxClients = 128;
constexpr int32_t kAcceptsPerPass = 16;
constexpr int32_t kSendTimeout = 5000;       // a blocking send to the host gives up after this
constexpr int64_t kStallLimit = 3000;        // ms a peer may take to finish a message it began
constexpr int64_t kOutputStallLimit = 5000;  // ms a peer may leave its messages unread
constexpr size_t kOutputLimit = 4u << 20;    // bytes waiting for one peer before it is dropped
constexpr size_t kServerBuffer = 64u << 10;
constexpr size_t kClientBuffer = 32u << 10;
constexpr size_t kClientShare = 4u << 10;     // bytes read from one client in a pass
constexpr int32_t kServerReadsPerPass = 16;  // so a pass also reaches the clients
constexpr size_t kAnswerLimit = 64;
constexpr size_t kOrphanLimit = 1024;  // numbers handed back at once; a host sending more is not followed
constexpr int32_t kStatusNotSent = -2;
constexpr int32_t kStatusSent = -4;
constexpr int32_t kStatusRefused = 0;
constexpr uint16_t kNoTicket = 0;
constexpr char kQueryName[] = "query";
constexpr char kNoData[] = "NO_DATA";

int64_t NowMilliseconds() { return platform::Clock::Counter() * 1000 / platform::Clock::Frequency(); }

bool ValidPlayer(int32_t number) { return number >= kLowestPlayer && number <= kHighestPlayer; }

NetGame* networkObject = nullptr;

}  // namespace

// One connection's bytes inside the worker: what arrived and is not yet handled, and (on
// the host) what waits to go out, with what the host keeps on the peer for its limits.
struct PeerStream {
    int32_t socket = -1;
    // The host program's own connection: it is read every pass and never dropped for
    // being slow, because the worker itself reads its other end.
    bool own = false;
    std::vector<uint8_t> input;
    size_t inputUsed = 0;
    size_t inputParsed = 0;    // bytes of whole messages handed out and not yet let go
    int64_t messageSince = 0;  // when the message now arriving began
    std::vector<uint8_t> output;
    size_t outputSent = 0;
    int64_t outputSince = 0;      // when output last moved, or began to wait
    int64_t overBoundSince = -1;  // since when more than the bound waits for it
    int32_t livePlayers = 0;
    int64_t playerlessSince = 0;
    // Peers this one's messages went to while their queues were over the bound: it is
    // not read again until they have taken their queues below it.
    std::vector<int32_t> heldBy;
    bool dropped = false;

    size_t Pending() const { return output.size() - outputSent; }
};

struct WorkerState {
    NetLimits limits;
    PeerStream server;
    std::vector<PeerStream> clients;
    // clientOf[socket number]: the index in clients, -1 for none; kept as clients come and go.
    std::vector<int32_t> clientOf = std::vector<int32_t>(SocketLayer::kTableSize, -1);
    // ownerOf[player number]: the socket number of the connection that owns it, -1 for none.
    std::vector<int32_t> ownerOf;  // filled on the host only
    std::vector<uint16_t> orphans;  // numbers the host gave to creations nobody waits for now
    // Reused from pass to pass.
    std::vector<SocketWait> waits;
    std::vector<MessageView> deliveries;
    std::vector<std::pair<size_t, MessageView>> requests;
    std::vector<uint8_t> scratch;    // one message being forwarded

    PeerStream* Client(int32_t socket) {
        if (socket < 0 || socket >= SocketLayer::kTableSize) return nullptr;
        int32_t index = clientOf[socket];
        return index < 0 || clients[index].dropped ? nullptr : &clients[index];
    }
    void IndexClients() {
        std::fill(clientOf.begin(), clientOf.end(), -1);
        for (size_t i = 0; i < clients.size(); ++i) clientOf[clients[i].socket] = static_cast<int32_t>(i);
    }
};

namespace {

// Receives what the peer has sent into the free room of its input. False when the peer
// closed or failed.
bool Receive(PeerStream& stream, int64_t now, bool& moved, int32_t& count, size_t most = SIZE_MAX) {
    size_t room = std::min(stream.input.size() - stream.inputUsed, most);
    count = socketLayer.ReceiveNow(stream.socket, stream.input.data() + stream.inputUsed, static_cast<int32_t>(room));
    if (count == 0 || count == -1) return false;
    if (count > 0) {
        if (stream.inputUsed == 0) stream.messageSince = now;
        stream.inputUsed += static_cast<size_t>(count);
        moved = true;
    }
    return true;
}

// Cuts the whole messages not yet handed out from the input. False when one is malformed:
// the messages before it are handed out all the same, nothing after it.
template <class Take>
bool CutMessages(PeerStream& stream, int64_t now, MessageSource from, Take take) {
    size_t used = 0;
    const bool wellFormed = CutMessages(stream.input.data() + stream.inputParsed,
                                        stream.inputUsed - stream.inputParsed, from, used, take);
    if (used > 0) {
        stream.inputParsed += used;
        stream.messageSince = now;
    }
    return wellFormed;
}

// Lets go of the messages handed out. False when the peer has left a message unfinished
// for too long.
bool ReleaseMessages(PeerStream& stream, int64_t now) {
    if (stream.inputParsed > 0) {
        std::memmove(stream.input.data(), stream.input.data() + stream.inputParsed,
                     stream.inputUsed - stream.inputParsed);
        stream.inputUsed -= stream.inputParsed;
        stream.inputParsed = 0;
    }
    return stream.inputUsed == 0 || now - stream.messageSince <= kStallLimit;
}

// Sends what the system takes now, in one call. False when the peer failed.
bool FlushStream(PeerStream& stream, int64_t now, bool& moved) {
    if (stream.Pending() > 0) {
        int32_t sent = socketLayer.SendNow(stream.socket, stream.output.data() + stream.outputSent,
                                           static_cast<int32_t>(std::min<size_t>(stream.Pending(), INT32_MAX)));
        if (sent == -1) return false;
        if (sent > 0) {
            stream.outputSent += static_cast<size_t>(sent);
            stream.outputSince = now;
            moved = true;
        }
    }
    if (stream.Pending() == 0) {
        stream.output.clear();
        stream.outputSent = 0;
    } else if (stream.outputSent > stream.output.size() / 2) {
        stream.output.erase(stream.output.begin(), stream.output.begin() + static_cast<ptrdiff_t>(stream.outputSent));
        stream.outputSent = 0;
    }
    return true;
}

void Queue(PeerStream& stream, const uint8_t* bytes, size_t size, int64_t now) {
    if (stream.Pending() == 0) stream.outputSince = now;
    stream.output.insert(stream.output.end(), bytes, bytes + size);
}

}  // namespace

NetGame::NetGame() = default;

NetGame::~NetGame() { Shutdown(); }

// Starting and ending.

void NetGame::ResetGameState() {
    std::lock_guard<std::mutex> hold(lock);
    nextPlayerNumber = kFirstPlayerNumber;
    queryPlayer = 0;
    localPlayers.clear();
    allPlayers.clear();
    answers.clear();
    leavers.clear();
    reusableNumbers.clear();
    lastSender = 0;
}

bool NetGame::StartGame() {
    Shutdown();
    ResetGameState();
    return socketLayer.Init() != 0;
}

void NetGame::StartWorker(int32_t firstClient) {
    std::lock_guard<std::mutex> hold(lock);
    stopRequested = false;
    running = true;
    holdsStartup = true;
    try {
        worker = std::thread(&NetGame::RunWorker, this, firstClient);
    } catch (const std::system_error&) {
        running = false;
        stopRequested = true;
    }
}

bool NetGame::HostGame(int32_t port) {
    if (port == 0) port = kDefaultPort;
    if (!StartGame()) return false;
    int32_t listener = socketLayer.TcpListen(port);
    if (listener < 0) {
        socketLayer.Shutdown();
        return false;
    }
    // The host's own connection goes over loopback: it never needs to leave the machine.
    int32_t server = -1;
    SocketAddress self = socketLayer.Resolve("127.0.0.1", port);
    if (!self.IsEmpty()) server = socketLayer.Connect(self, kConnectWait);
    // Its other end joins the game at once, before a program can close the doors.
    int32_t own = -1;
    if (server >= 0) {
        int64_t deadline = NowMilliseconds() + kConnectWait;
        int32_t peer = 0;
        while ((own = socketLayer.TcpAccept(listener, peer)) < 0 && NowMilliseconds() < deadline) {
            std::vector<SocketWait> wait{{listener, true, false, false, false}};
            socketLayer.WaitForSockets(wait, kIdleWait);
        }
    }
    if (own < 0) {
        int32_t error = socketLayer.LastError();
        if (server >= 0) socketLayer.Close(server);
        socketLayer.Close(listener);
        socketLayer.Shutdown();
        socketLayer.SetLastError(error);
        return false;
    }
    socketLayer.SetTimeouts(server, kSendTimeout, 0);
    {
        std::lock_guard<std::mutex> hold(lock);
        listenSocket = listener;
        serverSocket = server;
    }
    StartWorker(own);
    if (!IsRunning()) {
        socketLayer.Close(own);
        Shutdown();
        return false;
    }
    return true;
}

bool NetGame::JoinGame(const char* host, int32_t port) {
    if (port == 0) port = kDefaultPort;
    if (!StartGame()) return false;
    SocketAddress address = socketLayer.Resolve(host, port);
    int32_t server = address.IsEmpty() ? -1 : socketLayer.Connect(address, kConnectWait);
    if (server < 0) {
        int32_t error = socketLayer.LastError();
        socketLayer.Shutdown();
        socketLayer.SetLastError(error);
        return false;
    }
    socketLayer.SetTimeouts(server, kSendTimeout, 0);
    {
        std::lock_guard<std::mutex> hold(lock);
        serverSocket = server;
    }
    StartWorker(-1);
    if (!IsRunning()) {
        Shutdown();
        return false;
    }
    std::vector<uint8_t> presence;
    AppendMessage(presence, kPresenceQuestion, NewTicket(), 0, nullptr, 0);
    SendToServer(presence);
    return true;
}

void NetGame::Leave() {
    std::vector<uint8_t> bytes;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!running) return;
        for (const LocalPlayer& player : localPlayers) {
            if (ValidPlayer(player.status)) {
                AppendMessage(bytes, kRemovePlayer, 0, static_cast<uint16_t>(player.status), nullptr, 0);
            }
        }
    }
    if (!bytes.empty()) SendToServer(bytes);
}

void NetGame::Shutdown() {
    {
        std::unique_lock<std::mutex> hold(lock);
        if (running) stopRequested = true;
        // Every pass of the worker ends within its bounded waits, and the worker clears
        // running however it ends, so this wait ends too.
        while (running) {
            hold.unlock();
            platform::Clock::Sleep(kShutdownStep);
            hold.lock();
        }
    }
    if (worker.joinable()) worker.join();
    int32_t listener, server;
    bool releaseStartup;
    {
        std::lock_guard<std::mutex> hold(lock);
        listener = listenSocket;
        server = serverSocket;
        releaseStartup = holdsStartup;
        listenSocket = -1;
        serverSocket = -1;
        holdsStartup = false;
    }
    if (listener >= 0) socketLayer.Close(listener);
    if (server >= 0) socketLayer.Close(server);
    if (releaseStartup) socketLayer.Shutdown();
    std::lock_guard<std::mutex> hold(lock);
    stopRequested = true;
    running = false;
    allowJoin = true;
    nextPlayerNumber = kFirstPlayerNumber;
    queryPlayer = 0;
}

bool NetGame::IsRunning() {
    std::lock_guard<std::mutex> hold(lock);
    return running;
}

void NetGame::SetAllowJoin(bool flag) {
    std::lock_guard<std::mutex> hold(lock);
    allowJoin = flag;
}

void NetGame::SetTrackLeavers(bool flag) {
    std::lock_guard<std::mutex> hold(lock);
    trackLeavers = flag;
}

// The program's side.

uint16_t NetGame::NewTicket() {
    std::lock_guard<std::mutex> hold(lock);
    if (++lastTicket == 0) ++lastTicket;
    return lastTicket;
}

bool NetGame::SendToServer(const std::vector<uint8_t>& bytes) {
    int32_t server;
    {
        std::unique_lock<std::mutex> hold(lock);
        // The worker's creations go first: a program that sends all the time must not
        // keep its own players from being created.
        serverSendDone.wait(hold, [this] { return !serverSendBusy && !workerWaitsForTurn; });
        if (!running || serverSocket < 0) return false;
        server = serverSocket;
        serverSendBusy = true;
    }
    int32_t sent = socketLayer.Send(server, bytes.data(), static_cast<int32_t>(bytes.size()), nullptr);
    bool complete = sent == static_cast<int32_t>(bytes.size());
    {
        std::lock_guard<std::mutex> hold(lock);
        serverSendBusy = false;
        // Part of a message may have gone out: nothing sent after it would be understood.
        if (!complete) stopRequested = true;
    }
    serverSendDone.notify_all();
    return complete;
}

int32_t NetGame::CreatePlayer(const std::string& name) {
    uint16_t ticket = NewTicket();
    {
        std::lock_guard<std::mutex> hold(lock);
        bool hidden = name.empty();
        localPlayers.push_back(LocalPlayer{kStatusNotSent, ticket, hidden, hidden ? kQueryName : name, {}});
    }
    auto findRecord = [&] {
        return std::find_if(localPlayers.begin(), localPlayers.end(),
                            [&](const LocalPlayer& player) { return player.ticket == ticket; });
    };
    for (int32_t look = 0; look < kPollLooks; ++look) {
        {
            std::lock_guard<std::mutex> hold(lock);
            auto record = findRecord();
            if (record == localPlayers.end()) return 0;
            if (ValidPlayer(record->status)) return record->status;
            if (record->status == kStatusRefused) {
                localPlayers.erase(record);
                return 0;
            }
            if (!running) break;
        }
        platform::Clock::Sleep(kPollStep);
    }
    // A number that arrives after this is handed back to the host by the worker.
    std::lock_guard<std::mutex> hold(lock);
    auto record = findRecord();
    if (record == localPlayers.end()) return 0;
    if (ValidPlayer(record->status)) return record->status;
    localPlayers.erase(record);
    return 0;
}

void NetGame::KillPlayer(int32_t player) {
    if (!ValidPlayer(player)) return;
    {
        std::lock_guard<std::mutex> hold(lock);
        localPlayers.remove_if([&](const LocalPlayer& record) { return record.status == player; });
        if (queryPlayer == player) queryPlayer = 0;
    }
    std::vector<uint8_t> bytes;
    AppendMessage(bytes, kRemovePlayer, 0, static_cast<uint16_t>(player), nullptr, 0);
    SendToServer(bytes);
}

bool NetGame::SendMessage(int32_t sender, int32_t receiver, const char* text, size_t length) {
    if (length > static_cast<size_t>(kMaxPayload)) return false;
    uint16_t to = receiver == 0 ? kAllPlayers : static_cast<uint16_t>(receiver);
    std::vector<uint8_t> bytes;
    AppendMessage(bytes, kTextMessage, to, static_cast<uint16_t>(sender), text, length);
    return SendToServer(bytes);
}

std::string NetGame::GetMessage(int32_t player) {
    std::string text;
    std::lock_guard<std::mutex> hold(lock);
    lastSender = 0;
    for (LocalPlayer& record : localPlayers) {
        if (record.status != player || !ValidPlayer(player)) continue;
        uint16_t sender = 0;
        if (record.inbox.Pop(sender, text)) lastSender = sender;
        break;
    }
    return text;
}

int32_t NetGame::LastSender() {
    std::lock_guard<std::mutex> hold(lock);
    return lastSender;
}

bool NetGame::Ask(uint8_t type, bool withArgument, uint16_t argument, NetMessage& answer) {
    int32_t asker;
    {
        std::lock_guard<std::mutex> hold(lock);
        asker = queryPlayer;
    }
    if (asker == 0) {
        asker = CreatePlayer(std::string());
        if (asker == 0) return false;
        std::lock_guard<std::mutex> hold(lock);
        queryPlayer = asker;
    }
    uint16_t ticket = NewTicket();
    {
        std::lock_guard<std::mutex> hold(lock);
        answers.clear();
    }
    std::vector<uint8_t> bytes;
    if (withArgument) {
        AppendNumberMessage(bytes, type, ticket, static_cast<uint16_t>(asker), argument);
    } else {
        AppendMessage(bytes, type, ticket, static_cast<uint16_t>(asker), nullptr, 0);
    }
    if (!SendToServer(bytes)) return false;
    for (int32_t look = 0; look < kPollLooks; ++look) {
        {
            std::lock_guard<std::mutex> hold(lock);
            // A host that carries no tickets answers in order: the first answer of the
            // kind asked for is the one.
            auto found = std::find_if(answers.begin(), answers.end(), [&](const NetMessage& message) {
                return message.type == type && (message.firstPlayer == ticket || message.firstPlayer == kNoTicket);
            });
            if (found != answers.end()) {
                answer = *found;
                answers.erase(found);
                return true;
            }
            if (!running) return false;
        }
        platform::Clock::Sleep(kPollStep);
    }
    return false;
}

int32_t NetGame::NumPlayers() {
    NetMessage answer;
    return Ask(kCountQuestion, false, 0, answer) ? answer.Number() : 0;
}

int32_t NetGame::PlayerId(int32_t index) {
    if (index < 0 || index > 0xFFFF) return 0;
    NetMessage answer;
    return Ask(kIdQuestion, true, static_cast<uint16_t>(index), answer) ? answer.Number() : 0;
}

std::string NetGame::PlayerName(int32_t player) {
    if (player < 0 || player > 0xFFFF) return kNoData;
    NetMessage answer;
    return Ask(kNameQuestion, true, static_cast<uint16_t>(player), answer) ? answer.Text() : std::string();
}

int32_t NetGame::LeftPlayer() {
    std::lock_guard<std::mutex> hold(lock);
    if (!trackLeavers || leavers.empty()) return 0;
    int32_t player = leavers.front();
    leavers.pop_front();
    // Reported now: the program no longer takes the number for the player that left.
    reusableNumbers.push_back(static_cast<uint16_t>(player));
    return player;
}

void NetGame::SetLimits(const NetLimits& newLimits) {
    std::lock_guard<std::mutex> hold(lock);
    limits = newLimits;
}

// The program's inboxes.

void NetGame::Inbox::Push(uint16_t sender, const uint8_t* text, size_t length) {
    length = length == 0 ? 0 : strnlen(reinterpret_cast<const char*>(text), length);
    uint8_t header[4] = {static_cast<uint8_t>(sender), static_cast<uint8_t>(sender >> 8),
                         static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
    bytes.insert(bytes.end(), header, header + 4);
    bytes.insert(bytes.end(), text, text + length);
    ++count;
    textBytes += length;
}

bool NetGame::Inbox::Pop(uint16_t& sender, std::string& text) {
    if (count == 0) return false;
    const uint8_t* record = bytes.data() + front;
    sender = static_cast<uint16_t>(record[0] | record[1] << 8);
    size_t length = static_cast<size_t>(record[2] | record[3] << 8);
    text.assign(reinterpret_cast<const char*>(record + 4), length);
    front += 4 + length;
    --count;
    textBytes -= length;
    if (count == 0) {
        bytes.clear();
        front = 0;
    } else if (front > (64u << 10) && front > bytes.size() / 2) {
        bytes.erase(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(front));
        front = 0;
    }
    return true;
}

// Dropping the oldest keeps what a game most needs, the latest news; taking them from the
// busiest sender means one player flooding another loses its own messages and nobody else's.
void NetGame::Inbox::Trim(size_t keepMessages, size_t keepBytes) {
    while (count > keepMessages || textBytes > keepBytes) {
        std::unordered_map<uint16_t, size_t> held;
        uint16_t busiest = 0;
        size_t most = 0;
        for (size_t at = front; at < bytes.size(); at += 4 + (bytes[at + 2] | bytes[at + 3] << 8)) {
            uint16_t sender = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
            size_t n = ++held[sender];
            if (n > most) {
                most = n;
                busiest = sender;
            }
        }
        std::vector<uint8_t> kept;
        kept.reserve(bytes.size() - front);
        for (size_t at = front; at < bytes.size();) {
            uint16_t sender = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
            size_t length = static_cast<size_t>(bytes[at + 2] | bytes[at + 3] << 8);
            if (sender == busiest && (count > keepMessages || textBytes > keepBytes)) {
                --count;
                textBytes -= length;
            } else {
                kept.insert(kept.end(), bytes.begin() + static_cast<ptrdiff_t>(at),
                            bytes.begin() + static_cast<ptrdiff_t>(at + 4 + length));
            }
            at += 4 + length;
        }
        bytes = std::move(kept);
        front = 0;
    }
}

// A full inbox is trimmed to seven eighths of the limits, so trimming is rare under a flood.
void NetGame::Deliver(LocalPlayer& player, const MessageView& message) {
    player.inbox.Push(message.secondPlayer, message.payload, message.length);
    if (player.inbox.Count() > limits.inboxMessages || player.inbox.TextBytes() > limits.inboxBytes) {
        player.inbox.Trim(limits.inboxMessages - limits.inboxMessages / 8, limits.inboxBytes - limits.inboxBytes / 8);
    }
}

// The worker.

namespace {

// Whether a client waits for the peers its messages went to. Peers that have taken their
// queues below the bound, or are gone, let it go.
bool Held(WorkerState& state, PeerStream& client) {
    std::erase_if(client.heldBy, [&](int32_t socket) {
        PeerStream* target = state.Client(socket);
        return target == nullptr || target->Pending() <= state.limits.peerQueueBound;
    });
    return !client.heldBy.empty();
}

}  // namespace

void NetGame::RunWorker(int32_t firstClient) {
    WorkerState state;
    {
        std::lock_guard<std::mutex> hold(lock);
        state.server.socket = serverSocket;
        state.limits = limits;
    }
    state.server.input.resize(kServerBuffer);
    if (firstClient >= 0) {
        state.ownerOf.assign(0x10000, -1);
        PeerStream own;
        own.socket = firstClient;
        own.own = true;
        own.input.resize(kClientBuffer);
        own.playerlessSince = NowMilliseconds();
        state.clients.push_back(std::move(own));
        state.IndexClients();
    }
    try {
        bool busy = true;
        while (WorkerPass(state, busy)) {
        }
    } catch (...) {
        // Out of memory in a list: the game ends, the program goes on.
    }
    EndWorker(state);
}

bool NetGame::WorkerPass(WorkerState& state, bool& busy) {
    int32_t server, listener;
    bool joinAllowed;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (stopRequested) return false;
        server = serverSocket;
        listener = listenSocket;
        joinAllowed = allowJoin;
        if (state.server.Pending() == 0) {
            CollectCreations(state, server, state.server.output);
            state.server.outputSince = NowMilliseconds();
        }
    }
    // Sent without waiting: on the host the worker itself reads the other end of this
    // connection. The worker keeps the connection's send turn until all of it is gone.
    bool moved = false;
    if (state.server.Pending() > 0) {
        int64_t now = NowMilliseconds();
        if (!FlushStream(state.server, now, moved)) return false;
        // A host that takes nothing for this long is gone, as a blocking send would find.
        if (state.server.Pending() > 0 && now - state.server.outputSince > kSendTimeout) return false;
        if (state.server.Pending() == 0) {
            {
                std::lock_guard<std::mutex> hold(lock);
                serverSendBusy = false;
            }
            serverSendDone.notify_all();
        }
    }

    std::vector<SocketWait>& waits = state.waits;
    waits.clear();
    waits.push_back(SocketWait{server, true, state.server.Pending() > 0, false, false});
    bool watchListener = listener >= 0 && joinAllowed;
    if (watchListener) waits.push_back(SocketWait{listener, true, false, false, false});
    size_t firstClientWait = waits.size();
    for (PeerStream& client : state.clients) {
        bool read = client.own || !Held(state, client);
        bool write = client.Pending() > 0;
        // A held peer that has nothing to take is left out, so its hang-up cannot keep
        // waking the worker while it is not to be read.
        waits.push_back(SocketWait{read || write ? client.socket : -1, read, write, false, false});
    }
    if (socketLayer.WaitForSockets(waits, busy || moved ? 0 : kIdleWait) < 0) {
        platform::Clock::Sleep(kIdleWait);
        for (SocketWait& wait : waits) wait.readable = wait.writable = false;
    }

    if (!ReadFromServer(state, waits[0].readable, moved)) return false;
    if (listener >= 0) {
        // Several a pass: the listen backlog is short, and programs that find it full wait
        // for their connect to be tried again.
        if (watchListener && waits[1].readable) {
            for (int32_t accepted = 0; accepted < kAcceptsPerPass && AcceptClient(state, listener); ++accepted) {
                moved = true;
            }
        }
        ServeClients(state, waits, firstClientWait, moved);
    }
    busy = moved;
    return true;
}

// Called with the lock held: the players waiting to be sent, and the numbers to hand back.
// When there are any, the worker takes the connection's send turn.
void NetGame::CollectCreations(WorkerState& state, int32_t server, std::vector<uint8_t>& bytes) {
    if (serverSendBusy) {
        workerWaitsForTurn = !state.orphans.empty() || std::any_of(localPlayers.begin(), localPlayers.end(), [](const LocalPlayer& player) {
            return player.status == kStatusNotSent;
        });
        return;
    }
    if (workerWaitsForTurn) {
        workerWaitsForTurn = false;
        serverSendDone.notify_all();
    }
    for (LocalPlayer& player : localPlayers) {
        if (player.status != kStatusNotSent) continue;
        PlayerDescription description;
        description.ownerSocket = server;
        description.status = kStatusSent;
        description.hidden = player.hidden;
        description.name = player.name;
        uint8_t payload[kPlayerDescriptionSize];
        WritePlayerDescription(description, payload);
        AppendMessage(bytes, kCreatePlayer, 0, player.ticket, payload, sizeof payload);
        player.status = kStatusSent;
    }
    for (uint16_t orphan : state.orphans) AppendMessage(bytes, kRemovePlayer, 0, orphan, nullptr, 0);
    state.orphans.clear();
    if (!bytes.empty()) serverSendBusy = true;
}

bool NetGame::ReadFromServer(WorkerState& state, bool readable, bool& moved) {
    PeerStream& server = state.server;
    // Reads on while the system hands over full buffers: on the host this connection
    // carries everything the game sends to the host's own players.
    for (int32_t read = 0; read < kServerReadsPerPass; ++read) {
        int64_t now = NowMilliseconds();
        size_t room = server.input.size() - server.inputUsed;
        int32_t count = 0;
        if (readable && !Receive(server, now, moved, count)) return false;
        state.deliveries.clear();
        bool wellFormed =
            CutMessages(server, now, MessageSource::kHost, [&](const MessageView& message) { state.deliveries.push_back(message); });
        if (!state.deliveries.empty()) HandleDeliveries(state, state.deliveries);
        if (!wellFormed || !ReleaseMessages(server, now)) return false;
        if (!readable || count <= 0 || static_cast<size_t>(count) < room) break;
    }
    return true;
}

void NetGame::HandleDeliveries(WorkerState& state, const std::vector<MessageView>& messages) {
    std::lock_guard<std::mutex> hold(lock);
    for (const MessageView& message : messages) {
        if (message.type == kPlayerNumber) {
            // Creations go out with a ticket that this layer's hosts repeat; a host that
            // repeats none answers creations in the order they came.
            int32_t number = message.Number();
            auto waiting = std::find_if(localPlayers.begin(), localPlayers.end(), [&](const LocalPlayer& player) {
                return player.status == kStatusSent &&
                       (message.secondPlayer == kNoTicket || player.ticket == message.secondPlayer);
            });
            if (waiting != localPlayers.end()) {
                waiting->status = ValidPlayer(number) ? number : kStatusRefused;
            } else if (ValidPlayer(number) && state.orphans.size() < kOrphanLimit) {
                state.orphans.push_back(static_cast<uint16_t>(number));
            }
        } else if (message.type == kTextMessage) {
            for (LocalPlayer& player : localPlayers) {
                if (ValidPlayer(player.status) && player.status == message.firstPlayer) {
                    Deliver(player, message);
                    break;
                }
            }
        } else {
            if (answers.size() >= kAnswerLimit) answers.pop_front();
            answers.emplace_back();
            message.CopyTo(answers.back());
        }
    }
}

void NetGame::ServeClients(WorkerState& state, const std::vector<SocketWait>& waits, size_t firstClientWait,
                           bool& moved) {
    int64_t now = NowMilliseconds();
    state.requests.clear();
    for (size_t i = 0; i < state.clients.size(); ++i) {
        PeerStream& client = state.clients[i];
        size_t wait = firstClientWait + i;
        bool readable = wait < waits.size() && waits[wait].wantRead && waits[wait].readable;
        int32_t count = 0;
        // Every peer gets the same share of a pass, however much it has sent.
        if (readable && !Receive(client, now, moved, count, kClientShare)) client.dropped = true;
        // Whole messages read before a fault still count; nothing after it does.
        auto take = [&](const MessageView& message) { state.requests.emplace_back(i, message); };
        if (!CutMessages(client, now, MessageSource::kJoinedProgram, take)) client.dropped = true;
    }
    if (!state.requests.empty()) Dispatch(state, state.requests);
    now = NowMilliseconds();
    for (PeerStream& client : state.clients) {
        // The host's own program finishes every message it begins: the worker reads it.
        if (!client.dropped && !ReleaseMessages(client, now) && !client.own) client.dropped = true;
        if (!client.dropped && !FlushStream(client, now, moved)) client.dropped = true;
        if (!client.dropped) CheckLimits(state, client, now);
    }
    DropClients(state);
}

void NetGame::Dispatch(WorkerState& state, const std::vector<std::pair<size_t, MessageView>>& requests) {
    int64_t now = NowMilliseconds();
    size_t bound = state.limits.peerQueueBound;
    std::vector<uint8_t>& bytes = state.scratch;
    // A peer whose message lands in a queue over the bound is not read until that queue
    // is below it again. The host's own program is never held: the worker reads its
    // queue itself, and a held program would block in its send.
    auto send = [&](PeerStream& from, PeerStream& to) {
        Queue(to, bytes.data(), bytes.size(), now);
        if (!from.own && to.Pending() > bound &&
            std::find(from.heldBy.begin(), from.heldBy.end(), to.socket) == from.heldBy.end()) {
            from.heldBy.push_back(to.socket);
        }
    };
    std::lock_guard<std::mutex> hold(lock);
    for (const auto& request : requests) {
        // Named, not bound: lambdas below refer to the message.
        const auto& message = request.second;
        PeerStream& asker = state.clients[request.first];
        bytes.clear();
        switch (message.type) {
            case kCreatePlayer:
                CreateHostPlayer(state, asker, message);
                break;
            case kTextMessage: {
                // A peer speaks only for players it created; the host's own program for anyone.
                if (!asker.own && state.ownerOf[message.secondPlayer] != asker.socket) break;
                AppendMessage(bytes, kTextMessage, message.firstPlayer, message.secondPlayer, message.payload,
                              message.length);
                if (message.firstPlayer == kAllPlayers) {
                    for (const HostPlayer& player : allPlayers) {
                        if (player.hidden || player.number == message.secondPlayer) continue;
                        PeerStream* owner = state.Client(player.ownerSocket);
                        if (owner == nullptr) continue;
                        bytes[3] = static_cast<uint8_t>(player.number);
                        bytes[4] = static_cast<uint8_t>(player.number >> 8);
                        send(asker, *owner);
                    }
                } else {
                    PeerStream* owner = state.Client(state.ownerOf[message.firstPlayer]);
                    if (owner != nullptr) send(asker, *owner);
                }
                break;
            }
            case kRemovePlayer: {
                // Only the connection that created a player removes it, or the host's own program.
                int32_t ownerSocket = state.ownerOf[message.secondPlayer];
                if (ownerSocket < 0 || (!asker.own && ownerSocket != asker.socket)) break;
                auto gone = std::find_if(allPlayers.begin(), allPlayers.end(), [&](const HostPlayer& player) {
                    return player.number == message.secondPlayer;
                });
                if (gone != allPlayers.end()) RemoveHostPlayer(state, static_cast<size_t>(gone - allPlayers.begin()));
                break;
            }
            case kCountQuestion: {
                auto count = std::count_if(allPlayers.begin(), allPlayers.end(),
                                           [](const HostPlayer& player) { return !player.hidden; });
                AppendNumberMessage(bytes, message.type, message.firstPlayer, message.secondPlayer,
                                    static_cast<uint16_t>(count));
                send(asker, asker);
                break;
            }
            case kIdQuestion: {
                uint16_t index = message.Number();
                uint16_t number = 0;
                for (const HostPlayer& player : allPlayers) {
                    if (player.hidden) continue;
                    if (index == 0) {
                        number = player.number;
                        break;
                    }
                    --index;
                }
                AppendNumberMessage(bytes, message.type, message.firstPlayer, message.secondPlayer, number);
                send(asker, asker);
                break;
            }
            case kNameQuestion: {
                uint16_t wanted = message.Number();
                std::string name = kNoData;
                for (const HostPlayer& player : allPlayers) {
                    if (player.number == wanted) {
                        name = player.name;
                        break;
                    }
                }
                AppendMessage(bytes, message.type, message.firstPlayer, message.secondPlayer, name.data(), name.size());
                send(asker, asker);
                break;
            }
            case kPresenceQuestion:
                AppendNumberMessage(bytes, message.type, message.firstPlayer, message.secondPlayer, 1);
                send(asker, asker);
                break;
            default:
                break;
        }
    }
}

// Called with the lock held.
void NetGame::CreateHostPlayer(WorkerState& state, PeerStream& asker, const MessageView& message) {
    PlayerDescription description;
    ReadPlayerDescription(message.payload, message.length, description);
    int32_t number = 0;
    if (asker.own || asker.livePlayers < state.limits.playersPerConnection) {
        // Fresh numbers first, so a number comes back as late as it can.
        if (nextPlayerNumber <= std::min(state.limits.highestPlayer, kHighestPlayer)) {
            number = nextPlayerNumber++;
        } else if (!reusableNumbers.empty()) {
            number = reusableNumbers.front();
            reusableNumbers.pop_front();
        }
    }
    if (number != 0) {
        allPlayers.push_back(HostPlayer{asker.socket, static_cast<uint16_t>(number), description.hidden, description.name});
        state.ownerOf[number] = asker.socket;
        ++asker.livePlayers;
    }
    std::vector<uint8_t> bytes;
    AppendNumberMessage(bytes, kPlayerNumber, static_cast<uint16_t>(number), message.secondPlayer,
                        static_cast<uint16_t>(number));
    Queue(asker, bytes.data(), bytes.size(), NowMilliseconds());
}

// Called with the lock held. A player that leaves is reported when leavers are tracked;
// its number is given again only after that report.
void NetGame::RemoveHostPlayer(WorkerState& state, size_t index) {
    const HostPlayer& player = allPlayers[index];
    int32_t at = player.ownerSocket >= 0 && player.ownerSocket < SocketLayer::kTableSize ? state.clientOf[player.ownerSocket] : -1;
    if (at >= 0) {
        PeerStream& owner = state.clients[at];
        if (--owner.livePlayers == 0) owner.playerlessSince = NowMilliseconds();
    }
    state.ownerOf[player.number] = -1;
    if (trackLeavers) {
        leavers.push_back(player.number);
    } else {
        reusableNumbers.push_back(player.number);
    }
    allPlayers.erase(allPlayers.begin() + static_cast<ptrdiff_t>(index));
}

// The host's bounds on a peer other than its own program: it must take what is sent to it,
// and when room is short it must hold a player.
void NetGame::CheckLimits(WorkerState& state, PeerStream& client, int64_t now) {
    if (client.own) return;
    const NetLimits& bounds = state.limits;
    size_t pending = client.Pending();
    if (pending > kOutputLimit || (pending > 0 && now - client.outputSince > kOutputStallLimit)) {
        client.dropped = true;
        return;
    }
    if (pending <= bounds.peerQueueBound) {
        client.overBoundSince = -1;
    } else if (client.overBoundSince < 0) {
        client.overBoundSince = now;
    } else if (now - client.overBoundSince > bounds.slowPeerTimeout) {
        client.dropped = true;
        return;
    }
    // Without a player a program may take its time (its user may be typing a name) while
    // there is room; once the table is half full, connections without players make way.
    bool crowded = state.clients.size() > kMaxClients / 2;
    if (crowded && client.livePlayers == 0 && now - client.playerlessSince > bounds.playerlessTimeout) {
        client.dropped = true;
    }
}

bool NetGame::AcceptClient(WorkerState& state, int32_t listener) {
    int32_t peer = 0;
    int32_t socket = socketLayer.TcpAccept(listener, peer);
    if (socket < 0) return false;
    // A full table turns the program away at once rather than leaving it waiting.
    if (state.clients.size() >= kMaxClients) {
        socketLayer.Close(socket);
        return true;
    }
    PeerStream client;
    client.socket = socket;
    client.input.resize(kClientBuffer);
    client.playerlessSince = NowMilliseconds();
    state.clients.push_back(std::move(client));
    state.clientOf[socket] = static_cast<int32_t>(state.clients.size() - 1);
    return true;
}

void NetGame::DropClients(WorkerState& state) {
    std::vector<int32_t> closing;
    for (const PeerStream& client : state.clients) {
        if (client.dropped) closing.push_back(client.socket);
    }
    if (closing.empty()) return;
    {
        std::lock_guard<std::mutex> hold(lock);
        // In the order they were created, so leavers are reported oldest first.
        for (size_t i = 0; i < allPlayers.size();) {
            int32_t at = state.clientOf[allPlayers[i].ownerSocket];
            if (at >= 0 && state.clients[at].dropped) {
                RemoveHostPlayer(state, i);
            } else {
                ++i;
            }
        }
    }
    std::erase_if(state.clients, [](const PeerStream& client) { return client.dropped; });
    state.IndexClients();
    for (int32_t socket : closing) socketLayer.Close(socket);
}

void NetGame::EndWorker(WorkerState& state) {
    for (const PeerStream& client : state.clients) socketLayer.Close(client.socket);
    state.clients.clear();
    {
        std::lock_guard<std::mutex> hold(lock);
        stopRequested = true;
        running = false;
        allowJoin = true;
        nextPlayerNumber = kFirstPlayerNumber;
        serverSendBusy = false;
        workerWaitsForTurn = false;
    }
    serverSendDone.notify_all();
}

// The network object of the running program.

void CreateNetworkObject() {
    if (networkObject == nullptr) networkObject = new NetGame();
}

void CloseNetworkObject() {
    if (networkObject != nullptr) {
        networkObject->Leave();
        networkObject->Shutdown();
        delete networkObject;
        networkObject = nullptr;
    }
    for (int i = 0; i < 16; ++i) socketLayer.Shutdown();
}

NetGame& NetworkObject() {
    CreateNetworkObject();
    return *networkObject;
}

}  // namespace net
