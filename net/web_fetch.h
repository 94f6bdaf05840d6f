// The web fetch: one HTTP/1.0 GET whose body goes to a file or into text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace net {

constexpr int32_t kWebPort = 80;

// What a fetch sends and where: the port (0 means 80) and the request bytes.
struct WebRequest {
    int32_t port;
    std::string text;
};
WebRequest BuildWebRequest(const char* host, const char* path, int32_t port);

// Fetches path from host. The body is written to fileName when it is not null, and
// appended to text when it is not null: a received piece only when it is shorter than the
// room left of textSize bytes (one kept for the terminator), and only up to its first zero
// byte. 1 when the server ended the exchange by closing, else 0.
int32_t WebGet(const char* host, const char* path, int32_t port, const char* fileName, std::string* text,
               size_t textSize, int32_t timeout);

}  // namespace net
