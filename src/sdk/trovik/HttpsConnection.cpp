#include "sdk/trovik/HttpsConnection.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <charconv>
#include <ctime>

namespace Trovik {
namespace {

constexpr int kDefaultPort = 443;
constexpr std::size_t kLargestAnswer = 64 * 1024;
constexpr std::size_t kReadChunk = 16 * 1024;
constexpr std::string_view kScheme = "https://";
constexpr std::string_view kEndOfHeaders = "\r\n\r\n";

std::string lastSslError()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return "no further detail";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

bool isIpAddress(const std::string& host)
{
    if (host.find(':') != std::string::npos)
        return true;
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.';
    });
}

std::string lowered(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return out;
}

std::optional<std::size_t> contentLength(std::string_view headers)
{
    const std::string lower = lowered(headers);
    const std::string_view name = "\r\ncontent-length:";
    const std::size_t at = lower.find(name);
    if (at == std::string::npos)
        return std::nullopt;
    std::size_t from = at + name.size();
    while (from < lower.size() && lower[from] == ' ')
        ++from;
    std::size_t length = 0;
    const auto [end, problem] =
        std::from_chars(lower.data() + from, lower.data() + lower.size(), length);
    if (problem != std::errc() || end == lower.data() + from)
        return std::nullopt;
    return length;
}

}

std::optional<HttpsAddress> HttpsAddress::parse(std::string_view url)
{
    if (!url.starts_with(kScheme))
        return std::nullopt;
    url.remove_prefix(kScheme.size());
    const std::size_t pathStart = std::min(url.find_first_of("/?#"), url.size());
    std::string_view authority = url.substr(0, pathStart);
    std::string_view rest = url.substr(pathStart);
    if (authority.find('@') != std::string_view::npos)
        return std::nullopt;

    HttpsAddress address;
    std::string_view port;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        address.host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty() && !after.starts_with(':'))
            return std::nullopt;
        port = after.empty() ? std::string_view() : after.substr(1);
    } else {
        const std::size_t colon = authority.rfind(':');
        address.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos)
            port = authority.substr(colon + 1);
    }
    if (address.host.empty())
        return std::nullopt;
    if (!port.empty()) {
        const auto [end, problem] =
            std::from_chars(port.data(), port.data() + port.size(), address.port);
        if (problem != std::errc() || end != port.data() + port.size() || address.port <= 0
            || address.port > 65535)
            return std::nullopt;
    }
    rest = rest.substr(0, std::min(rest.find_first_of("?#"), rest.size()));
    address.path = rest.empty() ? "/" : std::string(rest);
    return address;
}

std::string HttpsAddress::hostHeader() const
{
    const std::string name = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return port == kDefaultPort ? name : name + ":" + std::to_string(port);
}

struct HttpsConnection::State {
    HttpsTarget target;
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
    BIO* socket = nullptr; ///< Owned by `ssl` once it is attached.

    ~State()
    {
        if (ssl)
            SSL_free(ssl);
        else if (socket)
            BIO_free_all(socket);
        if (context)
            SSL_CTX_free(context);
    }

    std::time_t deadline() const
    {
        return std::time(nullptr) + std::time_t(target.timeout.count());
    }

    /// Waits until the socket is ready in the direction asked, in slices of a second so that a
    /// cancellation is seen.
    bool waitUntilReady(bool forRead, std::time_t deadline, std::string& error)
    {
        int descriptor = -1;
        if (BIO_get_fd(socket, &descriptor) <= 0 || descriptor < 0) {
            error = "the connection has no socket";
            return false;
        }
        for (;;) {
            if (target.cancel && target.cancel->load()) {
                error = "cancelled";
                return false;
            }
            const std::time_t now = std::time(nullptr);
            if (now >= deadline) {
                error = "timed out";
                return false;
            }
            const int ready =
                BIO_socket_wait(descriptor, forRead ? 1 : 0, std::min(deadline, now + 1));
            if (ready > 0)
                return true;
            if (ready < 0) {
                error = "waiting for the socket failed";
                return false;
            }
        }
    }

    /// Waits as the last TLS call asks; false with `error` set when it failed for good.
    bool retryAfter(int result, std::time_t deadline, std::string& error)
    {
        switch (SSL_get_error(ssl, result)) {
        case SSL_ERROR_WANT_READ:
            return waitUntilReady(true, deadline, error);
        case SSL_ERROR_WANT_WRITE:
            return waitUntilReady(false, deadline, error);
        default:
            error = lastSslError();
            return false;
        }
    }

    bool prepareContext(std::string& error)
    {
        context = SSL_CTX_new(TLS_client_method());
        if (!context) {
            error = lastSslError();
            return false;
        }
        SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
        if (SSL_CTX_set_default_verify_paths(context) != 1) {
            error = "the system's certificate authorities cannot be read: " + lastSslError();
            return false;
        }
        if (!target.extraAuthorities.empty() && !trust(target.extraAuthorities)) {
            error = "the extra certificate authorities cannot be read: " + lastSslError();
            return false;
        }
        return true;
    }

    /// Adds every certificate of `pem` to what the context trusts; false when it holds none.
    bool trust(const std::string& pem)
    {
        BIO* text = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
        if (!text)
            return false;
        STACK_OF(X509_INFO)* items = PEM_X509_INFO_read_bio(text, nullptr, nullptr, nullptr);
        BIO_free(text);
        if (!items)
            return false;
        X509_STORE* store = SSL_CTX_get_cert_store(context);
        int added = 0;
        for (int index = 0; index < sk_X509_INFO_num(items); ++index) {
            const X509_INFO* item = sk_X509_INFO_value(items, index);
            if (item->x509 && X509_STORE_add_cert(store, item->x509) == 1)
                ++added;
        }
        sk_X509_INFO_pop_free(items, X509_INFO_free);
        return added > 0;
    }

