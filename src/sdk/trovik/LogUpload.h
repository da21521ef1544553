#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Sending log files to the diagnosis server, one signed HTTPS request to a file. The requests
/// are described in docs/logging.md.
namespace Trovik {

/// Who sends: what `TrovikDiagnose::initDiagnose` and `setUserId` were told.
struct UploadIdentity {
    std::string appId;
    std::string appKey; ///< Signs the requests; never sent.
    std::string bundleId;
    std::string appVersion;
    std::string sdkVersion;
    std::string userId;
    std::string keyHash; ///< SHA-256 of the key that seals the files, or empty.
    std::vector<std::filesystem::path> logFolders; ///< Only files inside these are sent.
};

struct UploadBatch {
    UploadIdentity identity;
    std::vector<std::string> files;
    std::string tag;
    std::optional<std::string> description;
    std::optional<std::string> contact;
    std::optional<std::string> extra;
    std::string address; ///< The upload address from services.json.
    std::string extraAuthorities; ///< PEM text; may be empty.
};

/// One file's place in its batch, as the request names it.
struct UploadPart {
    std::string batchId;
    std::size_t index = 0;
    std::size_t count = 0;
    std::string fileName;
    std::uint64_t size = 0;
    std::int64_t timeMs = 0;
    std::string nonce;
};

/// The request's query, its fields in a fixed order, each percent-encoded.
std::string uploadQuery(const UploadBatch& batch, const UploadPart& part);

/// Hexadecimal HMAC-SHA-256 with the app key of "POST", the path, the query and the body's
/// hexadecimal SHA-256, each followed by a line feed but the last.
std::string uploadSignature(std::string_view appKey, std::string_view path, std::string_view query,
                            std::string_view bodySha256);

/// Whether `file` lies inside one of `folders`, links resolved.
bool isInsideFolders(const std::filesystem::path& file,
                     const std::vector<std::filesystem::path>& folders);

/// Sends batches one after the other on a thread of its own.
class LogUploader {
public:
    static LogUploader& instance();

    void enqueue(UploadBatch batch);

    /// True once every batch queued so far has been tried; false when `timeout` came first.
    bool waitUntilIdle(std::chrono::milliseconds timeout);

private:
    LogUploader();
    struct State;
    State* m_state;
};

}
