#include "game/PlayModelFetch.h"

#include "core/log/Log.h"
#include "net/NyoPbRequest.h"
#include "proto/e_connect.pb.h"
#include "proto/e_proxy.pb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QVersionNumber>

namespace lumiaro::buddy {
namespace {

namespace proxy = nexo::qz::e_proxy;
using nexo::qz::e_connect_server::Reply;

constexpr const char* kLogTag = "BuddyPlayStatus";
constexpr char kBundleFolder[] = "recognize_comm";
constexpr char kCommonUrlKey[] = "common_file_url";
constexpr char kGameUrlKey[] = "game_zip_url";

QString fromStd(const std::string& value)
{
    return QString::fromStdString(value);
}

/// Every recognition bundle starts with this mark, then the container's version, nonce and tag.
constexpr char kBundleMark[] = "GRSD";
constexpr qint64 kSmallestBundle = 33;

/// False for what no key could open: a page a proxy or gateway answered in the bundle's place,
/// an empty file.
bool looksLikeBundle(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.size() >= kSmallestBundle
           && file.read(qint64(sizeof kBundleMark) - 1) == kBundleMark;
}

}

bool stringGreater(const QString& first, const QString& second)
{
    return QString::compare(first, second, Qt::CaseSensitive) > 0;
}

bool isNewerModelVersion(const QString& candidate, const QString& best)
{
    const QVersionNumber a = QVersionNumber::fromString(candidate);
    const QVersionNumber b = QVersionNumber::fromString(best);
    if (a.segmentCount() > 0 && b.segmentCount() > 0)
        return QVersionNumber::compare(a, b) > 0;
    return stringGreater(candidate, best);
}

std::optional<proxy::ModelResourceVersion>
selectModelVersion(const std::vector<proxy::ModelResourceVersion>& versions)
{
    std::optional<proxy::ModelResourceVersion> experiment;
    std::optional<proxy::ModelResourceVersion> online;
    for (const proxy::ModelResourceVersion& entry : versions) {
        std::optional<proxy::ModelResourceVersion>* best =
            entry.model_status() == proxy::MODEL_STATUS_EXPERIMENT ? &experiment
            : entry.model_status() == proxy::MODEL_STATUS_ONLINE   ? &online
                                                                   : nullptr;
        if (!best)
            continue;
        if (!*best || isNewerModelVersion(fromStd(entry.version()), fromStd((*best)->version())))
            *best = entry;
    }
    return experiment ? experiment : online;
}

PlayModelFetch::PlayModelFetch(NyoPbRequest& request, Outside outside, Steps steps, QObject* parent)
    : QObject(parent)
    , m_request(request)
    , m_outside(std::move(outside))
    , m_steps(std::move(steps))
{
}

void PlayModelFetch::fetchModel(int gameId, Done done)
{
    writeLog(LogInfo, kLogTag, "fetchModel: gameId=%d", gameId);
    // Bundles fetched for one game do not recognise another.
    if (m_bundles && m_bundles->gameId == gameId) {
        done(true);
        return;
    }
    m_steps.modelVersion(gameId, [this, gameId, done](
                                     bool ok, std::optional<proxy::ModelResourceVersion> chosen) {
        if (!ok || !chosen) {
            writeLog(LogWarning, kLogTag, "拉取模型版本失败，跳过本地识别");
            done(false);
            return;
        }
        m_steps.modelConfig(
            gameId, chosen->version(),
            [this, gameId, done](bool ok, std::optional<proxy::PullModelConfigRsp> item) {
                if (!ok || !item) {
                    writeLog(LogWarning, kLogTag, "拉取模型配置失败，跳过本地识别");
                    done(false);
                    return;
                }
                const auto& config = item->config();
                const QString commonUrl =
                    config.contains(kCommonUrlKey) ? fromStd(config.at(kCommonUrlKey)) : QString();
                const QString gameUrl =
                    config.contains(kGameUrlKey) ? fromStd(config.at(kGameUrlKey)) : QString();
                writeLog(LogInfo, kLogTag, "PullModelConfig urls common=%s game=%s",
                         qUtf8Printable(commonUrl), qUtf8Printable(gameUrl));
                const QString version = fromStd(item->version());
                if (version.isEmpty()) {
                    writeLog(LogWarning, kLogTag, "模型版本为空，跳过本地识别 gameId=%d", gameId);
                    done(false);
                    return;
                }
                m_steps.decryInfo(gameId, version, [=, this](bool ok, QString key) {
                    if (!ok || key.isEmpty()) {
                        writeLog(LogWarning, kLogTag,
                                 "拉取解密密钥失败，跳过下载和本地识别 gameId=%d", gameId);
                        done(false);
                        return;
                    }
                    m_steps.bundles(
                        gameId, commonUrl, gameUrl,
                        [=, this](bool downloaded, QString commonPath, QString gamePath) {
                            const bool ready =
                                downloaded && !commonUrl.isEmpty() && !gameUrl.isEmpty()
                                && QFileInfo::exists(commonPath) && QFileInfo::exists(gamePath);
                            if (!ready) {
                                writeLog(LogWarning, kLogTag,
                                         "加密包未就绪（download=%d version=%s），跳过本地识别 "
                                         "gameId=%d",
                                         0, qUtf8Printable(version), gameId);
                                done(false);
                                return;
                            }
                            writeLog(LogInfo, kLogTag,
                                     "模型包下载完成 gameId=%d version=%s common=%s game=%s",
                                     gameId, qUtf8Printable(version), qUtf8Printable(commonPath),
                                     qUtf8Printable(gamePath));
                            retireSupersededBundles(gameId, {commonPath, gamePath});
                            m_bundles = Bundles{gameId, commonPath, gamePath, key, version};
                            done(true);
                        });
                });
            });
    });
}

void PlayModelFetch::retireSupersededBundles(int gameId, const QStringList& paths)
{
    if (!m_outside.bundleRecords || !m_outside.recordBundles)
        return;
    // A new model version comes under new addresses, so its bundles under new names: the ones
    // they replace would never be read again. The common bundle of a version may serve other
    // games too, and stays while any game's record names it.
    const QHash<int, QStringList> records = m_outside.bundleRecords();
    const QStringList previous = records.value(gameId);
    if (previous == paths)
        return;
    m_outside.recordBundles(gameId, paths);
    QSet<QString> named(paths.cbegin(), paths.cend());
    for (auto record = records.cbegin(); record != records.cend(); ++record) {
        if (record.key() != gameId)
            named.unite(QSet<QString>(record->cbegin(), record->cend()));
    }
    for (const QString& path : previous) {
        if (!named.contains(path) && QFileInfo(path).isFile() && QFile::remove(path))
            writeLog(LogInfo, kLogTag, "downloadEncryptedBundles: 已删除旧版本识别包 gameId=%d %s",
                     gameId, qUtf8Printable(path));
    }
}

void PlayModelFetch::getModelVersion(int gameId, VersionDone done)
{
    proxy::GetModelResourceConfigReq body;
    body.set_action(proxy::MRAT_GET_VERSION);
    body.mutable_get_version_req()->add_resource_ids(std::to_string(gameId));
    m_request.getModelResourceConfig(
        body,
        [gameId, done](const Reply& reply) {
            if (reply.fun_ret() != 0) {
                writeLog(LogWarning, kLogTag,
                         "GetModelResourceConfig failed: fun_ret=%d, err_msg=%s", reply.fun_ret(),
                         reply.err_msg().c_str());
                done(false, std::nullopt);
                return;
            }
            proxy::GetModelResourceConfigRsp answer;
            if (!answer.ParseFromString(reply.buffer())) {
                writeLog(LogWarning, kLogTag, "GetModelResourceConfigRsp parse failed");
                done(false, std::nullopt);
                return;
            }
            if (!answer.has_get_version_rsp()) {
                writeLog(LogWarning, kLogTag, "GetModelResourceConfigRsp 无 get_version_rsp");
                done(false, std::nullopt);
                return;
            }
            const auto& listed = answer.get_version_rsp().versions();
            for (const proxy::ModelResourceVersion& entry : listed)
                writeLog(LogInfo, kLogTag, "  resource_id=%s version=%s status=%d",
                         entry.resource_id().c_str(), entry.version().c_str(),
                         int(entry.model_status()));
            const auto chosen = selectModelVersion({listed.begin(), listed.end()});
            if (!chosen) {
                writeLog(LogWarning, kLogTag, "无可用模型版本 gameId=%d", gameId);
                done(false, std::nullopt);
                return;
            }
            writeLog(LogInfo, kLogTag, "选用模型 version=%s status=%d, gameId=%d",
                     chosen->version().c_str(), int(chosen->model_status()), gameId);
            done(true, chosen);
        },
        [done](int code, const QString& message) {
            writeLog(LogWarning, kLogTag, "GetModelResourceConfig request failed: [%d] %s", code,
                     qUtf8Printable(message));
            done(false, std::nullopt);
        });
}

void PlayModelFetch::pullModelConfig(int gameId, const std::string& version, ConfigDone done)
{
    proxy::GetModelResourceConfigReq body;
    body.set_action(proxy::MRAT_PULL_CONFIG);
    proxy::PullModelConfigReq* item = body.mutable_pull_config_list_req()->add_items();
    item->set_resource_id(std::to_string(gameId));
    item->set_version(version);
    writeLog(LogInfo, kLogTag, "PullModelConfig: resource_id=%d version=%s", gameId,
             version.c_str());
    m_request.getModelResourceConfig(
        body,
        [done](const Reply& reply) {
            if (reply.fun_ret() != 0) {
                writeLog(LogWarning, kLogTag, "PullModelConfig failed: fun_ret=%d, err_msg=%s",
                         reply.fun_ret(), reply.err_msg().c_str());
                done(false, std::nullopt);
                return;
            }
            proxy::GetModelResourceConfigRsp answer;
            if (!answer.ParseFromString(reply.buffer())) {
                writeLog(LogWarning, kLogTag, "PullModelConfigRsp parse failed");
                done(false, std::nullopt);
                return;
            }
            if (!answer.has_pull_config_list_rsp()) {
                writeLog(LogWarning, kLogTag, "GetModelResourceConfigRsp 无 pull_config_list_rsp");
                done(false, std::nullopt);
                return;
            }
            const auto& items = answer.pull_config_list_rsp().items();
            writeLog(LogInfo, kLogTag, "PullModelConfig: %d items", items.size());
            for (const proxy::PullModelConfigRsp& entry : items)
                writeLog(LogInfo, kLogTag,
                         "resource_id=%s version=%s status=%d config_keys=%d raw_len=%zu",
                         entry.resource_id().c_str(), entry.version().c_str(),
                         int(entry.model_status()), int(entry.config().size()),
                         entry.config_raw().size());
            if (items.empty())
                done(true, std::nullopt);
            else
                done(true, items.at(0));
        },
        [done](int code, const QString& message) {
            writeLog(LogWarning, kLogTag, "PullModelConfig request failed: [%d] %s", code,
                     qUtf8Printable(message));
            done(false, std::nullopt);
        });
}

void PlayModelFetch::getDecryInfo(int gameId, const QString& version, KeyDone done)
{
    proxy::GetDecryInfoReq body;
    body.set_scene(proxy::DECRY_SCENE_GAME_CV_MODEL);
    body.mutable_cv_model()->set_game_id(static_cast<nexo::qz::common::GameID>(gameId));
    body.mutable_cv_model()->set_model_version(version.toStdString());
    writeLog(LogInfo, kLogTag, "GetDecryInfo: gameId=%d version=%s", gameId,
             qUtf8Printable(version));
    m_request.getDecryInfo(
        body,
        [done](const Reply& reply) {
            if (reply.fun_ret() != 0) {
                writeLog(LogWarning, kLogTag, "GetDecryInfo failed: fun_ret=%d, err_msg=%s",
                         reply.fun_ret(), reply.err_msg().c_str());
                done(false, {});
                return;
            }
            proxy::GetDecryInfoRsp answer;
            if (!answer.ParseFromString(reply.buffer())) {
                writeLog(LogWarning, kLogTag, "GetDecryInfoRsp parse failed");
                done(false, {});
                return;
            }
            if (answer.decry_key().empty()) {
                writeLog(LogWarning, kLogTag, "GetDecryInfoRsp decry_key 为空");
                done(false, {});
                return;
            }
            const QString key = fromStd(answer.decry_key());
            writeLog(LogInfo, kLogTag, "GetDecryInfo 成功 key_len=%d", int(key.size()));
            done(true, key);
        },
        [done](int code, const QString& message) {
            writeLog(LogWarning, kLogTag, "GetDecryInfo request failed: [%d] %s", code,
                     qUtf8Printable(message));
            done(false, {});
        });
}

void PlayModelFetch::downloadEncryptedBundles(int gameId, const QString& commonUrl,
                                              const QString& gameUrl, BundlesDone done)
{
    if (m_bundleDownloadInFlight) {
        writeLog(LogInfo, kLogTag,
                 "downloadEncryptedBundles: 已有下载进行中，忽略本次请求 gameId=%d", gameId);
        done(false, {}, {});
        return;
    }
    const QString base = m_outside.dataFolder();
    if (base.isEmpty()) {
        writeLog(LogWarning, kLogTag, "downloadEncryptedBundles: 无法解析缓存目录");
        done(false, {}, {});
        return;
    }
    const QString folder = QDir(base).filePath(QLatin1String(kBundleFolder));
    QStringList addresses;
    if (!commonUrl.isEmpty())
        addresses << commonUrl;
    if (!gameUrl.isEmpty() && !addresses.contains(gameUrl))
        addresses << gameUrl;
    if (addresses.isEmpty()) {
        writeLog(LogWarning, kLogTag,
                 "downloadEncryptedBundles: common_file_url / game_zip_url 均为空");
        done(false, {}, {});
        return;
    }
    QList<QUrl> urls;
    for (const QString& address : addresses) {
        writeLog(LogInfo, kLogTag, "downloadEncryptedBundles: 开始下载 %s -> dir=%s",
                 qUtf8Printable(address), qUtf8Printable(folder));
        urls << QUrl(address, QUrl::TolerantMode);
    }
    m_bundleDownloadInFlight = true;
    QPointer<PlayModelFetch> self = this;
    m_outside.batchDownload(
        urls, folder,
        [self, gameId](const VyrDownloadProgress& progress) {
            if (self)
                self->m_outside.progress(gameId, progress.percent, false);
        },
        [self, gameId, addresses, commonUrl, gameUrl, done](const VyrDownloadBatchResult& batch) {
            if (!self)
                return;
            self->m_bundleDownloadInFlight = false;
            QString commonPath;
            QString gamePath;
            bool anyFailed = false;
            for (qsizetype i = 0; i < std::min(batch.results.size(), addresses.size()); ++i) {
                const VyrDownloadResult& result = batch.results.at(i);
                const QString& address = addresses.at(i);
                if (!result.ok()) {
                    anyFailed = true;
                    writeLog(LogWarning, kLogTag,
                             "downloadEncryptedBundles: 下载失败 %s error=%d status=%d",
                             qUtf8Printable(address), int(result.error), result.status);
                    continue;
                }
                // A file already in the folder counts as downloaded: kept, it would stand for
                // this address's bundle at every later play.
                if (!looksLikeBundle(result.path)) {
                    anyFailed = true;
                    writeLog(LogWarning, kLogTag,
                             "downloadEncryptedBundles: 不是识别包，已删除 %s path=%s",
                             qUtf8Printable(address), qUtf8Printable(result.path));
                    QFile::remove(result.path);
                    continue;
                }
                writeLog(LogInfo, kLogTag, "downloadEncryptedBundles: 下载完成 %s path=%s",
                         qUtf8Printable(address), qUtf8Printable(result.path));
                if (address == commonUrl)
                    commonPath = result.path;
                if (address == gameUrl)
                    gamePath = result.path;
            }
            self->m_outside.progress(gameId, 100, true);
            for (const VyrDownloadResult& result : batch.results)
                anyFailed = anyFailed || !result.ok();
            done(batch.ok() && !batch.results.isEmpty() && !anyFailed, commonPath, gamePath);
        });
}

}
