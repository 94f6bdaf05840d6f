/*
 * Drives NetWebGet and NetWebGetText against a LoopbackHttpServer that answers one request from a
 * thread of its own, over raw sockets. The server records the request byte by byte and sends its
 * answer in timed pieces, so each test controls where the header's empty line falls across the
 * received chunks. The WebFetch fixture makes a fresh temporary folder for the files NetWebGet
 * writes and removes it before the socket layer's start-up check runs. Finish, or the destructor,
 * must run before the recorded request is read, since the thread writes it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "net/web_fetch.h"
#include "net_test_support.h"

namespace {

using namespace net_test;
namespace fs = std::filesystem;

const char kExpectedRequest[] =
    "GET /docs/page.txt?lang=en HTTP/1.0\r\nHost:127.0.0.1\r\nAccept: */*\r\nUser-Agent: Quendar\r\n\r\n";

// Answers one request on loopback with the given pieces, sent one by one with a pause
// between them so that each arrives as its own chunk, then closes. A silent server reads
// the request and waits for the client to give up.
class LoopbackHttpServer {
public:
    // The port is chosen and listened on before the thread starts, so port() is ready once the
    // constructor returns. From then on, only the thread writes request_.
    explicit LoopbackHttpServer(std::vector<std::string> pieces, bool silent = false)
        : pieces_(std::move(pieces)), silent_(silent) {
        port_ = RawSocket::ListenOnFreePort(listener_);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackHttpServer() { Finish(); }

    int32_t port() const { return port_; }
    // Waits for the exchange to end; the request as it arrived.
    std::string Finish() {
        // Joining first ends the thread's use of the sockets and makes its writes to request_
        // visible. A later call finds the thread already joined and returns the same text.
        if (thread_.joinable()) thread_.join();
        return request_;
    }

private:
    void Serve() {
        RawSocket connection = listener_.Accept(10000);
        if (!connection.valid()) return;
        // Reading one byte at a time stops exactly at the blank line, so nothing past the request
        // is consumed. 4096 bytes caps the read when no blank line comes.
        while (request_.find("\r\n\r\n") == std::string::npos && request_.size() < 4096) {
            std::vector<uint8_t> byte = connection.Read(1, 10000);
            if (byte.empty()) break;
            request_ += static_cast<char>(byte[0]);
        }
        if (silent_) {
            // A silent server sends nothing and waits up to 20 s for the client to give up and
            // close.
            connection.ClosedByPeer(20000);
            return;
        }
        for (size_t i = 0; i < pieces_.size(); ++i) {
            if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(150));
            // After the last piece, Serve returns and the connection's destructor closes it, which
            // ends the body for the client.
            connection.Write(std::vector<uint8_t>(pieces_[i].begin(), pieces_[i].end()));
        }
    }

    std::vector<std::string> pieces_;
    bool silent_;
    RawSocket listener_;
    int32_t port_ = 0;
    std::string request_;
    std::thread thread_;
};

class WebFetch : public SocketTest {
protected:
    void SetUp() override {
        SocketTest::SetUp();
        // A random number in the folder name keeps separate runs from sharing files.
        folder_ = fs::temp_directory_path() / ("quendar_web_" + std::to_string(std::random_device{}()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        fs::remove_all(folder_);
        SocketTest::TearDown();
    }
    std::string PathOf(const char* name) const { return (folder_ / name).string(); }
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    fs::path folder_;
};

// Repeats the alphabet: Pattern(28) is "abcdefghijklmnopqrstuvwxyzab".
std::string Pattern(size_t n) {
    std::string text;
    for (size_t i = 0; i < n; ++i) text += static_cast<char>('a' + i % 26);
    return text;
}

TEST_F(WebFetch, BodyStartsAfterTheFirstEmptyLineWhereverTheChunksSplit) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        std::string body;
    } cases[] = {
        {"CR LF headers", {"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nthe body\r\n"}, "the body\r\n"},
        {"bare LF headers", {"HTTP/1.0 200 OK\nServer: test\n\nline one\n\nline two"}, "line one\n\nline two"},
        {"headers end exactly at a chunk's end", {"HTTP/1.0 200 OK\r\nA: b\r\n\r\n", "next chunk"}, "next chunk"},
        {"empty line split over two chunks", {"HTTP/1.0 200 OK\r\nA: b\r\n", "\r\nafter"}, "after"},
        {"CR of the empty line alone in a chunk", {"HTTP/1.0 200 OK\r\n\r", "\nafter"}, "after"},
        {"a lone line end does not end the headers", {"HTTP/1.0 404 Not Found\r\nA: b\r\nC: d\r\n\r\nmissing"},
         "missing"},
        {"body over several chunks, zero bytes kept",
         {"HTTP/1.0 200 OK\r\n\r\n" + Pattern(3000), "\0\0binary\0"s}, Pattern(3000) + "\0\0binary\0"s},
        {"no empty line: no body", {"HTTP/1.0 200 OK\r\nA: b\r\n"}, ""},
    };
    // Each case starts its own server and overwrites body.bin. With no empty line at all,
    // NetWebGet still answers 1 and leaves an empty file.
    for (const Case& c : cases) {
        LoopbackHttpServer server(c.pieces);
        std::string file = PathOf("body.bin");
        EXPECT_EQ(NetWebGet("127.0.0.1", "/docs/page.txt?lang=en", server.port(), file.c_str(), 5000), 1) << c.what;
        EXPECT_EQ(server.Finish(), kExpectedRequest) << c.what;
        EXPECT_EQ(Contents(file), c.body) << c.what;
    }
}

