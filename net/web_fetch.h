// The web fetch: one HTTP/1.0 GET whose body goes to a file or into text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace net {

constexpr int32_t kWebPort = 80;

// What a fetch sends and where: the port (0 means 80) and the request bytes.
struct WebRequest {
    int32_t port;
    std::string text;
};
WebRequest BuildWebRequest(const char* host, const char* path, int32_t port);

// The receiving side of a fetch, apart from the socket: the response arrives in chunks
// and is cut into header and body (see web_fetch.cpp), and the body goes to a file,
// into text, or both.
class WebResponseReader {
public:
    // text is appended to as WebGet says; file (may be null) is written and closed by Close.
    WebResponseReader(std::FILE* file, std::string* text, size_t textSize)
        : file_(file), text_(text), textSize_(textSize) {}
    WebResponseReader(const WebResponseReader&) = delete;
    WebResponseReader& operator=(const WebResponseReader&) = delete;
    ~WebResponseReader() { Close(); }

    // Takes one received chunk; false when the body could not be written.
    bool Take(const uint8_t* chunk, size_t count);
    // True once the empty line that ends the header has arrived.
    bool InBody() const { return !inHeaders_; }
    // Closes the file; false when it could not be written completely.
    bool Close();

private:
    void TakeBody(const uint8_t* bytes, size_t count);

    std::FILE* file_;
    std::string* text_;
    size_t textSize_;
    bool writeFailed_ = false;
    bool inHeaders_ = true;
    int32_t lineEnds_ = 0;  // line ends in a row, "\r" not counting, carried across chunks
};

// Fetches path from host. The body is written to fileName when it is not null, and
// appended to text when it is not null: a received piece only when it is shorter than the
// room left of textSize bytes (one kept for the terminator), and only up to its first zero
// byte. 1 when the server ended the exchange by closing, else 0.
int32_t WebGet(const char* host, const char* path, int32_t port, const char* fileName, std::string* text,
               size_t textSize, int32_t timeout);

}  // namespace net
