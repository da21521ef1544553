#pragma once

#include "download/common/DownloadTypes.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class NyoPbRequest;

namespace nexo::qz::e_proxy {
class ModelResourceVersion;
class PullModelConfigRsp;
}

namespace lumiaro::buddy {

/// Fetches the recognition resources of a game for a play: the model version the server offers,
/// the addresses of its two enciphered bundles, their key, and the bundles on disk. It keeps the
/// bundles of the last game fetched in full. GUI thread.
class PlayModelFetch : public QObject {
    Q_OBJECT

public:
    /// The recognition bundles on disk and how to open them, for the game they were fetched for.
    struct Bundles {
        int gameId = 0;
        QString commonPath;
        QString gamePath;
        QString key;
        QString version;
    };
    using Done = std::function<void(bool)>;
    using VersionDone =
        std::function<void(bool, std::optional<nexo::qz::e_proxy::ModelResourceVersion>)>;
    using ConfigDone =
        std::function<void(bool, std::optional<nexo::qz::e_proxy::PullModelConfigRsp>)>;
    using KeyDone = std::function<void(bool, QString)>;
    using BundlesDone = std::function<void(bool, QString, QString)>;

    /// The four steps the chain runs, in order, handed in by the maker: the play record's own,
    /// which hand on to this object's, or a test's answers.
    struct Steps {
        std::function<void(int gameId, VersionDone)> modelVersion;
        std::function<void(int gameId, const std::string& version, ConfigDone)> modelConfig;
        std::function<void(int gameId, const QString& version, KeyDone)> decryInfo;
        std::function<void(int gameId, const QString& commonUrl, const QString& gameUrl,
                           BundlesDone)>
            bundles;
    };
    /// What the fetch reaches outside itself: the writable local data folder (empty when it
    /// cannot be resolved), a batch download of addresses into a folder, the progress of the
    /// bundles' download, and the record of the bundle files each game was last made ready with
    /// (by game id), which outlives the process. Without the record no bundle is ever removed.
    struct Outside {
        std::function<QString()> dataFolder;
        std::function<void(const QList<QUrl>& urls, const QString& folder,
                           DownloadProgressCallback onProgress, DownloadBatchCallback onDone)>
            batchDownload;
        std::function<void(int gameId, int percent, bool finished)> progress;
        std::function<QHash<int, QStringList>()> bundleRecords;
        std::function<void(int gameId, const QStringList& paths)> recordBundles;
    };

    PlayModelFetch(NyoPbRequest& request, Outside outside, Steps steps, QObject* parent = nullptr);

    const std::optional<Bundles>& bundles() const { return m_bundles; }

    /// The whole chain; true when the game's bundles are on disk with their key.
    void fetchModel(int gameId, Done done);
    void getModelVersion(int gameId, VersionDone done);
    void pullModelConfig(int gameId, const std::string& version, ConfigDone done);
    void getDecryInfo(int gameId, const QString& version, KeyDone done);
    void downloadEncryptedBundles(int gameId, const QString& commonUrl, const QString& gameUrl,
                                  BundlesDone done);

private:
    void retireSupersededBundles(int gameId, const QStringList& paths);

    NyoPbRequest& m_request;
    Outside m_outside;
    Steps m_steps;
    std::optional<Bundles> m_bundles;
    bool m_bundleDownloadInFlight = false;
};

/// The chosen entry of a version list: the newest experiment, else the newest online one.
std::optional<nexo::qz::e_proxy::ModelResourceVersion>
selectModelVersion(const std::vector<nexo::qz::e_proxy::ModelResourceVersion>& versions);
/// By number when both parse as versions, else by text.
bool isNewerModelVersion(const QString& candidate, const QString& best);
bool stringGreater(const QString& first, const QString& second);

}
