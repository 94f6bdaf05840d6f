// Load on the multiplayer layer: a host and 64 joined programs on loopback, every joined
// program broadcasting to all the others for a fixed time. Reports the messages delivered
// per second and how many never arrived (the goal is none).
//
// The joined programs are NetGame objects in this process, each with its own connection
// and worker thread, driven by a few threads that send and empty the inboxes. Senders
// keep a bounded number of messages in flight, so the rate measured is one the layer can
// sustain rather than the size of the queues it builds.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "net/net_game.h"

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
    std::atomic<int64_t> sendFailures{0};
    std::atomic<int> phase{kSending};

    int64_t Due() const { return sent.load() * kCopiesPerMessage - delivered.load(); }
};

struct Client {
    std::unique_ptr<net::NetGame> game = std::make_unique<net::NetGame>();
    int32_t player = 0;
};

int32_t HostOnFreePort(net::NetGame& host) {
    std::mt19937 random(std::random_device{}());
    int32_t port = 20000 + static_cast<int32_t>(random() % 6000);
    for (int attempt = 0; attempt < 200; ++attempt, ++port) {
        if (host.HostGame(port)) return port;
    }
    return 0;
}

// Plays the main threads of every step-th client from the first: empties their inboxes
// and, while sending, sends a broadcast from each whenever the window has room.
void Drive(std::vector<Client>& clients, size_t first, size_t step, LoadCounters& counters) {
    const std::string text = "broadcast load message";
    while (counters.phase.load() != kStopped) {
        bool moved = false;
        for (size_t i = first; i < clients.size(); i += step) {
            Client& client = clients[i];
            while (!client.game->GetMessage(client.player).empty()) {
                counters.delivered.fetch_add(1);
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

void BM_BroadcastAmongSixtyFourClients(benchmark::State& state) {
    net::NetGame host;
    int32_t port = HostOnFreePort(host);
    if (port == 0) {
        state.SkipWithError("no free port for the host");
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
        state.SetIterationTime(seconds);
    }

    int64_t delivered = counters.delivered.load();
    state.counters["clients"] = kClients;
    state.counters["sent"] = static_cast<double>(counters.sent.load());
    state.counters["delivered"] = static_cast<double>(delivered);
    state.counters["delivered_per_s"] = static_cast<double>(delivered) / seconds;
    state.counters["lost"] = static_cast<double>(counters.Due());
    state.counters["send_failures"] = static_cast<double>(counters.sendFailures.load());
}

}  // namespace

BENCHMARK(BM_BroadcastAmongSixtyFourClients)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