    bool connect(std::string& error)
    {
        const HttpsAddress& address = target.address;
        socket = BIO_new(BIO_s_connect());
        const std::string port = std::to_string(address.port);
        if (!socket || BIO_set_conn_hostname(socket, address.host.c_str()) != 1
            || BIO_set_conn_port(socket, port.c_str()) != 1 || BIO_set_nbio(socket, 1) != 1) {
            error = lastSslError();
            return false;
        }
        const std::time_t until = deadline();
        // A connection in progress must be writable before it is asked again.
        while (BIO_do_connect(socket) <= 0) {
            if (!BIO_should_retry(socket)) {
                error = "cannot connect to " + address.hostHeader() + ": " + lastSslError();
                return false;
            }
            if (!waitUntilReady(false, until, error)) {
                error = "cannot connect to " + address.hostHeader() + ": " + error;
                return false;
            }
        }
        return true;
    }

    bool handshake(std::string& error)
    {
        const HttpsAddress& address = target.address;
        ssl = SSL_new(context);
        if (!ssl) {
            error = lastSslError();
            return false;
        }
        SSL_set_bio(ssl, socket, socket);
        X509_VERIFY_PARAM* check = SSL_get0_param(ssl);
        const bool checked = isIpAddress(address.host)
                                 ? X509_VERIFY_PARAM_set1_ip_asc(check, address.host.c_str()) == 1
                                 : SSL_set_tlsext_host_name(ssl, address.host.c_str()) == 1
                                       && SSL_set1_host(ssl, address.host.c_str()) == 1;
        if (!checked) {
            error = lastSslError();
            return false;
        }
        const std::time_t until = deadline();
        for (;;) {
            const int result = SSL_connect(ssl);
            if (result == 1)
                return true;
            if (!retryAfter(result, until, error)) {
                const long verified = SSL_get_verify_result(ssl);
                if (verified != X509_V_OK)
                    error = X509_verify_cert_error_string(verified);
                error = "TLS with " + address.hostHeader() + " failed: " + error;
                return false;
            }
        }
    }
};

HttpsConnection::HttpsConnection(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

HttpsConnection::~HttpsConnection() = default;

std::unique_ptr<HttpsConnection> HttpsConnection::open(const HttpsTarget& target,
                                                       std::string& error)
{
    auto state = std::make_unique<State>();
    state->target = target;
    ERR_clear_error();
    if (!state->prepareContext(error) || !state->connect(error) || !state->handshake(error))
        return nullptr;
    return std::unique_ptr<HttpsConnection>(new HttpsConnection(std::move(state)));
}

bool HttpsConnection::send(std::span<const char> bytes, std::string& error)
{
    State& state = *m_state;
    const std::time_t until = state.deadline();
    while (!bytes.empty()) {
        std::size_t written = 0;
        const int result = SSL_write_ex(state.ssl, bytes.data(), bytes.size(), &written);
        if (result == 1) {
            bytes = bytes.subspan(written);
            continue;
        }
        if (!state.retryAfter(result, until, error)) {
            error = "sending failed: " + error;
            return false;
        }
    }
    return true;
}

std::optional<HttpsAnswer> HttpsConnection::readAnswer(std::string& error)
{
    State& state = *m_state;
    std::string received;
    std::optional<std::size_t> headersEnd;
    std::optional<std::size_t> length;
    std::time_t until = state.deadline();
    char chunk[kReadChunk];
    for (;;) {
        if (headersEnd && length && received.size() >= *headersEnd + *length)
            break;
        std::size_t read = 0;
        const int result = SSL_read_ex(state.ssl, chunk, sizeof chunk, &read);
        if (result == 1) {
            received.append(chunk, read);
            until = state.deadline();
            if (!headersEnd) {
                const std::size_t end = received.find(kEndOfHeaders);
                if (end != std::string::npos) {
                    headersEnd = end + kEndOfHeaders.size();
                    length = contentLength(std::string_view(received).substr(0, end));
                }
            }
            if (received.size() > kLargestAnswer + (headersEnd ? *headersEnd : 0)) {
                error = "the answer is too large";
                return std::nullopt;
            }
            continue;
        }
        const int problem = SSL_get_error(state.ssl, result);
        // Without a length the answer ends with the connection.
        const bool ended = problem == SSL_ERROR_ZERO_RETURN || problem == SSL_ERROR_SYSCALL
                           || problem == SSL_ERROR_SSL;
        if (ended && headersEnd && !length) {
            ERR_clear_error();
            break;
        }
        if (ended) {
            error = "the connection ended before the answer did";
            return std::nullopt;
        }
        if (!state.retryAfter(result, until, error)) {
            error = "reading the answer failed: " + error;
            return std::nullopt;
        }
    }

    HttpsAnswer answer;
    const std::string_view statusLine = std::string_view(received).substr(0, received.find("\r\n"));
    const std::size_t space = statusLine.find(' ');
    if (!statusLine.starts_with("HTTP/1.") || space == std::string_view::npos
        || std::from_chars(statusLine.data() + space + 1, statusLine.data() + statusLine.size(),
                           answer.status)
                   .ec
               != std::errc()) {
        error = "the answer is no HTTP";
        return std::nullopt;
    }
    answer.body = received.substr(*headersEnd, length.value_or(received.size() - *headersEnd));
    return answer;
}

}
