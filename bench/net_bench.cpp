// Load on the multiplayer layer: 64 joined programs on loopback, every one broadcasting to
// all the others for a fixed time. Reports the messages delivered per second and how many
// never arrived (the goal is none), through three hosts:
//   PlainRelay       a plain epoll relay of the wire format (bench/plain_relay.h), the yardstick
//   EngineHost       the engine's own host; ratio_to_plain compares it with the yardstick
//   EngineHostFlood  the same beside an abusive peer that floods broadcasts as fast as the
//                    host takes them; only the 64 well-behaved programs' messages count, and
//                    ratio_to_calm compares their rate with the rate without the flood
//
// The joined programs are NetGame objects in this process, each with its own connection
// and worker thread, driven by a few threads that send and empty the inboxes. Senders
// keep a bounded number of messages in flight, so the rate measured is one the layer can
// sustain rather than the size of the queues it builds.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/plain_relay.h"
#include "net/net_game.h"
#include "net/wire_message.h"
#include "platform/sockets.h"

namespace {

constexpr int kClients = 64;
constexpr size_t kDriverThreads = 4;
constexpr auto kSendingTime = std::chrono::seconds(3);
constexpr auto kDrainLimit = std::chrono::seconds(10);
constexpr int64_t kCopiesPerMessage = kClients - 1;
// Messages in flight, counted in deliveries still due: about four rounds of every client.
constexpr int64_t kDeliveriesInFlight = kCopiesPerMessage * kClients * 4;

enum Phase { kSending, kDraining, kStopped };

struct LoadCounters {
    std::atomic<int64_t> sent{0};
    std::atomic<int64_t> delivered{0};
    std::atomic<int64_t> floodDelivered{0};
    std::atomic<int64_t> floodSent{0};
    std::atomic<int64_t> sendFailures{0};
    std::atomic<int> phase{kSending};
    std::atomic<int32_t> flooder{-1};  // the abusive peer's player, once it has one

