#include "sdk/trovik/TrovikDiagnose.h"

#include "sdk/services/ServiceSettings.h"
#include "sdk/trovik/HttpsConnection.h"
#include "sdk/trovik/KitLog.h"
#include "sdk/trovik/LogCipher.h"
#include "sdk/trovik/LogUpload.h"
#include "sdk/trovik/WideText.h"

#include <mutex>
#include <optional>

namespace Trovik::Diagnose {
namespace {

constexpr char kUploadAddress[] = "diagnosis/log_upload";
constexpr char kExtraCaFile[] = "extra_ca_file";

struct Registry {
    std::mutex mutex;
    std::optional<UploadIdentity> identity;
    std::string userId;
};

Registry& registry()
{
    static Registry* shared = new Registry;
    return *shared;
}

std::optional<std::string> optionalText(const char* text)
{
    return text ? std::optional<std::string>(text) : std::nullopt;
}

}

bool TrovikDiagnose::initDiagnose(const wchar_t* appId, const wchar_t* appKey,
                                  const wchar_t* bundleId, const wchar_t* appVersion,
                                  const wchar_t* sdkVersion, const wchar_t* const* logFolders,
                                  int logFolderCount, const wchar_t* /*dataFolder*/,
                                  const wchar_t* publicKey)
{
    try {
        UploadIdentity identity;
        identity.appId = utf8FromWide(appId);
        identity.appKey = utf8FromWide(appKey);
        identity.bundleId = utf8FromWide(bundleId);
        identity.appVersion = utf8FromWide(appVersion);
        identity.sdkVersion = utf8FromWide(sdkVersion);
        for (int i = 0; logFolders && i < logFolderCount; ++i) {
            const std::string folder = utf8FromWide(logFolders[i]);
            if (!folder.empty())
                identity.logFolders.emplace_back(folder);
        }
        if (identity.appId.empty() || identity.appKey.empty() || identity.logFolders.empty())
            return false;
        const std::string keyText = utf8FromWide(publicKey);
        if (!keyText.empty()) {
            const std::optional<PublicKey> key = parsePublicKey(keyText);
            if (!key)
                return false;
            identity.keyHash = toHex(publicKeyHash(*key));
        }
        Registry& shared = registry();
        std::lock_guard lock(shared.mutex);
        shared.identity = std::move(identity);
        return true;
    } catch (...) {
        return false;
    }
}

void TrovikDiagnose::setUserId(const char* userId)
{
    try {
        Registry& shared = registry();
        std::lock_guard lock(shared.mutex);
        shared.userId = userId ? userId : "";
    } catch (...) {
    }
}

bool TrovikDiagnose::uploadLogFiles(const char* const* files, int fileCount, const char* tag,
                                    const char* description, const char* contact, const char* extra)
{
    try {
        UploadBatch batch;
        {
            Registry& shared = registry();
            std::lock_guard lock(shared.mutex);
            if (!shared.identity) {
                kitLog("log upload skipped: the diagnosis has not been started");
                return false;
            }
            batch.identity = *shared.identity;
            batch.identity.userId = shared.userId;
        }
        for (int i = 0; files && i < fileCount; ++i) {
            if (files[i] && *files[i])
                batch.files.emplace_back(files[i]);
        }
        if (batch.files.empty())
            return false;
        const auto settings = lumiaro::ServiceSettings::current();
        if (const std::string missing = settings->whatIsMissing({kUploadAddress});
            !missing.empty()) {
            kitLog("log upload skipped: %s", missing.c_str());
            return false;
        }
        batch.address = settings->text(kUploadAddress);
        if (!HttpsAddress::parse(batch.address)) {
            kitLog("log upload skipped: %s in %s is no https address", kUploadAddress,
                   settings->source().string().c_str());
            return false;
        }
        lumiaro::ServiceSettings::FileText authorities =
            settings->fileText(kExtraCaFile, lumiaro::ServiceSettings::kLargestAuthorityFile);
        if (!authorities.problem.empty()) {
            kitLog("log upload skipped: %s", authorities.problem.c_str());
            return false;
        }
        batch.extraAuthorities = std::move(authorities.text);
        batch.tag = tag ? tag : "";
        batch.description = optionalText(description);
        batch.contact = optionalText(contact);
        batch.extra = optionalText(extra);
        LogUploader::instance().enqueue(std::move(batch));
        return true;
    } catch (...) {
        return false;
    }
}

bool TrovikDiagnose::waitForUploads(std::chrono::milliseconds timeout)
{
    return LogUploader::instance().waitUntilIdle(timeout);
}

void TrovikDiagnose::reset()
{
    Registry& shared = registry();
    std::lock_guard lock(shared.mutex);
    shared.identity.reset();
    shared.userId.clear();
}

}
