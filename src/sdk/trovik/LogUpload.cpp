/*
 * Sends log files to an https address from one background thread. enqueue puts a batch into a
 * queue guarded by a mutex and starts the worker when first used. The worker takes batches in
 * order and, for each file, checks its folder, hashes it, signs the query and posts it over a
 * connection of its own. A skipped file lets the batch go on, a failed one ends it, and the batch
 * is not queued again. At exit, `stopping` ends the worker's loop and `cancel` is there to cut
 * short a transfer under way.
 */
#include "sdk/trovik/LogUpload.h"

#include "platform/Random.h"
#include "sdk/trovik/HttpsConnection.h"
#include "sdk/trovik/KitLog.h"
#include "sdk/trovik/LogCipher.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

namespace Trovik {
namespace {

constexpr std::size_t kBodyChunk = 64 * 1024;
constexpr std::size_t kRandomIdBytes = 16;
constexpr std::size_t kLoggedAnswer = 200;

std::string percentEncoded(std::string_view text)
{
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // A plain char may be signed, and a negative value would index outside the digits. A space
        // becomes %20 and the two UTF-8 bytes of é become %C3%A9.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
                                || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.'
                                || byte == '_' || byte == '~';
        if (unreserved) {
            out += c;
        } else {
            out += '%';
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0xF];
        }
    }
    return out;
}

std::string randomId()
{
    std::array<std::byte, kRandomIdBytes> bytes{};
    if (!platform::fillRandomBytes(bytes))
        return {};
    return toHex({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

std::int64_t nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

/// A server's words for the log: one line, and not too long.
std::string loggable(std::string_view text)
{
    std::string out(text.substr(0, kLoggedAnswer));
    // The cast keeps bytes from 0x80 up, which are negative as signed chars, from being taken for
    // control characters.
    std::replace_if(
        out.begin(), out.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
    return out;
}

/// SHA-256 of the first `size` bytes; empty when the file has fewer or the hash failed.
std::string sha256Of(std::ifstream& in, std::uint64_t size)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return {};
    std::vector<char> chunk(kBodyChunk);
    // With 64 KiB chunks, 150000 bytes are read as 65536, 65536 and 18928. A size of zero skips
    // the loop and still gives a digest, so an empty file is not mistaken for a failed read.
    for (std::uint64_t left = size; left > 0;) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(left, chunk.size()));
        if (!in.read(chunk.data(), std::streamsize(want)))
            return {};
        EVP_DigestUpdate(context.get(), chunk.data(), want);
        left -= want;
    }
    std::uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return {};
    return toHex({digest, length});
}

// Skipped concerns one file and lets the batch go on; Failed ends the batch.
enum class Outcome { Sent, Skipped, Failed };

}

// The same string is signed and sent, so the order and the encoding of the fields are part of the
// signature. An optional field that is not set is left out, while one set to an empty text is sent
// as "name=".
std::string uploadQuery(const UploadBatch& batch, const UploadPart& part)
{
    const UploadIdentity& who = batch.identity;
    std::string query;
    const auto add = [&](std::string_view name, std::string_view value) {
        if (!query.empty())
            query += '&';
        query.append(name).append("=").append(percentEncoded(value));
    };
    add("app_id", who.appId);
    add("bundle_id", who.bundleId);
    add("app_version", who.appVersion);
    add("sdk_version", who.sdkVersion);
    add("user_id", who.userId);
    add("tag", batch.tag);
    add("batch", part.batchId);
    add("index", std::to_string(part.index));
    add("count", std::to_string(part.count));
    add("file", part.fileName);
    add("size", std::to_string(part.size));
    add("time", std::to_string(part.timeMs));
    add("nonce", part.nonce);
    add("key_hash", who.keyHash);
    if (batch.description)
        add("description", *batch.description);
    if (batch.contact)
        add("contact", *batch.contact);
    if (batch.extra)
        add("extra", *batch.extra);
    return query;
}

