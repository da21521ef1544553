#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Trovik {

/// An "https://host[:port]/path" address; anything else is refused.
struct HttpsAddress {
    std::string host;
    int port = 443;
    std::string path = "/"; ///< Without the query.

    static std::optional<HttpsAddress> parse(std::string_view url);
    /// The Host header: the host, and the port when it is not the default.
    std::string hostHeader() const;
};

struct HttpsAnswer {
    int status = 0;
    std::string body;
};

/// Where to connect, whom to trust and how long to wait for each step.
struct HttpsTarget {
    HttpsAddress address;
    std::string extraAuthorities; ///< PEM text, trusted besides the system's authorities.
    std::chrono::seconds timeout{30};
    const std::atomic<bool>* cancel = nullptr; ///< Checked at least once a second while waiting.
};

/// One blocking HTTP/1.1 exchange over TLS, on the calling thread. The server's certificate must
/// be valid for the host; nothing about it is ever waived.
class HttpsConnection {
public:
    /// Null, with `error` saying why, when the server cannot be reached or is not trusted.
    static std::unique_ptr<HttpsConnection> open(const HttpsTarget& target, std::string& error);
    ~HttpsConnection();
    HttpsConnection(const HttpsConnection&) = delete;
    HttpsConnection& operator=(const HttpsConnection&) = delete;

    bool send(std::span<const char> bytes, std::string& error);
    /// The status and body of the answer (at most 64 KiB of it), once the server has sent it.
    std::optional<HttpsAnswer> readAnswer(std::string& error);

private:
    struct State;
    explicit HttpsConnection(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

}
