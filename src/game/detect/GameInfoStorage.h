#pragma once

#include "account/ListFile.h"

#include <QString>

#include <memory>
#include <vector>

namespace nexo::qz::common {
class GameInfo;
}

namespace lumiaro::game {

/// One user's last known list of games on disk, to be offered before the server has answered.
class GameInfoStorage {
public:
    /// Touches nothing on disk. Null when `userId` cannot name a folder.
    static std::unique_ptr<GameInfoStorage> forUser(const QString& userId);

    const QString& path() const { return m_file.path(); }
    /// Every record that can be read; empty on any failure.
    std::vector<nexo::qz::common::GameInfo> load() const;
    /// Replaces the file whole, or leaves it as it was and answers false.
    bool save(const std::vector<nexo::qz::common::GameInfo>& games) const;

private:
    explicit GameInfoStorage(const QString& folder);

    ListFile m_file;
};

}