std::string uploadSignature(std::string_view appKey, std::string_view path, std::string_view query,
                            std::string_view bodySha256)
{
    // Four lines without a final line break: the method, the path, the query and the body's digest
    // in hexadecimal. A change in one of them changes the signature.
    std::string message = "POST\n";
    message.append(path).append("\n").append(query).append("\n").append(bodySha256);
    std::uint8_t mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!HMAC(EVP_sha256(), appKey.data(), int(appKey.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac, &length))
        return {};
    return toHex({mac, length});
}

bool isInsideFolders(const std::filesystem::path& file,
                     const std::vector<std::filesystem::path>& folders)
{
    std::error_code error;
    // Resolves links and "..", so a link inside a log folder is judged by the file it points to.
    // It fails for a file that does not exist, whereas the folders may be missing.
    const std::filesystem::path real = std::filesystem::canonical(file, error);
    if (error)
        return false;
    for (const auto& folder : folders) {
        const std::filesystem::path root = std::filesystem::weakly_canonical(folder, error);
        if (error || root.empty())
            continue;
        // Compared by whole names, so that "logs2" is not inside "logs".
        auto [inRoot, inFile] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
        // A root with a slash at its end can have an empty last name, which matches nothing in the
        // file's path and is stepped over. For root /var/logs and file /var/logs/a.ledra the root
        // is used up and a.ledra is left; for the folder itself nothing is left, so it is not
        // inside.
        const bool rootUsedUp = inRoot == root.end() || (inRoot->empty() && ++inRoot == root.end());
        if (rootUsedUp && inFile != real.end())
            return true;
    }
    return false;
}

struct LogUploader::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<UploadBatch> queue;
    // True from taking a batch until its send returns, so that waitUntilIdle does not take an
    // empty queue for finished work.
    bool busy = false;
    bool stopping = false;
    // Atomic because the connection reads it during a transfer, when the worker does not hold the
    // mutex.
    std::atomic<bool> cancel{false};
    std::thread worker;

    void run();
    void send(const UploadBatch& batch);
    Outcome sendFile(const UploadBatch& batch, const HttpsTarget& target, UploadPart part,
                     const std::filesystem::path& file);
};

void LogUploader::State::run()
{
    std::unique_lock lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return stopping || !queue.empty(); });
        // Stopping wins over waiting batches, which are then not sent.
        if (stopping)
            return;
        UploadBatch batch = std::move(queue.front());
        queue.pop_front();
        busy = true;
        // The lock is released for the transfer, so enqueue does not wait for the network.
        lock.unlock();
        send(batch);
        lock.lock();
        busy = false;
        changed.notify_all();
    }
}

void LogUploader::State::send(const UploadBatch& batch)
{
    const std::optional<HttpsAddress> address = HttpsAddress::parse(batch.address);
    if (!address) {
        kitLog("log upload skipped: the upload address is no https address");
        return;
    }
    HttpsTarget target;
    target.address = *address;
    target.extraAuthorities = batch.extraAuthorities;
    target.cancel = &cancel;

    UploadPart part;
    // Shared by the files of the batch. sendFile takes `part` by value, so the size, name and
    // nonce it fills in do not carry over to the next file.
    part.batchId = randomId();
    part.count = batch.files.size();
    std::size_t sent = 0;
    for (std::size_t i = 0; i < batch.files.size(); ++i) {
        part.index = i;
        const Outcome outcome = sendFile(batch, target, part, batch.files[i]);
        if (outcome == Outcome::Failed)
            break;
        sent += outcome == Outcome::Sent;
    }
    kitLog("log upload: sent %zu of %zu files", sent, batch.files.size());
}

