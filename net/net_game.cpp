#include "net/net_game.h"

#include <algorithm>
#include <cstring>
#include <system_error>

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
constexpr int32_t kSendTimeout = 5000;       // a blocking send to the host gives up after this
constexpr int64_t kStallLimit = 3000;        // ms a peer may take to finish a message it began
constexpr int64_t kOutputStallLimit = 5000;  // ms a peer may leave its messages unread
constexpr size_t kOutputLimit = 4u << 20;    // bytes waiting for one peer before it is dropped
constexpr size_t kStreamBuffer = 8192;
constexpr size_t kAnswerLimit = 64;
constexpr int32_t kStatusNotSent = -2;
constexpr int32_t kStatusSent = -4;
constexpr int32_t kStatusRefused = 0;
constexpr char kQueryName[] = "query";
constexpr char kNoData[] = "NO_DATA";

int64_t NowMilliseconds() { return platform::Clock::Counter() * 1000 / platform::Clock::Frequency(); }

bool ValidPlayer(int32_t number) { return number >= kLowestPlayer && number <= kHighestPlayer; }

NetGame* networkObject = nullptr;

}  // namespace

// One connection's bytes inside the worker: what arrived and is not yet a whole message,
// and (on the host) what waits to go out.
struct PeerStream {
    int32_t socket = -1;
    std::vector<uint8_t> input = std::vector<uint8_t>(kStreamBuffer);
    size_t inputUsed = 0;
    int64_t messageSince = 0;  // when the message now arriving began
    std::vector<uint8_t> output;
    size_t outputSent = 0;
    int64_t outputSince = 0;  // when output last moved, or began to wait
    bool dropped = false;

    size_t Pending() const { return output.size() - outputSent; }
};

struct WorkerState {
    PeerStream server;
    std::vector<PeerStream> clients;
    std::vector<uint16_t> orphans;  // numbers the host gave to creations nobody waits for now
};