TEST_F(WebFetch, TextKeepsOnlyPiecesThatFitTheRoomLeft) {
    using namespace std::string_literals;
    const std::string head = "HTTP/1.0 200 OK\r\n\r\n";
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        int32_t maximum;
        std::string text;
    } cases[] = {
        {"a larger first piece is dropped, a later small one kept", {head + Pattern(20), "hello"}, 10, "hello"},
        {"a piece as long as the maximum fits", {head + "0123456789", "xy"}, 10, "0123456789"},
        {"a piece as long as the room left is dropped", {head + "012345", "67890", "ab"}, 10, "012345ab"},
        {"pieces are copied up to a zero byte", {head + "ab\0cd"s, "ef"}, 10, "abef"},
        {"maximum 0 keeps nothing", {head + "x"}, 0, ""},
    };
    // Only body bytes count against the maximum. With maximum 10, "012345" is kept, leaving 4;
    // "67890" (5 bytes) is dropped; "ab" (2 bytes) is kept, giving "012345ab". A piece holding a
    // zero byte is copied only up to it, so "ab\0cd" adds "ab".
    for (const Case& c : cases) {
        LoopbackHttpServer server(c.pieces);
        EXPECT_EQ(Text(NetWebGetText("127.0.0.1", "/docs/page.txt?lang=en", server.port(), c.maximum, 5000)), c.text)
            << c.what;
    }
}

TEST_F(WebFetch, AHostThatDoesNotResolveLeavesAnEmptyFile) {
    std::string file = PathOf("old.txt");
    // The file already holds text, so the checks can tell it was emptied even though the host
    // never resolved.
    std::ofstream(file) << "old contents";
    // Malformed, so the resolver answers without asking a name server.
    EXPECT_EQ(NetWebGet("no..such.host.invalid", "/", 0, file.c_str(), 1000), 0);
    EXPECT_EQ(net::socketLayer.LastError(), 11001);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 0u);
}

TEST_F(WebFetch, FailuresAnswerZeroAndKeepTheirReason) {
    int32_t port = 0;
    {
        // The listener closes at the end of this block, leaving a port nobody listens on, so the
        // connects below are refused.
        RawSocket taken;
        port = RawSocket::ListenOnFreePort(taken);
    }
    EXPECT_EQ(NetWebGet("127.0.0.1", "/", port, PathOf("refused.txt").c_str(), 1000), 0);
    EXPECT_EQ(net::socketLayer.LastError(), 10061);
    // On failure, the text form answers an empty string.
    EXPECT_EQ(Text(NetWebGetText("127.0.0.1", "/", port, 100, 1000)), "");

    EXPECT_EQ(NetWebGet("127.0.0.1", "/", port, "mem://00000001.00000010", 1000), 0);
    EXPECT_EQ(NetWebGet("127.0.0.1", "/", port, PathOf("no/such/folder/file.txt").c_str(), 1000), 0);
}

TEST_F(WebFetch, ASilentServerFailsAfterTheTimeout) {
    LoopbackHttpServer server({}, true);
    auto start = Clock::now();
    // The client gives up after 300 ms and records 10060, well before the server's 20 s wait ends.
    // Finish then joins the server, whose wait ends when the client closes.
    EXPECT_EQ(NetWebGet("127.0.0.1", "/", server.port(), PathOf("silent.txt").c_str(), 300), 0);
    EXPECT_LT(MillisecondsSince(start), 10000);
    EXPECT_EQ(net::socketLayer.LastError(), 10060);
    server.Finish();
}

TEST_F(WebFetch, BackslashesInTheFileNameAreFolderSeparators) {
    LoopbackHttpServer server({"HTTP/1.0 200 OK\r\n\r\nstored"});
    fs::create_directories(folder_ / "sub");
    // The name joins the native folder path to backslash separators. The file must land in
    // sub/page.txt, inside the folder created just before.
    std::string name = folder_.string() + "\\sub\\page.txt";
    EXPECT_EQ(NetWebGet("127.0.0.1", "/", server.port(), name.c_str(), 5000), 1);
    EXPECT_EQ(Contents(PathOf("sub/page.txt")), "stored");
}

TEST(WebRequest, PortZeroMeansEightyAndTheRequestIsExact) {
    struct Case {
        int32_t asked, used;
    } cases[] = {{0, 80}, {80, 80}, {8080, 8080}};
    // Port 0 is replaced by 80, and other ports stay as asked. The host and path go into the
    // request unchanged, even with a colon in the host and a space in the path.
    for (const Case& c : cases) EXPECT_EQ(net::BuildWebRequest("example.org", "/", c.asked).port, c.used);
    EXPECT_EQ(net::BuildWebRequest("example.org:81", "/a b?c", 81).text,
              "GET /a b?c HTTP/1.0\r\nHost:example.org:81\r\nAccept: */*\r\nUser-Agent: Quendar\r\n\r\n");
}

}  // namespace