Outcome LogUploader::State::sendFile(const UploadBatch& batch, const HttpsTarget& target,
                                     UploadPart part, const std::filesystem::path& file)
{
    const std::string shown = file.string();
    if (!isInsideFolders(file, batch.identity.logFolders)) {
        kitLog("log upload: %s is not a file in the log folders, skipped", shown.c_str());
        return Outcome::Skipped;
    }
    std::error_code error;
    // The newest file may still grow: what was there when it was measured is sent.
    part.size = std::filesystem::file_size(file, error);
    std::ifstream in(file, std::ios::binary);
    // The signature covers the digest and travels in the request head, so the file is read once
    // here for hashing and a second time for sending.
    const std::string digest = error || !in ? std::string() : sha256Of(in, part.size);
    if (digest.empty()) {
        kitLog("log upload: cannot read %s, skipped", shown.c_str());
        return Outcome::Skipped;
    }
    part.fileName = file.filename().string();
    part.timeMs = nowMs();
    part.nonce = randomId();
    const std::string query = uploadQuery(batch, part);
    const std::string signature =
        uploadSignature(batch.identity.appKey, target.address.path, query, digest);
    // Path and query stand here exactly as they were signed. Content-Length is the measured size,
    // so lines added since then do not upset the request.
    const std::string head = "POST " + target.address.path + "?" + query
                             + " HTTP/1.1\r\nHost: " + target.address.hostHeader()
                             + "\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                             + std::to_string(part.size) + "\r\nX-Trovik-Signature: " + signature
                             + "\r\nConnection: close\r\n\r\n";

    std::string problem;
    const auto failed = [&](const std::string& why) {
        kitLog("log upload of %s failed: %s", part.fileName.c_str(), why.c_str());
        return Outcome::Failed;
    };
    const std::unique_ptr<HttpsConnection> connection = HttpsConnection::open(target, problem);
    if (!connection)
        return failed(problem);
    if (!connection->send(head, problem))
        return failed(problem);
    in.clear();
    in.seekg(0);
    std::vector<char> chunk(kBodyChunk);
    for (std::uint64_t left = part.size; left > 0;) {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(left, chunk.size()));
        // A file that became shorter cannot fill the announced length, so the transfer is given
        // up.
        if (!in.read(chunk.data(), std::streamsize(want)))
            return failed("the file changed while it was sent");
        if (!connection->send({chunk.data(), want}, problem))
            return failed(problem);
        left -= want;
    }
    const std::optional<HttpsAnswer> answer = connection->readAnswer(problem);
    if (!answer)
        return failed(problem);
    // 204 counts as sent; 302 does not, as redirects are not followed here.
    if (answer->status < 200 || answer->status > 299)
        return failed("the server answered " + std::to_string(answer->status) + " "
                      + loggable(answer->body));
    return Outcome::Sent;
}

LogUploader& LogUploader::instance()
{
    // Never destroyed; at exit the worker is stopped before the cryptography library ends,
    // whose own clean-up was registered before this.
    static LogUploader* uploader = [] {
        OPENSSL_init_ssl(0, nullptr);
        auto* made = new LogUploader;
        std::atexit([] {
            State& state = *LogUploader::instance().m_state;
            {
                std::lock_guard lock(state.mutex);
                state.stopping = true;
                // Set before the join below, which would otherwise wait for a running transfer to
                // end by itself.
                state.cancel = true;
            }
            // The lock is already released: the worker needs the mutex to see `stopping`, so
            // joining while holding it would never end.
            state.changed.notify_all();
            if (state.worker.joinable())
                state.worker.join();
        });
        return made;
    }();
    return *uploader;
}

LogUploader::LogUploader()
    : m_state(new State)
{
}

void LogUploader::enqueue(UploadBatch batch)
{
    State& state = *m_state;
    std::lock_guard lock(state.mutex);
    // After the exit handler has run, a new worker would have nobody to join it, so the batch is
    // dropped.
    if (state.stopping)
        return;
    state.queue.push_back(std::move(batch));
    // Started under the mutex, so two callers at once cannot start two workers.
    if (!state.worker.joinable())
        state.worker = std::thread([&state] { state.run(); });
    // Worker and waitUntilIdle share this condition variable; waking a single thread could reach
    // the wrong one.
    state.changed.notify_all();
}

bool LogUploader::waitUntilIdle(std::chrono::milliseconds timeout)
{
    State& state = *m_state;
    std::unique_lock lock(state.mutex);
    // False means the time ran out. True can also mean that the uploader is stopping, with batches
    // still in the queue.
    return state.changed.wait_for(
        lock, timeout, [&] { return state.stopping || (state.queue.empty() && !state.busy); });
}

}