namespace {

// Reads what the peer has sent and cuts it into whole messages. False when the peer closed,
// failed, sent something malformed, or has left a message unfinished for too long.
bool ReadStream(PeerStream& stream, bool readable, MessageSource from, std::vector<NetMessage>& out, bool& moved) {
    int64_t now = NowMilliseconds();
    if (readable) {
        size_t room = stream.input.size() - stream.inputUsed;
        int32_t count = socketLayer.ReceiveNow(stream.socket, stream.input.data() + stream.inputUsed,
                                               static_cast<int32_t>(room));
        if (count == 0 || count == -1) return false;
        if (count > 0) {
            if (stream.inputUsed == 0) stream.messageSince = now;
            stream.inputUsed += static_cast<size_t>(count);
            moved = true;
        }
    }
    const size_t before = out.size();
    size_t offset = 0;
    if (!CutMessages(stream.input.data(), stream.inputUsed, from, out, offset)) return false;
    if (out.size() > before) stream.messageSince = now;
    if (offset > 0) {
        std::memmove(stream.input.data(), stream.input.data() + offset, stream.inputUsed - offset);
        stream.inputUsed -= offset;
    }
    return stream.inputUsed == 0 || now - stream.messageSince <= kStallLimit;
}

// Sends what the system takes now. False when the peer failed or stopped reading.
bool FlushStream(PeerStream& stream, bool& moved) {
    int64_t now = NowMilliseconds();
    while (stream.Pending() > 0) {
        int32_t sent = socketLayer.SendNow(stream.socket, stream.output.data() + stream.outputSent,
                                           static_cast<int32_t>(std::min<size_t>(stream.Pending(), 1 << 20)));
        if (sent == -1) return false;
        if (sent <= 0) break;
        stream.outputSent += static_cast<size_t>(sent);
        stream.outputSince = now;
        moved = true;
    }
    if (stream.Pending() == 0) {
        stream.output.clear();
        stream.outputSent = 0;
        return true;
    }
    if (stream.outputSent > stream.output.size() / 2) {
        stream.output.erase(stream.output.begin(), stream.output.begin() + static_cast<ptrdiff_t>(stream.outputSent));
        stream.outputSent = 0;
    }
    return stream.Pending() <= kOutputLimit && now - stream.outputSince <= kOutputStallLimit;
}

void Queue(PeerStream& stream, const std::vector<uint8_t>& bytes) {
    if (stream.Pending() == 0) stream.outputSince = NowMilliseconds();
    stream.output.insert(stream.output.end(), bytes.begin(), bytes.end());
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
        serverSendDone.wait(hold, [this] { return !serverSendBusy; });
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
    std::lock_guard<std::mutex> hold(lock);
    lastSender = 0;
    for (LocalPlayer& record : localPlayers) {
        if (record.status != player || !ValidPlayer(player)) continue;
        if (record.inbox.empty()) return std::string();
        InboxMessage message = std::move(record.inbox.front());
        record.inbox.pop_front();
        lastSender = message.sender;
        return message.text;
    }
    return std::string();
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
            auto found = std::find_if(answers.begin(), answers.end(), [&](const NetMessage& message) {
                return message.type == type && message.firstPlayer == ticket;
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
    return player;
}

// The worker.

void NetGame::RunWorker(int32_t firstClient) {
    WorkerState state;
    {
        std::lock_guard<std::mutex> hold(lock);
        state.server.socket = serverSocket;
    }
    if (firstClient >= 0) {
        state.clients.emplace_back();
        state.clients.back().socket = firstClient;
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
    }
    bool moved = false;
    if (!SendPendingPlayers(state, server, moved)) return false;

    std::vector<SocketWait> waits;
    waits.push_back(SocketWait{server, true, false, false, false});
    bool watchListener = listener >= 0 && joinAllowed;
    if (watchListener) waits.push_back(SocketWait{listener, true, false, false, false});
    size_t firstClientWait = waits.size();
    for (const PeerStream& client : state.clients) {
        waits.push_back(SocketWait{client.socket, true, client.Pending() > 0, false, false});
    }
    if (socketLayer.WaitForSockets(waits, busy || moved ? 0 : kIdleWait) < 0) {
        platform::Clock::Sleep(kIdleWait);
        for (SocketWait& wait : waits) wait.readable = wait.writable = false;
    }

    std::vector<NetMessage> deliveries;
    if (!ReadStream(state.server, waits[0].readable, MessageSource::kHost, deliveries, moved)) return false;
    if (!deliveries.empty()) HandleDeliveries(state, deliveries);

    if (listener >= 0) {
        if (watchListener && waits[1].readable && AcceptClient(state, listener)) moved = true;
        std::vector<std::pair<size_t, NetMessage>> requests;
        std::vector<NetMessage> received;
        for (size_t i = 0; i < state.clients.size(); ++i) {
            PeerStream& client = state.clients[i];
            bool readable = firstClientWait + i < waits.size() && waits[firstClientWait + i].readable;
            received.clear();
            if (!ReadStream(client, readable, MessageSource::kJoinedProgram, received, moved)) client.dropped = true;
            // Whole messages read before a fault still count; nothing after it does.
            for (NetMessage& message : received) requests.emplace_back(i, message);
        }
        if (!requests.empty()) Dispatch(state, requests);
        for (PeerStream& client : state.clients) {
            if (!client.dropped && !FlushStream(client, moved)) client.dropped = true;
        }
        DropClients(state);
    }
    busy = moved;
    return true;
}

bool NetGame::SendPendingPlayers(WorkerState& state, int32_t server, bool& moved) {
    std::vector<uint8_t> bytes;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (serverSendBusy) return true;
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
        if (bytes.empty()) return true;
        serverSendBusy = true;
    }
    int32_t sent = socketLayer.Send(server, bytes.data(), static_cast<int32_t>(bytes.size()), nullptr);
    {
        std::lock_guard<std::mutex> hold(lock);
        serverSendBusy = false;
    }
    serverSendDone.notify_all();
    moved = true;
    return sent == static_cast<int32_t>(bytes.size());
}

void NetGame::HandleDeliveries(WorkerState& state, const std::vector<NetMessage>& messages) {
    std::lock_guard<std::mutex> hold(lock);
    for (const NetMessage& message : messages) {
        if (message.type == kPlayerNumber) {
            int32_t number = message.Number();
            auto waiting = std::find_if(localPlayers.begin(), localPlayers.end(), [&](const LocalPlayer& player) {
                return player.status == kStatusSent && player.ticket == message.secondPlayer;
            });
            if (waiting != localPlayers.end()) {
                waiting->status = ValidPlayer(number) ? number : kStatusRefused;
            } else if (ValidPlayer(number)) {
                state.orphans.push_back(static_cast<uint16_t>(number));
            }
        } else if (message.type == kTextMessage) {
            for (LocalPlayer& player : localPlayers) {
                if (ValidPlayer(player.status) && player.status == message.firstPlayer) {
                    player.inbox.push_back(InboxMessage{message.secondPlayer, message.Text()});
                    break;
                }
            }
        } else {
            if (answers.size() >= kAnswerLimit) answers.pop_front();
            answers.push_back(message);
        }
    }
}

void NetGame::Dispatch(WorkerState& state, const std::vector<std::pair<size_t, NetMessage>>& requests) {
    std::lock_guard<std::mutex> hold(lock);
    // Which client owns which socket number.
    std::vector<int32_t> clientOf(SocketLayer::kTableSize, -1);
    for (size_t i = 0; i < state.clients.size(); ++i) {
        int32_t socket = state.clients[i].socket;
        if (socket >= 0 && socket < SocketLayer::kTableSize) clientOf[socket] = static_cast<int32_t>(i);
    }
    auto ownerOf = [&](const HostPlayer& player) -> PeerStream* {
        int32_t index = clientOf[player.ownerSocket];
        return index < 0 || state.clients[index].dropped ? nullptr : &state.clients[index];
    };
    std::vector<uint8_t> bytes;
    for (const auto& request : requests) {
        // Named, not bound: lambdas below refer to the message.
        const NetMessage& message = request.second;
        PeerStream& asker = state.clients[request.first];
        bytes.clear();
        switch (message.type) {
            case kCreatePlayer: {
                PlayerDescription description;
                ReadPlayerDescription(message.payload, message.length, description);
                int32_t number = 0;
                if (ValidPlayer(nextPlayerNumber)) {
                    number = nextPlayerNumber++;
                    allPlayers.push_back(
                        HostPlayer{asker.socket, static_cast<uint16_t>(number), description.hidden, description.name});
                }
                AppendNumberMessage(bytes, kPlayerNumber, static_cast<uint16_t>(number), message.secondPlayer,
                                    static_cast<uint16_t>(number));
                Queue(asker, bytes);
                break;
            }
            case kTextMessage:
                if (message.firstPlayer == kAllPlayers) {
                    for (const HostPlayer& player : allPlayers) {
                        if (player.hidden || player.number == message.secondPlayer) continue;
                        PeerStream* owner = ownerOf(player);
                        if (owner == nullptr) continue;
                        bytes.clear();
                        AppendMessage(bytes, kTextMessage, player.number, message.secondPlayer, message.payload,
                                      message.length);
                        Queue(*owner, bytes);
                    }
                } else {
                    for (const HostPlayer& player : allPlayers) {
                        if (player.number != message.firstPlayer) continue;
                        PeerStream* owner = ownerOf(player);
                        if (owner == nullptr) break;
                        AppendMessage(bytes, kTextMessage, message.firstPlayer, message.secondPlayer, message.payload,
                                      message.length);
                        Queue(*owner, bytes);
                        break;
                    }
                }
                break;
            case kRemovePlayer: {
                auto gone = std::find_if(allPlayers.begin(), allPlayers.end(), [&](const HostPlayer& player) {
                    return player.number == message.secondPlayer;
                });
                if (gone != allPlayers.end()) {
                    if (trackLeavers) leavers.push_back(gone->number);
                    allPlayers.erase(gone);
                }
                break;
            }
            case kCountQuestion: {
                auto count = std::count_if(allPlayers.begin(), allPlayers.end(),
                                           [](const HostPlayer& player) { return !player.hidden; });
                AppendNumberMessage(bytes, message.type, message.firstPlayer, message.secondPlayer,
                                    static_cast<uint16_t>(count));
                Queue(asker, bytes);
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
                Queue(asker, bytes);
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
                Queue(asker, bytes);
                break;
            }
            case kPresenceQuestion:
                AppendNumberMessage(bytes, message.type, message.firstPlayer, message.secondPlayer, 1);
                Queue(asker, bytes);
                break;
            default:
                break;
        }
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
    state.clients.emplace_back();
    state.clients.back().socket = socket;
    return true;
}

void NetGame::DropClients(WorkerState& state) {
    std::vector<int32_t> closing;
    {
        std::lock_guard<std::mutex> hold(lock);
        for (const PeerStream& client : state.clients) {
            if (!client.dropped) continue;
            closing.push_back(client.socket);
            for (const HostPlayer& player : allPlayers) {
                if (player.ownerSocket == client.socket && trackLeavers) leavers.push_back(player.number);
            }
            std::erase_if(allPlayers, [&](const HostPlayer& player) { return player.ownerSocket == client.socket; });
        }
    }
    if (closing.empty()) return;
    std::erase_if(state.clients, [](const PeerStream& client) { return client.dropped; });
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
