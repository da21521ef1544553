#pragma once

#include "game/detect/GameCardData.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace nexo::qz::common {
class GameInfo;
}

namespace lumiaro::game {

class GameInfoStorage;

/// The process-wide list of the games that the server knows, in the server's order, kept in the
/// signed-in user's cache file and published to the process configuration. GUI thread only.
/// It never refreshes by itself.
class GameListManager : public QObject {
    Q_OBJECT

public:
    /// app/ makes the program's one list at start-up and hands it to every reader; a test builds
    /// a list of its own for the readers it makes.
    explicit GameListManager(QObject* parent = nullptr);
    ~GameListManager() override;

    /// Asks the server for the list; returns at once. Each call makes a request of its own.
    void fetchAndUpdate();

    /// One card per listed game, in server order; the cache file's list before the first reply.
    QList<GameCardData> getAllCardData();
    /// Empty for an empty or unknown id.
    std::optional<GameCardData> getCardData(const QString& gameId);

    /// Applies a server reply as a fetch does; also the seam for whoever has a list in hand.
    void updateCache(const std::vector<nexo::qz::common::GameInfo>& games);

signals:
    void gameListUpdated();
    void gameListFetchFailed(const QString& reason);

private:
    /// The signed-in user's file; follows a change of user. Null when there is none.
    GameInfoStorage* storage();
    void loadFromStorage();
    void syncProcessConfig();
    GameCardData cardOf(const QString& key) const;
    QList<GameCardData> cardsInOrder(bool logMissing) const;

    QHash<QString, nexo::qz::common::GameInfo> m_cache;
    QStringList m_orderedGameIds;
    QString m_storageUser;
    std::unique_ptr<GameInfoStorage> m_storage;
};

}