    int64_t Due() const { return sent.load() * kCopiesPerMessage - delivered.load(); }
};

struct Client {
    std::unique_ptr<net::NetGame> game = std::make_unique<net::NetGame>();
    int32_t player = 0;
};

// Plays the main threads of every step-th client from the first: empties their inboxes
// and, while sending, sends a broadcast from each whenever the window has room.
void Drive(std::vector<Client>& clients, size_t first, size_t step, LoadCounters& counters) {
    const std::string text = "broadcast load message";
    while (counters.phase.load() != kStopped) {
        bool moved = false;
        for (size_t i = first; i < clients.size(); i += step) {
            Client& client = clients[i];
            while (!client.game->GetMessage(client.player).empty()) {
                if (client.game->LastSender() == counters.flooder.load()) {
                    counters.floodDelivered.fetch_add(1);
                } else {
                    counters.delivered.fetch_add(1);
                }
                moved = true;
            }
            if (counters.phase.load() == kSending && counters.Due() < kDeliveriesInFlight) {
                if (client.game->SendMessage(client.player, 0, text.data(), text.size())) {
                    counters.sent.fetch_add(1);
                } else {
                    counters.sendFailures.fetch_add(1);
                }
                moved = true;
            }
        }
        if (!moved) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// The abusive peer, straight on the wire: one player, then broadcasts as fast as the host
// takes them, while a second thread reads and throws away what comes to it.
void Flood(int32_t port, LoadCounters& counters) {
    platform::SocketHandle handle = platform::OpenStreamSocket();
    if (!platform::StartConnect(handle, platform::Ipv4Endpoint{{127, 0, 0, 1}, static_cast<uint16_t>(port)})) {
        platform::CloseSocket(handle);
        return;
    }
    std::vector<uint8_t> bytes;
    net::PlayerDescription description;
    description.name = "flood";
    uint8_t payload[net::kPlayerDescriptionSize];
    net::WritePlayerDescription(description, payload);
    net::AppendMessage(bytes, net::kCreatePlayer, 0, 1, payload, sizeof payload);
    uint8_t answer[9];
    if (platform::SendBytes(handle, bytes.data(), static_cast<int>(bytes.size()), false) !=
            static_cast<int>(bytes.size()) ||
        platform::ReceiveBytes(handle, answer, 9, false) != 9) {
        platform::CloseSocket(handle);
        return;
    }
    uint16_t player = static_cast<uint16_t>(answer[7] | answer[8] << 8);
    counters.flooder.store(player);
    std::thread reader([&] {
        uint8_t sink[65536];
        while (counters.phase.load() != kStopped) {
            if (platform::WaitReadable(handle, 50) == 1 && platform::ReceiveBytes(handle, sink, sizeof sink, true) == 0) {
                break;
            }
        }
    });
    const std::string text = "flooding the host with broadcasts";
    bytes.clear();
    while (bytes.size() < 64 * 1024) {
        net::AppendMessage(bytes, net::kTextMessage, net::kAllPlayers, player, text.data(), text.size());
    }
    int64_t perChunk = static_cast<int64_t>(bytes.size() / (net::kHeaderSize + text.size()));
    std::vector<platform::SocketReadiness> writable(1);
    while (counters.phase.load() == kSending) {
        writable[0] = platform::SocketReadiness{handle, false, true, false, false};
        if (platform::WaitForSockets(writable, 50) != 1) continue;
        if (platform::SendBytes(handle, bytes.data(), static_cast<int>(bytes.size()), false) !=
            static_cast<int>(bytes.size())) {
            break;
        }
        counters.floodSent.fetch_add(perChunk);
    }
    reader.join();
    platform::CloseSocket(handle);
}

// A port the system hands out for 127.0.0.1 now (bound at 0 and read back), or 0.
int32_t SystemPort() {
    int handle = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int32_t port = 0;
    if (bind(handle, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(handle, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    close(handle);
    return port;
}

enum HostKind { kPlain, kEngine };

struct Rates {
    double plain = 0;
    double engine = 0;
};
Rates rates;

void RunLoad(benchmark::State& state, HostKind kind, bool withFlood) {
    net::NetGame host;
    PlainRelay relay;
    int32_t port = 0;
    if (kind == kPlain) {
        port = relay.Start();
    } else {
        // A port the system hands out; another program may take it before the host binds.
        for (int attempt = 0; attempt < 20 && port == 0; ++attempt) {
            int32_t candidate = SystemPort();
            if (candidate != 0 && host.HostGame(candidate)) port = candidate;
        }
    }
    if (port == 0) {
        state.SkipWithError("no port for the host");
        return;
    }
    std::vector<Client> clients(kClients);
    for (Client& client : clients) {
        if (!client.game->JoinGame("127.0.0.1", port) || (client.player = client.game->CreatePlayer("load")) == 0) {
            state.SkipWithError("a client could not join");
            return;
        }
    }

    LoadCounters counters;
    double seconds = 0;
    for (auto _ : state) {
        std::thread flood;
        if (withFlood) {
            flood = std::thread([&] { Flood(port, counters); });
            while (counters.flooder.load() < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> drivers;
        for (size_t d = 0; d < kDriverThreads; ++d) {
            drivers.emplace_back([&, d] { Drive(clients, d, kDriverThreads, counters); });
        }
        std::this_thread::sleep_for(kSendingTime);
        counters.phase.store(kDraining);
        auto drainEnd = std::chrono::steady_clock::now() + kDrainLimit;
        while (counters.Due() > 0 && std::chrono::steady_clock::now() < drainEnd) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        counters.phase.store(kStopped);
        for (std::thread& driver : drivers) driver.join();
        if (flood.joinable()) flood.join();
        state.SetIterationTime(seconds);
    }
    for (Client& client : clients) client.game->Shutdown();

    int64_t delivered = counters.delivered.load();
    double perSecond = static_cast<double>(delivered) / seconds;
    state.counters["clients"] = kClients;
    state.counters["sent"] = static_cast<double>(counters.sent.load());
    state.counters["delivered"] = static_cast<double>(delivered);
    state.counters["delivered_per_s"] = perSecond;
    state.counters["lost"] = static_cast<double>(counters.Due());
    state.counters["send_failures"] = static_cast<double>(counters.sendFailures.load());
    if (withFlood) {
        state.counters["flood_sent"] = static_cast<double>(counters.floodSent.load());
        state.counters["flood_delivered"] = static_cast<double>(counters.floodDelivered.load());
        if (rates.engine > 0) state.counters["ratio_to_calm"] = perSecond / rates.engine;
    } else if (kind == kPlain) {
        rates.plain = perSecond;
    } else {
        rates.engine = perSecond;
        if (rates.plain > 0) state.counters["ratio_to_plain"] = perSecond / rates.plain;
    }
}

void BM_PlainRelay(benchmark::State& state) { RunLoad(state, kPlain, false); }
void BM_EngineHost(benchmark::State& state) { RunLoad(state, kEngine, false); }
void BM_EngineHostFlood(benchmark::State& state) { RunLoad(state, kEngine, true); }

}  // namespace

// In this order: each row's ratio is to the row before it.
BENCHMARK(BM_PlainRelay)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_EngineHost)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_EngineHostFlood)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
